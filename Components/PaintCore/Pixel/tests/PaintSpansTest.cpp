/*
 * Checks the span routines bit for bit against scalar models that work out one channel at a time.
 * Most tests fill a row with seeded data, keep a copy, run the routine on one and the model on the
 * other, and compare the two, repeating this for each variant forEachIsa selects. The 16-bit
 * routines hold a channel as a high byte in one word and a low byte in another, and share one
 * checker that compares both target words and both carried words. The byte routines are run over
 * exhaustive tables of input values instead. Small cases with literal results pin down rounding,
 * the handling of zero coverage and the call counter.
 */
#include "Components/PaintCore/Pixel/PaintSpans.h"

#include "Components/PaintCore/Pixel/FloatRounding.h"
#include "Components/PaintCore/Pixel/tests/BlendModel.h"
#include "Components/PaintCore/Pixel/tests/PixelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using namespace Pixel;
using BlendModel::chan;
using BlendModel::eachChannel;
using BlendModel::Random;
using PixelTest::forEachIsa;
using PixelTest::hex;

namespace {

// Per-channel models written from the rules of each routine.

uint32_t weightedModel(uint32_t t, uint32_t r, uint32_t w) {
    // A weight of 0 would give t from the formula as well, since t * 256 >> 8 is t.
    if (w == 0)
        return t;
    // This case does change the result: the formula would leave 1/256 of t and floor the rest, so
    // r = 255 over t = 0 would come out as 254.
    if (w == 255)
        return r;
    // The two weights add up to 256, so the shift by 8 is the whole division and the result stays
    // within a byte. With r = 255, t = 0 and w = 128, 32640 >> 8 gives 127.
    return eachChannel([&](int j) { return (chan(r, j) * w + chan(t, j) * (256 - w)) >> 8; });
}

// Divides by 256 and not 255, so a factor of 255 still loses a step: 255 * 255 >> 8 is 254.
// Callers whose routine keeps the target for a full factor must test for that before calling.
uint32_t productModel(uint32_t t, uint32_t k) {
    return eachChannel([&](int j) { return (chan(t, j) * chan(k, j)) >> 8; });
}

// Joins the two bytes of channel j into a value from 0 to 65535; high 0x80 and low 0x01 give
// 32769.
uint32_t split(uint32_t high, uint32_t low, int j) {
    return chan(high, j) * 256 + chan(low, j);
}

// Writes the 16-bit channel values v[0..3] as a high and a low word.
void unsplit(const uint32_t v[4], uint32_t& high, uint32_t& low) {
    // The values must not exceed 65535: eachChannel keeps eight bits, so 65536 would be stored as
    // 0. They have to be finished in v first, because the models pass in the same words that split
    // reads.
    high = eachChannel([&](int j) { return v[j] >> 8; });
    low = eachChannel([&](int j) { return v[j] & 0xff; });
}

// One row in split form: t and a are the high and low bytes of the target, s and b those of the
// carried colour, and m is the coverage. All five vectors have the same length.
struct Split16Row {
    std::vector<uint32_t> t, a, s, b;
    std::vector<uint8_t> m;
};

// The draws follow a fixed order per pixel, so a seed always yields the same rows; reordering them
// changes the data of every split test.
Split16Row randomSplitRow(Random& rnd, int n) {
    Split16Row row;
    for (int i = 0; i < n; ++i) {
        row.t.push_back(rnd.word());
        row.a.push_back(rnd.word());
        row.s.push_back(rnd.word());
        row.b.push_back(rnd.word());
        row.m.push_back(rnd.byte());
    }
    return row;
}

// Mixes colour c into the target with weight m * k, at most 65025. The weights add up to 65535
// while the division is by 65536, and the two terms are floored separately, so even zero coverage
// lowers a nonzero channel by one.
void strokeOpacityModel(Split16Row& row, uint32_t c, uint32_t k, uint32_t d) {
    for (std::size_t i = 0; i < row.t.size(); ++i) {
        const uint64_t w = uint64_t(row.m[i]) * k;
        uint32_t v[4];
        for (int j = 0; j < 4; ++j) {
            const uint64_t tv = split(row.t[i], row.a[i], j);
            // d supplies the low byte of the colour in all four channels, as c has only eight bits
            // for each.
            const uint64_t cv = chan(c, j) * 256 + d;
            v[j] = uint32_t(std::min<uint64_t>(65535, tv * (65535 - w) / 65536 + w * cv / 65536));
        }
        unsplit(v, row.t[i], row.a[i]);
    }
}

// Moves the target towards the carried colour by coverage, and the carried colour towards the
// target by k. For k = 528, 528 * 4095 >> 12 is 527, so bigK is 8432 and kc 57103; for k = 4096
// they are 65520 and 15, so a trace of the carried colour remains.
void paintMode23Model(Split16Row& row, int k) {
    const uint64_t bigK = ((uint64_t(k) * 4095) >> 12) * 16;
    const uint64_t kc = 65535 - bigK;
    for (std::size_t i = 0; i < row.t.size(); ++i) {
        // Full coverage gives 65280 of 65536, so the target keeps 1/256 of itself.
        const uint64_t mm = uint64_t(row.m[i]) * 256;
        // Both results are collected before either is stored, because each mix needs the old
        // target and the old carried colour.
        uint32_t r[4], s2[4];
        for (int j = 0; j < 4; ++j) {
            const uint64_t tv = split(row.t[i], row.a[i], j);
            const uint64_t sv = split(row.s[i], row.b[i], j);
            r[j] = uint32_t(mm == 0 ? tv : sv * mm / 65536 + tv * (65536 - mm) / 65536);
            s2[j] = uint32_t(sv * kc / 65536 + tv * bigK / 65536);
        }
        unsplit(r, row.t[i], row.a[i]);
        unsplit(s2, row.s[i], row.b[i]);
    }
}

// First mixes the carried colour with the target, then blends that mix into the target where there
// is coverage. c is k / 32 rounded down: k = 4096 gives 128 parts target to 3968 parts carried. A
// k above about 131072 would make c exceed 4096 and cc wrap.
void paintMode4Model(Split16Row& row, int k) {
    const uint32_t c = uint32_t(uint64_t(k) * 128 % 4294967296ull) >> 12;
    const uint32_t cc = 4096 - c;
    for (std::size_t i = 0; i < row.t.size(); ++i) {
        uint32_t p[4], u[4];
        for (int j = 0; j < 4; ++j) {
            const uint32_t tv = split(row.t[i], row.a[i], j);
            const uint32_t sv = split(row.s[i], row.b[i], j);
            p[j] = std::min<uint32_t>(65535, (tv * c + sv * cc) >> 12);
            // The target is scaled by 65520 / 65536 before blending, so a full 65535 enters as
            // 65519.
            u[j] = uint32_t(uint64_t(tv) * 65520 / 65536);
        }
        // The high bytes of the carried colour are stored before the coverage test, so they move
        // even where the mask is 0. The low bytes in b are stored only at the end of a covered
        // pixel.
        row.s[i] = eachChannel([&](int j) { return p[j] >> 8; });
        if (row.m[i] == 0)
            continue;
        const uint32_t alpha = u[3];
        uint32_t x[4];
        for (int j = 0; j < 4; ++j) {
            const uint32_t cj = p[j] >> 8;
            // Takes the lesser of the target and the colour scaled by target alpha, then adds the
            // colour for the part the target leaves transparent. cj has 8 bits and alpha 16, so
            // the sum is at most 255 * 65535 + 127, which fits 32 bits, and dividing by 256
            // returns it to the 16-bit scale.
            x[j] = (std::min(u[j] * 256 + 127, cj * alpha + 127) + (65535 - alpha) * cj) / 256;
        }
        // x[3] depends on the carried alpha byte alone: 128 gives (65535 * 128 + 127) / 256 =
        // 32767. Where the target's alpha is higher, the result is mixed back towards the target
        // by that byte.
        if (x[3] < alpha) {
            const uint32_t c3 = p[3] >> 8;
            for (int j = 0; j < 4; ++j)
                x[j] = (x[j] * c3 + u[j] * (255 - c3)) / 256;
        }
        // Full coverage weighs only 255 * 64 = 16320 of 65535, so one call moves the target by at
        // most about a quarter.
        const uint32_t w = row.m[i] * 64u;
        uint32_t high = 0, low = 0;
        for (int j = 0; j < 4; ++j) {
            const uint32_t r = w * x[j] + (65535 - w) * u[j]; // 32-bit, wraps
            // The result is the top 16 bits of r: bits 24 to 31 go to the high word and bits 16 to
            // 23 to the low word.
            high |= (r >> 24) << (8 * j);
            low |= ((r >> 16) & 0xff) << (8 * j);
        }
        row.t[i] = high;
        row.a[i] = low;
        row.b[i] = eachChannel([&](int j) { return p[j] & 0xff; });
    }
}

// Works in floats from 0 to 1 with one colour, s[0], for the whole row. The strength q runs from 6
// at p = 0 through 35 at 0.5 to 64 at 1. Results are compared exactly, so the order of the float
// operations is part of the rule.
void paintMode1Model(Split16Row& row, float p) {
    const float q0 = ((p * 0.9f + 0.1f) * 0.25f) * 255.0f + 0.5f;
    const uint32_t q = uint32_t(int32_t(q0));
    const float inv255 = 1.0f / 255.0f, inv65535 = 1.0f / 65535.0f;
    const uint32_t colour = row.s[0];
    for (std::size_t i = 0; i < row.t.size(); ++i) {
        if (row.m[i] == 0)
            continue;
        float f[4];
        for (int j = 0; j < 4; ++j)
            f[j] = float(split(row.t[i], row.a[i], j)) * inv65535;
        const float alpha = f[3];
        // With q at most 64 the product stays within 16320, so the 16-bit mask drops nothing for p
        // from 0 to 1.
        const float w = float((row.m[i] * q) & 0xffff) * inv65535;
        uint32_t v[4];
        for (int j = 0; j < 4; ++j) {
            const float cj = float(chan(colour, j)) * inv255;
            const float x = std::min(cj * alpha, f[j]) + (1.0f - alpha) * cj;
            const float y = x * w + (1.0f - w) * f[j];
            // Rounds to an integer and then clears the lowest bit, so a written low byte is even.
            v[j] = uint32_t(std::lrint(y * 65535.0f)) & ~1u;
        }
        unsplit(v, row.t[i], row.a[i]);
    }
}

// Compares the carried words too, which catches a routine that changes them when its model does
// not. A failed ASSERT returns from this helper only; the caller's loops carry on.
void expectRowsEqual(const Split16Row& got, const Split16Row& want) {
    for (std::size_t i = 0; i < want.t.size(); ++i) {
        ASSERT_EQ(hex(got.t[i]), hex(want.t[i])) << "target pixel " << i;
        ASSERT_EQ(hex(got.a[i]), hex(want.a[i])) << "low-byte pixel " << i;
        ASSERT_EQ(hex(got.s[i]), hex(want.s[i])) << "carried high pixel " << i;
        ASSERT_EQ(hex(got.b[i]), hex(want.b[i])) << "carried low pixel " << i;
    }
}

// Runs a split 16-bit routine over seeded rows of the widths that break
// vector loops, with every variant, against its model.
void checkSplitRoutine(const std::function<void(Split16Row&, int n)>& routine,
                       const std::function<void(Split16Row&)>& model) {
    forEachIsa([&] {
        // Seeding inside the callback gives each variant the same rows.
        Random rnd(77);
        for (int n : {1, 3, 4, 5, 15, 16, 17, 129}) {
            SCOPED_TRACE(n);
            for (int rep = 0; rep < 8; ++rep) {
                Split16Row got = randomSplitRow(rnd, n);
                Split16Row want = got;
                routine(got, n);
                model(want);
                expectRowsEqual(got, want);
            }
        }
    });
}

// Every (t, s) byte pair of an 8-bit routine against its model, with the
// target laid at an odd start.
void checkBytePairs(void (*routine)(uint8_t*, const uint8_t*, int),
                    uint8_t (*model)(uint8_t t, uint8_t s)) {
    // Element 0 is padding, so the data starts at index 1. There the high byte of i is the target
    // and the low byte the source: i = 0x1234 tests t = 0x12 with s = 0x34.
    std::vector<uint8_t> t(65537), s(65537);
    for (int i = 0; i < 65536; ++i) {
        t[i + 1] = uint8_t(i >> 8);
        s[i + 1] = uint8_t(i);
    }
    std::vector<uint8_t> want(t);
    for (int i = 1; i <= 65536; ++i)
        want[i] = model(t[i], s[i]);
    routine(t.data() + 1, s.data() + 1, 65536);
    for (int i = 1; i <= 65536; ++i)
        ASSERT_EQ(int(t[i]), int(want[i])) << "t " << (i - 1) / 256 << " s " << (i - 1) % 256;
}

// Runs a uniform byte routine once for each value g over a row holding all 256 targets. The
// routine overwrites the row, so the model takes the old target from the index.
void checkByteValues(void (*routine)(uint8_t*, uint8_t, int),
                     uint8_t (*model)(uint8_t t, uint8_t g)) {
    for (int g = 0; g < 256; ++g) {
        std::vector<uint8_t> t(256);
        for (int i = 0; i < 256; ++i)
            t[i] = uint8_t(i);
        routine(t.data(), uint8_t(g), 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(int(t[i]), int(model(uint8_t(i), uint8_t(g)))) << "t " << i << " g " << g;
    }
}

} // namespace

TEST(PaintSpans, WeightedCopyPixelsFollowsItsRuleOnEveryVariant) {
    forEachIsa([] {
        Random rnd(5);
        for (int n : {1, 3, 4, 5, 15, 16, 17, 129}) {
            for (int offset = 0; offset < 3; ++offset) {
                SCOPED_TRACE(testing::Message() << "n " << n << " offset " << offset);
                std::vector<uint32_t> t(n + offset), r(n + offset);
                std::vector<uint8_t> w(n + offset);
                for (int i = 0; i < n + offset; ++i) {
                    t[i] = rnd.word();
                    r[i] = rnd.word();
                    w[i] = rnd.byte();
                }
                std::vector<uint32_t> want(t);
                for (int i = offset; i < n + offset; ++i)
                    want[i] = weightedModel(t[i], r[i], w[i]);
                weightedCopyPixels(t.data() + offset, r.data() + offset, w.data() + offset, n);
                // Starts at 0, not at offset, to check that the pixels before the span keep their
                // values.
                for (int i = 0; i < n + offset; ++i)
                    ASSERT_EQ(hex(t[i]), hex(want[i])) << i;

                const uint8_t one = rnd.byte();
                // The uniform form starts from the output of the first call, so its expected
                // values are computed from u.
                std::vector<uint32_t> u(t);
                for (int i = offset; i < n + offset; ++i)
                    want[i] = weightedModel(u[i], r[i], one);
                weightedCopyPixelsUniform(u.data() + offset, r.data() + offset, one, n);
                for (int i = 0; i < n + offset; ++i)
                    ASSERT_EQ(hex(u[i]), hex(want[i])) << i << " weight " << int(one);
            }
        }
    });
}

TEST(PaintSpans, WeightedCopyOfHalfWeightOverZeroGivesHalfOfEveryChannel) {
    forEachIsa([] {
        std::vector<uint32_t> t(5, 0), r(5, 0xffffffffu);
        std::vector<uint8_t> w(5, 128);
        weightedCopyPixels(t.data(), r.data(), w.data(), 5);
        for (uint32_t p : t)
            EXPECT_EQ(hex(p), "0x7f7f7f7f");
        std::vector<uint32_t> u(5, 0);
        weightedCopyPixelsUniform(u.data(), r.data(), 128, 5);
        EXPECT_EQ(hex(u[4]), "0x7f7f7f7f");
    });
}

TEST(PaintSpans, WeightedCopyBytesFollowsItsRuleForAllPairs) {
    for (int w : {0, 1, 128, 254, 255}) {
        SCOPED_TRACE(w);
        std::vector<uint8_t> t(65536), r(65536), weights(65536);
        for (int i = 0; i < 65536; ++i) {
            t[i] = uint8_t(i >> 8);
            r[i] = uint8_t(i);
            // 7 * i modulo 256 depends only on r, so for a given w each r meets one weight, with
            // all 256 targets: r = 2 and w = 128 give 142. The uniform call covers every (t, r)
            // pair at weight w.
            weights[i] = uint8_t((i * 7 + w) & 0xff);
        }
        std::vector<uint8_t> u(t);
        weightedCopyBytes(t.data(), r.data(), weights.data(), 65536);
        weightedCopyBytesUniform(u.data(), r.data(), uint8_t(w), 65536);
        for (int i = 0; i < 65536; ++i) {
            // t has been overwritten, so the old target is rebuilt from i. The bytes sit in
            // channel 0 of the model's words, and the other channels are 0.
            ASSERT_EQ(t[i], weightedModel(uint32_t(i >> 8), r[i], weights[i]) & 0xff) << i;
            ASSERT_EQ(u[i], weightedModel(uint32_t(i >> 8), r[i], uint32_t(w)) & 0xff) << i;
        }
    }
}

TEST(PaintSpans, ChannelProductsFollowTheirRulesOnEveryVariant) {
    forEachIsa([] {
        Random rnd(11);
        for (int n : {1, 3, 4, 5, 15, 16, 17, 129}) {
            SCOPED_TRACE(n);
            std::vector<uint32_t> t(n), s(n);
            std::vector<uint8_t> g(n);
            for (int i = 0; i < n; ++i) {
                t[i] = rnd.word();
                s[i] = rnd.word();
                g[i] = rnd.byte();
            }
            std::vector<uint32_t> perPixel(t), uniform(t), bytes(t);
            modulatePixels(perPixel.data(), s.data(), n);
            modulatePixelsUniform(uniform.data(), s[0], n);
            modulatePixelsByBytes(bytes.data(), g.data(), n);
            for (int i = 0; i < n; ++i) {
                // The exception for white concerns the whole pixel. A 255 channel in any other
                // source still takes 255 to 254.
                ASSERT_EQ(hex(perPixel[i]),
                          hex(s[i] == 0xffffffffu ? t[i] : productModel(t[i], s[i])));
                ASSERT_EQ(hex(uniform[i]),
                          hex(s[0] == 0xffffffffu ? t[i] : productModel(t[i], s[0])));
                ASSERT_EQ(hex(bytes[i]),
                          hex(g[i] == 255 ? t[i] : productModel(t[i], g[i] * 0x01010101u)));
            }
        }
    });
}

TEST(PaintSpans, FillByTargetAlphaScalesFromTheFirstPixelThatIsNeitherEmptyNorOpaque) {
    forEachIsa([] {
        // The third pixel switches scaling on: 255 * 128 >> 8 is 0x7f. Scaling then stays on, so
        // the last opaque pixel gets 255 * 255 >> 8 = 0xfe, while the earlier one took the colour
        // unchanged.
        std::vector<uint32_t> t = {0, 0xff000000u, 0x80000000u, 0xff000000u};
        fillByTargetAlpha(t.data(), 0xffffffffu, 4);
        EXPECT_EQ(hex(t[0]), "0x00000000");
        EXPECT_EQ(hex(t[1]), "0xffffffff");
        EXPECT_EQ(hex(t[2]), "0x7f7f7f7f");
        EXPECT_EQ(hex(t[3]), "0xfefefefe");

        Random rnd(3);
        for (int n : {1, 5, 16, 17, 40}) {
            for (int lead : {0, 3, 9}) {
                SCOPED_TRACE(testing::Message() << "n " << n << " lead " << lead);
                std::vector<uint32_t> row(n);
                for (int i = 0; i < n; ++i)
                    row[i] = i < lead ? (i % 2 ? 0u : 0xff102030u) : rnd.word();
                const uint32_t c = rnd.word();
                std::vector<uint32_t> want(row);
                bool scaling = false;
                for (int i = 0; i < n; ++i) {
                    // Empty means the whole word is 0. A pixel with colour but alpha 0 also starts
                    // the scaling, and itself becomes 0.
                    if (!scaling && row[i] != 0 && (row[i] >> 24) != 255)
                        scaling = true;
                    if (scaling)
                        want[i] = productModel(c, (row[i] >> 24) * 0x01010101u);
                    else if (row[i] != 0)
                        want[i] = c;
                }
                fillByTargetAlpha(row.data(), c, n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(hex(row[i]), hex(want[i])) << i;
            }
        }
    });
}

// The early returns for erase, over and out give what their formulas would give; only the test for
// 255 in the scale rules changes a result. The over sum cannot pass 255: t = 255 and s = 1 give 1
// + 254.
TEST(PaintSpans, ByteRoutinesFollowTheirRulesForAllInputs) {
    // The checkers take plain function pointers, so these lambdas must not capture anything.
    checkBytePairs(eraseBytes, [](uint8_t t, uint8_t s) -> uint8_t {
        return s == 255 ? 0 : uint8_t((t * (256 - s)) >> 8);
    });
    checkBytePairs(overBytes, [](uint8_t t, uint8_t s) -> uint8_t {
        if (s == 255)
            return 255;
        return t == 0 ? s : uint8_t(s + ((t * (256 - s)) >> 8));
    });
    checkBytePairs(outBytes, [](uint8_t t, uint8_t s) -> uint8_t {
        return t == 255 ? 0 : uint8_t(((256 - t) * s) >> 8);
    });
    checkBytePairs(scaleBytes, [](uint8_t t, uint8_t g) -> uint8_t {
        return g == 255 ? t : uint8_t((t * g) >> 8);
    });
    checkByteValues(overBytesUniform, [](uint8_t t, uint8_t g) -> uint8_t {
        return t == 0 ? g : uint8_t(g + ((t * (256 - g)) >> 8));
    });
    checkByteValues(outBytesUniform, [](uint8_t t, uint8_t g) -> uint8_t {
        if (g == 0)
            return 0;
        return t == 255 ? 0 : uint8_t(((256 - t) * g) >> 8);
    });
    checkByteValues(scaleBytesUniform, [](uint8_t t, uint8_t g) -> uint8_t {
        return g == 255 ? t : uint8_t((t * g) >> 8);
    });
}

TEST(PaintSpans, OverBytesWorkedValues) {
    uint8_t t[2] = {255, 0};
    const uint8_t s[2] = {1, 0};
    overBytes(t, s, 2);
    EXPECT_EQ(t[0], 255); // 1 + 254
    EXPECT_EQ(t[1], 0);
}

TEST(PaintSpans, StrokeOpacityMixFollowsItsRuleOnEveryVariant) {
    for (uint32_t k : {0u, 1u, 128u, 255u}) {
        for (uint32_t d : {0u, 77u, 255u}) {
            SCOPED_TRACE(testing::Message() << "k " << k << " d " << d);
            // k only fills the empty lowest byte, so channel 0 of the colour varies with k without
            // a carry into the next.
            const uint32_t c = 0x80ff4000u + k;
            checkSplitRoutine(
                [&](Split16Row& r, int n) {
                    strokeOpacityMix(r.t.data(), r.a.data(), c, r.m.data(), n, uint8_t(k),
                                     uint8_t(d));
                },
                [&](Split16Row& r) { strokeOpacityModel(r, c, k, d); });
        }
    }
}

TEST(PaintSpans, StrokeOpacityMixWithoutCoverageDriftsOneStepDown) {
    forEachIsa([] {
        uint32_t t[2] = {0x000000ffu, 0};
        uint32_t a[2] = {0, 0};
        const uint8_t m[2] = {0, 0};
        strokeOpacityMix(t, a, 0xffffffffu, m, 2, 255, 0);
        EXPECT_EQ(hex(t[0]), "0x000000fe"); // 0xff00 became 0xfeff
        EXPECT_EQ(hex(a[0]), "0x000000ff");
        EXPECT_EQ(hex(t[1]), "0x00000000");
        EXPECT_EQ(hex(a[1]), "0x00000000");
    });
}

TEST(PaintSpans, PaintMode23FollowsItsRuleOnEveryVariant) {
    for (int k : {0, 52, 79, 133, 528, 4096}) {
        SCOPED_TRACE(k);
        checkSplitRoutine(
            [&](Split16Row& r, int n) {
                paintMode23Span(r.t.data(), r.a.data(), r.s.data(), r.b.data(), r.m.data(), k, n);
            },
            [&](Split16Row& r) { paintMode23Model(r, k); });
    }
}

TEST(PaintSpans, PaintMode23WithoutCoverageMovesOnlyTheCarriedColour) {
    forEachIsa([] {
        Random rnd(9);
        Split16Row row = randomSplitRow(rnd, 9);
        // Zero coverage must leave the target exact, while k = 528 still pulls the carried colour
        // towards it.
        std::fill(row.m.begin(), row.m.end(), 0);
        const Split16Row before = row;
        paintMode23Span(row.t.data(), row.a.data(), row.s.data(), row.b.data(), row.m.data(), 528,
                        9);
        EXPECT_EQ(row.t, before.t);
        EXPECT_EQ(row.a, before.a);
        EXPECT_NE(row.s, before.s);
    });
}

TEST(PaintSpans, PaintMode4FollowsItsRuleOnEveryVariant) {
    for (int k : {0, 204, 2048, 4096, 40000}) {
        SCOPED_TRACE(k);
        checkSplitRoutine(
            [&](Split16Row& r, int n) {
                paintMode4Span(r.t.data(), r.a.data(), r.s.data(), r.b.data(), r.m.data(), k, n);
            },
            [&](Split16Row& r) { paintMode4Model(r, k); });
    }
}

TEST(PaintSpans, PaintMode4WithoutCoverageWritesOnlyTheCarriedHighBytes) {
    forEachIsa([] {
        uint32_t t = 0xff808080u, a = 0x00000000u, s = 0x00000000u, b = 0x12345678u;
        const uint8_t m = 0;
        paintMode4Span(&t, &a, &s, &b, &m, 4096, 1);
        EXPECT_EQ(hex(t), "0xff808080");
        EXPECT_EQ(hex(a), "0x00000000");
        EXPECT_EQ(hex(b), "0x12345678");
        EXPECT_EQ(hex(s), hex(eachChannel([&](int j) {
                      const uint32_t tv = chan(t, j) * 256, sv = chan(0x12345678u, j);
                      // k = 4096 gives the weights 128 and 3968. Channel 0 is (32768 * 128 + 120 *
                      // 3968) >> 12 = 1140, whose high byte is 4.
                      return std::min<uint32_t>(65535, (tv * 128 + sv * 3968) >> 12) >> 8;
                  })));
    });
}

TEST(PaintSpans, PaintMode1FollowsItsRuleOnEveryVariant) {
    for (float p : {0.0f, 0.5f, 0.8f, 1.0f}) {
        SCOPED_TRACE(p);
        checkSplitRoutine(
            [&](Split16Row& r, int n) {
                paintMode1Span(r.t.data(), r.a.data(), r.s.data(), r.m.data(), p, n);
            },
            [&](Split16Row& r) { paintMode1Model(r, p); });
    }
}

TEST(PaintSpans, PaintMode1NeverWritesAnOddLowByte) {
    forEachIsa([] {
        Random rnd(21);
        Split16Row row = randomSplitRow(rnd, 64);
        // All pixels need coverage here: one with mask 0 is skipped and would keep its random,
        // possibly odd, low bytes.
        std::fill(row.m.begin(), row.m.end(), 200);
        paintMode1Span(row.t.data(), row.a.data(), row.s.data(), row.m.data(), 0.5f, 64);
        for (uint32_t low : row.a)
            ASSERT_EQ(low & 0x01010101u, 0u) << hex(low);
    });
}

TEST(PaintSpans, PinnedVariantServesTheCalls) {
    forEachIsa([] {
        // The count is read afresh for each variant, so the test needs only the difference made by
        // one call.
        const uint64_t before = paintSpanCallCount();
        uint32_t t = 0x80808080u;
        modulatePixelsUniform(&t, 0x80808080u, 1);
        EXPECT_EQ(paintSpanCallCount(), before + 1) << paintSpanVariantName();
    });
}

// The negative value tells rounding up from rounding away from zero, and 3.0 shows that a whole
// number is left as it is.
TEST(FloatRounding, CeilFloatRoundsUp) {
    EXPECT_EQ(ceilFloat(1.25f), 2.0f);
    EXPECT_EQ(ceilFloat(-1.25f), -1.0f);
    EXPECT_EQ(ceilFloat(3.0f), 3.0f);
}
