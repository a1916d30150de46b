/*
 * Exercises an image that stores one pixel value and answers reads with it, even at negative
 * coordinates. The tests validate it to see the format it derives from that value, read it through
 * several buffer layouts, and copy it into a memory image. Status 0 means success, and attempts to
 * write the image must return other codes.
 */
#include "Components/PaintCore/Memory/ilConstImg.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/ilMemoryImg.h"

namespace {
// Four different values, so a swapped or missing channel changes the result.
const uint8_t kWord[4] = {10, 20, 30, 40};
}

TEST(ilConstImg, Attributes) {
    ilConstImg grey;
    ASSERT_EQ(grey.validate(), 0);
    EXPECT_EQ(grey.channels, 1);
    EXPECT_EQ(grey.dataType, DataType::UChar);
    EXPECT_EQ(grey.colorModel, ColorModel::GreyMinBlack);
    EXPECT_EQ(grey.pageX, 128);
    EXPECT_STREQ(grey.getTypeName(), "Constant");

    ilConstImg rgba(PixelValue(DataType::UChar, 4, kWord));
    ASSERT_EQ(rgba.validate(), 0);
    EXPECT_EQ(rgba.colorModel, ColorModel::RGBA);
    // The type follows from the fill value, so setting it alone is refused with 29; setFillValue
    // below is the way to change it.
    EXPECT_EQ(rgba.setDataType(DataType::Float), 29);

    // A new fill value brings its type and channel count.
    ASSERT_EQ(rgba.setFillValue(PixelValue(DataType::Short, 3)), 0);
    ASSERT_EQ(rgba.validate(), 0);
    EXPECT_EQ(rgba.channels, 3);
    EXPECT_EQ(rgba.dataType, DataType::Short);
    EXPECT_EQ(rgba.colorModel, ColorModel::RGB);
}

TEST(ilConstImg, ReadsAnywhere) {
    ilConstImg image(PixelValue(DataType::UChar, 4, kWord));
    std::vector<uint32_t> buffer(100 * 50, 0);
    ASSERT_EQ(image.readRegion(-1000, -1000, 0, 100, 50, 1, buffer.data(), -1000, -1000, 0, 100, 50,
                               1, nullptr),
              0);
    uint32_t word;
    std::memcpy(&word, kWord, 4);
    for (uint32_t v : buffer)
        ASSERT_EQ(v, word);

    // A box starting left of and above the buffer fills only its overlap.
    std::vector<uint32_t> part(4 * 4, 0);
    // The region spans x -2 to 1 and y -1 to 1 while the buffer starts at 0, so four pixels are
    // written.
    ASSERT_EQ(image.readRegion(-2, -1, 0, 4, 3, 1, part.data(), 0, 0, 0, 4, 4, 1, nullptr), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(part[size_t(y * 4 + x)], (x < 2 && y < 2) ? word : 0u) << x << "," << y;
}

TEST(ilConstImg, GeneralPathThroughLayouts) {
    const uint8_t v = 200;
    ilConstImg grey(PixelValue(DataType::UChar, 1, &v));
    std::vector<uint8_t> four(2 * 4, 0);
    PixelLayout separate(DataType::UChar, DimensionOrder::Separate, 4);
    // Two pixels in four separate planes take 8 bytes, and the single grey channel is repeated
    // into each plane.
    ASSERT_EQ(grey.readRegion(0, 0, 0, 2, 1, 1, four.data(), 0, 0, 0, 2, 1, 1, &separate), 0);
    EXPECT_EQ(four, std::vector<uint8_t>(8, 200));

    const int16_t s[4] = {10, 20, 30, 40};
    ilConstImg shorts(PixelValue(DataType::Short, 4, s));
    uint8_t alpha = 0;
    // The closing 3 is a channel offset: the one-channel buffer receives source channel 3, the
    // short 40, converted to a byte.
    PixelLayout channel3(DataType::UChar, DimensionOrder::Interleaved, 1, nullptr, 3);
    ASSERT_EQ(shorts.readRegion(5, 5, 0, 1, 1, 1, &alpha, 5, 5, 0, 1, 1, 1, &channel3), 0);
    EXPECT_EQ(alpha, 40);

    // The fast path gives the pixels of the general path.
    ilConstImg rgba(PixelValue(DataType::UChar, 4, kWord));
    std::vector<uint8_t> fast(3 * 2 * 4, 0), general(3 * 2 * 4, 0);
    ASSERT_EQ(rgba.readRegion(1, 0, 0, 5, 5, 1, fast.data(), 0, 0, 0, 3, 2, 1, nullptr), 0);
    PixelLayout sequential(DataType::UChar, DimensionOrder::Sequential, 4);
    std::vector<uint8_t> seq(3 * 2 * 4, 0);
    ASSERT_EQ(rgba.readRegion(1, 0, 0, 5, 5, 1, seq.data(), 0, 0, 0, 3, 2, 1, &sequential), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c) {
                uint8_t want = x >= 1 ? kWord[c] : 0;
                // Column 0 lies left of the region and keeps its 0. A sequential row is four runs
                // of 3 bytes, so x 1, y 0, channel 2 is byte 6 in fast but byte 7 in seq.
                EXPECT_EQ(fast[size_t((y * 3 + x) * 4 + c)], want);
                EXPECT_EQ(seq[size_t(y * 12 + c * 3 + x)], want);
            }
}

TEST(ilConstImg, CannotBeWritten) {
    ilConstImg image(PixelValue(DataType::UChar, 4, kWord));
    uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(image.writeRegion(0, 0, 0, 1, 1, 1, buffer, 0, 0, 0, 1, 1, 1, nullptr), 29);
    EXPECT_EQ(image.fillRegion(0, 0, 0, 1, 1, 1, buffer, nullptr, nullptr), 20);
    ilMemoryImg other(ilSize(2, 2, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    // The final true asks for a copy from other into the constant image, which is refused like a
    // write.
    EXPECT_EQ(image.copyRegion(0, 0, 0, 1, 1, 1, &other, 0, 0, 0, nullptr, true), 29);
    PixelValue read(DataType::Any, 0);
    ASSERT_EQ(image.getPixel(0, 0, 0, read), 0);
    EXPECT_EQ(read.getChannel(3), 40.0);
}

TEST(ilConstImg, CopyOutFillsTheWholeBox) {
    ilConstImg image(PixelValue(DataType::UChar, 4, kWord));
    ilMemoryImg other(ilSize(3, 3, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    ASSERT_EQ(other.setColorModel(ColorModel::RGBA), 0);
    // With false the copy runs outwards: the box at 0,0 lands at 1,1 in other and leaves pixel 0,0
    // untouched.
    ASSERT_EQ(image.copyRegion(0, 0, 0, 2, 2, 1, &other, 1, 1, 0, nullptr, false), 0);
    const uint8_t* p = static_cast<const uint8_t*>(other.getBuffer());
    EXPECT_EQ(p[(1 * 3 + 1) * 4 + 2], 30);
    EXPECT_EQ(p[(2 * 3 + 2) * 4 + 3], 40);
    EXPECT_EQ(p[0], 0);
}
