/*
 * Pins the random generator to a fixed sequence, both as an object and through the shared
 * functions, so that a given seed replays the same numbers.
 */
#include "Components/PaintCore/Memory/PaintCoreRandom.h"

#include <gtest/gtest.h>

TEST(PaintCoreRandom, ReplaysTheClassicSequenceFromASeed) {
    PaintCoreRandom r(1);
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t v : expected)
        EXPECT_EQ(r.next(), v);
    r.seed(1);
    EXPECT_EQ(r.next(), 41);
    PaintCoreRandom other(12345);
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = other.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, PaintCoreRandom::kMax);
    }
}

TEST(PaintCoreRandom, TheSharedGeneratorReplaysAfterASeed) {
    seedPaintCoreRand(1);
    EXPECT_EQ(paintCoreRand(), 41);
    EXPECT_EQ(paintCoreRand(), 18467);
    // Seeding again restarts the sequence instead of continuing with 6334.
    seedPaintCoreRand(1);
    EXPECT_EQ(paintCoreRand(), 41);
}
