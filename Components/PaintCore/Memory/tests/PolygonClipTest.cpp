/*
 * Clips polygons to the square from 0 to 10 and checks point count, area and bounds of the result.
 * Areas are compared without their sign; a separate test covers the order of the points.
 */
#include "Components/PaintCore/Memory/PolygonClip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sums the cross products of neighbouring points and halves them. The sign depends on the winding,
// and the modulo joins the last point to the first.
float areaOf(const std::vector<PolygonPoint>& p) {
    float twice = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) {
        const PolygonPoint& a = p[i];
        const PolygonPoint& b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2.0f;
}

} // namespace

TEST(PolygonClip, CasesAgainstTheRectangle) {
    struct Case {
        const char* name;
        std::vector<PolygonPoint> polygon;
        size_t points;
        float area;
    };
    // The rectangle is (0, 0) to (10, 10).
    const std::vector<Case> cases = {
        {"inside stays whole", {{1, 1}, {5, 1}, {5, 5}, {1, 5}}, 4, 16},
        {"covering becomes the rectangle", {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}, 4, 100},
        {"corner overlap", {{5, 5}, {20, 5}, {20, 20}, {5, 20}}, 4, 25},
        {"triangle across two edges", {{5, -5}, {15, 5}, {5, 5}}, 4, 25},
        {"missing", {{20, 20}, {30, 20}, {30, 30}}, 0, 0},
        {"a diamond cut on four sides", {{5, -3}, {13, 5}, {5, 13}, {-3, 5}}, 8, 92},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stray point shows that old contents of the output are discarded.
        std::vector<PolygonPoint> out = {{99, 99}};
        clipPolygonToRect(c.polygon, 0, 0, 10, 10, out);
        EXPECT_EQ(out.size(), c.points);
        EXPECT_NEAR(std::abs(areaOf(out)), c.area, 1e-3);
        for (const PolygonPoint& p : out) {
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LE(p.x, 10.0f);
            EXPECT_GE(p.y, 0.0f);
            EXPECT_LE(p.y, 10.0f);
        }
    }
}

TEST(PolygonClip, KeepsTheOrder) {
    std::vector<PolygonPoint> out;
    clipPolygonToRect({{2, 2}, {8, 2}, {8, 8}, {2, 8}}, 0, 0, 10, 10, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].x, 2.0f);
    EXPECT_EQ(out[1].x, 8.0f);
    EXPECT_EQ(out[2].y, 8.0f);
    clipPolygonToRect({}, 0, 0, 10, 10, out);
    EXPECT_TRUE(out.empty());
}
