/*
 * Checks how a run of packed pixels is judged and repaired when colours exceed their alpha. The
 * scan reduces a run to one code from 0 to 3; the repair returns the same code and rewrites the
 * run in place with one fix for the whole run, so the two tables here must agree. The single-pixel
 * fixes are checked on their own with values that the repair table uses again. The last test
 * covers a separate counter of open paint batches, which must start and end at zero.
 */
#include "Components/PaintCore/Pixel/PremultipliedAlpha.h"

#include <gtest/gtest.h>

#include <vector>

#include "Components/PaintCore/Pixel/PaintBatchDepth.h"

using namespace Pixel;

namespace {

// Red sits in the lowest byte and alpha in the highest: pixel(200, 100, 0, 0) is 0xc8000064.
// Nothing is masked, so an argument above 255 would spill into the next channel.
constexpr uint32_t pixel(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (b << 16) | (g << 8) | r;
}

} // namespace

TEST(PremultipliedAlpha, ScanClassifiesBySizeOfExcessAndAlpha) {
    struct Case {
        const char* name;
        std::vector<uint32_t> run;
        int expected;
    };
    const Case cases[] = {
        {"empty run", {}, 0},
        {"opaque with any colours", {pixel(255, 255, 255, 255), pixel(255, 0, 7, 200)}, 0},
        {"excess of one", {pixel(2, 3, 3, 3)}, 1},
        {"excess of two", {pixel(10, 0, 12, 0)}, 1},
        {"excess of three", {pixel(10, 0, 13, 0)}, 2},
        {"red far above alpha 16", {pixel(16, 255, 0, 0)}, 2},
        {"colour with alpha 0", {pixel(0, 16, 0, 0)}, 3},
        // The largest alpha counts over all pixels, valid ones too.
        {"alpha 0 beside a valid pixel", {pixel(0, 16, 0, 0), pixel(9, 1, 1, 1)}, 2},
        {"slight and large excess", {pixel(2, 3, 3, 3), pixel(0, 0, 0, 90)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scanPremultipliedAlpha(c.run.data(), static_cast<int>(c.run.size())), c.expected);
    }
}

TEST(PremultipliedAlpha, PerPixelRepairs) {
    // 100 * 200 / 255 is 78.4, stored as 78, and alpha itself stays as it was.
    EXPECT_EQ(premultiplyByAlpha(pixel(200, 100, 0, 0)), pixel(200, 78, 0, 0));
    EXPECT_EQ(premultiplyByAlpha(pixel(128, 128, 128, 128)), pixel(128, 64, 64, 64));
    EXPECT_EQ(premultiplyByAlpha(pixel(255, 255, 1, 0)), pixel(255, 255, 1, 0));
    EXPECT_EQ(raiseAlphaToMax(pixel(2, 3, 5, 4)), pixel(5, 3, 5, 4));
    EXPECT_EQ(raiseAlphaToMax(pixel(9, 3, 5, 4)), pixel(9, 3, 5, 4));
    EXPECT_EQ(makeOpaque(pixel(0, 16, 0, 3)), pixel(255, 16, 0, 3));
}

TEST(PremultipliedAlpha, RepairAppliesTheFixForTheScanToEveryPixel) {
    struct Case {
        const char* name;
        std::vector<uint32_t> run;
        std::vector<uint32_t> repaired;
        int problem;
    };
    const Case cases[] = {
        {"valid run untouched", {pixel(7, 1, 2, 3)}, {pixel(7, 1, 2, 3)}, 0},
        {"slight excess raises alpha",
         {pixel(2, 3, 3, 3), pixel(9, 1, 1, 1)},
         {pixel(3, 3, 3, 3), pixel(9, 1, 1, 1)},
         1},
        // Every pixel is multiplied, the valid ones too.
        {"unmultiplied run is multiplied",
         {pixel(16, 255, 0, 0), pixel(200, 100, 0, 0), pixel(128, 128, 128, 128)},
         {pixel(16, 16, 0, 0), pixel(200, 78, 0, 0), pixel(128, 64, 64, 64)},
         2},
        {"no alpha made opaque",
         {pixel(0, 16, 0, 0), pixel(0, 0, 0, 0)},
         {pixel(255, 16, 0, 0), pixel(255, 0, 0, 0)},
         3},
    };
    // Copied per case because the repair writes into the run while the table is const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(repairPremultipliedAlpha(c.run.data(), static_cast<int>(c.run.size())),
                  c.problem);
        EXPECT_EQ(c.run, c.repaired);
    }
}

TEST(PaintBatchDepth, CountsOpenBatchesAndNeverGoesBelowZero) {
    ASSERT_EQ(getPaintBatchDepth(), 0);
    raisePaintBatchDepth();
    raisePaintBatchDepth();
    EXPECT_EQ(getPaintBatchDepth(), 2);
    // Going from 1 to 0 still returns false; true comes back only when the depth was already 0.
    EXPECT_FALSE(lowerPaintBatchDepth());
    EXPECT_FALSE(lowerPaintBatchDepth());
    EXPECT_EQ(getPaintBatchDepth(), 0);
    EXPECT_TRUE(lowerPaintBatchDepth());
    EXPECT_EQ(getPaintBatchDepth(), 0);
}
