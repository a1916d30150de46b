/*
 * Checks curve/curve intersection against answers found by another route: closed forms worked out
 * in the tests, or crossings of dense polylines. Typically a test builds curves that free
 * themselves, runs ccxIntersect to get the result ring as plain nodes, then passes these to
 * expectPoints for the positions and to expectOnBoth for the parameters and their order. A few
 * tests call the special-case routines directly to see them decline. The random tests use fixed
 * seeds, so a case number printed by SCOPED_TRACE names the same curves on the next run.
 */
#include "Components/Geometry/Projection/agCcxCompute.h"
#include "Components/Geometry/Projection/agCcxSpecial.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"
#include "Components/Geometry/Projection/tests/agConicTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace agccxtest;

namespace {

// The nodes must be in ascending a and each parameter pair must evaluate to
// the node's point on both curves.
void expectOnBoth(AG_CURVE* A, AG_CURVE* B, const std::vector<Node>& nodes, double tol) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_LE(distance(pointAt(A, nodes[i].a), nodes[i].P), tol);
        EXPECT_LE(distance(pointAt(B, nodes[i].b), nodes[i].P), tol);
        // Strictly less, so a crossing reported twice at one parameter fails as well as a wrong
        // order.
        if (i > 0) {
            EXPECT_LT(nodes[i - 1].a, nodes[i].a);
        }
    }
}

// Each expected point is matched by one node within tol.
void expectPoints(const std::vector<Node>& nodes, std::vector<V3> want, double tol) {
    // Equal counts also keep the loop below from indexing an empty list. ASSERT leaves this helper
    // alone; the calling test goes on.
    ASSERT_EQ(nodes.size(), want.size());
    for (const Node& n : nodes) {
        size_t best = 0;
        for (size_t j = 1; j < want.size(); ++j)
            if (distance(n.P, want[j]) < distance(n.P, want[best]))
                best = j;
        EXPECT_LE(distance(n.P, want[best]), tol);
        // A matched point is removed so that two nodes cannot both claim it while another expected
        // point goes unmet.
        want.erase(want.begin() + static_cast<long>(best));
    }
}

} // namespace

TEST(CcxSpecial, CrossingSegmentsMeetWhereTheirLineEquationsAgree) {
    std::mt19937 rng(126);
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    for (int k = 0; k < 60; ++k) {
        SCOPED_TRACE(k);
        const V3 X{U(rng), U(rng), 0};
        // The directions differ by 0.3 to 2.8 radians, short of pi, so the lines are never close
        // to parallel and det below, which equals sin(th2 - th1), stays above 0.29.
        const double th1 = 3 * U(rng), th2 = th1 + 0.3 + 2.5 * (U(rng) + 1) / 2;
        const V3 d1{std::cos(th1), std::sin(th1), 0}, d2{std::cos(th2), std::sin(th2), 0};
        // Both segments run at least 0.2 to either side of X, and d1 and d2 have unit length, so
        // the crossing is well inside each and never at an end.
        const double a0 = -0.2 - (U(rng) + 1), a1 = 0.2 + (U(rng) + 1);
        const double b0 = -0.2 - (U(rng) + 1), b1 = 0.2 + (U(rng) + 1);
        auto pt = [&](const V3& d, double s) { return V3{X[0] + s * d[0], X[1] + s * d[1], 0}; };
        // Domains other than [0, 1] make a node that carries a fraction of the segment instead of
        // its parameter fail expectOnBoth.
        Curve A = segmentCurve(pt(d1, a0), pt(d1, a1), 2, 3.0, 7.0);
        Curve B = segmentCurve(pt(d2, b0), pt(d2, b1), 2, -1.0, 1.0);
        // The crossing of n1.x = c1 and n2.x = c2, the implicit lines.
        const V3 P0 = pt(d1, a0), Q0 = pt(d2, b0);
        const double n1[2] = {-d1[1], d1[0]}, n2[2] = {-d2[1], d2[0]};
        const double c1 = n1[0] * P0[0] + n1[1] * P0[1], c2 = n2[0] * Q0[0] + n2[1] * Q0[1];
        const double det = n1[0] * n2[1] - n1[1] * n2[0];
        // Cramer's rule on the two line equations. It starts from the segments' end points, not
        // from X, so it checks the construction too.
        const V3 want{(c1 * n2[1] - c2 * n1[1]) / det, (n1[0] * c2 - n2[0] * c1) / det, 0};
        int status = -1;
        const std::vector<Node> nodes = ccxIntersect(A.get(), B.get(), &status);
        EXPECT_EQ(status, 0);
        expectPoints(nodes, {want}, 1e-12);
        expectOnBoth(A.get(), B.get(), nodes, 1e-12);
    }
}

TEST(CcxSpecial, NearlyParallelAndCollinearSegments) {
    struct Case {
        const char* name;
        V3 A0, A1, B0, B1;
        // End of A's domain, which starts at 0. Where it equals A's length, the expected
        // parameters are simply x coordinates.
        double tA1;
        std::vector<double> a;
        // Expected flag of each node: 1 where an overlap starts, 0 where it ends or at a single
        // meeting point. A on [0, 10] and B from 5 to 15 share x = 5 to 10, hence parameters {5,
        // 10} and flags {1, 0}.
        std::vector<int> ovl;
    } cases[] = {
        // Short segments crossing at a right angle, |dA x dB| = 0.0002: taken
        // as parallel, and the lines differ.
        {"cross product below 0.001",
         {0, 0, 0},
         {0.01, 0, 0},
         {0.005, -0.01, 0},
         {0.005, 0.01, 0},
         1,
         {},
         {}},
        {"parallel apart", {0, 0, 0}, {1, 0, 0}, {0, 0.1, 0}, {1, 0.1, 0}, 1, {}, {}},
        {"overlap on [5, 10] of [0, 10]",
         {0, 0, 0},
         {10, 0, 0},
         {5, 0, 0},
         {15, 0, 0},
         10,
         {5, 10},
         {1, 0}},
        {"overlap, B reversed", {0, 0, 0}, {10, 0, 0}, {15, 0, 0}, {5, 0, 0}, 10, {5, 10}, {1, 0}},
        {"B inside A", {0, 0, 0}, {10, 0, 0}, {2, 0, 0}, {4, 0, 0}, 10, {2, 4}, {1, 0}},
        {"sharing one end only", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1, {1}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Curve A = segmentCurve(c.A0, c.A1, 2, 0.0, c.tA1);
        Curve B = segmentCurve(c.B0, c.B1, 2);
        const std::vector<Node> nodes = ccxIntersect(A.get(), B.get());
        // The loop indexes c.a and c.ovl by node, so a wrong count must stop the test here.
        ASSERT_EQ(nodes.size(), c.a.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_NEAR(nodes[i].a, c.a[i], 1e-12);
            EXPECT_EQ(nodes[i].ovl, c.ovl[i]);
        }
        expectOnBoth(A.get(), B.get(), nodes, 1e-12);
    }
}

TEST(CcxSpecial, LinesAgainstCirclesMeetWhereTheDistanceIsTheRadius) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    for (int k = 0; k < 60; ++k) {
        SCOPED_TRACE(k);
        const V3 Z{U(rng), U(rng), 0};
        const double r = 0.5 + (U(rng) + 1);
        // The line passes at distance |off| from the centre, up to 1.4 r, so the samples include
        // both secants and clear misses.
        const double th = 3 * U(rng), off = 1.4 * r * U(rng);
        const V3 d{std::cos(th), std::sin(th), 0};
        const V3 foot{Z[0] - off * d[1], Z[1] + off * d[0], 0};
        // The half length 3 r exceeds the half chord, which is at most r, so both roots of the
        // quadratic lie on the segment and need no range check.
        const double L = 3 * r;
        const V3 P{foot[0] - L * d[0], foot[1] - L * d[1], 0};
        const V3 Q{foot[0] + L * d[0], foot[1] + L * d[1], 0};
        Curve A = segmentCurve(P, Q, 2);
        Curve C = circleCurve(Z, r, 2);
        // |P + u (Q - P) - Z|^2 = r^2.
        const double ex = Q[0] - P[0], ey = Q[1] - P[1], qx = P[0] - Z[0], qy = P[1] - Z[1];
        const double qa = ex * ex + ey * ey, qb = 2 * (ex * qx + ey * qy),
                     qc = qx * qx + qy * qy - r * r;
        // Works out to 144 r^2 (r^2 - off^2). With r = 1 and off = 0.6 it is 92.16, so u = (36 -+
        // 9.6) / 72, about 0.367 and 0.633, which is 0.8 to either side of the foot. Below -1e-9
        // the line misses and the expected list stays empty.
        const double disc = qb * qb - 4 * qa * qc;
        std::vector<V3> want;
        if (disc > 1e-9) {
            for (double sgn : {-1.0, 1.0}) {
                const double u = (-qb + sgn * std::sqrt(disc)) / (2 * qa);
                want.push_back({P[0] + u * ex, P[1] + u * ey, 0});
            }
        } else if (disc > -1e-9) {
            continue; // grazing: left to the touching cases below
        }
        // Both argument orders must give the same points, with the nodes ascending in the
        // parameter of whichever curve comes first.
        for (int swap = 0; swap < 2; ++swap) {
            SCOPED_TRACE(swap);
            AG_CURVE* X = swap != 0 ? C.get() : A.get();
            AG_CURVE* Y = swap != 0 ? A.get() : C.get();
            const std::vector<Node> nodes = ccxIntersect(X, Y);
            expectPoints(nodes, want, 1e-12);
            expectOnBoth(X, Y, nodes, 1e-12);
        }
    }
    // Through the centre and longer than the diameter: both ends of it.
    Curve C = circleCurve({0, 0, 0}, 1, 2);
    Curve A = segmentCurve({-3, 0, 0}, {3, 0, 0}, 2);
    expectPoints(ccxIntersect(A.get(), C.get()), {{-1, 0, 0}, {1, 0, 0}}, 1e-12);
}

TEST(CcxSpecial, CirclesTouchOnceOrCrossTwice) {
    struct Case {
        const char* name;
        double d, r1, r2;
        size_t count;
    } cases[] = {
        {"touching, centres 2 apart", 2, 1, 1, 1},
        {"centres 1 apart", 1, 1, 1, 2},
        {"apart", 2.5, 1, 1, 0},
        {"inside", 0.2, 1, 0.5, 0},
        {"unequal radii", 1.2, 1, 0.6, 2},
        {"inner touch", 0.5, 1, 0.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Curve A = circleCurve({0, 0, 0}, c.r1, 2);
        Curve B = circleCurve({c.d, 0, 0}, c.r2, 2);
        std::vector<V3> want;
        // Subtracting the two circle equations leaves this x for the common chord, and h2 is the
        // squared half chord. Centres 1 apart with unit radii give x = 0.5 and h2 = 0.75; the
        // inner touch gives x = 1 and h2 = 0. For circles that do not meet h2 can be negative, so
        // its root is taken only when two points are expected.
        const double x = (c.d * c.d + c.r1 * c.r1 - c.r2 * c.r2) / (2 * c.d);
        const double h2 = c.r1 * c.r1 - x * x;
        if (c.count == 1)
            want.push_back({x, 0, 0});
        else if (c.count == 2)
            want = {{x, -std::sqrt(h2), 0}, {x, std::sqrt(h2), 0}};
        const std::vector<Node> nodes = ccxIntersect(A.get(), B.get());
        // At a touch the gap between the curves grows with the square of the step along them, so
        // rounding shifts the point far more than at a crossing, and the tolerance is wider.
        expectPoints(nodes, want, c.count == 1 ? 1e-6 : 1e-12);
        expectOnBoth(A.get(), B.get(), nodes, c.count == 1 ? 1e-6 : 1e-12);
    }
    // Coplanar circles in space with opposite normals take the same path.
    double Z1[3] = {0, 0, 1}, Z2[3] = {1, 0, 1}, N1[3] = {0, 0, 1}, N2[3] = {0, 0, -1};
    int st = 0;
    Curve A = wrapSpline(ag_spline_circle(Z1, 1, N1, 3, &st));
    Curve B = wrapSpline(ag_spline_circle(Z2, 1, N2, 3, &st));
    // Unit circles with centres 1 apart cross halfway between them, at height sqrt(1 - 0.5^2).
    const double h = std::sqrt(0.75);
    expectPoints(ccxIntersect(A.get(), B.get()), {{0.5, -h, 1}, {0.5, h, 1}}, 1e-12);
}

TEST(CcxSpecial, LinesAndSpansAgainstConicsSatisfyTheImplicitEquation) {
    std::mt19937 rng(33);
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    int crossings = 0;
    for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        const agconictest::Placed p = agconictest::randomPlaced(rng, 2);
        // s1 lies in [-1.5, -0.9] and s2 in [0.9, 1.5], so the arc stays inside the range of atan2
        // and the angle test below needs no wrapping by a full turn.
        const double s1 = -1.2 + 0.3 * U(rng), s2 = 1.2 + 0.3 * U(rng);
        Curve E = wrapSpline(agconictest::ellipseArc(p, s1, s2));
        // Implicit equation of the ellipse in its frame, and the arc's range.
        auto local = [&](const V3& X) {
            const double dx = X[0] - p.c[0], dy = X[1] - p.c[1];
            // Dividing by the semi-axes turns the ellipse into the unit circle, so one quadratic
            // serves whatever the placement.
            return std::array<double, 2>{(dx * p.e1[0] + dy * p.e1[1]) / p.a,
                                         (dx * p.e2[0] + dy * p.e2[1]) / p.b};
        };
        // A line through two points near the arc.
        const double u1 = s1 + (s2 - s1) * 0.5 * (U(rng) + 1);
        // The line is laid through a point of the arc itself, so it meets the ellipse there, at
        // the middle of the segment; the second root may fall off the arc.
        const V3 on = p.at(std::cos(u1), std::sin(u1));
        const double th = 3 * U(rng);
        const V3 d{std::cos(th), std::sin(th), 0};
        // The roots are not checked against the segment's ends. This relies on 3 a being longer
        // than any chord of the ellipse, so keep it in step with the axes if the placement
        // changes.
        const double L = 3 * p.a;
        Curve Ln = segmentCurve({on[0] - L * d[0], on[1] - L * d[1], 0},
                                {on[0] + L * d[0], on[1] + L * d[1], 0}, 2);
        // Closed form: (q + u e) in the frame on the unit circle.
        const auto q = local({on[0] - L * d[0], on[1] - L * d[1], 0});
        // The mapping is affine and keeps ratios along a line, so the root u found in the frame is
        // also the fraction along the real segment.
        const auto q1 = local({on[0] + L * d[0], on[1] + L * d[1], 0});
        const double ex = q1[0] - q[0], ey = q1[1] - q[1];
        const double qa = ex * ex + ey * ey, qb = 2 * (ex * q[0] + ey * q[1]),
                     qc = q[0] * q[0] + q[1] * q[1] - 1;
        const double disc = qb * qb - 4 * qa * qc;
        std::vector<V3> want;
        for (double sgn : {-1.0, 1.0}) {
            const double u = (-qb + sgn * std::sqrt(disc)) / (2 * qa);
            const double x = q[0] + u * ex, y = q[1] + u * ey;
            const double ang = std::atan2(y, x);
            // The quadratic knows the whole ellipse; the angle keeps the roots that lie on the
            // arc.
            if (ang >= s1 + 1e-6 && ang <= s2 - 1e-6)
                want.push_back(p.at(x, y));
        }
        const std::vector<Node> nodes = ccxIntersect(Ln.get(), E.get());
        expectPoints(nodes, want, 1e-12);
        expectOnBoth(Ln.get(), E.get(), nodes, 1e-12);

        // A one-span cubic wandering across the arc: its nodes satisfy the
        // implicit equation and agree with a dense polyline crossing.
        std::vector<V3> ctl;
        for (int i = 0; i < 4; ++i) {
            // Control point i takes its angle from the i-th quarter of the arc's range and its
            // radius from 0.4 to 1.6 times the ellipse, so the cubic follows the arc while
            // swinging to either side of it.
            const double ui = s1 + (s2 - s1) * (i + 0.5 * (U(rng) + 1)) / 4;
            const double rad = 1 + 0.6 * U(rng);
            ctl.push_back(p.at(rad * std::cos(ui), rad * std::sin(ui)));
        }
        Curve S = cubicCurve(ctl, 2);
        const std::vector<Node> sn = ccxIntersect(S.get(), E.get());
        const auto brute = bruteCrossings(S.get(), E.get(), 600);
        // Both lists ascend in the cubic's parameter, so once the counts agree they can be
        // compared index by index.
        ASSERT_EQ(sn.size(), brute.size());
        for (size_t i = 0; i < sn.size(); ++i) {
            const auto xy = local(sn[i].P);
            EXPECT_NEAR(xy[0] * xy[0] + xy[1] * xy[1], 1.0, 1e-12);
            EXPECT_NEAR(sn[i].a, brute[i][0], 1e-9);
            EXPECT_NEAR(sn[i].b, brute[i][1], 1e-9);
        }
        expectOnBoth(S.get(), E.get(), sn, 1e-12);
        crossings += static_cast<int>(sn.size());
    }
    EXPECT_GT(crossings, 20); // the random cubics do cross their arcs
}

TEST(CcxSpecial, LinePiercingAConicPlaneMeetsItOnce) {
    const agconictest::V3 c{0, 0, 0}, e1{1, 0, 0}, e2{0, 1, 0};
    agconictest::Placed p;
    p.dim = 3;
    p.c = c;
    p.e1 = e1;
    p.e2 = e2;
    p.n = {0, 0, 1};
    p.a = 2;
    p.b = 1;
    Curve E = wrapSpline(agconictest::ellipseArc(p, -1.0, 1.0));
    // The end of the first semi-axis, (2, 0, 0), at angle 0 and so well inside the arc from -1 to
    // 1.
    const V3 on = p.at(1, 0);
    Curve through = segmentCurve({on[0], on[1], -1}, {on[0], on[1], 1}, 3);
    expectPoints(ccxIntersect(through.get(), E.get()), {on}, 1e-12);
    // At x = 2.5 the segment still pierces the plane, but outside the ellipse, so meeting the
    // plane is not enough to make a node.
    Curve beside = segmentCurve({on[0] + 0.5, on[1], -1}, {on[0] + 0.5, on[1], 1}, 3);
    EXPECT_TRUE(ccxIntersect(beside.get(), E.get()).empty());
    // In the conic's plane: two crossings.
    Curve inPlane = segmentCurve({1.5, -2, 0}, {1.5, 2, 0}, 3);
    // x = 1.5 is 0.75 of the semi-axis 2, giving y of about 0.661 at angles of about -+0.72, both
    // on the arc.
    const double y = std::sqrt(1 - 0.75 * 0.75);
    expectPoints(ccxIntersect(inPlane.get(), E.get()), {{1.5, -y, 0}, {1.5, y, 0}}, 1e-12);
}

TEST(CcxSpecial, ACubicLyingOnAConicIsDeclined) {
    // A degree-elevated copy of a parabola arc lies on the parabola.
    const double P0[2] = {0, 0}, P1[2] = {1, 2}, P2[2] = {2, 0};
    AG_SPLINE* Q = agconictest::quadSpan(2, P0, P1, P2, nullptr);
    AG_CCX_PAIR pair{nullptr, nullptr, nullptr};
    // Degree elevation puts the inner points at (P0 + 2 P1) / 3 and (2 P1 + P2) / 3, here (2/3,
    // 4/3) and (4/3, 4/3).
    std::vector<V3> ctl{{0, 0, 0}, {2.0 / 3, 4.0 / 3, 0}, {4.0 / 3, 4.0 / 3, 0}, {2, 0, 0}};
    Curve S = cubicCurve(ctl, 2);
    Curve Qc = wrapSpline(Q);
    pair.crvA = S.get();
    pair.crvB = Qc.get();
    int flag = 0;
    // Called directly, since ccxIntersect would show only the final nodes and not that this
    // routine declined. Curves with a whole stretch in common have no finite set of crossings for
    // it to return.
    EXPECT_EQ(ag_x_span_conic(S->bs0, Q, &pair, 0, &flag), 0);
    EXPECT_EQ(pair.pts, nullptr);
}

TEST(CcxCompute, CarelessInputGivesDefinedResults) {
    Curve line = segmentCurve({0, 0, 0}, {1, 1, 0}, 2);
    Curve other = segmentCurve({0, 1, 0}, {1, 0, 0}, 2);
    int status = -1;
    // The same object twice: nothing, status 0.
    EXPECT_TRUE(ccxIntersect(line.get(), line.get(), &status).empty());
    EXPECT_EQ(status, 0);
    // A copy lying on it: one overlap.
    Curve copy = segmentCurve({0, 0, 0}, {1, 1, 0}, 2);
    const std::vector<Node> ov = ccxIntersect(line.get(), copy.get());
    ASSERT_EQ(ov.size(), 2u);
    EXPECT_EQ(ov[0].ovl, 1);
    // A zero-length segment on the line and off it.
    const double pts[4] = {0.5, 0.5, 0.5, 0.5};
    int st = 0;
    Curve dot = wrapSpline(ag_spline_from_data(1, 1, nullptr, 2, pts, 2, 0, &st));
    ASSERT_NE(dot, nullptr);
    // The number of nodes is left open; any that come back must lie on the dot.
    const std::vector<Node> onDot = ccxIntersect(line.get(), dot.get());
    for (const Node& n : onDot)
        EXPECT_LE(distance(n.P, {0.5, 0.5, 0}), 1e-9);
    // NaN in a control point: no crash, nothing claimed.
    Curve bad = segmentCurve({0, 1, 0}, {1, 0, 0}, 2);
    // The point is changed in place, so the boxes of the spline and then the curve are reset to
    // keep values from before the change out of the run.
    bad->bs0->node0->Pw[0] = std::numeric_limits<double>::quiet_NaN();
    ag_box_reset(bad->bs0);
    ag_curve_box_reset(bad.get());
    EXPECT_TRUE(ccxIntersect(line.get(), bad.get()).empty());
    // A null curve.
    AG_CCX_PAIR pair{line.get(), nullptr, nullptr};
    ag_ccx_compute(&pair, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pair.pts, nullptr);
    // After the odd inputs an ordinary pair must still work: y = x and y = 1 - x cross once, at
    // (0.5, 0.5).
    EXPECT_EQ(ccxIntersect(line.get(), other.get()).size(), 1u);
}

TEST(CcxSpecial, SpansAboveDegree32AreDeclined) {
    std::vector<double> pts;
    // 34 control points make a single span of degree 33, one above the limit.
    for (int i = 0; i <= 33; ++i) {
        pts.push_back(i / 33.0);
        pts.push_back(std::sin(i * 0.3));
    }
    int st = 0;
    Curve high = wrapSpline(ag_spline_from_data(33, 1, nullptr, 2, pts.data(), 2, 0, &st));
    ASSERT_NE(high, nullptr);
    Curve C = circleCurve({0.5, 0, 0}, 0.4, 2);
    AG_CCX_PAIR pair{high.get(), C.get(), nullptr};
    int flag = 0;
    EXPECT_EQ(ag_ccx_special(high->bs0, C->bs0, &pair, &flag), 0);
    EXPECT_EQ(pair.pts, nullptr);
    double roots[80];
    const double Z[3] = {0, 0, 0}, N[3] = {0, 1, 0};
    // -2 is the refusal, distinct from a count of roots, so a caller cannot mistake it for "no
    // roots".
    EXPECT_EQ(ag_span_sphere_params(high->bs0, Z, 1.0, roots), -2);
    EXPECT_EQ(ag_span_plane_params(high->bs0, Z, N, roots), -2);
    // The whole intersection still runs (without closed forms) and ends.
    int status = -1;
    ccxIntersect(high.get(), C.get(), &status);
    EXPECT_NE(status, 1);
}

TEST(CcxCompute, TwentyCrossingsOfTwoCubicSplinesMatchBruteForce) {
    std::vector<V3> wave, slope;
    for (int i = 0; i < 21; ++i)
        wave.push_back({0.5 * i, i % 2 == 0 ? 1.0 : -1.0, 0});
    for (int i = 0; i < 8; ++i)
        slope.push_back({-0.2 + 12.4 * i / 7.0, -0.1 + 0.02 * i, 0});
    Curve A = cubicCurve(wave, 2);
    Curve B = cubicCurve(slope, 2);
    const auto brute = bruteCrossings(A.get(), B.get(), 3000);
    // Checks the reference itself before it is used to judge the nodes.
    ASSERT_EQ(brute.size(), 20u);
    int status = -1;
    const std::vector<Node> nodes = ccxIntersect(A.get(), B.get(), &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(nodes.size(), brute.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_NEAR(nodes[i].a, brute[i][0], 1e-9);
        EXPECT_NEAR(nodes[i].b, brute[i][1], 1e-9);
        EXPECT_EQ(nodes[i].ovl, 0);
    }
    expectOnBoth(A.get(), B.get(), nodes, 1e-9);
}

TEST(CcxCompute, ApartCurvesAndMultiSplineCurves) {
    Curve A = segmentCurve({0, 0, 0}, {1, 0, 0}, 2);
    Curve far = circleCurve({10, 10, 0}, 1, 2);
    EXPECT_TRUE(ccxIntersect(A.get(), far.get()).empty());
    // A curve of two splines (a wave cut in two) against a line-like cubic.
    std::vector<V3> wave;
    for (int i = 0; i < 9; ++i)
        wave.push_back({0.5 * i, i % 2 == 0 ? 1.0 : -1.0, 0});
    Curve W = cubicCurve(wave, 2);
    // Also straight, at y = 0.01 from x = -1 to 5, so it spans the whole wave, which runs from x =
    // 0 to 4.
    Curve flat = cubicCurve({{-1, 0.01, 0}, {1, 0.01, 0}, {3, 0.01, 0}, {5, 0.01, 0}}, 2);
    // Taken before the cut. Comparing it with the nodes afterwards also shows that the split keeps
    // the parameters of W.
    const auto brute = bruteCrossings(W.get(), flat.get(), 2000);
    // Inside a span of W's domain [0, 6], not on one of its whole-number knots.
    const double cut = 2.5;
    ASSERT_EQ(ag_curve_split_at_params(W.get(), 1e-10, 1, &cut), 0);
    ASSERT_EQ(W->nbs, 2);
    const std::vector<Node> nodes = ccxIntersect(W.get(), flat.get());
    ASSERT_EQ(nodes.size(), brute.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_NEAR(nodes[i].a, brute[i][0], 1e-9);
}
