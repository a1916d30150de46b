/*
 * Checks surface normals, local frames, planarity, normal curvature, power-basis evaluation and
 * rational basis derivatives against shapes whose answers are known in closed form. A test
 * describes its surface as a Flat, or as a raw coefficient array, turns it into an AG_SURFACE,
 * calls the routine and compares the result with geometry or with the plain deBoor evaluation. The
 * sphere and cylinder helpers share one circle table, so u runs around the axis in both. The tests
 * own the surfaces they build and release them with freeSrf.
 */
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agBasisDerivs.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfPower.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agalgtest;

namespace {

// The weight of the middle control point of a 90 degree arc, cos 45. Halfway along the first arc x
// is (1 + 2 kS) / (2 + 2 kS) = 2.41421 / 3.41421 = 0.70711, which is on the unit circle.
const double kS = std::sqrt(0.5);
// Unit circle as a rational quadratic: 9 points (x, y, w), knots doubled.
const double kCircle[9][3] = {{1, 0, 1},    {1, 1, kS}, {0, 1, 1},   {-1, 1, kS}, {-1, 0, 1},
                              {-1, -1, kS}, {0, -1, 1}, {1, -1, kS}, {1, 0, 1}};
// Ends and interior knots are repeated as often as the degree, 2, so the curve passes through
// points 0, 2, 4, 6 and 8 at u = 0, 0.25, 0.5, 0.75 and 1. The ten values follow the count n + 2m
// - 1 = 7 + 4 - 1 that a Flat uses in either direction.
const std::vector<double> kCircleKnots = {0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1};

// Sphere of radius r about C: the circle swept along a half meridian.
AG_SURFACE* sphere(double r, const double* C) {
    // Rows are (distance from the axis, height, weight), from the south pole to the north. The
    // first and last have distance 0, so nine control points coincide at either end of v and form
    // the two poles.
    const double meridian[5][3] = {{0, -1, 1}, {1, -1, kS}, {1, 0, 1}, {1, 1, kS}, {0, 1, 1}};
    Flat f;
    f.mu = 2;
    f.mv = 2;
    f.nu = 7;
    f.nv = 3;
    f.rational = true;
    f.U = kCircleKnots;
    f.V = {0, 0, 0.5, 0.5, 1, 1};
    // The u index runs fastest in f.P, so the nine points of one parallel lie together. Swapping
    // the loops would transpose the net.
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 9; ++i) {
            // The points go in as plain coordinates beside their weight, not multiplied by it. The
            // weight of a net point is the product of the circle's and the meridian's, which is
            // what makes both families of curves true circles.
            const double rho = meridian[j][0], z = meridian[j][1];
            f.P.insert(f.P.end(), {C[0] + r * kCircle[i][0] * rho, C[1] + r * kCircle[i][1] * rho,
                                   C[2] + r * z, kCircle[i][2] * meridian[j][2]});
        }
    return build(f);
}

// A tube around the z axis: two copies of the circle at z = 0 and z = h, joined by straight lines.
// With degree 1 in v over [0, 1] the height is h * v, and both rings carry the same weights. The
// caller frees the result.
AG_SURFACE* cylinder(double r, double h) {
    Flat f;
    f.mu = 2;
    f.mv = 1;
    f.nu = 7;
    f.nv = 1;
    f.rational = true;
    f.U = kCircleKnots;
    f.V = {0, 1};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 9; ++i)
            f.P.insert(f.P.end(), {r * kCircle[i][0], r * kCircle[i][1], h * j, kCircle[i][2]});
    return build(f);
}

} // namespace

// R is the vector from the centre to the point divided by r, so it has length 1 only if P is on
// the sphere. The samples take in both poles, a v just 1e-9 away from one, and the seam at u = 0
// and u = 1.
TEST(SurfaceFrames, SphereNormalsIncludingPoles) {
    const double C[3] = {1, -2, 0.5}, r = 2.0;
    AG_SURFACE* S = sphere(r, C);
    ASSERT_NE(S, nullptr);
    // Both ends of v collapse to a point, and the flag reads 3 for that.
    EXPECT_EQ(S->polev, 3);
    for (double v : {0.0, 1e-9, 0.1, 0.3, 0.5, 0.77, 1.0})
        for (double u : {0.0, 0.1, 0.25, 0.6, 0.99, 1.0}) {
            SCOPED_TRACE(std::to_string(u) + " " + std::to_string(v));
            double P[3], N[3];
            const int code = ag_srf_point_unit_normal(u, v, S, P, N);
            EXPECT_GE(code, 0);
            const double R[3] = {(P[0] - C[0]) / r, (P[1] - C[1]) / r, (P[2] - C[2]) / r};
            // Outwards everywhere, the poles' limit normals included.
            const double dot = N[0] * R[0] + N[1] * R[1] + N[2] * R[2];
            EXPECT_NEAR(dot, 1.0, 1e-9);
        }
    freeSrf(S);
}

// The axis is the z axis, so the normal must have no z part and must be parallel to (P[0], P[1]),
// whose length is 3. The absolute value accepts either orientation.
TEST(SurfaceFrames, CylinderNormalIsRadial) {
    AG_SURFACE* S = cylinder(3.0, 2.0);
    for (double u : {0.0, 0.13, 0.5, 0.8})
        for (double v : {0.0, 0.4, 1.0}) {
            double P[3], Su[3], Sv[3], N[3];
            EXPECT_EQ(ag_srf_point_frame(u, v, S, P, Su, Sv, N), 0);
            EXPECT_NEAR(N[2], 0.0, 1e-12);
            EXPECT_NEAR(std::fabs(N[0] * P[0] + N[1] * P[1]) / 3.0, 1.0, 1e-12);
        }
    freeSrf(S);
}

// Covers the return codes: -1 when no normal can be given, and 1 when the partials are nearly
// parallel but still span a plane. The first surface has dimension 2, and its refusal must leave N
// as it was, hence the 5s.
TEST(SurfaceFrames, NormalCodesAndRefusals) {
    std::mt19937 rng(33);
    AG_SURFACE* flat2 = build(randomFlat(rng, 2, 2, 2, 1, 1, false));
    double N[3] = {5, 5, 5};
    EXPECT_EQ(ag_srf_unit_normal_at(0.0, 1.0, flat2, N), -1);
    EXPECT_EQ(N[0], 5.0);
    freeSrf(flat2);
    // Parallel partials at a non-pole point: code 1 with a unit normal.
    const double Su[3] = {1, 0, 0}, Sv[3] = {1, 1e-9, 0};
    AG_SURFACE* S = build(randomFlat(rng, 3, 2, 2, 1, 1, false));
    EXPECT_EQ(ag_srf_normal_from_partials(0.0, 1.0, S, Su, Sv, nullptr, N), 1);
    EXPECT_NEAR(std::fabs(N[2]), 1.0, 1e-12);
    const double zero[3] = {0, 0, 0};
    EXPECT_EQ(ag_srf_normal_from_partials(0.0, 1.0, S, zero, Sv, nullptr, N), -1);
    freeSrf(S);
}

TEST(SurfaceFrames, Planarity) {
    const double tol = 1e-6;
    for (double off : {0.5, 2.0}) {
        // Only the corner point (2, 2) leaves the plane z = 0, by half the tolerance in the first
        // round and by twice the tolerance in the second. The first has to pass as planar and the
        // second has to fail.
        SCOPED_TRACE(off);
        Flat f;
        f.mu = f.mv = 2;
        f.U = {0, 0, 1, 1};
        f.V = {0, 0, 1, 1};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                f.P.insert(f.P.end(), {double(i), double(j), (i == 2 && j == 2) ? off * tol : 0});
        AG_SURFACE* S = build(f);
        double P[3], N[3];
        // The tangent plane at the centre lies tol/8 x off above z = 0.
        EXPECT_EQ(ag_srf_is_planar(S, tol, P, N), off < 1.0 ? 1 : 0);
        freeSrf(S);
    }
}

// On a sphere the normal curvature is 1/r in any tangent direction, here 1/1.5 = 0.6667. It is
// asked once with a direction in (u, v) and ready derivatives, and once with a direction in space.
// The sign depends on the side the normal points to, so absolute values are compared.
TEST(SurfaceFrames, NormalCurvatures) {
    const double C[3] = {0, 0, 0}, r = 1.5;
    AG_SURFACE* S = sphere(r, C);
    AG_DERIV_REC2 rec{};
    // Links the derivative nodes to the storage in rec and returns the first. The same nodes are
    // filled again for each parameter pair and later for the cylinder, so a curvature call refers
    // to the latest evaluation.
    AG_DERIV_NODE* g = ag_deriv_rec2_init(&rec);
    for (double u : {0.1, 0.4})
        for (double v : {0.3, 0.6}) {
            ASSERT_EQ(ag_srf_eval_derivs(u, v, 2, 2, S, g), 1);
            for (double a : {0.0, 0.7, 1.6, 2.5}) {
                double kappa = 0;
                int status = -1;
                ag_srf_normal_curvature(std::cos(a), std::sin(a), 0, g, &kappa, &status);
                EXPECT_EQ(status, 0);
                EXPECT_NEAR(std::fabs(kappa), 1.0 / r, 1e-9);
            }
            const double uv[2] = {u, v};
            const double T[3] = {0.3, -0.2, 0.5};
            double P[3], N[3], Tt[3];
            ag_srf_point_unit_normal(u, v, S, P, N);
            // A tangent direction: T without its normal part.
            const double d = T[0] * N[0] + T[1] * N[1] + T[2] * N[2];
            for (int k = 0; k < 3; ++k)
                Tt[k] = T[k] - d * N[k];
            double kappa = 0;
            int status = 0;
            ag_srf_dir_measure(uv, Tt, 1, 0, S, &kappa, &status);
            EXPECT_EQ(status, 0);
            EXPECT_NEAR(std::fabs(kappa), 1.0 / r, 1e-9);
        }
    freeSrf(S);
    AG_SURFACE* Y = cylinder(r, 2.0);
    ASSERT_EQ(ag_srf_eval_derivs(0.3, 0.5, 2, 2, Y, g), 1);
    // On the cylinder u runs around, with curvature 1/r, and v runs along a straight line, with
    // curvature 0. kAlong starts at 1 so that the expected 0 has to be written by the call.
    double kAround = 0, kAlong = 1;
    int status = 0;
    ag_srf_normal_curvature(1.0, 0.0, 0, g, &kAround, &status);
    ag_srf_normal_curvature(0.0, 1.0, 0, g, &kAlong, &status);
    EXPECT_NEAR(std::fabs(kAround), 1.0 / r, 1e-9);
    EXPECT_NEAR(kAlong, 0.0, 1e-12);
    // A zero metric is reported.
    ag_srf_normal_curvature(0.0, 0.0, 0, g, &kAlong, &status);
    EXPECT_EQ(status, 2);
    freeSrf(Y);
}

TEST(SurfaceFrames, PowerBasisPatches) {
    // Biquadratic coefficients c(i, j) = (i + 2 j, i j, 1 + i).
    const double U[] = {0, 1}, V[] = {0, 1};
    // Entry (i, j) is the coefficient of u^i v^j, again with i running fastest. For example c(1,
    // 0) is (1.5, 0, 2) and c(2, 0) is (4, 0, 3).
    std::vector<double> P;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            P.insert(P.end(), {i + 2.0 * j + 0.5 * i * i, 1.0 * i * j, 1.0 + i});
    const double U2[] = {0, 0, 1, 1}, V2[] = {0, 0, 1, 1};
    AG_SURFACE* S = ag_srf_from_full_knots(3, AG_CTYPE_POWER01, 2, 2, 1, 1, 0, 0, P.data(), nullptr,
                                           0, 0, U2, V2);
    ASSERT_NE(S, nullptr);
    (void)U;
    (void)V;
    AG_DERIV_REC2 rec{};
    // At the origin only the lowest terms survive: the point is c00, Su is c10 and Suu is 2 * c20
    // = (8, 0, 6). In rec.d, entry 0 is the point, 1 is Su, 2 is Sv and 3 is Suu.
    ag_srf_eval_direct(0.0, 0.0, 2, 2, S, ag_deriv_rec2_init(&rec));
    const double* c00 = S->node0->Pw;
    const double* c10 = S->node0->unext->Pw;
    const double* c20 = S->node0->unext->unext->Pw;
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(rec.d[0][g], c00[g]);
        EXPECT_EQ(rec.d[1][g], c10[g]);
        EXPECT_EQ(rec.d[3][g], 2.0 * c20[g]);
    }
    // The same coefficients over [2, 4] x [0, 1]: Su halves.
    AG_DERIV_REC1 a{}, b{};
    // Evaluated on [0, 1] before the knots are moved. Afterwards u = 2.6 on [2, 4] maps to (2.6 -
    // 2) / 2 = 0.3, the same place, and the chain rule brings the factor 1/2 into Su alone.
    ag_srf_eval_direct(0.3, 0.6, 1, 1, S, ag_deriv_rec1_init(&a));
    *S->node0->u = 2.0;
    *S->noden->u = 4.0;
    S->stype = AG_CTYPE_POWER;
    ag_srf_eval_direct(2.6, 0.6, 1, 1, S, ag_deriv_rec1_init(&b));
    for (int g = 0; g < 3; ++g) {
        EXPECT_NEAR(b.d[0][g], a.d[0][g], 1e-14);
        EXPECT_NEAR(b.d[1][g], 0.5 * a.d[1][g], 1e-14);
        EXPECT_NEAR(b.d[2][g], a.d[2][g], 1e-14);
    }
    freeSrf(S);
}

TEST(SurfaceFrames, RationalBasisDerivatives) {
    std::mt19937 rng(106);
    const Flat f = randomFlat(rng, 3, 3, 2, 1, 1, true);
    AG_SURFACE* S = build(f);
    // The knots of the single span, positioned at its left knot.
    const double* ku = f.U.data() + f.mu - 1;
    const double* kv = f.V.data() + f.mv - 1;
    std::vector<std::vector<double>> W(4, std::vector<double>(3));
    std::vector<double*> Wp(4);
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 3; ++b)
            W[a][b] = f.at(a, b)[3];
        Wp[a] = W[a].data();
    }
    const double u = 0.37, v = 1.9;
    const auto want = deBoor(f, u, v, 2);
    // The derivative of the surface is the combination of the control
    // points with the rational basis derivatives.
    const int orders[][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
    // The orders are listed as deBoor returns its derivatives: point, Su, Sv, Suu, Suv, Svv. That
    // is why e can index want directly.
    for (int e = 0; e < 6; ++e) {
        std::vector<std::vector<double>> R(4, std::vector<double>(3));
        std::vector<double*> Rp(4);
        for (int a = 0; a < 4; ++a)
            Rp[a] = R[a].data();
        ASSERT_EQ(ag_srf_rational_basis_derivs(ku, kv, Wp.data(), 3, 2, u, v, Rp.data(),
                                               orders[e][0], orders[e][1]),
                  0);
        std::vector<double> sum(3, 0.0);
        double total = 0;
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 3; ++b) {
                total += R[a][b];
                for (int g = 0; g < 3; ++g)
                    sum[g] += R[a][b] * f.at(a, b)[g];
            }
        // The rational basis functions sum to 1 at any parameter, so their derivatives sum to 0.
        EXPECT_NEAR(total, e == 0 ? 1.0 : 0.0, 1e-12);
        EXPECT_TRUE(near(sum, want[static_cast<size_t>(e)], 1e-11)) << e;
    }
    // Equal weights give the plain products.
    for (auto& row : W)
        for (double& w : row)
            w = 3.0;
    std::vector<std::vector<double>> R(4, std::vector<double>(3));
    std::vector<double*> Rp(4);
    for (int a = 0; a < 4; ++a)
        Rp[a] = R[a].data();
    ASSERT_EQ(ag_srf_rational_basis_derivs(ku, kv, Wp.data(), 3, 2, u, v, Rp.data(), 1, 1), 0);
    std::vector<double> Nu0(4), Nu1(4), Nv0(3), Nv1(3);
    double* ru[2] = {Nu0.data(), Nu1.data()};
    double* rv[2] = {Nv0.data(), Nv1.data()};
    ag_bspl_basis_derivs(ku, 3, u, ru, 1);
    ag_bspl_basis_derivs(kv, 2, v, rv, 1);
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(R[a][b], Nu1[a] * Nv1[b], 1e-12);
    // Degree 0 frees the tables; the next call rebuilds them.
    EXPECT_EQ(ag_srf_rational_basis_derivs(ku, kv, Wp.data(), 0, 2, u, v, Rp.data(), 0, 0), 1);
    EXPECT_EQ(ag_srf_rational_basis_derivs(ku, kv, Wp.data(), 3, 2, u, v, Rp.data(), 0, 0), 0);
    freeSrf(S);
}
