#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfIter.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agalgtest;

namespace {

// A bilinear patch with the given corners (00, 10, 01, 11) over [0, 1]^2.
AG_SURFACE* iterPatch(std::initializer_list<double> corners) {
    Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P = corners;
    return build(f);
}

// z = 0.3 sin-like bump: a bicubic over [0, 1]^2 whose middle rows rise.
AG_SURFACE* iterBump() {
    Flat f;
    f.U = {0, 0, 0, 1, 1, 1};
    f.V = f.U;
    const double h[4] = {0, 0.4, 0.4, 0};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            f.P.insert(f.P.end(), {i / 3.0, j / 3.0, h[i] * h[j] * 3});
    return build(f);
}

struct IterState {
    double uv[2], S[3], Su[3], Sv[3], N[3];
    AG_SRF_ITER it;
    IterState(AG_SURFACE* srf, double u, double v, const double* lo = nullptr,
              const double* hi = nullptr)
        : uv{u, v} {
        ag_srf_iter_init(&it, srf, uv, S, Su, Sv, N, lo, hi);
    }
};

} // namespace

TEST(SrfIter, FootOnAParallelogramTakesOneStepAndAConfirmation) {
    AG_SURFACE* S = iterPatch({0, 0, 0, 2, 0, 0, 1, 3, 0, 3, 3, 0});
    // The foot of P is the point at (0.25, 0.5): (1, 1.5, 0).
    const double P[3] = {1, 1.5, 4}, Q[3] = {};
    (void)Q;
    double foot[3];
    IterState a(S, 0.9, 0.1);
    EXPECT_EQ(ag_srf_project_pt(P, &a.it, foot, 1e-6), 2);
    EXPECT_NEAR(a.uv[0], 0.25, 1e-15);
    EXPECT_NEAR(a.uv[1], 0.5, 1e-15);
    EXPECT_NEAR(a.S[0], 1.0, 1e-15);
    EXPECT_NEAR(a.S[1], 1.5, 1e-15);
    IterState b(S, 0.25, 0.5);
    EXPECT_EQ(ag_srf_project_pt(P, &b.it, foot, 1e-6), 1);
    // Precision mode on the curved bump still converges to a normal foot.
    AG_SURFACE* B = iterBump();
    const double R[3] = {0.4, 0.55, 0.3};
    IterState c(B, 0.1, 0.9);
    EXPECT_GT(ag_srf_project_pt(R, &c.it, foot, 0), 0);
    double w[3];
    ag_v_sub(R, c.S, w, 3);
    EXPECT_NEAR(ag_v_dot(w, c.Su, 3), 0.0, 1e-9);
    EXPECT_NEAR(ag_v_dot(w, c.Sv, 3), 0.0, 1e-9);
    freeSrf(B);
    freeSrf(S);
}

TEST(SrfIter, StepsWrapPeriodicDirectionsAndClampTheRest) {
    AG_SURFACE* S = iterPatch({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    const double lo[2] = {0.2, 0.3}, hi[2] = {0.6, 0.7};
    struct Case {
        const char* name;
        int formu;
        bool box;
        double uv[2], step[2], out[2];
    };
    const Case cases[] = {
        {"periodic wraps by the period", 2, false, {0.9, 0.5}, {0.3, 0}, {0.2, 0.5}},
        {"periodic wraps whole periods", 2, false, {0.5, 0.5}, {-3.25, 0}, {0.25, 0.5}},
        {"closed clamps", 1, false, {0.9, 0.5}, {0.3, 0}, {1 + 1e-10, 0.5}},
        {"open clamps below", 0, false, {0.1, 0.5}, {-0.3, -0.6}, {-1e-10, -1e-10}},
        {"the box clamps", 0, true, {0.5, 0.5}, {0.3, -0.4}, {0.6, 0.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S->formu = c.formu;
        double uv[2] = {c.uv[0], c.uv[1]};
        ag_srf_uv_step(uv, c.step, c.box ? lo : nullptr, c.box ? hi : nullptr, S);
        EXPECT_NEAR(uv[0], c.out[0], 1e-15);
        EXPECT_NEAR(uv[1], c.out[1], 1e-15);
    }
    S->formu = 0;
    freeSrf(S);
}

TEST(SrfIter, PlaneAndTwoSurfacePointsLieOnBoth) {
    AG_SURFACE* B = iterBump();
    // The plane x = 0.4: the result lies on the bump and on the plane.
    const double P[3] = {0.45, 0.6, 0.35}, Q[3] = {0.4, 0, 0}, R[3] = {1, 0, 0};
    IterState a(B, 0.5, 0.5);
    int flag = -1;
    EXPECT_GT(ag_srf_plane_pt(P, &a.it, Q, R, 0, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_NEAR(a.S[0], 0.4, 1e-6);
    double X[3];
    ag_srf_point(a.uv[0], a.uv[1], B, X);
    EXPECT_NEAR(ag_v_dist(X, a.S, 3), 0.0, 1e-15);
    // The same plane as a surface: the common point is the same.
    AG_SURFACE* T = iterPatch({0.4, -1, -1, 0.4, 2, -1, 0.4, -1, 2, 0.4, 2, 2});
    IterState b(B, 0.5, 0.5), t(T, 0.5, 0.5);
    double F[3];
    EXPECT_GT(ag_srf_srf_pt(P, &b.it, &t.it, F, 0), 0);
    double XB[3], XT[3];
    ag_srf_point(b.uv[0], b.uv[1], B, XB);
    ag_srf_point(t.uv[0], t.uv[1], T, XT);
    EXPECT_LT(ag_v_dist(XB, XT, 3), 1e-6);
    EXPECT_LT(ag_v_dist(XB, F, 3), 1e-6);
    EXPECT_LT(ag_v_dist(XB, a.S, 3), 1e-6);
    // Two parallel planes fail at the first step.
    AG_SURFACE* L = iterPatch({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    AG_SURFACE* H = iterPatch({0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1});
    IterState l(L, 0.5, 0.5), h(H, 0.5, 0.5);
    EXPECT_EQ(ag_srf_srf_pt(P, &l.it, &h.it, F, 1e-6), 0);
    // A plane parallel to the surface has no line in common with it.
    const double Z[3] = {0, 0, 1};
    EXPECT_EQ(ag_srf_plane_pt(P, &l.it, Q, Z, 1e-6, &flag), 0);
    freeSrf(H);
    freeSrf(L);
    freeSrf(T);
    freeSrf(B);
}

TEST(SrfIter, NewtonStepOfTheSecondOrderProjection) {
    AG_SURFACE* S = iterPatch({0, 0, 0, 2, 0, 0, 0, 4, 0, 2, 4, 0});
    double u = 0.1, v = 0.2;
    const double P[3] = {1, 3, 5};
    AG_SRF_PROJ_STEP rec{&u, &v, S, P, 1.0, 0, 0, 0, -1};
    EXPECT_EQ(ag_srf_proj_step(&rec), 0);
    EXPECT_EQ(rec.flag, 0);
    EXPECT_NEAR(u + rec.du, 0.5, 1e-15);
    EXPECT_NEAR(v + rec.dv, 0.75, 1e-15);
    EXPECT_GT(rec.measure, 0.0);
    // All corners equal: the step matrix is singular.
    AG_SURFACE* D = iterPatch({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    AG_SRF_PROJ_STEP bad{&u, &v, D, P, 1.0, 0, 0, 0, 0};
    EXPECT_EQ(ag_srf_proj_step(&bad), 1);
    EXPECT_EQ(bad.flag, 1);
    freeSrf(D);
    freeSrf(S);
}

TEST(SrfIter, SideDirectionsOfCurves) {
    const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
    AG_SPLINE* line = ag_spline_line(a, b, 3);
    ASSERT_NE(line, nullptr);
    double D[3];
    // Towards a point: the perpendicular part of the way to it.
    const double P[3] = {1, 3, 4};
    EXPECT_EQ(ag_crv_side_dir(line, 0.5, 1, P, D), 1);
    EXPECT_NEAR(D[0], 0.0, 1e-15);
    EXPECT_NEAR(D[1], 0.6, 1e-15);
    EXPECT_NEAR(D[2], 0.8, 1e-15);
    // A point on the line leaves nothing to point at.
    const double on[3] = {2, 0, 0};
    EXPECT_EQ(ag_crv_side_dir(line, 0.5, 1, on, D), 0);
    // Without a point: some unit direction perpendicular to the line.
    EXPECT_EQ(ag_crv_side_dir(line, 0.5, 0, nullptr, D), 1);
    EXPECT_NEAR(D[0], 0.0, 1e-15);
    EXPECT_NEAR(std::hypot(D[1], D[2]), 1.0, 1e-15);
    ag_free(&line);
    // A planar arc: its plane's normal.
    const double p0[3] = {1, 0, 2}, p1[3] = {0, 1, 2}, p2[3] = {-1, 0, 2};
    AG_SPLINE* arc = ag_spline_arc_3pt(p0, p1, p2, 3, nullptr);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(ag_crv_side_dir(arc, 0.3, 0, nullptr, D), 1);
    EXPECT_NEAR(std::fabs(D[2]), 1.0, 1e-12);
    ag_free(&arc);
}
