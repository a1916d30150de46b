/*
 * Tests ilKTTiledImage, which puts a tiled store behind the general image interface, from its
 * constructors to reading, writing, filling, copying and paging. Most tests write through the
 * image and then check two things: the bytes that come back, and the state of the tile nodes
 * underneath, which shows whether a square is empty, solid or filled. Failures are reported as
 * status numbers, so the tests compare results with 0 or a specific code. A UnitSource declared
 * first in a test counts the tile memory and can refuse it.
 */
#include "Components/PaintCore/Stores/ilKTTiledImage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/PaintCore/Stores/ktTiledImageTileIterator.h"
#include "Components/PaintCore/Stores/tests/TiledImageTestSupport.h"

using ktTiledImage::Point;
using ktTiledImage::Rect;
using ktTiledImage::Tile;
using tiledtest::UnitSource;

namespace {

PixelValue rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t s[4] = {r, g, b, a};
    return PixelValue(DataType::UChar, 4, s);
}

const ktTiledImage::TileNode& nodeOf(const ilKTTiledImage& image, Point tile) {
    return image.getTiledImage()->container().nodeAt(tile);
}

// The store's own fill pixel as a word, so a 1-byte image leaves the upper bytes 0. It can differ
// from getFillValue(), which returns the value as it was given.
uint32_t storeFill(const ilKTTiledImage& image) {
    uint32_t v = 0;
    std::memcpy(&v, image.getTiledImage()->fillValue(), size_t(image.bytesPerPixel()));
    return v;
}

/// Reads the box (x, y, nx, ny) into a buffer of exactly that box.
std::vector<uint8_t> readBox(ilKTTiledImage& image, int x, int y, int nx, int ny) {
    std::vector<uint8_t> bytes(size_t(nx) * ny * image.bytesPerPixel());
    EXPECT_EQ(image.readRegion(x, y, 0, nx, ny, 1, bytes.data(), x, y, 0, nx, ny, 1, nullptr), 0);
    return bytes;
}

} // namespace

TEST(ilKTTiledImage, TypeAndAttributes) {
    UnitSource units;
    ilKTTiledImage image(300, 200, 1, 4, rgba(1, 2, 3, 4));
    EXPECT_STREQ(image.getTypeName(), "ilKTTiledImage");
    EXPECT_EQ(image.isKindOf(&ilKTTiledImage::typeNode), 1);
    // The answer is a distance, not a yes or no: 1 for the type itself and more for a type further
    // up.
    EXPECT_GT(image.isKindOf(&ilImage::typeNode), 1);
    EXPECT_EQ(image.getWidth(), 300);
    EXPECT_EQ(image.getHeight(), 200);
    EXPECT_EQ(image.getChannels(), 4);
    EXPECT_EQ(image.getDataType(), DataType::UChar);
    EXPECT_EQ(image.getOrder(), DimensionOrder::Interleaved);
    EXPECT_EQ(image.getColorModel(), ColorModel::RGBA);
    EXPECT_EQ(image.getCoordinateSpace(), CoordinateSpace::LowerLeft);
    int32_t px, py, pz, pc;
    image.getPageSize(&px, &py, &pz, &pc);
    EXPECT_EQ(px, 128);
    EXPECT_EQ(py, 128);
    EXPECT_EQ(pz, 1);
    EXPECT_EQ(pc, 4);
    // One page is one tile: 128 * 128 pixels of 4 bytes are 65536 bytes.
    EXPECT_EQ(image.pageBytes, 65536);
    EXPECT_EQ(image.setSizeX(400), 0); // the sizes may be changed by callers
    EXPECT_EQ(storeFill(image), 0x04030201u);
    EXPECT_EQ(asOXRImage(&image), &image);

    kt::RefPtr<ktTiledImage::Image> store = image.getTiledImage();
    EXPECT_EQ(store->refCount(), 2); // the adapter's and ours
    // Still 300 wide although setSizeX(400) succeeded above: changing the image's size does not
    // resize the store.
    EXPECT_EQ(store->bounds(), (Rect{0, 0, 300, 200}));
    EXPECT_EQ(store->bytesPerPixel(), 4);
}

TEST(ilKTTiledImage, FourConstructors) {
    UnitSource units;
    const uint8_t grey = 9;
    ilKTTiledImage one(130, 10, 1, 1, PixelValue(DataType::UChar, 1, &grey));
    EXPECT_EQ(one.getTiledImage()->bytesPerPixel(), 1);
    EXPECT_EQ(one.getColorModel(), ColorModel::GreyMinBlack);
    // Columns 120 to 129 cross the tile border at 128, and 10 x 2 pixels of one byte make the 20
    // expected values.
    EXPECT_EQ(readBox(one, 120, 0, 10, 2), std::vector<uint8_t>(20, 9));

    const auto pixels = tiledtest::randomBytes(200 * 150 * 4, 7);
    ilKTTiledImage fromBuffer(200, 150, 1, 4, pixels.data());
    // An image built from a buffer has no fill value of its own, so the default PixelValue comes
    // back.
    EXPECT_EQ(fromBuffer.getFillValue(), PixelValue());
    EXPECT_EQ(readBox(fromBuffer, 0, 0, 200, 150), pixels);

    ilKTTiledImage boxed(ImageBox(-100, 50, 0, 300, 100, 1), rgba(5, 6, 7, 8));
    // The width and height reach from the origin to the far edge of the box, -100 + 300 = 200 and
    // 50 + 100 = 150, while the store keeps the box itself as its bounds.
    EXPECT_EQ(boxed.getWidth(), 200);
    EXPECT_EQ(boxed.getHeight(), 150);
    EXPECT_EQ(boxed.getTiledImage()->bounds(), (Rect{-100, 50, 300, 100}));
    // In tiles: columns -1 to 1 for x from -100 to 199, and rows 0 to 1 for y from 50 to 149.
    // Negative positions round down, so -100 belongs to tile -1 and not to tile 0.
    EXPECT_EQ(boxed.getTiledImage()->container().range(), (Rect{-1, 0, 3, 2}));
    EXPECT_EQ(readBox(boxed, -100, 50, 1, 1), (std::vector<uint8_t>{5, 6, 7, 8}));

    // From another image: the box at the same position, uniform tiles
    // collapsed.
    ilKTTiledImage copied(&fromBuffer, ImageBox(64, 0, 0, 136, 150, 1));
    EXPECT_EQ(copied.getWidth(), 200);
    EXPECT_EQ(copied.getTiledImage()->bounds(), (Rect{64, 0, 136, 150}));
    const auto part = readBox(copied, 64, 0, 136, 150);
    // Compared row by row because the rows differ in length: 136 pixels in the part and 200 in the
    // source, where the part begins at column 64.
    for (int y = 0; y < 150; ++y)
        ASSERT_EQ(
            std::memcmp(&part[size_t(y) * 136 * 4], &pixels[(size_t(y) * 200 + 64) * 4], 136 * 4),
            0)
            << y;
}

// The store has pixels of 1 or 4 bytes. With three channels the object is still constructed but
// has no store, and region calls answer 19 instead of reading or writing.
TEST(ilKTTiledImage, ChannelCountsWithoutStore) {
    ilKTTiledImage three(10, 10, 1, 3, PixelValue(DataType::UChar, 3));
    EXPECT_FALSE(three.getTiledImage());
    uint8_t byte = 0;
    EXPECT_EQ(three.readRegion(0, 0, 0, 1, 1, 1, &byte, 0, 0, 0, 1, 1, 1, nullptr), 19);
    EXPECT_EQ(three.fillRegion(0, 0, 0, 1, 1, 1, &byte, nullptr, nullptr), 19);
    // The buffer form keeps 4-byte pixels for any other count.
    const uint8_t pixels[4] = {1, 2, 3, 4};
    ilKTTiledImage buffered(1, 1, 1, 2, pixels);
    EXPECT_EQ(buffered.getTiledImage()->bytesPerPixel(), 4);
}

// Channels lose their fraction when they reach the store, so 1.9, 2.7 and 3.2 become 1, 2 and 3,
// while getFillValue() goes on returning the float value unchanged.
TEST(ilKTTiledImage, SetFillValueTruncatesEachChannel) {
    ilKTTiledImage image(10, 10, 1, 4, rgba(0, 0, 0, 0));
    PixelValue value(DataType::Float, 4);
    const double channels[4] = {1.9, 2.7, 3.2, 255.0};
    for (int i = 0; i < 4; ++i)
        value.setChannel(channels[i], i);
    EXPECT_EQ(image.setFillValue(value), 0);
    EXPECT_EQ(storeFill(image), 0xff030201u);
    EXPECT_EQ(image.getFillValue(), value);

    ilKTTiledImage grey(10, 10, 1, 1, PixelValue(DataType::UChar, 1));
    PixelValue one(DataType::Double, 1);
    one.setChannel(300.5, 0); // low byte of 300
    grey.setFillValue(one);
    // 300.5 is cut to 300, which does not fit a byte, and 300 - 256 = 44 remains.
    EXPECT_EQ(storeFill(grey), 44u);
}

TEST(ilKTTiledImage, FillRegion) {
    UnitSource units;
    ilKTTiledImage image(256, 256, 1, 4, rgba(1, 1, 1, 1));
    const uint8_t value[4] = {9, 8, 7, 6};
    // Covers one tile exactly, so the tile can become solid, which takes no unit from the source.
    EXPECT_EQ(image.fillRegion(128, 0, 0, 128, 128, 1, value, nullptr, nullptr), 0);
    EXPECT_TRUE(nodeOf(image, {1, 0}).isSolid());
    EXPECT_EQ(units.inUse(), 0);

    // Covers only part of a tile, columns and rows 10 to 109, so the tile needs real pixels. The
    // checks below look at the last pixel inside and the first one outside.
    EXPECT_EQ(image.fillRegion(10, 10, 0, 100, 100, 1, value, nullptr, nullptr), 0);
    EXPECT_EQ(nodeOf(image, {0, 0}).kind(), Tile::Filled);
    const auto bytes = readBox(image, 0, 0, 128, 128);
    const Rect all{0, 0, 128, 128};
    EXPECT_EQ(tiledtest::pixel4(bytes, all, 10, 10), 0x06070809u);
    EXPECT_EQ(tiledtest::pixel4(bytes, all, 109, 109), 0x06070809u);
    EXPECT_EQ(tiledtest::pixel4(bytes, all, 110, 109), 0x01010101u);
    EXPECT_EQ(tiledtest::pixel4(bytes, all, 9, 10), 0x01010101u);
    EXPECT_EQ(image.fillRegion(0, 0, 0, 0, 5, 1, value, nullptr, nullptr), 0); // empty: nothing

    // Without tile memory a fill that needs a filled tile answers 10.
    units.refuse(true);
    EXPECT_EQ(image.fillRegion(0, 130, 0, 5, 5, 1, value, nullptr, nullptr), 10);
    // Works although units are still refused, because a whole-tile fill only makes a solid tile.
    // The single pixel written next would have to turn that tile into a filled one, and fails for
    // that reason.
    EXPECT_EQ(image.fillRegion(0, 128, 0, 128, 128, 1, value, nullptr, nullptr), 0);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_EQ(image.writeRegion(0, 200, 0, 1, 1, 1, const_cast<uint8_t*>(pixel), 0, 0, 0, 1, 1, 1,
                                nullptr),
              10);
}

TEST(ilKTTiledImage, ReadRegionWritesOnlyInsideTheBuffer) {
    UnitSource units;
    const auto pixels = tiledtest::randomBytes(256 * 256 * 4, 8);
    ilKTTiledImage image(256, 256, 1, 4, pixels.data());
    const Rect all{0, 0, 256, 256};

    // A box past the tile range leaves the buffer alone there.
    std::vector<uint8_t> past(300 * 10 * 4, 0xee);
    EXPECT_EQ(image.readRegion(0, 0, 0, 300, 10, 1, past.data(), 0, 0, 0, 300, 10, 1, nullptr), 0);
    const Rect pastBox{0, 0, 300, 10};
    EXPECT_EQ(tiledtest::pixel4(past, pastBox, 255, 9), tiledtest::pixel4(pixels, all, 255, 9));
    // Column 255 is the last one with a tile. From 256 on the read succeeds but leaves the
    // caller's bytes as they were, so a caller that needs defined pixels there must fill the
    // buffer first.
    EXPECT_EQ(tiledtest::pixel4(past, pastBox, 256, 9), 0xeeeeeeeeu);

    // Each case pairs the box to read with the box the buffer stands for, both in image
    // coordinates. In the third, the box covers x 10 to 39 and the buffer starts at 15, so only 15
    // to 39 are written.
    const struct {
        ImageBox box, buffer;
    } cases[] = {
        {{10, 20, 0, 30, 40, 1}, {0, 0, 0, 64, 64, 1}},     // inside
        {{10, 20, 0, 100, 100, 1}, {0, 0, 0, 64, 64, 1}},   // runs past the buffer
        {{10, 20, 0, 30, 40, 1}, {15, 25, 0, 64, 64, 1}},   // starts before the buffer
        {{-5, -5, 0, 100, 100, 1}, {30, 40, 0, 10, 10, 1}}, // covers the whole buffer
        {{0, 0, 0, 10, 10, 1}, {20, 20, 0, 10, 9, 1}},      // misses it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.box.x << "," << c.box.y << " into " << c.buffer.x << "," << c.buffer.y);
        const ImageBox& b = c.buffer;
        std::vector<uint8_t> buffer(size_t(b.nx) * b.ny * 4 + 64, 0xee); // 16 guard pixels
        EXPECT_EQ(image.readRegion(c.box.x, c.box.y, 0, c.box.nx, c.box.ny, 1, buffer.data(), b.x,
                                   b.y, 0, b.nx, b.ny, 1, nullptr),
                  0);
        const Rect bufferRect{b.x, b.y, b.nx, b.ny};
        const Rect boxRect{c.box.x, c.box.y, c.box.nx, c.box.ny};
        for (int y = b.y; y < b.y + b.ny; ++y)
            for (int x = b.x; x < b.x + b.nx; ++x) {
                // A pixel is written only where the requested box, the buffer and the image's
                // tiles overlap; the loops already restrict it to the buffer. Everywhere else the
                // marker has to survive.
                const bool read = boxRect.contains({x, y}) && all.contains({x, y});
                const uint32_t expected = read ? tiledtest::pixel4(pixels, all, x, y) : 0xeeeeeeee;
                ASSERT_EQ(tiledtest::pixel4(buffer, bufferRect, x, y), expected) << x << "," << y;
            }
        for (size_t i = size_t(b.nx) * b.ny * 4; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xee);
    }
}

TEST(ilKTTiledImage, WriteRegionAndPages) {
    UnitSource units;
    ilKTTiledImage image(ImageBox(0, 0, 0, 256, 128, 1), rgba(0, 0, 0, 0));
    const auto pixels = tiledtest::randomBytes(50 * 20 * 4, 9);
    // With a buffer box of all zeros, the pixels are taken as packed rows of the region itself.
    // Columns 100 to 149 cross into the second tile.
    EXPECT_EQ(image.writeRegion(100, 110, 0, 50, 20, 1, const_cast<uint8_t*>(pixels.data()), 0, 0,
                                0, 0, 0, 0, nullptr),
              0);
    // Rows 110..127 are in the image's tiles; the rest is outside the range.
    const auto back = readBox(image, 100, 110, 50, 18);
    EXPECT_EQ(std::memcmp(back.data(), pixels.data(), back.size()), 0);

    ilPageRequest requests[3];
    requests[0].x = 0;
    requests[0].y = 0;
    requests[1].x = 130;
    requests[1].y = 5;
    requests[2].x = 0;
    requests[2].y = 128; // outside the tile range
    // The call succeeds even though one position has no tile. That request just gets a null page,
    // so callers must check each page and not only the status.
    EXPECT_EQ(image.requestPages(requests, 0x200, 3), 0);
    ASSERT_NE(requests[0].page, nullptr);
    ASSERT_NE(requests[1].page, nullptr);
    EXPECT_EQ(requests[2].page, nullptr);
    // The page keeps the requested position, (130, 5), although its data begins at the first pixel
    // of the tile, (128, 0). Offsets into the data must therefore be worked out from the tile's
    // origin.
    EXPECT_EQ(requests[1].page->x, 130);
    EXPECT_EQ(requests[1].page->y, 5);
    EXPECT_EQ(requests[1].page->c, 4);
    EXPECT_TRUE(requests[1].page->isValid());
    EXPECT_EQ(requests[0].page->data, nodeOf(image, {0, 0}).tile()->bytes());
    EXPECT_EQ(requests[1].page->data, nodeOf(image, {1, 0}).tile()->bytes());
    // The page is the tile's own pixel array, filled with what it showed.
    const uint32_t* tile1 = static_cast<const uint32_t*>(requests[1].page->data);
    // Row 110 of the tile, column 0, which is image pixel (128, 110) because the second tile
    // starts at x 128.
    EXPECT_EQ(tile1[110 * 128], tiledtest::pixel4(pixels, {100, 110, 50, 20}, 128, 110));
    // Accepts the request that never got a page and resets the pointers of the others, so a
    // released page cannot be reached through them.
    image.releasePages(requests, 3);
    EXPECT_EQ(requests[0].page, nullptr);
    EXPECT_EQ(requests[1].page, nullptr);
}

TEST(ilKTTiledImage, CopyRegionWithAnotherImage) {
    UnitSource units;
    // A memory image whose left half is the fill value and right half noise.
    std::vector<uint8_t> memory(256 * 128 * 4);
    const auto noise = tiledtest::randomBytes(memory.size(), 10);
    // The left half repeats 1, 2, 3, 4, the fill value of the tiled image below, so its whole
    // first tile can be dropped after the copy.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 4; ++c)
                memory[(size_t(y) * 256 + x) * 4 + c] =
                    x < 128 ? uint8_t(c + 1) : noise[(size_t(y) * 256 + x) * 4 + c];
    ilImageRef source(new ilMemoryImg(memory.data(), ilSize(256, 128, 1, 4), DataType::UChar,
                                      DimensionOrder::Interleaved));

    ilKTTiledImage image(256, 128, 1, 4, rgba(1, 2, 3, 4));
    EXPECT_EQ(image.copyRegion(0, 0, 0, 256, 128, 1, source.get(), 0, 0, 0, nullptr, true), 0);
    EXPECT_TRUE(nodeOf(image, {0, 0}).isEmpty()); // equal to the fill: collapsed
    EXPECT_EQ(nodeOf(image, {1, 0}).kind(), Tile::Filled);
    EXPECT_EQ(readBox(image, 0, 0, 256, 128), memory);

    // Out of the tiled image into another: filled with the fill value, then
    // written.
    std::vector<uint8_t> target(256 * 128 * 4, 0);
    ilImageRef other(new ilMemoryImg(target.data(), ilSize(256, 128, 1, 4), DataType::UChar,
                                     DimensionOrder::Interleaved));
    // The last argument gives the direction: true above brought pixels in from the other image,
    // false sends them out to it.
    EXPECT_EQ(image.copyRegion(0, 0, 0, 256, 128, 1, other.get(), 0, 0, 0, nullptr, false), 0);
    // The memory image writes straight into this vector, so the result can be read here. The left
    // half has no tile and arrives as the fill value.
    EXPECT_EQ(target, memory);
    EXPECT_EQ(image.copyRegion(0, 0, 0, 256, 128, 1, nullptr, 0, 0, 0, nullptr, true), 14);
}

// Sizes beyond the store's reach must not throw or crash. Construction goes through, and the
// status 10 appears with validate() and again with each write.
TEST(ilKTTiledImage, HugeSizesAnswerStatusesAndCostWhatIsWritten) {
    // More tiles than the store can address: a status, nothing thrown.
    for (const int32_t side : {1 << 24, INT32_MAX}) {
        SCOPED_TRACE(side);
        ilKTTiledImage image(side, side, 1, 4, rgba(0, 0, 0, 0));
        EXPECT_EQ(image.validate(), 10);
        uint32_t pixel = 0xFF0000FFu;
        EXPECT_EQ(image.writeRegion(5, 5, 0, 1, 1, 1, &pixel, 5, 5, 0, 1, 1, 1, nullptr), 10);
        ilKTTiledImage boxed(ImageBox(0, 0, 0, side, side, 1), rgba(0, 0, 0, 0));
        EXPECT_EQ(boxed.validate(), 10);
    }

    // A million pixels a side: one written pixel makes one block of nodes.
    const int32_t side = 1 << 20;
    // 1048576 pixels are 8192 tiles a side, about 67 million positions, so making a node for each
    // up front would be far too costly.
    ilKTTiledImage image(side, side, 1, 4, rgba(1, 2, 3, 4));
    ASSERT_EQ(image.validate(), 0);
    uint32_t pixel = 0xFF0000FFu;
    ASSERT_EQ(image.writeRegion(1000000, 999999, 0, 1, 1, 1, &pixel, 1000000, 999999, 0, 1, 1, 1,
                                nullptr),
              0);
    // Reads the pixel to the left of the written one as well. Both lie in the tile that starts at
    // column 999936, so this also shows that the new tile was filled with the fill value first.
    const std::vector<uint8_t> back = readBox(image, 999999, 999999, 2, 1);
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 4),
              (std::vector<uint8_t>{1, 2, 3, 4}));
    uint32_t written = 0;
    std::memcpy(&written, back.data() + 4, 4);
    EXPECT_EQ(written, pixel);
    ktTiledImage::TileContainer& tiles = image.getTiledImage()->container();
    // existingNode() only looks and returns null where nothing was made, so the check does not
    // itself create the node it asks about.
    EXPECT_NE(tiles.existingNode(ktTiledImage::tileOf({1000000, 999999})), nullptr);
    EXPECT_EQ(tiles.existingNode(Point{0, 0}), nullptr);
    // Reading far away makes nothing either.
    EXPECT_EQ(readBox(image, 0, 0, 3, 1),
              std::vector<uint8_t>({1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(tiles.existingNode(Point{0, 0}), nullptr);
}
