/*
 * Checks polygon clipping and the point-in-polygon test, one table of cases for each. A clipped
 * outline is judged first by its area, which does not depend on the corner it starts at; where the
 * corner order matters too, the points are compared as text. Every row runs under a trace, so a
 * failure names the row it came from.
 */
#include "Application/Tools/RectClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Polygon = std::vector<TpViewPoint>;

// Rounds to whole tenths, so small float errors do not break a text comparison: 9.99999 and 10
// both give 100.
std::string describe(const Polygon& polygon) {
    std::string out;
    for (const TpViewPoint& p : polygon)
        out += "(" + std::to_string(int(std::lround(p.x * 10))) + "," +
               std::to_string(int(std::lround(p.y * 10))) + ")";
    return out;
}

// Shoelace sum: the cross products of the edges, halved. The modulo joins the last point to the
// first, and the absolute value makes the winding direction irrelevant. For (5,2) (10,2) (10,8)
// (5,8) the terms are -10, 60, 40 and -30, so the area is 30. An empty polygon skips the loop and
// gives 0.
float area(const Polygon& polygon) {
    float twice = 0.0f;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const TpViewPoint& a = polygon[i];
        const TpViewPoint& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2.0f;
}

} // namespace

// Clipped against the rectangle (0, 0, 10, 10). Coordinates in the
// descriptions are tenths.
TEST(RectClipper, ClipsClosedPolygonsToTheRectangle) {
    struct Case {
        const char* name;
        Polygon polygon;
        float area;
        const char* exact; // null: only the area is checked
    };
    // The cut triangle is 4 wide at y = 10 and 5 high, so its area is 10. The diamond leaves a
    // right triangle with two sides of 5, so 12.5.
    const Case cases[] = {
        {"inside stays as it is",
         {{2, 2}, {8, 2}, {8, 8}, {2, 8}},
         36.0f,
         "(20,20)(80,20)(80,80)(20,80)"},
        {"on the edges counts as inside", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100.0f, nullptr},
        {"over the right edge",
         {{5, 2}, {15, 2}, {15, 8}, {5, 8}},
         30.0f,
         "(50,20)(100,20)(100,80)(50,80)"},
        {"over every edge", {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}, 100.0f, nullptr},
        {"a triangle cut by the top edge", {{5, 5}, {9, 15}, {1, 15}}, 10.0f, nullptr},
        {"a diamond around the rectangle's corner",
         {{10, 5}, {15, 10}, {10, 15}, {5, 10}},
         12.5f,
         nullptr},
        {"wholly outside", {{20, 20}, {30, 20}, {30, 30}}, 0.0f, ""},
        {"empty", {}, 0.0f, ""},
    };
    RectClipper clipper;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A point kept from before the call would fail the range checks below.
        Polygon out = {{99, 99}}; // emptied first
        clipper.clip(c.polygon, 0, 0, 10, 10, out);
        EXPECT_NEAR(area(out), c.area, 1e-4f) << describe(out);
        if (c.exact) {
            EXPECT_EQ(describe(out), c.exact);
        }
        // The area alone would not notice an outline of the right size in the wrong place.
        for (const TpViewPoint& p : out) {
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LE(p.x, 10.0f);
            EXPECT_GE(p.y, 0.0f);
            EXPECT_LE(p.y, 10.0f);
        }
    }
}

// Points at x = 10 or y = 10 belong to the square, points at x = 0 or y = 0 do not; (0.01, 0.01)
// is already inside.
TEST(RectClipper, PointInPolygonKeepsTheRightAndTopEdges) {
    const Polygon square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // A square turned by 45 degrees about (5, 5).
    const Polygon diamond = {{5, -2.0711f}, {12.0711f, 5}, {5, 12.0711f}, {-2.0711f, 5}};
    struct Case {
        const Polygon* polygon;
        TpViewPoint p;
        bool inside;
    };
    // The diamond holds the points whose x and y distances from (5, 5) add up to at most about
    // 7.07: (1, 8) gives 7 and is inside, (10, 10) gives 10 and is outside.
    const Case cases[] = {
        {&square, {5, 5}, true},         {&square, {10, 5}, true},  {&square, {5, 10}, true},
        {&square, {0, 5}, false},        {&square, {5, 0}, false},  {&square, {10, 10}, true},
        {&square, {0.01f, 0.01f}, true}, {&square, {11, 5}, false}, {&square, {5, -1}, false},
        {&square, {5, 10.01f}, false},   {&diamond, {5, 5}, true},  {&diamond, {11, 5}, true},
        {&diamond, {10, 10}, false},     {&diamond, {0, 0}, false}, {&diamond, {1, 8}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        EXPECT_EQ(pointInPolygon(*c.polygon, c.p), c.inside);
    }
    EXPECT_FALSE(pointInPolygon({}, {0, 0}));
}
