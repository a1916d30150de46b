#include "Components/PaintCore/Stores/ColorRangeReplace.h"

#include <gtest/gtest.h>

#include <vector>

#include "Components/PaintCore/Memory/HsvConversion.h"
#include "Components/PaintCore/Stores/ColorAdjustParm.h"
#include "Components/PaintCore/Stores/tests/ColorAdjustTestSupport.h"
#include "Components/PaintCore/Stores/tests/StoresTestSupport.h"

using namespace coloradjusttest;

namespace {

class ColorRangeReplaceTest : public storetest::PagedStoreTest {};

constexpr float kDefault[4] = {0.4f, 0.45f, 0.55f, 0.6f};

// Hue only, from `from` to `to` (turns).
ColorAdjustParm hueRange(const float from[4], const float to[4], bool mask) {
    ColorAdjustParm parm;
    parm.setRangeReplace(true, mask, true, from, to, false, kDefault, kDefault, false, kDefault,
                         kDefault);
    return parm;
}

float hueOf(uint32_t p) {
    float h, s, v;
    rgbToHsv(float(p & 0xff), float((p >> 8) & 0xff), float((p >> 16) & 0xff), h, s, v);
    return h;
}

const uint32_t kCyan = rgba(0, 255, 255);  // hue 180
const uint32_t kLime = rgba(85, 255, 0);   // hue 100
const uint32_t kOrange = rgba(255, 43, 0); // hue about 10
const uint32_t kMaskOff = rgba(255, 125, 125);

} // namespace

TEST(ColorRange, MembershipAndMapping) {
    const ColorRange s = ColorRange::make(kDefault, 360.0f, true);
    EXPECT_FLOAT_EQ(s.p[0], 144.0f);
    EXPECT_FLOAT_EQ(s.p[3], 216.0f);
    const float to[4] = {0.0f, 0.1f, 0.2f, 0.5f};
    const ColorRange d = ColorRange::make(to, 360.0f, true);
    struct Case {
        float x, value, weight;
    };
    const Case cases[] = {
        {100.0f, 100.0f, 0.0f}, // outside: unchanged
        {144.0f, 0.0f, 0.0f},   // start of the rising edge
        {153.0f, 18.0f, 0.5f},  // half way up: d0 + t x dA
        {180.0f, 54.0f, 1.0f},  // plateau: d1 + (x - s1) / wB x dB
        {207.0f, 126.0f, 0.5f}, // falling edge half way: d2 + t x dC, weight 1 - t
        {216.0f, 180.0f, 0.0f}, // end of the range
        {216.5f, 216.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        float w = -1.0f;
        EXPECT_NEAR(mapThroughRange(c.x, s, d, w), c.value, 1e-3);
        EXPECT_NEAR(w, c.weight, 1e-5);
    }
    // Points that run backwards give edges of no width.
    const float backwards[4] = {0.5f, 0.4f, 0.6f, 0.6f};
    const ColorRange b = ColorRange::make(backwards, 1.0f, false);
    EXPECT_EQ(b.inverse[0], 0.0f);
    EXPECT_EQ(b.inverse[2], 0.0f);
}

TEST(ColorRange, Membership) {
    const ColorRange hue = ColorRange::make(kDefault, 360.0f, true);
    const ColorRange sat = ColorRange::make(kDefault, 1.0f, false);
    const ColorRange val = ColorRange::make(kDefault, 255.0f, false);
    EXPECT_FALSE(inColorRanges(false, false, false, 180, 0.5f, 127, hue, sat, val));
    EXPECT_TRUE(inColorRanges(true, false, false, 180, 0.0f, 0, hue, sat, val));
    EXPECT_FALSE(inColorRanges(true, true, false, 180, 0.0f, 0, hue, sat, val));
    EXPECT_TRUE(inColorRanges(true, true, true, 180, 0.5f, 127, hue, sat, val));
    EXPECT_FALSE(inColorRanges(false, false, true, 180, 0.5f, 160, hue, sat, val));
    // A wrapping range: 324, 342, 378, 396 degrees holds hue 10 as 370.
    const float wrap[4] = {0.9f, 0.95f, 0.05f, 0.1f};
    const ColorRange w = ColorRange::make(wrap, 360.0f, true);
    EXPECT_NEAR(w.p[2], 378.0f, 1e-3);
    EXPECT_NEAR(w.p[3], 396.0f, 1e-3);
    EXPECT_TRUE(inColorRanges(true, false, false, 10, 0, 0, w, sat, val));
    EXPECT_TRUE(inColorRanges(true, false, false, 330, 0, 0, w, sat, val));
    EXPECT_FALSE(inColorRanges(true, false, false, 40, 0, 0, w, sat, val));
}

TEST(ColorRange, WeightWithoutTheCache) {
    const ColorRange hue = ColorRange::make(kDefault, 360.0f, true);
    const float anySat[4] = {0.0f, 0.1f, 0.9f, 1.0f};
    const ColorRange sat = ColorRange::make(anySat, 1.0f, false);
    const float dark[4] = {0.0f, 0.2f, 0.5f, 0.6f};
    const ColorRange val = ColorRange::make(dark, 255.0f, false);
    // Saturated colours take the hue weight.
    EXPECT_FLOAT_EQ(rangeWeight(true, false, false, 180, 1.0f, 100, hue, sat, val), 1.0f);
    EXPECT_FLOAT_EQ(rangeWeight(true, false, false, 100, 1.0f, 100, hue, sat, val), 0.0f);
    EXPECT_NEAR(rangeWeight(true, false, false, 153, 1.0f, 100, hue, sat, val), 0.5f, 1e-5);
    // Greys lean toward full weight whatever their hue.
    EXPECT_FLOAT_EQ(rangeWeight(true, false, false, 100, 0.0f, 100, hue, sat, val), 1.0f);
    EXPECT_NEAR(rangeWeight(true, false, false, 100, 0.1f, 100, hue, sat, val), 0.25f, 1e-5);
    // A saturation of almost 0 on the rising edge counts fully.
    EXPECT_FLOAT_EQ(rangeWeight(false, true, false, 0, 0.002f, 0, hue, sat, val), 1.0f);
    // A component that is not enabled leaves the weight to the others.
    EXPECT_NEAR(rangeWeight(false, true, false, 0, 0.05f, 0, hue, sat, val), 0.5f, 1e-5);
    EXPECT_NEAR(rangeWeight(true, true, false, 100, 0.05f, 0, hue, sat, val), 0.5f * 0.5625f, 1e-5);
    // Outside the value range nothing is selected; near-black counts fully.
    EXPECT_EQ(rangeWeight(true, false, true, 180, 1.0f, 200, hue, sat, val), 0.0f);
    EXPECT_FLOAT_EQ(rangeWeight(true, false, true, 180, 1.0f, 0.5f, hue, sat, val), 1.0f);
}

TEST_F(ColorRangeReplaceTest, DefaultRangesSelectCyan) {
    const std::vector<uint32_t> pixels = {kCyan, kLime, rgba(0, 100, 100, 100)};
    const std::vector<uint32_t> replaced = adjusted(pixels, 3, hueRange(kDefault, kDefault, false));
    // Hue 180 maps onto itself with weight 1; hue 100 is not selected.
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(double((replaced[0] >> (8 * c)) & 0xff), double((kCyan >> (8 * c)) & 0xff),
                    1.0);
        EXPECT_NEAR(double((replaced[2] >> (8 * c)) & 0xff), double((pixels[2] >> (8 * c)) & 0xff),
                    1.0);
    }
    EXPECT_EQ(replaced[1], kLime);
    const std::vector<uint32_t> masked = adjusted(pixels, 3, hueRange(kDefault, kDefault, true));
    EXPECT_EQ(masked[0], rgba(255, 255, 255));
    EXPECT_EQ(masked[1], kMaskOff);
}

TEST_F(ColorRangeReplaceTest, WrappingRangeMovesHue) {
    const float wrap[4] = {0.9f, 0.95f, 0.05f, 0.1f};
    const float blue[4] = {0.5f, 0.55f, 0.65f, 0.7f}; // 180, 198, 234, 252
    const uint32_t out = adjusted({kOrange}, 1, hueRange(wrap, blue, false))[0];
    // 370.1 on the plateau 342..378 lands at 198 + 28.1.
    EXPECT_NEAR(hueOf(out), 226.1f, 1.0f);
    EXPECT_EQ(out >> 24, 255u);
    // The range onto itself keeps the hue (370 comes back as 10).
    const uint32_t same = adjusted({kOrange}, 1, hueRange(wrap, wrap, false))[0];
    EXPECT_NEAR(hueOf(same), hueOf(kOrange), 0.5f);
}

TEST_F(ColorRangeReplaceTest, EdgesWeighTheMix) {
    // Hue 153 lies half way up the rising edge: weight 0.5 in the mask.
    const uint32_t edge = rgba(0, 255, 153); // hue 156
    const std::vector<uint32_t> masked = adjusted({edge}, 1, hueRange(kDefault, kDefault, true));
    const float w = (156.0f - 144.0f) / 18.0f;
    EXPECT_NEAR(double((masked[0] >> 8) & 0xff), w * 130.0 + 125.0, 1.0);
    EXPECT_EQ(masked[0] & 0xff, 255u);
}

TEST_F(ColorRangeReplaceTest, NothingEnabled) {
    ColorAdjustParm replace = hueRange(kDefault, kDefault, false);
    replace.hueOn = false;
    const std::vector<uint32_t> pixels = {kCyan, rgba(10, 20, 30, 40)};
    EXPECT_EQ(adjusted(pixels, 2, replace), pixels);
    ColorAdjustParm mask = hueRange(kDefault, kDefault, true);
    mask.hueOn = false;
    EXPECT_EQ(adjusted(pixels, 2, mask), std::vector<uint32_t>(2, 0u));
}

TEST_F(ColorRangeReplaceTest, TransparentPixels) {
    const std::vector<uint32_t> pixels = {0x00ffffffu, 0u};
    EXPECT_EQ(adjusted(pixels, 2, hueRange(kDefault, kDefault, true)),
              std::vector<uint32_t>(2, 0u));
    EXPECT_EQ(adjusted(pixels, 2, hueRange(kDefault, kDefault, false)), pixels);
}

TEST_F(ColorRangeReplaceTest, SaturationAndValueRanges) {
    // Saturation alone: full saturation moved to half, the weight is the
    // mean over the enabled components.
    const float high[4] = {0.8f, 0.9f, 1.0f, 1.0f};
    const float half[4] = {0.4f, 0.5f, 0.5f, 0.5f};
    ColorAdjustParm parm;
    parm.setRangeReplace(true, false, false, kDefault, kDefault, true, high, half, false, kDefault,
                         kDefault);
    const uint32_t out = adjusted({rgba(255, 0, 0)}, 1, parm)[0];
    EXPECT_EQ(out, rgba(255, 127, 127));
    // Value range that does not hold the pixel: unchanged.
    const float bright[4] = {0.9f, 0.95f, 1.0f, 1.0f};
    parm.setRangeReplace(true, false, false, kDefault, kDefault, false, kDefault, kDefault, true,
                         bright, kDefault);
    EXPECT_EQ(adjusted({rgba(100, 0, 0)}, 1, parm)[0], rgba(100, 0, 0));
}

TEST_F(ColorRangeReplaceTest, WithoutTheCache) {
    const float blue[4] = {0.5f, 0.55f, 0.65f, 0.7f};
    ColorAdjustParm parm = hueRange(kDefault, blue, false);
    parm.useCachedHsv = false;
    const std::vector<uint32_t> out = adjusted({kCyan, kLime}, 2, parm);
    // Cyan (hsl hue 180, on the plateau) moves to 216.
    EXPECT_NEAR(hueOf(out[0]), 216.0f, 1.0f);
    EXPECT_EQ(out[1], kLime);
}
