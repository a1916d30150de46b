/*
 * Checks the local re-interpolation of a closed, periodic cubic spline: new points are given for a
 * range of knots, and the loop has to pass through them while staying periodic and C2. Each test
 * builds a loop, records its knots and control points, hands over the new points as a linked chain
 * and compares the result with what was recorded. The cases are a single knot, a range that wraps
 * over the seam, the whole loop with new knots, and ranges that have to be refused without a
 * change.
 */
#include "Components/Geometry/IntersectionCurves/agCplInterp.h"
#include "Components/Geometry/IntersectionCurves/agPeriodicReinterp.h"
#include "Components/Geometry/Kernel/agKernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using V3 = std::array<double, 3>;

// A periodic cubic through s points of a wobbly closed curve.
AG_SPLINE* reinterpLoop(int s) {
    // The list has s + 1 points because the last one closes the loop. Taking k % s makes it repeat
    // the first point bit for bit, where an angle of 2 pi would leave a rounding error.
    AG_CP_LIST* cpl = ag_cp_list_new(nullptr, nullptr, s + 1, 3);
    AG_CPOINT* p = cpl->cp1;
    for (int k = 0; k <= s; ++k, p = p->next) {
        const double a = 2 * 3.14159265358979323846 * (k % s) / s;
        const double r = 2 + 0.3 * std::cos(3 * a);
        p->P[0] = r * std::cos(a);
        p->P[1] = r * std::sin(a);
        p->P[2] = 0.2 * std::sin(2 * a);
    }
    int status = 0;
    AG_SPLINE* bs = ag_cpl_interp_periodic(cpl, 0, &status);
    ag_free(reinterpret_cast<void**>(&cpl));
    return bs;
}

// Presents a vector of points as the linked chain that the re-interpolation reads. The chain
// elements point into pts, so neither vector may be resized, and a copy would still refer to the
// points of the original. pts has to stay declared before chain, whose size is read from it after
// the parameter has been moved from. The chain is open: it ends in null on both sides.
struct ReinterpPoints {
    std::vector<V3> pts;
    std::vector<AG_CPOINT> chain;
    explicit ReinterpPoints(std::vector<V3> p) : pts(std::move(p)), chain(pts.size()) {
        for (size_t i = 0; i < chain.size(); ++i) {
            chain[i].P = pts[i].data();
            chain[i].prev = i > 0 ? &chain[i - 1] : nullptr;
            chain[i].next = i + 1 < chain.size() ? &chain[i + 1] : nullptr;
        }
    }
};

// Collects the knots of the domain, from node0 up to and including noden, so a loop through s
// points gives s + 1 values and T[i] is the parameter of point i.
std::vector<double> reinterpKnots(const AG_SPLINE* bs) {
    std::vector<double> out;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        out.push_back(*nd->t);
        if (nd == bs->noden)
            break;
    }
    return out;
}

// Collects control points past noden as well, up to the first node without one. This brings in the
// repeated tail that expectPeriodicC2 looks at.
std::vector<V3> reinterpCps(const AG_SPLINE* bs) {
    std::vector<V3> out;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd->Pw != nullptr; nd = nd->next)
        out.push_back({nd->Pw[0], nd->Pw[1], nd->Pw[2]});
    return out;
}

// Returns the point, the first or the second derivative for order 0, 1 or 2. At a knot, side -1
// evaluates the span before it and side 1 the span after it, which lets a caller compare both.
V3 reinterpAt(AG_SPLINE* bs, double t, int order, int side) {
    V3 P{}, D1{}, D2{};
    double* out[3] = {P.data(), D1.data(), D2.data()};
    ag_eval(t, bs, side, order, out);
    return order == 0 ? P : order == 1 ? D1 : D2;
}

double reinterpDist(const V3& a, const V3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// The loop is C2 at every interior knot and its tail repeats the first
// three control points.
void expectPeriodicC2(AG_SPLINE* bs) {
    const std::vector<double> T = reinterpKnots(bs);
    // Only interior knots are compared from both sides. The seam is covered by the control points
    // below, which have to repeat exactly.
    for (size_t k = 1; k + 1 < T.size(); ++k)
        for (int order : {0, 1, 2})
            EXPECT_LT(reinterpDist(reinterpAt(bs, T[k], order, -1), reinterpAt(bs, T[k], order, 1)),
                      1e-9)
                << "knot " << k << " order " << order;
    const std::vector<V3> cp = reinterpCps(bs);
    const size_t s = cp.size() - 3;
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(cp[k], cp[s + k]) << k;
}

} // namespace

// One knot: only its control point moves and the loop passes through the
// new point there.
TEST(agPeriodicReinterp, OneKnotMovesOneControlPoint) {
    AG_SPLINE* bs = reinterpLoop(8);
    ASSERT_NE(bs, nullptr);
    const std::vector<V3> before = reinterpCps(bs);
    const std::vector<double> T = reinterpKnots(bs);
    ReinterpPoints q({{1.0, 2.5, 0.7}});
    // The status starts at -1, so reading 0 afterwards proves that the call wrote it.
    int status = -1;
    ag_spline_periodic_reinterp(bs, 3, 3, 0, q.chain.data(), &status);
    EXPECT_EQ(status, 0);
    const std::vector<V3> after = reinterpCps(bs);
    for (size_t k = 0; k < 8; ++k) {
        // At knot i of a cubic the control points i, i + 1 and i + 2 are active and the middle one
        // weighs most, so knot 3 moves control point 4. The tail copies are left to
        // expectPeriodicC2.
        if (k != 4) {
            EXPECT_EQ(after[k], before[k]) << k;
        }
    }
    EXPECT_NE(after[4], before[4]);
    EXPECT_LT(reinterpDist(reinterpAt(bs, T[3], 0, 1), q.pts[0]), 1e-12);
    expectPeriodicC2(bs);
    ag_spline_destroy(&bs);
}

// A range across the seam: the spans it names change, the others keep
// their shape; the new points are met, and the loop stays C2.
TEST(agPeriodicReinterp, RangeAcrossTheSeam) {
    const int s = 10;
    AG_SPLINE* bs = reinterpLoop(s);
    ASSERT_NE(bs, nullptr);
    AG_SPLINE* orig = ag_spline_dup(bs);
    const std::vector<double> T = reinterpKnots(bs);
    // Knots 8, 9, 0, 1 moved outward.
    std::vector<V3> pts;
    // The points have to be listed in the order in which the range runs, from knot 8 over the seam
    // to knot 1. Scaling about the origin moves them outward because the loop goes round it.
    for (int i : {8, 9, 0, 1}) {
        V3 P = reinterpAt(bs, T[static_cast<size_t>(i)], 0, 1);
        for (double& c : P)
            c *= 1.2;
        pts.push_back(P);
    }
    ReinterpPoints q(pts);
    int status = -1;
    ag_spline_periodic_reinterp(bs, 8, 1, 0, q.chain.data(), &status);
    EXPECT_EQ(status, 0);
    // With the flag at 0 the knots stay exactly as they were; the whole-loop test passes 1 to get
    // new ones.
    EXPECT_EQ(reinterpKnots(bs), T);
    int j = 0;
    for (int i : {8, 9, 0, 1})
        EXPECT_LT(reinterpDist(reinterpAt(bs, T[static_cast<size_t>(i)], 0, 1),
                               q.pts[static_cast<size_t>(j++)]),
                  1e-12)
            << i;
    // Control points 9, 0, 1, 2 moved: spans 6 .. 9 and 0 .. 2 may change;
    // spans 3, 4 and 5 lie outside every moved control point's support.
    for (int span = 3; span <= 5; ++span)
        for (int k = 0; k <= 10; ++k) {
            const double t = T[static_cast<size_t>(span)] +
                             (T[static_cast<size_t>(span) + 1] - T[static_cast<size_t>(span)]) * k / 10;
            EXPECT_LT(reinterpDist(reinterpAt(bs, t, 0, 1), reinterpAt(orig, t, 0, 1)), 1e-14)
                << span;
        }
    // Control points on both sides of the seam changed.
    const std::vector<V3> a = reinterpCps(bs), b = reinterpCps(orig);
    // Knot 8 belongs to control point 9, and knots 9, 0 and 1 to control points 0, 1 and 2,
    // counted round the loop of ten. Control point 5 is outside the range and keeps its exact
    // value.
    EXPECT_NE(a[9], b[9]);
    EXPECT_NE(a[0], b[0]);
    EXPECT_NE(a[2], b[2]);
    EXPECT_EQ(a[5], b[5]);
    expectPeriodicC2(bs);
    ag_spline_destroy(&orig);
    ag_spline_destroy(&bs);
}

// The whole loop with new knots: they follow the chord lengths of the new
// points, the period stays, and every point is met.
TEST(agPeriodicReinterp, WholeLoopFollowsChordLengths) {
    const int s = 6;
    AG_SPLINE* bs = reinterpLoop(s);
    ASSERT_NE(bs, nullptr);
    const std::vector<double> T = reinterpKnots(bs);
    const double period = T.back() - T.front();
    std::vector<V3> pts = {{3, 0, 0}, {2, 2, 0}, {0, 3, 0}, {-3, 1, 0}, {-2, -2, 0}, {1, -3, 0}};
    ReinterpPoints q(pts);
    int status = -1;
    ag_spline_periodic_reinterp(bs, 0, s - 1, 1, q.chain.data(), &status);
    EXPECT_EQ(status, 0);
    const std::vector<double> N = reinterpKnots(bs);
    EXPECT_NEAR(N.back() - N.front(), period, 1e-12);
    double C = 0;
    // The modulo adds the closing chord from the last point back to the first. The six chords sum
    // to about 18.008, so the first interval, with chord 2.236, takes about 0.124 of the period.
    for (int k = 0; k < s; ++k)
        C += reinterpDist(pts[static_cast<size_t>(k)], pts[static_cast<size_t>((k + 1) % s)]);
    for (int k = 1; k < s; ++k)
        EXPECT_NEAR((N[static_cast<size_t>(k)] - N[static_cast<size_t>(k) - 1]) / period,
                    reinterpDist(pts[static_cast<size_t>(k) - 1], pts[static_cast<size_t>(k)]) / C,
                    1e-12)
            << k;
    for (int k = 0; k < s; ++k)
        EXPECT_LT(reinterpDist(reinterpAt(bs, N[static_cast<size_t>(k)], 0, 1),
                               pts[static_cast<size_t>(k)]),
                  1e-12)
            << k;
    expectPeriodicC2(bs);
    ag_spline_destroy(&bs);
}

TEST(agPeriodicReinterp, UnusableRangesChangeNothing) {
    AG_SPLINE* bs = reinterpLoop(5);
    ASSERT_NE(bs, nullptr);
    const std::vector<V3> before = reinterpCps(bs);
    ReinterpPoints q({{1, 1, 1}});
    int status = -1;
    // A loop of five points has knots 0 to 4, so a start of -1, an end of 5 and a start of 7 are
    // each outside.
    for (auto r : {std::array<int, 2>{-1, 0}, {0, 5}, {7, 1}}) {
        ag_spline_periodic_reinterp(bs, r[0], r[1], 1, q.chain.data(), &status);
        EXPECT_EQ(status, 1);
    }
    // Too few points for the range.
    ag_spline_periodic_reinterp(bs, 0, 2, 0, q.chain.data(), &status);
    EXPECT_EQ(status, 1);
    // One comparison after all four refusals shows that none of them touched the control points.
    EXPECT_EQ(reinterpCps(bs), before);
    // A null spline is not an error: the status goes from the 1 left by the previous call to 0.
    ag_spline_periodic_reinterp(nullptr, 0, 0, 0, q.chain.data(), &status);
    EXPECT_EQ(status, 0);
    ag_spline_destroy(&bs);
}
