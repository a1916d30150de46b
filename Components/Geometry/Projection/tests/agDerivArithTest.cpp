/*
 * Checks the arithmetic on grids of partial derivatives against values obtained another way.
 * arithTable computes an expression of a surface with the grid functions, while pointwise computes
 * the same expression directly from point, partials and normal. The first test ties order zero to
 * pointwise and each higher entry to numerical differences of an entry one order lower, so an
 * error shows at the order where it arises. The other tests compare the height Hessian with
 * differences of a height solved by Newton steps, and check failure results and order limits.
 */
#include "Components/Geometry/Projection/agDerivArith.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace agalgtest;

namespace {

constexpr int kOrd = 4;

// arithTable and pointwise both switch on this, so a new value needs a case in each, and a row in
// kExprCases to be tested.
enum class Expr { Cross, DotSelf, Sqrt, Quotient, Unit, Offset };

// width is the number of components compared: 1 for scalar expressions, whose value sits in
// component 0, and 3 for vectors.
struct ExprCase {
    const char* name;
    Expr e;
    int width;
};

const ExprCase kExprCases[] = {
    {"Su x Sv", Expr::Cross, 3},    {"S . S", Expr::DotSelf, 1},    {"|S|", Expr::Sqrt, 1},
    {"S / |S|", Expr::Quotient, 3}, {"unit normal", Expr::Unit, 3}, {"offset 0.3", Expr::Offset, 3},
};

// Used by both the grid and the direct evaluation, which must agree on the distance.
constexpr double kOffset = 0.3;

using DerivArithTable = std::array<std::array<std::array<double, 3>, kOrd + 1>, kOrd + 1>;

// The expression's partials (i, j), i + j <= 4, by the grid arithmetic.
DerivArithTable arithTable(AG_SURFACE* srf, double u, double v, Expr e) {
    // The surface is evaluated to order 5, one above kOrd, because order 4 partials of Su and Sv
    // are order 5 partials of S.
    AG_DERIV_REC5 S{};
    AG_DERIV_NODE* g = ag_deriv_rec5_init(&S);
    EXPECT_GE(ag_srf_eval_derivs(u, v, 5, 5, srf, g), 0);
    // The nodes returned here write into R, which is why the results are read from R.d at the end.
    AG_DERIV_REC5 R{};
    AG_DERIV_NODE* r = ag_deriv_rec5_init(&R);
    // Scalar tables are flat with five entries per row, so partial (i, j) lies at i * 5 + j.
    double t[25] = {}, q[25] = {};
    int st = 0;
    bool scalar = false;
    switch (e) {
    case Expr::Cross:
        // Stepping one node along u or v shifts the whole grid by one order: from g->unext it
        // reads as the partials of Su, from g->vnext as those of Sv.
        ag_deriv_grid_cross(g->unext, g->vnext, r, kOrd, kOrd);
        break;
    case Expr::DotSelf:
        ag_deriv_grid_dot_self(g, t, kOrd, kOrd, 3);
        scalar = true;
        break;
    case Expr::Sqrt:
        ag_deriv_grid_dot_self(g, t, kOrd, kOrd, 3);
        // Input and output are the same table, so this also covers use in place; the Unit case
        // does the same with r.
        ag_deriv_table_sqrt(t, t, kOrd, kOrd, &st);
        scalar = true;
        break;
    case Expr::Quotient:
        ag_deriv_grid_dot_self(g, q, kOrd, kOrd, 3);
        ag_deriv_table_sqrt(q, q, kOrd, kOrd, &st);
        ag_deriv_grid_div(g, q, r, kOrd, kOrd, 3, &st);
        break;
    case Expr::Unit:
        ag_deriv_grid_cross(g->unext, g->vnext, r, kOrd, kOrd);
        ag_deriv_grid_unit(r, r, kOrd, kOrd, 3, &st);
        break;
    case Expr::Offset:
        ag_deriv_grid_offset(g, kOffset, 0, r, kOrd, kOrd, &st);
        break;
    }
    EXPECT_EQ(st, 0);
    DerivArithTable out{};
    // Entries with i + j above 4 are not computed and keep the zeros from out's initialisation.
    for (int i = 0; i <= kOrd; ++i)
        for (int j = 0; i + j <= kOrd; ++j)
            for (int c = 0; c < 3; ++c)
                out[i][j][c] = scalar ? (c == 0 ? t[i * 5 + j] : 0.0) : R.d[i][j][c];
    return out;
}

// The expression itself, evaluated pointwise from the surface's point,
// partials and normal.
std::array<double, 3> pointwise(AG_SURFACE* srf, double u, double v, Expr e) {
    double P[3], Su[3], Sv[3], N[3];
    ag_srf_point_deriv(u, v, srf, P, Su, Sv);
    const double len = std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
    const std::array<double, 3> cross = {Su[1] * Sv[2] - Su[2] * Sv[1],
                                         Su[2] * Sv[0] - Su[0] * Sv[2],
                                         Su[0] * Sv[1] - Su[1] * Sv[0]};
    switch (e) {
    case Expr::Cross:
        return cross;
    case Expr::DotSelf:
        return {len * len, 0, 0};
    case Expr::Sqrt:
        return {len, 0, 0};
    case Expr::Quotient:
        return {P[0] / len, P[1] / len, P[2] / len};
    case Expr::Unit:
    case Expr::Offset:
        // Unit and Offset share this normal, which comes from the surface code and not from the
        // grid functions under test.
        EXPECT_EQ(ag_srf_unit_normal_at(u, v, srf, N), 0);
        if (e == Expr::Unit)
            return {N[0], N[1], N[2]};
        return {P[0] + kOffset * N[0], P[1] + kOffset * N[1], P[2] + kOffset * N[2]};
    }
    return {};
}

// A single-patch quintic, moved away from the origin so |S| stays clear
// of zero.
AG_SURFACE* quintic(bool rational) {
    // Fixed seeds make each run use the same two surfaces.
    std::mt19937 rng(rational ? 4101 : 4100);
    // A single patch has no inner knots, so the difference steps below do not straddle a jump in a
    // higher derivative.
    Flat f = randomFlat(rng, 3, 5, 5, 1, 1, rational);
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i)
            f.at(i, j)[0] += 4.0;
    return build(f);
}

} // namespace

TEST(DerivativeGridArithmetic, PartialsEqualRichardsonDifferences) {
    for (bool rational : {false, true}) {
        AG_SURFACE* srf = quintic(rational);
        ASSERT_NE(srf, nullptr);
        for (const ExprCase& ec : kExprCases) {
            SCOPED_TRACE(std::string(ec.name) + (rational ? " rational" : " polynomial"));
            for (const auto& uv : {std::array<double, 2>{0.3, 1.2}, {1.1, 2.4}}) {
                const double u = uv[0], v = uv[1];
                const DerivArithTable T = arithTable(srf, u, v, ec.e);
                const auto P = pointwise(srf, u, v, ec.e);
                // Differences can only confirm a table up to its starting values, so entry (0, 0)
                // is first pinned to the direct evaluation.
                for (int c = 0; c < ec.width; ++c)
                    EXPECT_NEAR(T[0][0][c], P[c], 1e-12 * std::max(1.0, std::fabs(P[c])));
                // Entry (i, j) is the u-difference of (i - 1, j), or the
                // v-difference of (0, j - 1), each extrapolated from
                // central differences at h and h / 2.
                const double h = 1e-3;
                for (int i = 0; i <= kOrd; ++i)
                    for (int j = 0; i + j <= kOrd; ++j) {
                        if (i + j == 0)
                            continue;
                        const bool alongU = i > 0;
                        // (pi, pj) is the entry one order lower. For example (2, 1) is checked by
                        // a u-difference of (1, 1), and (0, 3) by a v-difference of (0, 2).
                        const int pi = alongU ? i - 1 : i, pj = alongU ? j : j - 1;
                        auto central = [&](double step) {
                            // The whole table is recomputed at each shifted point, and just the
                            // entry (pi, pj) is used from it.
                            const DerivArithTable a = arithTable(srf, u + (alongU ? step : 0),
                                                                 v + (alongU ? 0 : step), ec.e);
                            const DerivArithTable b = arithTable(srf, u - (alongU ? step : 0),
                                                                 v - (alongU ? 0 : step), ec.e);
                            std::array<double, 3> d{};
                            for (int c = 0; c < 3; ++c)
                                d[c] = (a[pi][pj][c] - b[pi][pj][c]) / (2 * step);
                            return d;
                        };
                        const auto d1 = central(h), d2 = central(h / 2);
                        // The tolerance grows with the entry and with the one differenced, because
                        // rounding in the lower entry is magnified by the division by the step.
                        // The floor of 1 keeps it usable for entries near zero.
                        double scale = 1.0;
                        for (int c = 0; c < ec.width; ++c)
                            scale =
                                std::max({scale, std::fabs(T[i][j][c]), std::fabs(T[pi][pj][c])});
                        for (int c = 0; c < ec.width; ++c) {
                            // A central difference has an error of c * h^2 plus higher terms, and
                            // this combination cancels the h^2 part. For x^3 at 0, d1 = h^2 and d2
                            // = h^2 / 4, so the result is exactly 0.
                            const double rich = (4 * d2[c] - d1[c]) / 3;
                            EXPECT_NEAR(T[i][j][c], rich, 1e-6 * scale)
                                << "entry " << i << "," << j;
                        }
                    }
            }
        }
        freeSrf(srf);
    }
}

TEST(DerivativeGridArithmetic, HeightHessianMatchesTheGraphOverTheTangentPlane) {
    AG_SURFACE* srf = quintic(true);
    ASSERT_NE(srf, nullptr);
    const double u0 = 0.4, v0 = 1.7;
    AG_DERIV_REC5 S{};
    AG_DERIV_NODE* g = ag_deriv_rec5_init(&S);
    ASSERT_GE(ag_srf_eval_derivs(u0, v0, 2, 2, srf, g), 0);
    double P0[3], Su[3], Sv[3], N[3];
    ag_srf_point_deriv(u0, v0, srf, P0, Su, Sv);
    ASSERT_EQ(ag_srf_unit_normal_at(u0, v0, srf, N), 0);
    const double lu = std::sqrt(Su[0] * Su[0] + Su[1] * Su[1] + Su[2] * Su[2]);
    // q along Su, r = N x q and N form an orthonormal frame, so X and Y below are true lengths in
    // the tangent plane.
    const double q[3] = {Su[0] / lu, Su[1] / lu, Su[2] / lu};
    const double r[3] = {N[1] * q[2] - N[2] * q[1], N[2] * q[0] - N[0] * q[2],
                         N[0] * q[1] - N[1] * q[0]};
    // h0, h1 and h2 hold the partials with 0, 1 and 2 derivatives along q. The 9s make an
    // unwritten entry visible, since height and slopes must be zero at the point of contact.
    double h0[3] = {9, 9, 9}, h1[2] = {9, 9}, h2[1] = {9};
    ag_srf_height_hessian(g, q, r, N, h0, h1, h2);
    EXPECT_EQ(h0[0], 0.0);
    EXPECT_EQ(h0[1], 0.0);
    EXPECT_EQ(h1[0], 0.0);
    auto dot = [](const double* a, const double* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    // The height above the tangent plane at (X, Y), found by Newton steps
    // on the surface.
    auto height = [&](double X, double Y) {
        // Each call starts again from the contact point, so results do not depend on the order of
        // calls.
        double u = u0, v = v0, P[3], Pu[3], Pv[3];
        for (int it = 0; it < 30; ++it) {
            ag_srf_point_deriv(u, v, srf, P, Pu, Pv);
            const double D[3] = {P[0] - P0[0], P[1] - P0[1], P[2] - P0[2]};
            const double fx = dot(D, q) - X, fy = dot(D, r) - Y;
            const double a = dot(Pu, q), b = dot(Pv, q), c = dot(Pu, r), d = dot(Pv, r);
            // The 2 x 2 system for the step in u and v is solved by Cramer's rule; a to d are the
            // partials of the in-plane coordinates along q and r.
            const double det = a * d - b * c;
            u -= (d * fx - b * fy) / det;
            v -= (a * fy - c * fx) / det;
        }
        // P still belongs to the parameters before the last step, so the point is evaluated once
        // more.
        ag_srf_point(u, v, srf, P);
        const double D[3] = {P[0] - P0[0], P[1] - P0[1], P[2] - P0[2]};
        return dot(D, N);
    };
    auto second = [&](double h, int which) {
        // The usual middle term -2 * height(0, 0) is left out because the height is zero at the
        // contact point.
        if (which == 0)
            return (height(h, 0) + height(-h, 0)) / (h * h);
        if (which == 2)
            return (height(0, h) + height(0, -h)) / (h * h);
        // Mixed partial from the four corners: for a height of X * Y the sum is 4 * h^2, giving 1.
        return (height(h, h) - height(h, -h) - height(-h, h) + height(-h, -h)) / (4 * h * h);
    };
    // Listed in the order of which: twice along q, mixed, twice along r.
    const double expected[3] = {h2[0], h1[1], h0[2]};
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        const double h = 1e-3;
        const double rich = (4 * second(h / 2, which) - second(h, which)) / 3;
        EXPECT_NEAR(expected[which], rich, 1e-6 * std::max(1.0, std::fabs(rich)));
    }
    freeSrf(srf);
}

TEST(DerivativeGridArithmetic, VanishingValuesReportAndOrdersAreBounded) {
    // A zero vector has no unit direction, and a zero scalar no root.
    double zero[25] = {}, out[25] = {};
    // Cleared before each call, so that a failure left over from one call cannot satisfy the check
    // of the next.
    int st = 0;
    ag_deriv_table_sqrt(zero, out, 2, 2, &st);
    EXPECT_NE(st, 0);
    AG_DERIV_REC5 P{}, Q{};
    AG_DERIV_NODE* p = ag_deriv_rec5_init(&P);
    AG_DERIV_NODE* qq = ag_deriv_rec5_init(&Q);
    st = 0;
    ag_deriv_grid_unit(p, qq, 2, 2, 3, &st);
    EXPECT_NE(st, 0);
    st = 0;
    ag_deriv_grid_div(p, zero, qq, 2, 2, 3, &st);
    EXPECT_NE(st, 0);
    // Q was the output of both failed calls and started as zeros, so this shows that they left no
    // partial results in its 21 entries.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; i + j < 6; ++j)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(Q.d[i][j][c], 0.0);
    double* table[25];
    // Order 5 would need a sixth row, while the table has room for five rows of five pointers.
    // Negative orders and a null grid are refused as well.
    EXPECT_EQ(ag_deriv_grid_gather(p, table, 5, 0), -1);
    EXPECT_EQ(ag_deriv_grid_gather(p, table, -1, 0), -1);
    EXPECT_EQ(ag_deriv_grid_gather(nullptr, table, 1, 1), -1);
    // Plane map with a zero Jacobian has no inverse.
    AG_DERIV_REC2 A{}, B{};
    EXPECT_EQ(ag_inv_jacobian2(ag_deriv_rec2_init(&A), ag_deriv_rec2_init(&B)), 1);
}
