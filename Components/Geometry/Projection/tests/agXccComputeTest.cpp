#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Projection/agXccData.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

using namespace agccxtest;

namespace {

struct XPoint {
    double s, t, dist;
    int from, to;
};

std::vector<XPoint> points(const AG_XCC_HEADER* h) {
    std::vector<XPoint> out;
    if (h->ccxd0 == nullptr)
        return out;
    const AG_CCXD* p = h->ccxd0;
    do {
        out.push_back(XPoint{p->s, p->t, p->dist, p->from, p->to});
        p = p->next;
    } while (p != h->ccxd0);
    return out;
}

std::vector<XPoint> compute(AG_CURVE* A, AG_CURVE* B, double eps, int* status = nullptr) {
    AG_XCC_HEADER h{AG_XCC_HEADER_ID, eps, A, B, nullptr};
    int st = 0;
    ag_xcc_compute(&h, &st);
    if (status != nullptr)
        *status = st;
    std::vector<XPoint> out = points(&h);
    ag_xpt_ring_free(&h.ccxd0);
    return out;
}

Curve randomCubic(std::mt19937& rng, int dim, int count) {
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    std::vector<V3> ctl;
    for (int i = 0; i < count; ++i)
        ctl.push_back({0.6 * i + 0.3 * U(rng), 1.5 * U(rng), dim == 3 ? 0.02 * U(rng) : 0.0});
    return cubicCurve(ctl, dim);
}

} // namespace

TEST(XccCompute, RandomCubicPairsMatchBruteForce) {
    std::mt19937 rng(127);
    int total = 0;
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        Curve A = randomCubic(rng, 2, 7);
        Curve B = randomCubic(rng, 2, 6);
        const auto brute = bruteCrossings(A.get(), B.get(), 1500);
        int status = -1;
        const std::vector<XPoint> pts = compute(A.get(), B.get(), 1e-6, &status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(pts.size(), brute.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            EXPECT_NEAR(pts[i].s, brute[i][0], 1e-9);
            EXPECT_NEAR(pts[i].t, brute[i][1], 1e-9);
            EXPECT_LT(pts[i].dist, 1e-9);
        }
        total += static_cast<int>(pts.size());
    }
    EXPECT_GT(total, 12);
}

TEST(XccCompute, TwentyCrossingsTouchAndOverlap) {
    std::vector<V3> wave, slope;
    for (int i = 0; i < 21; ++i)
        wave.push_back({0.5 * i, i % 2 == 0 ? 1.0 : -1.0, 0});
    for (int i = 0; i < 8; ++i)
        slope.push_back({-0.2 + 12.4 * i / 7.0, -0.1 + 0.02 * i, 0});
    Curve A = cubicCurve(wave, 2);
    Curve B = cubicCurve(slope, 2);
    const auto brute = bruteCrossings(A.get(), B.get(), 3000);
    const std::vector<XPoint> pts = compute(A.get(), B.get(), 1e-6);
    ASSERT_EQ(pts.size(), 20u);
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_NEAR(pts[i].s, brute[i][0], 1e-9);
        EXPECT_EQ(pts[i].from, 1);
        EXPECT_EQ(pts[i].to, 1);
    }
    // A parabola touching a flat cubic: reported once.
    Curve P = cubicCurve(
        {{0, 0.16, 0}, {1.0 / 3, 0.16 - 0.8 / 3, 0}, {2.0 / 3, -0.04, 0}, {1, 0.36, 0}}, 2);
    Curve F = cubicCurve({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2);
    const std::vector<XPoint> touch = compute(P.get(), F.get(), 1e-6);
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_NEAR(touch[0].s, 0.4, 1e-6);
    // A copy of the wave's first part lying on the wave: an overlap pair.
    Curve part = cubicCurve({{0, 1, 0}, {0.5, -1, 0}, {1, 1, 0}, {1.5, -1, 0}}, 2);
    Curve whole = cubicCurve({{0, 1, 0}, {0.5, -1, 0}, {1, 1, 0}, {1.5, -1, 0}}, 2);
    const std::vector<XPoint> same = compute(part.get(), whole.get(), 1e-6);
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[0].from, -1);
    EXPECT_EQ(same[0].to, 0);
    EXPECT_EQ(same[1].from, 0);
    EXPECT_EQ(same[1].to, -1);
}

TEST(XccCompute, HeaderCasesAndTheToleranceFloor) {
    Curve A = cubicCurve({{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 0}}, 2);
    Curve B = cubicCurve({{0, 0.5, 0}, {1, -1, 0}, {2, 1, 0}, {3, 0.5, 0}}, 2);
    for (double eps : {-1.0, 0.0}) {
        SCOPED_TRACE(eps);
        AG_XCC_HEADER h{AG_XCC_HEADER_ID, eps, A.get(), B.get(), nullptr};
        int status = -1;
        ag_xcc_compute(&h, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(h.eps, ag_tol_point);
        EXPECT_FALSE(points(&h).empty());
        ag_xpt_ring_free(&h.ccxd0);
    }
    int status = -1;
    EXPECT_TRUE(compute(A.get(), A.get(), 1e-6, &status).empty());
    EXPECT_EQ(status, 0);
    Curve far = cubicCurve({{10, 10, 0}, {11, 11, 0}, {12, 10, 0}, {13, 10, 0}}, 2);
    EXPECT_TRUE(compute(A.get(), far.get(), 1e-6, &status).empty());
    // Curves of different dimensions.
    Curve C3 = cubicCurve({{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 0}}, 3);
    compute(A.get(), C3.get(), 1e-6, &status);
    EXPECT_EQ(status, 4);
    // NaN in a control point: a defined answer, no crash.
    Curve bad = cubicCurve({{0, 0.5, 0}, {1, -1, 0}, {2, 1, 0}, {3, 0.5, 0}}, 2);
    bad->bs0->node0->next->Pw[1] = std::nan("");
    ag_box_reset(bad->bs0);
    ag_curve_box_reset(bad.get());
    compute(A.get(), bad.get(), 1e-6, &status);
}

TEST(XccCompute, PointsInsideTheDistanceBandAreKept) {
    // Two lines as cubics, 0.6 eps apart where they come closest: the
    // Bezier boxes of the leaf spans are within eps + the point tolerance of
    // each other but farther than eps squared, so a comparison of the
    // squared box distance with eps itself would drop the pair.
    const double eps = 0.01, gap = 0.6 * eps;
    Curve A = cubicCurve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, 2);
    Curve B = cubicCurve({{2, gap, 0}, {2, 1, 0}, {2, 2, 0}, {2, 3, 0}, {2, 4, 0}}, 2);
    const std::vector<XPoint> pts = compute(A.get(), B.get(), eps);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0].dist, gap, 1e-12);
}

TEST(XccCompute, SpanPairCases) {
    struct Case {
        const char* name;
        std::vector<V3> a, b;
        double tol;
        std::vector<double> s;
        std::vector<int> from, to;
    } cases[] = {
        // Meeting only at A's start, the polygons on opposite sides.
        {"common start, opposite polygons",
         {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}},
         {{0, 0, 0}, {-1, -1, 0}, {-2, -1, 0}, {-3, 0, 0}},
         1e-6,
         {0},
         {-1},
         {1}},
        {"common end, opposite polygons",
         {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}},
         {{3, 0, 0}, {4, -1, 0}, {5, -1, 0}, {6, 0, 0}},
         1e-6,
         {1},
         {1},
         {-1}},
        {"a reversed copy",
         {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}},
         {{3, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 0, 0}},
         1e-6,
         {0, 1},
         {-1, 0},
         {0, -1}},
        // Boxes 1.5 x tol apart: nothing.
        {"boxes apart",
         {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}},
         {{0, 1.0015, 0}, {1, 2, 0}, {2, 2, 0}, {3, 1.0015, 0}},
         1e-3,
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Curve A = cubicCurve(c.a, 2);
        Curve B = cubicCurve(c.b, 2);
        AG_CCXD* ring = nullptr;
        int status = -1;
        ag_bez_pair_intersect(A->bs0, B->bs0, c.tol, &ring, &status);
        EXPECT_EQ(status, 0);
        AG_XCC_HEADER h{AG_XCC_HEADER_ID, c.tol, A.get(), B.get(), ring};
        const std::vector<XPoint> pts = points(&h);
        ASSERT_EQ(pts.size(), c.s.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            EXPECT_NEAR(pts[i].s, c.s[i], 1e-12);
            EXPECT_EQ(pts[i].from, c.from[i]);
            EXPECT_EQ(pts[i].to, c.to[i]);
        }
        ag_xpt_ring_free(&h.ccxd0);
    }
}

TEST(XccCompute, PolygonSidesAndTheCommonEndTest) {
    Curve A = cubicCurve({{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}}, 2);
    const double M[2] = {0, 0}, up[2] = {0, 1}, along[2] = {1, 0};
    const double below[2] = {0, 2}, under[2] = {0, -1};
    struct SideCase {
        const char* name;
        const double* M;
        const double* n;
        int skip;
        int side;
    };
    const SideCase sides[] = {
        {"above y = -1", under, up, 0, 1},
        {"touching at the first and last points", M, up, 0, 0},
        {"mixed across x = 0", M, along, 1, 0},
        {"below the plane y = 2", below, up, 0, -1},
    };
    for (const SideCase& c : sides) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ag_polygon_side(c.M, c.n, A->bs0, c.skip), c.side);
    }
    struct EndCase {
        const char* name;
        std::vector<V3> b;
        int answer, status;
        double s;
        int from, to;
    };
    const EndCase ends[] = {
        {"opposite polygons at A's start",
         {{0, 0, 0}, {-1, -1, 0}, {-2, -1, 0}, {-3, 0, 0}},
         1,
         0,
         0,
         -1,
         1},
        {"opposite polygons at A's end",
         {{3, 0, 0}, {4, -1, 0}, {5, -1, 0}, {6, 0, 0}},
         1,
         0,
         1,
         1,
         -1},
        // Leaving the common end less than 90 degrees apart: undecided.
        {"directions close together", {{0, 0, 0}, {1, 2, 0}, {2, 2, 0}, {3, 3, 0}}, -1, 0, 0, 0, 0},
        // Opposite directions, but B's polygon comes back across the plane.
        {"polygons not separated", {{0, 0, 0}, {-1, -1, 0}, {-2, 3, 0}, {1, 3, 0}}, -1, 0, 0, 0, 0},
        {"no common end", {{0, 1, 0}, {1, 2, 0}, {2, 2, 0}, {3, 1, 0}}, 0, 0, 0, 0, 0},
        {"a span that is one point", {{3, 0, 0}, {3, 0, 0}, {3, 0, 0}, {3, 0, 0}}, 0, 1, 0, 0, 0},
    };
    for (const EndCase& c : ends) {
        SCOPED_TRACE(c.name);
        Curve B = cubicCurve(c.b, 2);
        AG_CCXD* ring = nullptr;
        int status = -1;
        EXPECT_EQ(ag_span_span_common_end(A->bs0, B->bs0, &ring, &status), c.answer);
        EXPECT_EQ(status, c.status);
        if (c.answer != 1) {
            EXPECT_EQ(ring, nullptr);
            continue;
        }
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->next, ring);
        EXPECT_NEAR(ring->s, c.s, 1e-12);
        EXPECT_EQ(ring->from, c.from);
        EXPECT_EQ(ring->to, c.to);
        ag_xpt_ring_free(&ring);
    }
    // The driver reports a one-point span at a common end as status 1.
    Curve point = cubicCurve({{3, 0, 0}, {3, 0, 0}, {3, 0, 0}, {3, 0, 0}}, 2);
    AG_CCXD* ring = nullptr;
    int status = -1;
    ag_span_span_intersect(A->bs0, point->bs0, 1e-6, &ring, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ring, nullptr);
}

// A circle in the z = 0 plane met by a line along z through one of its
// points: the line touches the plane only there, so both the full
// intersection and the light one must report that one point, whether the
// point is the circle's start (its seam), a joint of its spans or inside
// a span, and whether the curve is the whole closed circle or a short arc.
TEST(XccCompute, CircleMetByALineAcrossItsPlane) {
    const double C[3] = {0, 0, 0}, Z[3] = {0, 0, 1}, D[3] = {1, 0, 0};
    struct Case {
        double start, end; // angles of the circle's part; a full turn when end - start is 2 pi
        double at;         // angle of the point the line goes through
    };
    const double turn = 2 * M_PI;
    const Case cases[] = {
        {0, turn, 0},         {0, turn, 0.3},   {0, turn, M_PI / 2}, {0, turn, 2.0},
        {0, turn, 4.0},       {0, turn, 3.3}, {0, turn, 4.5}, {0, turn, 6.1},   {0.1, 1.0, 0.5},     {-0.4, 0.4, 0},
        {1.0, 1.0 + turn, 1.0}, {1.0, 1.0 + turn, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "part " << c.start << ".." << c.end << " at " << c.at);
        Curve circle(ag_curve_arc_angles(C, Z, 1.0, D, c.start, c.end, 3));
        ASSERT_NE(circle, nullptr);
        const V3 P{std::cos(c.at), std::sin(c.at), 0};
        Curve line = segmentCurve({P[0], P[1], -1}, {P[0], P[1], 1}, 3);
        int status = -1;
        const std::vector<XPoint> pts = compute(circle.get(), line.get(), 1e-6, &status);
        EXPECT_EQ(status, 0);
        // A point at the seam of a closed circle may be given at either end
        // of its parameter range, but it is there.
        EXPECT_GE(pts.size(), 1u);
        for (const XPoint& x : pts) {
            EXPECT_LT(x.dist, 1e-9);
            EXPECT_LT(distance(pointAt(circle.get(), x.s), P), 1e-9);
            EXPECT_NEAR(x.t, 0.5, 1e-9);
        }
        const std::vector<Node> light = ccxIntersect(circle.get(), line.get());
        EXPECT_GE(light.size(), 1u);
        for (const Node& n : light)
            EXPECT_LT(distance(n.P, P), 1e-9);
    }
}
