/*
 * Checks copyPixels by wrapping small byte arrays in PixelBlocks, copying one block to another and
 * comparing the destination bytes with values worked out by hand or by index. The blocks carry a
 * type, a channel order, a channel list and a position, so one call is tested for sample
 * conversion, overlap, channel choice, exclusion, mirroring and bit packing together. Destinations
 * are prefilled where a test must tell skipped samples from written ones. The blocks work directly
 * on the tests' arrays, so these must outlive them, and results are read from the arrays after the
 * copy. The last test queries PixelLayout directly, without copying.
 */
#include "Components/PaintCore/Memory/PixelBlock.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

namespace {

constexpr int32_t kAllTypes[9] = {DataType::Bit,    DataType::UChar, DataType::Char,
                                  DataType::UShort, DataType::Short, DataType::ULong,
                                  DataType::Long,   DataType::Float, DataType::Double};

/// Converts one sample through the engine: a 1 x 1 single-channel copy.
double convertOne(int32_t fromType, double in, int32_t toType) {
    PixelValue src(fromType, 1);
    // Eight bytes hold one sample of the widest type, Double, and the alignment suits it, so the
    // same two arrays serve all type pairs.
    alignas(8) uint8_t srcBytes[8] = {};
    alignas(8) uint8_t dstBytes[8] = {};
    // Store the exact source sample; integer sources are written bit for
    // bit so that values of every type can be given.
    switch (fromType) {
    case DataType::Float: {
        float f = float(in);
        std::memcpy(srcBytes, &f, 4);
        break;
    }
    case DataType::Double:
        std::memcpy(srcBytes, &in, 8);
        break;
    case DataType::Bit:
        // One bit pixel sits in the top bit of its byte, so a set sample is 0x80 and not 1.
        srcBytes[0] = in != 0 ? 0x80 : 0;
        break;
    default: {
        // Goes through a 64-bit integer so that both -1 and 4294967295 fit, then keeps only the
        // low bytes of the type's width. For Short, -2 is stored as FE FF. This relies on
        // little-endian byte order, where the low bytes come first.
        int64_t v = int64_t(in);
        std::memcpy(srcBytes, &v, size_t(dataTypeBytes(fromType, 1)));
        break;
    }
    }
    PixelBlock s = PixelBlock::makeBuffer(srcBytes, fromType, DimensionOrder::Interleaved, 1,
                                          nullptr, 1, 1, 1, 0, 0, 0, 0);
    PixelBlock d = PixelBlock::makeBuffer(dstBytes, toType, DimensionOrder::Interleaved, 1, nullptr,
                                          1, 1, 1, 0, 0, 0, 0);
    // The destination comes first and the source second, in the manner of memcpy.
    copyPixels(d, s);
    PixelValue out(toType, 1, dstBytes);
    return out.getChannel(0);
}

// Each byte is 7 more than the one before, modulo 256. Because 7 is odd, the first 256 bytes are
// all different, so a sample copied from the wrong place shows up as a wrong value in the small
// blocks used here.
std::vector<uint8_t> pattern(size_t n, uint8_t seed = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed + i * 7);
    return v;
}

} // namespace

// Pins down the exact result where a value doesn't fit the target. Integers keep their low bits:
// 300 is 0x12C, so UChar gets 0x2C, which is 44. Floating values lose their fraction towards zero
// first: -0.7 gives 0, and -1.5 becomes -1, which as ULong is 4294967295. For Long, NaN and 1e10
// both give -2147483648, or 0x80000000; its low bits are zero, which agrees with the 0 expected
// for the narrower integer targets.
TEST(CopyPixels, ConversionTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The Bit rows expect the value to be cut to a whole number and then to a byte before the test
    // for non-zero: 0.5 gives 0, 256 gives 0 because its low byte is empty, and -3.9 gives 1. The
    // Long row with 16777217 is 2^24 + 1, the first whole number a float can't hold, so it rounds
    // to 16777216.
    struct Case {
        int32_t from;
        double in;
        int32_t to;
        double out;
    } cases[] = {
        {DataType::UShort, 300, DataType::UChar, 44},
        {DataType::UShort, 0x1234, DataType::UChar, 0x34},
        {DataType::Float, -0.7, DataType::Char, 0},
        {DataType::Char, -1, DataType::UShort, 65535},
        {DataType::Double, nan, DataType::UChar, 0},
        {DataType::Float, nan, DataType::Short, 0},
        {DataType::Double, nan, DataType::Long, -2147483648.0},
        {DataType::Short, -2, DataType::ULong, 4294967294.0},
        {DataType::ULong, 4294967295.0, DataType::Long, -1},
        {DataType::ULong, 4294967295.0, DataType::Double, 4294967295.0},
        {DataType::Long, -5, DataType::UChar, 251},
        {DataType::Float, 3e9, DataType::ULong, 3e9},
        {DataType::Double, -1.5, DataType::ULong, 4294967295.0},
        {DataType::Double, 1e10, DataType::Long, -2147483648.0},
        {DataType::Double, 1e10, DataType::UShort, 0},
        {DataType::Double, 2.9, DataType::Short, 2},
        {DataType::UChar, 200, DataType::Char, -56},
        {DataType::UChar, 200, DataType::Bit, 1},
        {DataType::UShort, 256, DataType::Bit, 0},
        {DataType::Float, 0.5, DataType::Bit, 0},
        {DataType::Double, -3.9, DataType::Bit, 1},
        {DataType::Bit, 1, DataType::Float, 1},
        {DataType::Bit, 1, DataType::Short, 1},
        {DataType::Bit, 0, DataType::Double, 0},
        {DataType::Long, 16777217, DataType::Float, 16777216},
        {DataType::Double, 0.1, DataType::Float, double(0.1f)},
        {DataType::Float, 0.1, DataType::Double, double(0.1f)},
        {DataType::Char, -128, DataType::Double, -128},
        {DataType::Short, -32768, DataType::Char, 0},
        {DataType::UChar, 255, DataType::Long, 255},
        {DataType::Char, -1, DataType::ULong, 4294967295.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << dataTypeName(c.from) << " " << c.in << " -> " << dataTypeName(c.to));
        // An exact comparison is right here, since rounding is part of what is tested. NaN occurs
        // only as an input; as an expected value it would not compare equal even to itself.
        EXPECT_EQ(convertOne(c.from, c.in, c.to), c.out);
    }
}

TEST(CopyPixels, EveryTypePairCarriesSmallValues) {
    for (int32_t from : kAllTypes) {
        for (int32_t to : kAllTypes) {
            // 100 is below 127, the largest Char value, so it fits each type except Bit and has to
            // come through unchanged in both directions.
            for (double v : {0.0, 1.0, 100.0}) {
                // Bit holds just 0 and 1, so 100 can't survive a pair with Bit on either side.
                if ((from == DataType::Bit || to == DataType::Bit) && v > 1)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << dataTypeName(from) << " -> " << dataTypeName(to) << " " << v);
                EXPECT_EQ(convertOne(from, v, to), v);
            }
        }
    }
}

TEST(CopyPixels, BoxBetweenBlocksOfDifferentWidths) {
    // 3-channel interleaved blocks of widths 7 and 5: row by row the same as
    // a pixel-by-pixel copy.
    std::vector<uint8_t> src = pattern(7 * 4 * 3);
    // 0xEE does not occur among the 84 source bytes, so a destination byte the copy missed can't
    // match by chance.
    std::vector<uint8_t> dst(5 * 3 * 3, 0xEE);
    PixelBlock s = PixelBlock::makeBuffer(src.data(), DataType::UChar, DimensionOrder::Interleaved,
                                          3, nullptr, 7, 4, 1, 0, 0, 0, 0);
    // The destination starts at image position (1,1), so it covers x 1 to 5 and y 1 to 3, wholly
    // inside the 7 x 4 source. Both blocks share one coordinate system, and the copy lines them up
    // by position, not by the start of their memory.
    PixelBlock d = PixelBlock::makeBuffer(dst.data(), DataType::UChar, DimensionOrder::Interleaved,
                                          3, nullptr, 5, 3, 1, 1, 1, 0, 0);
    copyPixels(d, s);
    // Destination pixel (0,0) must hold source pixel (1,1), which starts at byte (1 * 7 + 1) * 3 =
    // 24. The row steps differ, 21 bytes against 15, so one copy of the whole range would go wrong
    // from the second row on.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(dst[(y * 5 + x) * 3 + c], src[((y + 1) * 7 + x + 1) * 3 + c]);
}

TEST(CopyPixels, OrdersAndMemoryPathsAgreeWithElementRules) {
    // Convert an interleaved 3-channel block to every order and back,
    // through same-size type pairs (memory paths) and wider ones (loops).
    const int w = 6, h = 4, n = 3;
    // With seed 3 none of these 72 bytes is zero. The final check depends on that: zero in the
    // result can then only mean that the sample was not written.
    std::vector<uint8_t> src = pattern(w * h * n, 3);
    const int32_t orders[3] = {DimensionOrder::Interleaved, DimensionOrder::Sequential,
                               DimensionOrder::Separate};
    for (int32_t mid : orders) {
        // Char has the width of the UChar source, so bytes can be moved as they are, while UShort
        // needs each sample widened.
        for (int32_t midType : {DataType::Char, DataType::UShort}) {
            SCOPED_TRACE(testing::Message() << "order " << mid << " type " << midType);
            // Sized for UShort, two bytes a sample; with Char only the first half is used.
            std::vector<uint8_t> middle(size_t(w * h * n * 2));
            std::vector<uint8_t> back(size_t(w * h * n), 0);
            PixelBlock s =
                PixelBlock::makeBuffer(src.data(), DataType::UChar, DimensionOrder::Interleaved, n,
                                       nullptr, w, h, 1, 0, 0, 0, 0);
            PixelBlock m = PixelBlock::makeBuffer(middle.data(), midType, mid, n, nullptr, w, h, 1,
                                                  0, 0, 0, 0);
            PixelBlock b =
                PixelBlock::makeBuffer(back.data(), DataType::UChar, DimensionOrder::Interleaved, n,
                                       nullptr, w, h, 1, 0, 0, 0, 0);
            copyPixels(m, s);
            // Check the middle block element by element.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < n; ++c) {
                        // elementIndex counts samples, not bytes, which is why the same number
                        // indexes the bytes for Char and a uint16_t pointer for UShort. Asking the
                        // block for the place lets one loop check all three channel orders.
                        int64_t e = m.elementIndex(x, y, 0, c);
                        double v = midType == DataType::Char
                                       ? double(int8_t(middle[size_t(e)]))
                                       : double(reinterpret_cast<uint16_t*>(middle.data())[e]);
                        uint8_t want = src[size_t((y * w + x) * n + c)];
                        // A Char keeps the bits of the UChar but reads them as signed, so a source
                        // byte of 200 is expected as -56. As UShort it stays 200.
                        ASSERT_EQ(v, midType == DataType::Char ? double(int8_t(want)) : want);
                    }
            // A partial box through the other direction.
            PixelBlock part = b;
            // The box is given as a start and a size: from (1,1,0), 4 wide, 2 high and 1 deep. The
            // copy of the block still refers to the memory of back, so the result can be read
            // there.
            part.setClip(ImageBox(1, 1, 0, 4, 2, 1));
            copyPixels(part, m);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < n; ++c) {
                        // The ends are start plus size, 1 + 4 = 5 and 1 + 2 = 3, and lie outside
                        // the box. So 4 * 2 * 3 = 24 samples change and the other 48 keep their
                        // zero.
                        bool inside = x >= 1 && x < 5 && y >= 1 && y < 3;
                        size_t i = size_t((y * w + x) * n + c);
                        ASSERT_EQ(back[i], inside ? src[i] : 0);
                    }
        }
    }
}

TEST(CopyPixels, ChannelListsSelectAndSkip) {
    std::vector<uint8_t> src = {10, 20, 30, 40, 11, 21, 31, 41};
    std::vector<uint8_t> dst(2, 0);
    // Entry i of a list names the image channel held in buffer channel i. This one-channel buffer
    // therefore receives channel 3 of each pixel, 40 and 41.
    const int32_t list[1] = {3};
    PixelBlock s = PixelBlock::makeBuffer(src.data(), DataType::UChar, DimensionOrder::Interleaved,
                                          4, nullptr, 2, 1, 1, 0, 0, 0, 0);
    PixelBlock d = PixelBlock::makeBuffer(dst.data(), DataType::UChar, DimensionOrder::Interleaved,
                                          1, list, 2, 1, 1, 0, 0, 0, 0);
    copyPixels(d, s);
    EXPECT_EQ(dst, (std::vector<uint8_t>{40, 41}));

    std::vector<uint8_t> four(8, 99);
    // Buffer channel 0 takes image channel 2 and buffer channel 2 takes image channel 0, so the
    // first pixel 10, 20, 30, 40 becomes 30, 99, 10, 99. The prefilled 99 is not a source value
    // and so marks what was skipped.
    const int32_t skip[4] = {2, -1, 0, 7};
    PixelBlock d4 = PixelBlock::makeBuffer(
        four.data(), DataType::UChar, DimensionOrder::Interleaved, 4, skip, 2, 1, 1, 0, 0, 0, 0);
    copyPixels(d4, s);
    // Channel 1 (-1) and channel 3 (no source channel 7) stay untouched.
    EXPECT_EQ(four, (std::vector<uint8_t>{30, 99, 10, 99, 31, 99, 11, 99}));
}

TEST(CopyPixels, ConstantRepeatsItsLastChannel) {
    const uint8_t grey = 77;
    PixelValue value(DataType::UChar, 1, &grey);
    std::vector<uint8_t> dst(12, 0);
    PixelBlock d = PixelBlock::makeBuffer(dst.data(), DataType::UChar, DimensionOrder::Interleaved,
                                          4, nullptr, 3, 1, 1, 0, 0, 0, 0);
    // The constant has one channel but the destination has four, so the single value has to serve
    // channels 1 to 3 as well: 3 pixels * 4 channels gives twelve times 77.
    copyPixels(d, PixelBlock::makeConstant(value, nullptr, nullptr, 0));
    EXPECT_EQ(dst, std::vector<uint8_t>(12, 77));

    // The same value at first channel 3 fills only channel 3.
    std::vector<uint8_t> alpha(8, 0);
    PixelBlock a =
        PixelBlock::makeBuffer(alpha.data(), DataType::UChar, DimensionOrder::Interleaved, 4,
                               nullptr, 2, 1, 1, 0, 0, 0, 0);
    // Channels 0 to 2 lie below the constant's first channel. They have no source, so they keep
    // their zeros instead of being filled from the value.
    copyPixels(a, PixelBlock::makeConstant(value, nullptr, nullptr, 3));
    EXPECT_EQ(alpha, (std::vector<uint8_t>{0, 0, 0, 77, 0, 0, 0, 77}));
}

TEST(CopyPixels, ExclusionLeavesTheExcludedBox) {
    const uint8_t v = 5;
    PixelValue value(DataType::UChar, 1, &v);
    std::vector<uint8_t> dst(6 * 5, 0);
    // The block starts at (-1,-1), so image position (0,0) is column 1, row 1 of the buffer. This
    // also checks that negative positions work.
    PixelBlock d = PixelBlock::makeBuffer(dst.data(), DataType::UChar, DimensionOrder::Separate, 1,
                                          nullptr, 6, 5, 1, -1, -1, 0, 0);
    ImageBox inner(0, 0, 0, 4, 3, 1);
    copyPixels(d, PixelBlock::makeConstant(value, &inner, nullptr, 0));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            // The excluded box, x 0 to 3 and y 0 to 2 in the image, is moved by one into buffer
            // positions. Its 4 * 3 = 12 samples stay zero and the other 18 of the 30 become 5.
            bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
            ASSERT_EQ(dst[size_t(y * 6 + x)], inside ? 0 : 5) << x << "," << y;
        }
    // An exclusion covering the box copies nothing.
    std::vector<uint8_t> none(4, 0);
    PixelBlock n = PixelBlock::makeBuffer(none.data(), DataType::UChar, DimensionOrder::Separate, 1,
                                          nullptr, 2, 2, 1, 0, 0, 0, 0);
    // From -5 with size 20 the box reaches up to 15 on each axis, which covers the 2 x 2 block
    // completely and leaves nothing to fill.
    ImageBox all(-5, -5, -5, 20, 20, 20);
    copyPixels(n, PixelBlock::makeConstant(value, &all, nullptr, 0));
    EXPECT_EQ(none, std::vector<uint8_t>(4, 0));
}

TEST(CopyPixels, MirroredAndTransposedDestinations) {
    std::vector<uint8_t> src = pattern(3 * 2);
    std::vector<uint8_t> dst(6, 0);
    PixelBlock s = PixelBlock::makeBuffer(src.data(), DataType::UChar, DimensionOrder::Separate, 1,
                                          nullptr, 3, 2, 1, 0, 0, 0, 0);
    PixelBlock d = PixelBlock::makeBuffer(dst.data(), DataType::UChar, DimensionOrder::Separate, 1,
                                          nullptr, 3, 2, 1, 0, 0, 0, 0);
    // Mirror value 2 reverses the order of rows and leaves the columns as they are.
    d.setMirror(2);
    copyPixels(d, s);
    // The source's first row lands in the last row.
    EXPECT_EQ(std::vector<uint8_t>(dst.begin() + 3, dst.end()),
              std::vector<uint8_t>(src.begin(), src.begin() + 3));
    EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.begin() + 3),
              std::vector<uint8_t>(src.begin() + 3, src.end()));

    // Value 1 reverses the columns. It replaces the earlier 2 and does not add to it: with both in
    // force dst[0] would be src[5], not src[2].
    d.setMirror(1);
    copyPixels(d, s);
    EXPECT_EQ(dst[0], src[2]);
    EXPECT_EQ(dst[5], src[3]);

    // Transposed: the destination's memory runs along y first.
    std::vector<uint8_t> t(6, 0);
    PixelBlock tb = PixelBlock::makeBuffer(t.data(), DataType::UChar, DimensionOrder::Separate, 1,
                                           nullptr, 3, 2, 1, 0, 0, 0, 0);
    tb.setTransposed(true);
    copyPixels(tb, s);
    // With y running first, one step in x moves two samples on, the height of the block. Pixel
    // (1,0) thus lands at t[2], and source samples 0 to 5 are stored in the order 0, 3, 1, 4, 2,
    // 5.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(t[size_t(x * 2 + y)], src[size_t(y * 3 + x)]);
}

TEST(CopyPixels, BitBuffersMostSignificantBitFirst) {
    uint8_t src[2] = {0xA5, 0xC0}; // 10 bits: 1010 0101 11
    uint8_t dst[2] = {0, 0};
    PixelBlock s = PixelBlock::makeBuffer(src, DataType::Bit, DimensionOrder::Separate, 1, nullptr,
                                          10, 1, 1, 0, 0, 0, 0);
    PixelBlock d = PixelBlock::makeBuffer(dst, DataType::Bit, DimensionOrder::Separate, 1, nullptr,
                                          10, 1, 1, 0, 0, 0, 0);
    copyPixels(d, s);
    EXPECT_EQ(dst[0], 0xA5);
    EXPECT_EQ(dst[1], 0xC0);

    // Shifted by one pixel: bit by bit, never byte by byte.
    uint8_t shifted[2] = {0, 0};
    // The destination covers pixels 1 to 10 but the source ends at pixel 9, so nine bits are
    // copied. The tenth destination pixel has no source and keeps its zero.
    PixelBlock sh = PixelBlock::makeBuffer(shifted, DataType::Bit, DimensionOrder::Separate, 1,
                                           nullptr, 10, 1, 1, 1, 0, 0, 0);
    copyPixels(sh, s);
    EXPECT_EQ(shifted[0], 0x4B); // source bits 1..8 = 0100 1011
    EXPECT_EQ(shifted[1], 0x80); // source bit 9 = 1
}

TEST(CopyPixels, UnknownTypeCopiesNothing) {
    uint8_t src[4] = {1, 2, 3, 4}, dst[4] = {};
    PixelBlock s =
        PixelBlock::makeBuffer(src, 3, DimensionOrder::Separate, 1, nullptr, 4, 1, 1, 0, 0, 0, 0);
    PixelBlock d = PixelBlock::makeBuffer(dst, DataType::UChar, DimensionOrder::Separate, 1,
                                          nullptr, 4, 1, 1, 0, 0, 0, 0);
    copyPixels(d, s);
    EXPECT_EQ(dst[0], 0);
    // The shift is the power of two of the sample's size in bytes: a Double has 8 bytes, and 1 <<
    // 3 is 8. A type without a fixed sample size gives -1, which must not be used as a shift.
    EXPECT_EQ(sampleShift(DataType::Double), 3);
    EXPECT_EQ(sampleShift(DataType::Any), -1);
}

TEST(PixelLayout, ChannelQueries) {
    // Image channel 2 is listed twice, which makes the channels not distinct, and channel 1 is not
    // listed at all. The list has three entries, so asking for buffer channel 3 gives -1.
    const int32_t list[3] = {2, 0, 2};
    PixelLayout withList(DataType::UChar, DimensionOrder::Interleaved, 3, list);
    EXPECT_EQ(withList.channelNumber(0), 2);
    EXPECT_EQ(withList.channelNumber(3), -1);
    EXPECT_FALSE(withList.hasDistinctChannels());
    int32_t inverse[4];
    // Turns the list round, from image channel to buffer channel. Channel 0 is found at buffer
    // channel 1, and channel 1 gives -1 because no buffer channel holds it.
    withList.inverseChannelMap(4, inverse);
    EXPECT_EQ(inverse[0], 1);
    EXPECT_EQ(inverse[1], -1);
    EXPECT_EQ(inverse[2], 2); // the later buffer channel wins
    // Without a list the channels count up from the first channel, here 1. They can't repeat, and
    // buffer channels 0 and 1 stand for image channels 1 and 2.
    PixelLayout plain(DataType::UChar, DimensionOrder::Interleaved, 2, nullptr, 1);
    EXPECT_TRUE(plain.hasDistinctChannels());
    int32_t in[2] = {0, 1}, out[2];
    plain.mapChannels(2, in, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
}
