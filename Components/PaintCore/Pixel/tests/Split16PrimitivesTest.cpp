#include "Components/PaintCore/Pixel/Split16Primitives.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace Pixel;

namespace {

// A split 16-bit pixel with the same value in its three colour channels.
struct Split {
    uint32_t high;
    uint32_t low;
};

Split splitPixel(uint32_t colour16, uint32_t alpha16) {
    const uint32_t hc = colour16 >> 8;
    const uint32_t lc = colour16 & 0xff;
    return Split{(alpha16 >> 8) << 24 | hc * 0x010101u, (alpha16 & 0xff) << 24 | lc * 0x010101u};
}

uint32_t value16(const Split& s, int j) {
    return ((s.high >> (8 * j)) & 0xff) * 256 + ((s.low >> (8 * j)) & 0xff);
}

} // namespace

TEST(Split16Primitives, DarkenWeightByteFollowsTheStrength) {
    // A transparent pixel under full coverage of opaque white moves to
    // X * m / 65536 with X = 65279 and m = 255 * weight byte.
    struct Case {
        float strength;
        uint32_t expect; // for the weight bytes 6, 35 and 64
    };
    for (const Case& c : {Case{0.0f, 1524}, Case{0.5f, 8890}, Case{1.0f, 16256}}) {
        SCOPED_TRACE(c.strength);
        uint32_t high = 0;
        uint32_t low = 0;
        const uint32_t colour = 0xffffffffu;
        const uint8_t mask = 255;
        darkenTowardColor16(&high, &low, &colour, &mask, c.strength, 1, 0x12345678u);
        const Split s{high, low};
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(value16(s, j), c.expect);
        }
    }
}

TEST(Split16Primitives, DarkenOpaqueBlackDrivesColourDownAndKeepsAlphaNearOpaque) {
    Split px = splitPixel(65535, 65535);
    const uint32_t black = 0xff000000u;
    const uint8_t mask = 255;
    const std::array<std::array<uint32_t, 2>, 3> steps = {
        {{49214, 65470}, {36957, 65421}, {27753, 65384}}};
    for (const auto& step : steps) {
        darkenTowardColor16(&px.high, &px.low, &black, &mask, 1.0f, 1, 0);
        EXPECT_EQ(value16(px, 0), step[0]);
        EXPECT_EQ(value16(px, 2), step[0]);
        EXPECT_EQ(value16(px, 3), step[1]);
    }
    // The alpha settles a few units below C_a * 65535 / 256 = 65279: the mix
    // weight o = 65535 - m rounds down on every call.
    for (int i = 0; i < 300; ++i) {
        darkenTowardColor16(&px.high, &px.low, &black, &mask, 1.0f, 1, 0);
    }
    EXPECT_EQ(value16(px, 0), 0u);
    EXPECT_EQ(value16(px, 3), 65275u);
}

TEST(Split16Primitives, DarkenOpaqueWhiteOnlyLosesOneUnit) {
    Split px = splitPixel(0x8000, 0xffff);
    const uint32_t white = 0xffffffffu;
    const uint8_t mask = 255;
    darkenTowardColor16(&px.high, &px.low, &white, &mask, 1.0f, 1, 0);
    EXPECT_EQ(value16(px, 0), 0x7fffu);
    EXPECT_EQ(value16(px, 1), 0x7fffu);
    EXPECT_EQ(value16(px, 2), 0x7fffu);
}

TEST(Split16Primitives, DarkenLeavesUncoveredPixelsAndReadsOnlyTheFirstColour) {
    std::vector<uint32_t> high = {0x80402010u, 0x80402010u, 0x80402010u, 0x80402010u};
    std::vector<uint32_t> low = {0x01020304u, 0x01020304u, 0x01020304u, 0x01020304u};
    const std::vector<uint32_t> highBefore = high;
    const std::vector<uint32_t> lowBefore = low;
    const uint8_t none[4] = {0, 0, 0, 0};
    // A one-pixel source: reading any other would be caught by the sanitizer.
    const auto colour = std::make_unique<uint32_t>(0xff000000u);
    darkenTowardColor16(high.data(), low.data(), colour.get(), none, 1.0f, 4, 0);
    EXPECT_EQ(high, highBefore);
    EXPECT_EQ(low, lowBefore);

    const uint8_t some[4] = {0, 255, 0, 255};
    darkenTowardColor16(high.data(), low.data(), colour.get(), some, 1.0f, 4, 0);
    EXPECT_EQ(high[0], highBefore[0]);
    EXPECT_EQ(high[2], highBefore[2]);
    EXPECT_NE(high[1], highBefore[1]);
    EXPECT_EQ(high[1], high[3]);
    EXPECT_EQ(low[1], low[3]);
}

TEST(Split16Primitives, MixMask8Split16WorkedValues) {
    struct Case {
        const char* name;
        uint8_t high, low, value, mask, weight;
        uint8_t expectHigh, expectLow;
    };
    const Case cases[] = {
        {"full weight of 255 from 0", 0, 0, 255, 255, 255, 254, 1},
        // The erosion: mask 0 still rewrites the value, one unit down.
        {"mask 0 still recomputes", 128, 0, 77, 0, 255, 127, 255},
        {"mask 0 keeps 0", 0, 0, 200, 0, 255, 0, 0},
        {"value 200 at full weight", 0, 0, 200, 255, 255, 198, 112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t h = c.high;
        uint8_t l = c.low;
        mixMask8Split16(&h, &l, c.value, &c.mask, 1, c.weight);
        EXPECT_EQ(h, c.expectHigh);
        EXPECT_EQ(l, c.expectLow);
    }
}

TEST(Split16Primitives, MixMask8Split16AllValues) {
    // Every 16-bit start value against a handful of (value, mask, weight).
    std::vector<uint8_t> high(65536);
    std::vector<uint8_t> low(65536);
    std::vector<uint8_t> mask(65536);
    struct Params {
        uint32_t value, mask, weight;
    };
    for (const Params& p : {Params{255, 255, 255}, Params{255, 17, 200}, Params{0, 255, 255},
                            Params{130, 99, 1}, Params{77, 0, 255}, Params{254, 255, 128}}) {
        SCOPED_TRACE(testing::Message() << p.value << " " << p.mask << " " << p.weight);
        for (uint32_t v = 0; v < 65536; ++v) {
            high[v] = static_cast<uint8_t>(v >> 8);
            low[v] = static_cast<uint8_t>(v);
            mask[v] = static_cast<uint8_t>(p.mask);
        }
        mixMask8Split16(high.data(), low.data(), p.value | 0x300, mask.data(), 65536,
                        p.weight | 0x100);
        const uint32_t w = p.mask * p.weight;
        const uint32_t q = (65535 - w) / 2;
        for (uint32_t v = 0; v < 65536; ++v) {
            const uint32_t r = v * q / 32768 + (p.value == 255 ? w : p.value * w / 256);
            ASSERT_EQ(high[v] * 256u + low[v], r) << v;
        }
    }
}

TEST(Split16Primitives, ReapplySavedAlphaRestoresCoverage) {
    // Target 3 x 2 inside rows of 5, saved copy inside rows of 4; the
    // rectangle starts at (1, 1).
    constexpr int kTargetStride = 5;
    constexpr int kSavedStride = 4;
    std::vector<uint32_t> th(kTargetStride * 3, 0x11111111u);
    std::vector<uint32_t> tl(kTargetStride * 3, 0x22222222u);
    std::vector<uint32_t> sh(kSavedStride * 3, 0);
    std::vector<uint32_t> sl(kSavedStride * 3, 0);
    auto setTarget = [&](int x, int y, Split s) {
        th[y * kTargetStride + x] = s.high;
        tl[y * kTargetStride + x] = s.low;
    };
    auto setSaved = [&](int x, int y, Split s) {
        sh[y * kSavedStride + x] = s.high;
        sl[y * kSavedStride + x] = s.low;
    };
    setTarget(1, 1, splitPixel(0x4000, 0x8000)); // same alpha: unchanged
    setSaved(1, 1, splitPixel(0, 0x8000));
    setTarget(2, 1, splitPixel(0x4000, 0x8000)); // saved alpha twice the target
    setSaved(2, 1, splitPixel(0, 0xffff));
    setTarget(3, 1, splitPixel(0x1234, 0x5678)); // saved alpha 0: fully transparent
    setSaved(3, 1, splitPixel(0, 0));
    setTarget(1, 2, splitPixel(0, 0)); // target alpha 0: left as the blend left it
    th[2 * kTargetStride + 1] = 0x00abcdefu;
    setSaved(1, 2, splitPixel(0, 0xffff));
    setTarget(2, 2, splitPixel(0xffff, 0xffff)); // half the coverage back
    setSaved(2, 2, splitPixel(0, 0x8000));
    setTarget(3, 2, splitPixel(0x0100, 0x0200));
    setSaved(3, 2, splitPixel(0, 0x0100));

    const std::vector<uint32_t> thBefore = th;
    reapplySavedAlpha(1, 1, 3, 2, kSavedStride, kTargetStride, th.data(), tl.data(), sh.data(),
                      sl.data());
    auto target = [&](int x, int y) {
        return Split{th[y * kTargetStride + x], tl[y * kTargetStride + x]};
    };
    EXPECT_EQ(value16(target(1, 1), 0), 0x4000u);
    EXPECT_EQ(value16(target(1, 1), 3), 0x8000u);
    EXPECT_EQ(value16(target(2, 1), 0), 0x7fffu); // r = 131070, 0x4000 * r / 65536
    EXPECT_EQ(value16(target(2, 1), 3), 0xffffu);
    EXPECT_EQ(target(3, 1).high, 0u);
    EXPECT_EQ(target(3, 1).low, 0u);
    EXPECT_EQ(target(1, 2).high, 0x00abcdefu);
    EXPECT_EQ(value16(target(2, 2), 1), 0x7fffu); // r = 32768, 0xffff * r / 65536
    EXPECT_EQ(value16(target(2, 2), 3), 0x8000u);
    EXPECT_EQ(value16(target(3, 2), 2), 0x0080u);
    EXPECT_EQ(value16(target(3, 2), 3), 0x0100u);
    // Outside the rectangle nothing changed.
    for (int x = 0; x < kTargetStride; ++x) {
        EXPECT_EQ(th[x], thBefore[x]);
    }
    EXPECT_EQ(th[1 * kTargetStride + 0], thBefore[1 * kTargetStride + 0]);
    EXPECT_EQ(th[1 * kTargetStride + 4], thBefore[1 * kTargetStride + 4]);
}

TEST(Split16Primitives, ReapplySavedAlphaWithAbsentLowPlanes) {
    // Without low planes the low bytes read as 0 and those computed for the
    // target are dropped.
    uint32_t th = 0x80402000u;       // alpha 0x8000
    const uint32_t sh = 0x40000000u; // saved alpha 0x4000
    reapplySavedAlpha(0, 0, 1, 1, 1, 1, &th, nullptr, &sh, nullptr);
    EXPECT_EQ(th, 0x40201000u);

    uint32_t th2 = 0xff808080u;
    uint32_t tl2 = 0xff000000u;
    const uint32_t sh2 = 0x80000000u; // saved alpha 0x8000, its low byte absent
    reapplySavedAlpha(0, 0, 1, 1, 1, 1, &th2, &tl2, &sh2, nullptr);
    EXPECT_EQ(value16(Split{th2, tl2}, 3), 0x8000u);
    EXPECT_EQ(value16(Split{th2, tl2}, 0), 0x4000u);
}
