/*
 * Exercises a memory image whose reads, copies and fills have a direct path for matching formats
 * and a general path for the rest. Most pixel tests run on a small image over a caller's buffer,
 * so results can be compared with the words in that buffer. A second image attached as a reader
 * shows whether a change is passed on; it has to be validated first, or marks from its own setup
 * would hide the effect. Further tests cover the instance count, placement values, copies and size
 * limits.
 */
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Components/Base/Utility/ktMemory.h"
#include "Components/PaintCore/Memory/ilConstImg.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

namespace {

/// A 4 x 3 image of 4-channel words (x + 16 y) over a caller buffer.
struct WordImage {
    // Must stay declared before image: members are initialised in this order, and image is built
    // on the address of these pixels. Resizing the vector later would leave image with a dangling
    // pointer.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(4 * 3);
    ilDKMemoryImg image{pixels.data(), ilSize(4, 3, 1, 4), DataType::UChar,
                        DimensionOrder::Interleaved};
    WordImage() {
        // The low byte is x + 16 y and the top byte 0xFF, so pixel 2,1 holds 0xFF000012 and even
        // pixel 0,0 differs from a cleared buffer.
        for (int i = 0; i < 12; ++i)
            pixels[size_t(i)] = uint32_t((i % 4) + 16 * (i / 4)) | 0xFF000000u;
    }
    uint32_t at(int x, int y) const { return pixels[size_t(y * 4 + x)]; }
};

/// A dependent that records being marked.
class Reader : public ilMemoryImg {
public:
    Reader() : ilMemoryImg(ilSize(1, 1, 1, 1), DataType::UChar, DimensionOrder::Interleaved) {
        // Gives the reader a slot, so that setInput with index 0 can attach an image to it.
        inputSlots = 1;
    }
};

} // namespace

TEST(ilDKMemoryImg, Construction) {
    // The count is shared by the whole process, so the test compares it with the starting value
    // instead of a fixed number.
    const int before = ilDKMemoryImg::instanceCount();
    {
        ilDKMemoryImg rgba(ilSize(3, 2, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
        ilDKMemoryImg mask(ilSize(3, 2, 1, 1), DataType::UChar, DimensionOrder::Interleaved);
        EXPECT_EQ(ilDKMemoryImg::instanceCount(), before + 2);
        ASSERT_EQ(rgba.validate(), 0);
        ASSERT_EQ(mask.validate(), 0);
        EXPECT_EQ(rgba.colorModel, ColorModel::ABGR);
        EXPECT_EQ(rgba.channels, 4);
        EXPECT_EQ(mask.channels, 1); // a mask stays one channel
        EXPECT_EQ(rgba.coordinateSpace, CoordinateSpace::LowerLeft);
        EXPECT_EQ(rgba.fillValue.channels, 4);
        EXPECT_STREQ(rgba.getTypeName(), "DK Memory");
        EXPECT_EQ(rgba.isKindOf(&ilMemoryImg::typeNode), 2);
        EXPECT_STREQ(rgba.getTypeNodeAt(1), "ilMemoryImg");
        ilDKMemoryImg empty;
        EXPECT_EQ(empty.order, DimensionOrder::Interleaved);
        // An image built without a size can be constructed, but validation reports status 7.
        EXPECT_EQ(empty.validate(), 7);
    }
    EXPECT_EQ(ilDKMemoryImg::instanceCount(), before);
}

TEST(ilDKMemoryImg, CountMessagesAtDebugLevel8111) {
    setDebugLevelQuery([] { return 8111; });
    // Capturing starts before the inner block and ends after it, so both the constructor's and the
    // destructor's message are caught.
    testing::internal::CaptureStdout();
    { ilDKMemoryImg image; }
    std::string out = testing::internal::GetCapturedStdout();
    // The query is global; without this reset, later tests would run at level 8111 too.
    setDebugLevelQuery(nullptr);
    EXPECT_NE(out.find("Creating ilDKMemoryImg, Count = "), std::string::npos);
    EXPECT_NE(out.find("Destroying ilDKMemoryImg, Count = "), std::string::npos);
}

TEST(ilDKMemoryImg, FastReadClipsToTheBuffer) {
    WordImage w;
    std::vector<uint32_t> buffer(3 * 2, 0);
    // The region starts left of and below the buffer's box.
    ASSERT_EQ(w.image.readRegion(0, 0, 0, 3, 3, 1, buffer.data(), 1, 1, 0, 3, 2, 1, nullptr), 0);
    // The buffer box covers x 1 to 3 and y 1 to 2, the region x and y 0 to 2. Column 3 is
    // therefore missed, which is buffer index 2, and index 3 starts the second row at pixel 1,2.
    EXPECT_EQ(buffer[0], w.at(1, 1));
    EXPECT_EQ(buffer[1], w.at(2, 1));
    EXPECT_EQ(buffer[2], 0u); // outside the region
    EXPECT_EQ(buffer[3], w.at(1, 2));

    // nz 0 does nothing; a layout of the image's own format is no layout.
    std::vector<uint32_t> same(4 * 3, 0);
    EXPECT_EQ(w.image.readRegion(0, 0, 0, 4, 3, 0, same.data(), 0, 0, 0, 4, 3, 1, nullptr), 0);
    EXPECT_EQ(same[5], 0u);
    PixelLayout own(DataType::UChar, DimensionOrder::Interleaved, 4, nullptr, 0,
                    CoordinateSpace::LowerLeft, ColorModel::ABGR);
    ASSERT_EQ(w.image.readRegion(0, 0, 0, 4, 3, 1, same.data(), 0, 0, 0, 4, 3, 1, &own), 0);
    EXPECT_EQ(same, w.pixels);

    // A box reaching outside the image takes the general path: fill value.
    std::vector<uint32_t> wide(6, 0xABABABAB);
    ASSERT_EQ(w.image.readRegion(2, 0, 0, 3, 2, 1, wide.data(), 2, 0, 0, 3, 2, 1, nullptr), 0);
    // The box covers columns 2 to 4 of an image 4 wide. Index 2 is column 4, and its change from
    // 0xABABABAB to 0 shows that the fill value was really written.
    EXPECT_EQ(wide[0], w.at(2, 0));
    EXPECT_EQ(wide[2], 0u);
}

TEST(ilDKMemoryImg, DirectCopyComparesFormats) {
    WordImage w;
    ilDKMemoryImg target(ilSize(4, 3, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    Reader reader;
    ASSERT_EQ(reader.setInput(&target, 0), 0);
    ASSERT_EQ(target.validate(), 0);
    // Validating clears the reader's pending changes, so the bits found after the copy must come
    // from the copy.
    ASSERT_EQ(reader.validate(), 0);
    ASSERT_EQ(target.copyRegion(1, 1, 0, 2, 2, 1, &w.image, 0, 0, 0, nullptr, true), 0);
    const uint32_t* t = static_cast<const uint32_t*>(target.getBuffer());
    EXPECT_EQ(t[1 * 4 + 1], w.at(0, 0));
    EXPECT_EQ(t[2 * 4 + 2], w.at(1, 1));
    EXPECT_EQ(t[0], 0u);
    // The copy marks the target's readers.
    EXPECT_NE(reader.pendingChanges & ilChange::PendingKinds, 0u);

    // Wider samples of the same channel count go through the converting
    // path instead of straight into the byte buffer.
    std::vector<uint16_t> wide(4 * 3 * 4, 300);
    ilImageRef shorts(new ilMemoryImg(wide.data(), ilSize(4, 3, 1, 4), DataType::UShort,
                                      DimensionOrder::Interleaved));
    // Gives the source the target's colour model, so that the two differ in sample type alone.
    ASSERT_EQ(shorts->setColorModel(ColorModel::ABGR), 0);
    ASSERT_EQ(target.copyRegion(0, 0, 0, 4, 3, 1, shorts.get(), 0, 0, 0, nullptr, true), 0);
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(t[i], 0x2C2C2C2Cu) << i; // 300 keeps its low byte 44

    // A depth of 0 is an empty copy and counts as success.
    EXPECT_EQ(target.copyRegion(0, 0, 0, 4, 3, 0, &w.image, 0, 0, 0, nullptr, true), 0);
}

TEST(ilDKMemoryImg, FastFillWithExclusionAndMarking) {
    WordImage w;
    Reader reader;
    ASSERT_EQ(reader.setInput(&w.image, 0), 0);
    ASSERT_EQ(reader.validate(), 0);
    const uint32_t red = 0xFF0000FF;
    ImageBox hole(1, 1, 0, 2, 1, 1);
    // The oversized region is clipped to the 4 x 3 image; the hole then spares pixels 1 and 2 of
    // row 1.
    ASSERT_EQ(w.image.fillRegion(-5, -5, 0, 20, 20, 1, &red, nullptr, &hole), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            bool inHole = y == 1 && (x == 1 || x == 2);
            EXPECT_EQ(w.at(x, y) == red, !inHole) << x << "," << y;
        }
    EXPECT_NE(reader.pendingChanges & ilChange::PendingKinds, 0u);

    WordImage v;
    ImageBox all(0, 0, 0, 4, 3, 1);
    ASSERT_EQ(v.image.fillRegion(0, 0, 0, 4, 3, 1, &red, nullptr, &all), 0);
    // An exclusion box covering the whole image leaves nothing to fill, so the pixel keeps its
    // starting word.
    EXPECT_EQ(v.at(0, 0), 0xFF000000u);
    ImageBox flat(0, 0, 0, 4, 3, 0); // zero depth: fills everything
    ASSERT_EQ(v.image.fillRegion(0, 0, 0, 4, 3, 1, &red, nullptr, &flat), 0);
    EXPECT_EQ(v.at(3, 2), red);
    // The null pixel pointer is accepted here because a depth of 0 leaves nothing to write.
    EXPECT_EQ(v.image.fillRegion(0, 0, 0, 4, 3, 0, nullptr, nullptr, nullptr), 0);

    // A 3-channel image is filled by the base class.
    ilDKMemoryImg rgb(ilSize(2, 2, 1, 3), DataType::UChar, DimensionOrder::Interleaved);
    const uint8_t px[3] = {1, 2, 3};
    ASSERT_EQ(rgb.fillRegion(0, 0, 0, 2, 2, 1, px, nullptr, nullptr), 0);
    // Byte 11 is the last one: pixel 1,1 starts at (1 * 2 + 1) * 3 = 9, and channel 2 follows at
    // 11.
    EXPECT_EQ(static_cast<const uint8_t*>(rgb.getBuffer())[11], 3);
}

TEST(ilDKMemoryImg, PageRecordsReportNoExtent) {
    WordImage w;
    ilPageRequest r;
    ASSERT_EQ(w.image.requestPages(&r, 0, 1), 0);
    ASSERT_NE(r.page, nullptr);
    EXPECT_EQ(r.page->x, 0);
    EXPECT_EQ(r.page->c, 0);
    // The page points straight into the caller's buffer; no pixels are copied for it.
    EXPECT_EQ(r.page->pageData(), w.pixels.data());
}

TEST(ilDKMemoryImg, Placement) {
    ilDKMemoryImg image(ilSize(4, 4, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    image.setRotZoom(1, 1, 360, 0, 0);
    // Exactly 360 is kept and not wrapped to 0, so it does not count as zoom only.
    EXPECT_EQ(image.angle, 360.0f);
    EXPECT_FALSE(image.zoomOnly);
    image.setRotZoom(1, 1, -0.0005f, 0, 0);
    EXPECT_FLOAT_EQ(image.angle, 359.9995f);
    image.setRotZoom(1, 1, 0.0005f, 2, 3);
    EXPECT_EQ(image.angle, 0.0f);
    EXPECT_TRUE(image.zoomOnly);
    // A tiny angle is snapped to 0 for the stored angle and the zoom-only flag, yet the sine still
    // comes from the angle that was passed.
    EXPECT_GT(image.sinAngle, 0.0f);
    EXPECT_EQ(image.centerY, 3.0f);
    image.setRotZoom(1, 1, 725, 0, 0);
    // Whole turns are taken off: 725 - 2 * 360 = 5.
    EXPECT_FLOAT_EQ(image.angle, 5.0f);

    // A zoom change drops only the table of the axis that changed.
    image.setZoom(2, 3);
    // Any non-null block serves as a table here, since the test looks just at whether the pointer
    // is kept or cleared.
    image.resampleX.data = static_cast<int32_t*>(ktMalloc(16));
    image.resampleY.data = static_cast<int32_t*>(ktMalloc(16));
    image.setZoom(2, 3);
    EXPECT_NE(image.resampleX.data, nullptr);
    EXPECT_NE(image.resampleY.data, nullptr);
    image.setZoom(2, 4);
    EXPECT_NE(image.resampleX.data, nullptr);
    EXPECT_EQ(image.resampleY.data, nullptr);
    EXPECT_EQ(image.resampleY.scale, 4.0f);

    image.setColorTransform(1, 0.5f, -1, 2, 0, 0.1f, 1, 0);
    // The first four arguments are scales, the first in the lowest byte. Each is clamped to 0 to 1
    // and truncated after multiplying by 255: 1 gives FF, 0.5 gives 7F, -1 gives 00 and 2 gives
    // FF.
    EXPECT_EQ(image.colorScale, 0xFF007FFFu);
    // The biases follow the same rule: 0.1 * 255 = 25.5 becomes 25, or 0x19, in the second byte.
    EXPECT_EQ(image.colorBias, 0x00FF1900u);
    image.setOffset(1.5f, 2);
    EXPECT_EQ(image.offsetX, 1.5f);
}

TEST(ilDKMemoryImg, TransformedBounds) {
    ilDKMemoryImg image(ilSize(4, 4, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    int32_t w, h, l, t;
    image.setRotZoom(2, 1.5f, 0, 0, 0);
    image.getTransformedBounds(0, 0, 100, 50, &w, &h, &l, &t);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 75);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    // A quarter turn about the origin puts the rectangle left of the y axis.
    // The degree factor is not exactly pi / 180, so the turned corners miss
    // the whole numbers by a sliver and the bounds take one pixel more.
    image.setRotZoom(1, 1, 90, 0, 0);
    image.getTransformedBounds(0, 0, 100, 50, &w, &h, &l, &t);
    EXPECT_EQ(w, 51);
    EXPECT_EQ(h, 101);
    EXPECT_EQ(l, -51);
    EXPECT_EQ(t, -1);
}

TEST(ilDKMemoryImg, MakeMemoryCopy) {
    WordImage w;
    ilImageRef copy(ilDKMemoryImg::makeMemoryCopy(&w.image));
    ASSERT_TRUE(copy);
    // The reference must be the sole holder of the new image, or the copy would outlive it.
    EXPECT_EQ(copy->refCount, 1);
    ilDKMemoryImg& c = static_cast<ilDKMemoryImg&>(*copy.get());
    ASSERT_EQ(c.validate(), 0);
    // 48 bytes are 12 pixels of 4 bytes.
    EXPECT_EQ(std::memcmp(c.getBuffer(), w.pixels.data(), 48), 0);

    std::vector<uint8_t> maskPixels = {1, 2, 3, 4, 5, 6};
    ilDKMemoryImg mask(maskPixels.data(), ilSize(3, 2, 1, 1), DataType::UChar,
                       DimensionOrder::Interleaved);
    ilImageRef maskCopy(ilDKMemoryImg::makeMemoryCopy(&mask));
    ASSERT_EQ(maskCopy->getChannels(), 1);
    EXPECT_EQ(
        static_cast<const uint8_t*>(static_cast<ilDKMemoryImg*>(maskCopy.get())->getBuffer())[5],
        6);
}

TEST(ilDKMemoryImg, SizesBeyondTheDecodersBoundAreRefusedWithoutMemory) {
    // Sides and pixel count are limited separately: 7000 x 7000 is refused although both sides are
    // well below 30000.
    const struct {
        int32_t width, height;
        int32_t status;
    } cases[] = {
        {30000, 2, 0},    // a side at the bound
        {30001, 2, 10},   // a side beyond it
        {2, 30001, 10},   //
        {7000, 7000, 10}, // 49,000,000 pixels
        {70000, 70000, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ilImageRef image(new ilDKMemoryImg(ilSize(c.width, c.height, 1, 1), DataType::UChar,
                                           DimensionOrder::Interleaved));
        EXPECT_EQ(image->validate(), c.status);
        auto* memory = static_cast<ilDKMemoryImg*>(image.get());
        // A buffer exists exactly when validation succeeded, and the read below must report the
        // same status instead of touching missing memory.
        EXPECT_EQ(memory->getBuffer() == nullptr, c.status != 0);
        uint8_t v = 7;
        EXPECT_EQ(image->readRegion(0, 0, 0, 1, 1, 1, &v, 0, 0, 0, 1, 1, 1, nullptr), c.status);
    }

    // A caller that means to hold more says so.
    ilImageRef wide(
        new ilDKMemoryImg(ilSize(40000, 2, 1, 1), DataType::UChar, DimensionOrder::Interleaved));
    EXPECT_EQ(wide->validate(), 10);
    // Raises the limits to a side of 40000 and 40000 * 2 = 80000 pixels. The earlier refusal is
    // not final: the next validation succeeds.
    static_cast<ilDKMemoryImg*>(wide.get())->allowSize(40000, 80000);
    EXPECT_EQ(wide->validate(), 0);
    EXPECT_NE(static_cast<ilDKMemoryImg*>(wide.get())->getBuffer(), nullptr);
}
