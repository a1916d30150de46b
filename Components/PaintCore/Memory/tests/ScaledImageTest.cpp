/*
 * Checks the making of a scaled copy of an image: its size, channels and ownership, exact pixels
 * at scale 1, and the answers for a constant image and for null. Sources are byte images filled by
 * hand, and each image is released by the test that made or received it.
 */
#include "Components/PaintCore/Memory/ScaledImage.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/ilConstImg.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

namespace {

// The image comes back with one reference, which the caller must give up with unref.
ilDKMemoryImg* filledImage(int w, int h, int c, uint8_t value) {
    auto* image = new ilDKMemoryImg(ilSize(w, h, 1, c), DataType::UChar, DimensionOrder::Interleaved);
    image->ref();
    image->validate();
    std::memset(image->getBuffer(), value, size_t(w) * size_t(h) * size_t(c));
    return image;
}

} // namespace

TEST(ScaledImage, SizesAndChannels) {
    // Expected sizes round up: 40 * 0.7071 = 28.28 gives 29, and 3 * 0.5 = 1.5 gives 2. A 1 x 1
    // image at half size therefore stays 1 x 1 and never becomes empty.
    const struct {
        int w, h, c;
        float sx, sy;
        int ew, eh;
    } cases[] = {{64, 40, 4, 1, 1, 64, 40},      {64, 40, 4, 0.5f, 0.5f, 32, 20},
                 {64, 40, 1, 1, 0.7071f, 64, 29}, {10, 10, 4, 0.7071f, 0.7071f, 8, 8},
                 {1, 1, 4, 0.5f, 0.5f, 1, 1},      {3, 2, 1, 0.5f, 0.5f, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " by " << c.sx << "," << c.sy);
        ilDKMemoryImg* source = filledImage(c.w, c.h, c.c, 200);
        ilDKMemoryImg* scaled = makeScaledImage(source, c.sx, c.sy);
        ASSERT_NE(scaled, nullptr);
        // The single reference belongs to the caller, apart from the one held on the source.
        EXPECT_EQ(scaled->refCount, 1);
        EXPECT_EQ(scaled->getWidth(), c.ew);
        EXPECT_EQ(scaled->getHeight(), c.eh);
        EXPECT_EQ(scaled->getChannels(), c.c);
        EXPECT_EQ(scaled->getDataType(), DataType::UChar);
        scaled->unref();
        source->unref();
    }
}

TEST(ScaledImage, CopiesAtScaleOneAndFiltersUniformImages) {
    ilDKMemoryImg* source = filledImage(16, 12, 4, 0);
    auto* bytes = static_cast<uint8_t*>(source->getBuffer());
    // Steps of 7, wrapped to a byte, make neighbouring bytes differ, so a shift by a pixel or a
    // channel would show.
    for (int i = 0; i < 16 * 12 * 4; ++i)
        bytes[i] = uint8_t(i * 7);
    ilDKMemoryImg* copy = makeScaledImage(source, 1, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy->getBuffer(), source->getBuffer(), 16 * 12 * 4), 0);
    copy->unref();
    source->unref();

    // Any image can be scaled: a constant image reads into the work copy.
    const uint8_t red[4] = {255, 0, 0, 255};
    auto* constant = new ilConstImg(PixelValue(DataType::UChar, 4, red));
    constant->ref();
    ilDKMemoryImg* one = makeScaledImage(constant, 1, 1);
    ASSERT_NE(one, nullptr);
    // Only the first pixel is compared, which needs no assumption about the size given to a
    // constant image.
    EXPECT_EQ(std::memcmp(one->getBuffer(), red, 4), 0);
    one->unref();
    constant->unref();

    EXPECT_EQ(makeScaledImage(nullptr, 1, 1), nullptr);
}
