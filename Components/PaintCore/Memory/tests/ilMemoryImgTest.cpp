/*
 * Exercises an image kept in one memory block through region reads, writes, fills and copies, page
 * requests, buffer ownership and links to a source image. Many tests start from a small patterned
 * image over a caller's buffer, so expected values follow from the coordinates and writes show
 * directly in the caller's bytes. Calls answer 0 on success and a nonzero code on refusal. Changes
 * to size, buffer or source take effect at validate(), so it comes before checks of the buffer or
 * the owned bytes.
 */
#include "Components/PaintCore/Memory/ilMemoryImg.h"

#include <vector>

#include <gtest/gtest.h>

#include "Components/Base/Utility/ktMemory.h"

#include "Components/PaintCore/Memory/ilConstImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

namespace {

/// A 4 x 3 unsigned-char image of 4 channels whose pixel (x, y) holds
/// (x, y, x + y, 200) from a caller buffer.
struct FourChannelImage {
    // Declared before image on purpose: members initialise in declaration order, and image takes
    // pixels.data(). The vector must not be resized later, or the image would point at freed
    // memory.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(4 * 3 * 4);
    // Sizes run x, y, z, channels, so this describes 4 * 3 * 1 * 4 = 48 bytes.
    ilMemoryImg image{pixels.data(), ilSize(4, 3, 1, 4), DataType::UChar,
                      DimensionOrder::Interleaved};
    FourChannelImage() {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                // Rows are packed without padding: pixel (3, 2) starts at byte (2 * 4 + 3) * 4 =
                // 44 and holds 3, 2, 5, 200.
                uint8_t* p = &pixels[size_t((y * 4 + x) * 4)];
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                p[2] = uint8_t(x + y);
                p[3] = 200;
            }
    }
    // Looks into the vector and not through the image, so checks do not depend on the read path
    // under test.
    const uint8_t* at(int x, int y) const { return &pixels[size_t((y * 4 + x) * 4)]; }
};

} // namespace

TEST(ilMemoryImg, AttributesAndIncompleteImages) {
    // Without size, type or source the image is incomplete, which has its own code, 7.
    ilMemoryImg empty;
    EXPECT_EQ(empty.validate(), 7);
    EXPECT_STREQ(empty.getTypeName(), "Memory");
    // The answer is a distance up the type chain and not a plain yes: 1 for the type itself, 2 for
    // its nearest ancestor with a node.
    EXPECT_EQ(empty.isKindOf(&ilMemoryImg::typeNode), 1);
    EXPECT_EQ(empty.isKindOf(&ilImage::typeNode), 2); // the paged base has no node
    // A read reports the same code as validate() and gives up before the null buffer matters.
    EXPECT_EQ(empty.readRegion(0, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, 1, 1, 1, nullptr), 7);

    ilMemoryImg sized(ilSize(5, 4, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    EXPECT_EQ(sized.validate(), 0);
    EXPECT_EQ(sized.coordinateSpace, CoordinateSpace::LowerLeft);
    EXPECT_EQ(sized.colorModel, ColorModel::RGBA);
    // 5 * 4 * 1 * 4 one-byte samples make 80 bytes.
    EXPECT_EQ(sized.getOwnedBytes(), 80);
    int32_t px, py, pz, pc;
    // The whole image is one page, so the page has the image's sizes and its byte count equals the
    // owned bytes.
    EXPECT_EQ(sized.getPageSize(&px, &py, &pz, &pc), 80);
    EXPECT_EQ(px, 5);
    EXPECT_EQ(pc, 4);
    EXPECT_EQ(sized.getMaxValue(0), 255.0);

    // Asking for a source and passing null is told apart from being incomplete: 18 here, 7 above.
    ilMemoryImg nullSource(nullptr, false);
    EXPECT_EQ(nullSource.validate(), 18);
}

TEST(ilMemoryImg, ReadHalfOutsideFillsTheRest) {
    FourChannelImage f;
    // 0xEE is neither the fill value 0 nor a value of the pattern, so untouched bytes can be
    // recognised.
    std::vector<uint8_t> buffer(6 * 5 * 4, 0xEE);
    // Buffer box (-2, -1)..(3, 3); requested region (-1, -1, 3 x 3).
    ASSERT_EQ(f.image.readRegion(-1, -1, 0, 3, 3, 1, buffer.data(), -2, -1, 0, 6, 5, 1, nullptr),
              0);
    for (int by = 0; by < 5; ++by)
        for (int bx = 0; bx < 6; ++bx) {
            // The buffer's first pixel stands for image position (-2, -1), so buffer pixel (2, 1)
            // is image pixel (0, 0).
            const int x = bx - 2, y = by - 1;
            const uint8_t* p = &buffer[size_t((by * 6 + bx) * 4)];
            // Three outcomes are expected: bytes outside the request stay as they were, requested
            // pixels off the image get the fill value, and the others get image data.
            const bool requested = x >= -1 && x < 2 && y >= -1 && y < 2;
            // Upper limits need no test: the request ends at (1, 1), well inside the 4 x 3 image.
            const bool inside = x >= 0 && y >= 0;
            for (int c = 0; c < 4; ++c) {
                SCOPED_TRACE(testing::Message() << x << "," << y << " c" << c);
                if (!requested)
                    ASSERT_EQ(p[c], 0xEE);
                else if (!inside)
                    ASSERT_EQ(p[c], 0);
                else
                    ASSERT_EQ(p[c], f.at(x, y)[c]);
            }
        }
}

TEST(ilMemoryImg, ReadOneChannelWithTheFillValueOutside) {
    FourChannelImage f;
    // The value comes first and the channel second: only channel 3 gets fill value 9.
    ASSERT_EQ(f.image.setFillValueChannel(9, 3), 0);
    std::vector<uint8_t> alpha(3, 0);
    // One channel per buffer pixel, taken from image channel 3, so three pixels need just three
    // bytes.
    PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 1, nullptr, 3);
    // The request covers x = 2, 3 and 4; the first two lie in the image and give 200, the last
    // lies past its edge and gives 9.
    ASSERT_EQ(f.image.readRegion(2, 0, 0, 3, 1, 1, alpha.data(), 2, 0, 0, 3, 1, 1, &layout), 0);
    EXPECT_EQ(alpha, (std::vector<uint8_t>{200, 200, 9}));

    // The same through a float buffer in another order: converted.
    std::vector<float> wide(2 * 2 * 4);
    // Separate order stores one whole plane per channel. With 2 x 2 pixels, channel c of (x, y)
    // sits at c * 4 + (y - 1) * 2 + (x - 1).
    PixelLayout floats(DataType::Float, DimensionOrder::Separate, 4);
    ASSERT_EQ(f.image.readRegion(1, 1, 0, 2, 2, 1, wide.data(), 1, 1, 0, 2, 2, 1, &floats), 0);
    EXPECT_EQ(wide[0], 1.0f);     // x of (1, 1)
    EXPECT_EQ(wide[4 + 3], 2.0f); // y of (2, 2)
    EXPECT_EQ(wide[8 + 1], 3.0f); // x + y of (2, 1)
    // Plane 3 starts at 12. The conversion keeps the number, so 200 becomes 200.0 and is not
    // scaled to 0..1.
    EXPECT_EQ(wide[12], 200.0f);
}

TEST(ilMemoryImg, ReadMirroredAndTransposedSpaces) {
    FourChannelImage f;
    // Upper-left buffer of the lower-left image: rows come out flipped.
    std::vector<uint8_t> flipped(4 * 3 * 4);
    PixelLayout upper(DataType::UChar, DimensionOrder::Interleaved, 4, nullptr, 0,
                      CoordinateSpace::UpperLeft);
    ASSERT_EQ(f.image.readRegion(0, 0, 0, 4, 3, 1, flipped.data(), 0, 0, 0, 4, 3, 1, &upper), 0);
    // Byte 1 of a pixel holds the image's y, so buffer row 0 must show 2, the top row of the
    // lower-left image.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(flipped[size_t((y * 4 + x) * 4 + 1)], 2 - y);

    // Left-lower (Y fastest): the buffer is 3 wide and 4 high.
    std::vector<uint8_t> turned(3 * 4 * 4);
    PixelLayout yFirst(DataType::UChar, DimensionOrder::Interleaved, 4, nullptr, 0,
                       CoordinateSpace::LeftLower);
    // Origin and sizes are given in the layout's space: 3 is the image's y extent and 4 its x
    // extent.
    ASSERT_EQ(f.image.readRegion(0, 0, 0, 3, 4, 1, turned.data(), 0, 0, 0, 3, 4, 1, &yFirst), 0);
    // For example row 3, column 2 starts at byte (3 * 3 + 2) * 4 = 44 and holds image pixel (3,
    // 2).
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) {
            // Buffer column = image y, buffer row = image x.
            ASSERT_EQ(turned[size_t((row * 3 + col) * 4 + 0)], row);
            ASSERT_EQ(turned[size_t((row * 3 + col) * 4 + 1)], col);
        }
}

TEST(ilMemoryImg, WriteChangesOnlyPixelsInside) {
    FourChannelImage f;
    // Settles whatever construction left pending, so the pendingChanges check below speaks of the
    // write alone.
    f.image.validate();
    std::vector<uint8_t> src(3 * 3 * 4, 7);
    // The box spans x 2..4 and y 1..3, but only x 2..3 and y 1..2 exist. Those four pixels are
    // written, the rest is dropped, and the call still succeeds.
    ASSERT_EQ(f.image.writeRegion(2, 1, 0, 3, 3, 1, src.data(), 2, 1, 0, 3, 3, 1, nullptr), 0);
    EXPECT_EQ(f.at(2, 1)[0], 7);
    EXPECT_EQ(f.at(3, 2)[3], 7);
    // The neighbours just left of and just below the box keep their pattern.
    EXPECT_EQ(f.at(1, 1)[0], 1);
    EXPECT_EQ(f.at(2, 0)[0], 2);
    // Quiet mark: the image needs no recompute.
    EXPECT_EQ(f.image.pendingChanges, 0u);
    // An empty region writes nothing.
    std::vector<uint8_t> other(4 * 3 * 4, 1);
    // The buffer holds 1 and pixel (0, 0) starts with 0, so a stray write would show.
    ASSERT_EQ(f.image.writeRegion(0, 0, 0, 0, 3, 1, other.data(), 0, 0, 0, 4, 3, 1, nullptr), 0);
    EXPECT_EQ(f.at(0, 0)[0], 0);
}

TEST(ilMemoryImg, FillsThroughLayoutsAndExclusions) {
    // Every case fills the 2 x 2 box at (0, 1) of a fresh image and is judged at pixel (0, 1),
    // which starts as 0, 1, 1, 200.
    struct Case {
        const char* name;
        PixelLayout layout;
        // When false, a null layout is passed and the samples are taken in the image's own format.
        bool useLayout;
        // When true, the excluded box equals the fill box, so no pixel is left to fill.
        bool exclude;
        uint8_t expect[4];
    } cases[] = {
        {"grey into all four",
         PixelLayout(DataType::UChar, DimensionOrder::Interleaved, 1),
         true,
         false,
         {50, 50, 50, 50}},
        {"channel 3 only",
         PixelLayout(DataType::UChar, DimensionOrder::Interleaved, 1, nullptr, 3),
         true,
         false,
         {0, 1, 1, 50}},
        {"converted from short",
         PixelLayout(DataType::Short, DimensionOrder::Interleaved, 1),
         true,
         false,
         {50, 50, 50, 50}},
        {"excluded whole box", PixelLayout(), false, true, {0, 1, 1, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FourChannelImage f;
        const int16_t wide = 50;
        const uint8_t grey[4] = {50, 50, 50, 50};
        // The samples must match the layout's data type: the Short case needs a two-byte 50, while
        // a pointer to the grey bytes would be read as another number.
        const void* samples = c.layout.dataType == DataType::Short ? static_cast<const void*>(&wide)
                                                                   : static_cast<const void*>(grey);
        ImageBox box(0, 1, 0, 2, 2, 1);
        ASSERT_EQ(f.image.fillRegion(0, 1, 0, 2, 2, 1, samples, c.useLayout ? &c.layout : nullptr,
                                     c.exclude ? &box : nullptr),
                  0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(f.at(0, 1)[k], c.expect[k]) << "channel " << k;
        // x = 2 is the first column past the box, which covers x 0..1.
        EXPECT_EQ(f.at(2, 1)[0], 2); // outside the fill box
    }
}

TEST(ilMemoryImg, ResizeReallocatesClearedPixels) {
    ilMemoryImg image(ilSize(2, 2, 1, 1), DataType::UChar, DimensionOrder::Interleaved);
    ASSERT_EQ(image.validate(), 0);
    const uint8_t v = 99;
    // Makes the old pixels nonzero, so that any of them surviving the resize would be seen.
    ASSERT_EQ(image.fillRegion(0, 0, 0, 2, 2, 1, &v, nullptr, nullptr), 0);
    ASSERT_EQ(image.setSize(ilSize(3, 3, 1, 1)), 0);
    // The new size is applied here: nine bytes replace the four, all of them zero.
    ASSERT_EQ(image.validate(), 0);
    EXPECT_EQ(image.getOwnedBytes(), 9);
    const uint8_t* p = static_cast<const uint8_t*>(image.getBuffer());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(p[i], 0) << i;

    // A caller's buffer is never reallocated.
    std::vector<uint8_t> mine(16, 5);
    ilMemoryImg borrowed(mine.data(), ilSize(4, 4, 1, 1), DataType::UChar,
                         DimensionOrder::Interleaved);
    // The smaller size needs 4 of the 16 bytes, so the caller's block still suffices.
    ASSERT_EQ(borrowed.setSize(ilSize(2, 2, 1, 1)), 0);
    ASSERT_EQ(borrowed.validate(), 0);
    EXPECT_EQ(borrowed.getBuffer(), mine.data());
    // Borrowed pixels are not cleared on a resize either, unlike the owned ones above.
    EXPECT_EQ(mine[0], 5);
}

TEST(ilMemoryImg, PageRequests) {
    FourChannelImage f;
    ilPageRequest r[3];
    r[0].x = 0;
    r[1].x = 4; // x equal to the x size
    r[2].c = 4; // channel equal to the channel count
    // The call answers 0 although two requests fail. A request out of range is reported by its
    // null page, so a caller has to look at each one.
    ASSERT_EQ(f.image.requestPages(r, 0, 3), 0);
    ASSERT_NE(r[0].page, nullptr);
    // The page gives direct access to the image's own memory and not to a copy.
    EXPECT_EQ(r[0].page->pageData(), f.pixels.data());
    EXPECT_EQ(r[0].page->x, 4); // the record carries the image's sizes
    EXPECT_EQ(r[0].page->c, 4);
    EXPECT_EQ(r[1].page, nullptr);
    EXPECT_EQ(r[2].page, nullptr);
    // All three are handed back, including the two that got no page.
    f.image.releasePages(r, 3);
}

TEST(ilMemoryImg, CopyOutFillsBeyondTheImage) {
    FourChannelImage f;
    // Each channel gets a different fill value, so a mix-up of channels would be seen.
    ASSERT_EQ(f.image.setFillValue(
                  PixelValue(DataType::UChar, 4, std::vector<uint8_t>{1, 2, 3, 4}.data())),
              0);
    // One pixel larger than f on every side, which leaves a border that only the fill value can
    // supply.
    ilMemoryImg target(ilSize(6, 5, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    ASSERT_EQ(target.validate(), 0);
    // The 6 x 5 box at (-1, -1) of f lands at (0, 0) of target.
    ASSERT_EQ(f.image.copyRegion(-1, -1, 0, 6, 5, 1, &target, 0, 0, 0, nullptr, false), 0);
    const uint8_t* t = static_cast<const uint8_t*>(target.getBuffer());
    // Rows of target are 6 pixels wide, and target (x, y) shows f at (x - 1, y - 1).
    auto px = [&](int x, int y) { return t + (y * 6 + x) * 4; };
    EXPECT_EQ(px(1, 1)[0], 0); // f(0, 0)
    EXPECT_EQ(px(4, 3)[2], 5); // f(3, 2)
    EXPECT_EQ(px(0, 0)[0], 1); // fill value outside f
    EXPECT_EQ(px(5, 4)[3], 4);
    // This is f(4, 0), the first column past the right edge, so channel 1 of the fill value is
    // expected.
    EXPECT_EQ(px(5, 1)[1], 2);

    // Into this image from another.
    ilMemoryImg back(ilSize(4, 3, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    // The last argument sets the direction: false above sent this image's pixels out, true pulls
    // from the other image. Reading from (1, 1) undoes the earlier shift.
    ASSERT_EQ(back.copyRegion(0, 0, 0, 4, 3, 1, &target, 1, 1, 0, nullptr, true), 0);
    // Byte 46 is channel 2 of pixel (3, 2), so 3 + 2 = 5 has survived both copies.
    EXPECT_EQ(static_cast<const uint8_t*>(back.getBuffer())[(2 * 4 + 3) * 4 + 2], 5);
}

TEST(ilMemoryImg, CopyBetweenColorModelsIsRefused) {
    FourChannelImage f;
    ilMemoryImg other(ilSize(4, 3, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    // Four channels alone mean RGBA, so the two images now agree in size and type and differ in
    // colour model only.
    ASSERT_EQ(other.setColorModel(ColorModel::CMYK), 0);
    EXPECT_EQ(f.image.copyRegion(0, 0, 0, 4, 3, 1, &other, 0, 0, 0, nullptr, true), 20);
    // A layout naming a first channel is a channel copy, not a model change.
    PixelLayout oneChannel(DataType::UChar, DimensionOrder::Interleaved, 1, nullptr, 3);
    EXPECT_EQ(f.image.copyRegion(0, 0, 0, 4, 3, 1, &other, 0, 0, 0, &oneChannel, true), 0);
}

TEST(ilMemoryImg, MirrorsAndFollowsASource) {
    // Sources of the paged family are counted, so they live on the heap.
    FourChannelImage f;
    ilImageRef source(
        new ilMemoryImg(ilSize(4, 3, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    // Gives the source the known pattern, copied in from f.
    ASSERT_EQ(source->copyRegion(0, 0, 0, 4, 3, 1, &f.image, 0, 0, 0, nullptr, true), 0);
    {
        ilMemoryImg copy(source.get(), false);
        // The pull from the source happens here; the size, not given to the constructor, comes
        // from the source as well.
        ASSERT_EQ(copy.validate(), 0);
        EXPECT_EQ(copy.sizeX, 4);
        EXPECT_EQ(copy.inputWithKey(0), source.get());
        EXPECT_EQ(copy.getSource(), source.get());
        // One reference belongs to the ilImageRef and one to the copy, which keeps its source
        // alive.
        EXPECT_EQ(source->refCount, 2);
        const uint8_t* p = static_cast<const uint8_t*>(copy.getBuffer());
        EXPECT_EQ(p[(2 * 4 + 3) * 4 + 2], 5);

        // A kept-in-sync copy pulls again at every update.
        ilMemoryImg synced(source.get(), true);
        ASSERT_EQ(synced.validate(), 0);
        const uint8_t seven[4] = {7, 7, 7, 7};
        // Changes pixel (0, 0) of the source only, after both readers have pulled.
        ASSERT_EQ(source->fillRegion(0, 0, 0, 1, 1, 1, seven, nullptr, nullptr), 0);
        EXPECT_NE(synced.pendingChanges, 0u); // the write marked the reader
        // The mark alone moves no pixels; this second update fetches them.
        ASSERT_EQ(synced.validate(), 0);
        EXPECT_EQ(static_cast<const uint8_t*>(synced.getBuffer())[0], 7);
        EXPECT_EQ(p[0], 0); // the pulled copy keeps what it pulled
    }
    // Leaving the block destroyed both readers, which must give back their references and their
    // places among the dependents.
    EXPECT_EQ(source->refCount, 1);
    EXPECT_EQ(source->dependentCount(), 0);
}

TEST(ilMemoryImg, WritesBackIntoAPagedSource) {
    // The typed pointer is kept for getBuffer(), while hold below carries the reference that owns
    // the image.
    auto* base = new ilMemoryImg(ilSize(4, 3, 1, 1), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef hold(base);
    {
        ilMemoryImg mirror(base, false);
        EXPECT_EQ(mirror.getSource(), base);
        EXPECT_EQ(base->refCount, 2);
        const uint8_t v = 42;
        // Changes the mirror's own pixels; they reach base through the explicit write-back that
        // follows.
        ASSERT_EQ(mirror.fillRegion(0, 0, 0, 4, 3, 1, &v, nullptr, nullptr), 0);
        mirror.writeBackToSource();
    }
    EXPECT_EQ(base->refCount, 1);
    // Index 11 is the last of the 4 * 3 pixels, so the write-back covered the image to its end.
    EXPECT_EQ(static_cast<const uint8_t*>(base->getBuffer())[11], 42);
}

TEST(ilMemoryImg, EmptyRegionsTouchNothing) {
    FourChannelImage f;
    std::vector<uint8_t> buffer(4 * 3 * 4, 0xEE);
    // A height of 0 is a success and not an error, and not even the fill value is written.
    ASSERT_EQ(f.image.readRegion(0, 0, 0, 4, 0, 1, buffer.data(), 0, 0, 0, 4, 3, 1, nullptr), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(4 * 3 * 4, 0xEE));
    const uint8_t v[4] = {9, 9, 9, 9};
    // The same with a width of 0; channel 3 would change from 200 to 9 if anything were filled.
    ASSERT_EQ(f.image.fillRegion(0, 0, 0, 0, 3, 1, v, nullptr, nullptr), 0);
    EXPECT_EQ(f.at(0, 0)[3], 200);
}

TEST(ilMemoryImg, BufferOwnershipAndLayouts) {
    ilMemoryImg image(ilSize(2, 2, 1, 1), DataType::UChar, DimensionOrder::Interleaved);
    ASSERT_EQ(image.validate(), 0);
    // An adopted block of the right size is kept and freed by the image.
    void* block = ktMalloc(4);
    // Passing true hands over ownership, so the block has to come from ktMalloc. Its 4 bytes are
    // exactly what a 2 x 2 image of one channel needs.
    image.adoptBuffer(block, 4, true);
    image.refresh();
    ASSERT_EQ(image.validate(), 0);
    // The same address shows that validate() kept the block and did not allocate another.
    EXPECT_EQ(image.getBuffer(), block);
    EXPECT_EQ(image.getOwnedBytes(), 4);

    uint8_t mine[4] = {1, 2, 3, 4};
    // A buffer set this way is borrowed: the owned byte count drops to 0, and the image must not
    // free the array.
    image.setBuffer(mine);
    EXPECT_NE(image.pendingChanges, 0u);
    ASSERT_EQ(image.validate(), 0);
    EXPECT_EQ(image.getBuffer(), mine);
    EXPECT_EQ(image.getOwnedBytes(), 0);
    image.setKeepSynced(true);
    EXPECT_TRUE(image.getKeepSynced());

    PixelLayout layout;
    layout.setFromImage(&image);
    EXPECT_EQ(layout.dataType, DataType::UChar);
    EXPECT_EQ(layout.channels, 1);
    EXPECT_EQ(layout.coordinateSpace, CoordinateSpace::LowerLeft);
    // A single channel implies a grey model, as four channels imply RGBA.
    EXPECT_EQ(layout.colorModel, ColorModel::GreyMinBlack);
    // A null image is accepted, and the layout still describes one channel.
    layout.setFromImage(nullptr);
    EXPECT_EQ(layout.channels, 1);
}

TEST(ilMemoryImg, LastHolderOfItsSourceReleasesIt) {
    ilImageRef source(
        new ilMemoryImg(ilSize(2, 2, 1, 1), DataType::UChar, DimensionOrder::Interleaved));
    ilImageRef mirror(new ilMemoryImg(source.get(), false));
    // Plain pointer without a reference: usable only while the mirror holds the source, and not
    // after the last line.
    ilImage* raw = source.get();
    source.reset();
    EXPECT_EQ(raw->refCount, 1); // held by the mirror alone
    mirror.reset();              // releases the source from inside its destructor
}

// Sizes whose byte count does not fit in 64 bits (a stamp for a brush radius
// of a billion pixels, a volume from a file) neither wrap nor allocate: the
// image has no buffer and says so, and its page holds no bytes.
TEST(ilMemoryImg, SizesPastEveryBoundAreRefusedWithoutWrapping) {
    struct Case {
        const char* name;
        ilSize size;
        int32_t type;
    };
    // The first case needs 1.6e19 bytes, beyond the signed 64-bit limit of about 9.22e18; a
    // wrapped product could look like a small, valid size.
    const Case cases[] = {
        {"2e9 x 2e9 RGBA", ilSize(2000000000, 2000000000, 1, 4), DataType::UChar},
        {"2e9 x 2e9 x 2e9 RGBA", ilSize(2000000000, 2000000000, 2000000000, 4), DataType::UChar},
        {"2e9 x 2e9 doubles", ilSize(2000000000, 2000000000, 1, 4), DataType::Double},
        {"largest int sides", ilSize(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX), DataType::Float},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ilMemoryImg image(c.size, c.type, DimensionOrder::Interleaved);
        // An unusable size has a code of its own, 10, and the checks below show that no block was
        // made.
        EXPECT_EQ(image.validate(), 10);
        EXPECT_EQ(image.getBuffer(), nullptr);
        EXPECT_EQ(image.getOwnedBytes(), 0);
        int32_t px, py, pz, pc;
        EXPECT_EQ(image.getPageSize(&px, &py, &pz, &pc), 0);
    }
}
