/*
 * Tests the ways of enlarging a surface past its domain: moving an end knot, moving sides by
 * fractions of the domain, attaching a ruled strip, and building or joining a continuation patch.
 * The usual pattern is to build the same random net twice, change one surface and compare it with
 * the untouched one inside the old domain, then look at the joint and the new part. Domains are
 * read as (u0, v0, u1, v1), and sides are numbered 0 for v min, 1 for u max, 2 for v max and 3 for
 * u min. The setters return 1 on success, while the strip and smooth routines return 0.
 */
#include "Components/Geometry/Projection/agSrfExtend.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace agalgtest;

namespace {

using ExtSetter = int (*)(AG_SURFACE*, double);

// The original's end patch continued past its domain: locate the nearest
// boundary patch, then evaluate its polynomial there.
void extExtrapolated(AG_SURFACE* O, double u, double v, double* P) {
    // The return value is ignored because (u, v) is expected outside the domain; the call matters
    // for the patch it leaves current in O, which ag_srf_patch_eval then uses.
    ag_srf_find_patch(u, v, O);
    double* list[1] = {P};
    ag_srf_patch_eval(u, v, 0, 0, O, list);
}

bool extSame(const double* a, const double* b, double tol) {
    // b is the reference: the bound is absolute near zero and relative for large values, so tol
    // 1e-12 allows 1e-12 at b = 0 and 1e-10 at b = 99.
    for (int g = 0; g < 3; ++g)
        if (std::fabs(a[g] - b[g]) > tol * (1 + std::fabs(b[g])))
            return false;
    return true;
}

} // namespace

TEST(SrfExtend, EndKnotMovesContinueTheEndSpan) {
    struct Side {
        const char* name;
        ExtSetter set;
        int coord;   // index into the domain (u0 v0 u1 v1) that moves
        double sign; // outward
    };
    const Side sides[] = {
        {"v min", ag_srf_set_vmin, 1, -1},
        {"u max", ag_srf_set_umax, 2, 1},
        {"v max", ag_srf_set_vmax, 3, 1},
        {"u min", ag_srf_set_umin, 0, -1},
    };
    std::mt19937 rng(118);
    std::uniform_real_distribution<double> fr(0, 1);
    for (bool rational : {false, true})
        for (const Side& s : sides)
            for (double amount : {0.3, -0.4}) {
                SCOPED_TRACE(std::string(s.name) + (rational ? " rational " : " ") +
                             std::to_string(amount));
                const Flat f = randomFlat(rng, 3, 3, 2, 3, 2, rational);
                AG_SURFACE* O = build(f);
                AG_SURFACE* E = build(f);
                ASSERT_NE(O, nullptr);
                ASSERT_NE(E, nullptr);
                double d[4];
                ASSERT_EQ(ag_domain(O, d), 0);
                // Outward by a share of the domain, or inward into the end span.
                const bool inU = s.coord % 2 == 0;
                // A clamped knot vector holds m copies of each end knot, so K[m] is the first knot
                // past the start and K[size - m - 1] the last before the end. For m = 3 and {0, 0,
                // 0, 1, 2, 3, 3, 3} these are 1 and 2.
                const std::vector<double>& K = inU ? f.U : f.V;
                const int m = inU ? f.mu : f.mv;
                const double endSpan = s.sign > 0 ? K[K.size() - static_cast<size_t>(m) - 1]
                                                  : K[static_cast<size_t>(m)];
                // A negative amount only selects the inward branch, which goes 0.4 of the way to
                // the end span's other knot. With domain [0, 3] and that knot at 2, u max moves to
                // 2.6; an amount of 0.3 moves it outward to 3.9.
                const double x =
                    amount > 0 ? d[s.coord] + s.sign * amount * (inU ? d[2] - d[0] : d[3] - d[1])
                               : d[s.coord] + 0.4 * (endSpan - d[s.coord]);
                ASSERT_EQ(s.set(E, x), 1);
                double e[4];
                ASSERT_EQ(ag_domain(E, e), 0);
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(e[i], i == s.coord ? x : d[i]) << i;
                // Unchanged where both domains hold the surface; the
                // extension is the end span's own polynomial.
                int bad = 0;
                for (int k = 0; k < 1000; ++k) {
                    // Samples cover the new domain, so after an outward move they can fall outside
                    // O and need the extrapolated reference; after an inward move E's domain lies
                    // within O's.
                    const double u = e[0] + fr(rng) * (e[2] - e[0]);
                    const double v = e[1] + fr(rng) * (e[3] - e[1]);
                    double PE[3], PO[3];
                    ASSERT_GE(ag_srf_point(u, v, E, PE), 0);
                    const bool inside = u >= d[0] && u <= d[2] && v >= d[1] && v <= d[3];
                    if (inside)
                        ASSERT_GE(ag_srf_point(u, v, O, PO), 0);
                    else
                        extExtrapolated(O, u, v, PO);
                    // Extrapolation magnifies rounding, hence the wider bound outside. Counting in
                    // bad stops the output after three reported points.
                    if (!extSame(PE, PO, inside ? 1e-12 : 1e-10) && ++bad < 4)
                        ADD_FAILURE() << "(" << u << ", " << v << ")" << (inside ? " inside" : "");
                }
                // Refused at the end span's start: nothing moves.
                const double a = s.sign > 0 ? K[K.size() - static_cast<size_t>(m) - 1]
                                            : K[static_cast<size_t>(m)];
                // Half of 1e-10 beyond the end span's other knot is still too close: with that
                // knot at 2 on the u max side, 2 + 0.5e-10 is refused.
                EXPECT_EQ(s.set(O, a + s.sign * 0.5e-10), 0);
                ASSERT_EQ(ag_domain(O, e), 0);
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(e[i], d[i]);
                freeSrf(O);
                freeSrf(E);
            }
}

TEST(SrfExtend, ExtendSidesByFractions) {
    std::mt19937 rng(5);
    const Flat f = randomFlat(rng, 3, 2, 3, 2, 2, false);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    double d[4], e[4];
    ASSERT_EQ(ag_domain(S, d), 0);
    // Nothing to move.
    EXPECT_EQ(ag_srf_extend_sides(S, 0, 0, 0, 0, 0), S);
    ASSERT_EQ(ag_domain(S, e), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(e[i], d[i]);
    // A copy moved out on every side; the original stays.
    AG_SURFACE* C = ag_srf_extend_sides(S, 1, 0.1, 0.2, 0.3, 0.4);
    ASSERT_NE(C, nullptr);
    ASSERT_NE(C, S);
    ASSERT_EQ(ag_domain(C, e), 0);
    const double wu = d[2] - d[0], wv = d[3] - d[1];
    // The fractions follow the side numbering, and both u shares are taken from the original
    // width. For wu = 3 the u max side moves by 0.6 and the u min side by 1.2, not by 0.4 of the
    // already widened 3.6.
    EXPECT_DOUBLE_EQ(e[0], d[0] - 0.4 * wu);
    EXPECT_DOUBLE_EQ(e[1], d[1] - 0.1 * wv);
    EXPECT_DOUBLE_EQ(e[2], d[2] + 0.2 * wu);
    EXPECT_DOUBLE_EQ(e[3], d[3] + 0.3 * wv);
    double o[4];
    ASSERT_EQ(ag_domain(S, o), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(o[i], d[i]);
    std::uniform_real_distribution<double> fr(0, 1);
    for (int k = 0; k < 200; ++k) {
        const double u = d[0] + fr(rng) * wu, v = d[1] + fr(rng) * wv;
        double PC[3], PS[3];
        ASSERT_GE(ag_srf_point(u, v, C, PC), 0);
        ASSERT_GE(ag_srf_point(u, v, S, PS), 0);
        EXPECT_TRUE(extSame(PC, PS, 1e-12));
    }
    EXPECT_EQ(ag_srf_extend_sides(nullptr, 1, 0.1, 0.1, 0.1, 0.1), nullptr);
    EXPECT_EQ(ag_srf_set_umax(S, NAN), 0);
    freeSrf(C);
    freeSrf(S);
}

TEST(SrfExtend, RuledStripContinuesEachSide) {
    std::mt19937 rng(32118);
    std::uniform_real_distribution<double> fr(0, 1);
    // Quadrants of the one-sided evaluations at each side: (inside, strip).
    const int quadrants[4][2] = {{1, 4}, {2, 1}, {4, 1}, {1, 2}};
    // Rational nets are extended exactly in homogeneous form.
    for (int run = 0; run < 8; ++run) {
        const int side = run % 4;
        const bool rational = run >= 4;
        SCOPED_TRACE(testing::Message() << "side " << side << (rational ? " rational" : ""));
        const Flat f = randomFlat(rng, 3, 3, 2, 2, 3, rational);
        AG_SURFACE* O = build(f);
        AG_SURFACE* E = build(f);
        ASSERT_NE(O, nullptr);
        double d[4], e[4];
        ASSERT_EQ(ag_domain(O, d), 0);
        const double x = 0.5;
        // The address of E is passed, so the pointer can change; the checks below use its value
        // after the call.
        ASSERT_EQ(ag_srf_extend_ruled(&E, side, x), 0);
        ASSERT_NE(E, nullptr);
        ASSERT_EQ(ag_domain(E, e), 0);
        // Side to domain index, (side + 1) % 4: side 0 moves v0 at index 1, side 3 moves u0 at
        // index 0. The strip's parameter width is x, the same number as the mean distance in space
        // checked below.
        const int moved = side == 0 ? 1 : side == 1 ? 2 : side == 2 ? 3 : 0;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(e[i], i == moved ? d[i] + (side == 0 || side == 3 ? -x : x) : d[i], 1e-12);
        int bad = 0;
        for (int k = 0; k < 1000; ++k) {
            const double u = d[0] + fr(rng) * (d[2] - d[0]), v = d[1] + fr(rng) * (d[3] - d[1]);
            double PE[3], PO[3];
            ASSERT_GE(ag_srf_point(u, v, E, PE), 0);
            ASSERT_GE(ag_srf_point(u, v, O, PO), 0);
            if (!extSame(PE, PO, 1e-12) && ++bad < 4)
                ADD_FAILURE() << "(" << u << ", " << v << ")";
        }
        // Across the side: the same points, parallel cross derivatives, and
        // the far edge at the asked mean distance.
        const bool alongU = side == 0 || side == 2;
        double farMean = 0;
        for (int i = 0; i <= 10; ++i) {
            const double a = alongU ? d[0] + i * (d[2] - d[0]) / 10 : d[1] + i * (d[3] - d[1]) / 10;
            const double u = alongU ? a : d[moved], v = alongU ? d[moved] : a;
            double S0[2][3], S1[2][3], Sd[3][3];
            // Sd is scratch for the partials in both evaluations, so the cross partial has to be
            // copied into S0[1] before the second call overwrites it.
            double* in[3] = {S0[0], Sd[0], Sd[1]};
            // The parameter lies on the joint, where the derivatives may differ between the two
            // sides; the quadrant chooses the span. At u max, quadrant 2 looks back into the
            // surface and quadrant 1 into the strip.
            ASSERT_GE(ag_srf_eval(u, v, E, quadrants[side][0], 1, in), 0);
            for (int g = 0; g < 3; ++g)
                S0[1][g] = alongU ? Sd[1][g] : Sd[0][g];
            double* out[3] = {S1[0], Sd[0], Sd[1]};
            ASSERT_GE(ag_srf_eval(u, v, E, quadrants[side][1], 1, out), 0);
            for (int g = 0; g < 3; ++g)
                S1[1][g] = alongU ? Sd[1][g] : Sd[0][g];
            EXPECT_TRUE(extSame(S0[0], S1[0], 1e-12));
            double dot = 0, l0 = 0, l1 = 0;
            for (int g = 0; g < 3; ++g) {
                dot += S0[1][g] * S1[1][g];
                l0 += S0[1][g] * S0[1][g];
                l1 += S1[1][g] * S1[1][g];
            }
            // This is the cosine between the two cross derivatives: they must point the same way,
            // but their lengths may differ.
            EXPECT_NEAR(dot / std::sqrt(l0 * l1), 1.0, 1e-9);
            const double fu = alongU ? a : e[moved], fv = alongU ? e[moved] : a;
            double F[3];
            ASSERT_GE(ag_srf_point(fu, fv, E, F), 0);
            farMean += std::sqrt((F[0] - S0[0][0]) * (F[0] - S0[0][0]) +
                                 (F[1] - S0[0][1]) * (F[1] - S0[0][1]) +
                                 (F[2] - S0[0][2]) * (F[2] - S0[0][2]));
        }
        EXPECT_NEAR(farMean / 11, x, 1e-9);
        freeSrf(O);
        freeSrf(E);
    }
    // No strip: no width, no side.
    std::mt19937 r2(1);
    AG_SURFACE* P = build(randomFlat(r2, 3, 2, 2, 1, 1, false));
    // Refusals return 1: for a zero width, a side number past 3 and a null strip. P must remain a
    // valid surface, as it is freed afterwards.
    EXPECT_EQ(ag_srf_extend_ruled(&P, 1, 0.0), 1);
    EXPECT_EQ(ag_srf_extend_ruled(&P, 4, 0.5), 1);
    EXPECT_EQ(ag_srf_attach_strip(&P, 0, nullptr), 1);
    freeSrf(P);
}

namespace {

// Point and the partial across side k (v for sides 0 and 2, u else) from
// the given quadrant.
void extCross(AG_SURFACE* S, double u, double v, int side, int quadrant, double* P, double* D) {
    // ASSERT_GE needs a function that returns void, so the results leave through P and D.
    double Su[3], Sv[3];
    double* out[3] = {P, Su, Sv};
    ASSERT_GE(ag_srf_eval(u, v, S, quadrant, 1, out), 0);
    for (int g = 0; g < 3; ++g)
        D[g] = side == 0 || side == 2 ? Sv[g] : Su[g];
}

} // namespace

TEST(SrfExtend, ContinuationPatchesAcrossEachSide) {
    std::mt19937 rng(56);
    std::uniform_real_distribution<double> fr(0, 1);
    const int quadrants[4][2] = {{1, 4}, {2, 1}, {4, 1}, {1, 2}};
    for (int side = 0; side < 4; ++side)
        for (int n : {3, 2, 1, -1}) {
            SCOPED_TRACE(std::to_string(side) + " n " + std::to_string(n));
            const Flat f = randomFlat(rng, 3, 3, 3, 2, 2, false);
            AG_SURFACE* S = build(f);
            ASSERT_NE(S, nullptr);
            double d[4], p[4];
            ASSERT_EQ(ag_domain(S, d), 0);
            AG_SURFACE* T = ag_srf_side_extension(S, side, n, 0);
            ASSERT_NE(T, nullptr);
            ASSERT_EQ(ag_domain(T, p), 0);
            const bool alongU = side == 0 || side == 2;
            // edge is the domain index of the side on S. The patch touches it with its opposite
            // bound: for side 1, edge is 2 and p[0] must equal d[2]; for side 0, edge is 1 and
            // p[3] must equal d[1].
            const int edge = side == 0 ? 1 : side == 1 ? 2 : side == 2 ? 3 : 0;
            // The patch starts (or, below the surface, ends) at the side.
            EXPECT_NEAR(side == 0 || side == 3 ? p[edge + 2] : p[edge - 2], d[edge], 1e-12);
            // A positive n is the degree across. For n = -1 the patch keeps the surface's degree
            // 3, yet it must be straight across like n = 1, as checked further down.
            EXPECT_EQ(alongU ? T->mv : T->mu, n > 0 ? n : 3);
            for (int i = 0; i <= 6; ++i) {
                const double a =
                    alongU ? d[0] + i * (d[2] - d[0]) / 6 : d[1] + i * (d[3] - d[1]) / 6;
                const double u = alongU ? a : d[edge], v = alongU ? d[edge] : a;
                double P0[3], D0[3], P1[3], D1[3];
                extCross(S, u, v, side, quadrants[side][0], P0, D0);
                extCross(T, u, v, side, quadrants[side][1], P1, D1);
                EXPECT_TRUE(extSame(P1, P0, 1e-12));
                // Here the derivatives must agree in length as well as direction, which is
                // stricter than the parallel test for the ruled strip.
                EXPECT_TRUE(extSame(D1, D0, 1e-9));
            }
            // Full degree: the end span's own polynomial; degree 1: straight
            // across, the same at either degree.
            for (int k = 0; k < 50; ++k) {
                const double u = p[0] + fr(rng) * (p[2] - p[0]), v = p[1] + fr(rng) * (p[3] - p[1]);
                double PT[3], PO[3];
                ASSERT_GE(ag_srf_point(u, v, T, PT), 0);
                if (n == 3) {
                    extExtrapolated(S, u, v, PO);
                    EXPECT_TRUE(extSame(PT, PO, 1e-10));
                }
                // A and B are the two ends of the line across at the same position along the side.
                // A parameter of 3.25 between 3 and 4 gives s = 0.25 and must land a quarter of
                // the way from A to B.
                if (n == 1 || n == -1) {
                    const double lo = alongU ? p[1] : p[0], hi = alongU ? p[3] : p[2];
                    double A[3], B[3];
                    ASSERT_GE(ag_srf_point(alongU ? u : lo, alongU ? lo : v, T, A), 0);
                    ASSERT_GE(ag_srf_point(alongU ? u : hi, alongU ? hi : v, T, B), 0);
                    const double s = ((alongU ? v : u) - lo) / (hi - lo);
                    for (int g = 0; g < 3; ++g)
                        PO[g] = A[g] + s * (B[g] - A[g]);
                    EXPECT_TRUE(extSame(PT, PO, 1e-10));
                }
            }
            freeSrf(T);
            // Joined: the surface is kept and continues C1.
            AG_SURFACE* E = build(f);
            // E is built afresh from the same net because this call changes the surface it is
            // given, and S must stay as the reference.
            ASSERT_EQ(ag_srf_extend_smooth(&E, side, n, 0), 0);
            double e[4];
            ASSERT_EQ(ag_domain(E, e), 0);
            int bad = 0;
            for (int k = 0; k < 1000; ++k) {
                const double u = d[0] + fr(rng) * (d[2] - d[0]), v = d[1] + fr(rng) * (d[3] - d[1]);
                double PE[3], PO[3];
                ASSERT_GE(ag_srf_point(u, v, E, PE), 0);
                ASSERT_GE(ag_srf_point(u, v, S, PO), 0);
                if (!extSame(PE, PO, 1e-12) && ++bad < 4)
                    ADD_FAILURE() << "(" << u << ", " << v << ")";
            }
            for (int i = 0; i <= 6; ++i) {
                const double a =
                    alongU ? d[0] + i * (d[2] - d[0]) / 6 : d[1] + i * (d[3] - d[1]) / 6;
                const double u = alongU ? a : d[edge], v = alongU ? d[edge] : a;
                double P0[3], D0[3], P1[3], D1[3];
                // Both evaluations now use E: the old side has become a knot line inside its
                // domain, and the quadrants select the span on either side of it.
                extCross(E, u, v, side, quadrants[side][0], P0, D0);
                extCross(E, u, v, side, quadrants[side][1], P1, D1);
                EXPECT_TRUE(extSame(P1, P0, 1e-12));
                EXPECT_TRUE(extSame(D1, D0, 1e-9));
            }
            freeSrf(E);
            freeSrf(S);
        }
}

TEST(SrfExtend, ContinuationLengthFitOnAPlane) {
    // The plane is a 2 by 3 rectangle, so a patch length of 2.5 matches neither edge; it has to
    // come from the last argument.
    AG_SURFACE* plane = agshapes::bilinear({0, 0, 0, 2, 0, 0, 0, 3, 0, 2, 3, 0}, 1);
    ASSERT_NE(plane, nullptr);
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        AG_SURFACE* T = ag_srf_side_extension(plane, side, 1, 2.5);
        ASSERT_NE(T, nullptr);
        double p[4];
        ASSERT_EQ(ag_domain(T, p), 0);
        // The plane maps parameters linearly: the length across is 2.5.
        double A[3], B[3];
        const bool alongU = side == 0 || side == 2;
        ag_srf_point(p[0], p[1], T, A);
        ag_srf_point(alongU ? p[0] : p[2], alongU ? p[3] : p[1], T, B);
        EXPECT_NEAR(std::sqrt((A[0] - B[0]) * (A[0] - B[0]) + (A[1] - B[1]) * (A[1] - B[1]) +
                              (A[2] - B[2]) * (A[2] - B[2])),
                    2.5, 1e-9);
        freeSrf(T);
    }
    EXPECT_EQ(ag_srf_side_extension(plane, 0, 0, 1), nullptr);
    EXPECT_EQ(ag_srf_side_extension(plane, 4, 1, 1), nullptr);
    EXPECT_EQ(ag_srf_side_extension(nullptr, 0, 1, 1), nullptr);
    freeSrf(plane);
}
