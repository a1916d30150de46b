/*
 * Checks the classes that turn a few pen positions into evenly spaced stamps, along straight
 * segments, a smoothed path or a guide curve. The tests share one rhythm: add a position, then
 * draw steps until the interpolator refuses, which leaves it ready for the next position. Each
 * step carries a parameter t that runs from 0 to 1 over the current segment. Guide curves come
 * from a small fake geometry library installed in the host's callback table, so expected points
 * can be worked out by arc length.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Components/PaintCore/Brushes/CurveInterpolate2D.h"
#include "Components/PaintCore/Brushes/FltInterpolate2D.h"
#include "Components/PaintCore/Brushes/LassoSmoother.h"
#include "Components/PaintCore/Brushes/SmoothInterpolate2D.h"
#include "Components/PaintCore/Brushes/tests/BrushesTestSupport.h"

namespace {

struct Step {
    float x, y, t;
};

// Draws until the interpolator refuses, which uses up the current segment. Its state is left as it
// is, so a later walk after another position continues from there.
std::vector<Step> walk(Interpolate2D& interpolator, float spacing) {
    std::vector<Step> steps;
    float p[2], t = -1;
    while (interpolator.nextAt(spacing, p, &t))
        steps.push_back({p[0], p[1], t});
    return steps;
}

void expectSteps(const std::vector<Step>& got, const std::vector<Step>& expected) {
    // A failed assertion leaves only this helper, before the loop could index past the shorter
    // list; the calling test runs on.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-5);
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-5);
        EXPECT_NEAR(got[i].t, expected[i].t, 1e-6);
    }
}

// All calls share one buffer, so a result holds only until the next call. This works because
// addPoint takes the values at once; two results must not be kept side by side.
const float* at(float x, float y) {
    static float p[2];
    p[0] = x;
    p[1] = y;
    return p;
}

} // namespace

TEST(FltInterpolate2D, SpacedStepsCarryOverCorners) {
    FltInterpolate2D f(true);
    float p[2];
    f.addPoint(at(0, 0));
    EXPECT_FALSE(f.nextAt(3, p, nullptr)); // one position is no segment
    f.addPoint(at(10, 0));
    expectSteps(walk(f, 3), {{0, 0, 0}, {3, 0, 0.3f}, {6, 0, 0.6f}, {9, 0, 0.9f}});
    // The stamps at 0, 3, 6 and 9 leave 1 of the 10 units unused, and that rest counts towards the
    // next segment.
    EXPECT_FLOAT_EQ(f.remaining(), 1.0f);
    f.addPoint(at(10, 10));
    // The unused unit is laid before the corner in the direction of the new segment. The cursor
    // therefore starts at y = -1 with 11 units to go, and the first step of 3 lands at y = 2.
    EXPECT_FLOAT_EQ(f.cursor()[0], 10.0f);
    EXPECT_FLOAT_EQ(f.cursor()[1], -1.0f);
    EXPECT_FLOAT_EQ(f.remaining(), 11.0f);
    // t is measured on the segment proper, without the carried unit: 2 of 10 gives 0.2.
    expectSteps(walk(f, 3), {{10, 2, 0.2f}, {10, 5, 0.5f}, {10, 8, 0.8f}});
    float dx, dy;
    ASSERT_TRUE(f.direction(dx, dy));
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 1.0f);
    // A zero-length segment yields nothing and has no direction.
    f.addPoint(at(10, 10));
    EXPECT_TRUE(walk(f, 3).empty());
    EXPECT_FALSE(f.direction(dx, dy));

    // Without carry-over the next segment starts at the last stamp.
    FltInterpolate2D plain(false);
    plain.addPoint(at(0, 0));
    plain.addPoint(at(10, 0));
    // The result is dropped, but the walk is needed: it moves the cursor to the last stamp at (9,
    // 0).
    walk(plain, 3);
    plain.addPoint(at(10, 10));
    const std::vector<Step> steps = walk(plain, 3);
    // The segment runs from (9, 0) to (10, 10), about 10.05 long, so steps fit at 3, 6 and 9. Its
    // start is not handed out again.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_NEAR(std::hypot(steps[0].x - 9.0f, steps[0].y), 3.0f, 1e-5);
    EXPECT_NEAR(steps[0].t, 3.0f / std::sqrt(101.0f), 1e-6);
}

TEST(FltInterpolate2D, NextPointYieldsEachEndOnce) {
    FltInterpolate2D f(true);
    float p[2], t;
    f.addPoint(at(1, 2));
    EXPECT_FALSE(f.nextPoint(p, &t));
    f.addPoint(at(4, 6));
    ASSERT_TRUE(f.nextPoint(p, &t));
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(t, 0.0f);
    ASSERT_TRUE(f.nextPoint(p, &t));
    EXPECT_EQ(p[0], 4.0f);
    EXPECT_EQ(p[1], 6.0f);
    EXPECT_EQ(t, 1.0f);
    EXPECT_FALSE(f.nextPoint(p, &t));
    // The start of this segment was already given out as the end of the previous one, so only the
    // new end follows.
    f.addPoint(at(8, 6));
    ASSERT_TRUE(f.nextPoint(p, &t));
    EXPECT_EQ(p[0], 8.0f);
    EXPECT_FALSE(f.nextPoint(p, &t));
}

TEST(PointSmoother, SubstepsOfTheDampedFilter) {
    // The values stand in the ratio 1 : 4 : 10 : 20 : 35 : 56. Their gaps grow as 1, 3, 6, 10, 15
    // and 21 times 0.0418, so the motion speeds up smoothly within one sample, and the last gap,
    // about 0.878, equals the velocity checked below.
    const float expected[6] = {0.0418f, 0.1672f, 0.418f, 0.836f, 1.463f, 2.3407f};
    PointSmoother s(0.9f, 0.921f);
    float out[6];
    // The count goes in as the number of substeps wanted and comes out as the number written, so
    // it must be set again before each feed.
    int32_t n = 6;
    s.feed(0, n, out);
    EXPECT_EQ(n, 0); // the first sample only places it
    n = 6;
    s.feed(10, n, out);
    ASSERT_EQ(n, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out[i], expected[i], 5e-4) << i;
    // The factor 0.079 is 1 - 0.921, so a move of 10 gives 0.79 / 0.9, about 0.878.
    EXPECT_NEAR(s.velocity(), 0.079f * 10.0f / 0.9f, 1e-5);

    // Built with a = 0 it never moves.
    PointSmoother still(0, 0.5f);
    n = 4;
    still.feed(3, n, out);
    // The samples lie on both sides of 3. The velocity formula divides by a, and the exact
    // comparison would also fail on a NaN.
    for (float x : {10.0f, -40.0f, 7.0f}) {
        n = 4;
        still.feed(x, n, out);
        EXPECT_EQ(still.position(), 3.0f);
    }
}

TEST(SmoothInterpolate2D, WalksTheSmoothedPathOverTheWholeSegment) {
    Hold<SmoothInterpolate2D> s(new SmoothInterpolate2D(0.9f, 0.921f, 6));
    s->addPoint(at(0, 0));
    float p[2], t;
    EXPECT_FALSE(s->nextAt(0.1f, p, &t));
    s->addPoint(at(10, 0));
    std::vector<Step> steps = walk(*s, 0.2f);
    ASSERT_FALSE(steps.empty());
    // The walk starts at the first smoothed substep.
    EXPECT_NEAR(steps.front().x, 0.0418f, 5e-4);
    // It is handed out once the second substep is in: t = (2 - 1 + 0) / 6.
    EXPECT_FLOAT_EQ(steps.front().t, 1.0f / 6.0f);
    float lastT = -1;
    // Neighbouring steps may share a t, so it only has to never fall.
    for (const Step& step : steps) {
        EXPECT_GE(step.t, lastT);
        EXPECT_LE(step.t, 1.0f);
        EXPECT_EQ(step.y, 0.0f);
        lastT = step.t;
    }
    // The path ends at the last substep (2.3407), short of the pen.
    EXPECT_LT(steps.back().x, 2.35f);
    // From 0.0418, eleven spacings of 0.2 fit before 2.3407, which puts the last stamp near 2.24.
    EXPECT_GT(steps.back().x, 2.1f);
    float dx, dy;
    ASSERT_TRUE(s->direction(dx, dy));
    EXPECT_EQ(dx, 1.0f);
}

// Once the input ends, a free-hand stroke's path runs on to the last
// position given, however far the filter lagged; a stroke without it ends
// where the filter brought it.
TEST(SmoothInterpolate2D, AFinishedFreeHandPathReachesTheLastPosition) {
    struct Case {
        const char* name;
        bool reachesEnd;
        std::vector<float> xs; // positions along y = 0
    };
    const Case cases[] = {
        {"a flick of two positions", true, {0, 600}},
        {"three positions", true, {0, 300, 600}},
        {"a short step", true, {0, 10}},
        {"many positions", true, {0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500}},
        {"a flick, left short", false, {0, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hold<SmoothInterpolate2D> s(new SmoothInterpolate2D(0.9f, 0.921f, 6));
        s->setReachesEnd(c.reachesEnd);
        std::vector<Step> steps;
        for (float x : c.xs) {
            s->addPoint(at(x, 0));
            // The path is drained after each position, so what is left for the end is only what
            // the filter still lags behind.
            const std::vector<Step> more = walk(*s, 1.0f);
            steps.insert(steps.end(), more.begin(), more.end());
        }
        ASSERT_FALSE(steps.empty());
        const float lagged = steps.back().x;
        // Called after the last position and before the final walk. It returns whether more path
        // was let out, which happens only for a stroke that is to reach its end.
        EXPECT_EQ(s->finish(), c.reachesEnd);
        EXPECT_FALSE(s->finish()) << "the rest of the path is let out once";
        const std::vector<Step> tail = walk(*s, 1.0f);
        const float end = c.xs.back();
        if (c.reachesEnd) {
            ASSERT_FALSE(tail.empty());
            // The walk stops when less than one spacing is left, so the last stamp may fall up to
            // 1 short of the end.
            EXPECT_NEAR(tail.back().x, end, 1.0f) << "the path ran on from " << lagged;
            // Starting from the last stamp before finish() also checks the join: the tail may
            // neither jump back nor leave a gap wider than one spacing.
            float last = lagged;
            for (const Step& step : tail) {
                EXPECT_GE(step.x, last) << "onward, one spacing at a time";
                EXPECT_LE(step.x - last, 1.0f + 1e-3f);
                EXPECT_EQ(step.y, 0.0f);
                EXPECT_LE(step.t, 1.0f);
                last = step.x;
            }
        } else {
            EXPECT_TRUE(tail.empty());
            // The filter brings a move of 10 to 2.34, so a move of 600 gets to about 140, far
            // below 550.
            EXPECT_LT(lagged, end - 50.0f) << "the filter lags on a flick";
        }
    }
}

TEST(LassoSmoother, HandsOutTheSmoothedPositions) {
    LassoSmoother lasso(0.9f, 0.921f, 6);
    float p[2];
    lasso.addPoint(at(0, 0));
    EXPECT_FALSE(lasso.nextPoint(p));
    lasso.addPoint(at(0, 10));
    // These are the values of the PointSmoother test, since the settings and the distance are the
    // same. They come out one by one as filtered, with no spacing applied.
    const float expected[6] = {0.0418f, 0.1672f, 0.418f, 0.836f, 1.463f, 2.3407f};
    for (float e : expected) {
        ASSERT_TRUE(lasso.nextPoint(p));
        EXPECT_EQ(p[0], 0.0f);
        EXPECT_NEAR(p[1], e, 5e-4);
    }
    EXPECT_FALSE(lasso.nextPoint(p));
}

namespace {

/// A guide curve of the fake geometry library: a circle (closed) or a
/// polyline (open), walked by arc length; the parameter is the arc length.
struct FakeCurve {
    bool circle = true;
    float cx = 0, cy = 0, r = 0;
    std::vector<std::pair<double, double>> points;
    // Counts the releases through ag_free; the curves live on the tests' stacks and are never
    // deleted.
    int frees = 0;

    double length() const {
        if (circle)
            return 2.0 * M_PI * r;
        double l = 0;
        for (size_t i = 1; i < points.size(); ++i)
            l += std::hypot(points[i].first - points[i - 1].first,
                            points[i].second - points[i - 1].second);
        return l;
    }
    // Gives the point and tangent at arc length s. On a circle s may run past the length, so 110
    // on a length of 100 is the point at 10. The tangent is not of unit length (r on a circle, the
    // segment's length on a polyline), so the caller has to normalise it.
    void at(double s, double* p, double* tangent) const {
        if (circle) {
            const double a = s / r;
            p[0] = cx + r * std::cos(a);
            p[1] = cy + r * std::sin(a);
            tangent[0] = -std::sin(a) * r;
            tangent[1] = std::cos(a) * r;
            return;
        }
        for (size_t i = 1; i < points.size(); ++i) {
            const double dx = points[i].first - points[i - 1].first;
            const double dy = points[i].second - points[i - 1].second;
            const double l = std::hypot(dx, dy);
            // The last segment takes whatever is left, so an s past the end runs straight on. At a
            // corner the earlier segment wins.
            if (s <= l || i + 1 == points.size()) {
                p[0] = points[i - 1].first + dx * s / l;
                p[1] = points[i - 1].second + dy * s / l;
                tangent[0] = dx;
                tangent[1] = dy;
                return;
            }
            s -= l;
        }
    }
    // Returns the arc length of the curve point nearest to q, measured from the curve's start.
    double project(const double* q) const {
        if (circle) {
            double a = std::atan2(q[1] - cy, q[0] - cx);
            // atan2 gives -pi to pi; the shift makes the arc length run from 0 to the full
            // circumference.
            if (a < 0)
                a += 2 * M_PI;
            return a * r;
        }
        double best = 1e30, bestS = 0, run = 0;
        for (size_t i = 1; i < points.size(); ++i) {
            const double x0 = points[i - 1].first, y0 = points[i - 1].second;
            const double dx = points[i].first - x0, dy = points[i].second - y0;
            const double l = std::hypot(dx, dy);
            double u = ((q[0] - x0) * dx + (q[1] - y0) * dy) / (l * l);
            // Clamping keeps the foot point on the segment. For (80, 3) on the polyline used
            // below, the first segment is 3 away at arc 80 and the second 20 away, so 80 wins.
            u = u < 0 ? 0 : u > 1 ? 1 : u;
            const double d = std::hypot(x0 + u * dx - q[0], y0 + u * dy - q[1]);
            if (d < best) {
                best = d;
                bestS = run + u * l;
            }
            run += l;
        }
        return bestS;
    }
};

FakeCurve* curveOf(void* handle) {
    return static_cast<FakeCurve*>(handle);
}

/// The host's curve entries over FakeCurve; the guide "spline" is the
/// FakeCurve itself.
void installCurveEntries(PaintHostCallbacks& table) {
    table.ag_curve_from_spline = [](AG_SPLINE* s) { return reinterpret_cast<AG_CURVE*>(s); };
    table.ag_curve_ends_meet = [](AG_CURVE* c) { return curveOf(c)->circle ? 1 : 0; };
    table.ag_curve_length = [](AG_CURVE* c, double, int*) { return curveOf(c)->length(); };
    table.ag_length_to = [](void* c, double* point, double*, double* s) {
        *s = curveOf(c)->project(point);
        return 0;
    };
    table.ag_curve_param_at_length = [](AG_CURVE* c, double s, double, double* p, double* t, int*) {
        double tangent[2];
        curveOf(c)->at(s, p, tangent);
        *t = s;
        // This entry reports success with 1, while ag_length_to and ag_eval_derivative report it
        // with 0.
        return 1;
    };
    table.ag_eval_derivative = [](void* c, double t, double* d) {
        double p[2];
        curveOf(c)->at(t, p, d);
        return 0;
    };
    table.ag_free = [](void** c) -> void* {
        ++curveOf(*c)->frees;
        *c = nullptr;
        return nullptr;
    };
}

// The pointer only travels through the library's types and is cast back by curveOf. The curve has
// to outlive the interpolator, which still reaches it through ag_free when destroyed.
AG_SPLINE* guide(FakeCurve& curve) {
    return reinterpret_cast<AG_SPLINE*>(&curve);
}

} // namespace

TEST(CurveInterpolate2D, FollowsAClosedCurveTheShortWayRound) {
    FakeHost host;
    installCurveEntries(host.table);
    FakeCurve circle;
    circle.r = float(100.0 / (2.0 * M_PI)); // length 100
    {
        Hold<CurveInterpolate2D> c(new CurveInterpolate2D(guide(circle)));
        EXPECT_TRUE(c->closed());
        auto atArc = [&](double s) {
            double p[3], d[2];
            circle.at(s, p, d);
            return at(float(p[0]), float(p[1]));
        };
        c->addPoint(atArc(90));
        EXPECT_NEAR(c->curveLength(), 100.0, 1e-5);
        c->addPoint(atArc(10));
        // Going back from 90 to 10 would take 80 units, forward over the seam only 20. The end is
        // kept as 110, past the length, so that the segment still runs upwards.
        EXPECT_NEAR(c->segmentStart(), 90.0, 1e-3);
        EXPECT_NEAR(c->segmentEnd(), 110.0, 1e-3); // forward through 100
        float p[2], t;
        ASSERT_TRUE(c->nextAt(6, p, &t)); // the first hands out the start
        EXPECT_EQ(t, 0.0f);
        int steps = 0;
        while (c->nextAt(6, p, &t)) {
            ++steps;
            double q[3], d[2];
            circle.at(90.0 + 6.0 * steps, q, d);
            EXPECT_NEAR(p[0], q[0], 1e-3);
            EXPECT_NEAR(p[1], q[1], 1e-3);
            EXPECT_NEAR(t, 6.0f * float(steps) / 20.0f, 1e-4);
        }
        // The steps land at 96, 102 and 108; the next, 114, would pass the end at 110.
        EXPECT_EQ(steps, 3);
        float dx, dy;
        ASSERT_TRUE(c->direction(dx, dy));
        EXPECT_NEAR(std::hypot(dx, dy), 1.0f, 1e-6);
        // A step longer than the segment is refused.
        c->addPoint(atArc(12));
        EXPECT_FALSE(c->nextAt(5, p, &t));
        // The refused step does not use up the end of the segment, which can still be fetched,
        // once.
        ASSERT_TRUE(c->nextPoint(p, &t));
        EXPECT_EQ(t, 1.0f);
        EXPECT_FALSE(c->nextPoint(p, &t));
    }
    // Checked after the inner scope, when the interpolator is gone: the one curve handle served
    // all its segments and is released once.
    EXPECT_EQ(circle.frees, 1);
}

TEST(CurveInterpolate2D, OpenPolylineByArcLengthBackwards) {
    FakeHost host;
    installCurveEntries(host.table);
    FakeCurve line;
    line.circle = false;
    line.points = {{0, 0}, {100, 0}, {100, 50}};
    Hold<CurveInterpolate2D> c(new CurveInterpolate2D(guide(line)));
    EXPECT_FALSE(c->closed());
    c->addPoint(at(100, 40)); // arc 140
    c->addPoint(at(80, 3));   // arc 80: walking back
    float p[2], t;
    // The first step hands out the start at arc 140. Then come 115, at (100, 15), and 90, at (90,
    // 0); 65 would pass the end at 80.
    ASSERT_TRUE(c->nextAt(25, p, &t));
    EXPECT_NEAR(p[1], 40.0f, 1e-4);
    ASSERT_TRUE(c->nextAt(25, p, &t));
    EXPECT_NEAR(p[0], 100.0f, 1e-4);
    EXPECT_NEAR(p[1], 15.0f, 1e-4);
    EXPECT_NEAR(t, 25.0f / 60.0f, 1e-5);
    float dx, dy;
    ASSERT_TRUE(c->direction(dx, dy));
    EXPECT_NEAR(dy, -1.0f, 1e-6); // against the curve's own direction
    ASSERT_TRUE(c->nextAt(25, p, &t));
    EXPECT_NEAR(p[0], 90.0f, 1e-4);
    EXPECT_FALSE(c->nextAt(25, p, &t));
    // The reset starts over on the same curve.
    c->reset();
    // No new position is needed: the first step comes out again at t = 0.
    ASSERT_TRUE(c->nextAt(25, p, &t));
    EXPECT_EQ(t, 0.0f);
}

TEST(CurveInterpolate2D, WithoutTheHostsCurveEntriesHandsOutNothing) {
    FakeHost host;
    installCurveEntries(host.table);
    // One missing entry is enough. The curve can still be made and measured, but no point can be
    // found at a given arc length.
    host.table.ag_curve_param_at_length = nullptr;
    FakeCurve circle;
    circle.r = 10;
    Hold<CurveInterpolate2D> c(new CurveInterpolate2D(guide(circle)));
    c->addPoint(at(10, 0));
    c->addPoint(at(0, 10));
    float p[2], t;
    EXPECT_FALSE(c->nextAt(1, p, &t));
    EXPECT_FALSE(c->nextPoint(p, &t));

    // This host gets none of the curve entries, so even making the curve from the spline is not
    // possible.
    FakeHost empty;
    Hold<CurveInterpolate2D> none(new CurveInterpolate2D(guide(circle)));
    none->addPoint(at(10, 0));
    none->addPoint(at(0, 10));
    EXPECT_FALSE(none->nextAt(1, p, &t));
    float dx, dy;
    EXPECT_FALSE(none->direction(dx, dy));
}
