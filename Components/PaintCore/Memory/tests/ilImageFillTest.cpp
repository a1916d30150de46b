#include "Components/PaintCore/Memory/ilImageFill.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <gtest/gtest.h>

#include <vector>

// Every pixel of an image that was already painted takes the value, byte
// for byte in memory order, for a clear, an opaque white and a colour.
TEST(ilImageFill, FillWholeImageReachesEveryPixel) {
    for (uint32_t pixel : {0u, 0xFFFFFFFFu, 0x80402010u}) {
        SCOPED_TRACE(pixel);
        ilImageRef image(
            new ilDKMemoryImg(ilSize(37, 5, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
        const uint8_t before[4] = {1, 2, 3, 4};
        ASSERT_EQ(image->fillRegion(0, 0, 0, 37, 5, 1, before, nullptr, nullptr), 0);
        EXPECT_EQ(fillWholeImage(image.get(), pixel), 0);
        std::vector<uint8_t> bytes(37 * 5 * 4, 0xAB);
        image->readRegion(0, 0, 0, 37, 5, 1, bytes.data(), 0, 0, 0, 37, 5, 1, nullptr);
        int wrong = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            wrong += bytes[i] != uint8_t(pixel >> (8 * (i % 4)));
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(fillWholeImage(nullptr, 0), -1);
    ilImageRef wide(
        new ilDKMemoryImg(ilSize(4, 4, 1, 4), DataType::Float, DimensionOrder::Interleaved));
    EXPECT_EQ(fillWholeImage(wide.get(), 0), -1);
}
