/*
 * Checks single tiles and the nodes that hold them. A solid tile stores one pixel, while a filled
 * one takes a unit from the test's unit source for its pixel memory. Nodes can share a tile
 * through reference counts, and a TileNodeWriter gives its node a private copy before pixels
 * change. The tests follow units in use, reference counts and tile addresses to see when tiles are
 * made, kept or released, and have the source refuse units to reach the failure paths.
 */
#include "Components/PaintCore/Stores/ktTiledImageTile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Components/PaintCore/Stores/tests/TiledImageTestSupport.h"

using namespace ktTiledImage;
using tiledtest::Image1;
using tiledtest::Image4;
using tiledtest::UnitSource;

namespace {

// memcpy reads the four bytes without requiring an aligned pointer or breaking the aliasing rules.
uint32_t word(const void* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

/// Every pixel of a filled 4-byte tile equals value.
bool tileIs(const Tile& tile, uint32_t value) {
    // This needs a filled tile. A solid one stores only a single pixel, and the comparison would
    // run past it.
    return allPixelsEqual(tile.bytes(), tile.rowBytes(), TileSize, TileSize, &value, 4);
}

} // namespace

TEST(ktTiledImageTile, KindsAndSizes) {
    UnitSource units;
    const struct {
        kt::RefPtr<Tile> tile;
        int32_t kind, bpp, dataSize;
    } cases[] = {
        {TypedTileNode<ktImage::Byte4>().createTile(Tile::Solid), Tile::Solid, 4, 4},
        {TypedTileNode<ktImage::Byte4>().createTile(Tile::Filled), Tile::Filled, 4, 65536},
        {TypedTileNode<unsigned char>().createTile(Tile::Solid), Tile::Solid, 1, 1},
        {TypedTileNode<unsigned char>().createTile(Tile::Filled), Tile::Filled, 1, 16384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " bpp " << c.bpp);
        ASSERT_TRUE(c.tile);
        EXPECT_EQ(c.tile->kind(), c.kind);
        EXPECT_EQ(c.tile->bytesPerPixel(), c.bpp);
        EXPECT_EQ(c.tile->dataSize(), c.dataSize);
        // A tile has 128 * 128 = 2^14 pixels, so tileBytes is 65536 or 16384. It describes the
        // full tile for solid ones too, whose stored data is just one pixel.
        EXPECT_EQ(c.tile->tileBytes(), c.bpp << 14);
        EXPECT_EQ(c.tile->data(), c.tile->bytes());
        EXPECT_GT(c.tile->objectSize(), 0);
    }
    // No tile object stands for an empty position, so None gives null, and so does an unknown
    // kind.
    EXPECT_FALSE(TypedTileNode<unsigned char>().createTile(Tile::None));
    EXPECT_FALSE(TypedTileNode<unsigned char>().createTile(7));
}

TEST(ktTiledImageTile, FilledTilesTakeOneFixedUnitWhateverThePixelSize) {
    UnitSource units;
    {
        kt::RefPtr<Tile> small = TypedTileNode<unsigned char>().createTile(Tile::Filled);
        EXPECT_EQ(units.inUse(), 1);
        // A filled one-byte tile needs 16384 bytes and a four-byte one 65536, yet each counts as
        // one unit.
        kt::RefPtr<Tile> large = TypedTileNode<ktImage::Byte4>().createTile(Tile::Filled);
        EXPECT_EQ(units.inUse(), 2);
        kt::RefPtr<Tile> solid = TypedTileNode<unsigned char>().createTile(Tile::Solid);
        EXPECT_EQ(units.inUse(), 2); // a solid tile has no pixel memory
    }
    EXPECT_EQ(units.inUse(), 0);
    // handedOut counts over the whole test, so it stays at 2 after inUse has gone back to 0.
    EXPECT_EQ(units.handedOut(), 2);
    EXPECT_TRUE(units.allFixed());
}

TEST(ktTiledImageTile, NoUnitMeansNoFilledTile) {
    UnitSource units;
    Image4 image;
    image.setSize(128, 128);
    TileNode& node = image.container().nodeAt(0);
    const uint32_t fill = 0x11223344;
    image.setFillValue(&fill);
    // The node is made solid with its own value first, so a failed change that fell back to the
    // fill value would be noticed.
    ASSERT_TRUE(node.setTileKind(Tile::Solid, image, true));
    const uint32_t value = 0xaabbccdd;
    node.fillWhole(&value);

    units.refuse(true);
    EXPECT_FALSE(node.createTile(Tile::Filled));
    // The position keeps what it showed.
    EXPECT_FALSE(node.setTileKind(Tile::Filled, image, true));
    EXPECT_TRUE(node.isSolid());
    EXPECT_EQ(word(node.valueOf(image)), value);
    // The rect covers only part of the tile, so filled pixels are needed and no unit is to be had.
    // The failure is reported and the solid tile stays.
    EXPECT_FALSE(prepareTiles(image, {0, 0, 10, 10}, Tile::Filled, true));
    EXPECT_FALSE(writeTiles(image, &value, {0, 0, 1, 1}));
    EXPECT_TRUE(node.isSolid());
    // Solid tiles need no unit.
    EXPECT_TRUE(prepareTiles(image, {0, 0, 128, 128}, Tile::Solid, true));
    EXPECT_TRUE(fillTiles(image, &fill, {0, 0, 128, 128}));
}

TEST(ktTiledImageTile, RectTransfersAndFills) {
    UnitSource units;
    kt::RefPtr<Tile> tile = TypedTileNode<ktImage::Byte4>().createTile(Tile::Filled);
    const uint32_t zero = 0;
    tile->fillWhole(&zero);
    const auto source = tiledtest::randomBytes(10 * 7 * 4, 1);
    // The source rows are 10 pixels wide and the rect takes 8. It ends at the tile's right edge,
    // 120 + 8 = 128, where a row that is too long would spill into the next one.
    tile->writeRect(source.data(), 10 * 4, {120, 3, 8, 7}); // two columns of source skipped
    std::vector<uint8_t> back(8 * 7 * 4);
    tile->readRect(back.data(), 8 * 4, {120, 3, 8, 7});
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(std::memcmp(&back[size_t(y) * 32], &source[size_t(y) * 40], 32), 0) << y;
    EXPECT_EQ(word(tile->bytes() + (3 * 128 + 119) * 4), 0u);  // left of the rect
    // The rect covers rows 3 to 9, so row 10 is the first that must still be zero.
    EXPECT_EQ(word(tile->bytes() + (10 * 128 + 120) * 4), 0u); // below it

    const uint32_t value = 0x01020304;
    // This covers columns 1 to 3 and rows 2 to 5. The checks below take its first and last pixel,
    // then the pixel under the last one and the one to its right.
    tile->fillRect(&value, {1, 2, 3, 4});
    EXPECT_EQ(word(tile->bytes() + (2 * 128 + 1) * 4), value);
    EXPECT_EQ(word(tile->bytes() + (5 * 128 + 3) * 4), value);
    EXPECT_EQ(word(tile->bytes() + (6 * 128 + 3) * 4), 0u);
    EXPECT_EQ(word(tile->bytes() + (5 * 128 + 4) * 4), 0u);

    // A whole tile at the tile's stride round-trips.
    const auto whole = tiledtest::randomBytes(65536, 2);
    // The stride 512 is 128 pixels of 4 bytes, so the rows lie in the buffer without gaps, just as
    // in the tile.
    tile->writeRect(whole.data(), 512, WholeTileRect);
    std::vector<uint8_t> wholeBack(65536);
    tile->readFilledRect(wholeBack.data(), 512, WholeTileRect);
    EXPECT_EQ(wholeBack, whole);

    // A solid tile reads as its value everywhere.
    kt::RefPtr<Tile> solid = TypedTileNode<ktImage::Byte4>().createTile(Tile::Solid);
    solid->fillWhole(&value);
    std::vector<uint32_t> repeated(6, 0);
    // The tile has only one pixel in memory, so the position (5, 5) must not be used as an offset
    // into it.
    solid->readRect(repeated.data(), 3 * 4, {5, 5, 3, 2});
    EXPECT_EQ(repeated, std::vector<uint32_t>(6, value));
}

TEST(ktTiledImageTile, ReplicateAndCompareHonourTheStride) {
    for (int32_t bpp : {1, 4}) {
        SCOPED_TRACE(bpp);
        std::vector<uint8_t> buffer(size_t(9) * 5 * bpp, 0xee);
        const uint8_t value[4] = {1, 2, 3, 4};
        // Columns 1 to 7 of a buffer nine pixels wide are written, which leaves one guard column
        // on each side.
        replicatePixel(buffer.data() + bpp, 9 * bpp, 7, 5, value, bpp);
        for (int y = 0; y < 5; ++y) {
            EXPECT_EQ(buffer[size_t(y) * 9 * bpp], 0xee);           // first column untouched
            EXPECT_EQ(buffer[size_t(y) * 9 * bpp + 8 * bpp], 0xee); // last column untouched
            EXPECT_EQ(buffer[size_t(y) * 9 * bpp + bpp], value[0]);
        }
        EXPECT_TRUE(allPixelsEqual(buffer.data() + bpp, 9 * bpp, 7, 5, value, bpp));
        EXPECT_FALSE(allPixelsEqual(buffer.data(), 9 * bpp, 7, 5, value, bpp));
        // Flipping one bit in the last byte checks that the comparison reaches the last row,
        // column and channel.
        buffer[size_t(4) * 9 * bpp + 7 * bpp + bpp - 1] ^= 1; // last byte of the last pixel
        EXPECT_FALSE(allPixelsEqual(buffer.data() + bpp, 9 * bpp, 7, 5, value, bpp));
        // A width of zero compares no pixels and counts as equal, even though the first pixel here
        // is 0xee.
        EXPECT_TRUE(allPixelsEqual(buffer.data(), 9 * bpp, 0, 5, value, bpp));
    }
}

TEST(ktTiledImageTileNode, AWriterUnsharesACopiedNodesTile) {
    UnitSource units;
    Image4 image;
    image.setSize(128, 128);
    TileNode& node = image.container().nodeAt(0);
    ASSERT_TRUE(node.setTileKind(Tile::Filled, image, false));
    const uint32_t oldValue = 0x0a0b0c0d;
    node.fillWhole(&oldValue);

    TypedTileNode<ktImage::Byte4> copy;
    // Both nodes now hold the same tile, and no pixels have been copied yet.
    static_cast<TileNode&>(copy) = node;
    EXPECT_EQ(copy.tile(), node.tile());
    EXPECT_EQ(node.tile()->refCount(), 2);
    {
        // Opening the writer is what separates the copy: it gets a tile of its own with the old
        // pixels, and the count on the original drops to 1. Without this step the fill below would
        // change the image's node as well.
        TileNodeWriter writer(&copy);
        ASSERT_TRUE(writer.isWritable());
        EXPECT_NE(copy.tile(), node.tile());
        EXPECT_EQ(node.tile()->refCount(), 1);
        EXPECT_TRUE(tileIs(*copy.tile(), oldValue)); // the copy starts with the old pixels
        const uint32_t newValue = 0x55555555;
        copy.fillRect(&newValue, {0, 0, 5, 5});
        EXPECT_EQ(word(writer.pixels()), newValue);
    }
    EXPECT_TRUE(tileIs(*node.tile(), oldValue));
    EXPECT_EQ(units.inUse(), 2);

    // A tile held by one node is written in place.
    Tile* own = copy.tile();
    TileNodeWriter again(&copy);
    EXPECT_EQ(copy.tile(), own);

    // Without a unit for the copy the writer refuses, and the shared tile
    // keeps its pixels.
    TypedTileNode<ktImage::Byte4> third;
    static_cast<TileNode&>(third) = node;
    units.refuse(true);
    // The tile is shared and the copy cannot be made. The writer must not hand out the shared
    // pixels, so isWritable has to be checked before pixels is used.
    TileNodeWriter refused(&third);
    EXPECT_FALSE(refused.isWritable());
    EXPECT_EQ(refused.pixels(), nullptr);
    EXPECT_EQ(third.tile(), node.tile());
}

TEST(ktTiledImageTileNode, SetTileKindShowsWhatThePositionShowed) {
    UnitSource units;
    Image4 image;
    image.setSize(128, 128);
    const uint32_t fill = 0x80402010;
    image.setFillValue(&fill);
    TileNode& node = image.container().nodeAt(0);

    EXPECT_EQ(node.kind(), Tile::None);
    ASSERT_TRUE(node.setTileKind(Tile::Filled, image, true));
    EXPECT_EQ(node.kind(), Tile::Filled);
    // An empty position showed the fill value, so with the last argument true the new tile starts
    // with it in every pixel.
    EXPECT_TRUE(tileIs(*node.tile(), fill));

    ASSERT_TRUE(node.setTileKind(Tile::Solid, image, true));
    EXPECT_TRUE(node.isSolid());
    const uint32_t value = 0xff00ff00;
    node.fillWhole(&value);
    EXPECT_EQ(word(node.valueOf(image)), value);
    // Going from solid to filled spreads the one stored value over all pixels; it must not return
    // to the image's fill.
    ASSERT_TRUE(node.setTileKind(Tile::Filled, image, true));
    EXPECT_TRUE(tileIs(*node.tile(), value));
    // The first filled tile gave its unit back when the node became solid, so only the current one
    // counts.
    EXPECT_EQ(units.inUse(), 1);

    Tile* same = node.tile();
    EXPECT_TRUE(node.setTileKind(Tile::Filled, image, true)); // already filled: kept
    EXPECT_EQ(node.tile(), same);

    EXPECT_TRUE(node.setTileKind(Tile::None, image, true));
    EXPECT_TRUE(node.isEmpty());
    // The pointer itself is compared: an empty node refers to the image's fill value and holds no
    // copy, so later fill changes show through it.
    EXPECT_EQ(node.valueOf(image), image.fillValue());
    EXPECT_EQ(units.inUse(), 0);
}
