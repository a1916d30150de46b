/*
 * Feeds stroke samples to a clipper one by one and compares the points it hands out with the
 * expected path. The clipper remembers the previous sample and the last point handed out, so one
 * call may give no point, one, or several: a cut, corners passed on the way round, and the sample
 * itself. The tests share a rectangle whose grown edges lie at x = -10 and 110 and y = -10 and 60.
 */
#include "Components/PaintCore/Manager/StrokeClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

struct Pos {
    float x, y;
};

StrokeSample sample(float x, float y, float radius = 4) {
    StrokeSample s;
    s.x = x;
    s.y = y;
    s.radius = radius;
    s.opacity = 1;
    s.aspect = 1;
    return s;
}

/// The rectangle (0, 0)-(100, 50) grown by 10: (-10, -10)-(110, 60).
StrokeClipper clipper() {
    StrokeClipper c;
    c.begin(0, 0, 100, 50, 10);
    return c;
}

// Flattens the output of successive calls into one path. The clipper comes in by reference because
// its state must carry over from sample to sample.
std::vector<Pos> feed(StrokeClipper& c, const std::vector<Pos>& in) {
    std::vector<Pos> out;
    for (const Pos& p : in) {
        // One call writes at most kMaxOut points, so the buffer needs that much room even though a
        // single sample goes in.
        StrokeSample got[StrokeClipper::kMaxOut];
        const int n = c.add(sample(p.x, p.y), got);
        for (int i = 0; i < n; ++i)
            out.push_back({got[i].x, got[i].y});
    }
    return out;
}

} // namespace

TEST(StrokeClipper, PathsAreCutToTheRectangleAndRoundItOutside) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    // The shorter way round, worked out: from (-10, 40) to (110, 45) past y = 60 takes 20 + 120 +
    // 15 = 155, past y = -10 it takes 50 + 120 + 55 = 225, so the corners at y = 60 are expected.
    // Coordinates such as 1e30 test precision: a cut computed by stepping back from the far end
    // would lose the rectangle's small coordinates to rounding.
    const struct {
        const char* what;
        std::vector<Pos> in;
        std::vector<Pos> out;
    } cases[] = {
        {"inside: as given", {{1, 2}, {50, 20}, {99, 49}}, {{1, 2}, {50, 20}, {99, 49}}},
        {"positions that are no number are refused",
         {{1, 2}, {nan, 5}, {inf, 5}, {5, -inf}, {50, 20}},
         {{1, 2}, {50, 20}}},
        {"a far sample gives the point of exit", {{10, 20}, {1e8f, 20}}, {{10, 20}, {110, 20}}},
        {"out and back on the same side",
         {{10, 20}, {1e30f, 20}, {50, 30}},
         {{10, 20}, {110, 20}, {110, 30}, {50, 30}}},
        {"out at the right, back at the top: round the corner",
         {{50, 20}, {1e9f, 20}, {50, 1e9f}, {50, 30}},
         {{50, 20}, {110, 20}, {110, 60}, {50, 60}, {50, 30}}},
        {"out at the left, back at the right: the shorter way round, past two corners",
         {{50, 40}, {-1e9f, 40}, {-1e9f, 1e9f}, {1e9f, 1e9f}, {1e9f, 45}, {50, 45}},
         {{50, 40}, {-10, 40}, {-10, 60}, {110, 60}, {110, 45}, {50, 45}}},
        {"out far, back through the rectangle, out again nearer",
         {{10, 10}, {1e30f, 10}, {-2097152, 1e-38f}},
         {{10, 10}, {110, 10}, {110, 0}, {-10, 0}}},
        {"wholly outside: nothing", {{-1e9f, -1e9f}, {1e9f, -1e9f}, {1e9f, -20}}, {}},
        {"starting outside: the first point in is where the path enters",
         {{-1e9f, 20}, {1e9f, 20}},
         {{-10, 20}, {110, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StrokeClipper clip = clipper();
        const std::vector<Pos> got = feed(clip, c.in);
        // Stops the case on a wrong count, because the loop below indexes the expected points by
        // the position in the result.
        ASSERT_EQ(got.size(), c.out.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.out[i].x, 1e-3) << i;
            EXPECT_NEAR(got[i].y, c.out[i].y, 1e-3) << i;
        }
    }
}

TEST(StrokeClipper, ValuesAtACutAreTakenAlongTheSegment) {
    StrokeClipper clip = clipper();
    StrokeSample out[StrokeClipper::kMaxOut];
    ASSERT_EQ(clip.add(sample(10, 20, 2), out), 1);
    StrokeSample far = sample(210, 20, 12);
    far.opacity = 0;
    ASSERT_EQ(clip.add(far, out), 1);
    // The exit at x = 110 lies half way.
    EXPECT_FLOAT_EQ(out[0].x, 110);
    // The cut is at (110 - 10) / (210 - 10) = 0.5 of the segment, so the radius is 2 + 0.5 * (12 -
    // 2) = 7 and the opacity falls from 1 to 0.5.
    EXPECT_FLOAT_EQ(out[0].radius, 7);
    EXPECT_FLOAT_EQ(out[0].opacity, 0.5f);
}

TEST(StrokeClipper, TheLastPointHandedOutOutlivesItsStroke) {
    StrokeClipper clip = clipper();
    StrokeSample out[StrokeClipper::kMaxOut];
    float x = -1, y = -1;
    // Beginning a stroke does not supply a point; there is none until a sample has produced
    // output.
    EXPECT_FALSE(clip.lastOutput(&x, &y));
    ASSERT_EQ(clip.add(sample(10, 20, 2), out), 1);
    ASSERT_TRUE(clip.lastOutput(&x, &y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10.0f, 20.0f));
    ASSERT_EQ(clip.add(sample(210, 20, 2), out), 1);
    // A refused sample, a segment wholly outside and a new stroke keep the
    // exit point.
    EXPECT_EQ(clip.add(sample(std::nanf(""), 20, 2), out), 0);
    EXPECT_FALSE(StrokeClipper::hasPosition(sample(std::nanf(""), 20, 2)));
    EXPECT_FALSE(StrokeClipper::hasPosition(sample(5, std::numeric_limits<float>::infinity(), 2)));
    // Both ends of this segment have x = 210, right of the edge at 110, so nothing is handed out.
    EXPECT_EQ(clip.add(sample(210, 90, 2), out), 0);
    clip.begin(0, 0, 100, 100, 10);
    ASSERT_TRUE(clip.lastOutput(&x, &y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(110.0f, 20.0f));
}
