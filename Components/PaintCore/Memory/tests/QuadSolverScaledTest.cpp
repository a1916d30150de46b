#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/QuadSolver.h"

TEST(QuadSolver, ScaledMappingWithoutShapingIsThePlainMapping) {
    const ktQuad bent(5, 3, 12, 60, 95, 80, 70, 10);
    const CornerWarpSolver corner(1, 1, 1, 1, bent);
    const PerspectiveWarpSolver perspective(1, 1, 1, 1, bent);
    for (const QuadSolver* s :
         {static_cast<const QuadSolver*>(&corner), static_cast<const QuadSolver*>(&perspective)}) {
        for (float x = 20; x < 62; x += 7)
            for (float y = 20; y < 56; y += 9) {
                SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
                float px = x, py = y, sx = x, sy = y;
                ASSERT_TRUE(s->map(px, py));
                ASSERT_TRUE(s->mapScaled(sx, sy));
                EXPECT_EQ(sx, px);
                EXPECT_EQ(sy, py);
            }
    }
}

TEST(QuadSolver, ParallelogramCentreLandsMidImage) {
    // c0 (0, 0), c1 up and right, c2 = c1 + c3 - c0, c3 along x.
    const ktQuad slanted(10, 10, 30, 70, 130, 70, 110, 10);
    const float cx = (10 + 30 + 130 + 110) / 4.0f, cy = (10 + 70 + 70 + 10) / 4.0f;
    const CornerWarpSolver corner(200, 80, 1, 1, slanted);
    const PerspectiveWarpSolver perspective(200, 80, 1, 1, slanted);
    for (const QuadSolver* s :
         {static_cast<const QuadSolver*>(&corner), static_cast<const QuadSolver*>(&perspective)}) {
        float x = cx, y = cy;
        ASSERT_TRUE(s->mapScaled(x, y));
        EXPECT_NEAR(x, 100.0f, 1e-3);
        EXPECT_NEAR(y, 40.0f, 1e-3);
    }
}

TEST(QuadSolver, PointsWithoutASourceAreDroppedNotNaN) {
    // Left of c0-c1 the first coordinate is negative: a square root of it
    // has no value, so the point has no source and stays as it was.
    const ktQuad square(0, 0, 0, 10, 10, 10, 10, 0);
    const CornerWarpSolver corner(10, 10, 0.5, 0.5, square);
    const PerspectiveWarpSolver perspective(10, 10, 0.5, 0.5, square);
    for (const QuadSolver* s :
         {static_cast<const QuadSolver*>(&corner), static_cast<const QuadSolver*>(&perspective)}) {
        float x = -3, y = 5;
        EXPECT_FALSE(s->mapScaled(x, y));
        EXPECT_EQ(x, -3.0f);
        EXPECT_EQ(y, 5.0f);
        // Inside, the exponent shapes the unit coordinate before the scale.
        x = 2.5f;
        y = 5;
        ASSERT_TRUE(s->mapScaled(x, y));
        EXPECT_NEAR(x, 5.0f, 1e-4);
        EXPECT_NEAR(y, 10.0f * std::sqrt(0.5f), 1e-4);
    }
}
