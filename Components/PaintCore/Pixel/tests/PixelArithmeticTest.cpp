/*
 * Checks the packed pixel arithmetic against plain per-channel formulas, and the dither state
 * against the sequence it must produce. The larger arithmetic tests loop over whole input ranges:
 * bytes are packed into words, the packed function runs once, and its channels are compared with
 * the same sum done in wide integers. The dither tests work on the thread's pixelDither state, so
 * they set the counter and used flag by hand, call the functions and read the fields back. A
 * ResetDither gives them a known start and keeps their changes from the next test.
 */
#include "Components/PaintCore/Pixel/PixelArithmetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

using namespace Pixel;

namespace {

// Spreads a pair of bytes over the four channels of two words so that every
// channel holds a different value: a carry into a neighbour shows up as a
// wrong value there.
struct ChannelPair {
    // The words under test, and below them the same channel values unpacked: ac[j] is bits 8j to
    // 8j+7 of a, and bc[j] those of b. Expected values come from the arrays, so they do not depend
    // on the packing.
    uint32_t a;
    uint32_t b;
    uint32_t ac[4];
    uint32_t bc[4];
};

// Both arguments must be below 256, as x and y go into the words unmasked. Over all (x, y),
// channels 0 and 1 meet every pair of bytes, while channel 2 depends on x alone and channel 3 on y
// alone. spread(0, 255) gives a = 0x4c5aff00 and b = 0x5a8300ff.
ChannelPair spread(uint32_t x, uint32_t y) {
    // The braces zero both words, which the loop needs because it only ORs bits into them.
    ChannelPair p{};
    const uint32_t xs[4] = {x, y, x ^ 0x5au, (y + 77u) & 0xffu};
    const uint32_t ys[4] = {y, x, (x + 131u) & 0xffu, y ^ 0xa5u};
    for (int j = 0; j < 4; ++j) {
        p.ac[j] = xs[j];
        p.bc[j] = ys[j];
        p.a |= xs[j] << (8 * j);
        p.b |= ys[j] << (8 * j);
    }
    return p;
}

// Reference for reverseBits8: bit i moves to bit 7 - i, so 3 (bits 0 and 1) becomes 192 (bits 7
// and 6).
int naiveReverse(uint32_t v) {
    int r = 0;
    for (int i = 0; i < 8; ++i)
        if (v & (1u << i))
            r |= 1 << (7 - i);
    return r;
}

// Bias value of channel j in a bias word: low field for channels 0 and 1,
// high field for channels 2 and 3.
uint32_t fieldBias(uint32_t bias, int j) {
    return j < 2 ? (bias & 0xffffu) : (bias >> 16);
}

// Must be a named local: the destructor then resets again when the test ends, also when an ASSERT
// returns early. A temporary would do both resets at once and leave the test's changes in place.
struct ResetDither {
    ResetDither() { resetPixelDitherState(); }
    ~ResetDither() { resetPixelDitherState(); }
};

} // namespace

// The arithmetic is constexpr: the worked values hold at compile time.
static_assert(scalePacked(0xffffffffu, 255, 0) == 0xfefefefeu);
static_assert(scalePacked(0xffffffffu, 256, 0) == 0xffffffffu);
// 128 * 128 / 4 = 4096 and 64 * 128 / 4 = 2048; their sum 6144 >> 6 is 96, or 0x60.
static_assert(mixPacked(0x80u, 128, 0x40u, 128, 0) == 0x60u);
static_assert(reverseBits8(1) == 128);

TEST(PixelArithmetic, ReverseBits8) {
    const struct {
        uint32_t in;
        int out;
    } cases[] = {{0, 0},    {1, 128},     {2, 64},    {3, 192},
                 {0x80, 1}, {0xff, 0xff}, {0x100, 0}, {0x1ff, 0xff}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(reverseBits8(c.in), c.out);
    }
    for (uint32_t v = 0; v < 0x400; ++v)
        ASSERT_EQ(reverseBits8(v), naiveReverse(v & 0xff)) << v;
    ASSERT_EQ(reverseBits8(0xdeadbe01u), 128);
}

TEST(PixelArithmetic, ScalePackedWorkedValues) {
    EXPECT_EQ(scalePacked(0xffffffffu, 256, 0), 0xffffffffu);
    EXPECT_EQ(scalePacked(0xffffffffu, 255, 0), 0xfefefefeu);
    // The full bias makes up what weight 255 loses: 255 * 255 + 255 = 65280, and >> 8 gives 255
    // instead of 254.
    EXPECT_EQ(scalePacked(0xffffffffu, 255, 0x00ff00ffu), 0xffffffffu);
    EXPECT_EQ(scalePacked(0x80808080u, 128, 0x007f007fu), 0x40404040u);
    // The largest bias, 255, stays below one unit of 256, so weight 0 gives 0 and weight 256 gives
    // the pixel back whatever the bias.
    EXPECT_EQ(scalePacked(0x12345678u, 0, 0x00ff00ffu), 0u);
    EXPECT_EQ(scalePacked(0x12345678u, 256, 0x00ff00ffu), 0x12345678u);
}

// Every channel value times every weight, with each constant bias and a few
// dither values, channel by channel.
TEST(PixelArithmetic, ScalePackedAllChannelWeightPairs) {
    const uint32_t biases[] = {
        0,           0x007f007fu, 0x00ff00ffu, scaleBiasForDither(128), scaleBiasForDither(37),
        0x0000007fu, 0x00ff0000u};
    for (uint32_t bias : biases) {
        SCOPED_TRACE(bias);
        for (uint32_t c = 0; c < 256; ++c) {
            const ChannelPair p = spread(c, 255 - c);
            for (int k = 0; k <= 256; ++k) {
                const uint32_t r = scalePacked(p.a, k, bias);
                for (int j = 0; j < 4; ++j) {
                    // At most 255 * 256 + 255 = 65535, so the sum fits in 16 bits and the result
                    // needs no clamp.
                    const uint32_t want = (p.ac[j] * k + fieldBias(bias, j)) >> 8;
                    ASSERT_EQ(channelOf(r, j), want) << "c " << c << " k " << k << " ch " << j;
                }
            }
        }
    }
}

TEST(PixelArithmetic, AddSaturatePackedAllPairs) {
    EXPECT_EQ(addSaturatePacked(0xff000000u, 0x01000000u), 0xff000000u);
    EXPECT_EQ(addSaturatePacked(0x00ff00ffu, 0x00010001u), 0x00ff00ffu);
    EXPECT_EQ(addSaturatePacked(0xffffffffu, 0xffffffffu), 0xffffffffu);
    for (uint32_t x = 0; x < 256; ++x) {
        for (uint32_t y = 0; y < 256; ++y) {
            const ChannelPair p = spread(x, y);
            const uint32_t r = addSaturatePacked(p.a, p.b);
            for (int j = 0; j < 4; ++j)
                ASSERT_EQ(channelOf(r, j), std::min(255u, p.ac[j] + p.bc[j]))
                    << x << " " << y << " ch " << j;
        }
    }
}

TEST(PixelArithmetic, MixPackedWorkedValues) {
    EXPECT_EQ(mixPacked(0x12345678u, 256, 0x9abcdef0u, 0, 0), 0x12345678u);
    EXPECT_EQ(mixPacked(0x80u, 128, 0x40u, 128, 0), 0x60u);
    // 255 * 64 twice plus 63 is 32703, which is clamped to 16383 before the shift; 16383 >> 6 =
    // 255.
    EXPECT_EQ(mixPacked(0xffffffffu, 256, 0xffffffffu, 256, 0x003f003fu), 0xffffffffu);
}

// All channel pairs for weights that sum to 256 (the blends' case), to more
// than 256 (saturation), and for every bias slot.
TEST(PixelArithmetic, MixPackedAllPairs) {
    const struct {
        int ka;
        int kb;
    } weights[] = {{256, 0},  {0, 256},  {128, 128}, {255, 1},   {1, 255},
                   {200, 56}, {77, 179}, {256, 256}, {255, 255}, {0, 0}};
    const uint32_t biases[] = {0, 0x001f001fu, 0x003f003fu, mixBiasForDither(255),
                               mixBiasForDither(100)};
    // The pairs are spread once for every weight and bias, and each result
    // is compared as a whole word; a word that differs is checked channel by
    // channel to name the channel.
    std::vector<ChannelPair> pairs;
    pairs.reserve(65536);
    for (uint32_t x = 0; x < 256; ++x)
        for (uint32_t y = 0; y < 256; ++y)
            pairs.push_back(spread(x, y));
    for (const auto& w : weights) {
        for (uint32_t bias : biases) {
            SCOPED_TRACE(testing::Message() << w.ka << "/" << w.kb << " bias " << bias);
            for (uint32_t i = 0; i < 65536; ++i) {
                const ChannelPair& p = pairs[i];
                const uint32_t r = mixPacked(p.a, w.ka, p.b, w.kb, bias);
                uint32_t want[4], wantWord = 0;
                for (int j = 0; j < 4; ++j) {
                    // Each product is divided by 4 on its own and loses its fraction before the
                    // addition. Two channels of 1 with weights 77 and 179 give 19 + 44 = 63, so 0
                    // after >> 6 without bias, where dividing the joint sum of 256 would give 64
                    // and so 1.
                    const uint32_t sum =
                        p.ac[j] * w.ka / 4 + p.bc[j] * w.kb / 4 + fieldBias(bias, j);
                    want[j] = std::min(16383u, sum) >> 6;
                    wantWord |= want[j] << (8 * j);
                }
                if (r == wantWord)
                    continue;
                for (int j = 0; j < 4; ++j)
                    ASSERT_EQ(channelOf(r, j), want[j]) << i / 256 << " " << i % 256 << " ch " << j;
            }
        }
    }
}

TEST(PixelArithmetic, ByteFormsAllInputs) {
    for (uint32_t u = 0; u < 256; ++u)
        for (uint32_t v = 0; v < 256; ++v)
            ASSERT_EQ(addSaturateByte(static_cast<uint8_t>(u), static_cast<uint8_t>(v)),
                      std::min(255u, u + v));
    for (uint32_t v = 0; v < 65536; ++v)
        ASSERT_EQ(narrowSaturate16(v), v >> 8);
    for (uint32_t v : {65536u, 65537u, 0x1ffffu, 0x00ff0000u, 0x80000000u, 0xffffffffu})
        EXPECT_EQ(narrowSaturate16(v), 255) << v;
}

TEST(PixelArithmetic, TopByteForms) {
    EXPECT_EQ(toTopByte(0xab), 0xab000000u);
    for (uint32_t bias : {0u, 0x7fu, 0xffu}) {
        for (uint32_t v = 0; v < 256; ++v) {
            for (int k = 0; k <= 256; ++k) {
                const uint32_t r = topByteProduct(v, k, bias);
                ASSERT_EQ(r, (((v * k + bias) >> 8) & 0xffu) << 24) << v << " " << k;
                // The byte product is the alpha of the scaled black pixel.
                if (bias == 0) {
                    ASSERT_EQ(r, scalePacked(toTopByte(v), k, 0));
                }
            }
        }
    }
}

TEST(PixelArithmetic, WriteMaskMerge) {
    EXPECT_EQ(mergeUnderWriteMask(0x11223344u, 0xaabbccddu, 0xffffffffu), 0xaabbccddu);
    EXPECT_EQ(mergeUnderWriteMask(0x11223344u, 0xaabbccddu, 0x00ffffffu), 0x11bbccddu);
    EXPECT_EQ(mergeUnderWriteMask(0x11223344u, 0xaabbccddu, 0xff00ffffu), 0xaa22ccddu);
    EXPECT_EQ(mergeUnderWriteMask(0x11223344u, 0xaabbccddu, 0u), 0x11223344u);
}

TEST(PixelArithmetic, PaintModeRates) {
    // The k4 values agree with 4096 * (1 - p) cut to an integer, with 1 - p held at 0.05 or more:
    // p 0.8 gives 819.2, so 819, and p 1 gives 204.8, so 204.
    const struct {
        float p;
        int k23;
        int k4;
    } cases[] = {{0.8f, 79, 819}, {0.0f, 528, 4096}, {0.5f, 133, 2048}, {1.0f, 52, 204}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_EQ(paintMode23Rate(c.p), c.k23);
        EXPECT_EQ(paintMode4Rate(c.p), c.k4);
    }
    // Mode 4 never picks up slower than 0.05 of a step.
    for (float p : {0.95f, 0.96f, 2.0f})
        EXPECT_EQ(paintMode4Rate(p), 204) << p;
}

TEST(PixelDither, BiasTablesHoldTheirConstants) {
    ResetDither reset;
    const uint32_t scale[3] = {0, 0x007f007fu, 0x00ff00ffu};
    const uint32_t mix[3] = {0, 0x001f001fu, 0x003f003fu};
    const uint32_t byte[3] = {0, 0x7fu, 0xffu};
    // Shifting 0x007f007f right by 2 pushes two bits of the high field into the low one
    // (0x001fc01f); the 0x3fff3fff mask removes them and leaves 0x001f001f.
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(scaleBias(slot), scale[slot]);
        EXPECT_EQ(mixBias(slot), mix[slot]);
        EXPECT_EQ(byteBias(slot), byte[slot]);
        // The mix biases are the scale biases in units of a quarter.
        EXPECT_EQ(mix[slot], (scale[slot] >> 2) & 0x3fff3fffu);
    }
    EXPECT_EQ(pixelDither.ditherUsed, 0) << "slots 0-2 do not mark the dither used";
}

TEST(PixelDither, SlotThreeCarriesTheDitherAndMarksItUsed) {
    ResetDither reset;
    pixelDither.ditherCounter = 1; // D = 128
    storeDitherAllBiases();
    EXPECT_EQ(pixelDither.ditherUsed, 0) << "storing is not using";
    EXPECT_EQ(pixelDither.scaleBiasTable[3], 0x00800080u);
    EXPECT_EQ(pixelDither.mixBiasTable[3], 0x00200020u);
    EXPECT_EQ(pixelDither.byteBiasTable[3], 128u);

    EXPECT_EQ(byteBias(kBiasDither), 128u);
    EXPECT_EQ(pixelDither.ditherUsed, 1);
    // Cleared between the calls so that each accessor has to set the flag by itself.
    pixelDither.ditherUsed = 0;
    EXPECT_EQ(mixBias(kBiasDither), 0x00200020u);
    EXPECT_EQ(pixelDither.ditherUsed, 1);
    pixelDither.ditherUsed = 0;
    EXPECT_EQ(scaleBias(kBiasDither), 0x00800080u);
    EXPECT_EQ(pixelDither.ditherUsed, 1);

    for (int d = 0; d < 256; ++d)
        EXPECT_EQ(mixBiasForDither(d), static_cast<uint32_t>(d >> 2) * 0x00010001u);
}

TEST(PixelDither, CounterMovesOnlyAfterUse) {
    ResetDither reset;
    EXPECT_EQ(currentDitherValue(), 0);
    advanceDitherCounter();
    EXPECT_EQ(pixelDither.ditherCounter, 0u) << "an undithered copy leaves the counter";

    // D is the counter's low byte with its bits reversed: counter 3 gives 192 and counter 8 gives
    // 16. takeDitherValue also sets the used flag, which lets the advance after it move the
    // counter and clear the flag.
    const int expected[] = {0, 128, 64, 192, 32, 160, 96, 224, 16};
    for (int want : expected) {
        EXPECT_EQ(takeDitherValue(), want);
        advanceDitherCounter();
        EXPECT_EQ(pixelDither.ditherUsed, 0);
    }
    EXPECT_EQ(pixelDither.ditherCounter, 9u);
}

TEST(PixelDither, CounterStepsOverMultiplesOf64) {
    ResetDither reset;
    pixelDither.ditherCounter = 63;
    pixelDither.ditherUsed = 1;
    // 63 + 1 would be 64, whose low byte 0x40 reverses to 2, so the counter goes on to 65.
    advanceDitherCounter();
    EXPECT_EQ(pixelDither.ditherCounter, 65u);

    // Once moved, the counter's low byte never lands on 0x00, 0x40, 0x80 or
    // 0xc0, so D is never 0..3.
    for (int i = 0; i < 1000; ++i) {
        // Each advance clears the flag, so without this the counter would stay at 65.
        pixelDither.ditherUsed = 1;
        advanceDitherCounter();
        ASSERT_GE(currentDitherValue(), 4);
    }
}

TEST(PixelDither, ResetRestoresProgramStart) {
    pixelDither.ditherCounter = 77;
    pixelDither.ditherUsed = 1;
    pixelDither.scaleBiasTable[3] = 5;
    resetPixelDitherState();
    EXPECT_EQ(pixelDither.ditherCounter, 0u);
    EXPECT_EQ(pixelDither.ditherUsed, 0);
    EXPECT_EQ(pixelDither.scaleBiasTable[3], 0u);
    EXPECT_EQ(pixelDither.scaleBiasTable[1], 0x007f007fu);
}

TEST(PixelDither, AStrokeStartsAtTheMiddleValue) {
    ResetDither reset;
    pixelDither.ditherCounter = 77;
    pixelDither.ditherUsed = 1;
    pixelDither.mixBiasTable[3] = 9;
    startStrokeDither();
    advanceDitherCounter();
    // The reversal is one to one on a byte, so 128 means the counter's low byte is 1 here,
    // although it stood at 77 before the stroke.
    EXPECT_EQ(currentDitherValue(), 128) << "the stroke's first blend";
    EXPECT_EQ(pixelDither.mixBiasTable[1], 0x001f001fu);
    EXPECT_EQ(pixelDither.mixBiasTable[3], 0u);
}

// What only shows the picture blends inside a scope: afterwards the
// document's next blend takes the dither it would have taken without it.
TEST(PixelDither, AScopeGivesTheStateBackWhateverRanInside) {
    ResetDither reset;
    pixelDither.ditherCounter = 5;
    pixelDither.ditherUsed = 1;
    storeDitherAllBiases();
    const PixelDitherState before = pixelDither;
    {
        DitherStateScope scope;
        // Every round moves the counter: the flag set above serves the first advance, and
        // takeDitherValue sets it for the next. Seventy moves from 5, stepping over 64, end at 76.
        for (int i = 0; i < 70; ++i) {
            advanceDitherCounter();
            storeDitherAllBiases();
            (void)takeDitherValue();
        }
        // Guards the test itself: had nothing changed inside, the comparisons below would prove
        // nothing.
        ASSERT_NE(pixelDither.ditherCounter, before.ditherCounter);
    }
    EXPECT_EQ(pixelDither.ditherCounter, before.ditherCounter);
    EXPECT_EQ(pixelDither.ditherUsed, before.ditherUsed);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(pixelDither.scaleBiasTable[slot], before.scaleBiasTable[slot]);
        EXPECT_EQ(pixelDither.mixBiasTable[slot], before.mixBiasTable[slot]);
        EXPECT_EQ(pixelDither.byteBiasTable[slot], before.byteBiasTable[slot]);
    }
}

// A blend on another thread starts from its own fresh state and leaves the
// painting thread's sequence where it was.
TEST(PixelDither, EachThreadKeepsItsOwnSequence) {
    ResetDither reset;
    pixelDither.ditherCounter = 7;
    // Neither counter is 99, so a worker that never wrote here would be noticed. join() puts the
    // worker's write before the read below.
    uint32_t seenThere = 99;
    std::thread worker([&] {
        seenThere = pixelDither.ditherCounter;
        for (int i = 0; i < 10; ++i) {
            (void)takeDitherValue();
            advanceDitherCounter();
        }
    });
    worker.join();
    EXPECT_EQ(seenThere, 0u);
    EXPECT_EQ(pixelDither.ditherCounter, 7u);
}
