/*
 * Checks the geometry and sampling helpers: quad transforms and bounds, fixed-point stepping, and
 * a resample table that owns its buffer. Most results are compared exactly, so the direction of
 * rounding is part of what is pinned down; the rotation alone gets a tolerance.
 */
#include "Components/PaintCore/Memory/ktQuad.h"

#include <gtest/gtest.h>

#include "Components/Base/Utility/ktMemory.h"
#include "Components/PaintCore/Memory/FixedStepper.h"
#include "Components/PaintCore/Memory/ResampleTable.h"

TEST(ktQuad, TransformsAndBounds) {
    ktQuad q(0, 0, 0, 1, 1, 1, 1, 0);
    q.translate(0.5f, 0.5f);
    ImageBox box;
    // The quad now spans 0.5 to 1.5 on both axes. Its box rounds outward to 0 and 2, which gives
    // origin 0 and size 2.
    EXPECT_EQ(*q.pixelBounds(&box), ImageBox(0, 0, 0, 2, 2, 1));
    EXPECT_EQ(q.integerBox(), box);

    ktQuad s(1, 2, 1, 4, 3, 4, 3, 2);
    s.scale(2, 0.5f);
    EXPECT_EQ(s.p[2].x, 6.0f);
    EXPECT_EQ(s.p[2].y, 2.0f);

    ktQuad r(1, 0, 1, 0, 1, 0, 1, 0);
    // Angles are in degrees and turn +x towards +y: (1, 0) becomes (0, 1).
    r.rotate(90);
    EXPECT_NEAR(r.p[0].x, 0.0f, 1e-6);
    EXPECT_NEAR(r.p[0].y, 1.0f, 1e-6);

    ktQuad tilted(0, 0, -1, 2, 3, 5, 4, 1);
    ktQuad b = tilted.boundingQuad();
    EXPECT_EQ(b.p[0].x, -1.0f);
    EXPECT_EQ(b.p[0].y, 0.0f);
    EXPECT_EQ(b.p[1].y, 5.0f);
    EXPECT_EQ(b.p[2].x, 4.0f);
    EXPECT_EQ(b.p[3].y, 0.0f);
    EXPECT_EQ(tilted.integerBox(), ImageBox(-1, 0, 0, 5, 5, 1));
}

TEST(ktQuad, Parallelograms) {
    // A rectangle with corners on the binary grid stays exact when turned
    // by 30 degrees about one corner.
    ktQuad rect(0, 0, 0, 2, 4, 2, 4, 0);
    EXPECT_TRUE(rect.isParallelogram());
    ktQuad sheared(0, 0, 1, 2, 5, 2, 4, 0);
    EXPECT_TRUE(sheared.isParallelogram());
    ktQuad moved = sheared;
    // In a parallelogram p0 + p2 equals p1 + p3; here both are (5, 2), and 0.001 more is already
    // refused.
    moved.p[2].x += 0.001f;
    EXPECT_FALSE(moved.isParallelogram());
    ktQuad kite(0, 0, 1, 2, 0, 3, -1, 2);
    EXPECT_FALSE(kite.isParallelogram());
}

TEST(FixedStepper, StepsInFixedPoint) {
    FixedStepper s;
    s.setRange(0, 0, 10, 0, 10);
    // One unit is 65535, not 65536, so ten steps give 655350 and the shift by 16 yields 9.
    EXPECT_EQ(s.stepU, 65535);
    EXPECT_EQ(s.stepV, 0);
    int32_t u = 0, v = 0;
    for (int i = 0; i < 10; ++i)
        s.advance(&u, &v);
    EXPECT_EQ(u, 10 * 65535);
    EXPECT_EQ(u >> 16, 9);
    EXPECT_EQ(s.curU, u);
    EXPECT_EQ(v, 0);

    EXPECT_EQ(FixedStepper::toFixed(1000.0f), 1000 * 65535);
    EXPECT_EQ(FixedStepper::toFixed(1000.0f) >> 16, 999);
    EXPECT_EQ(FixedStepper::toFixed(-1.0f), -65534); // toward zero after +0.5

    EdgeStepper back;
    back.setRange(4, 8, 0, 0, 4);
    // u falls by 1 per step and v by 2; -65535 + 0.5 and -131070 + 0.5 truncate to these values.
    EXPECT_EQ(back.stepU, -65534);
    EXPECT_EQ(back.stepV, -131069);
}

TEST(ResampleTable, ResetAndScale) {
    ResampleTable t;
    t.data = static_cast<int32_t*>(ktMalloc(64));
    t.dstEnd = 15;
    t.srcFrom = 3;
    t.minFilter = 2;
    t.setScale(1.0f); // unchanged: keeps the table
    EXPECT_NE(t.data, nullptr);
    // A changed scale drops the buffer and the ranges but keeps the filter setting.
    t.setScale(0.5f);
    EXPECT_EQ(t.data, nullptr);
    EXPECT_EQ(t.dstEnd, 0);
    EXPECT_EQ(t.srcFrom, 0u);
    EXPECT_EQ(t.minFilter, 2);
    EXPECT_EQ(t.scale, 0.5f);
    t.data = static_cast<int32_t*>(ktMalloc(64)); // freed by the destructor
}
