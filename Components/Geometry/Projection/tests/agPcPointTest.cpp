/*
 * Checks the steps that turn a surface point with a tangent into parameters with a direction:
 * norms that withstand extreme sizes, the test for degenerate partials, the point search, and the
 * handling of seams and poles. The surface tests share a hand-built rational sphere with u and v
 * both in [0, 1], so expected parameters can be read off the geometry. A separate test covers the
 * check for straight splines.
 */
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Projection/agPcPoint.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agalgtest;

namespace {

// The unit sphere about the origin: u around the axis, v from the south
// pole (v = 0) to the north pole (v = 1).
AG_SURFACE* pcSphere() {
    const double s = std::sqrt(0.5);
    // Entries are x, y and weight. The coordinates are not multiplied by the weight: the corner
    // (1, 1) is stored as it is, with s beside it.
    const double circle[9][3] = {{1, 0, 1},   {1, 1, s},  {0, 1, 1},  {-1, 1, s}, {-1, 0, 1},
                                 {-1, -1, s}, {0, -1, 1}, {1, -1, s}, {1, 0, 1}};
    // Entries are distance from the axis, height and weight, going from the south pole to the
    // north pole.
    const double meridian[5][3] = {{0, -1, 1}, {1, -1, s}, {1, 0, 1}, {1, 1, s}, {0, 1, 1}};
    Flat f;
    f.mu = f.mv = 2;
    // The point count per direction is n plus the degree: 7 + 2 = 9 in u and 3 + 2 = 5 in v,
    // matching the tables above.
    f.nu = 7;
    f.nv = 3;
    f.rational = true;
    // End knots appear twice for degree 2, not three times, so there are 10 knots for 9 points.
    f.U = {0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1};
    f.V = {0, 0, 0.5, 0.5, 1, 1};
    // u runs fastest. Circle corner (1, 1, s) with meridian corner (1, -1, s) gives the point (1,
    // 1, -1) with weight 0.5; a meridian distance of 0 collapses a whole row into a pole.
    for (const auto& m : meridian)
        for (const auto& c : circle)
            f.P.insert(f.P.end(), {c[0] * m[0], c[1] * m[0], m[1], c[2] * m[2]});
    return build(f);
}

} // namespace

TEST(PcPoint, RobustNormAndDegeneratePartials) {
    const double equal3[3] = {3, 3, 3}, zero[3] = {0, 0, 0}, equal2[2] = {-2, 2};
    EXPECT_EQ(ag_v_norm_robust(equal3, 3), 3 * 1.7320508075688772);
    EXPECT_EQ(ag_v_norm_robust(zero, 3), 0.0);
    EXPECT_EQ(ag_v_norm_robust(equal2, 2), 2 * 1.4142135623730951);
    // Squaring these directly would overflow to infinity or underflow to zero, so the norm must
    // scale first. The tolerances are about 2e-15 of the result.
    const double big[3] = {3e200, 4e200, 0}, tiny[2] = {3e-200, 4e-200};
    EXPECT_NEAR(ag_v_norm_robust(big, 3), 5e200, 1e186);
    EXPECT_NEAR(ag_v_norm_robust(tiny, 2), 5e-200, 1e-214);
    struct Case {
        const char* name;
        double a, b, c;
        int degenerate;
    };
    // a, b and c act as the products Su.Su, Su.Sv and Sv.Sv. Parallel partials give 1 * 4 - 2 * 2
    // = 0, slanted ones 1 - 0.25 = 0.75. A vanishing partial must count as degenerate although its
    // determinant, 1e-17, is not exactly zero.
    const Case cases[] = {
        {"orthogonal", 1, 0, 4, 0}, {"v vanishes", 1, 0, 1e-17, 1}, {"u vanishes", 1e-17, 0, 1, 1},
        {"parallel", 1, 2, 4, 1},   {"slanted", 1, 0.5, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double det = 0;
        EXPECT_EQ(ag_partials_degenerate(c.a, c.b, c.c, &det), c.degenerate);
        EXPECT_EQ(det, c.a * c.c - c.b * c.b);
    }
}

TEST(PcPoint, PolesGiveTheirSideAndADirection) {
    AG_SURFACE* S = pcSphere();
    ASSERT_EQ(S->polev, 3);
    // At a pole the tangent leaves along the meridian of the given u (0.25:
    // the meridian in the y, z plane).
    struct Case {
        const char* name;
        double P[3];
        double T[3];
        int mode;
        // Input to the search: the u to keep at a pole, otherwise a starting value that may be
        // off. The equator point (0, 1, 0) has u = 0.25, not the 0.3 given.
        double uv[2];
        int code;
    };
    const Case cases[] = {
        {"north pole", {0, 0, 1}, {0, 1, 0}, -1, {0.25, 1.0}, 2},
        {"south pole", {0, 0, -1}, {0, 1, 0}, -1, {0.25, 0.0}, 4},
        {"equator, found globally", {0, 1, 0}, {0, 0, 1}, 0, {0.3, 0.5}, 0},
        {"equator, found locally", {-1, 0, 0}, {0, 0.6, 0.8}, 1, {0.45, 0.55}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double uv[2] = {c.uv[0], c.uv[1]}, duv[2] = {0, 0};
        EXPECT_EQ(ag_pc_point_srf(c.P, c.T, S, c.mode, uv, duv), c.code);
        EXPECT_NEAR(std::hypot(duv[0], duv[1]), 1.0, 1e-12);
        // The parameter direction maps onto the tangent (at a pole the
        // partial along the meridian alone does).
        double X[3], Su[3], Sv[3];
        ag_srf_point_deriv(uv[0], uv[1], S, X, Su, Sv);
        double D[3];
        for (int k = 0; k < 3; ++k)
            D[k] = duv[0] * Su[k] + duv[1] * Sv[k];
        // Only the direction is compared, because the partials carry the speed of the
        // parametrisation.
        const double l = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(D[k] / l, c.T[k], 1e-9);
    }
    freeSrf(S);
}

TEST(PcPoint, SeamsAndSeamCodes) {
    AG_SURFACE* S = pcSphere();
    // The seam checks need the surface marked in u. The mark is set by hand and cleared again
    // before the surface is freed.
    S->formu = 2;
    AG_PC_CONTEXT ctx;
    ASSERT_EQ(ag_pc_ctx_init(&ctx, S), 0);
    EXPECT_EQ(ctx.tol, 1e-6);
    double alt[2];
    int us = -1, vs = -1;
    const double near0[2] = {5e-11, 0.4};
    EXPECT_EQ(ag_srf_seam_point(&ctx, near0, alt, &us, &vs), 1);
    EXPECT_EQ(us, 1);
    EXPECT_EQ(vs, 0);
    EXPECT_EQ(alt[0], 1.0);
    // Near but not on a side: on the seam only where the points coincide.
    const double nearEnd[2] = {1 - 2e-4, 0.4};
    // 2e-4 in u is about 1e-3 on the sphere, far more than the context's tolerance of 1e-6.
    EXPECT_EQ(ag_srf_seam_point(&ctx, nearEnd, alt, &us, &vs), 0);
    const double inner[2] = {0.5, 0.4};
    EXPECT_EQ(ag_srf_seam_point(&ctx, inner, alt, &us, &vs), 0);
    // Codes: into the domain, out across the seam, along it.
    struct Case {
        double du, dv;
        int code;
    };
    // The last direction still has a small part into the domain, yet 0.001 against 1 counts as
    // running along the seam.
    for (const Case c : {Case{1, 0, 1}, Case{-1, 0, 2}, Case{0.001, 1, 3}}) {
        SCOPED_TRACE(c.code);
        const double duv[2] = {c.du, c.dv};
        int uc = -1, vc = -1;
        ag_srf_seam_side(&ctx, near0, duv, &uc, &vc);
        EXPECT_EQ(uc, c.code);
        EXPECT_EQ(vc, 0);
    }
    struct Merge {
        int u, v, preferred, code, which;
    };
    // Code 3 wins over the others and 0 gives way. Between 1 and 2, or two equal codes, the
    // preferred argument decides. The last column names the argument that supplied the code, 0 if
    // neither did.
    const Merge merges[] = {{1, 2, 2, 2, 2}, {1, 2, 1, 1, 1}, {3, 1, 2, 3, 1}, {2, 3, 2, 3, 2},
                            {0, 2, 1, 2, 2}, {1, 0, 2, 1, 1}, {0, 0, 2, 0, 0}, {1, 1, 2, 1, 2}};
    for (const Merge& m : merges) {
        SCOPED_TRACE(std::to_string(m.u) + " " + std::to_string(m.v));
        int which = -1;
        EXPECT_EQ(ag_seam_code_merge(m.u, m.v, m.preferred, &which), m.code);
        EXPECT_EQ(which, m.which);
    }
    // Snapping onto the north pole side from just below it.
    double uv[2] = {0.3, 1 - 1e-9};
    int code = -1;
    const double pole[3] = {0, 0, 1};
    // v must land exactly on 1.0, and the code is the one the north pole gave in the point search.
    EXPECT_EQ(ag_srf_pole_snap(1e-6, 1, pole, uv, 0, 1, &code, S), 1);
    EXPECT_EQ(uv[1], 1.0);
    EXPECT_EQ(code, 2);
    S->formu = 0;
    freeSrf(S);
}

TEST(PcPoint, StraightSplines) {
    const double a[3] = {0, 0, 0}, b[3] = {3, 4, 0}, c[3] = {3, 0, 0};
    AG_SPLINE* line = ag_spline_line(a, b, 3);
    EXPECT_EQ(ag_spline_is_straight(line, 1e-9), 1);
    // The angle at c is a right angle, so this is a half circle of radius 2.5 over the same end
    // points as the line.
    AG_SPLINE* arc = ag_spline_arc_3pt(a, c, b, 3, nullptr);
    if (arc != nullptr) {
        EXPECT_EQ(ag_spline_is_straight(arc, 1e-9), 0);
        ag_free(&arc);
    }
    // A null spline has its own answer, distinct from 0 for a curved one.
    EXPECT_EQ(ag_spline_is_straight(nullptr, 1e-9), -1);
    ag_free(&line);
}
