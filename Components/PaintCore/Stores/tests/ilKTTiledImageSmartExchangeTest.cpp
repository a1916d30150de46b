/*
 * Copies pixels between ilKTTiledImage and ilSmartImage in both directions and checks that the
 * bytes and the compact forms survive. Both stores work in squares of 128 x 128, so a whole
 * uniform square can pass as a solid tile or a constant page, while a partly covered square has to
 * be merged with what is already there. The tests fill one side with noise or a constant, copy,
 * read both sides back through readRegion and look at the tile node or page behind a position.
 */
#include "Components/PaintCore/Stores/ilKTTiledImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/SmartPageDirectory.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "Components/PaintCore/Stores/tests/StoresTestSupport.h"
#include "Components/PaintCore/Stores/tests/TiledImageTestSupport.h"

using ktTiledImage::Point;
using ktTiledImage::Tile;

namespace {

class ilKTTiledImageSmartExchange : public storetest::PagedStoreTest {
protected:
    // Lives as long as the fixture, so the tiled images, which are locals of the test bodies, give
    // their units back before the test source is taken out again.
    tiledtest::UnitSource units;
};

PixelValue pixelOf(int32_t channels, uint32_t v) {
    return PixelValue(DataType::UChar, channels, &v);
}

/// A held smart image of the channel count, filling with 0.
struct SmartSetup {
    explicit SmartSetup(int32_t channels = 4)
        : ref(new ilSmartImage(pixelOf(channels, 0))),
          image(static_cast<ilSmartImage*>(ref.get())) {}
    // Must stay declared before the plain pointer, whose initializer reads it. It also holds the
    // reference that keeps the smart image alive.
    ilImageRef ref;
    ilSmartImage* image;
    ilSmartImage* operator->() const { return image; }
};

// The buffer covers exactly the box that is read, so its rows are tightly packed and two results
// can be compared directly. The 0xEE filling makes bytes that a read leaves out stand out.
std::vector<uint8_t> exchangeReadBox(ilImage* image, const ImageBox& b, int32_t bpp) {
    std::vector<uint8_t> bytes(size_t(b.nx) * b.ny * bpp, 0xEE);
    EXPECT_EQ(image->readRegion(b.x, b.y, 0, b.nx, b.ny, 1, bytes.data(), b.x, b.y, 0, b.nx, b.ny,
                                1, nullptr),
              0);
    return bytes;
}

// Returns nothing because the ASSERT macros need a void function. A failure leaves only this
// helper, and the calling test goes on.
void writeRandom(ilImage* image, const ImageBox& b, int32_t bpp, uint32_t seed) {
    auto bytes = tiledtest::randomBytes(size_t(b.nx) * b.ny * bpp, seed);
    ASSERT_EQ(image->writeRegion(b.x, b.y, 0, b.nx, b.ny, 1, bytes.data(), b.x, b.y, 0, b.nx, b.ny,
                                 1, nullptr),
              0);
}

void fillBox(ilImage* image, const ImageBox& b, uint32_t value) {
    ASSERT_EQ(image->fillRegion(b.x, b.y, 0, b.nx, b.ny, 1, &value, nullptr, nullptr), 0);
}

// The reference points into the store that the image owns, so it must not be used after the image
// is gone.
const ktTiledImage::TileNode& exchangeNodeOf(const ilKTTiledImage& image, Point tile) {
    return image.getTiledImage()->container().nodeAt(tile);
}

// First pixel of the tile as a word, with the upper bytes 0 for 1-byte images. The node must have
// a tile, because its bytes are read straight away.
uint32_t solidValue(const ilKTTiledImage& image, Point tile) {
    uint32_t v = 0;
    std::memcpy(&v, exchangeNodeOf(image, tile).tile()->bytes(), size_t(image.bytesPerPixel()));
    return v;
}

// Takes pixel coordinates, not page numbers: (128, 0) is the second page of the first row. There
// must already be a page at that position.
SmartPage* exchangePageOf(ilSmartImage* smart, int32_t x, int32_t y) {
    return smart->directory.pageAt(x, y, false)->page;
}

} // namespace

// Three squares take three routes: a constant page turns into a solid tile, noise into a filled
// tile, and a half-covered square that matches the fill value ends up with no tile at all.
TEST_F(ilKTTiledImageSmartExchange, CopyRegionFromSmartImageMovesSquares) {
    const uint32_t fill = 0x04030201u;
    SmartSetup smart;
    fillBox(smart.image, ImageBox(0, 0, 0, 128, 128, 1), 0xff00ff00u); // a constant page
    writeRandom(smart.image, ImageBox(128, 0, 0, 256, 128, 1), 4, 1);  // in memory
    // The part of the third square that is copied holds our fill value.
    fillBox(smart.image, ImageBox(256, 0, 0, 64, 128, 1), fill);
    ASSERT_EQ(exchangePageOf(smart.image, 0, 0)->state, SmartPage::StateConstant);
    ASSERT_EQ(exchangePageOf(smart.image, 128, 0)->state, SmartPage::StateInMemory);

    ilKTTiledImage tiled(384, 128, 1, 4, pixelOf(4, fill));
    const int before = units.handedOut();
    const ImageBox box(0, 0, 0, 320, 128, 1);
    ASSERT_EQ(tiled.copyRegion(0, 0, 0, 320, 128, 1, smart.image, 0, 0, 0, nullptr, true), 0);
    EXPECT_EQ(exchangeNodeOf(tiled, {0, 0}).kind(), Tile::Solid);
    EXPECT_EQ(solidValue(tiled, {0, 0}), 0xff00ff00u);
    EXPECT_EQ(exchangeNodeOf(tiled, {1, 0}).kind(), Tile::Filled);
    // Filled while copying, then found equal to the fill value everywhere.
    EXPECT_TRUE(exchangeNodeOf(tiled, {2, 0}).isEmpty());
    // Counts what was handed out, not what is still in use: one unit for the noise and one for the
    // third square before it collapsed. The solid tile took none.
    EXPECT_EQ(units.handedOut() - before, 2);
    EXPECT_EQ(exchangeReadBox(&tiled, box, 4), exchangeReadBox(smart.image, box, 4));
}

TEST_F(ilKTTiledImageSmartExchange, PartialSquaresKeepTheRestAndTheBounds) {
    SmartSetup smart;
    writeRandom(smart.image, ImageBox(0, 0, 0, 256, 256, 1), 4, 2);
    ilKTTiledImage tiled(256, 256, 1, 4, pixelOf(4, 0x11111111u));
    const uint32_t other = 0x22222222u;
    ASSERT_EQ(tiled.fillRegion(128, 128, 0, 128, 128, 1, &other, nullptr, nullptr), 0);
    // Spans x 10 to 109 and y 20 to 169, so it touches the two tiles of the left column, neither
    // of them completely, and stays clear of the solid tile at (1, 1).
    const ImageBox part(10, 20, 0, 100, 150, 1);
    // The expected image: the tiled one with the part replaced.
    std::vector<uint8_t> expected = exchangeReadBox(&tiled, ImageBox(0, 0, 0, 256, 256, 1), 4);
    const std::vector<uint8_t> inside = exchangeReadBox(smart.image, part, 4);
    for (int32_t y = 0; y < part.ny; ++y)
        std::memcpy(&expected[(size_t(part.y + y) * 256 + part.x) * 4], &inside[size_t(y) * 400],
                    400);
    ASSERT_EQ(tiled.copyRegion(part.x, part.y, 0, part.nx, part.ny, 1, smart.image, part.x, part.y,
                               0, nullptr, true),
              0);
    EXPECT_EQ(exchangeReadBox(&tiled, ImageBox(0, 0, 0, 256, 256, 1), 4), expected);
    EXPECT_EQ(exchangeNodeOf(tiled, {1, 1}).kind(), Tile::Solid); // untouched, bounds kept
    EXPECT_EQ(tiled.getTiledImage()->bounds(), (ktTiledImage::Rect{0, 0, 256, 256}));
}

TEST_F(ilKTTiledImageSmartExchange, CopyFromSmartImageTakesTheBox) {
    SmartSetup smart;
    const ImageBox box(0, 0, 0, 300, 200, 1);
    writeRandom(smart.image, box, 4, 3);
    ilKTTiledImage tiled(10, 10, 1, 4, pixelOf(4, 0));
    // The image starts as 10 x 10 and takes over the position and size of the box, unlike
    // copyRegion, which keeps the bounds it has.
    ASSERT_EQ(tiled.copyFromSmartImage(smart.image, box), 0);
    EXPECT_EQ(tiled.getTiledImage()->bounds(), (ktTiledImage::Rect{0, 0, 300, 200}));
    EXPECT_EQ(tiled.sizeX, 300);
    EXPECT_EQ(tiled.sizeY, 200);
    EXPECT_EQ(exchangeReadBox(&tiled, box, 4), exchangeReadBox(smart.image, box, 4));

    // A smart image of the other pixel size is refused.
    SmartSetup mask(1);
    EXPECT_EQ(tiled.copyFromSmartImage(mask.image, box), 29);
    EXPECT_EQ(tiled.copyToSmartImage(mask.image, box), 29);
}

TEST_F(ilKTTiledImageSmartExchange, SolidTilesBecomeConstantPages) {
    ilKTTiledImage tiled(256, 256, 1, 4, pixelOf(4, 0));
    const uint32_t value = 0x80402010u;
    ASSERT_EQ(tiled.fillRegion(0, 0, 0, 256, 256, 1, &value, nullptr, nullptr), 0);
    SmartSetup smart;
    writeRandom(smart.image, ImageBox(0, 0, 0, 256, 256, 1), 4, 4); // overwritten below
    ASSERT_EQ(tiled.copyToSmartImage(smart.image, ImageBox(0, 0, 0, 256, 256, 1)), 0);
    // The fill covers four whole tiles, and each must arrive as a constant page even though the
    // pages held noise before.
    for (int32_t y : {0, 128})
        for (int32_t x : {0, 128}) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            SmartPage* page = exchangePageOf(smart.image, x, y);
            EXPECT_EQ(page->state, SmartPage::StateConstant);
            EXPECT_EQ(page->constantValue, value);
        }
    // Positions without tile give the fill value.
    ilKTTiledImage empty(256, 128, 1, 4, pixelOf(4, 0x01010101u));
    ASSERT_EQ(empty.copyToSmartImage(smart.image, ImageBox(0, 0, 0, 256, 128, 1)), 0);
    EXPECT_EQ(exchangePageOf(smart.image, 128, 0)->constantValue, 0x01010101u);
}

TEST_F(ilKTTiledImageSmartExchange, RoundTripKeepsEveryByte) {
    for (int32_t channels : {1, 4}) {
        SCOPED_TRACE(channels);
        SmartSetup smart(channels);
        // Starts at a negative x and off the 128 grid on all sides, so the outer squares are
        // partial while the square at (0, 128) lies completely inside and can stay constant both
        // ways.
        const ImageBox box(-50, 30, 0, 300, 230, 1);
        writeRandom(smart.image, box, channels, 5);
        const uint32_t constant = 0x7f7f7f7fu;
        fillBox(smart.image, ImageBox(0, 128, 0, 128, 128, 1), constant); // a constant page
        ilKTTiledImage tiled(box, pixelOf(channels, 0));
        ASSERT_EQ(tiled.copyFromSmartImage(smart.image, box), 0);
        SmartSetup back(channels);
        ASSERT_EQ(tiled.copyToSmartImage(back.image, box), 0);
        EXPECT_EQ(exchangeReadBox(back.image, box, channels),
                  exchangeReadBox(smart.image, box, channels));
        EXPECT_EQ(exchangePageOf(back.image, 0, 128)->state, SmartPage::StateConstant);
        ImageBox bounds;
        back->getBounds(&bounds);
        EXPECT_TRUE(bounds.contains(box));
    }
}

TEST_F(ilKTTiledImageSmartExchange, CopyToSmartImageStaysInTheTileRange) {
    ilKTTiledImage tiled(128, 128, 1, 4, pixelOf(4, 0));
    writeRandom(&tiled, ImageBox(0, 0, 0, 128, 128, 1), 4, 6);
    SmartSetup smart;
    // Reaches past the tiles on every side.
    ASSERT_EQ(tiled.copyToSmartImage(smart.image, ImageBox(-64, -64, 0, 512, 512, 1)), 0);
    ImageBox bounds;
    smart->getBounds(&bounds);
    // Only the tiles' own range was copied. Had the box been taken literally, the bounds would
    // reach from -64 to 447 and the smart image would have gained pixels that the source does not
    // have.
    EXPECT_EQ(bounds, ImageBox(0, 0, 0, 128, 128, 1));
    const ImageBox all(0, 0, 0, 128, 128, 1);
    EXPECT_EQ(exchangeReadBox(smart.image, all, 4), exchangeReadBox(&tiled, all, 4));
}

TEST_F(ilKTTiledImageSmartExchange, PartOfAPageChangesOnlyThatPart) {
    ilKTTiledImage tiled(256, 256, 1, 4, pixelOf(4, 0));
    writeRandom(&tiled, ImageBox(0, 0, 0, 256, 256, 1), 4, 7);
    const uint32_t solid = 0x55555555u;
    ASSERT_EQ(tiled.fillRegion(128, 0, 0, 128, 128, 1, &solid, nullptr, nullptr), 0);
    SmartSetup smart;
    writeRandom(smart.image, ImageBox(0, 0, 0, 256, 256, 1), 4, 8);
    // Taken before the copy, then patched by hand in the rows and columns of the part. A row of
    // the part is 60 pixels, or 240 bytes.
    std::vector<uint8_t> expected = exchangeReadBox(smart.image, ImageBox(0, 0, 0, 256, 256, 1), 4);
    const ImageBox part(100, 10, 0, 60, 200, 1); // across four squares, one of them solid
    const std::vector<uint8_t> from = exchangeReadBox(&tiled, part, 4);
    for (int32_t y = 0; y < part.ny; ++y)
        std::memcpy(&expected[(size_t(part.y + y) * 256 + part.x) * 4], &from[size_t(y) * 240],
                    240);
    ASSERT_EQ(tiled.copyToSmartImage(smart.image, part), 0);
    EXPECT_EQ(exchangeReadBox(smart.image, ImageBox(0, 0, 0, 256, 256, 1), 4), expected);
}

TEST_F(ilKTTiledImageSmartExchange, NoTileMemory) {
    SmartSetup smart;
    // The noise matters: a constant page would become a solid tile, which needs no unit, and the
    // refusal would not be noticed.
    writeRandom(smart.image, ImageBox(0, 0, 0, 128, 128, 1), 4, 9);
    ilKTTiledImage tiled(128, 128, 1, 4, pixelOf(4, 0));
    units.refuse(true);
    EXPECT_EQ(tiled.copyFromSmartImage(smart.image, ImageBox(0, 0, 0, 128, 128, 1)), 10);
    units.refuse(false);
}
