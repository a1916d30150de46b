/*
 * Exercises a step-halving descent over spline and surface parameters, then the Newton refinements
 * that bring surface points together or onto a line. In the descent tests an AG_DESCENT points at
 * arrays kept by the test, and ag_descent_run calls back for goals and objective values. The
 * callbacks find their target through the user pointer and record the parameters visited, so a
 * test can check the path as well as the end. The refinement tests start on or off a known answer
 * and check both the return code and the points reached.
 */
#include "Components/Geometry/IntersectionCurves/agDescent.h"

#include "Components/Geometry/IntersectionCurves/agSsxRefine.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace agalgtest;

namespace {

// Degree-1 spline on the knots 0, 1, 2, 3, 4 (four spans).
AG_SPLINE* dsLine() {
    // Degree 1 with four spans needs 4 + 2 - 1 = 5 knots. The point at knot k is (k, 0, 0), so the
    // parameter equals x.
    const double knots[5] = {0, 1, 2, 3, 4};
    const double pts[15] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
    int status = 0;
    return ag_spline_from_data(1, 4, knots, 3, pts, 3, 0, &status);
}

struct DsTrace {
    double target = 0;
    double constant = -1; ///< >= 0: the objective is this constant
    std::vector<double> seen;
};

// The parameter is recorded before the branch, so the length of seen counts the evaluations for a
// constant objective too. The division makes the value 1 at a distance of 1e-9 from the target;
// the tests treat 0.5 as converged and 5 as not.
void dsObjective(AG_DESCENT* d) {
    auto* tr = static_cast<DsTrace*>(d->user);
    const double x = d->n_spl > 0 ? d->spl_t[0] : d->u[0];
    tr->seen.push_back(x);
    if (tr->constant >= 0) {
        d->value = tr->constant;
        return;
    }
    double diff = x - tr->target;
    if (d->n_srf > 0) // periodic distance on [0, 2]
        diff = std::remainder(diff, 2.0);
    d->value = diff * diff / 1e-18;
}

void dsStep(AG_DESCENT* d) {
    auto* tr = static_cast<DsTrace*>(d->user);
    if (d->n_spl > 0) {
        d->spl_goal[0] = tr->target;
        return;
    }
    // The goal is set the shorter way round a period of 2. From u = 2 with target 0.5 the
    // remainder of -1.5 is 0.5, so the goal is 2.5, past the last knot, and the descent has to
    // wrap to get there.
    d->u_goal[0] = d->u[0] + std::remainder(tr->target - d->u[0], 2.0);
    d->v_goal[0] = d->v[0];
}

// Members are initialized in the order declared, so bs must come before spl, which copies it. The
// descent record holds pointers to the object's own arrays and trace, so a copy would point into
// the original; hence copying is deleted.
struct DsSpline {
    AG_SPLINE* bs = dsLine();
    AG_SPLINE* spl[1] = {bs};
    int wrap[1] = {0};
    double t[1] = {0}, goal[1] = {0};
    DsTrace trace;
    AG_DESCENT d{};
    DsSpline(double start, double target, int maxIter, int extra) {
        t[0] = start;
        trace.target = target;
        d.n_spl = 1;
        d.spl = spl;
        d.spl_wrap = wrap;
        d.spl_t = t;
        d.spl_goal = goal;
        d.step_cb = dsStep;
        d.objective_cb = dsObjective;
        d.user = &trace;
        d.max_iter = maxIter;
        d.extra_iter = extra;
    }
    ~DsSpline() { ag_spline_free(&bs); }
    DsSpline(const DsSpline&) = delete;
    DsSpline& operator=(const DsSpline&) = delete;
};

// Compares exactly on purpose: a span end must be hit to the last bit, not just approached.
bool dsSeen(const std::vector<double>& v, double x) {
    for (double y : v)
        if (y == x)
            return true;
    return false;
}

} // namespace

TEST(agDescent, StopsAtEverySpanEndThenCrossesIt) {
    DsSpline s(0.2, 2.5, 50, 2);
    EXPECT_EQ(ag_descent_run(&s.d), 0);
    EXPECT_NEAR(s.t[0], 2.5, 1e-12);
    // Each span end on the way is reached exactly before it is crossed.
    EXPECT_TRUE(dsSeen(s.trace.seen, 1.0));
    EXPECT_TRUE(dsSeen(s.trace.seen, 2.0));
    for (double x : s.trace.seen)
        EXPECT_LE(x, 2.5 + 1e-12);
    // The current node must be the one that starts the span from 2 to 3, where 2.5 lies.
    EXPECT_EQ(s.bs->node->t[0], 2.0);
}

TEST(agDescent, OpenSplineEndHoldsAGoalBeyondIt) {
    DsSpline s(3.5, 10.0, 20, 2);
    // Returns 1 because the goal was not met: without wrapping, the parameter stops at the last
    // knot, 4, exactly.
    EXPECT_EQ(ag_descent_run(&s.d), 1);
    EXPECT_EQ(s.t[0], 4.0);
}

TEST(agDescent, StepHalvesWhileTheObjectiveDoesNotFall) {
    DsSpline s(0.5, 0.9, 1, 5);
    s.trace.constant = 5;
    EXPECT_EQ(ag_descent_run(&s.d), 1);
    // One pass: the start, then attempts at 1, 1/2, 1/4, 1/8 and 1/16.
    EXPECT_EQ(s.trace.seen.size(), 6u);
    // The full step is 0.4, so the attempts are at 0.9, 0.7, 0.6, 0.55 and 0.525. The last one is
    // kept although the value never fell.
    EXPECT_NEAR(s.t[0], 0.5 + 0.4 / 16, 1e-12);
}

TEST(agDescent, AConvergedStartEndsAfterTheExtraAttempts) {
    DsSpline s(0.5, 0.9, 50, 3);
    s.trace.constant = 0.5;
    EXPECT_EQ(ag_descent_run(&s.d), 0);
    // The start and three extra attempts make four evaluations, far below the limit of 50 passes.
    EXPECT_EQ(s.trace.seen.size(), 4u);
}

TEST(agDescent, ClosedDirectionContinuesFromItsStart) {
    Flat f;
    f.mu = f.mv = 1;
    f.nu = f.nv = 2;
    f.U = f.V = {0, 1, 2};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            f.P.insert(f.P.end(), {double(i), double(j), 0.0});
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    AG_SURFACE* srf[1] = {S};
    int uw[1] = {1}, vw[1] = {0};
    // The patch is flat and its ends do not meet; the wrap flag alone makes u closed here.
    // Starting at the last knot, 2, forces the crossing at once.
    double u[1] = {2.0}, v[1] = {0.5}, ug[1] = {0}, vg[1] = {0};
    DsTrace tr;
    tr.target = 0.5;
    AG_DESCENT d{};
    d.n_srf = 1;
    d.srf = srf;
    d.u_wrap = uw;
    d.v_wrap = vw;
    d.u = u;
    d.v = v;
    d.u_goal = ug;
    d.v_goal = vg;
    d.step_cb = dsStep;
    d.objective_cb = dsObjective;
    d.user = &tr;
    d.max_iter = 20;
    d.extra_iter = 2;
    EXPECT_EQ(ag_descent_run(&d), 0);
    EXPECT_NEAR(u[0], 0.5, 1e-12);
    EXPECT_TRUE(dsSeen(tr.seen, 0.0)); // wrapped to the first knot
    // Apart from the start at 2, nothing above 0.5 may be visited, which rules out a path back
    // through the middle of the patch.
    for (double x : tr.seen)
        EXPECT_TRUE(x <= 0.5 + 1e-12 || x == 2.0);
    freeSrf(S);
}

// --------------------------------------------------------------------------
// Newton refinement on two surfaces and of line/surface points.

namespace {

// A bilinear plane patch through four corners on [0, 2]^2.
AG_SURFACE* dsQuad(const std::vector<double>& c) {
    Flat f;
    f.mu = f.mv = 1;
    f.U = f.V = {0, 2};
    f.P = c;
    return build(f);
}

} // namespace

TEST(agSsxRefine, TwoPlanesSettleOnTheirCommonLine) {
    // A: z = 0 with (x, y) = (u, v); B: x = 1 with (y, z) = (u, v - 1).
    AG_SURFACE* A = dsQuad({0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0});
    AG_SURFACE* B = dsQuad({1, 0, -1, 1, 2, -1, 1, 0, 1, 1, 2, 1});
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    // Both pairs already give the point (1, 0.5, 0), so one pass is enough. The second start gives
    // (1.3, 0.6, 0) and (1, 0.4, 0.2), and must settle before the limit of 10.
    double uvA[2] = {1, 0.5}, uvB[2] = {0.5, 1};
    EXPECT_EQ(ag_ssx_point_refine_uv(A, uvA, B, uvB, 1e-10, 1e-12, 10), 1);
    double uvA2[2] = {1.3, 0.6}, uvB2[2] = {0.4, 1.2};
    const int r = ag_ssx_point_refine_uv(A, uvA2, B, uvB2, 1e-10, 1e-12, 10);
    EXPECT_GE(r, 1);
    EXPECT_LT(r, 10);
    double PA[3], PB[3];
    ag_srf_point(uvA2[0], uvA2[1], A, PA);
    ag_srf_point(uvB2[0], uvB2[1], B, PB);
    EXPECT_LT(ag_v_dist(PA, PB, 3), 1e-10);
    EXPECT_NEAR(PA[0], 1.0, 1e-10);
    EXPECT_NEAR(PA[2], 0.0, 1e-10);
    // Parallel planes: the first system is singular.
    AG_SURFACE* C = dsQuad({0, 0, 1, 2, 0, 1, 0, 2, 1, 2, 2, 1});
    // The planes z = 0 and z = 1 share a normal, so no step can bring the points together, and -2
    // tells this from running out of passes.
    double uvA3[2] = {1, 1}, uvC[2] = {1, 1};
    EXPECT_EQ(ag_ssx_point_refine_uv(A, uvA3, C, uvC, 1e-10, 1e-12, 10), -2);
    freeSrf(A);
    freeSrf(B);
    freeSrf(C);
}

TEST(agSsxRefine, LineMeetsSurfaceOrRunsAlongIt) {
    // A doubly curved patch: z = 0.1 (u^2 - v^2) sampled as a bicubic.
    Flat f;
    f.mu = f.mv = 2;
    f.U = f.V = {0, 0, 2, 2};
    const double g[3] = {0, 1, 2};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Control points of the quadratic Bezier of z = 0.1 (u^2 - v^2).
            const double zu[3] = {0, 0, 0.4}, zv[3] = {0, 0, 0.4};
            // Heights 0, 0, 0.4 over a span of length 2 give 0.4 (u / 2)^2 = 0.1 u^2, and the
            // evenly spaced 0, 1, 2 make x = u and y = v.
            f.P.insert(f.P.end(), {g[i], g[j], zu[i] - zv[j]});
        }
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    const double L[3] = {0.7, 0.8, 5}, Q[3] = {0.1, 0.2, -1};
    double uv[2] = {1, 1}, P[3], Su[3], Sv[3], N[3];
    AG_SRF_EVAL_REQ req{};
    // The request keeps a pointer to uv, so the answer comes back there and writing uv later sets
    // a new start.
    ag_srf_eval_req_init(S, uv, P, Su, Sv, N, nullptr, nullptr, &req);
    const int r = ag_srf_line_point(&req, L, Q, 1e-12);
    EXPECT_GT(r, 0);
    double X[3];
    ag_srf_point(uv[0], uv[1], S, X);
    // On the line: X - L parallel to Q.
    double D[3], C[3];
    ag_v_sub(X, L, D, 3);
    ag_v_cross(D, Q, C);
    EXPECT_LT(ag_v_len(C, 3), 1e-10);
    EXPECT_NEAR(X[2], 0.1 * (X[0] * X[0] - X[1] * X[1]), 1e-10);
    // Along the tangent plane at the start.
    uv[0] = uv[1] = 0;
    const double Qp[3] = {1, 0, 0};
    EXPECT_EQ(ag_srf_line_point(&req, L, Qp, 1e-12), -1);
    // The power-form variant on the patch's power form.
    AG_PATCH_FORMS* forms = ag_patch_forms_new();
    // The surface S is lent to forms just for the conversion. Both pointers are cleared afterwards
    // so that freeing forms leaves S to freeSrf at the end.
    forms->rational = S;
    AG_SURFACE* pw = ag_patch_forms_power(forms);
    forms->rational = forms->bezier = nullptr;
    ASSERT_NE(pw, nullptr);
    AG_SRF_EVAL_REQ preq{};
    double puv[2] = {1, 1};
    ag_srf_eval_req_init(pw, puv, P, Su, Sv, N, nullptr, nullptr, &preq);
    EXPECT_GT(ag_srf_line_point_power(&preq, L, Q, 1e-12), 0);
    double Y[3];
    ag_srf_point(puv[0], puv[1], S, Y);
    EXPECT_LT(ag_v_dist(X, Y, 3), 1e-9);
    puv[0] = puv[1] = 0;
    // The same line that gave -1 above gives 0 from this variant, so the two return codes must not
    // be read alike.
    EXPECT_EQ(ag_srf_line_point_power(&preq, L, Qp, 1e-12), 0);
    // A domain box that keeps (u, v) away from the crossing: 16 passes, 0.
    double box[4] = {0, 0, 0.5, 0.5};
    uv[0] = uv[1] = 0.25;
    // The line meets the patch near (1.22, 1.84), well outside the box, so the passes run out with
    // u and v held at 0.5 or below.
    req.extra = box;
    EXPECT_EQ(ag_srf_line_point(&req, L, Q, 1e-12), 0);
    EXPECT_LE(uv[0], 0.5);
    EXPECT_LE(uv[1], 0.5);
    ag_patch_forms_free(&forms);
    freeSrf(S);
}
