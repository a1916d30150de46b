/*
 * Pins down the edge cases of the rectangle: which edges belong to it, when two rectangles
 * overlap, when one counts as empty, and how coordinates are rounded. Rectangles are given as x,
 * y, width and height. Calls that fail leave their output argument alone, so the answer has to be
 * checked before the result is used.
 */
#include "Components/UI/ktUIRectangle.h"

#include <gtest/gtest.h>

using Rect = ktUI::Rectangle;

TEST(ktUIRectangle, ContainmentIsHalfOpen) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        double x, y;
        bool inside;
    };
    const Case cases[] = {{0, 0, true},       {9.999, 9.999, true}, {10, 5, false}, {5, 10, false},
                          {-0.001, 5, false}, {5, -0.001, false},   {5, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(r.contains({c.x, c.y}), c.inside);
    }
    // The far corner lies outside: nothing contains itself or what reaches
    // its right or top edge.
    EXPECT_FALSE(r.containsRect(r));
    // Its right edge is 5 + 5 = 10, which is already outside. The next one ends at 1 + 8 = 9 and
    // fits.
    EXPECT_FALSE(r.containsRect(Rect(5, 5, 5, 1)));
    EXPECT_TRUE(r.containsRect(Rect(1, 1, 8, 8)));
    EXPECT_FALSE(r.containsRect(Rect(-1, 1, 2, 2)));
}

TEST(ktUIRectangle, IntersectionAndUnion) {
    struct Case {
        Rect a, b;
        bool overlaps;
        Rect overlap;
    };
    // Rectangles that merely touch do not overlap. In the third row the overlap runs from 9.5 to
    // the nearer edge at 10, which leaves 0.5 each way.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 10, 10}, false, {}},
        {{0, 0, 10, 10}, {0, 10, 10, 10}, false, {}},
        {{0, 0, 10, 10}, {9.5, 9.5, 1, 1}, true, {9.5, 9.5, 0.5, 0.5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
        {{-5, -5, 10, 10}, {0, 0, 10, 10}, true, {0, 0, 5, 5}},
        {{0, 0, 10, 10}, {20, 20, 1, 1}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.x() << ", " << c.b.y());
        Rect result(-7, -7, -7, -7);
        EXPECT_EQ(c.a.intersect(c.b, result), c.overlaps);
        EXPECT_EQ(result, c.overlaps ? c.overlap : Rect(-7, -7, -7, -7));
        Rect reversed;
        EXPECT_EQ(c.b.intersect(c.a, reversed), c.overlaps);
    }
    Rect both;
    // The union spans x from 0 to 25 and y from -5 to 10, hence 25 x 15. Two empty rectangles have
    // no union.
    EXPECT_TRUE(Rect(0, 0, 10, 10).unite(Rect(20, -5, 5, 5), both));
    EXPECT_EQ(both, Rect(0, -5, 25, 15));
    EXPECT_FALSE(Rect(3, 3, 0, 0).unite(Rect(3, 3, 0, 0), both));
}

TEST(ktUIRectangle, EmptyBelowTheDoubleTolerance) {
    struct Case {
        double w, h;
        bool empty;
    };
    // Both sides must be within the tolerance, whatever their sign: 0 x 5 is not empty. The limit
    // itself is outside, as -1e-12 shows.
    const Case cases[] = {{0, 0, true},  {1e-13, -1e-13, true}, {1e-11, 0, false},
                          {0, 5, false}, {5, 0, false},         {-1e-12, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(Rect(4, 4, c.w, c.h).isEmpty(), c.empty);
    }
}

TEST(ktUIRectangle, RoundingHelpers) {
    struct Case {
        double v;
        int nearest; // halves away from zero
        int halfUp;  // + 0.5, truncated
    };
    // The two helpers part on negative values: -2.4 + 0.5 = -1.9 is cut to -1, while the nearest
    // integer is -2.
    const Case cases[] = {{2.4, 2, 2},    {2.5, 3, 3},   {7.6, 8, 8}, {-2.5, -3, -2},
                          {-2.4, -2, -1}, {-0.7, -1, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(ktUI::roundToInt(c.v), c.nearest);
        EXPECT_EQ(ktUI::truncateHalfUp(c.v), c.halfUp);
    }
}
