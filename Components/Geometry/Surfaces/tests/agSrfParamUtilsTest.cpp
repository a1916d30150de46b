/*
 * Checks the helpers that join a parameter curve to a surface, turn lists of points into
 * parameters and back, scale parameters to the unit square, test for knot lines, analyse curvature
 * and drop needless knots. Expected values come from finite differences, from shapes with a known
 * radius, or from a separate de Boor evaluation of the control data the surface was built from.
 * Seeded generators supply the random data, so a failing trial can be repeated. Each test builds
 * its own surface and frees it at the end, so the tests can run in any order.
 */
#include "Components/Geometry/Surfaces/agSrfParamUtils.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfKnots.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace agalgtest;

namespace {

// S(C(t)) through the plain point entries, for finite differences.
std::vector<double> puComposite(AG_SURFACE* S, AG_SPLINE* pc, double t) {
    double uv[2];
    std::vector<double> P(3);
    // EXPECT is used instead of ASSERT because gtest's ASSERT macros need a function returning
    // void. The span for t is located before the curve is evaluated at that same t.
    EXPECT_NE(ag_spline_locate_span(t, pc), 0);
    EXPECT_EQ(ag_spline_eval_point(t, pc, uv), 0);
    EXPECT_GE(ag_srf_point(uv[0], uv[1], S, P.data()), 0);
    return P;
}

// No knots are passed, and callers count on t running over [0, 1]: from u0 = 0.6 to u1 = 1.4, t =
// 0.5 gives u = 1. The status is dropped, so a caller must check for null, and it frees the curve
// itself.
AG_SPLINE* puLine(double u0, double v0, double u1, double v1) {
    const double pts[4] = {u0, v0, u1, v1};
    int st = 0;
    return ag_spline_from_data(1, 1, nullptr, 2, pts, 2, 0, &st);
}

} // namespace

TEST(SrfParamUtils, CurveOnSurfaceFollowsTheChainRule) {
    std::mt19937 rng(105);
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        const Flat f = randomFlat(rng, 3, 3, 3, 2, 2, trial % 2 == 1);
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        // A cubic parameter curve well inside the domain.
        std::uniform_real_distribution<double> fu(0.1, 0.9);
        // Control points stay between 10 % and 90 % of each domain side. A B-spline curve lies in
        // the convex hull of its control points, so the steps to t - h and t + h can't leave the
        // surface.
        std::vector<double> pts;
        for (int i = 0; i < 5; ++i) {
            pts.push_back(f.U.front() + fu(rng) * (f.U.back() - f.U.front()));
            pts.push_back(f.V.front() + fu(rng) * (f.V.back() - f.V.front()));
        }
        int st = 0;
        // Degree 3 with 2 spans needs 2 + 2 * 3 - 1 = 7 knots, since the end knots appear three
        // times here and not four. It also needs 3 + 2 = 5 control points, the count made above.
        const double knots[7] = {0, 0, 0, 0.4, 1, 1, 1};
        AG_SPLINE* pc = ag_spline_from_data(3, 2, knots + 0, 2, pts.data(), 2, 0, &st);
        ASSERT_NE(pc, nullptr) << st;
        // These parameters keep at least 0.03 away from the curve's inner knot at 0.4, far more
        // than h, so no difference straddles it.
        for (double t : {0.13, 0.37, 0.61, 0.88}) {
            double P[3], D1[3], D2[3];
            double* out[3] = {P, D1, D2};
            ASSERT_GE(ag_pcurve_srf_eval(t, pc, S, 2, 0, out), 0);
            const double h = 1e-4;
            const auto a = puComposite(S, pc, t - h), m = puComposite(S, pc, t),
                       b = puComposite(S, pc, t + h);
            for (int g = 0; g < 3; ++g) {
                EXPECT_NEAR(P[g], m[g], 1e-13);
                // Central differences have an error of order h * h, about 1e-8. The second one
                // also divides rounding error by 1e-8, which is why D2 gets a looser tolerance
                // than D1.
                const double d1 = (b[g] - a[g]) / (2 * h), d2 = (b[g] - 2 * m[g] + a[g]) / (h * h);
                EXPECT_NEAR(D1[g], d1, 1e-6 * (1 + std::fabs(d1)));
                EXPECT_NEAR(D2[g], d2, 1e-4 * (1 + std::fabs(d2)));
            }
            // The B-spline entries give the same point and first derivative.
            double Q[3], dQ[3];
            ASSERT_EQ(ag_pcurve_srf_point_deriv(t, pc, S, Q, dQ), 0);
            for (int g = 0; g < 3; ++g) {
                EXPECT_NEAR(Q[g], P[g], 1e-13);
                EXPECT_NEAR(dQ[g], D1[g], 1e-12 * (1 + std::fabs(D1[g])));
            }
        }
        // Order 3 is refused and nothing is written.
        double X[4][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
        // All four slots point to real storage holding 7, so a stray write would show up as a
        // changed value and not as a crash.
        double* out3[4] = {X[0], X[1], X[2], X[3]};
        EXPECT_EQ(ag_pcurve_srf_eval(0.5, pc, S, 3, 0, out3), -1);
        EXPECT_EQ(X[0][0], 7.0);
        EXPECT_EQ(X[1][0], 7.0);
        double P[3];
        // A missing curve or surface gives 1, unlike the -1 for a refused order.
        EXPECT_EQ(ag_pcurve_srf_point(0.5, nullptr, S, P), 1);
        EXPECT_EQ(ag_pcurve_srf_point(0.5, pc, nullptr, P), 1);
        ag_spline_free(&pc);
        freeSrf(S);
    }
}

TEST(SrfParamUtils, SideChoosesThePatchTheCurveTravelsInto) {
    // Degree 2 in u with a double knot at 1: the surface has a crease there.
    Flat f;
    f.mu = 2;
    // The zero-length span between the two knots at 1 counts too: 3 + 2 * 2 - 1 = 6 knots in U.
    f.nu = 3;
    f.mv = 2;
    f.nv = 1;
    f.U = {0, 0, 1, 1, 2, 2};
    f.V = {0, 0, 1, 1};
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> c(-1, 1);
    f.P.resize(static_cast<size_t>(f.cu() * f.cv() * 3));
    for (double& x : f.P)
        x = c(rng);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    struct Case {
        const char* name;
        double u0, u1;
    };
    // The line reaches u = 1 at t = 0.5 in both cases.
    const Case cases[] = {{"increasing u", 0.6, 1.4}, {"decreasing u", 1.4, 0.6}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        AG_SPLINE* pc = puLine(cs.u0, 0.3, cs.u1, 0.7);
        ASSERT_NE(pc, nullptr);
        // One-sided differences have an error of order h, so the step is much smaller than in a
        // central difference. The surface is continuous at the crease, so the middle point m
        // serves both sides.
        const double h = 1e-7;
        const auto m = puComposite(S, pc, 0.5);
        const auto ahead = puComposite(S, pc, 0.5 + h), behind = puComposite(S, pc, 0.5 - h);
        // Side 1 means ahead along the curve, not towards larger u. For the line with decreasing
        // u, side 1 must therefore use the patch with u < 1.
        for (int side : {1, -1}) {
            SCOPED_TRACE(side);
            double D1[3];
            // The null first slot asks for the derivative without the point.
            double* out[2] = {nullptr, D1};
            ASSERT_GE(ag_pcurve_srf_eval(0.5, pc, S, 1, side, out), 0);
            for (int g = 0; g < 3; ++g) {
                const double fd = side == 1 ? (ahead[g] - m[g]) / h : (m[g] - behind[g]) / h;
                EXPECT_NEAR(D1[g], fd, 1e-5);
            }
        }
        ag_spline_free(&pc);
    }
    freeSrf(S);
}

TEST(SrfParamUtils, PointListsRoundTripAcrossTheSeam) {
    // A cylinder of radius 2 whose circle runs in u over [0, 4], closed.
    AG_SURFACE* S = agshapes::revolve(agshapes::line(2, -1, 2, 3), 2, false);
    ASSERT_NE(S, nullptr);
    S->formu = 1;
    const int n = 9;
    AG_CP_LIST* list = ag_cp_list_new(nullptr, nullptr, n, 3);
    ASSERT_NE(list, nullptr);
    // Parameters running across the seam u = 4 = 0.
    std::vector<double> us, vs;
    AG_CPOINT* p = list->cp1;
    for (int i = 0; i < n; ++i, p = p->next) {
        // The values run 3.6, 3.7, 3.8, 3.9, then 0 to 0.4. They are also kept in us and vs
        // because the conversion overwrites the list in place.
        const double u = std::fmod(3.6 + 0.1 * i, 4.0), v = 0.1 + 0.05 * i;
        us.push_back(u);
        vs.push_back(v);
        p->P[0] = u;
        p->P[1] = v;
        p->P[2] = 0;
    }
    ag_srf_uv_list_to_points(S, list);
    std::vector<std::vector<double>> points;
    p = list->cp1;
    for (int i = 0; i < n; ++i, p = p->next) {
        double X[3];
        ASSERT_GE(ag_srf_point(us[static_cast<size_t>(i)], vs[static_cast<size_t>(i)], S, X), 0);
        for (int g = 0; g < 3; ++g)
            EXPECT_NEAR(p->P[g], X[g], 1e-15);
        EXPECT_NEAR(std::hypot(p->P[0], p->P[1]), 2.0, 1e-12);
        points.push_back({p->P[0], p->P[1], p->P[2]});
    }
    // Starting at -1 makes the zero checks prove that both values were written.
    int failed = -1, status = -1;
    ag_srf_points_to_uv(S, list, &failed, &status);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(status, 0);
    p = list->cp1;
    double prev = -1e9;
    for (int i = 0; i < n; ++i, p = p->next) {
        SCOPED_TRACE(i);
        // u keeps increasing past the period instead of jumping back.
        EXPECT_NEAR(p->P[0], 3.6 + 0.1 * i, 1e-9);
        EXPECT_GT(p->P[0], prev);
        prev = p->P[0];
        EXPECT_NEAR(p->P[1], vs[static_cast<size_t>(i)], 1e-9);
        EXPECT_EQ(p->P[2], 0.0);
    }
    // And back to the same points.
    ag_srf_uv_list_to_points(S, list);
    // The parameters just converted reach 4.4, past the end of the period, so evaluation has to
    // wrap them to land on the saved points.
    p = list->cp1;
    for (int i = 0; i < n; ++i, p = p->next)
        for (int g = 0; g < 3; ++g)
            EXPECT_NEAR(p->P[g], points[static_cast<size_t>(i)][static_cast<size_t>(g)], 1e-9);
    // A point that no parameter reaches is counted and kept.
    list->cp1->P[0] = 50;
    // The list holds space points again, so 50 is an x coordinate far off the cylinder. The other
    // eight points still convert, which leaves a count of 1.
    ag_srf_points_to_uv(S, list, &failed, &status);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(list->cp1->P[0], 50.0);
    ag_free(&list);
    freeSrf(S);
}

TEST(SrfParamUtils, UnitParametersAndKnotLines) {
    std::mt19937 rng(77);
    const Flat f = randomFlat(rng, 3, 3, 3, 3, 2, false);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    const double u0 = f.U.front(), u1 = f.U.back(), v0 = f.V.front(), v1 = f.V.back();
    const double st[2] = {0.25, 0.8};
    double uv[2], back[2];
    ag_srf_uv_from_unit(st, S, uv);
    EXPECT_DOUBLE_EQ(uv[0], 0.75 * u0 + 0.25 * u1);
    EXPECT_DOUBLE_EQ(uv[1], 0.2 * v0 + 0.8 * v1);
    // The argument order differs between the pair: here the result comes first, while
    // ag_srf_uv_from_unit takes it last.
    EXPECT_EQ(ag_srf_uv_to_unit(back, S, uv), 0);
    EXPECT_NEAR(back[0], 0.25, 1e-15);
    EXPECT_NEAR(back[1], 0.8, 1e-15);

    // The start knot fills the first three entries of this cubic's knot vector, so index 3 is the
    // first one inside.
    const double knot = f.U[3]; // the first interior u knot
    S->node = S->node0;
    // The surface carries a current node. The knot queries must leave it where it was, whatever
    // their answer.
    AG_SNODE* before = S->node;
    struct Case {
        const char* name;
        double u;
        int on;
    };
    // An offset of 1e-11 still counts as on the knot, while 1e-3 outside the domain doesn't. Both
    // domain ends count as knots.
    const Case cases[] = {
        {"on the knot", knot, 1},
        {"a hair below", knot - 1e-11, 1},
        {"a hair above", knot + 1e-11, 1},
        {"inside a span", 0.5 * (knot + f.U[4]), 0},
        {"domain start", u0, 1},
        {"domain end", u1, 1},
        {"before the domain", u0 - 1e-3, 0},
        {"after the domain", u1 + 1e-3, 0},
        {"not a number", NAN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ag_srf_u_on_knot(c.u, S), c.on);
        EXPECT_EQ(S->node, before);
    }
    EXPECT_EQ(ag_srf_v_on_knot(f.V[3], S), 1);
    EXPECT_EQ(ag_srf_v_on_knot(0.5 * (f.V[3] + v1), S), 0);
    EXPECT_EQ(ag_srf_u_on_knot(knot, nullptr), 0);

    // All u knots equal: no range, so the middle.
    for (AG_SNODE* n = S->node0; n != nullptr; n = n->unext)
        *n->u = u0;
    // The u knots were overwritten in place, so these checks must stay last. uv still holds the
    // earlier parameters, and v keeps its range and maps to 0.8 as before.
    double flat[2];
    EXPECT_EQ(ag_srf_uv_to_unit(flat, S, uv), 1);
    EXPECT_EQ(flat[0], 0.5);
    EXPECT_NEAR(flat[1], 0.8, 1e-15);
    freeSrf(S);
}

TEST(SrfParamUtils, CurvatureAnalysisOfASphere) {
    AG_SURFACE* S = agshapes::revolve(agshapes::arcs(0, 0, 2, -M_PI / 2, 2), 4, false);
    ASSERT_NE(S, nullptr);
    const double uv[2] = {1.7, 0.6};
    double k[2], pdir[2][3], puv[2][2], adir[2][3], auv[2][2];
    int status = -1;
    EXPECT_EQ(ag_srf_curvature_analysis_at(S, uv, k, pdir, puv, adir, auv, &status), 1);
    EXPECT_EQ(status, 0);
    // A sphere of radius 2 has curvature 1 / 2 in every direction. The sign depends on which way
    // the normal points, so only the size is fixed, but both values must share that sign.
    EXPECT_NEAR(std::fabs(k[0]), 0.5, 1e-12);
    EXPECT_NEAR(k[1], k[0], 1e-12);
    EXPECT_EQ(ag_srf_curvature_analysis_at(nullptr, uv, k, pdir, puv, adir, auv, &status), 0);
    EXPECT_EQ(status, 0);
    freeSrf(S);
}

TEST(SrfParamUtils, RemovesOnlyKnotsThatChangeNothing) {
    std::mt19937 rng(41);
    // A single patch has no inner knots, so every one found later was put there by the insertions
    // below and can go without changing the shape.
    const Flat f = randomFlat(rng, 3, 3, 3, 1, 1, true);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    const double a = f.U.front(), b = f.U.back(), c = f.V.front(), d = f.V.back();
    ASSERT_GE(ag_srf_insert_knot_u(a + 0.3 * (b - a), 1, S, 1e-10), 1);
    ASSERT_GE(ag_srf_insert_knot_u(a + 0.7 * (b - a), 2, S, 1e-10), 1);
    ASSERT_GE(ag_srf_insert_knot_v(c + 0.5 * (d - c), 1, S, 1e-10), 1);
    // Guards against an empty test: without added u spans, the return to 1 below would prove
    // nothing.
    ASSERT_GT(S->nu, 1);
    EXPECT_EQ(ag_srf_remove_small_knots(S), 0);
    EXPECT_EQ(S->nu, 1);
    EXPECT_EQ(S->nv, 1);
    std::uniform_real_distribution<double> pu(a, b), pv(c, d);
    for (int k = 0; k < 100; ++k) {
        const double u = pu(rng), v = pv(rng);
        double P[3];
        ASSERT_GE(ag_srf_point(u, v, S, P), 0);
        // The reference is computed from f, which the insertions and removals on S don't touch.
        const auto want = deBoor(f, u, v, 0);
        for (int g = 0; g < 3; ++g)
            EXPECT_NEAR(P[g], want[0][static_cast<size_t>(g)], 1e-9);
    }
    // The knots of a general surface carry shape and stay.
    const Flat g = randomFlat(rng, 3, 3, 3, 3, 3, false);
    AG_SURFACE* T = build(g);
    EXPECT_EQ(ag_srf_remove_small_knots(T), 0);
    EXPECT_EQ(T->nu, 3);
    EXPECT_EQ(T->nv, 3);
    // The result is a status and not a count: it was 0 both when knots were removed and when none
    // were, and is -1 for a null surface.
    EXPECT_EQ(ag_srf_remove_small_knots(nullptr), -1);
    freeSrf(S);
    freeSrf(T);
}
