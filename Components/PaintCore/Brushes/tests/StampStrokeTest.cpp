/*
 * Feeds points into strokes and checks which stamps StampStrokeImpl places, using RecordingOps to
 * write down the placements. Most tests go through StrokeRig: a point is added to the stroke,
 * processPoints() consumes it, and the recorded stamps are compared with values worked out by
 * hand. Variation, smudge mode and random seed are process-wide and are reset when a rig is built,
 * so a test has to set them after its rig exists. Some effects appear only when the
 * StampStrokeImpl is destroyed, which is why several tests delete it early and then read the
 * recorder.
 */
#include "Components/PaintCore/Brushes/StampStrokeImpl.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Components/PaintCore/Brushes/FltInterpolate2D.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/Stroke.h"
#include "Components/PaintCore/Brushes/tests/BrushesTestSupport.h"
#include "Components/PaintCore/Brushes/tests/StrokeTestSupport.h"

namespace {

// The array is static and the next call overwrites it, so a result has to be consumed before
// pointAt runs again. Two calls within one argument list would both show the same position.
const float* pointAt(float x, float y) {
    static float p[2];
    p[0] = x;
    p[1] = y;
    return p;
}

/// The process-wide stroke settings back at their defaults around a test.
struct CleanVariation {
    CleanVariation() { reset(); }
    ~CleanVariation() { reset(); }
    static void reset() {
        // As the tests below use them, the second argument is the rotation jitter in degrees, the
        // third the opacity jitter, and the fifth turns the stamp along the stroke.
        setStrokeVariation(0, 0, 0, 0, 0);
        setSmudgeMode(0);
        // A fixed seed keeps the draws of one test independent of how many draws an earlier test
        // made.
        seedStrokeRandomness(1);
    }
};

/// A stroke with its stamp, interpolator and recording paint operations.
struct StrokeRig {
    explicit StrokeRig(float spacingScale = 1.0f) {
        // Unquantised, the stamp keeps exact radii and angles, so placements can be compared with
        // the plain ramp values. The cleared flags below make the points carry their own four
        // values instead of leaving the stamp's in force.
        stamp->setQuantized(false);
        stroke.radiusFixed = stroke.opacityFixed = stroke.aspectFixed = stroke.rotationFixed =
            false;
        impl = new StampStrokeImpl(&stroke, &ops, stamp.p, new FltInterpolate2D(true),
                                   spacingScale);
    }
    // The body runs before the members are destroyed, so the impl can still report to ops and use
    // the stamp while it ends. Deleting null does nothing, so a test may delete impl itself as
    // long as it then sets the pointer to null.
    ~StrokeRig() { delete impl; }
    StrokeRig(const StrokeRig&) = delete;
    StrokeRig& operator=(const StrokeRig&) = delete;

    // Processes the point at once, so the recorder shows what that point added. A test that needs
    // a point marked or several points waiting calls stroke.addPoint directly instead.
    void add(float x, float y, float radius = 10, float opacity = 1, float aspect = 1,
             float rotation = 0) {
        stroke.addPoint(pointAt(x, y), radius, opacity, aspect, rotation);
        impl->processPoints();
    }

    // Declared first, so the settings are reset before the other members are built and again after
    // they are gone.
    CleanVariation clean;
    Hold<Stamp> stamp{new Stamp};
    Stroke stroke;
    RecordingOps ops;
    StampStrokeImpl* impl = nullptr;
};

} // namespace

// The fixed flags in force when a point is added decide which values it carries; changing them
// later does not touch stored points, as the presence of 0 on the first point shows.
TEST(Stroke, PointsValuesAndKinds) {
    Stroke s;
    EXPECT_EQ(s.capacity(), 511);
    s.addPoint(pointAt(1, 2), 5, 0.5f, 1, 30); // all fixed: no values
    EXPECT_EQ(s.pointAt(0).presence, 0);
    s.radiusFixed = false;
    s.rotationFixed = false;
    // Applies to the next point added and is used up by it: the point after that is ordinary
    // again. markLastEnd works the other way round and changes the kind of a point already stored.
    s.markNextStart();
    s.addPoint(pointAt(3, 4), 5, 0.5f, 1, 30);
    const StrokePoint& p = s.pointAt(1);
    EXPECT_EQ(p.presence, StrokePoint::kRadius | StrokePoint::kRotation);
    EXPECT_EQ(p.radius, 5.0f);
    EXPECT_EQ(p.rotation, 30.0f);
    EXPECT_EQ(p.kind, StrokePoint::kFirstAfterBreak);
    s.addPosition(pointAt(5, 6));
    EXPECT_EQ(s.pointAt(2).kind, StrokePoint::kOrdinary);
    s.markLastEnd();
    EXPECT_EQ(s.pointAt(2).kind, StrokePoint::kLast);

    Stroke copy(s);
    EXPECT_EQ(copy.pointCount(), 3);
    EXPECT_TRUE(copy.radiusFixed); // flags take their defaults
    Stroke other;
    other.radiusFixed = false;
    other = s;
    EXPECT_EQ(other.pointCount(), 3);
    EXPECT_FALSE(other.radiusFixed); // flags stay
    Stroke empty;
    // With no point to mark, the call has to leave the stroke empty.
    empty.markLastEnd();
    EXPECT_EQ(empty.pointCount(), 0);
}

TEST(StampStrokeImpl, Spacing) {
    CleanVariation clean;
    struct Case {
        float radius, aspect, scale, spacing;
    };
    // At radius 20 and 50 the spacing is 0.3 of the radius. Radius 0.2 is spaced like radius 1. In
    // the last case 0.39375 times the scale 0.1 would be about 0.039, so the lower limit of 0.125
    // takes over.
    const Case cases[] = {
        {10, 1, 1, 3.695f},   {1, 1, 1, 0.39375f}, {50, 1, 1, 15.0f},
        {0.2f, 1, 1, 0.39375f}, {20, 1, 1, 6.0f}, {0.5f, 1, 0.1f, 0.125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.aspect << " " << c.scale);
        Hold<Stamp> stamp(new Stamp);
        stamp->setQuantized(false);
        stamp->setRadius(c.radius);
        stamp->setAspect(c.aspect);
        // The spacing depends on the stamp and the scale alone, so the stroke, the operations and
        // the interpolator can be null here.
        StampStrokeImpl impl(nullptr, nullptr, stamp.p, nullptr, c.scale);
        impl.computeSpacing(*stamp);
        EXPECT_NEAR(impl.spacing(), c.spacing, 2e-4);
    }
    // Radius 30 at aspect 0.5 is spaced like radius 7.5.
    Hold<Stamp> flat(new Stamp), round(new Stamp);
    // 30 * 0.5 * 0.5 is 7.5: the aspect counts twice in this pair, not once.
    flat->setRadius(30);
    flat->setAspect(0.5f);
    round->setRadius(7.5f);
    StampStrokeImpl a(nullptr, nullptr, flat.p, nullptr, 1), b(nullptr, nullptr, round.p, nullptr, 1);
    a.computeSpacing(*flat);
    b.computeSpacing(*round);
    EXPECT_EQ(a.spacing(), b.spacing());
    // The scale of 0.1 given to one impl above must not have leaked into the process-wide scale.
    EXPECT_EQ(strokeSpacingScale(), 1.0);
}

TEST(StampStrokeImpl, FirstPointPlacesNothingThenStampsAlongThePath) {
    StrokeRig rig;
    // Construction alone reports the first stroke state; the matching closing state comes from the
    // destructor.
    ASSERT_EQ(rig.ops.strokeStates.size(), 1u);
    EXPECT_EQ(rig.ops.strokeStates[0], (std::vector<int>{1, 0, 0}));
    rig.add(0, 0, 10);
    // One point makes no segment, so nothing is placed yet, but the stamp has already taken over
    // the point's radius.
    EXPECT_TRUE(rig.ops.placed.empty());
    EXPECT_EQ(rig.stamp->radius(), 10.0f);
    // The segment is 10 long; a fourth stamp would fall at 11.085, past its end.
    rig.add(10, 0, 10);
    // Spacing 3.695: stamps at 0, 3.695 and 7.39, the first at the first
    // point.
    ASSERT_EQ(rig.ops.placed.size(), 3u);
    EXPECT_EQ(rig.ops.placed[0].x, 0.0f);
    EXPECT_NEAR(rig.ops.placed[1].x, 3.695f, 1e-3);
    EXPECT_NEAR(rig.ops.placed[2].x, 7.39f, 2e-3);
    // Deleted by hand so that the state sent by the destructor can be read while the recorder
    // still exists.
    delete rig.impl;
    rig.impl = nullptr;
    EXPECT_EQ(rig.ops.strokeStates.back(), (std::vector<int>{0, 0, 0}));
}

TEST(StampStrokeImpl, ValuesFollowTheRampsAlongASegment) {
    StrokeRig rig;
    rig.add(0, 0, 20, 1);
    rig.add(30, 0, 30, 0.5f);
    ASSERT_GE(rig.ops.placed.size(), 3u);
    for (const RecordingOps::Placed& p : rig.ops.placed) {
        // The segment starts at 0 and runs along x, so x / 30 is the fraction travelled. Halfway,
        // at x = 15, the radius should be 25 and the opacity 0.75.
        const float t = p.x / 30.0f;
        EXPECT_NEAR(p.radius, 20.0f + 10.0f * t, 1e-3) << p.x;
        EXPECT_NEAR(p.opacity, 1.0f - 0.5f * t, 1e-3) << p.x;
    }
}

TEST(StampStrokeImpl, AllValuesFixedKeepTheStamps) {
    CleanVariation clean;
    Hold<Stamp> stamp(new Stamp);
    stamp->setRadius(6);
    stamp->setOpacity(0.5f);
    stamp->setAspect(0.75f);
    stamp->setRotation(30);
    Stroke stroke; // all four fixed
    RecordingOps ops;
    {
        // The inner block ends the impl before the placements are checked, and the stroke, stamp
        // and recorder it points at outlive it.
        StampStrokeImpl impl(&stroke, &ops, stamp.p, new FltInterpolate2D(true), 1);
        for (float x : {0.0f, 10.0f, 25.0f}) {
            // The values differ from the stamp's in all four channels, so any that slipped through
            // a fixed flag would show up in the loop below.
            stroke.addPoint(pointAt(x, x), 90, 0.1f, 0.2f, 77);
            impl.processPoints();
        }
    }
    ASSERT_GT(ops.placed.size(), 4u);
    for (const RecordingOps::Placed& p : ops.placed) {
        EXPECT_EQ(p.radius, 6.0f);
        EXPECT_EQ(p.opacity, 0.5f);
        EXPECT_EQ(p.aspect, 0.75f);
        EXPECT_EQ(p.rotation, 30.0f);
    }
}

TEST(StampStrokeImpl, BreaksOpenAndCloseBatches) {
    StrokeRig rig;
    rig.stroke.markNextStart();
    rig.add(0, 0);
    EXPECT_EQ(rig.ops.batchDepth, 1);
    rig.add(5, 0);
    // The end mark has to go on after the point is added but before it is processed. rig.add would
    // consume the point while it was still ordinary, and the batch would stay open.
    rig.stroke.addPoint(pointAt(9, 0), 10, 1, 1, 0);
    rig.stroke.markLastEnd();
    rig.impl->processPoints();
    EXPECT_EQ(rig.ops.batchDepth, 0);
    EXPECT_EQ(rig.ops.batches, 1);
    EXPECT_EQ(rig.impl->processPoints(), 0); // nothing left
}

TEST(StampStrokeImpl, RotateToStroke) {
    // The expected angle is the direction of travel plus 270 plus the base rotation. Travel along
    // +y gives 90 + 270 = 360, and along -x 180 + 270 = 450: the sum is not wrapped back into one
    // turn.
    const struct {
        float dx, dy, base, expected;
    } cases[] = {{1, 0, 0, 270}, {1, 0, 30, 300}, {0, 1, 0, 360}, {-1, 0, 0, 450}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " base " << c.base);
        StrokeRig rig;
        // The expected angles are multiples of 3 degrees, so the quantised stamp's rounding leaves
        // them as they are.
        rig.stamp->setQuantized(true);
        setStrokeVariation(0, 0, 0, 0, 0x101); // only the low byte counts
        rig.add(0, 0, 10, 1, 1, c.base);
        rig.add(20 * c.dx, 20 * c.dy, 10, 1, 1, c.base);
        ASSERT_GT(rig.ops.placed.size(), 1u);
        for (const RecordingOps::Placed& p : rig.ops.placed)
            EXPECT_FLOAT_EQ(p.rotation, c.expected);
        delete rig.impl;
        rig.impl = nullptr;
        EXPECT_EQ(rig.stamp->rotation(), c.base); // given back at the end
    }
}

TEST(StampStrokeImpl, RotationJitterNearZeroIsZero) {
    // A jitter of 0.01 degrees: about a tenth of the draws land within 0.001
    // of 0 and become exactly 0; none stays that close without being 0.
    StrokeRig rig;
    // Set after the rig, whose construction resets the variation. The points carry rotation 0, so
    // whatever rotation is recorded is the jitter itself.
    setStrokeVariation(0, 0.01, 0, 0, 0);
    rig.add(0, 0);
    rig.add(300, 0);
    // At a spacing of 3.695, 300 pixels take about 82 stamps, enough draws for some to fall into
    // the narrow band around 0.
    ASSERT_GT(rig.ops.placed.size(), 50u);
    int zeros = 0;
    for (const RecordingOps::Placed& p : rig.ops.placed) {
        EXPECT_TRUE(p.rotation == 0.0f || std::fabs(p.rotation) >= 0.001f) << p.rotation;
        EXPECT_LE(std::fabs(p.rotation), 0.01f);
        zeros += p.rotation == 0.0f;
    }
    EXPECT_GT(zeros, 0);

    // A quantised stamp turns in steps of 3 degrees.
    StrokeRig steps;
    steps.stamp->setQuantized(true);
    setStrokeVariation(0, 40, 0, 0, 0);
    steps.add(0, 0);
    steps.add(40, 0);
    bool differs = false;
    for (const RecordingOps::Placed& p : steps.ops.placed) {
        // 42 is the first multiple of 3 not below the jitter of 40, which leaves room for rounding
        // to a whole step.
        EXPECT_LE(std::fabs(p.rotation), 42.0f);
        EXPECT_EQ(std::fmod(p.rotation, 3.0f), 0.0f);
        differs |= p.rotation != steps.ops.placed[0].rotation;
    }
    EXPECT_TRUE(differs);
}

TEST(StampStrokeImpl, JitterRepeatsForASeedAndDiffersForAnother) {
    auto run = [](uint32_t seed) {
        StrokeRig rig;
        // The rig has just seeded with 1, so the wanted seed must come after it. A new rig per run
        // also means that no stamp or stroke state carries over from one run to the next.
        seedStrokeRandomness(seed);
        setStrokeVariation(0.5, 30, 10, 10, 0);
        rig.add(0, 0, 8, 0.8f);
        rig.add(40, 10, 8, 0.8f);
        rig.add(60, 40, 12, 0.6f);
        return rig.ops.placed;
    };
    const auto a = run(7), b = run(7), c = run(8);
    // The loop indexes b by the size of a, so a mismatch has to stop the test here.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].radius, b[i].radius);
        EXPECT_EQ(a[i].opacity, b[i].opacity);
        EXPECT_EQ(a[i].rotation, b[i].rotation);
    }
    // A different number of stamps already counts as a difference. The loop runs only when the
    // sizes match, which keeps c[i] in range.
    bool differs = a.size() != c.size();
    for (size_t i = 0; !differs && i < a.size(); ++i)
        differs = a[i].x != c[i].x || a[i].radius != c[i].radius || a[i].rotation != c[i].rotation;
    EXPECT_TRUE(differs);
    // Jitter only takes away, from the value the points carried.
    for (const auto& p : a) {
        EXPECT_LE(p.opacity, 0.8f + 1e-6f);
        EXPECT_GE(p.opacity, 0.0f);
        // 12 is the largest radius among the three points, so no ramp between them goes higher;
        // the small margins absorb rounding in the ramps.
        EXPECT_LE(p.radius, 12.0f + 1e-4f);
    }
}

TEST(StampStrokeImpl, JitterOfAChannelThatDoesNotVary) {
    // The opacity never changes along the stroke: its jitter starts from
    // the carried 0.6 at every stamp, not from a stale ramp.
    StrokeRig rig;
    setStrokeVariation(0, 0, 20, 0, 0);
    // Three points with the same opacity give two segments, so the second one is checked for a
    // stale start too.
    rig.add(0, 0, 5, 0.6f);
    rig.add(30, 0, 5, 0.6f);
    rig.add(60, 0, 5, 0.6f);
    ASSERT_GT(rig.ops.placed.size(), 10u);
    float lowest = 1, highest = 0;
    for (const auto& p : rig.ops.placed) {
        lowest = std::min(lowest, p.opacity);
        highest = std::max(highest, p.opacity);
    }
    // No stamp may exceed the carried 0.6. The next two bounds show that the jitter really
    // spreads: some stamp lost more than 0.2, and some stamp kept more than half.
    EXPECT_LE(highest, 0.6f);
    EXPECT_LT(lowest, 0.4f);
    EXPECT_GT(highest, 0.3f);
}

namespace {
// The log callback is a plain function without a context argument, so its results go into globals.
// Counts pile up over the calls, while the records are replaced by those of the latest call.
std::vector<int> logCounts;
std::vector<StampLogRecord> logRecords;
void collectLog(int32_t count, const StampLogRecord* records) {
    logCounts.push_back(count);
    logRecords.assign(records, records + count);
}
} // namespace

TEST(StampStrokeImpl, StampLog) {
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        // The globals outlive a pass of the loop, so the counts of the previous pass must go
        // first.
        logCounts.clear();
        StrokeRig rig(0.1f); // the least spacing, 0.125: 4096 stamps over 512 px
        rig.impl->setStampLog(collectLog);
        rig.stamp->setRadius(1);
        // Keeps the radius at the stamp's 1. With the radius of 10 that rig.add passes, the
        // spacing would be about 0.37 and the stamp count would no longer fit.
        rig.stroke.radiusFixed = true;
        rig.add(0, 0);
        // 511.875 / 0.125 is 4095 steps, which with the stamp at the start makes 4096. The extra
        // 0.125 adds exactly one more.
        rig.add(511.875f + 0.125f * float(extra), 0);
        EXPECT_EQ(rig.ops.placed.size(), size_t(4096 + extra));
        // The full block of 4096 is delivered while the points are processed. Destruction delivers
        // the remainder, and makes no call when nothing remains.
        EXPECT_EQ(logCounts, std::vector<int>{4096});
        delete rig.impl;
        rig.impl = nullptr;
        EXPECT_EQ(logCounts, extra ? (std::vector<int>{4096, 1}) : std::vector<int>{4096});
        if (extra) {
            // The second delivery holds only the 4097th stamp, at 4096 * 0.125 = 512. Steps of
            // 0.125 are exact in a float, so the comparison can be exact.
            EXPECT_EQ(logRecords[0].x, 512.0f);
        }
    }
}

TEST(StampStrokeImpl, PointsModeAndStops) {
    StrokeRig rig;
    rig.ops.pointStamps = true;
    delete rig.impl;
    // Rebuilt after pointStamps is set, so that the new impl is constructed with the flag on.
    rig.impl = new StampStrokeImpl(&rig.stroke, &rig.ops, rig.stamp.p, new FltInterpolate2D(true), 1);
    EXPECT_TRUE(rig.impl->pointsMode());
    rig.add(0, 0);
    rig.add(10, 0);
    rig.add(12, 5);
    // One stamp for each point, the first included, and none in between at the usual spacing.
    ASSERT_EQ(rig.ops.placed.size(), 3u);
    EXPECT_EQ(rig.ops.placed[1].x, 10.0f);
    EXPECT_EQ(rig.ops.placed[2].y, 5.0f);
    // A failing placement stops the consumption there.
    rig.ops.result = 7;
    rig.stroke.addPoint(pointAt(20, 5), 10, 1, 1, 0);
    rig.stroke.addPoint(pointAt(30, 5), 10, 1, 1, 0);
    EXPECT_EQ(rig.impl->processPoints(), 7);
    // The failing point counts as consumed: three earlier ones plus this one. The fifth stays
    // waiting, and the placement's own code 7 comes back from processPoints.
    EXPECT_EQ(rig.impl->consumed, 4);
    StampStrokeImpl orphan(nullptr, nullptr, rig.stamp.p, nullptr, 1);
    EXPECT_EQ(orphan.processPoints(), -1);
}

TEST(StampStrokeImpl, SmudgeFollowsOnePixelBack) {
    StrokeRig rig;
    setSmudgeMode(1);
    rig.add(0, 0);
    rig.add(20, 0);
    ASSERT_GT(rig.ops.placed.size(), 2u);
    // The first stamp sits on the anchor; from the second on the source is
    // one pixel back along x.
    EXPECT_EQ(rig.ops.placed[0].sourceX, 0);
    EXPECT_EQ(rig.ops.placed[1].sourceX, -1);
    EXPECT_EQ(rig.ops.placed[1].sourceY, 0);
    // The offset also stays on the stamp after the last placement. It remains one pixel although
    // the stamps lie several pixels apart.
    EXPECT_EQ(rig.stamp->sourceOffsetX(), -1);
    EXPECT_EQ(rig.stamp->sourceOffsetY(), 0);
}

TEST(SpreadRandom, DrawsStayApart) {
    seedStrokeRandomness(3);
    // Starting from 0 means that the very first draw must also lie at least 8191 away from 0.
    int last = 0;
    for (int i = 0; i < 200; ++i) {
        const int r = spreadRandom();
        EXPECT_GE(std::abs(r - last), 8191);
        last = r;
    }
    seedStrokeRandomness(1);
    // rand16: the first draw is the high byte.
    EXPECT_EQ(rand16(), ((41 & 255) << 8) | (18467 & 255));
}
