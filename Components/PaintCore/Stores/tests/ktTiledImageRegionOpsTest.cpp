/*
 * Checks the operations that work on a pixel rect across many tiles: walking, preparing, filling,
 * writing, reading and collapsing. Tiles are prepared first, which gives them a kind that can hold
 * the coming pixels, and are then filled or written. Collapsing goes the other way and turns
 * uniform tiles back into solid or empty ones. Most tests read the image back and compare it with
 * the expected pixels, so a change of tile kind must not change what is shown.
 */
#include "Components/PaintCore/Stores/ktTiledImageRegionOps.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Components/PaintCore/Stores/ktTiledImageTileIterator.h"
#include "Components/PaintCore/Stores/tests/TiledImageTestSupport.h"

using namespace ktTiledImage;
using tiledtest::Image1;
using tiledtest::Image4;
using tiledtest::UnitSource;

namespace {

const uint32_t kFill = 0x11111111;
const uint32_t kValue = 0xc0a08060;

/// A 256 x 256 4-byte image without tiles, fill kFill.
struct Square {
    // Declared before the image, so the image and its tiles are destroyed first and can still give
    // their units back.
    UnitSource units;
    Image4 image;
    Square() {
        image.setSize(256, 256);
        image.setFillValue(&kFill);
    }
    const TileNode& node(int tx, int ty) const { return image.container().nodeAt(Point{tx, ty}); }
};

} // namespace

TEST(TypedTileIteratorRect, WalksRowByRowAndKnowsTheBorder) {
    Image4 image;
    image.setSize(512, 512);
    std::vector<Point> walked;
    std::vector<bool> border;
    // The rect covers pixels 100 to 299, which is tiles 0 to 2 in each direction.
    TypedTileIteratorRect<ConstType> it(&image, {100, 100, 200, 200});
    EXPECT_EQ(it.tilesAcross(), 3);
    EXPECT_EQ(it.tilesDown(), 3);
    for (; it.valid(); it.next()) {
        walked.push_back(it.current());
        border.push_back(it.isOnBorder());
    }
    const std::vector<Point> order = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1},
                                      {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    EXPECT_EQ(walked, order);
    // In a 3 x 3 walk only the middle tile, the fifth one visited, is off the border.
    EXPECT_EQ(border, (std::vector<bool>{true, true, true, true, false, true, true, true, true}));

    TypedTileIteratorRect<Type> part(&image, {100, 100, 200, 200});
    part.next();
    // Tile (1, 0) covers columns 128 to 255 and rows 0 to 127. The rect starts at row 100, so 28
    // rows remain, and the local form only shifts x from 128 to 0.
    EXPECT_EQ(part.partInImage(), (Rect{128, 100, 128, 28}));
    EXPECT_EQ(part.partInTileLocal(), (Rect{0, 100, 128, 28}));
    EXPECT_EQ(&part.node(), &image.container().nodeAt(Point{1, 0}));
}

TEST(TypedTileIteratorRect, StaysInsideTheTileRange) {
    Image4 image;
    image.setSize(256, 256);
    const struct {
        Rect rect;
        // The walk is limited to the 2 x 2 tiles of the image. The second rect spans tile columns
        // 1 to 5 in one row, of which only column 1 exists. The rect at x = 256 starts just past
        // the last tile.
        int visited;
    } cases[] = {{{-500, -500, 2000, 2000}, 4},
                 {{200, 200, 500, 1}, 1},
                 {{256, 0, 10, 10}, 0},
                 {{0, 0, 0, 0}, 0},
                 {{10, 10, -5, 5}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y);
        int n = 0;
        for (TypedTileIteratorRect<ConstType> it(&image, c.rect); it.valid(); it.next())
            ++n;
        EXPECT_EQ(n, c.visited);
    }
    Image4 none; // no container range at all
    // An image that was never given bounds has nothing to walk, and the iterator must start out
    // invalid.
    EXPECT_FALSE(TypedTileIteratorRect<ConstType>(&none, {0, 0, 10, 10}).valid());
}

TEST(ktTiledImageRegionOps, SolidPreparationOfTheWholeSquare) {
    Square s;
    ASSERT_TRUE(prepareTiles(s.image, {0, 0, 256, 256}, Tile::Solid, true));
    ASSERT_TRUE(fillTiles(s.image, &kValue, {0, 0, 256, 256}));
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 2; ++tx)
            EXPECT_TRUE(s.node(tx, ty).isSolid()) << tx << "," << ty;
    // Solid tiles hold one value and take no unit, so covering whole tiles costs no pixel memory.
    EXPECT_EQ(s.units.inUse(), 0);
    const Rect all{0, 0, 256, 256};
    const auto bytes = tiledtest::readAll(s.image, all);
    EXPECT_EQ(tiledtest::pixel4(bytes, all, 0, 0), kValue);
    EXPECT_EQ(tiledtest::pixel4(bytes, all, 255, 255), kValue);
}

TEST(ktTiledImageRegionOps, SolidPreparationOfABandFillsTheCoveredTiles) {
    Square s;
    const Rect band{0, 0, 256, 100};
    ASSERT_TRUE(prepareTiles(s.image, band, Tile::Solid, true));
    // The band covers only 100 of the 128 rows of these tiles. One value cannot show both the band
    // and the rows below it, so a request for solid gives filled tiles here that start with the
    // old fill value.
    EXPECT_EQ(s.node(0, 0).kind(), Tile::Filled);
    EXPECT_EQ(s.node(1, 0).kind(), Tile::Filled);
    EXPECT_TRUE(s.node(0, 1).isEmpty());
    EXPECT_TRUE(s.node(1, 1).isEmpty());
    ASSERT_TRUE(fillTiles(s.image, &kValue, band));

    const Rect all{0, 0, 256, 256};
    const auto bytes = tiledtest::readAll(s.image, all);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; x += 51) {
            const uint32_t expected = y < 100 ? kValue : kFill;
            ASSERT_EQ(tiledtest::pixel4(bytes, all, x, y), expected) << x << "," << y;
        }
}

TEST(ktTiledImageRegionOps, FillKeepsPixelsOutsideTheRect) {
    Square s;
    const Rect all{0, 0, 256, 256};
    const auto noise = tiledtest::randomBytes(256 * 256 * 4, 3);
    ASSERT_TRUE(prepareTiles(s.image, all, Tile::Filled, false));
    ASSERT_TRUE(writeTiles(s.image, noise.data(), all));
    // Rows 120 to 139 and columns 30 to 229 cross both tile borders, so all four tiles are covered
    // in part.
    const Rect rect{30, 120, 200, 20};
    // Solid is asked for, yet the noise around the rect must survive. Replacing a partly covered
    // tile with a solid one would lose it.
    ASSERT_TRUE(prepareTiles(s.image, rect, Tile::Solid, true));
    ASSERT_TRUE(fillTiles(s.image, &kValue, rect));
    const auto bytes = tiledtest::readAll(s.image, all);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool inside = rect.contains({x, y});
            const uint32_t expected = inside ? kValue : tiledtest::pixel4(noise, all, x, y);
            ASSERT_EQ(tiledtest::pixel4(bytes, all, x, y), expected) << x << "," << y;
        }
}

TEST(ktTiledImageRegionOps, WriteAndReadUnalignedRectsOfBothPixelSizes) {
    UnitSource units;
    Image4 four;
    Image1 one;
    // The casts give both list entries the same type, which the loop needs to deduce its list.
    for (Image* image : {static_cast<Image*>(&four), static_cast<Image*>(&one)}) {
        SCOPED_TRACE(image->bytesPerPixel());
        image->setBounds({-200, -50, 600, 400});
        // Columns -130 to 128 and rows -1 to 129 touch tile columns -2 to 1 and rows -1 to 1, with
        // single-pixel slivers at some edges.
        const Rect rect{-130, -1, 259, 131};
        const auto pixels =
            tiledtest::randomBytes(size_t(rect.width) * rect.height * image->bytesPerPixel(), 4);
        ASSERT_TRUE(prepareTiles(*image, rect, Tile::Filled, true));
        ASSERT_TRUE(writeTiles(*image, pixels.data(), rect));
        EXPECT_EQ(tiledtest::readAll(*image, rect), pixels);
        // A part of it, read with another stride.
        const Rect part{-1, 0, 3, 2};
        const int32_t bpp = image->bytesPerPixel();
        std::vector<uint8_t> strided(size_t(5) * 2 * bpp, 0xee);
        // The buffer is five pixels wide and only three are read per row, so the other two must
        // keep 0xee.
        readTilesStrided(*image, strided.data(), 5 * bpp, part);
        for (int y = 0; y < 2; ++y) {
            // The part starts at column -1, which is -1 + 130 = 129 columns into the source rect,
            // and at row 0, one row below the source's first row.
            const size_t from = (size_t(y + 1) * rect.width + 129) * bpp;
            EXPECT_EQ(std::memcmp(&strided[size_t(y) * 5 * bpp], &pixels[from], size_t(3 * bpp)),
                      0);
            EXPECT_EQ(strided[size_t(y) * 5 * bpp + 3 * bpp], 0xee);
        }
    }
}

TEST(ktTiledImageRegionOps, ReadingPastTheTileRangeLeavesTheBufferAlone) {
    Square s;
    const Rect rect{200, 200, 100, 100}; // 56 x 56 inside, the rest outside
    std::vector<uint8_t> bytes(100 * 100 * 4, 0xab);
    readTiles(s.image, bytes.data(), rect);
    EXPECT_EQ(tiledtest::pixel4(bytes, rect, 255, 255), kFill);
    // Just past the tiles the buffer keeps its old bytes, not the fill value. A caller that needs
    // defined pixels there has to set them beforehand.
    EXPECT_EQ(tiledtest::pixel4(bytes, rect, 256, 200), 0xababababu);
    EXPECT_EQ(tiledtest::pixel4(bytes, rect, 200, 256), 0xababababu);
    EXPECT_EQ(tiledtest::pixel4(bytes, rect, 299, 299), 0xababababu);
}

TEST(ktTiledImageRegionOps, CollapseTurnsUniformTilesSolidOrEmpty) {
    Square s;
    const Rect all{0, 0, 256, 256};
    ASSERT_TRUE(prepareTiles(s.image, all, Tile::Filled, true)); // all filled with kFill
    // Tile (1, 0): one value; tile (0, 1): the fill but for its last pixel;
    // tile (1, 1): the fill but for its first pixel.
    ASSERT_TRUE(fillTiles(s.image, &kValue, {128, 0, 128, 128}));
    // It differs from the fill in one byte only, so the comparison has to look at whole pixels.
    const uint32_t odd = 0x11111112;
    // These two pixels are the last of tile (0, 1) and the first of tile (1, 1). The first case
    // needs the comparison to run to the very end, the second must not take an odd first pixel as
    // the value of the tile.
    ASSERT_TRUE(fillTiles(s.image, &odd, {127, 255, 1, 1}));
    ASSERT_TRUE(fillTiles(s.image, &odd, {128, 128, 1, 1}));
    const auto before = tiledtest::readAll(s.image, all);

    // Touching a tile with one pixel is enough to have all of it examined. Collapsing keeps the
    // shown pixels, so unlike filling it needs no full coverage.
    collapseTiles(s.image, {0, 0, 1, 1}, &kFill); // touches tile (0, 0) only
    EXPECT_TRUE(s.node(0, 0).isEmpty());
    EXPECT_EQ(s.node(1, 0).kind(), Tile::Filled);
    collapseTiles(s.image, all, &kFill);
    // The tile is uniform but its value is not the fill, so it becomes solid rather than empty.
    EXPECT_TRUE(s.node(1, 0).isSolid());
    EXPECT_EQ(s.node(0, 1).kind(), Tile::Filled);
    EXPECT_EQ(s.node(1, 1).kind(), Tile::Filled);
    // The two tiles with an odd pixel stay filled and keep their units; the other two units are
    // returned.
    EXPECT_EQ(s.units.inUse(), 2);
    EXPECT_EQ(tiledtest::readAll(s.image, all), before);
}

TEST(ktTiledImageRegionOps, CollapseOfOneByteTiles) {
    UnitSource units;
    Image1 image;
    image.setSize(256, 128);
    const uint8_t fill = 9, value = 200;
    image.setFillValue(&fill);
    ASSERT_TRUE(prepareTiles(image, {0, 0, 256, 128}, Tile::Filled, true));
    ASSERT_TRUE(fillTiles(image, &value, {128, 0, 128, 128}));
    const auto before = tiledtest::readAll(image, {0, 0, 256, 128});
    collapseTiles(image, {0, 0, 256, 128}, &fill);
    // The left tile equals the fill and is dropped, the right one holds 200 throughout and becomes
    // solid. Neither needs a unit any more.
    EXPECT_TRUE(image.container().nodeAt(0).isEmpty());
    EXPECT_TRUE(image.container().nodeAt(1).isSolid());
    EXPECT_EQ(units.inUse(), 0);
    EXPECT_EQ(tiledtest::readAll(image, {0, 0, 256, 128}), before);
}

TEST(ktTiledImageRegionOps, CollapseLeavesSharersTheirTile) {
    Square s;
    ASSERT_TRUE(prepareTiles(s.image, {0, 0, 128, 128}, Tile::Filled, true));
    TypedTileNode<ktImage::Byte4> sharer;
    // Assigning through the base class shares the tile instead of copying its pixels, so two nodes
    // now refer to it.
    static_cast<TileNode&>(sharer) = s.image.container().nodeAt(0);
    const Tile* shared = sharer.tile();
    collapseTiles(s.image, {0, 0, 128, 128}, &kFill);
    EXPECT_TRUE(s.node(0, 0).isEmpty());
    EXPECT_EQ(sharer.tile(), shared);
    // Collapsing gave up only the image's reference. The raw pointer is still valid because sharer
    // holds the remaining one.
    EXPECT_EQ(shared->refCount(), 1);
}
