/*
 * Checks the special-case intersection of two curves against plane geometry, hand-made cases and a
 * brute-force search, then tries three helpers for points, spans and rectangles. The intersection
 * tests share one route: special() puts both curves in a header on the stack, runs ag_xcc_special,
 * copies the resulting ring into a vector and frees the ring. The tests compare that copy with the
 * expected parameters, points or codes, and several put the parameters back into the curves to see
 * that they give the stored points.
 */
#include "Components/Geometry/Projection/agXccData.h"
#include "Components/Geometry/Projection/agXccSpecial.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"
#include "Components/Geometry/Projection/tests/agConicTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace agccxtest;

namespace {

// s belongs to the first curve and t to the second; from and to give the relation before and after
// the point as s grows. In the overlap case below the codes run 1, 0 at s = 5 and 0, -1 at s = 10:
// 1 is apart, 0 is running together, -1 is past the end of the first curve.
struct Point {
    double s, t, dist;
    V3 A, B;
    int from, to;
};

// Runs the special cases on a header of the two curves and returns the
// data points in ring order (the ring is freed).
std::vector<Point> special(AG_CURVE* A, AG_CURVE* B, double eps, int* handled = nullptr,
                           int* flag = nullptr) {
    AG_XCC_HEADER h{14, eps, A, B, nullptr};
    int f = 0;
    const int r = ag_xcc_special(&h, &f);
    if (handled != nullptr)
        *handled = r;
    if (flag != nullptr)
        *flag = f;
    std::vector<Point> out;
    if (h.ccxd0 != nullptr) {
        const AG_CCXD* p = h.ccxd0;
        // The ring has no null end and the stop condition already holds at the first node, so the
        // test must come after the body.
        do {
            out.push_back(Point{p->s,
                                p->t,
                                p->dist,
                                {p->A[0], p->A[1], p->A[2]},
                                {p->B[0], p->B[1], p->B[2]},
                                p->from,
                                p->to});
            p = p->next;
        } while (p != h.ccxd0);
    }
    ag_xpt_ring_free(&h.ccxd0);
    return out;
}

} // namespace

TEST(XccSpecial, SegmentPairsAndTheirOverlapCodes) {
    struct Case {
        const char* name;
        V3 A0, A1, B0, B1;
        double tA1;
        std::vector<double> s;
        std::vector<int> from, to;
    } cases[] = {
        {"overlap on [5, 10] of [0, 10]",
         {0, 0, 0},
         {10, 0, 0},
         {5, 0, 0},
         {15, 0, 0},
         10,
         {5, 10},
         {1, 0},
         {0, -1}},
        {"crossing inside", {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, 2, {1}, {1}, {1}},
        {"parallel, farther than eps",
         {0, 0, 0},
         {2, 0, 0},
         {0, 0.1, 0},
         {2, 0.1, 0},
         2,
         {},
         {},
         {}},
        {"end to end at an angle", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 0}, 1, {1}, {1}, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In these cases tA1 equals the length of A, so s reads as distance: s = 5 on the ten-long
        // segment is the point x = 5.
        Curve A = segmentCurve(c.A0, c.A1, 2, 0.0, c.tA1);
        Curve B = segmentCurve(c.B0, c.B1, 2);
        int handled = 0, flag = 0;
        const std::vector<Point> pts = special(A.get(), B.get(), 1e-6, &handled, &flag);
        // The parallel pair must give 1 as well: the result says that the pair was dealt with, not
        // that points were found.
        EXPECT_EQ(handled, 1);
        EXPECT_EQ(flag, 0);
        ASSERT_EQ(pts.size(), c.s.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            EXPECT_NEAR(pts[i].s, c.s[i], 1e-12);
            EXPECT_EQ(pts[i].from, c.from[i]);
            EXPECT_EQ(pts[i].to, c.to[i]);
            EXPECT_LE(distance(pointAt(A.get(), pts[i].s), pts[i].A), 1e-12);
            EXPECT_LE(distance(pointAt(B.get(), pts[i].t), pts[i].B), 1e-12);
        }
    }
}

TEST(XccSpecial, LinesAgainstCirclesAndSplinesAgainstLines) {
    std::mt19937 rng(204);
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    for (int k = 0; k < 30; ++k) {
        SCOPED_TRACE(k);
        const V3 Z{U(rng), U(rng), 0};
        const double r = 0.5 + (U(rng) + 1);
        // off is the line's distance from the centre, held within 0.9 r so the crossings stay
        // apart: at 0.9 r they still lie about 0.436 r either side of the foot.
        const double th = 3 * U(rng), off = 0.9 * r * U(rng);
        const V3 d{std::cos(th), std::sin(th), 0};
        const V3 foot{Z[0] - off * d[1], Z[1] + off * d[0], 0};
        // The ends lie 3 r from the foot and the crossings at most r, so the segment cannot stop
        // short of either.
        const V3 P{foot[0] - 3 * r * d[0], foot[1] - 3 * r * d[1], 0};
        const V3 Q{foot[0] + 3 * r * d[0], foot[1] + 3 * r * d[1], 0};
        Curve L = segmentCurve(P, Q, 2);
        Curve C = circleCurve(Z, r, 2);
        const double h = std::sqrt(r * r - off * off);
        const std::vector<V3> want{{foot[0] - h * d[0], foot[1] - h * d[1], 0},
                                   {foot[0] + h * d[0], foot[1] + h * d[1], 0}};
        // Both argument orders are run because s and A must follow whichever curve is passed
        // first.
        for (int swap = 0; swap < 2; ++swap) {
            SCOPED_TRACE(swap);
            AG_CURVE* X = swap != 0 ? C.get() : L.get();
            AG_CURVE* Y = swap != 0 ? L.get() : C.get();
            const std::vector<Point> pts = special(X, Y, 1e-6);
            ASSERT_EQ(pts.size(), 2u);
            for (const Point& p : pts) {
                const double e = std::min(distance(p.A, want[0]), distance(p.A, want[1]));
                EXPECT_LE(e, 1e-12);
                EXPECT_LE(distance(pointAt(X, p.s), p.A), 1e-12);
                EXPECT_LE(distance(pointAt(Y, p.t), p.B), 1e-12);
                EXPECT_EQ(p.from, 1);
                EXPECT_EQ(p.to, 1);
            }
            // The check above takes the nearer of two expected points, so it would accept one
            // crossing twice; strictly rising s excludes a repeated parameter.
            EXPECT_LT(pts[0].s, pts[1].s);
        }
    }
    // A cubic against a line: the crossings of the wave with y = 0.
    std::vector<V3> wave;
    for (int i = 0; i < 9; ++i)
        wave.push_back({0.5 * i, i % 2 == 0 ? 1.0 : -1.0, 0});
    Curve W = cubicCurve(wave, 2);
    // The line lies at y = 0.05 and spans x = -1 to 6, beyond both ends of the wave, which stays
    // between x = 0 and 4.
    Curve axis = segmentCurve({-1, 0.05, 0}, {6, 0.05, 0}, 2);
    const auto brute = bruteCrossings(W.get(), axis.get(), 2000);
    const std::vector<Point> pts = special(W.get(), axis.get(), 1e-6);
    ASSERT_EQ(pts.size(), brute.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_NEAR(pts[i].s, brute[i][0], 1e-9);
        EXPECT_NEAR(pts[i].t, brute[i][1], 1e-9);
        EXPECT_LT(pts[i].dist, 1e-9);
    }
}

TEST(XccSpecial, PairsItDoesNotHandleAndCircleTypedSpansThatAreNot) {
    Curve A = cubicCurve({{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 0}}, 2);
    Curve B = cubicCurve({{0, 0.5, 0}, {1, -1, 0}, {2, 1, 0}, {3, 0.5, 0}}, 2);
    int handled = -1;
    EXPECT_TRUE(special(A.get(), B.get(), 1e-6, &handled).empty());
    EXPECT_EQ(handled, 0);
    // A quadratic marked as a circle that is a parabola goes to the
    // general method; its points still arrive.
    const double P0[2] = {-1, 1}, P1[2] = {0, -2}, P2[2] = {1, 1};
    // With x = 2t - 1 the control heights 1, -2, 1 give y = (1 + x^2) / 2 - (1 - x^2), which is
    // zero at x = +-0.577.
    Curve Q = wrapSpline(agconictest::quadSpan(2, P0, P1, P2, nullptr));
    Q->bs0->ctype = AG_CTYPE_CIRCLE;
    // Collinear control points make this a straight line along y = 0 although it is stored as a
    // cubic.
    Curve L = cubicCurve({{-2, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2);
    int flag = -1;
    const std::vector<Point> pts = special(L.get(), Q.get(), 1e-6, &handled, &flag);
    EXPECT_EQ(handled, 1);
    ASSERT_EQ(pts.size(), 2u);
    for (const Point& p : pts) {
        EXPECT_NEAR(std::fabs(p.A[0]), std::sqrt(1.0 / 3), 1e-9); // y = 1.5 x^2 - 0.5
        EXPECT_NEAR(p.A[1], 0.0, 1e-9);
    }
}

TEST(XccSpecial, PointOnSplineRecords) {
    Curve C = cubicCurve({{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}}, 2);
    AG_SPLINE* bs = C->bs0;
    AG_POINT_ON_CURVE r{};
    const V3 on = pointAt(C.get(), 0.4);
    ag_point_on_spline(on.data(), bs, &r);
    EXPECT_EQ(r.perp, 1);
    EXPECT_NEAR(r.dT, 0.0, 1e-12);
    EXPECT_NEAR(r.t, 0.4, 1e-9);
    EXPECT_EQ(r.at_knot, 1);
    EXPECT_EQ(r.s, 0.0);
    // Beyond the end along the end tangent: no foot, only the nearer end.
    const double beyond[2] = {4, -1};
    ag_point_on_spline(beyond, bs, &r);
    EXPECT_EQ(r.perp, 0);
    EXPECT_EQ(r.s, 1.0);
    EXPECT_NEAR(r.dS, std::sqrt(2.0), 1e-12);
    // A span lying on a line has no interior candidates.
    Curve straight = cubicCurve({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}, 2);
    double out[16];
    const double L0[3] = {0, 0, 0}, D[3] = {1, 1, 0};
    // -1 keeps "the whole span is on the line" apart from 0, an empty candidate list.
    EXPECT_EQ(ag_span_line_candidates(straight->bs0, L0, D, out), -1);
}

// A segment across a tilted rectangle's plane: through the inside the
// distance is zero up to rounding, wherever it crosses; beside the
// rectangle it is the gap to the nearest edge.
TEST(XccSpecial, SegmentAcrossARectanglesPlane) {
    const double a = 0.7, b = 0.4;
    // e1 and e2 are perpendicular unit vectors, so n is a unit normal and lengths along the three
    // axes are true distances.
    const double e1[3] = {std::cos(a), std::sin(a), 0};
    const double e2[3] = {-std::sin(a) * std::cos(b), std::cos(a) * std::cos(b), std::sin(b)};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    const double O[3] = {0.3, -1.1, 0.25}, l1 = 2.0, l2 = 0.5;
    struct Case {
        double x, y, gap; // crossing point in the rectangle's edge frame, expected distance
    };
    const Case cases[] = {{1.0, 0.25, 0}, {0.01, 0.49, 0}, {1.99, 0.01, 0},  {1.37, 0.11, 0},
                          {0.5, 0.5, 0},  {2.0, 0.0, 0},   {2.3, 0.25, 0.3}, {1.0, -0.2, 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        double S0[3];
        // The segment starts 1.5 below the crossing point and runs 3.0 along n, so it ends 1.5
        // above. Being normal to the plane, its gap is measured in the plane: x = 2.3 against the
        // side length 2.0 leaves 0.3.
        for (int i = 0; i < 3; ++i)
            S0[i] = O[i] + c.x * e1[i] + c.y * e2[i] - 1.5 * n[i];
        EXPECT_NEAR(ag_rect_segment_dist(O, n, e1, e2, l1, l2, S0, n, 3.0), c.gap, 1e-12);
    }
}
