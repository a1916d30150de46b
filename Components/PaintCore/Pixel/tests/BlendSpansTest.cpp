#include "Components/PaintCore/Pixel/BlendSpans.h"

#include "Components/PaintCore/Pixel/PixelKernelTable.h"
#include "Components/PaintCore/Pixel/tests/BlendModel.h"
#include "Components/PaintCore/Pixel/tests/PixelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Pixel;
using BlendModel::maskedMixModel;
using BlendModel::multiplyModel;
using BlendModel::overModel;
using BlendModel::Random;
using BlendModel::screenModel;
using PixelTest::forEachKernelVariant;

namespace {

// Every pair of channel values (t_c, s_c), spread over the four channels of
// 65536 pixel pairs so that each channel sees every pair once and
// neighbouring channels hold different values.
void allChannelPairs(std::vector<uint32_t>& t, std::vector<uint32_t>& s) {
    t.resize(65536);
    s.resize(65536);
    for (uint32_t x = 0; x < 256; ++x) {
        for (uint32_t y = 0; y < 256; ++y) {
            const uint32_t i = x * 256 + y;
            t[i] = x | (((x + 85) & 0xff) << 8) | ((x ^ 0x3c) << 16) | (((x * 7) & 0xff) << 24);
            s[i] = y | (((y ^ 0xa5) & 0xff) << 8) | (((y + 170) & 0xff) << 16) |
                   (((y * 13) & 0xff) << 24);
        }
    }
}

using SpanFn = void (*)(uint32_t*, const uint32_t*, int);
using ModelFn = uint32_t (*)(uint32_t, uint32_t);

void expectSpanOverAllPairs(SpanFn fn, ModelFn model) {
    std::vector<uint32_t> t, s;
    allChannelPairs(t, s);
    std::vector<uint32_t> want(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        want[i] = model(t[i], s[i]);
    // Odd length and an odd start, so the tails and misaligned loads run too.
    fn(t.data(), s.data(), 1);
    fn(t.data() + 1, s.data() + 1, int(t.size()) - 1);
    for (std::size_t i = 0; i < t.size(); ++i)
        ASSERT_EQ(t[i], want[i]) << "pixel " << i << " source 0x" << std::hex << s[i];
}

// The first pixel where a span differs from its rule's row, or -1.
long blendSpansFirstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    if (got.size() == want.size() &&
        std::memcmp(got.data(), want.data(), got.size() * sizeof(uint32_t)) == 0)
        return -1;
    const auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    return long(at.first - got.begin());
}

} // namespace

TEST(BlendSpans, OverMatchesItsRuleForAllChannelPairs) {
    forEachKernelVariant([] { expectSpanOverAllPairs(overPixels, overModel); });
}
TEST(BlendSpans, MultiplyMatchesItsRuleForAllChannelPairs) {
    forEachKernelVariant([] { expectSpanOverAllPairs(multiplyPixels, multiplyModel); });
}
TEST(BlendSpans, ScreenMatchesItsRuleForAllChannelPairs) {
    forEachKernelVariant([] { expectSpanOverAllPairs(screenPixels, screenModel); });
}

TEST(BlendSpans, MaskedMixMatchesItsRuleForAllChannelMaskPairs) {
    forEachKernelVariant([] {
        std::vector<uint32_t> t, s;
        allChannelPairs(t, s);
        // The mask byte takes every value against every channel value.
        std::vector<uint8_t> m(t.size());
        for (std::size_t i = 0; i < m.size(); ++i)
            m[i] = uint8_t(i & 0xff);
        for (uint32_t bias : {0u, 0x7fu, 0xffu, 0x11111180u}) {
            std::vector<uint32_t> target = t;
            maskedMixPixels(target.data() + 3, s.data() + 3, m.data() + 3, int(t.size()) - 3, bias);
            for (std::size_t i = 3; i < t.size(); ++i)
                ASSERT_EQ(target[i], maskedMixModel(t[i], s[i], m[i], bias)) << i << " " << bias;
        }
    });
}

TEST(BlendSpans, UniformFormsMatchTheirRules) {
    // Each colour's rule rows are worked out once and every variant's spans
    // compared with them whole: the same pixels checked as one by one, for
    // a quarter of the unoptimised model's work.
    std::vector<uint32_t> t, unused;
    allChannelPairs(t, unused);
    Random rnd(11);
    const std::vector<uint8_t> m = rnd.bytes(t.size());
    for (int k = 0; k < 24; ++k) {
        const uint32_t c = k == 0 ? 0u : k == 1 ? 0xffffffffu : rnd.word();
        SCOPED_TRACE(c);
        // The first pixel stays out of every span: it must keep its value.
        std::vector<uint32_t> wantOver = t, wantMultiply = t, wantScreen = t, wantMix = t;
        for (std::size_t i = 1; i < t.size(); ++i) {
            wantOver[i] = overModel(t[i], c);
            wantMultiply[i] = multiplyModel(t[i], c);
            wantScreen[i] = screenModel(t[i], c);
            wantMix[i] = maskedMixModel(t[i], c, m[i], 0x5a);
        }
        forEachKernelVariant([&] {
            std::vector<uint32_t> a = t, b = t, d = t, e = t;
            overPixelsUniform(a.data() + 1, c, int(t.size()) - 1);
            multiplyPixelsUniform(b.data() + 1, c, int(t.size()) - 1);
            screenPixelsUniform(d.data() + 1, c, int(t.size()) - 1);
            maskedMixPixelsUniform(e.data() + 1, c, m.data() + 1, int(t.size()) - 1, 0x5a5a5a5au);
            ASSERT_EQ(blendSpansFirstDifference(a, wantOver), -1) << "over";
            ASSERT_EQ(blendSpansFirstDifference(b, wantMultiply), -1) << "multiply";
            ASSERT_EQ(blendSpansFirstDifference(d, wantScreen), -1) << "screen";
            ASSERT_EQ(blendSpansFirstDifference(e, wantMix), -1) << "masked mix";
        });
        if (HasFatalFailure())
            return;
    }
}

TEST(BlendSpans, WorkedValues) {
    forEachKernelVariant([] {
        // A uniform colour of alpha 128 and colour 0 over opaque white: alpha
        // 128 + 127, colours 127.
        std::vector<uint32_t> t(5, 0xffffffffu);
        overPixelsUniform(t.data(), 0x80000000u, 5);
        for (uint32_t p : t)
            EXPECT_EQ(p, 0xff7f7f7fu);
        // Multiply by opaque white keeps the target; screen with it gives
        // white.
        std::vector<uint32_t> u(5, 0xff406080u);
        multiplyPixelsUniform(u.data(), 0xffffffffu, 5);
        EXPECT_EQ(u[4], 0xff406080u);
        screenPixelsUniform(u.data(), 0xffffffffu, 5);
        EXPECT_EQ(u[4], 0xffffffffu);
        // The masked mix keeps a pixel of mask 0 and, at 255, nearly
        // replaces it (the floor keeps a little of the target).
        std::vector<uint32_t> v = {0x10203040u, 0x10203040u, 0x10203040u};
        const uint8_t m[] = {0, 255, 128};
        maskedMixPixelsUniform(v.data(), 0xff000000u, m, 3, 0);
        EXPECT_EQ(v[0], 0x10203040u);
        EXPECT_EQ(v[1], 0xfe000000u);
        EXPECT_EQ(v[2], 0x87101820u);
    });
}

// The rectangle forms are the row forms run over strided rows.
TEST(BlendSpans, RectangleFormsWalkRowsByStride) {
    Random rnd(5);
    const int width = 21, rows = 4, ts = 29, ss = 23, ms = 25;
    std::vector<uint32_t> target = rnd.words(std::size_t(ts) * rows);
    const std::vector<uint32_t> source = rnd.words(std::size_t(ss) * rows);
    const std::vector<uint8_t> mask = rnd.bytes(std::size_t(ms) * rows);
    std::vector<uint32_t> byRows = target;
    overPixelsRect(target.data(), ts, source.data(), ss, width, rows);
    maskedMixPixelsRect(target.data(), ts, source.data(), ss, mask.data(), ms, width, rows, 9);
    screenPixelsUniformRect(target.data(), ts, 0x80402010u, width, rows);
    for (int r = 0; r < rows; ++r) {
        uint32_t* t = byRows.data() + r * ts;
        overPixels(t, source.data() + r * ss, width);
        maskedMixPixels(t, source.data() + r * ss, mask.data() + r * ms, width, 9);
        screenPixelsUniform(t, 0x80402010u, width);
    }
    EXPECT_EQ(target, byRows);
}
