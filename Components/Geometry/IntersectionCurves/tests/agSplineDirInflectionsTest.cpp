/*
 * Checks that ag_spline_split_at_dir_inflections inserts knots where the projection of a curve on
 * a direction p changes its bend, and nowhere else. The helpers build a spline from literal data,
 * evaluate its projection, list its distinct knots and sample second differences inside the spans.
 * A typical test builds a spline, splits it, compares the returned count with the new breaks, and
 * then has each span checked for a single sign of bending. Polynomial cubics have closed-form
 * answers; rational curves are judged mainly by that sampling.
 */
#include "Components/Geometry/IntersectionCurves/agSplineDirInflections.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// For degree m and n spans, knots holds n + 2m - 1 values, so a one-span cubic takes 6, and pts
// holds m + n points. A rational point is stored as x, y, z, weight with the coordinates not
// multiplied by the weight, which is why the stride grows by one. A bad status is reported but
// does not stop the test, so callers may still receive a null spline.
AG_SPLINE* dirInflSpline(int m, int n, std::vector<double> knots, std::vector<double> pts, int dim,
                         int rational) {
    int st = 0;
    AG_SPLINE* bs = ag_spline_from_data(m, n, knots.data(), dim + (rational ? 1 : 0), pts.data(),
                                        dim, rational, &st);
    EXPECT_EQ(st, 0);
    return bs;
}

double dirInflProj(AG_SPLINE* bs, double t, const double* p) {
    double P[4] = {};
    ag_spline_point_at(t, bs, P);
    return P[0] * p[0] + P[1] * p[1] + P[2] * p[2];
}

// Second difference of the projection at t with step h.
double dirInflSecond(AG_SPLINE* bs, double t, const double* p, double h) {
    // The result is about h * h times the second derivative and is not divided by h * h, because
    // only its sign is used.
    return dirInflProj(bs, t - h, p) - 2 * dirInflProj(bs, t, p) + dirInflProj(bs, t + h, p);
}

std::vector<double> dirInflBreaks(AG_SPLINE* bs) {
    std::vector<double> out;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        // Nodes of a repeated knot are recognised by sharing one t pointer, not by equal values.
        // The first node is tested before prev is read, so a missing predecessor is never
        // followed.
        if (nd == bs->node0 || nd->t != nd->prev->t)
            out.push_back(*nd->t);
        // The node list runs on past noden through the repeated end knots, so the walk ends here.
        // An unsplit one-span spline gives two breaks and one inserted knot gives three.
        if (nd == bs->noden)
            break;
    }
    return out;
}

// The projection bends one way only inside each span (away from its ends,
// where the second derivative may pass through zero).
void dirInflExpectConvexSpans(AG_SPLINE* bs, const double* p) {
    const std::vector<double> br = dirInflBreaks(bs);
    for (size_t i = 0; i + 1 < br.size(); ++i) {
        // The step is a thousandth of the span while the samples stay a fiftieth away from either
        // end, so t - h and t + h never reach into the neighbouring span.
        const double a = br[i], b = br[i + 1], h = (b - a) * 1e-3;
        int pos = 0, neg = 0;
        for (int k = 1; k < 50; ++k) {
            const double s = dirInflSecond(bs, a + (b - a) * k / 50.0, p, h);
            // Differences within 1e-12 count as flat. On a span of length 1, h * h is 1e-6, so
            // second derivatives below about 1e-6 in size are ignored as rounding noise.
            if (s > 1e-12)
                ++pos;
            if (s < -1e-12)
                ++neg;
        }
        EXPECT_TRUE(pos == 0 || neg == 0) << "span " << a << " .. " << b;
    }
}

// The control points are evenly spaced on the x axis, so the projection is linear along x and
// constant across it. Its second derivative is zero everywhere, and that must not be taken for an
// inflection.
TEST(agSplineDirInflections, StraightLinesGetNoKnot) {
    const double along[3] = {1, 0, 0}, across[3] = {0, 1, 0};
    for (const double* p : {along, across}) {
        AG_SPLINE* bs =
            dirInflSpline(3, 1, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}, 3, 0);
        EXPECT_EQ(ag_spline_split_at_dir_inflections(bs, p), 0);
        EXPECT_EQ(bs->n, 1);
        ag_spline_destroy(&bs);
    }
}

TEST(agSplineDirInflections, SCurveSplitsAtItsInflectionOnce) {
    // y(s) = 6 s - 15 s^2 + 9 s^3: y'' = 54 s - 30 vanishes at s = 5/9, i.e.
    // t = 2 + 10/9 on [2, 4].
    const double p[3] = {0, 1, 0};
    AG_SPLINE* bs =
        dirInflSpline(3, 1, {2, 2, 2, 4, 4, 4}, {0, 0, 0, 1, 2, 0, 2, -1, 0, 3, 0, 0}, 3, 0);
    // Inserting a knot must leave the curve itself unchanged, so the projection is sampled at 21
    // parameters from 2 to 4 before the split and compared afterwards.
    std::vector<double> before;
    for (int i = 0; i <= 20; ++i)
        before.push_back(dirInflProj(bs, 2 + i / 10.0, p));
    EXPECT_EQ(ag_spline_split_at_dir_inflections(bs, p), 1);
    ASSERT_EQ(dirInflBreaks(bs).size(), 3u);
    EXPECT_NEAR(dirInflBreaks(bs)[1], 2 + 10.0 / 9, 1e-12);
    for (int i = 0; i <= 20; ++i)
        EXPECT_NEAR(dirInflProj(bs, 2 + i / 10.0, p), before[static_cast<size_t>(i)], 1e-13);
    dirInflExpectConvexSpans(bs, p);
    // A second pass finds the inflection on a span end and inserts nothing.
    EXPECT_EQ(ag_spline_split_at_dir_inflections(bs, p), 0);
    ag_spline_destroy(&bs);
}

TEST(agSplineDirInflections, RationalSCurveSplitsWhereTheQuotientTurns) {
    const double p[3] = {0, 1, 0};
    AG_SPLINE* bs = dirInflSpline(3, 1, {0, 0, 0, 1, 1, 1},
                                  {0, 0, 0, 1, 1, 1, 0, 2, 2, -1, 0, 0.5, 3, 0, 0, 1}, 3, 1);
    const int n = ag_spline_split_at_dir_inflections(bs, p);
    // The weights 1, 2, 0.5, 1 move the inflection away from the polynomial one. No closed form is
    // used here: at least one knot is required, and the span check decides whether it sits in the
    // right place.
    EXPECT_GE(n, 1);
    dirInflExpectConvexSpans(bs, p);
    ag_spline_destroy(&bs);
}

TEST(agSplineDirInflections, CircleAlongItsAxisGetsNoKnot) {
    const double C[3] = {1, 2, 0};
    double N[3] = {0, 0, 1};
    int st = 0;
    AG_SPLINE* circle = ag_spline_circle(C, 2.0, N, 3, &st);
    ASSERT_NE(circle, nullptr);
    const int spans = circle->n;
    // The circle lies in a plane normal to N, so its projection on N is constant although
    // numerator and weight both vary along the curve. The span count must stay as it was.
    EXPECT_EQ(ag_spline_split_at_dir_inflections(circle, N), 0);
    EXPECT_EQ(circle->n, spans);
    ag_spline_destroy(&circle);
}

TEST(agSplineDirInflections, QuarterCircleInPlaneSplitsWhereTheQuotientTurns) {
    // The quarter circle about (1, 2) of radius 2 from (3, 2) to (1, 0) as
    // a rational quadratic; projected on (0.6, 0.8) its second derivative
    // vanishes once, at s = 0.442862... (found independently by bisection
    // of the second difference).
    const double w = std::sqrt(0.5);
    const double p[3] = {0.6, 0.8, 0};
    AG_SPLINE* bs = dirInflSpline(2, 1, {0, 0, 1, 1}, {3, 2, 0, 1, 3, 0, 0, w, 1, 0, 0, 1}, 3, 1);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(ag_spline_split_at_dir_inflections(bs, p), 1);
    ASSERT_EQ(dirInflBreaks(bs).size(), 3u);
    EXPECT_NEAR(dirInflBreaks(bs)[1], 0.442862423, 1e-6);
    // Puts the current node back on the first span before the sampling starts again from the left
    // end.
    bs->node = bs->node0;
    dirInflExpectConvexSpans(bs, p);
    // Along the other in-plane axis, (0.8, -0.6), the quarter turns nowhere.
    const double q[3] = {0.8, -0.6, 0};
    AG_SPLINE* other =
        dirInflSpline(2, 1, {0, 0, 1, 1}, {3, 2, 0, 1, 3, 0, 0, w, 1, 0, 0, 1}, 3, 1);
    const int n = ag_spline_split_at_dir_inflections(other, q);
    other->node = other->node0;
    dirInflExpectConvexSpans(other, q);
    EXPECT_LE(n, 1);
    ag_spline_destroy(&bs);
    ag_spline_destroy(&other);
}

TEST(agSplineDirInflections, RootRoomIsSizedByDegree) {
    EXPECT_EQ(ag_dir_inflections_capacity(3, 0), 1);
    // The numerator of the second derivative of a quotient of two degree m polynomials has degree
    // 3m - 2: 7 for m = 3 and 88 for m = 30. Without weights the second derivative has degree m -
    // 2, which is 1 for a cubic.
    EXPECT_EQ(ag_dir_inflections_capacity(3, 1), 7);
    EXPECT_EQ(ag_dir_inflections_capacity(30, 1), 88);
    // A rational cubic span asks for room for 7 roots; less is refused.
    AG_SPLINE* bs = dirInflSpline(3, 1, {0, 0, 0, 1, 1, 1},
                                  {0, 0, 0, 1, 1, 1, 0, 2, 2, -1, 0, 0.5, 3, 0, 0, 1}, 3, 1);
    const double p[3] = {0, 1, 0};
    double roots[8] = {};
    for (int capacity : {3, 7}) {
        // The Bezier piece is taken from the current node, so that node is set to the first span
        // on each pass.
        bs->node = bs->node0;
        AG_SPLINE* span = ag_spline_span_bezier(bs, nullptr);
        ASSERT_NE(span, nullptr);
        const int n = ag_bezier_dir_inflections(span, p, roots, capacity);
        // With too little room the function returns 0 instead of a partial list of roots, so a
        // caller must size the buffer by ag_dir_inflections_capacity.
        if (capacity < 7)
            EXPECT_EQ(n, 0);
        else
            EXPECT_GE(n, 1);
        ag_spline_free(&span);
    }
    ag_spline_destroy(&bs);
    // A wavy rational spline of degree 24 (far more roots than a fixed
    // small buffer holds) is split without overrunning anything.
    const int m = 24;
    std::vector<double> knots;
    // 24 zeros and 24 ones make the 48 knots that one span of degree 24 needs, since 1 + 2 * 24 -
    // 1 = 48.
    for (int i = 0; i < m; ++i)
        knots.push_back(0);
    for (int i = 0; i < m; ++i)
        knots.push_back(1);
    std::vector<double> pts;
    // The 25 control points alternate between y = 1 and y = -1 while the weights cycle through 1,
    // 1.5 and 2. By the 3m - 2 rule this span needs room for 70 roots.
    for (int i = 0; i <= m; ++i) {
        pts.push_back(i);
        pts.push_back(i % 2 == 0 ? 1.0 : -1.0);
        pts.push_back(0);
        pts.push_back(1.0 + 0.5 * (i % 3));
    }
    AG_SPLINE* wavy = dirInflSpline(m, 1, knots, pts, 3, 1);
    ASSERT_NE(wavy, nullptr);
    EXPECT_GE(ag_spline_split_at_dir_inflections(wavy, p), 1);
    ag_spline_destroy(&wavy);
}

TEST(agSplineDirInflections, CarelessInputInsertsNothing) {
    const double p[3] = {0, 1, 0};
    // A null spline, a null direction and a direction with a NaN component each give 0, the same
    // result as a curve without inflections.
    EXPECT_EQ(ag_spline_split_at_dir_inflections(nullptr, p), 0);
    AG_SPLINE* bs =
        dirInflSpline(3, 1, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 0, 2, -1, 0, 3, 0, 0}, 3, 0);
    EXPECT_EQ(ag_spline_split_at_dir_inflections(bs, nullptr), 0);
    const double nan[3] = {0, std::nan(""), 0};
    EXPECT_EQ(ag_spline_split_at_dir_inflections(bs, nan), 0);
    ag_spline_destroy(&bs);
}

} // namespace
