/*
 * Tests the kernel's surface evaluation, normals, point projection and parameter windows on small
 * bicubic patch grids, and separately its check switches, point objects and 2D segment helpers.
 * The surface tests share a fixture that starts the library and keeps the surface test class
 * registered; each one builds its own grid with bicubic() and frees it in the test body. Expected
 * values come from the support code's evaluator or are simple enough to work out by hand.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct SurfaceFixture : ::testing::Test {
    // The surfaces member is constructed before SetUp runs and destroyed after the test body, so a
    // surface has to be freed inside the body, while its class is still registered.
    void SetUp() override { agtest::init(); }
    agtest::SurfaceClass surfaces;
};

// A bicubic patch grid over [0, nu] x [0, nv] with a wavy height; column 0
// collapsed to one point when pole is set.
AG_SURFACE* bicubic(int nu, int nv, bool pole = false) {
    // Each end knot appears three times, which makes the grid start and end on its outer control
    // points: nu = 2 gives 0 0 0 1 2 2 2, that is nu + 5 knots for nu + 3 points in a row.
    std::vector<double> ku = {0, 0}, kv = {0, 0};
    for (int i = 0; i <= nu; ++i)
        ku.push_back(i);
    ku.push_back(nu);
    ku.push_back(nu);
    for (int j = 0; j <= nv; ++j)
        kv.push_back(j);
    kv.push_back(nv);
    kv.push_back(nv);
    std::vector<double> pts;
    for (int j = 0; j < nv + 3; ++j)
        for (int i = 0; i < nu + 3; ++i) {
            const double x = i, y = j;
            if (pole && i == 0) {
                // With the whole column on one position the v partial vanishes along u = 0.
                pts.insert(pts.end(), {0, 0, 0});
            } else {
                pts.insert(pts.end(), {x, y, 0.3 * std::sin(x) * std::cos(y)});
            }
        }
    AG_SURFACE* s = agtest::surface(3, 3, nu, nv, ku, kv, pts, 3);
    if (pole)
        s->poleu = 1;
    return s;
}

} // namespace

TEST_F(SurfaceFixture, ShortcutsAndNormals) {
    AG_SURFACE* s = bicubic(2, 2);
    double P[3], Su[3], Sv[3], N[3];
    EXPECT_EQ(ag_srf_eval_deriv(0.7, 1.2, s, P, Su, Sv), 0);
    const auto ref = agtest::srfEvalAt(s, 0.7, 1.2, 1);
    // The reference holds the point, the u partial and the v partial in that order, hence index 2
    // for Sv. The comparison is exact, so both routes must agree to the last bit.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(P[c], ref[0][static_cast<size_t>(c)]);
        EXPECT_EQ(Sv[c], ref[2][static_cast<size_t>(c)]);
    }
    // The point and both partials may be null when just the normal is wanted. Comparing with Su x
    // Sv also fixes the sign of the normal.
    EXPECT_EQ(ag_srf_eval_normal(0.7, 1.2, s, 9, nullptr, nullptr, nullptr, N), 0);
    double X[3];
    ag_v_cross(Su, Sv, X);
    ag_v_normalize(X, 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(N[c], X[c], 1e-15);
    ag_free(&s);

    // At the collapsed side the second-order normal answers.
    AG_SURFACE* cone = bicubic(2, 2, true);
    // Here Sv is zero, so Su x Sv has no direction. The call must return 1 instead of 0 and still
    // deliver a unit vector.
    EXPECT_EQ(ag_srf_unit_normal(0, 1.3, cone, 1, N), 1);
    EXPECT_NEAR(ag_v_len(N, 3), 1.0, 1e-14);
    // It agrees with the normal just inside the domain.
    double M[3];
    // For unit vectors a dot product above 0.99 means less than about eight degrees between them,
    // so a flipped normal fails too.
    ag_srf_unit_normal(1e-6, 1.3, cone, 1, M);
    EXPECT_GT(ag_v_dot(N, M, 3), 0.99);
    EXPECT_LT(ag_srf_unit_normal(std::numeric_limits<double>::quiet_NaN(), 0, cone, 1, N), 0);
    ag_free(&cone);
}

namespace {

// The projector takes plain functions, which cannot capture a test's variables, so a test stores
// the answer of fixedGlobal here before it projects.
double gGlobalUv[2];
// Returning 0 gives no local answer, which makes the projection turn to the global function.
int failLocal(AG_SURFACE*, const double*, double*) {
    return 0;
}
int fixedGlobal(AG_SURFACE*, const double*, double* uv) {
    uv[0] = gGlobalUv[0];
    uv[1] = gGlobalUv[1];
    return 1;
}

} // namespace

TEST_F(SurfaceFixture, ProjectionSeamSnapAndPoles) {
    AG_SURFACE* s = bicubic(4, 2);
    const double P[3] = {1, 1, 0};
    AG_SRF_PROJECTOR rec{failLocal, fixedGlobal, s};
    // The seam: closed in u, start near the end, global answer at the start.
    s->formu = 1;
    gGlobalUv[0] = 0.01;
    gGlobalUv[1] = 1.0;
    // The domain in u is [0, 4]. From 3.9 the answer 0.01 lies just across the seam, so the
    // expected u is the end 4.0, on the start value's side.
    double uv[2] = {3.9, 1.0};
    EXPECT_EQ(ag_srf_project_point_cb(&rec, P, 5, uv), 0);
    EXPECT_EQ(uv[0], 4.0);
    EXPECT_EQ(s->formu, 1);
    // Without a start value the seam rule does not apply.
    uv[0] = 3.9;
    EXPECT_EQ(ag_srf_project_point_cb(&rec, P, 0, uv), 0);
    EXPECT_EQ(uv[0], 0.01);
    s->formu = 0;
    // Near the corner: u snaps, v is left as found.
    gGlobalUv[0] = 4e-11;
    gGlobalUv[1] = 1e-11;
    EXPECT_EQ(ag_srf_project_point_cb(&rec, P, 0, uv), 0);
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_EQ(uv[1], 1e-11);
    // A pole on the u start side.
    s->poleu = 1;
    // The stored answer is still the corner one, so u snaps to 0, the side now marked as a pole,
    // and the result changes from 0 to 1.
    EXPECT_EQ(ag_srf_project_point_cb(&rec, P, 0, uv), 1);
    s->poleu = 0;
    // The real searches.
    const auto Q = agtest::srfEvalAt(s, 2.3, 0.6, 0)[0];
    // The target was taken from the surface at (2.3, 0.6), so its distance is zero there and the
    // search has a known answer to reach from (2, 1).
    uv[0] = 2.0;
    uv[1] = 1.0;
    EXPECT_EQ(ag_srf_project_point(s, Q.data(), 10, uv), 0);
    EXPECT_NEAR(uv[0], 2.3, 1e-9);
    EXPECT_NEAR(uv[1], 0.6, 1e-9);
    const double nanP[3] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    EXPECT_EQ(ag_srf_project_point(s, nanP, 0, uv), -1);
    ag_free(&s);
}

TEST_F(SurfaceFixture, WindowExpansion) {
    AG_SURFACE* s = bicubic(4, 4);
    double ua = 0.1, ub = 3.05, va = 1.95, vb = 2.5;
    EXPECT_EQ(ag_srf_uv_window_expand(s, &ua, &ub, &va, &vb), 0);
    EXPECT_EQ(ua, 0.0);         // first quarter of [0, 1]
    EXPECT_EQ(ub, 3.25);        // first eighth of [3, 4]
    EXPECT_EQ(va, 1.75);        // last eighth of [1, 2]
    EXPECT_EQ(vb, 2.5 + 0.125); // inside [2, 3], before three quarters
    // In mid-span an end moves out by an eighth of the span, 0.5 to 0.375. The limits -1 and 9 lie
    // outside the domain and come back as 0 and 4.
    ua = 0.5;
    ub = 3.9;
    va = -1;
    vb = 9;
    EXPECT_EQ(ag_srf_uv_window_expand(s, &ua, &ub, &va, &vb), 0);
    EXPECT_EQ(ua, 0.375);
    EXPECT_EQ(ub, 4.0);
    EXPECT_EQ(va, 0.0);
    EXPECT_EQ(vb, 4.0);
    // The v window is an ordinary one, so the failure comes from the u window, which is only 1e-11
    // wide.
    ua = 1.0;
    ub = 1.0 + 1e-11;
    va = 0;
    vb = 1;
    EXPECT_EQ(ag_srf_uv_window_expand(s, &ua, &ub, &va, &vb), -1);
    int nu = 0, nv = 0;
    EXPECT_EQ(ag_srf_num_spans(s, &nu, &nv), 0);
    EXPECT_EQ(nu, 4);
    EXPECT_EQ(ag_srf_num_spans(nullptr, &nu, &nv), -1);
    EXPECT_EQ(ag_iso_curve(s, 9.0, 1), nullptr);
    // The parameter 1.0 is inside the domain, so this null result is due to the third argument.
    EXPECT_EQ(ag_iso_curve(s, 1.0, 3), nullptr);
    ag_free(&s);
}

TEST_F(SurfaceFixture, QueryFunctionsOnSurfaces) {
    AG_SURFACE* s = bicubic(2, 2);
    double P[3], Su[3], Sv[3], N[3];
    EXPECT_EQ(ag_query_srf_point_partials_normal(s, 0.5, 0.5, P, Su, Sv, N), 0);
    EXPECT_NEAR(ag_v_len(N, 3), 1.0, 1e-15);
    EXPECT_EQ(ag_query_srf_point_partials_normal(s, 0.5, 0.5, P, Su, Sv, nullptr), -1);
    ag_free(&s);
}

TEST(CheckSwitches, NestingPointsAndSegments) {
    agtest::init();
    EXPECT_EQ(ag_chk_tedge_ends_on(), 1);
    ag_chk_tedge_ends(0);
    EXPECT_EQ(ag_chk_tedge_ends_on(), 0);
    // Two calls with 1 and one with 0 must leave the check on: the calls nest, and a single 0 does
    // not cancel them both.
    ag_chk_tedge_ends(1);
    ag_chk_tedge_ends(1);
    ag_chk_tedge_ends(0);
    EXPECT_NE(ag_chk_tedge_ends_on(), 0);
    EXPECT_EQ(ag_chk_tedge_domain_on(), 1);
    EXPECT_EQ(ag_chk_srf_relax_on(), 0);
    ag_chk_srf_relax(1);
    EXPECT_EQ(ag_chk_srf_relax_on(), 1);
    ag_chk_srf_relax(0);
    EXPECT_EQ(ag_conv_check_on(), 1);

    {
        agtest::PointClass points;
        AG_POINT* p = ag_point_new(3, nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->dim, 3);
        EXPECT_EQ(p->array[2], 0.0);
        ag_free(&p);
        double a[2] = {1, 2};
        EXPECT_EQ(ag_point_new(0, a), nullptr);
        // A negative dimension without coordinates gives an empty point, whereas dimension 0 with
        // coordinates is refused.
        AG_POINT* empty = ag_point_new(-2, nullptr);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->dim, 0);
        EXPECT_EQ(empty->array, nullptr);
        ag_free(&empty);
    }

    double s = -1, t = -1, s2 = -1, t2 = -1;
    const double A[2] = {0, 0}, B[2] = {1, 0}, C[2] = {2, 0};
    EXPECT_EQ(ag_seg_intersect_2d(A, B, B, C, 1e-9, &s, &t, &s2, &t2), 1); // touch
    EXPECT_EQ(s, 1.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(ag_seg_intersect_2d(A, B, A, B, 1e-9, &s, &t, &s2, &t2), 2); // equal
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(s2, 1.0);
    EXPECT_EQ(t2, 1.0);
    const double D[2] = {0.5, 0}, E[2] = {1.5, 0};
    // [0, 1] and [0.5, 1.5] share [0.5, 1]. Its start is 0.5 on the first segment and 0 on the
    // second, its end 1 and 0.5.
    EXPECT_EQ(ag_seg_intersect_2d(A, B, D, E, 1e-9, &s, &t, &s2, &t2), 2); // overlap
    EXPECT_NEAR(s, 0.5, 1e-15);
    EXPECT_NEAR(t, 0.0, 1e-15);
    EXPECT_NEAR(s2, 1.0, 1e-15);
    EXPECT_NEAR(t2, 0.5, 1e-15);
    // Crossing just beyond an end, within x: clamped.
    const double F[2] = {1 + 5e-10, -1}, G[2] = {1 + 5e-10, 1};
    EXPECT_EQ(ag_seg_intersect_2d(A, B, F, G, 1e-9, &s, &t, &s2, &t2), 1);
    EXPECT_EQ(s, 1.0);
    EXPECT_NEAR(t, 0.5, 1e-12);
    // This gap of 1e-6 is a thousand times the tolerance, unlike the 5e-10 before.
    const double H[2] = {1 + 1e-6, -1}, I[2] = {1 + 1e-6, 1};
    EXPECT_EQ(ag_seg_intersect_2d(A, B, H, I, 1e-9, &s, &t, &s2, &t2), 0);
    double u = 0;
    // A segment of no length has no parameter. On the one from 0 to 2, B at 1 gives 0.5.
    EXPECT_EQ(ag_seg_param_2d(A, A, B, &u), -1);
    EXPECT_EQ(ag_seg_param_2d(A, C, B, &u), 0);
    EXPECT_EQ(u, 0.5);

    // Rings of one.
    struct Ring {
        // The ring function gets an untyped pointer and finds the link by its place in the object,
        // so the member order matters.
        Ring* next;
        Ring* prev;
    } r{nullptr, nullptr};
    void* rp = &r;
    ag_ring_self1(&rp);
    EXPECT_EQ(rp, nullptr);
    EXPECT_EQ(r.next, &r);
}
