/*
 * Checks the fit of one piece of a surface intersection, delivered as a space curve plus a (u, v)
 * curve on each surface, against shapes whose intersection is known in closed form. Ends come from
 * SegFitTestCylinders::at or are worked out by hand, pass through segFitTestRun into
 * ag_ssx_segment_fit, and the curves land in a SegFitTestResult that owns them. In these tests
 * code 0 goes with a fit and code 2 with a fallback whose reported tolerances exceed 1e100. Other
 * cases drive the building blocks directly: the plane corrector, the agreement callback, the
 * straight segment, the box clamp and the Hermite inner points.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxSegmentFit.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPointInPlane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <functional>
#include <vector>
#include <utility>

namespace {

// A surface evaluation request with its own storage.
struct SegFitTestReq {
    // The request r is set up over these arrays, and callers read uv, Su, Sv and N back from them
    // once a call has moved the point. A copied object would still have r aimed at the arrays of
    // its source.
    double uv[2] = {0, 0}, P[3] = {}, Su[3] = {}, Sv[3] = {}, N[3] = {};
    AG_DERIV_NODE grid[3] = {};
    AG_SRF_EVAL_REQ r{};
    explicit SegFitTestReq(AG_SURFACE* s) {
        ag_deriv_grid1_init(&grid[0], &grid[1], &grid[2], P, Su, Sv);
        ag_srf_eval_req_init(s, uv, P, Su, Sv, N, grid, nullptr, &r);
    }
};

// One end of a branch: point, tangent, (u, v) and (du, dv) on A and B.
struct SegFitTestEnd {
    // T has unit length in every end built here, while duvA and duvB count as directions only: the
    // plane test passes (1, 0.125) as it stands.
    double X[3], T[3], uvA[2], duvA[2], uvB[2], duvB[2];
};

// Swaps x and z of every control point: a surface about z becomes one
// about x.
void segFitTestSwapXZ(AG_SURFACE* s) {
    // The swap acts on the stored homogeneous values and leaves the weight alone, so no division
    // is needed. It is a mirror image, which reverses the handedness of the surface, so code using
    // the normals must not count on their sign.
    for (AG_SNODE* row = s->node0; row != nullptr; row = row->vnext)
        for (AG_SNODE* n = row; n != nullptr; n = n->unext)
            std::swap(n->Pw[0], n->Pw[2]);
    // The control points have moved, so bounds taken from their old positions no longer hold.
    ag_box_reset(s);
}

// Cylinder A of radius 2 about z (z in [0, 3]) and cylinder B of radius
// 1.5 about x (x in [0, 3]); the branch x > 0, z > 0 runs along y.
struct SegFitTestCylinders {
    // After revolving, u runs over [0, 4] with one unit per quarter turn, and v over [0, 1] for
    // the length of 3; at() depends on both. The struct owns the two surfaces, so a copy of it
    // would free them twice.
    AG_SURFACE* A = agshapes::revolve(agshapes::line(2, 0, 2, 3), 0, false);
    AG_SURFACE* B = agshapes::revolve(agshapes::line(1.5, 0, 1.5, 3), 0, false);
    SegFitTestCylinders() { segFitTestSwapXZ(B); }
    ~SegFitTestCylinders() {
        ag_free(&A);
        ag_free(&B);
    }
    // Both distances come from the ideal radius and not from the surface evaluator, so they give
    // an independent yardstick. They treat the cylinder as endless and ignore its ends.
    static double distA(const double* X) { return std::fabs(std::hypot(X[0], X[1]) - 2); }
    static double distB(const double* X) { return std::fabs(std::hypot(X[1], X[2]) - 1.5); }
    // The branch's point at y, its tangent along +y.
    bool at(double y, SegFitTestEnd& e) {
        SegFitTestReq a(A), b(B);
        // Keep |y| below 1.5: beyond that z would be the root of a negative number.
        const double x = std::sqrt(4 - y * y), z = std::sqrt(2.25 - y * y);
        // Only a starting guess, since a rational quarter arc does not run evenly with the angle.
        // Adding 4 before fmod wraps negative angles into [0, 4): a value of -0.1 becomes 3.9.
        a.uv[0] = std::fmod(std::atan2(y, x) / (M_PI / 2) + 4, 4);
        a.uv[1] = z / 3;
        b.uv[0] = std::fmod(std::atan2(y, z) / (M_PI / 2) + 4, 4);
        b.uv[1] = x / 3;
        // The plane y = const cuts this branch in a single point, which makes the wanted point
        // unique. The call also moves a.uv and b.uv onto that point, so they may be copied out
        // only afterwards.
        const double M[3] = {0, y, 0}, D[3] = {0, 1, 0};
        if (ag_ssx_point_in_plane(&a.r, &b.r, M, D, e.X, 1e-13) <= 0)
            return false;
        // The tangent is perpendicular to both normals. The cross product alone leaves its sign
        // open, so it is turned towards +y to make both ends of a piece point the same way along
        // the branch.
        ag_v_unit_cross(b.N, a.N, e.T);
        if (e.T[1] < 0)
            ag_v_scale(-1, e.T, e.T, 3);
        int st = 0;
        // The (u, v) directions are taken after the sign is settled, so they agree with T. One
        // status serves both calls, and a nonzero value makes the whole end unusable.
        ag_dir_to_uv(e.T, a.Su, a.Sv, e.duvA, &st);
        ag_dir_to_uv(e.T, b.Su, b.Sv, e.duvB, &st);
        for (int i = 0; i < 2; ++i) {
            e.uvA[i] = a.uv[i];
            e.uvB[i] = b.uv[i];
        }
        return st == 0;
    }
};

struct SegFitTestResult {
    // The starting values -9 and -1 are none of the results expected below, so an output that was
    // left unwritten shows up as a failure.
    int code = -9;
    AG_CURVE* c3 = nullptr;
    AG_CURVE* cA = nullptr;
    AG_CURVE* cB = nullptr;
    double got[3] = {-1, -1, -1};
    // Runs with pointers still null as well, as in the NaN case where no space curve is made. The
    // object is the only owner of its curves, so it must not be copied.
    ~SegFitTestResult() {
        ag_curve_free(&c3);
        ag_curve_free(&cA);
        ag_curve_free(&cB);
    }
};

void segFitTestRun(const SegFitTestEnd& s, const SegFitTestEnd& e, AG_SURFACE* A, AG_SURFACE* B,
                   double tol, SegFitTestResult& r) {
    r.code = ag_ssx_segment_fit(s.X, s.T, e.X, e.T, s.uvA, s.duvA, e.uvA, e.duvA, s.uvB, s.duvB,
                                e.uvB, e.duvB, A, B, nullptr, nullptr, tol, &r.c3, &r.cA, &r.cB,
                                &r.got[0], &r.got[1], &r.got[2]);
}

// The point of a 2-D parameter curve mapped onto its surface at t.
void segFitTestOnSurface(AG_CURVE* pc, AG_SURFACE* s, double t, double* X) {
    double uv[2];
    // The curve's value is itself a (u, v) pair, so the point found lies on s whatever the quality
    // of the fit; only the distance to the other surface or to the space curve tells anything.
    ag_eval_point(t, pc, uv);
    ag_srf_eval_point(uv[0], uv[1], s, X);
}

} // namespace

TEST(SsxSegmentFit, BranchOfTwoCylindersOnBothSurfaces) {
    SegFitTestCylinders cyl;
    SegFitTestEnd s{}, e{};
    // y > 0 keeps the branch off both cylinders' seams.
    ASSERT_TRUE(cyl.at(0.1, s));
    ASSERT_TRUE(cyl.at(1.4, e));
    for (double tol : {1e-5, 1e-4, 1e-3}) {
        SCOPED_TRACE(tol);
        SegFitTestResult r;
        segFitTestRun(s, e, cyl.A, cyl.B, tol, r);
        ASSERT_EQ(r.code, 0);
        ASSERT_NE(r.c3, nullptr);
        ASSERT_NE(r.cA, nullptr);
        ASSERT_NE(r.cB, nullptr);
        // Tolerances under 5e-5 are raised to that floor, so the 1e-5 pass is judged by 5e-5 while
        // 1e-4 and 1e-3 are judged by themselves.
        const double F = std::max(tol, 5e-5);
        for (double g : r.got) {
            EXPECT_LE(g, F);
            // A reported tolerance is either exactly zero or at least 1.01e-6; nothing in between
            // may come out.
            EXPECT_TRUE(g == 0 || g >= 1.01e-6);
        }
        double dom[2], domA[2], domB[2];
        ag_curve_domain(r.c3, dom);
        ag_curve_domain(r.cA, domA);
        ag_curve_domain(r.cB, domB);
        // The three curves of a successful fit share one parameter range, so equal parameters
        // should name the same place on the branch.
        EXPECT_NEAR(domA[1], dom[1], 1e-12 * dom[1]);
        EXPECT_NEAR(domB[1], dom[1], 1e-12 * dom[1]);
        EXPECT_EQ(dom[0], 0);
        // A dense polyline of the space curve for the parameter curves'
        // images to be measured against.
        std::vector<std::array<double, 3>> poly(4001);
        // 4000 chords over a branch roughly 2 long stray from the curve by far less than the
        // smallest bound of 5e-5, so the polyline can stand in for it.
        for (size_t k = 0; k < poly.size(); ++k)
            ag_eval_point(dom[0] + (dom[1] - dom[0]) * static_cast<double>(k) / 4000, r.c3,
                          poly[k].data());
        auto toPoly = [&](const double* X) {
            double best = HUGE_VAL;
            for (size_t k = 0; k + 1 < poly.size(); ++k) {
                double d[3], w[3];
                ag_v_sub(poly[k + 1].data(), poly[k].data(), d, 3);
                ag_v_sub(X, poly[k].data(), w, 3);
                const double l2 = ag_v_dot(d, d, 3);
                // f is the foot of the perpendicular as a fraction of the chord, held to [0, 1] so
                // that the nearest point stays on the chord. A chord of zero length uses its start
                // point, which avoids dividing by zero.
                const double f = l2 > 0 ? std::clamp(ag_v_dot(w, d, 3) / l2, 0.0, 1.0) : 0.0;
                double Q[3];
                ag_v_add_scaled(poly[k].data(), f, d, Q, 3);
                best = std::min(best, ag_v_dist(Q, X, 3));
            }
            return best;
        };
        double worst = 0, worstA = 0, worstB = 0;
        for (int k = 0; k <= 1000; ++k) {
            const double t = dom[0] + (dom[1] - dom[0]) * k / 1000;
            double X[3], XA[3], XB[3];
            ag_eval_point(t, r.c3, X);
            worst = std::max({worst, SegFitTestCylinders::distA(X), SegFitTestCylinders::distB(X)});
            // Each parameter curve maps onto the branch (it lies on the
            // other surface too) and onto the space curve.
            segFitTestOnSurface(r.cA, cyl.A, domA[0] + (domA[1] - domA[0]) * k / 1000, XA);
            segFitTestOnSurface(r.cB, cyl.B, domB[0] + (domB[1] - domB[0]) * k / 1000, XB);
            // Each toPoly call walks all 4000 chords, so the images are measured at every tenth
            // sample only, 101 of the 1001.
            if (k % 10 == 0) {
                // XA lies on A by construction, so its distance to A would prove nothing; the
                // distance to B is the real test, and the other way round for XB.
                worstA = std::max({worstA, SegFitTestCylinders::distB(XA), toPoly(XA)});
                worstB = std::max({worstB, SegFitTestCylinders::distA(XB), toPoly(XB)});
            }
        }
        EXPECT_LT(worst, F);
        // Twice F follows from the triangle inequality: an image within F of a space curve that is
        // itself within F of the cylinder can be up to 2F away from the cylinder.
        EXPECT_LT(worstA, 2 * F);
        EXPECT_LT(worstB, 2 * F);
        double X[3];
        ag_eval_point(dom[0], r.c3, X);
        EXPECT_LT(ag_v_dist(X, s.X, 3), 1e-12);
        ag_eval_point(dom[1], r.c3, X);
        EXPECT_LT(ag_v_dist(X, e.X, 3), 1e-12);
    }
}

TEST(SsxSegmentFit, TwoPlanesGiveThreeLines) {
    // Plane A: z = 0.5 x; plane B: y = 0.25 z + 0.1. Their line runs along
    // d = (1, 0.125, 0.5).
    AG_SURFACE* A = agshapes::bilinear({-2, -2, -1, 2, -2, 1, -2, 2, -1, 2, 2, 1}, 0);
    AG_SURFACE* B = agshapes::bilinear(
        {-2, 0.1 - 0.5, -2, 2, 0.1 - 0.5, -2, -2, 0.1 + 0.5, 2, 2, 0.1 + 0.5, 2}, 0);
    auto end = [](double x, SegFitTestEnd& e) {
        // L is exactly 1.125, the length of (1, 0.125, 0.5). On A the parameters follow x and y,
        // on B they follow x and z, each mapped from [-2, 2] to [0, 1]; x = -1.5 gives u = 0.125
        // on both.
        const double z = 0.5 * x, y = 0.25 * z + 0.1, L = std::sqrt(1 + 0.125 * 0.125 + 0.25);
        e = SegFitTestEnd{{x, y, z},  {1 / L, 0.125 / L, 0.5 / L}, {(x + 2) / 4, (y + 2) / 4},
                          {1, 0.125}, {(x + 2) / 4, (z + 2) / 4},  {1, 0.5}};
    };
    SegFitTestEnd s{}, e{};
    end(-1.5, s);
    end(1.7, e);
    // Started on the line, the corrector converges in one iteration; from
    // elsewhere it needs one step.
    AG_SSX_SRF_POINT a{}, b{};
    // The exact solution at x = 0.1: z = 0.05 and y = 0.1125, hence v = 2.1125 / 4 on A and 2.05 /
    // 4 on B.
    const double onA[2] = {2.1 / 4, 2.1125 / 4}, onB[2] = {2.1 / 4, 2.05 / 4};
    const double uvA[2] = {0.3, 0.6}, uvB[2] = {0.7, 0.2};
    const double M[3] = {0.1, 0, 0}, n[3] = {1, 0, 0};
    double X[3], T[3];
    ag_ssx_srf_point_init(&a, A, onA, nullptr);
    ag_ssx_srf_point_init(&b, B, onB, nullptr);
    EXPECT_EQ(ag_ssx_plane_point(&a, &b, M, n, X, T, 1e-20), 1);
    // Both points are set up again so that this run starts from the distant (u, v). Planes are
    // their own tangent planes, so one step lands on the answer and the second iteration confirms
    // it.
    ag_ssx_srf_point_init(&a, A, uvA, nullptr);
    ag_ssx_srf_point_init(&b, B, uvB, nullptr);
    EXPECT_EQ(ag_ssx_plane_point(&a, &b, M, n, X, T, 1e-20), 2);
    EXPECT_NEAR(X[0], 0.1, 1e-14);
    EXPECT_NEAR(X[2], 0.05, 1e-14);
    EXPECT_GT(T[0], 0);
    // A plane holding the line's direction: -2.
    const double along[3] = {0, 4 / std::sqrt(17.0), -1 / std::sqrt(17.0)};
    // The normal is perpendicular to the line, as 4 * 0.125 - 0.5 = 0, so the line runs parallel
    // to the plane and there is no crossing to find. Negative codes are failures, not iteration
    // counts.
    EXPECT_EQ(ag_ssx_plane_point(&a, &b, M, along, X, T, 1e-20), -2);
    EXPECT_EQ(ag_ssx_point_refine_plane(&a, &b, M, along, X, 1e-10), -2);

    SegFitTestResult r;
    segFitTestRun(s, e, A, B, 1e-6, r);
    EXPECT_EQ(r.code, 0);
    // Straight data must not be split or raised in degree: m and n stay 1 for the space curve and
    // for both parameter curves.
    for (AG_CURVE* c : {r.c3, r.cA, r.cB}) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->bs0->m, 1);
        EXPECT_EQ(c->bs0->n, 1);
    }
    double dom[2];
    ag_curve_domain(r.c3, dom);
    ag_eval_point(0.5 * (dom[0] + dom[1]), r.c3, X);
    EXPECT_NEAR(X[2], 0.5 * X[0], 1e-12);
    EXPECT_NEAR(X[1], 0.25 * X[2] + 0.1, 1e-12);
    ag_free(&A);
    ag_free(&B);
}

TEST(SsxSegmentFit, TangentSurfacesGiveStraightSegments) {
    // Cylinder of radius 1 about x touching the plane z = -1 along y = 0.
    AG_SURFACE* A = agshapes::revolve(agshapes::line(1, 0, 1, 3), 0, false);
    segFitTestSwapXZ(A);
    AG_SURFACE* B = agshapes::bilinear({-3, -3, -1, 3, -3, -1, -3, 3, -1, 3, 3, -1}, 0);
    // On A, u = 2 is the half turn, where the swapped cylinder reaches z = -1, and v is x / 3. On
    // B, u is (x + 3) / 6 and the line y = 0 sits at v = 0.5.
    SegFitTestEnd s{{0.5, 0, -1}, {1, 0, 0}, {2, 0.5 / 3}, {0, 1}, {3.5 / 6, 0.5}, {1, 0}};
    SegFitTestEnd e{{2.5, 0, -1}, {1, 0, 0}, {2, 2.5 / 3}, {0, 1}, {5.5 / 6, 0.5}, {1, 0}};
    // The corrector meets parallel normals.
    AG_SSX_SRF_POINT a{}, b{};
    ag_ssx_srf_point_init(&a, A, s.uvA, nullptr);
    ag_ssx_srf_point_init(&b, B, s.uvB, nullptr);
    const double M[3] = {0.5, 0, -1}, n[3] = {1, 0, 0};
    double X[3], T[3];
    // With parallel normals their cross product vanishes, so no tangent of the intersection can be
    // formed; -1 tells this apart from the -2 of a badly placed cutting plane.
    EXPECT_EQ(ag_ssx_plane_point(&a, &b, M, n, X, T, 1e-20), -1);
    EXPECT_EQ(ag_ssx_point_refine_plane(&a, &b, M, n, X, 1e-10), -1);

    SegFitTestResult r;
    segFitTestRun(s, e, A, B, 1e-4, r);
    EXPECT_EQ(r.code, 2);
    // About 2e101, since the 1e-4 is lost in rounding. So large a value keeps the straight
    // segments from passing as a fit within tolerance.
    const double big = (1e-4 + 2e100) * 10;
    for (double g : r.got)
        EXPECT_DOUBLE_EQ(g, big);
    struct Line {
        AG_CURVE* c;
        const double* P;
        const double* Q;
        int dim;
    };
    // The table borrows the curves from r and the end points from s and e, and dim says how many
    // coordinates count.
    const Line lines[3] = {{r.c3, s.X, e.X, 3}, {r.cA, s.uvA, e.uvA, 2}, {r.cB, s.uvB, e.uvB, 2}};
    for (const Line& l : lines) {
        ASSERT_NE(l.c, nullptr);
        EXPECT_EQ(l.c->bs0->m, 1);
        double dom[2], P[3];
        ag_curve_domain(l.c, dom);
        EXPECT_EQ(dom[0], 0);
        // Each segment is parameterised by its own length, so the ranges differ here, unlike after
        // a successful fit: 2 in space, 2/3 on A and 1/3 on B.
        EXPECT_NEAR(dom[1], std::sqrt([&] {
                        double s2 = 0;
                        for (int i = 0; i < l.dim; ++i)
                            s2 += (l.Q[i] - l.P[i]) * (l.Q[i] - l.P[i]);
                        return s2;
                    }()),
                    1e-14);
        ag_eval_point(dom[1], l.c, P);
        for (int i = 0; i < l.dim; ++i)
            EXPECT_DOUBLE_EQ(P[i], l.Q[i]);
    }
    ag_free(&A);
    ag_free(&B);
}

TEST(SsxSegmentFit, ToleranceFloorAndReportedTolerances) {
    SegFitTestCylinders cyl;
    SegFitTestEnd s{}, e{};
    ASSERT_TRUE(cyl.at(0.15, s));
    ASSERT_TRUE(cyl.at(1.2, e));
    // A tolerance below the floor is fitted to 5e-5: the result is the
    // same as with 5e-5 itself.
    SegFitTestResult fine, floor;
    segFitTestRun(s, e, cyl.A, cyl.B, 1e-9, fine);
    segFitTestRun(s, e, cyl.A, cyl.B, 5e-5, floor);
    ASSERT_EQ(fine.code, 0);
    ASSERT_EQ(floor.code, 0);
    EXPECT_EQ(fine.c3->bs0->n, floor.c3->bs0->n);
    // Exact equality is meant: both runs work with the same effective tolerance, so even the last
    // bit has to agree.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(fine.got[k], floor.got[k]);
    EXPECT_GT(fine.got[0], 1e-9);
    // A short piece is met far inside the tolerance: reported as 1.01e-6.
    SegFitTestEnd s2{}, e2{};
    ASSERT_TRUE(cyl.at(0.2, s2));
    ASSERT_TRUE(cyl.at(0.203, e2));
    SegFitTestResult shortPiece;
    segFitTestRun(s2, e2, cyl.A, cyl.B, 1e-4, shortPiece);
    ASSERT_EQ(shortPiece.code, 0);
    // Compared exactly because the value is a fixed lower limit put in place of the smaller
    // measured error, not the outcome of a computation.
    EXPECT_EQ(shortPiece.got[0], 1.01e-6);
}

TEST(SsxSegmentFit, StandAloneCorrectorOnTwoCylinders) {
    SegFitTestCylinders cyl;
    SegFitTestEnd s{};
    ASSERT_TRUE(cyl.at(0.4, s));
    AG_SSX_SRF_POINT a{}, b{};
    // The starts are pushed off the solution on both surfaces, in opposite senses in u and v, so
    // the corrector has real work to do.
    const double uvA[2] = {s.uvA[0] + 0.05, s.uvA[1] - 0.05};
    const double uvB[2] = {s.uvB[0] - 0.04, s.uvB[1] + 0.03};
    ag_ssx_srf_point_init(&a, cyl.A, uvA, nullptr);
    ag_ssx_srf_point_init(&b, cyl.B, uvB, nullptr);
    const double M[3] = {0, 0.4, 0}, n[3] = {0, 1, 0};
    double X[3];
    const int it = ag_ssx_point_refine_plane(&a, &b, M, n, X, 1e-9);
    // A positive return is the iteration count of a converged run, while 0 stands for no
    // convergence, so success has to be tested with it >= 1.
    ASSERT_GE(it, 1);
    EXPECT_LT(it, 17);
    EXPECT_LT(ag_v_dist(X, s.X, 3), 1e-8);
    // A box that keeps A away from the branch: no convergence.
    const double box[4] = {uvA[0], uvA[1], uvA[0] + 0.01, uvA[1] + 0.01};
    ag_ssx_srf_point_init(&a, cyl.A, uvA, box);
    ag_ssx_srf_point_init(&b, cyl.B, uvB, nullptr);
    EXPECT_EQ(ag_ssx_point_refine_plane(&a, &b, M, n, X, 1e-9), 0);
    // Even a failed run must leave the parameters inside the box.
    EXPECT_GE(a.uv[0], box[0]);
    EXPECT_LE(a.uv[0], box[2]);
}

TEST(SsxSegmentFit, AgreementTestCodes) {
    // Two planes z = 0 with (u, v) = (x, y): surface distances equal the
    // (u, v) distances.
    AG_SURFACE* P = agshapes::bilinear({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, 0);
    AG_SSX_SEGFIT_CTX ctx{};
    ctx.srfA = ctx.srfB = P;
    // An offset of 0.1 gives 0.01 and fails; 0.003 gives 9e-6 and passes.
    ctx.tol2 = 1e-4; // 0.01 squared
    struct Case {
        const char* name;
        double ds, da, db; // offsets in space, on A, on B
        int depth;
        int code;
        bool raised;
    };
    // Codes are 3 for space, 1 for A and 2 for B. At depth 2 the first failing check decides and
    // no error is recorded. At the last depth all three are checked and recorded and a later
    // failure replaces an earlier one, so 3 followed by 1 yields 1.
    const Case cases[] = {
        {"all agree", 0.001, 0.002, 0.003, 2, 0, true},
        {"space first", 0.1, 0.1, 0.1, 2, 3, false},
        {"then A", 0.001, 0.1, 0.1, 2, 1, false},
        {"then B", 0.001, 0.002, 0.1, 2, 2, false},
        {"last depth: the last failing", 0.1, 0.1, 0.001, 7, 1, true},
        {"last depth: B", 0.1, 0.1, 0.1, 7, 2, true},
        {"last depth: space only", 0.1, 0.001, 0.001, 7, 3, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // -1 lies below any square, so an entry that was written can be told from one left alone.
        ctx.err2[0] = ctx.err2[1] = ctx.err2[2] = -1;
        // The seven values are the space point, then (u, v) on A, then (u, v) on B. Each offset
        // touches a single coordinate, so every distance equals its offset.
        const double truth[7] = {0.5, 0.5, 0, 0.5, 0.5, 0.5, 0.5};
        const double approx[7] = {0.5 + k.ds, 0.5, 0, 0.5 + k.da, 0.5, 0.5, 0.5 + k.db};
        EXPECT_EQ(ag_ssx_fit_dist_cb(k.depth, 7, &ctx, 3, nullptr, truth, approx), k.code);
        if (k.raised) {
            EXPECT_NEAR(ctx.err2[0], k.ds * k.ds, 1e-15);
            EXPECT_NEAR(ctx.err2[1], k.da * k.da, 1e-15);
            EXPECT_NEAR(ctx.err2[2], k.db * k.db, 1e-15);
        } else {
            EXPECT_EQ(ctx.err2[0], -1);
        }
    }
    ag_free(&P);
}

TEST(SsxSegmentFit, SegmentsAndClamps) {
    const double P[3] = {1, 2, 2}, Q[3] = {1, 5, 6};
    AG_SPLINE* bs = ag_spline_segment(3, P, Q);
    ASSERT_NE(bs, nullptr);
    double dom[2], X[3];
    ag_domain(bs, dom);
    // The difference (0, 3, 4) has length 5, which becomes the end of the range; halfway, at 2.5,
    // y is 2 + 1.5 = 3.5.
    EXPECT_EQ(dom[1], 5);
    ag_eval_point(2.5, bs, X);
    EXPECT_DOUBLE_EQ(X[1], 3.5);
    ag_spline_destroy(&bs);
    const double R[2] = {0.5, 0.5}, S[2] = {0.5, 0.5 + 1e-7};
    bs = ag_spline_segment(2, R, S);
    ag_domain(bs, dom);
    // Ends only 1e-7 apart get the range [0, 1], as a range of their true length would be nearly
    // empty.
    EXPECT_EQ(dom[1], 1);
    ag_spline_destroy(&bs);
    double uv[2] = {-1, 7};
    const double box[4] = {0, 0, 2, 3};
    ag_uv_clamp_box(uv, box);
    EXPECT_EQ(uv[0], 0);
    EXPECT_EQ(uv[1], 3);
    const double P0[2] = {0, 0}, P1[2] = {3, 0}, T0[2] = {0, 1}, T1[2] = {1, 0};
    double B1[2], B2[2];
    // The chord is 3 long and each inner point sits a third of it from its end along the tangent:
    // (0, 0) + (0, 1) and (3, 0) - (1, 0).
    ag_hermite_inner_points(2, P0, T0, P1, T1, B1, B2);
    EXPECT_DOUBLE_EQ(B1[1], 1);
    EXPECT_DOUBLE_EQ(B2[0], 2);
}

TEST(SsxSegmentFit, CarelessEndsGiveAResultAndNoHang) {
    SegFitTestCylinders cyl;
    SegFitTestEnd s{}, e{};
    ASSERT_TRUE(cyl.at(0.2, s));
    ASSERT_TRUE(cyl.at(1.0, e));
    // A NaN end: no middle point, the straight fallback refuses the NaN.
    SegFitTestEnd bad = e;
    bad.X[1] = std::nan("");
    SegFitTestResult r;
    segFitTestRun(s, bad, cyl.A, cyl.B, 1e-4, r);
    EXPECT_EQ(r.code, 2);
    // Code 2 does not promise a curve: here the pointer stays null, while the run with equal ends
    // below returns one. Callers have to check the pointer as well.
    EXPECT_EQ(r.c3, nullptr);
    EXPECT_GT(r.got[0], 1e100);
    // The same point at both ends: no chord, straight segments of length 0.
    SegFitTestResult same;
    segFitTestRun(s, s, cyl.A, cyl.B, 1e-4, same);
    EXPECT_EQ(same.code, 2);
    ASSERT_NE(same.c3, nullptr);
    double dom[2];
    ag_curve_domain(same.c3, dom);
    EXPECT_EQ(dom[1], 1);
    // Missing ends.
    double got = 0;
    // Every output pointer except the first tolerance is null, so the early return must cope with
    // absent outputs and still report a huge value in the one given.
    EXPECT_EQ(ag_ssx_segment_fit(nullptr, s.T, e.X, e.T, s.uvA, s.duvA, e.uvA, e.duvA, s.uvB,
                                 s.duvB, e.uvB, e.duvB, cyl.A, cyl.B, nullptr, nullptr, 1e-4,
                                 nullptr, nullptr, nullptr, &got, nullptr, nullptr),
              2);
    EXPECT_GT(got, 1e100);
}
