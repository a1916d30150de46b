/*
 * Checks how an image's bounds, its grid of 128-pixel tiles and its fill value work together.
 * Changing the bounds rebuilds the tile range, and tiles must stay at their pixel positions rather
 * than at their index in the grid. The tests mark tiles with distinct solid values through
 * putSolid, change the image, and read the marks back through valueAt.
 */
#include "Components/PaintCore/Stores/ktTiledImageImage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Components/PaintCore/Stores/tests/TiledImageTestSupport.h"

using namespace ktTiledImage;
using tiledtest::Image1;
using tiledtest::Image4;
using tiledtest::UnitSource;

namespace {

/// Puts a solid tile of value at a tile position.
void putSolid(Image& image, Point tile, uint32_t value) {
    // The tile is created without carrying over what the position showed, because fillWhole sets
    // its value straight after. A failed assertion leaves only this helper, not the calling test.
    TileNode& node = image.container().nodeAt(tile);
    ASSERT_TRUE(node.setTileKind(Tile::Solid, image, false));
    node.fillWhole(&value);
}

uint32_t valueAt(const Image& image, Point tile) {
    // Only bytesPerPixel bytes are copied, so v starts at zero to keep the remaining bytes defined
    // for one-byte images.
    uint32_t v = 0;
    std::memcpy(&v, image.container().nodeAt(tile).valueOf(image), size_t(image.bytesPerPixel()));
    return v;
}

} // namespace

TEST(ktTiledImageImage, AttributesOfBothPixelTypes) {
    Image4 four;
    Image1 one;
    EXPECT_EQ(four.format(), 1);
    EXPECT_EQ(one.format(), 0);
    EXPECT_EQ(four.bytesPerPixel(), 4);
    EXPECT_EQ(one.bytesPerPixel(), 1);
    EXPECT_EQ(four.tileBytes(), 65536);
    EXPECT_EQ(one.tileBytes(), 16384);
    EXPECT_EQ(four.alwaysZero(), 0);
    // A fresh image has no bounds and no nodes.
    EXPECT_EQ(four.bounds(), EmptyRect);
    EXPECT_EQ(four.container().size(), 0);
    four.setSize(300, 129);
    EXPECT_EQ(four.bounds(), (Rect{0, 0, 300, 129}));
    // Pixel 299 lies in tile column 2 and pixel 128 in tile row 1, which gives 3 x 2 tiles.
    EXPECT_EQ(four.container().range(), (Rect{0, 0, 3, 2}));
    EXPECT_EQ(four.container().size(), 6);
    // The byte size follows the pixel bounds, 300 * 129 * 4 = 154800, and not the six whole tiles
    // that cover them.
    EXPECT_EQ(four.byteSize(), int64_t(300) * 129 * 4);
    one.setBounds({-1, -1, 2, 2});
    EXPECT_EQ(one.container().range(), (Rect{-1, -1, 2, 2}));
    // Indexes run row by row from the range's top left corner, here (-1, -1), so (0, -1) is the
    // second node.
    EXPECT_EQ(one.container().indexOf({0, -1}), 1);
}

TEST(ktTiledImageImage, FillValueShowsAtOnceWhereThereIsNoTile) {
    Image1 image;
    image.setSize(256, 128);
    const uint8_t first = 7, second = 200;
    image.setFillValue(&first);
    // Columns 100 to 155 cross the tile border at 128, so both empty tiles have to show the fill
    // value.
    EXPECT_EQ(tiledtest::readAll(image, {100, 0, 56, 3}), std::vector<uint8_t>(56 * 3, first));
    image.setFillValue(&second);
    EXPECT_EQ(tiledtest::readAll(image, {100, 0, 56, 3}), std::vector<uint8_t>(56 * 3, second));
}

TEST(ktTiledImageImage, ResizeKeepsTilesAtTheirPositions) {
    UnitSource units;
    Image4 image;
    image.setBounds({0, 0, 384, 256}); // tiles (0..2, 0..1)
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 3; ++tx)
            putSolid(image, {tx, ty}, uint32_t(10 * ty + tx + 1));

    // The same range keeps every tile where it is.
    const Tile* corner = image.container().nodeAt(Point{2, 1}).tile();
    // These bounds still end at 384 and 256, so the tile range is unchanged although the pixel
    // bounds shrink. The pointer check shows that the tile itself is kept, not a copy.
    image.setBounds({1, 2, 383, 254});
    EXPECT_EQ(image.container().nodeAt(Point{2, 1}).tile(), corner);
    EXPECT_EQ(valueAt(image, {2, 1}), 13u);

    // A range of the same count moved by one tile: tiles stay at their
    // pixels, those that fall out are dropped, new positions are empty.
    image.setBounds({128, 0, 384, 256}); // tiles (1..3, 0..1)
    EXPECT_EQ(image.container().size(), 6);
    // Tile (1, 0) was marked 10 * 0 + 1 + 1 = 2 and must still be 2 after the move. Keeping tiles
    // by index would show 1 there, since the node count is 6 before and after.
    const struct {
        Point tile;
        uint32_t value;
        bool empty;
    } cases[] = {{{1, 0}, 2, false},  {{2, 0}, 3, false},  {{3, 0}, 0, true},
                 {{1, 1}, 12, false}, {{2, 1}, 13, false}, {{3, 1}, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tile.x << "," << c.tile.y);
        EXPECT_EQ(image.container().nodeAt(c.tile).isEmpty(), c.empty);
        if (!c.empty) {
            EXPECT_EQ(valueAt(image, c.tile), c.value);
            // One reference means that the move left no second owner behind; a leftover one would
            // make the next writer copy the tile.
            EXPECT_EQ(image.container().nodeAt(c.tile).tile()->refCount(), 1);
        }
    }

    // Growing and shrinking keep the tiles inside both ranges.
    image.setBounds({-128, -128, 1000, 1000});
    EXPECT_EQ(valueAt(image, {2, 1}), 13u);
    // The earlier move dropped tile (0, 0), and growing back over its position does not revive it.
    EXPECT_TRUE(image.container().nodeAt(Point{0, 0}).isEmpty());
    // Pixel (256, 128) is the first pixel of tile (2, 1), so exactly that tile survives.
    image.setBounds({256, 128, 1, 1});
    EXPECT_EQ(image.container().size(), 1);
    EXPECT_EQ(valueAt(image, {2, 1}), 13u);
    image.setSize(0, 0);
    EXPECT_EQ(image.container().size(), 0);
}

TEST(ktTiledImageImage, SwapExchangesEverythingOfTheSameType) {
    UnitSource units;
    Image4 a, b;
    a.setSize(128, 128);
    b.setBounds({-256, 0, 256, 128});
    putSolid(a, {0, 0}, 5);
    const uint32_t fillA = 1, fillB = 2;
    a.setFillValue(&fillA);
    b.setFillValue(&fillB);
    a.swap(b);
    EXPECT_EQ(a.bounds(), (Rect{-256, 0, 256, 128}));
    EXPECT_EQ(b.bounds(), (Rect{0, 0, 128, 128}));
    EXPECT_EQ(valueAt(b, {0, 0}), 5u);
    EXPECT_EQ(a.container().range(), (Rect{-2, 0, 2, 1}));
    EXPECT_EQ(*static_cast<const uint32_t*>(a.fillValue()), fillB);

    Image1 other;
    other.setSize(10, 10);
    a.swap(other); // another pixel type: nothing
    EXPECT_EQ(other.bounds(), (Rect{0, 0, 10, 10}));
    EXPECT_EQ(a.bounds(), (Rect{-256, 0, 256, 128}));
}

TEST(ktTiledImageImage, BoundsTheGridCannotAddressChangeNothing) {
    Image4 image;
    ASSERT_TRUE(image.setSize(300, 129));
    putSolid(image, {1, 1}, 0x11223344u);
    // This needs 2^17 x 2^17 = 2^34 tiles, more than a 32-bit index can hold. The call must refuse
    // before it touches bounds or tiles.
    EXPECT_FALSE(image.setSize(1 << 24, 1 << 24));
    EXPECT_EQ(image.bounds(), (Rect{0, 0, 300, 129}));
    EXPECT_EQ(image.container().size(), 6);
    EXPECT_EQ(valueAt(image, {1, 1}), 0x11223344u);
    // A large grid that can be addressed keeps its tiles where they were.
    ASSERT_TRUE(image.setBounds({-(1 << 19), 0, 1 << 20, 1 << 20}));
    EXPECT_EQ(valueAt(image, {1, 1}), 0x11223344u);
    // Column -100 is inside the new range, -4096 to 4095, but nothing has used that position.
    // existingNode answers null for it.
    EXPECT_EQ(image.container().existingNode(Point{-100, 3}), nullptr);
}
