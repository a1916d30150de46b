/*
 * Pins down the small value types under the image code: sample types and their ranges, a pixel
 * value with typed channels, the numbered coordinate spaces, and integer boxes with their union,
 * intersection and difference. Expected values are mostly literal tables, many chosen at the edges
 * of a range. The coordinate tests also check functions against each other: boxes are mapped there
 * and back, and the affine transform must agree with mapPoint for each pair of codes from 0 to 8.
 */
#include "Components/PaintCore/Memory/ilPixelTypes.h"

#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/PixelValue.h"

TEST(DataType, SizesRangesAndNames) {
    // Bit samples are packed eight to a byte and rounded up, so nine channels take 2 bytes. Any
    // and the unused code 3 have no sample size and give 0.
    EXPECT_EQ(dataTypeBytes(DataType::Bit, 9), 2);
    EXPECT_EQ(dataTypeBytes(DataType::Any, 4), 0);
    EXPECT_EQ(dataTypeBytes(DataType::ULong, 3), 12);
    EXPECT_EQ(dataTypeBytes(DataType::Double, 2), 16);
    EXPECT_EQ(dataTypeBytes(3, 2), 0);
    EXPECT_EQ(dataTypeMin(DataType::UChar), 0.0);
    EXPECT_EQ(dataTypeMin(DataType::Char), -128.0);
    // ULong is a 32-bit type here whatever the platform's own long is: three channels took 12
    // bytes above, and its maximum is 2^32 - 1.
    EXPECT_EQ(dataTypeMax(DataType::ULong), 4294967295.0);
    EXPECT_EQ(dataTypeMin(DataType::Long), -2147483648.0);
    EXPECT_FLOAT_EQ(float(dataTypeMax(DataType::Float)), 3.4028235e38f);
    EXPECT_EQ(dataTypeMax(DataType::Any), 0.0);
    EXPECT_TRUE(dataTypeIsSigned(DataType::Float));
    EXPECT_FALSE(dataTypeIsSigned(DataType::UShort));
    EXPECT_STREQ(dataTypeName(DataType::ULong), "unsigned long");
    EXPECT_STREQ(dataTypeName(3), "");
    EXPECT_STREQ(colorModelName(10), "ABGR");
    EXPECT_STREQ(colorModelName(12), "unspecified");
    EXPECT_STREQ(coordinateSpaceName(5), "left-upper (Y varies fastest)");
    EXPECT_STREQ(coordinateSpaceName(0), "unspecified");
    EXPECT_STREQ(dimensionOrderName(DimensionOrder::Sequential), "sequential");
}

TEST(PixelValue, DefaultAndEmptyValues) {
    PixelValue v;
    EXPECT_EQ(v.type, DataType::UChar);
    EXPECT_EQ(v.channels, 4);
    EXPECT_EQ(v.getChannel(0), 0.0);

    const uint8_t bytes[4] = {1, 2, 3, 4};
    // Any has no sample size, so the three channels asked for and the bytes are dropped. Reading
    // such an empty value gives 0 for any index.
    PixelValue any(DataType::Any, 3, bytes);
    EXPECT_EQ(any.channels, 0);
    EXPECT_EQ(any.getChannel(5), 0.0);
    // Writing to an empty value makes it Double, and index 2 makes room for three channels.
    any.setChannel(7.0, 2);
    EXPECT_EQ(any.type, DataType::Double);
    EXPECT_EQ(any.channels, 3);
    EXPECT_EQ(any.getChannel(2), 7.0);
}

TEST(PixelValue, SetChannelTruncatesAndKeepsLowBits) {
    // Input is cut toward zero, then reduced to the type's low bits: -1.7 becomes -1 and then 255,
    // 300.9 becomes 300 - 256 = 44, and 40000 as Short becomes 40000 - 65536 = -25536. Long does
    // not wrap: 3e9 gives the smallest int. NaN and 1e20 give 0 for UChar. Bit asks whether the
    // cut value is nonzero, so 256 gives 1 although its low byte is 0.
    struct Case {
        int32_t type;
        double in;
        double out;
    } cases[] = {
        {DataType::UChar, -1.7, 255},
        {DataType::UChar, 300.9, 44},
        {DataType::UChar, std::nan(""), 0},
        {DataType::UChar, 1e20, 0},
        {DataType::Char, -0.7, 0},
        {DataType::Char, 200, -56},
        {DataType::UShort, -1, 65535},
        {DataType::Short, 40000, -25536},
        {DataType::ULong, 4294967295.0, 4294967295.0},
        {DataType::ULong, -1, 4294967295.0},
        {DataType::Long, -2147483648.0, -2147483648.0},
        {DataType::Long, 3e9, -2147483648.0},
        {DataType::Float, 0.1, double(0.1f)},
        {DataType::Double, 0.1, 0.1},
        {DataType::Bit, 256, 1},
        {DataType::Bit, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " in " << c.in);
        PixelValue v(c.type, 2);
        v.setChannel(c.in, 1);
        EXPECT_EQ(v.getChannel(1), c.out);
        // Channel 0 was never written, so a nonzero value here would mean that the write to
        // channel 1 spilled over.
        EXPECT_EQ(v.getChannel(0), 0.0);
    }
}

TEST(PixelValue, ChannelIndexClampsAndGrows) {
    const uint8_t bytes[4] = {10, 20, 30, 40};
    PixelValue v(DataType::UChar, 4, bytes);
    // Reads clamp the index to the nearest channel, so 10 reads channel 3 and -3 reads channel 0.
    // Writes do not clamp: a negative index is ignored and a high one adds channels.
    EXPECT_EQ(v.getChannel(10), 40.0);
    EXPECT_EQ(v.getChannel(-3), 10.0);
    EXPECT_EQ(v.minChannel(), 10.0);
    EXPECT_EQ(v.maxChannel(), 40.0);
    v.setChannel(5, -1); // negative index: nothing
    EXPECT_EQ(v.channels, 4);
    v.setChannel(50, 5);
    EXPECT_EQ(v.channels, 6);
    EXPECT_EQ(v.getChannel(5), 50.0);
    // Growing beyond the 32 bytes of storage is refused.
    PixelValue d(DataType::Double, 4);
    d.setChannel(1.0, 4);
    EXPECT_EQ(d.channels, 4);
}

TEST(PixelValue, ComparisonAndBits) {
    const uint8_t bytes[4] = {1, 0, 0, 0};
    PixelValue a(DataType::UChar, 1, bytes), b(DataType::Char, 1, bytes);
    EXPECT_TRUE(a != b); // equal bytes, different types
    PixelValue c(a);
    EXPECT_TRUE(a == c);

    PixelValue bits(DataType::Bit, 9);
    // Bits fill each byte from the top, so channel 0 is 0x80 of byte 0 and channel 8 is 0x80 of
    // byte 1.
    bits.setChannel(1, 0);
    bits.setChannel(1, 8);
    EXPECT_EQ(bits.samples[0], 0x80);
    EXPECT_EQ(bits.samples[1], 0x80);
    EXPECT_EQ(bits.getChannel(8), 1.0);
    EXPECT_EQ(bits.getChannel(7), 0.0);
}

TEST(PixelValue, Convert) {
    const uint8_t grey = 77;
    PixelValue g(DataType::UChar, 1, &grey);
    PixelValue four;
    // A single source channel is spread over all the channels asked for.
    four.convert(g, DataType::UChar, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(four.getChannel(i), 77.0);

    const int16_t s[3] = {-5, 300, 7};
    PixelValue self(DataType::Short, 3, s);
    // Source and target are the same object, and the samples grow from 2 to 8 bytes. Writing the
    // first double straight over the shorts would destroy values not yet read. A channel count of
    // 0 keeps the source's count.
    self.convert(self, DataType::Double, 0);
    EXPECT_EQ(self.type, DataType::Double);
    EXPECT_EQ(self.channels, 3);
    EXPECT_EQ(self.getChannel(0), -5.0);
    EXPECT_EQ(self.getChannel(1), 300.0);
    EXPECT_EQ(self.getChannel(2), 7.0);

    // Each entry names the source channel for that output, so output 0 takes channel 2 and output
    // 1 takes channel 0.
    const int32_t map[2] = {2, 0};
    PixelValue picked;
    picked.convert(self, DataType::UChar, 2, map);
    EXPECT_EQ(picked.getChannel(0), 7.0);
    EXPECT_EQ(picked.getChannel(1), 251.0); // -5 keeps its low byte
}

TEST(CoordinateSpace, FlagsAndComposition) {
    EXPECT_TRUE(bottomOrigin(0));
    EXPECT_TRUE(leftOrigin(0));
    EXPECT_FALSE(yFastest(0));
    EXPECT_TRUE(yFastest(7));
    // The three flags mirror x, mirror y and swap the axes. Mirroring x and y leads from space 4
    // to 3 to 2, and the swap comes last, so one call with all flags equals the two nested calls
    // below.
    EXPECT_EQ(composeSpace(1, true, false, false), 2);
    EXPECT_EQ(composeSpace(1, false, true, false), 4);
    EXPECT_EQ(composeSpace(1, false, false, true), 5);
    EXPECT_EQ(composeSpace(4, true, true, true),
              composeSpace(composeSpace(3, false, true, false), false, false, true));
}

TEST(CoordinateSpace, MapBoxBetweenSpaces) {
    // Width and height describe the frame of the target space. A mirrored start is extent - start
    // - size: 1 to 4 gives y = 50 - 20 - 5 = 25, and 1 to 2 gives x = 100 - 10 - 5 = 85. In 4 to 7
    // the axes swap and the old x is mirrored in the target's height, 100 - 10 - 5 = 85. Space 0
    // is unspecified, and the box passes through unchanged.
    struct Case {
        int32_t from, to;
        ImageBox in, out;
        int32_t width, height;
    } cases[] = {
        {1, 4, {10, 20, 0, 5, 5, 1}, {10, 25, 0, 5, 5, 1}, 100, 50},
        {1, 5, {10, 20, 0, 5, 5, 1}, {20, 10, 0, 5, 5, 1}, 100, 50},
        {1, 2, {10, 20, 0, 5, 7, 1}, {85, 20, 0, 5, 7, 1}, 100, 50},
        {1, 3, {10, 20, 3, 5, 7, 2}, {85, 23, 3, 5, 7, 2}, 100, 50},
        {0, 4, {10, 20, 0, 5, 7, 1}, {10, 20, 0, 5, 7, 1}, 100, 50},
        {4, 7, {10, 20, 0, 5, 7, 1}, {20, 85, 0, 7, 5, 1}, 50, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_EQ(mapBox(c.from, c.in, c.to, c.width, c.height), c.out);
        // Mapping back restores the box.
        EXPECT_EQ(mapBox(c.to, c.out, c.from,
                         yFastest(c.from) != yFastest(c.to) ? c.height : c.width,
                         yFastest(c.from) != yFastest(c.to) ? c.width : c.height),
                  c.in);
    }
}

TEST(CoordinateSpace, HandednessPointsAndTransforms) {
    // One mirror or one axis swap changes handedness, while two mirrors (1 to 3) amount to a half
    // turn and keep it.
    EXPECT_TRUE(changesHandedness(1, 2));
    EXPECT_FALSE(changesHandedness(1, 3));
    EXPECT_TRUE(changesHandedness(1, 5));
    EXPECT_FALSE(changesHandedness(4, 0));

    float p = 3, q = 4;
    // Points are pixel positions, so a mirror uses extent - 1 - p: 50 - 1 - 4 = 45. Going to space
    // 6, the axes swap first and then 100 - 1 - 3 = 96.
    mapPoint(1, p, q, 4, 100, 50);
    EXPECT_EQ(p, 3.0f);
    EXPECT_EQ(q, 45.0f);
    int32_t ip = 3, iq = 4;
    mapPoint(1, ip, iq, 6, 50, 100);
    EXPECT_EQ(ip, 4);
    EXPECT_EQ(iq, 96);

    float vx = 1, vy = 2;
    // A vector has no position, so mirroring only changes its sign and no extent is passed.
    mapVector(1, vx, vy, 3);
    EXPECT_EQ(vx, -1.0f);
    EXPECT_EQ(vy, -2.0f);

    int32_t a = 1, b = 2;
    swapIfTransposed(1, 5, a, b);
    EXPECT_EQ(a, 2);
    swapIfTransposed(1, 2, a, b);
    EXPECT_EQ(a, 2);

    // The affine form agrees with mapPoint over a frame.
    for (int32_t from = 0; from <= 8; ++from) {
        for (int32_t to = 0; to <= 8; ++to) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            float w = 30, h = 20;
            SpaceTransform t = spaceTransform(from, to, w, h);
            float sp = 7, sq = 11;
            float mp = sp, mq = sq;
            mapPoint(from, mp, mq, to, w, h);
            // Column 0 of a row is the offset, and columns 1 and 2 multiply the two coordinates.
            // Small whole numbers are exact in float, so plain equality works.
            EXPECT_EQ(t.rows[0][0] + t.rows[0][1] * sp + t.rows[0][2] * sq, mp);
            EXPECT_EQ(t.rows[1][0] + t.rows[1][1] * sp + t.rows[1][2] * sq, mq);
        }
    }
}

TEST(ImageBox, UnionIntersectContains) {
    ImageBox a(0, 0, 0, 10, 10, 1), b(5, -5, 0, 10, 10, 1);
    ImageBox u;
    u.unite(a, b);
    EXPECT_EQ(u, ImageBox(0, -5, 0, 15, 15, 1));
    // An empty box adds nothing to a union, even if its position lies outside the other box. When
    // both are empty, the second one is returned.
    ImageBox empty(3, 3, 3, 0, 0, 0);
    u.unite(empty, b);
    EXPECT_EQ(u, b);
    u.unite(ImageBox(1, 1, 1, 0, -1, 0), empty);
    EXPECT_EQ(u, empty);
    int32_t raw[6];
    ImageBox::unite(a, b, raw);
    EXPECT_EQ(raw[1], -5);
    EXPECT_EQ(raw[4], 15);

    ImageBox i = ImageBox::intersect(a, b);
    EXPECT_EQ(i, ImageBox(5, 0, 0, 5, 5, 1));
    EXPECT_TRUE(ImageBox::intersect(a, ImageBox(20, 0, 0, 1, 1, 1)).isEmpty());

    EXPECT_TRUE(a.contains(a));
    EXPECT_FALSE(a.contains(ImageBox(0, 0, 0, 11, 10, 1)));
    EXPECT_TRUE(a.contains(ImageBox(2, 3, 0, 4, 4, 1)));
    EXPECT_EQ(a != a, 0);
    EXPECT_EQ(a != b, 1);
}

namespace {

// Collects the pieces in the order they are produced. next() has to succeed before piece is read,
// and each piece is copied out before the following call.
std::vector<ImageBox> pieces(const ImageBox& a, const ImageBox& b) {
    std::vector<ImageBox> out;
    BoxDifferenceIterator it(a, b, 6);
    while (it.next())
        out.push_back(it.piece);
    return out;
}

int64_t volume(const ImageBox& b) {
    return int64_t(b.nx) * b.ny * b.nz;
}

} // namespace

TEST(BoxDifferenceIterator, PiecesCoverTheDifference) {
    ImageBox a(0, 0, 0, 10, 10, 10);
    // With nothing to cut away, the box comes back whole as a single piece. A covering box or an
    // empty first box leaves no pieces.
    EXPECT_EQ(pieces(a, ImageBox(0, 0, 20, 5, 5, 5)).size(), 1u);
    EXPECT_EQ(pieces(a, ImageBox(0, 0, 20, 5, 5, 5))[0], a);
    EXPECT_TRUE(pieces(a, ImageBox(-1, -1, -1, 12, 12, 12)).empty());
    EXPECT_TRUE(pieces(ImageBox(0, 0, 0, 0, 5, 5), a).empty());
    EXPECT_EQ(pieces(a, ImageBox(0, 0, 0, 0, 0, 0)).size(), 1u);

    std::vector<ImageBox> six = pieces(a, ImageBox(2, 3, 4, 2, 2, 2));
    ASSERT_EQ(six.size(), 6u);
    int64_t total = 0;
    for (const ImageBox& p : six)
        total += volume(p);
    EXPECT_EQ(total, 1000 - 8);
    // Order: below-z, above-z, before-y, after-y, left-x, right-x.
    EXPECT_EQ(six[0], ImageBox(0, 0, 0, 10, 10, 4));
    EXPECT_EQ(six[1], ImageBox(0, 0, 6, 10, 10, 4));
    EXPECT_EQ(six[2], ImageBox(0, 0, 4, 10, 3, 2));
    // The z and y pieces have already taken the full-width slabs, so the x pieces span only the
    // excluded box's y and z. The right one starts at 2 + 2 = 4 and is 10 - 4 = 6 wide.
    EXPECT_EQ(six[5], ImageBox(4, 3, 4, 6, 2, 2));
    // No piece overlaps another or the excluded box.
    for (size_t i = 0; i < six.size(); ++i) {
        EXPECT_TRUE(ImageBox::intersect(six[i], ImageBox(2, 3, 4, 2, 2, 2)).isEmpty());
        for (size_t j = i + 1; j < six.size(); ++j)
            EXPECT_TRUE(ImageBox::intersect(six[i], six[j]).isEmpty());
    }
}

TEST(ImageBox, Printers) {
    std::ostringstream out;
    printBox(ImageBox(1, 2, 3, 4, 5, 6), "T", out);
    int32_t p[2] = {7, -8};
    printPoint(p, nullptr, out);
    EXPECT_EQ(out.str(), "T\tTile (x,y,z,nx,ny,nz):\t1, 2, 3, 4, 5, 6\n(x,y):\t7, -8\n");
}

// Boxes at the ends of the int range: ends are summed in 64 bits and the
// result's end stays a valid int.
TEST(ImageBox, UnionAndIntersectionAtTheEndsOfTheIntRange) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* name;
        ImageBox a, b, intersection, unionBox;
    };
    // In "near the top" the first box would end at kMax + 3; cut by the second, which ends at
    // kMax, it leaves 5. In "whole range" the first box ends at -1 and the second starts at 0, so
    // the size is -1, which means empty. In "far apart" the gap is wider than an int can hold, so
    // the intersection's size stops at kMin, and the union's size stops at kMax.
    const Case cases[] = {
        {"near the top", ImageBox(kMax - 5, 0, 0, 8, 1, 1), ImageBox(0, 0, 0, kMax, 1, 1),
         ImageBox(kMax - 5, 0, 0, 5, 1, 1), ImageBox(0, 0, 0, kMax, 1, 1)},
        {"whole range", ImageBox(kMin, kMin, 0, kMax, kMax, 1), ImageBox(0, 0, 0, kMax, kMax, 1),
         ImageBox(0, 0, 0, -1, -1, 1), ImageBox(kMin, kMin, 0, kMax, kMax, 1)},
        {"far apart", ImageBox(kMin, 0, 0, 4, 1, 1), ImageBox(kMax - 4, 0, 0, 4, 1, 1),
         ImageBox(kMax - 4, 0, 0, kMin, 1, 1), ImageBox(kMin, 0, 0, kMax, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageBox::intersect(c.a, c.b), c.intersection);
        ImageBox u;
        u.unite(c.a, c.b);
        EXPECT_EQ(u, c.unionBox);
    }
}
