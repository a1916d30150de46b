// The soft-edged flood fill, the exact-colour span fill and the tile
// cursor they read and write through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Manager/FloodFillOperation.h"
#include "Components/PaintCore/Manager/PaintCoreDiagnostics.h"
#include "Components/PaintCore/Manager/SketchFloodFillOperation.h"
#include "Components/PaintCore/Manager/TilePixelCursor.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/SmartPage.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "ManagerTestSupport.h"

using managertest::fillBox;
using managertest::pixelAt;

namespace {

constexpr uint32_t kFillBlack = 0xFF000000u;
constexpr uint32_t kFillWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed100 = 0xFF000064u; // distance 100 from opaque black

ilImageRef colourImage(const ImageBox& data, uint32_t value) {
    ilImageRef image(new ilSmartImage(zeroPixelRGBA));
    fillBox(image.get(), data, value);
    return image;
}

ilImageRef greyImage() {
    return ilImageRef(new ilSmartImage(zeroPixelGrey));
}

ImageBox areaBox(int32_t x, int32_t y, int32_t w, int32_t h) {
    return ImageBox(x, y, 0, w, h, 1);
}

int32_t maskAt(const SketchFloodFillOperation& op, int32_t x, int32_t y) {
    return int32_t(pixelAt(op.mask(), x, y));
}

/// Captures what the paint core prints while it lives.
struct PrintCapture {
    PrintCapture() { previous = setPaintCorePrintSink(&sink, this); }
    ~PrintCapture() { setPaintCorePrintSink(previous, nullptr); }
    static void sink(const char* text, void* context) {
        static_cast<PrintCapture*>(context)->text += text;
    }
    std::string text;
    PaintCorePrintSink previous = nullptr;
};

/// A fill over an image whose data and canvas are the same box.
std::unique_ptr<SketchFloodFillOperation> fillOver(ilImage* image, const ImageBox& canvas,
                                                   int32_t x, int32_t y, float tolerance = 0,
                                                   bool forceBasic = false) {
    auto op = std::make_unique<SketchFloodFillOperation>(canvas, imageDataBounds(image), 0, 0,
                                                         false, false, forceBasic);
    op->fill(x, y, tolerance, image);
    return op;
}

} // namespace

// ---------------------------------------------------------------------------
// Tile cursor

TEST(TilePixelCursor, ReadsAcrossTileBordersAndNegativeCoordinates) {
    ilImageRef image = greyImage();
    for (int32_t y : {-129, -128, -1, 0, 127, 128}) {
        for (int32_t x : {-200, -129, -128, -1, 0, 127, 128, 255, 256}) {
            const uint8_t v = uint8_t((x * 7 + y * 13) & 0xFF);
            image->fillRegion(x, y, 0, 1, 1, 1, &v, nullptr, nullptr);
        }
    }
    TilePixelCursor cursor(image.get());
    for (int32_t y : {-129, -128, -1, 0, 127, 128}) {
        for (int32_t x : {-200, -129, -128, -1, 0, 127, 128, 255, 256}) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            EXPECT_EQ(*cursor.pixel(x, y), uint8_t((x * 7 + y * 13) & 0xFF));
        }
    }
}

TEST(TilePixelCursor, StepsAcrossATileEdgeBothWays) {
    ilImageRef image = colourImage(areaBox(120, 5, 20, 1), 0);
    for (int32_t x = 120; x < 140; ++x)
        fillBox(image.get(), areaBox(x, 5, 1, 1), 0xFF000000u | uint32_t(x));
    TilePixelCursor cursor(image.get(), 0, 0, true);
    EXPECT_EQ(TilePixelCursor::loadWord(cursor.pixel(126, 5)), 0xFF000000u | 126u);
    EXPECT_EQ(TilePixelCursor::loadWord(cursor.next()), 0xFF000000u | 127u);
    EXPECT_EQ(TilePixelCursor::loadWord(cursor.next()), 0xFF000000u | 128u);
    EXPECT_EQ(TilePixelCursor::loadWord(cursor.next()), 0xFF000000u | 129u);
    EXPECT_EQ(TilePixelCursor::loadWord(cursor.previous()), 0xFF000000u | 128u);
    EXPECT_EQ(TilePixelCursor::loadWord(cursor.previous()), 0xFF000000u | 127u);
    // Writes land in the image.
    TilePixelCursor::storeWord(cursor.pixel(128, 5), 0x11223344u);
    cursor.invalidate();
    EXPECT_EQ(pixelAt(image.get(), 128, 5), 0x11223344u);
}

TEST(TilePixelCursor, TheThirtyThirdTileReplacesTheSlotBeforeTheCurrentOne) {
    ilImageRef image = greyImage();
    TilePixelCursor cursor(image.get());
    for (int32_t i = 0; i < TilePixelCursor::kSlots; ++i)
        cursor.pixel(i * 128 + 3, 7);
    EXPECT_EQ(cursor.currentSlot(), 0);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(cursor.slotOrigin(31, &x, &y));
    EXPECT_EQ(x, 0); // the first tile went into the slot before slot 0
    cursor.pixel(32 * 128, 0);
    EXPECT_EQ(cursor.currentSlot(), 31);
    ASSERT_TRUE(cursor.slotOrigin(31, &x, &y));
    EXPECT_EQ(x, 32 * 128);
    // A tile still held is found again without a load.
    cursor.pixel(5 * 128, 0);
    ASSERT_TRUE(cursor.slotOrigin(cursor.currentSlot(), &x, &y));
    EXPECT_EQ(x, 5 * 128);
    cursor.invalidate();
    EXPECT_FALSE(cursor.slotOrigin(31, &x, &y));
    EXPECT_EQ(cursor.currentSlot(), 0);
}

// ---------------------------------------------------------------------------
// Soft-edged fill

TEST(SketchFloodFillOperation, DistancesGiveTheFringeValues) {
    const struct {
        int32_t distance, value;
    } cases[] = {{1, 254},  {2, 253}, {10, 245}, {50, 205}, {100, 154}, {128, 126},
                 {200, 54}, {250, 4}, {253, 1},  {254, 1},  {255, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(SketchFloodFillOperation::fringeValue(c.distance), c.value);
    }
    // The colour counts by the seed's alpha, capped at 255; alpha counts
    // whole.
    EXPECT_EQ(SketchFloodFillOperation::distance(kFillBlack, kFillWhite, false), 255);
    EXPECT_EQ(SketchFloodFillOperation::distance(kFillBlack, kRed100, false), 100);
    EXPECT_EQ(SketchFloodFillOperation::distance(0x80000000u, 0x80000064u, false), 50);
    EXPECT_EQ(SketchFloodFillOperation::distance(0x00000000u, 0x30FFFFFFu, false), 0x30);
    EXPECT_EQ(SketchFloodFillOperation::distance(200, 50, true), 150);
}

TEST(SketchFloodFillOperation, AHardEdgeGetsExactlyOneFringePixel) {
    for (uint32_t other : {kRed100, kFillWhite}) {
        SCOPED_TRACE(other);
        const int32_t expected = other == kFillWhite ? 1 : 154;
        ilImageRef image = colourImage(areaBox(0, 0, 40, 20), other);
        fillBox(image.get(), areaBox(10, 5, 10, 10), kFillBlack);
        auto op = fillOver(image.get(), areaBox(0, 0, 40, 20), 12, 8);
        for (int32_t y = 5; y < 15; ++y) {
            for (int32_t x = 10; x < 20; ++x)
                ASSERT_EQ(maskAt(*op, x, y), 255);
            EXPECT_EQ(maskAt(*op, 9, y), expected);
            EXPECT_EQ(maskAt(*op, 20, y), expected);
            EXPECT_EQ(maskAt(*op, 8, y), 0);
            EXPECT_EQ(maskAt(*op, 21, y), 0);
        }
        for (int32_t x = 10; x < 20; ++x) {
            EXPECT_EQ(maskAt(*op, x, 4), expected);
            EXPECT_EQ(maskAt(*op, x, 15), expected);
            EXPECT_EQ(maskAt(*op, x, 3), 0);
        }
        EXPECT_EQ(maskAt(*op, 9, 4), 0); // corners are not reached
        EXPECT_FALSE(op->usedBasicFill());
        // The extent's last column and row lie outside the box.
        const ImageBox b = op->getBounds();
        EXPECT_EQ(b.x, 9);
        EXPECT_EQ(b.y, 4);
        EXPECT_EQ(b.nx, 11);
        EXPECT_EQ(b.ny, 11);
    }
}

TEST(SketchFloodFillOperation, RunsAcrossASoftEdgeWhileTheDistanceGrows) {
    ilImageRef image = colourImage(areaBox(0, 0, 30, 3), kFillBlack);
    const uint32_t reds[] = {1, 10, 100, 100, 50, 100};
    for (int32_t i = 0; i < 6; ++i)
        fillBox(image.get(), areaBox(10 + i, 0, 1, 3), 0xFF000000u | reds[i]);
    auto op = fillOver(image.get(), areaBox(0, 0, 30, 3), 2, 1);
    for (int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(maskAt(*op, x, 1), 255);
    EXPECT_EQ(maskAt(*op, 10, 1), 254);
    EXPECT_EQ(maskAt(*op, 11, 1), 245);
    EXPECT_EQ(maskAt(*op, 12, 1), 154);
    EXPECT_EQ(maskAt(*op, 13, 1), 0); // the distance stopped growing
    EXPECT_EQ(maskAt(*op, 14, 1), 0);
    EXPECT_EQ(maskAt(*op, 15, 1), 0);
}

TEST(SketchFloodFillOperation, FromATransparentSeedOnlyAlphaCounts) {
    ilImageRef image = colourImage(areaBox(0, 0, 20, 4), 0x000000C8u); // colour without alpha
    fillBox(image.get(), areaBox(0, 0, 5, 4), 0);
    fillBox(image.get(), areaBox(12, 0, 8, 4), 0x32000000u); // alpha 50
    auto op = fillOver(image.get(), areaBox(0, 0, 20, 4), 1, 1);
    EXPECT_EQ(maskAt(*op, 3, 1), 255);
    EXPECT_EQ(maskAt(*op, 8, 1), 255); // the colour is not looked at
    EXPECT_EQ(maskAt(*op, 12, 1), 205);
    EXPECT_EQ(maskAt(*op, 13, 1), 0);
}

TEST(SketchFloodFillOperation, AFillReachingTheMarginIsExtendedToTheCanvas) {
    ilImageRef image = colourImage(areaBox(10, 10, 10, 10), kFillBlack);
    auto op = fillOver(image.get(), areaBox(0, 0, 300, 200), 0, 0);
    const ImageBox b = op->getBounds();
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.nx, 300);
    EXPECT_EQ(b.ny, 200);
    EXPECT_EQ(maskAt(*op, 0, 0), 255);
    EXPECT_EQ(maskAt(*op, 250, 150), 255);
    EXPECT_EQ(maskAt(*op, 9, 15), 255);
    EXPECT_EQ(maskAt(*op, 10, 15), 1); // the square's edge: the fringe
    EXPECT_EQ(maskAt(*op, 15, 15), 0);
}

TEST(SketchFloodFillOperation, ASeedOffTheCanvasFillsNothing) {
    ilImageRef image = colourImage(areaBox(0, 0, 10, 10), kFillBlack);
    auto op = fillOver(image.get(), areaBox(0, 0, 10, 10), 11, 3);
    EXPECT_TRUE(op->getBounds().isEmpty());
    ilImageRef target = colourImage(areaBox(0, 0, 10, 10), kFillBlack);
    op->applyFill(ktColor(1, 0, 0, 1), target.get());
    EXPECT_EQ(pixelAt(target.get(), 3, 3), kFillBlack);
}

namespace {

/// Black with white dots (two spikes each, one per direction) and a
/// vertical white bar of three pixels (three row spikes).
ilImageRef spikyImage(int32_t dots, bool bar) {
    ilImageRef image = colourImage(areaBox(0, 0, 64, 40), kFillBlack);
    for (int32_t i = 0; i < dots; ++i)
        fillBox(image.get(), areaBox(3 + 6 * (i % 10), 3 + 6 * (i / 10), 1, 1), kFillWhite);
    if (bar)
        fillBox(image.get(), areaBox(40, 30, 1, 3), kFillWhite);
    return image;
}

} // namespace

TEST(SketchFloodFillOperation, FortyOneSpikesRevertToTheBasicFill) {
    {
        PrintCapture printed;
        auto op = fillOver(spikyImage(20, false).get(), areaBox(0, 0, 64, 40), 1, 1);
        EXPECT_FALSE(op->usedBasicFill());
        EXPECT_EQ(printed.text, "");
        EXPECT_EQ(maskAt(*op, 3, 3), 1);
    }
    PrintCapture printed;
    ilImageRef image = spikyImage(19, true);
    auto op = fillOver(image.get(), areaBox(0, 0, 64, 40), 1, 1);
    EXPECT_TRUE(op->usedBasicFill());
    EXPECT_EQ(printed.text, "Reverting to BasicFill!\n");
    // Binarised, the holes of the dots and the bar closed by the ramps
    // across them, then blurred: the inside is full.
    EXPECT_EQ(maskAt(*op, 30, 20), 255);
    EXPECT_EQ(maskAt(*op, 3, 3), 255);
    EXPECT_EQ(maskAt(*op, 40, 31), 255);
    // The fringe outside the data (distance 255) is dropped.
    EXPECT_EQ(maskAt(*op, -1, 20), 0);
}

TEST(SketchFloodFillOperation, ForcedBasicFillRampsAStaircaseEdge) {
    PrintCapture printed;
    // A staircase: the black region's right edge steps by a pixel per row.
    ilImageRef image = colourImage(areaBox(0, 0, 24, 12), kFillWhite);
    for (int32_t y = 0; y < 12; ++y)
        fillBox(image.get(), areaBox(0, y, 6 + y, 1), kFillBlack);
    auto op = fillOver(image.get(), areaBox(0, 0, 24, 12), 1, 1, 0, true);
    EXPECT_TRUE(op->usedBasicFill());
    EXPECT_EQ(printed.text, "Reverting to BasicFill!\n");
    EXPECT_EQ(maskAt(*op, 1, 6), 255);
    // Outside the region only the ramps and the blur reach.
    EXPECT_EQ(maskAt(*op, 22, 2), 0);
    const int32_t edge = maskAt(*op, 12, 6);
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
}

TEST(SketchFloodFillOperation, AtToleranceZeroTheFullPixelsAreThePlainSpanFillsRegion) {
    std::mt19937 random(31);
    const uint32_t colours[] = {kFillBlack, kFillWhite, kRed100};
    ilImageRef image = colourImage(areaBox(0, 0, 48, 48), kFillBlack);
    for (int32_t by = 0; by < 12; ++by)
        for (int32_t bx = 0; bx < 12; ++bx)
            fillBox(image.get(), areaBox(bx * 4, by * 4, 4, 4), colours[random() % 3]);
    for (int32_t seed = 0; seed < 4; ++seed) {
        const int32_t sx = int32_t(random() % 48), sy = int32_t(random() % 48);
        SCOPED_TRACE(testing::Message() << sx << ", " << sy);
        auto soft = fillOver(image.get(), areaBox(0, 0, 48, 48), sx, sy);
        ilImageRef region = greyImage();
        FloodFillOperation plain(image.get(), region.get(), 0, 0, 0.0f, 0xFF000000u);
        plain.fill(sx, sy, 0, 0, 47, 47, false);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x)
                ASSERT_EQ(maskAt(*soft, x, y) == 255, pixelAt(region.get(), x, y) == 255)
                    << x << ", " << y;
    }
}

TEST(SketchFloodFillOperation, ApplyFillReplacesTheSeedsShareInTheFringe) {
    ilImageRef image = colourImage(areaBox(0, 0, 20, 10), kRed100);
    fillBox(image.get(), areaBox(0, 0, 10, 10), 0xFF0000C8u); // red 200: 100 from the rest
    auto op = fillOver(image.get(), areaBox(0, 0, 20, 10), 2, 2);
    ASSERT_EQ(maskAt(*op, 10, 2), 154);
    op->applyFill(ktColor(0, 0, 100.0f / 255.0f, 1), image.get());
    const uint32_t packed = ktColor(0, 0, 100.0f / 255.0f, 1).toRGBA32();
    EXPECT_EQ(pixelAt(image.get(), 5, 5), packed);
    // f = float(154 k): red 100 - 200 f is below 0; blue 0 + 100 f = 60.39.
    const uint32_t fringe = pixelAt(image.get(), 10, 2);
    EXPECT_EQ(fringe & 0xFF, 0u);
    EXPECT_EQ((fringe >> 16) & 0xFF, 60u);
    EXPECT_GE(fringe >> 24, 254u);
    EXPECT_EQ(pixelAt(image.get(), 11, 2), kRed100);
}

TEST(SketchFloodFillOperation, AOneChannelTargetTakesTheAlphaByteOnly) {
    ilImageRef mask = greyImage();
    const uint8_t full = 200;
    mask->fillRegion(0, 0, 0, 30, 10, 1, &full, nullptr, nullptr);
    const uint8_t empty = 0;
    mask->fillRegion(0, 0, 0, 10, 10, 1, &empty, nullptr, nullptr);
    SketchFloodFillOperation op(areaBox(0, 0, 30, 10), imageDataBounds(mask.get()), 0, 0, true,
                                false, false);
    op.fill(3, 3, 0, mask.get());
    op.applyFill(ktColor(1, 0, 0, 128.0f / 255.0f), mask.get());
    EXPECT_EQ(pixelAt(mask.get(), 3, 3), 128u);
    EXPECT_EQ(pixelAt(mask.get(), 9, 9), 128u);
    // The fringe (distance 200: mask 54, f = 0.21): 200 - 0 f + 128 f.
    const uint32_t fringe = pixelAt(mask.get(), 10, 3);
    EXPECT_GT(fringe, 200u);
    EXPECT_LT(fringe, 255u);
    EXPECT_EQ(pixelAt(mask.get(), 12, 3), 200u);
}

TEST(SketchFloodFillOperation, ApplyToWritesTheMaskIntoAnImage) {
    ilImageRef image = colourImage(areaBox(0, 0, 20, 20), kFillWhite);
    fillBox(image.get(), areaBox(5, 5, 5, 5), kFillBlack);
    auto op = fillOver(image.get(), areaBox(0, 0, 20, 20), 6, 6);
    ilImageRef out = greyImage();
    op->applyTo(out.get());
    EXPECT_EQ(pixelAt(out.get(), 6, 6), 255u);
    EXPECT_EQ(pixelAt(out.get(), 0, 0), 0u);
}

// ---------------------------------------------------------------------------
// Exact-colour fill

TEST(FloodFillOperation, ToleranceIsPerByte) {
    for (uint32_t step : {26u, 27u}) {
        SCOPED_TRACE(step);
        ilImageRef image = colourImage(areaBox(0, 0, 20, 4), 0xFF808080u);
        fillBox(image.get(), areaBox(10, 0, 10, 4), 0xFF808080u + (step << 8));
        FloodFillOperation fill(image.get(), image.get(), 0, 0, 0.1f, 0xFF0000FFu);
        fill.fill(1, 1, 0, 0, 19, 3, false);
        EXPECT_EQ(pixelAt(image.get(), 1, 1), 0xFF0000FFu);
        EXPECT_EQ(pixelAt(image.get(), 15, 1) == 0xFF0000FFu, step == 26u);
        EXPECT_FALSE(fill.reachedLimits());
    }
}

namespace {

/// A pixel of an exact fill's result and the value it must hold.
struct Probe {
    int32_t x, y;
    uint32_t want;
};

/// The limits a fill is given: its image's data, or the data and the one
/// pixel around it where the fill value shows (as the layer stack asks).
enum class Limits { Data, DataAndMargin };

} // namespace

// The fill reaches beyond the image's data only where the data's edge lets
// the seed's colour through into the fill value; then all that lies beyond
// the data is the colour. A fill that stops at its limits inside the data,
// or on a colour the fill value is not, leaves what lies beyond alone,
// whatever the tiles under it hold.
TEST(FloodFillOperation, ExtendingReachesBeyondTheDataOnlyWhereTheSeedsColourDoes) {
    constexpr uint32_t kGreen = 0xFF00FF00u;
    constexpr uint32_t kNearWhite = 0xFFF8F8F8u; // within 0.1 of white
    struct Case {
        const char* name;
        uint32_t fill; // the image's fill value
        std::vector<std::pair<ImageBox, uint32_t>> paint;
        int32_t seedX, seedY;
        Limits limits;
        float tolerance;
        bool reached;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"a square filled to its own edge on a clear layer",
         0,
         {{areaBox(100, 100, 10, 10), kFillWhite}},
         104,
         104,
         Limits::Data,
         0.0f,
         false,
         {{105, 105, kGreen},
          {109, 109, kGreen},
          {99, 104, 0},
          {0, 0, 0},
          {127, 127, 0},
          {110, 100, 0},
          {1000, -500, 0}}},
        {"a square filled to its edge, the clear layer within no tolerance of it",
         0,
         {{areaBox(100, 100, 10, 10), kFillWhite}},
         104,
         104,
         Limits::DataAndMargin,
         0.5f,
         false,
         {{105, 105, kGreen}, {99, 104, 0}, {0, 0, 0}, {127, 127, 0}, {1000, -500, 0}}},
        {"a stripe stopped by the limits inside the data",
         0,
         {{areaBox(0, 0, 300, 20), kFillWhite}, {areaBox(0, 10, 300, 1), kFillBlack}},
         150,
         5,
         Limits::Data,
         0.0f,
         false,
         {{150, 0, kGreen},
          {299, 9, kGreen},
          {150, 10, kFillBlack},
          {150, 15, kFillWhite},
          {150, -1, 0},
          {0, 127, 0},
          {1000, -500, 0}}},
        {"the fill value reached through the margin",
         kFillWhite,
         {{areaBox(100, 100, 10, 10), kFillBlack}, {areaBox(104, 104, 2, 2), kFillWhite}},
         99,
         99,
         Limits::DataAndMargin,
         0.0f,
         true,
         {{99, 99, kGreen},
          {0, 0, kGreen},
          {127, 127, kGreen},
          {100, 100, kFillBlack},
          {104, 104, kFillWhite},
          {1000, -500, kGreen}}},
        {"the fill value reached within the tolerance",
         kNearWhite,
         {{areaBox(100, 100, 10, 10), kFillWhite}, {areaBox(120, 100, 10, 10), kFillBlack}},
         104,
         104,
         Limits::DataAndMargin,
         0.1f,
         true,
         {{105, 105, kGreen},
          {99, 104, kGreen},
          {0, 0, kGreen},
          {125, 105, kFillBlack},
          {200, 200, kGreen},
          {1000, -500, kGreen}}},
        {"a hole of pages never written, walled off from the margin",
         0,
         {{areaBox(0, 0, 512, 128), kFillBlack},
          {areaBox(0, 384, 512, 128), kFillBlack},
          {areaBox(0, 128, 128, 256), kFillBlack},
          {areaBox(384, 128, 128, 256), kFillBlack},
          {areaBox(600, 600, 1, 1), kFillWhite}},
         601,
         0,
         Limits::DataAndMargin,
         0.0f,
         true,
         {{601, 0, kGreen},
          {550, 550, kGreen},
          {10, 10, kFillBlack},
          {200, 200, 0},
          {300, 300, 0},
          {600, 600, kFillWhite},
          {-5, -5, kGreen},
          {1000, -500, kGreen}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ilImageRef image(new ilSmartImage(PixelValue(DataType::UChar, 4, &c.fill)));
        for (const auto& [box, value] : c.paint)
            fillBox(image.get(), box, value);
        ImageBox limits = imageDataBounds(image.get());
        if (c.limits == Limits::DataAndMargin)
            limits = ImageBox(limits.x - 1, limits.y - 1, 0, limits.nx + 2, limits.ny + 2, 1);
        FloodFillOperation fill(image.get(), image.get(), 0, 0, c.tolerance, kGreen);
        fill.fill(c.seedX, c.seedY, limits.x, limits.y, limits.x + limits.nx - 1,
                  limits.y + limits.ny - 1, true);
        EXPECT_EQ(fill.reachedLimits(), c.reached);
        for (const Probe& p : c.probes) {
            EXPECT_EQ(pixelAt(image.get(), p.x, p.y), p.want) << "at " << p.x << "," << p.y;
        }
    }
}

TEST(FloodFillOperation, AOneChannelImageTestsAndTakesTheAlpha) {
    ilImageRef mask = greyImage();
    const uint8_t v = 90;
    mask->fillRegion(0, 0, 0, 8, 8, 1, &v, nullptr, nullptr);
    FloodFillOperation fill(mask.get(), mask.get(), 0, 0, 0.0f, 0x40FFFFFFu);
    fill.fill(2, 2, 0, 0, 9, 9, false);
    EXPECT_EQ(pixelAt(mask.get(), 7, 7), 0x40u);
    EXPECT_EQ(pixelAt(mask.get(), 8, 8), 0u);
}

// ---------------------------------------------------------------------------
// Whole results, byte for byte: the fill is rewritten for speed from time to
// time, and nothing a painter sees may move. Each scene's mask over the
// canvas and its margin, and the filled target, hash to the values the
// per-pixel version of the fill gave.

namespace {

uint64_t fnv(uint64_t h, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
    }
    return h;
}

struct FillScene {
    const char* name;
    int32_t side;
    int32_t noisePercent; ///< pixels moved off the base colour
    int32_t spread;       ///< by up to this much per channel
    bool disc;            ///< a soft-edged darker disc in the middle
    bool singleChannel;
    float tolerance;
    bool forceBasic;
    int32_t seedX, seedY;
    uint64_t maskHash, targetHash;
    bool basic; ///< whether the ragged mask fell back to the basic fill
};

std::vector<uint8_t> regionBytes(ilImage* image, const ImageBox& b, int32_t bytesPerPixel) {
    std::vector<uint8_t> bytes(size_t(b.nx) * size_t(b.ny) * size_t(bytesPerPixel));
    image->readRegion(b.x, b.y, 0, b.nx, b.ny, 1, bytes.data(), b.x, b.y, 0, b.nx, b.ny, 1,
                      nullptr);
    return bytes;
}

ilImageRef sceneImage(const FillScene& s) {
    std::mt19937 random(uint32_t(s.side * 7 + s.noisePercent));
    std::vector<uint32_t> pixels(size_t(s.side) * size_t(s.side));
    const uint32_t base = 0xFF806040u;
    for (int32_t y = 0; y < s.side; ++y) {
        for (int32_t x = 0; x < s.side; ++x) {
            uint32_t p = base;
            if (s.disc) {
                const double dx = x - s.side / 2, dy = y - s.side / 2;
                const double r = std::sqrt(dx * dx + dy * dy) / (s.side / 4);
                if (r < 1.2) {
                    const int v = r < 1 ? 0 : int((r - 1) * 5 * 0x40);
                    p = 0xFF000000u | uint32_t(v) | uint32_t(v) << 8 | uint32_t(v) << 16;
                }
            }
            if (int32_t(random() % 100) < s.noisePercent) {
                for (int c = 0; c < 32; c += 8) {
                    int v = int((p >> c) & 0xFF) + int(random() % uint32_t(2 * s.spread + 1)) -
                            s.spread;
                    v = v < 0 ? 0 : (v > 255 ? 255 : v);
                    if (c == 24 && s.spread < 40)
                        v = 255;
                    p = (p & ~(0xFFu << c)) | (uint32_t(v) << c);
                }
            }
            pixels[size_t(y) * size_t(s.side) + size_t(x)] = s.singleChannel ? (p >> 8) & 0xFF : p;
        }
    }
    ilImageRef image(new ilSmartImage(s.singleChannel ? zeroPixelGrey : zeroPixelRGBA));
    if (s.singleChannel) {
        std::vector<uint8_t> bytes(pixels.begin(), pixels.end());
        image->writeRegion(0, 0, 0, s.side, s.side, 1, bytes.data(), 0, 0, 0, s.side, s.side, 1,
                           nullptr);
    } else {
        image->writeRegion(0, 0, 0, s.side, s.side, 1, pixels.data(), 0, 0, 0, s.side, s.side, 1,
                           nullptr);
    }
    return image;
}

} // namespace

TEST(SketchFloodFillOperation, WholeResultsStayByteForByte) {
    const FillScene scenes[] = {
        {"smooth disc", 300, 0, 0, true, false, 0.0f, false, 150, 150, 0x21f6fa73fc42ba8cull,
         0xb9d818cbca3df3ccull, false},
        {"disc outside", 300, 0, 0, true, false, 0.0f, false, 5, 5, 0xe99bf0d4479a6f2cull,
         0xf399064b6f135e98ull, false},
        {"light noise", 300, 3, 6, false, false, 0.0f, false, 150, 150, 0xf6c96eafb300ac8aull,
         0x4305c13346ea6dc8ull, false},
        {"heavy noise", 300, 25, 10, false, false, 0.0f, false, 150, 150, 0x9edf97f468151779ull,
         0xaca27c217946afcdull, true},
        {"noise within tolerance", 300, 25, 10, true, false, 0.1f, false, 20, 20,
         0xd45313beb5fb4650ull, 0x7ef4f4187ca37101ull, false},
        {"translucent noise", 260, 30, 60, true, false, 0.05f, false, 130, 130,
         0x48f95451cbc9030full, 0x3c1895c56e1af82full, false},
        {"forced basic", 260, 2, 30, true, false, 0.0f, true, 130, 130, 0x34954d31a5dfe631ull,
         0x93454610bf20881full, true},
        {"one channel", 280, 10, 20, true, true, 0.02f, false, 140, 140, 0x979bf7c1bf27c3c4ull,
         0x9c368811d67d5474ull, true},
        {"one channel edge seed", 280, 10, 20, true, true, 0.0f, false, 0, 279,
         0xcc0abf7e6b884d95ull, 0xabf8d2c23050c460ull, false},
        {"uniform pages", 600, 0, 0, false, false, 0.0f, false, 300, 300, 0xf57c423df06a6313ull,
         0x324e823c90fbcf03ull, false},
        {"pages around a disc", 700, 0, 0, true, false, 0.0f, false, 10, 690, 0x9209ee155f0137c4ull,
         0x29207a812d92fb98ull, false},
        {"light noise over pages", 520, 1, 30, true, false, 0.0f, false, 5, 5,
         0x07f5ddec410221b9ull, 0xc0fc256c64867a60ull, false},
    };
    for (const FillScene& s : scenes) {
        SCOPED_TRACE(s.name);
        ilImageRef image = sceneImage(s);
        const ImageBox canvas = areaBox(0, 0, s.side, s.side);
        SketchFloodFillOperation op(canvas, imageDataBounds(image.get()), 0, 0, s.singleChannel,
                                    false, s.forceBasic);
        op.fill(s.seedX, s.seedY, s.tolerance, image.get());
        uint64_t mask = 1469598103934665603ull;
        for (uint8_t v : regionBytes(op.mask(), areaBox(-3, -3, s.side + 8, s.side + 8), 1))
            mask = fnv(mask, v);
        const ImageBox b = op.getBounds();
        mask =
            fnv(fnv(fnv(fnv(mask, uint32_t(b.x)), uint32_t(b.y)), uint32_t(b.nx)), uint32_t(b.ny));
        ilImageRef target(new ilSmartImage(image.get()));
        op.applyFill(ktColor(0.9f, 0.1f, 0.2f, 1.0f), target.get());
        uint64_t filled = 1469598103934665603ull;
        const int32_t n = s.singleChannel ? 1 : 4;
        const std::vector<uint8_t> bytes = regionBytes(target.get(), canvas, n);
        for (size_t i = 0; i < bytes.size(); i += size_t(n))
            filled = fnv(filled, n == 1 ? bytes[i] : TilePixelCursor::loadWord(&bytes[i]));
        EXPECT_EQ(mask, s.maskHash);
        EXPECT_EQ(filled, s.targetHash);
        EXPECT_EQ(op.usedBasicFill(), s.basic);
    }
}

// A fill of the composite lands in the layer at the layer's offset: every
// covered pixel takes the colour, every uncovered one keeps its own, over
// whole tiles and the tile edges the offset moves off the mask's pages.
TEST(SketchFloodFillOperation, AFillOfTheCompositeLandsInTheLayerAtItsOffset) {
    const FillScene scene{"offset", 600, 0, 0, true, false, 0.0f, false, 5, 5, 0, 0, false};
    ilImageRef composite = sceneImage(scene);
    const int32_t side = scene.side, ox = 37, oy = -50;
    const ImageBox canvas = areaBox(0, 0, side, side);
    const uint32_t layerColour = 0xFF102030u;
    ilImageRef layer = colourImage(areaBox(-ox, -oy, side, side), layerColour);
    SketchFloodFillOperation op(canvas, imageDataBounds(composite.get()), ox, oy, false, true,
                                false);
    op.fill(5, 5, 0.0f, composite.get());
    const ktColor colour(0.9f, 0.1f, 0.2f, 1.0f);
    op.applyFill(colour, layer.get());
    const std::vector<uint8_t> mask = regionBytes(op.mask(), canvas, 1);
    const std::vector<uint8_t> out = regionBytes(layer.get(), areaBox(-ox, -oy, side, side), 4);
    int32_t covered = 0, kept = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        const uint32_t v = TilePixelCursor::loadWord(&out[4 * i]);
        if (mask[i] == 255) {
            ++covered;
            ASSERT_EQ(v, colour.toRGBA32()) << "pixel " << i;
        } else if (mask[i] == 0) {
            ++kept;
            ASSERT_EQ(v, layerColour) << "pixel " << i;
        }
    }
    EXPECT_GT(covered, side * side / 2);
    EXPECT_GT(kept, side * side / 20);
}

// A source kept in constant pages (a filled background with a patch painted
// into it) fills exactly as the same pixels written out pixel by pixel:
// mask, bounds and target, from a seed in the background and one in the
// patch, at two tolerances.
TEST(SketchFloodFillOperation, ConstantPagesFillAsTheirPixelsWrittenOut) {
    const int32_t side = 700;
    const ImageBox canvas = areaBox(0, 0, side, side);
    const FillScene patch{"patch", 300, 5, 20, true, false, 0.0f, false, 0, 0, 0, 0, false};
    ilImageRef painted = sceneImage(patch);
    const std::vector<uint8_t> patchBytes = regionBytes(painted.get(), areaBox(0, 0, 300, 300), 4);
    auto build = [&](bool constantPages) {
        ilImageRef image(new ilSmartImage(zeroPixelRGBA));
        std::vector<uint32_t> pixels(size_t(side) * size_t(side), 0xFF306090u);
        for (int32_t y = 0; y < 300; ++y)
            for (int32_t x = 0; x < 300; ++x)
                pixels[size_t(y + 200) * size_t(side) + size_t(x + 150)] =
                    TilePixelCursor::loadWord(&patchBytes[4 * (size_t(y) * 300 + size_t(x))]);
        if (constantPages) {
            fillBox(image.get(), canvas, 0xFF306090u);
            image->writeRegion(150, 200, 0, 300, 300, 1, pixels.data(), 0, 0, 0, side, side, 1,
                               nullptr);
        } else {
            image->writeRegion(0, 0, 0, side, side, 1, pixels.data(), 0, 0, 0, side, side, 1,
                               nullptr);
        }
        return image;
    };
    ilImageRef constant = build(true), written = build(false);
    ASSERT_EQ(regionBytes(constant.get(), canvas, 4), regionBytes(written.get(), canvas, 4));
    ASSERT_TRUE(static_cast<ilSmartImage*>(constant.get())
                    ->isRegionConstant(areaBox(0, 0, 128, 128), true));
    const struct {
        int32_t x, y;
        float tolerance;
    } seeds[] = {{10, 10, 0.0f}, {600, 650, 0.1f}, {300, 350, 0.0f}, {300, 350, 0.1f}};
    for (const auto& seed : seeds) {
        SCOPED_TRACE(testing::Message() << seed.x << "," << seed.y << " " << seed.tolerance);
        std::vector<uint8_t> masks[2], targets[2];
        ImageBox bounds[2];
        for (int k = 0; k < 2; ++k) {
            ilImage* source = k == 0 ? constant.get() : written.get();
            SketchFloodFillOperation op(canvas, imageDataBounds(source), 0, 0, false, false, false);
            op.fill(seed.x, seed.y, seed.tolerance, source);
            masks[k] = regionBytes(op.mask(), areaBox(-3, -3, side + 8, side + 8), 1);
            bounds[k] = op.getBounds();
            ilImageRef target(new ilSmartImage(source));
            op.applyFill(ktColor(0.9f, 0.1f, 0.2f, 1.0f), target.get());
            targets[k] = regionBytes(target.get(), canvas, 4);
        }
        EXPECT_EQ(masks[0], masks[1]);
        EXPECT_TRUE(bounds[0] == bounds[1]);
        EXPECT_EQ(targets[0], targets[1]);
    }
}

// ---------------------------------------------------------------------------
// The basic fill (binarised mask, ramps, blur) byte for byte over a table of
// layers: noise, gradients, one-pixel regions and staircase edges, data
// smaller than the canvas (the fill runs into the margin and on to the
// canvas edge), a layer at an offset, odd sizes, both pixel kinds, three
// tolerances, with and without the forced basic fill. The hashes are those
// the per-pixel ramp and blur passes gave. The target's hash takes in the
// margin around the canvas, where the layer keeps its own pixels: the fill
// writes only on the canvas.

namespace {

enum class BasicLayer { Noise, Gradient, Islands, Stairs, Checker };

struct BasicScene {
    const char* name;
    BasicLayer layer;
    int32_t width, height;
    int32_t dataX, dataY; ///< the data's corner on the canvas (0, 0): a layer edge
    int32_t offsetX, offsetY;
    bool singleChannel;
    float tolerance;
    bool forceBasic;
    int32_t seedX, seedY;
    uint64_t maskHash, targetHash;
    bool basic;
};

uint32_t basicScenePixel(const BasicScene& s, std::mt19937& random, int32_t x, int32_t y) {
    const uint32_t base = 0xFF806040u;
    auto moved = [&](uint32_t p, int32_t spread) {
        for (int c = 0; c < 24; c += 8) {
            int v = int((p >> c) & 0xFF) + int(random() % uint32_t(2 * spread + 1)) - spread;
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
            p = (p & ~(0xFFu << c)) | (uint32_t(v) << c);
        }
        return p;
    };
    switch (s.layer) {
    case BasicLayer::Noise:
        return random() % 4 == 0 ? moved(base, 10) : base;
    case BasicLayer::Gradient: {
        const uint32_t r = uint32_t(x * 255 / (s.width - 1));
        const uint32_t p = 0xFF006000u | r | (uint32_t(y * 255 / (s.height - 1)) << 16);
        return random() % 8 == 0 ? moved(p, 4) : p;
    }
    case BasicLayer::Islands:
        // One-pixel regions of another colour on a grid, some touching.
        return (x % 5 == 2 && y % 4 == 1) || (x % 11 == 3 && y % 7 == 3) ? 0xFF2040E0u : base;
    case BasicLayer::Stairs:
        // Diagonal bands, a pixel step per row, of three colours.
        return ((x + 2 * y) / 9) % 3 == 0 ? 0xFF000000u
                                          : (((x + 2 * y) / 9) % 3 == 1 ? base : 0xFFF0F0F0u);
    case BasicLayer::Checker:
        return (x + y) % 2 == 0 ? base : 0xFF808080u;
    }
    return base;
}

ilImageRef basicSceneImage(const BasicScene& s) {
    std::mt19937 random(uint32_t(s.width * 31 + s.height));
    std::vector<uint32_t> pixels(size_t(s.width) * size_t(s.height));
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            pixels[size_t(y) * size_t(s.width) + size_t(x)] = basicScenePixel(s, random, x, y);
    ilImageRef image(new ilSmartImage(s.singleChannel ? zeroPixelGrey : zeroPixelRGBA));
    if (s.singleChannel) {
        std::vector<uint8_t> bytes(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i)
            bytes[i] = uint8_t(pixels[i] >> 8);
        image->writeRegion(s.dataX, s.dataY, 0, s.width, s.height, 1, bytes.data(), s.dataX,
                           s.dataY, 0, s.width, s.height, 1, nullptr);
    } else {
        image->writeRegion(s.dataX, s.dataY, 0, s.width, s.height, 1, pixels.data(), s.dataX,
                           s.dataY, 0, s.width, s.height, 1, nullptr);
    }
    return image;
}

} // namespace

TEST(SketchFloodFillOperation, BasicFillResultsStayByteForByte) {
    // clang-format off
    const BasicScene scenes[] = {
        {"noise at 0", BasicLayer::Noise, 301, 203, 0, 0, 0, 0, false, 0.0f, false, 150, 100, 0xdb1abea3f9997074ull, 0x13a415b1aaf76e57ull, true},
        {"noise at 0.1", BasicLayer::Noise, 301, 203, 0, 0, 0, 0, false, 0.1f, false, 150, 100, 0x17f0c2963efddc4full, 0xd50c8e0c4ffe720eull, false},
        {"noise at 0.1 forced", BasicLayer::Noise, 301, 203, 0, 0, 0, 0, false, 0.1f, true, 150, 100, 0xf710cccb5af5b05dull, 0x4b5f87797fa5fe4eull, true},
        {"noise at 1", BasicLayer::Noise, 127, 91, 0, 0, 0, 0, false, 1.0f, false, 60, 40, 0x6f8edd27cb90bea7ull, 0xd515083888930306ull, false},
        {"noise at 1 forced", BasicLayer::Noise, 127, 91, 0, 0, 0, 0, false, 1.0f, true, 60, 40, 0x6f8edd27cb90bea7ull, 0xd515083888930306ull, true},
        {"noise inside a larger canvas", BasicLayer::Noise, 230, 170, 40, 25, 0, 0, false, 0.0f, false, 100, 90, 0x5068a123447e26f5ull, 0xa9ab6d35775bc9bdull, true},
        {"noise seeded at the data's corner", BasicLayer::Noise, 230, 170, 40, 25, 0, 0, false, 0.0f, false, 40, 25, 0x5068a123447e26f5ull, 0xa9ab6d35775bc9bdull, true},
        {"noise, layer at an offset", BasicLayer::Noise, 260, 150, 0, 0, 23, -17, false, 0.0f, false, 120, 70, 0x0e3fc4753505d0f9ull, 0x0305859798194ab8ull, true},
        {"one channel noise", BasicLayer::Noise, 199, 133, 0, 0, 0, 0, true, 0.0f, false, 99, 66, 0xd7c335bdd807ad97ull, 0x27613871a4b1886dull, true},
        {"gradient at 0.1", BasicLayer::Gradient, 256, 180, 0, 0, 0, 0, false, 0.1f, false, 128, 90, 0x79a4e0e01dc05fb0ull, 0xf7604358515bba2eull, true},
        {"gradient at 0.1 forced", BasicLayer::Gradient, 256, 180, 0, 0, 0, 0, false, 0.1f, true, 128, 90, 0x79a4e0e01dc05fb0ull, 0xf7604358515bba2eull, true},
        {"gradient at 0 forced", BasicLayer::Gradient, 97, 300, 0, 0, 0, 0, false, 0.0f, true, 50, 150, 0xbfaec9d97d9b86d2ull, 0x5fcef72acc25fe26ull, true},
        {"islands forced", BasicLayer::Islands, 333, 97, 0, 0, 0, 0, false, 0.0f, true, 0, 0, 0xf56494c02bd75427ull, 0xe60c97b47a3f5ac6ull, true},
        {"one-pixel island", BasicLayer::Islands, 333, 97, 0, 0, 0, 0, false, 0.0f, true, 7, 5, 0x4b2a3ca48bf4378cull, 0xa2d111518b7b666aull, true},
        {"islands, canvas edge seed", BasicLayer::Islands, 64, 257, 10, 10, 0, 0, false, 0.0f, false, 10, 266, 0x5f70962f22c64cfeull, 0xe3dc83c4a4b20db6ull, true},
        {"stairs forced", BasicLayer::Stairs, 211, 149, 0, 0, 0, 0, false, 0.0f, true, 100, 70, 0x77d1f682bb2c0dc5ull, 0x98489fc7dd451b4eull, true},
        {"stairs at 1 forced", BasicLayer::Stairs, 211, 149, 0, 0, 0, 0, false, 1.0f, true, 100, 70, 0xa5e203e1d9e79d85ull, 0x16184807258e2d6eull, true},
        {"one channel stairs forced", BasicLayer::Stairs, 150, 150, 5, 5, 0, 0, true, 0.05f, true, 80, 80, 0x709c922ea7fedc43ull, 0x834d48913267cdc9ull, true},
        {"checker", BasicLayer::Checker, 77, 45, 0, 0, 0, 0, false, 0.0f, false, 30, 20, 0xcf82eebe647f3d22ull, 0x9bbfc40ce593d376ull, false},
        {"checker forced", BasicLayer::Checker, 77, 45, 0, 0, 0, 0, false, 0.0f, true, 31, 20, 0x4229e865fb4fad83ull, 0x075c0037ede59d50ull, true},
        {"narrow", BasicLayer::Noise, 3, 60, 0, 0, 0, 0, false, 0.0f, true, 1, 30, 0x87d9fc78f4373cc5ull, 0xc508c69a34378e9eull, true},
        {"one row", BasicLayer::Stairs, 90, 1, 0, 0, 0, 0, false, 0.0f, true, 5, 0, 0x5c2a4a53e9349ed4ull, 0xbd086f9c96eb6b27ull, true},
        {"noise over pages", BasicLayer::Noise, 530, 300, 64, 3, 0, 0, false, 0.0f, false, 300, 150, 0xadd72ba3c2827f38ull, 0xdf512bba0722aac8ull, true},
    };
    // clang-format on
    for (const BasicScene& s : scenes) {
        SCOPED_TRACE(s.name);
        ilImageRef image = basicSceneImage(s);
        const ImageBox canvas = areaBox(0, 0, s.width + 2 * s.dataX, s.height + 2 * s.dataY);
        SketchFloodFillOperation op(canvas, imageDataBounds(image.get()), s.offsetX, s.offsetY,
                                    s.singleChannel, false, s.forceBasic);
        op.fill(s.seedX, s.seedY, s.tolerance, image.get());
        uint64_t mask = 1469598103934665603ull;
        const ImageBox around(canvas.x - 3 - s.offsetX, canvas.y - 3 - s.offsetY, 0, canvas.nx + 8,
                              canvas.ny + 8, 1);
        for (uint8_t v : regionBytes(op.mask(), around, 1))
            mask = fnv(mask, v);
        const ImageBox b = op.getBounds();
        mask =
            fnv(fnv(fnv(fnv(mask, uint32_t(b.x)), uint32_t(b.y)), uint32_t(b.nx)), uint32_t(b.ny));
        ilImageRef target(new ilSmartImage(image.get()));
        op.applyFill(ktColor(0.2f, 0.7f, 0.4f, 1.0f), target.get());
        uint64_t filled = 1469598103934665603ull;
        const int32_t n = s.singleChannel ? 1 : 4;
        const std::vector<uint8_t> bytes = regionBytes(target.get(), around, n);
        for (size_t i = 0; i < bytes.size(); i += size_t(n))
            filled = fnv(filled, n == 1 ? bytes[i] : TilePixelCursor::loadWord(&bytes[i]));
        EXPECT_EQ(op.usedBasicFill(), s.basic);
        EXPECT_EQ(mask, s.maskHash);
        EXPECT_EQ(filled, s.targetHash);
    }
}

// ---------------------------------------------------------------------------
// A fill that reaches the canvas edge writes nothing past it: the search
// looks a column and a row beyond the canvas, where the pixels beyond the
// layer's data sit far from the seed colour and get a faint fringe value,
// and written they would grow the layer past the canvas (kept in the undo
// and in layered files, shown once the canvas grows). Each edge and corner,
// the whole layer, a fill run out of the data onto the margin, a layer at an
// offset, a one-channel layer and a fill of the composite, each with the
// soft edge and with the basic fill.

namespace {

struct EdgeScene {
    const char* name;
    ImageBox region;      ///< the seed colour's area on the canvas (the rest a far colour)
    ImageBox data;        ///< the layer's data on the canvas (empty: the canvas)
    int32_t seedX, seedY; ///< on the canvas
    int32_t offsetX, offsetY;
    bool singleChannel;
    bool sampleAll;
};

} // namespace

TEST(SketchFloodFillOperation, AFillAtTheCanvasEdgeWritesNothingPastIt) {
    constexpr int32_t W = 384, H = 256;
    const ImageBox canvas = areaBox(0, 0, W, H);
    const ImageBox none = areaBox(0, 0, 0, 0);
    const uint32_t seedColour = 0xFF806040u, farColour = 0xFF204080u;
    // clang-format off
    const EdgeScene scenes[] = {
        {"left edge", areaBox(0, 90, 60, 70), none, 20, 120, 0, 0, false, false},
        {"right edge", areaBox(W - 60, 90, 60, 70), none, W - 20, 120, 0, 0, false, false},
        {"top edge", areaBox(150, 0, 70, 50), none, 180, 20, 0, 0, false, false},
        {"bottom edge", areaBox(150, H - 50, 70, 50), none, 180, H - 20, 0, 0, false, false},
        {"top left corner", areaBox(0, 0, 60, 50), none, 20, 20, 0, 0, false, false},
        {"top right corner", areaBox(W - 60, 0, 60, 50), none, W - 20, 20, 0, 0, false, false},
        {"bottom left corner", areaBox(0, H - 50, 60, 50), none, 20, H - 20, 0, 0, false, false},
        {"bottom right corner", areaBox(W - 60, H - 50, 60, 50), none, W - 20, H - 20, 0, 0, false, false},
        {"seed on the far corner", areaBox(W - 60, H - 50, 60, 50), none, W, H, 0, 0, false, false},
        {"uniform layer", canvas, none, W / 2, H / 2, 0, 0, false, false},
        {"out of the data to the canvas", none, areaBox(100, 60, 130, 90), W - 10, H - 10, 0, 0, false, false},
        {"layer at an offset", areaBox(W - 60, H - 50, 60, 50), none, W - 20, H - 20, 23, -17, false, false},
        {"one channel", areaBox(W - 60, H - 50, 60, 50), none, W - 20, H - 20, 0, 0, true, false},
        {"one channel uniform", canvas, none, 10, 10, 0, 0, true, false},
        {"all layers, layer at an offset", areaBox(W - 60, H - 50, 60, 50), none, W - 20, H - 20, 23, -17, false, true},
        {"all layers, uniform", canvas, none, W / 2, H / 2, -40, 9, false, true},
    };
    // clang-format on
    const struct {
        const char* name;
        float tolerance;
        bool forceBasic;
    } kinds[] = {{"soft edge", 0.1f, false}, {"basic fill", 0.0f, true}};
    for (const EdgeScene& s : scenes) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(s.name) + ", " + kind.name);
            // The layer's own coordinates: the canvas moved by its offset
            // (the composite of all layers lies on the canvas itself).
            const int32_t lx = -s.offsetX, ly = -s.offsetY;
            const ImageBox layerCanvas = areaBox(lx, ly, W, H);
            const ImageBox data = s.data.nx > 0 ? s.data : canvas;
            auto paint = [&](int32_t dx, int32_t dy, bool single) {
                ilImageRef image = single ? greyImage() : colourImage(none, 0);
                const auto put = [&](const ImageBox& b, uint32_t v) {
                    if (b.nx > 0)
                        fillBox(image.get(), areaBox(b.x + dx, b.y + dy, b.nx, b.ny),
                                single ? (v >> 8) & 0xFF : v);
                };
                put(data, farColour);
                put(s.region, seedColour);
                return image;
            };
            // The layer; with all layers the composite is the source.
            ilImageRef layer = paint(lx, ly, s.singleChannel);
            ilImageRef source = s.sampleAll ? paint(0, 0, false) : layer;
            ilImageRef target(new ilSmartImage(layer.get()));
            const int32_t n = s.singleChannel ? 1 : 4;
            const ImageBox around = areaBox(lx - 130, ly - 130, W + 260, H + 260);
            const std::vector<uint8_t> before = regionBytes(target.get(), around, n);
            const ImageBox boundsBefore = imageDataBounds(target.get());

            SketchFloodFillOperation op(canvas, imageDataBounds(source.get()), s.offsetX, s.offsetY,
                                        s.singleChannel, s.sampleAll, kind.forceBasic);
            const int32_t sx = s.sampleAll ? s.seedX : s.seedX + lx;
            const int32_t sy = s.sampleAll ? s.seedY : s.seedY + ly;
            op.fill(sx, sy, kind.tolerance, source.get());
            op.applyFill(ktColor(0.9f, 0.1f, 0.2f, 1.0f), target.get());

            const std::vector<uint8_t> after = regionBytes(target.get(), around, n);
            int32_t changedInside = 0, changedOutside = 0;
            for (int32_t y = 0; y < around.ny; ++y) {
                for (int32_t x = 0; x < around.nx; ++x) {
                    const size_t i = (size_t(y) * size_t(around.nx) + size_t(x)) * size_t(n);
                    if (std::equal(&before[i], &before[i] + n, &after[i]))
                        continue;
                    const int32_t px = around.x + x, py = around.y + y;
                    const bool inside = px >= layerCanvas.x && px < layerCanvas.x + W &&
                                        py >= layerCanvas.y && py < layerCanvas.y + H;
                    if (inside) {
                        ++changedInside;
                    } else if (++changedOutside == 1) {
                        ADD_FAILURE() << "pixel (" << px << ", " << py << ") past the canvas "
                                      << "changed to " << std::hex
                                      << (n == 1 ? after[i] : TilePixelCursor::loadWord(&after[i]));
                    }
                }
            }
            EXPECT_EQ(changedOutside, 0);
            // The fill did reach the edge: the seed's area is filled (a seed
            // past the canvas finds only the edge of the area there).
            const ImageBox filled = s.region.nx > 0 ? s.region : canvas;
            if (s.seedX < W && s.seedY < H) {
                EXPECT_GE(changedInside, filled.nx * filled.ny / 2);
            }
            // The data grows onto the canvas's tiles at most (a written
            // pixel brings its whole tile into the data).
            const ImageBox bounds = imageDataBounds(target.get());
            const auto down = [](int32_t v) { return v - (v & (TilePixelCursor::kTile - 1)); };
            const auto up = [&](int32_t v) { return down(v + TilePixelCursor::kTile - 1); };
            const int32_t maxL = std::min(boundsBefore.x, down(layerCanvas.x));
            const int32_t maxT = std::min(boundsBefore.y, down(layerCanvas.y));
            const int32_t maxR = std::max(boundsBefore.x + boundsBefore.nx, up(layerCanvas.x + W));
            const int32_t maxB = std::max(boundsBefore.y + boundsBefore.ny, up(layerCanvas.y + H));
            EXPECT_GE(bounds.x, maxL);
            EXPECT_GE(bounds.y, maxT);
            EXPECT_LE(bounds.x + bounds.nx, maxR);
            EXPECT_LE(bounds.y + bounds.ny, maxB);
            const ImageBox changed = op.getBounds();
            EXPECT_GE(changed.x, s.sampleAll ? 0 : lx);
            EXPECT_LE(changed.x + changed.nx, (s.sampleAll ? 0 : lx) + W);
            EXPECT_GE(changed.y, s.sampleAll ? 0 : ly);
            EXPECT_LE(changed.y + changed.ny, (s.sampleAll ? 0 : ly) + H);
        }
    }
}

// ---------------------------------------------------------------------------
// The search beside a plain one

namespace {

/// What a fixture's pixel is: the floor (the seed's colour, a few pixels
/// moved a little), a wall (far enough from the floor to stop the fill, not
/// so far that its fringe makes the mask ragged) or a slope rising from the middle.
enum class Layout { Open, Serpentine, Diagonals, Holes, EdgeChannels, Rings };

struct PlainScene {
    const char* name;
    Layout layout;
    int32_t width, height;
    bool singleChannel;
    float tolerance;
    int32_t seedX, seedY;
};

/// The fixture's byte (one channel) or word at (x, y), the same for every
/// call: a small hash decides where the floor is moved.
uint32_t plainScenePixel(const PlainScene& s, int32_t x, int32_t y) {
    const uint32_t floor = 0xFF806040u, wall = 0xFF806040u + 0x1E1E1E;
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    bool isWall = false;
    uint32_t p = floor;
    switch (s.layout) {
    case Layout::Open:
        break;
    case Layout::Serpentine:
        // Walls two pixels thick down the picture with a one-pixel gap at
        // alternate ends: a channel a pixel wide running down and up the
        // whole height, many bands of rows, again and again.
        if (x % 3 != 0) {
            const int32_t wallIndex = x / 3;
            const bool gapAtBottom = wallIndex % 2 == 0;
            isWall = gapAtBottom ? y < s.height - 1 : y > 0;
        }
        break;
    case Layout::Diagonals:
        // Blocks of floor that touch only at their corners.
        isWall = ((x / 2) + (y / 2)) % 2 != 0;
        break;
    case Layout::Holes:
        // Square holes of wall in the floor, some holding floor inside.
        isWall = x % 16 >= 5 && x % 16 < 14 && y % 16 >= 5 && y % 16 < 14 &&
                 !(x % 16 >= 8 && x % 16 < 11 && y % 16 >= 8 && y % 16 < 11 && (x / 16) % 2 == 0);
        break;
    case Layout::EdgeChannels:
        // Horizontal walls with one-pixel passages at the left and right
        // edges of the picture only.
        isWall = y % 4 >= 2 && x > 0 && x < s.width - 1;
        break;
    case Layout::Rings: {
        const int32_t dx = x - s.width / 2, dy = y - s.height / 2;
        // Rising from the middle out, then level.
        const int32_t r = int32_t(std::sqrt(double(dx * dx + dy * dy))) / 3;
        const uint32_t v = uint32_t(0x40 + (r < 40 ? r : 40));
        p = 0xFF000000u | v | v << 8 | v << 16;
        break;
    }
    }
    if (isWall)
        return s.singleChannel ? (wall >> 8) & 0xFF : wall;
    // (A passage a pixel wide is left clear: a fringe pixel would close it.)
    if (h % 9 == 0 && s.layout != Layout::Rings && s.layout != Layout::Serpentine) {
        // A little off the floor: a fringe pixel that the fill runs into
        // and, when further still, on from.
        const uint32_t step = 1 + (h >> 8) % 9;
        p += step | step << 8 | step << 16;
    }
    return s.singleChannel ? (p >> 8) & 0xFF : p;
}

ilImageRef plainSceneImage(const PlainScene& s) {
    ilImageRef image(new ilSmartImage(s.singleChannel ? zeroPixelGrey : zeroPixelRGBA));
    std::vector<uint32_t> words(size_t(s.width) * size_t(s.height));
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            words[size_t(y) * size_t(s.width) + size_t(x)] = plainScenePixel(s, x, y);
    if (s.singleChannel) {
        std::vector<uint8_t> bytes(words.begin(), words.end());
        image->writeRegion(0, 0, 0, s.width, s.height, 1, bytes.data(), 0, 0, 0, s.width, s.height,
                           1, nullptr);
    } else {
        image->writeRegion(0, 0, 0, s.width, s.height, 1, words.data(), 0, 0, 0, s.width, s.height,
                           1, nullptr);
    }
    return image;
}

/// The mask the fill makes over its box, worked out plainly from what the
/// fill promises: from the seed, a pixel leads on to a neighbour (left,
/// right, up or down, within the canvas and the column and row just past
/// it, where the fill value lies) whose distance from the seed is larger,
/// or when both are at the seed's; a colour within the tolerance counts as
/// at the seed's. A reached pixel takes 255 within the tolerance, its
/// fringe value beyond. Flat over box, which holds the search's box.
std::vector<uint8_t> plainMask(ilImage* image, const PlainScene& s, int32_t level,
                               const ImageBox& box) {
    const int32_t left = 0, top = 0, right = s.width, bottom = s.height;
    const uint32_t seed = pixelAt(image, s.seedX, s.seedY);
    auto distanceAt = [&](int32_t x, int32_t y) {
        const int32_t d =
            SketchFloodFillOperation::distance(seed, pixelAt(image, x, y), s.singleChannel);
        return !s.singleChannel && d <= level ? 0 : d;
    };
    std::vector<uint8_t> mask(size_t(box.nx) * size_t(box.ny), 0);
    auto at = [&](int32_t x, int32_t y) -> uint8_t& {
        return mask[size_t(y - box.y) * size_t(box.nx) + size_t(x - box.x)];
    };
    std::vector<std::pair<int32_t, int32_t>> open{{s.seedX, s.seedY}};
    while (!open.empty()) {
        const auto [x, y] = open.back();
        open.pop_back();
        const int32_t d = distanceAt(x, y);
        if (at(x, y) != 0)
            continue;
        at(x, y) = uint8_t(d > level ? SketchFloodFillOperation::fringeValue(d) : 255);
        const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
            const int32_t nx = x + step[0], ny = y + step[1];
            if (nx < left || nx > right || ny < top || ny > bottom || at(nx, ny) != 0)
                continue;
            if (SketchFloodFillOperation::continues(distanceAt(nx, ny), d))
                open.emplace_back(nx, ny);
        }
    }
    return mask;
}

} // namespace

// The search, however it keeps what it reached and its distances, makes the
// mask the plain definition gives, to the byte: holes, corners that touch
// only diagonally, passages a pixel wide (one running down and up through
// many bands of rows), the picture's edges, one channel or four, at
// tolerance 0, a middling one and the whole range.
TEST(SketchFloodFillOperation, TheSearchReachesWhatThePlainDefinitionReaches) {
    const PlainScene scenes[] = {
        {"open floor", Layout::Open, 150, 130, false, 0.0f, 70, 60},
        {"open floor, whole range", Layout::Open, 150, 130, false, 1.0f, 3, 3},
        {"serpentine across bands", Layout::Serpentine, 61, 1100, false, 0.0f, 0, 700},
        {"serpentine, middling tolerance", Layout::Serpentine, 61, 700, false, 0.05f, 30, 0},
        // Many bands of rows, the search coming back to each again and again.
        {"serpentine over many bands", Layout::Serpentine, 31, 2700, false, 0.0f, 15, 1300},
        {"open floor over many bands", Layout::Open, 23, 2500, false, 0.0f, 11, 2000},
        {"diagonal corners", Layout::Diagonals, 90, 90, false, 0.0f, 44, 44},
        {"diagonal corners, one channel", Layout::Diagonals, 90, 90, true, 0.02f, 1, 1},
        {"holes", Layout::Holes, 200, 170, false, 0.0f, 1, 1},
        {"holes, seed inside one", Layout::Holes, 200, 170, false, 0.0f, 9, 9},
        {"holes, one channel", Layout::Holes, 200, 170, true, 0.0f, 100, 100},
        {"edge passages", Layout::EdgeChannels, 140, 400, false, 0.0f, 70, 0},
        {"edge passages, seed on the corner", Layout::EdgeChannels, 140, 400, false, 0.0f, 139,
         399},
        {"rings", Layout::Rings, 260, 260, false, 0.02f, 130, 130},
        {"rings, one channel, middling tolerance", Layout::Rings, 260, 260, true, 0.5f, 130, 130},
        {"rings, whole range", Layout::Rings, 260, 260, false, 1.0f, 0, 0},
    };
    for (const PlainScene& s : scenes) {
        SCOPED_TRACE(s.name);
        ilImageRef image = plainSceneImage(s);
        const ImageBox canvas = areaBox(0, 0, s.width, s.height);
        SketchFloodFillOperation op(canvas, imageDataBounds(image.get()), 0, 0, s.singleChannel,
                                    false, false);
        op.fill(s.seedX, s.seedY, s.tolerance, image.get());
        // A ragged mask would be replaced by the basic fill: the fixtures
        // keep their masks smooth so that the search's own mask shows.
        ASSERT_FALSE(op.usedBasicFill());
        // However often the search comes back to a band, its distances are
        // worked out once.
        const int32_t bands = (s.height + 1 + 127) / 128;
        EXPECT_LE(op.distanceBandsWorkedOut(), bands);
        const ImageBox around = areaBox(-3, -3, s.width + 8, s.height + 8);
        const std::vector<uint8_t> expected =
            plainMask(image.get(), s, op.toleranceLevel(), around);
        const std::vector<uint8_t> mask = regionBytes(op.mask(), around, 1);
        size_t differing = 0, first = mask.size();
        for (size_t i = 0; i < mask.size(); ++i) {
            if (mask[i] != expected[i]) {
                ++differing;
                first = first < i ? first : i;
            }
        }
        EXPECT_EQ(differing, 0u) << "first at x " << int32_t(first % size_t(around.nx)) - 3
                                 << ", y " << int32_t(first / size_t(around.nx)) - 3;
        size_t reached = 0;
        for (uint8_t v : expected)
            reached += v != 0;
        EXPECT_GT(reached, 1u);
    }
}

// A fill into a copy of a painted layer makes its own pages only where it
// writes: the pages it leaves alone, and the whole pages it covers (kept as
// one value), stay shared with the layer it was copied from.
TEST(SketchFloodFillOperation, TheTargetMakesItsOwnPagesOnlyWhereTheFillWrites) {
    const int32_t side = 640, page = 128;
    const struct {
        const char* name;
        int32_t x0, y0, x1, y1; ///< the walled room (inclusive), the seed in its middle
        int32_t privatePages;   ///< pages with pixels of the target's own
    } rooms[] = {
        {"inside one page", 140, 150, 240, 230, 1},
        {"across four pages", 200, 200, 300, 300, 4},
        // Its middle page is covered whole: a constant page of the colour.
        {"over a whole page", 120, 120, 264, 264, 8},
    };
    for (const auto& room : rooms) {
        SCOPED_TRACE(room.name);
        // A painted layer (every page its own pixels) and a wall of another
        // colour around the room.
        std::vector<uint32_t> pixels(size_t(side) * size_t(side));
        for (int32_t y = 0; y < side; ++y) {
            for (int32_t x = 0; x < side; ++x) {
                const bool wall = (x == room.x0 - 1 || x == room.x1 + 1 || y == room.y0 - 1 ||
                                   y == room.y1 + 1) &&
                                  x >= room.x0 - 1 && x <= room.x1 + 1 && y >= room.y0 - 1 &&
                                  y <= room.y1 + 1;
                const bool inside = x >= room.x0 && x <= room.x1 && y >= room.y0 && y <= room.y1;
                pixels[size_t(y) * size_t(side) + size_t(x)] =
                    wall ? 0xFF000000u : (inside ? 0xFF806040u : 0xFF806040u + uint32_t(x & 7));
            }
        }
        ilImageRef layer(new ilSmartImage(zeroPixelRGBA));
        layer->writeRegion(0, 0, 0, side, side, 1, pixels.data(), 0, 0, 0, side, side, 1, nullptr);
        ilImageRef target(new ilSmartImage(layer.get()));
        const ImageBox canvas = areaBox(0, 0, side, side);
        SketchFloodFillOperation op(canvas, imageDataBounds(layer.get()), 0, 0, false, false,
                                    false);
        op.fill((room.x0 + room.x1) / 2, (room.y0 + room.y1) / 2, 0.0f, layer.get());
        op.applyFill(ktColor(0.9f, 0.1f, 0.2f, 1.0f), target.get());
        auto* smart = static_cast<ilSmartImage*>(target.get());
        int32_t made = 0;
        for (int32_t py = 0; py < side; py += page) {
            for (int32_t px = 0; px < side; px += page) {
                const SmartPageHandle* h = smart->directory.pageAt(px, py, false);
                ASSERT_TRUE(h && h->page);
                // A page kept as one value holds no pixels of its own.
                const bool shared =
                    h->page->refCount > 1 || h->page->state == SmartPage::StateConstant;
                const bool touchesRoom = px <= room.x1 + 1 && px + page > room.x0 - 1 &&
                                         py <= room.y1 + 1 && py + page > room.y0 - 1;
                if (!shared) {
                    ++made;
                    EXPECT_TRUE(touchesRoom) << "page " << px << "," << py;
                }
            }
        }
        EXPECT_EQ(made, room.privatePages);
        // What the user sees: the room takes the colour, the rest keeps its own.
        const std::vector<uint8_t> bytes = regionBytes(target.get(), canvas, 4);
        for (int32_t y = 0; y < side; y += 7) {
            for (int32_t x = 0; x < side; x += 5) {
                const bool inside = x >= room.x0 && x <= room.x1 && y >= room.y0 && y <= room.y1;
                const uint32_t v = TilePixelCursor::loadWord(&bytes[4 * (size_t(y) * side + x)]);
                if (inside) {
                    EXPECT_EQ(v, ktColor(0.9f, 0.1f, 0.2f, 1.0f).toRGBA32());
                } else if (x < room.x0 - 1 || x > room.x1 + 1 || y < room.y0 - 1 ||
                           y > room.y1 + 1) {
                    EXPECT_EQ(v, pixels[size_t(y) * size_t(side) + size_t(x)]);
                }
            }
        }
    }
}

// The work memory a fill is given, made ready on the caller's thread or on
// a thread of the background pool while a fill runs beside it, changes
// nothing the fill gives: its mask, its box and the layer it fills.
TEST(SketchFloodFillOperation, WorkMemoryMadeReadyAheadLeavesTheFillAsItWas) {
    const FillScene scenes[] = {
        {"smooth disc", 300, 0, 0, true, false, 0.0f, false, 150, 150, 0, 0, false},
        {"heavy noise, the basic fill", 300, 25, 10, false, false, 0.0f, false, 150, 150, 0, 0,
         true},
        {"one channel", 280, 10, 20, true, true, 0.02f, false, 140, 140, 0, 0, true},
    };
    enum Ready { None, OnThisThread, InTheBackground };
    for (const FillScene& s : scenes) {
        SCOPED_TRACE(s.name);
        ilImageRef image = sceneImage(s);
        const ImageBox canvas = areaBox(0, 0, s.side, s.side);
        const int32_t n = s.singleChannel ? 1 : 4;
        std::vector<uint8_t> unreadyMask, unreadyLayer;
        ImageBox unreadyBox;
        for (Ready ready : {None, OnThisThread, InTheBackground}) {
            SCOPED_TRACE(int(ready));
            if (ready == OnThisThread) {
                SketchFloodFillOperation::prepareWorkMemory(canvas);
            } else if (ready == InTheBackground) {
                // A second start ends the first.
                SketchFloodFillOperation::prepareWorkMemoryInBackground(canvas);
                SketchFloodFillOperation::prepareWorkMemoryInBackground(canvas);
            }
            SketchFloodFillOperation op(canvas, imageDataBounds(image.get()), 0, 0, s.singleChannel,
                                        false, s.forceBasic);
            op.fill(s.seedX, s.seedY, s.tolerance, image.get());
            ilImageRef target(new ilSmartImage(image.get()));
            op.applyFill(ktColor(0.9f, 0.1f, 0.2f, 1.0f), target.get());
            const std::vector<uint8_t> mask =
                regionBytes(op.mask(), areaBox(-3, -3, s.side + 8, s.side + 8), 1);
            const std::vector<uint8_t> layer = regionBytes(target.get(), canvas, n);
            EXPECT_EQ(op.usedBasicFill(), s.basic);
            if (ready == None) {
                unreadyMask = mask;
                unreadyLayer = layer;
                unreadyBox = op.getBounds();
                continue;
            }
            EXPECT_TRUE(mask == unreadyMask);
            EXPECT_TRUE(layer == unreadyLayer);
            const ImageBox b = op.getBounds();
            EXPECT_EQ(b.x, unreadyBox.x);
            EXPECT_EQ(b.y, unreadyBox.y);
            EXPECT_EQ(b.nx, unreadyBox.nx);
            EXPECT_EQ(b.ny, unreadyBox.ny);
        }
    }
}
