/*
 * Checks the reader that turns image coordinates into pixel pointers through a table of tiles. The
 * Grid fixture stores each pixel's own coordinates as its value, so a wrong tile or offset shows
 * up as a wrong number. Solid and empty tiles have a single value in memory, and the reader must
 * return that one address for all their positions. The last test shares one reader between threads
 * that draw into separate tiles.
 */
#include "Components/PaintCore/Stores/ktTiledImagePixelReader.h"

#include <gtest/gtest.h>

#include <thread>

#include "Components/PaintCore/Stores/ktTiledImageTileIterator.h"

#include "Components/PaintCore/Stores/tests/TiledImageTestSupport.h"

using namespace ktTiledImage;
using tiledtest::Image1;
using tiledtest::Image4;
using tiledtest::UnitSource;

namespace {

/// A 4-byte image over tiles (-1..2, -1..2) whose pixel (x, y) holds
/// (x & 0xffff) | y << 16 where tiles are filled.
struct Grid {
    UnitSource units;
    Image4 image;
    Grid() {
        image.setBounds({-128, -128, 512, 512});
        const Rect all = image.bounds();
        std::vector<uint32_t> pixels(size_t(all.width) * all.height);
        for (int y = 0; y < all.height; ++y)
            for (int x = 0; x < all.width; ++x)
                pixels[size_t(y) * all.width + x] =
                    uint32_t((x + all.x) & 0xffff) | uint32_t(y + all.y) << 16;
        // Tiles have to be filled before writeTiles can store differing pixels in them. The old
        // content is not carried over because every pixel is written next. EXPECT is used since
        // gtest's ASSERT macros cannot return from a constructor.
        EXPECT_TRUE(prepareTiles(image, all, Tile::Filled, false));
        EXPECT_TRUE(writeTiles(image, pixels.data(), all));
    }
    static uint32_t at(int x, int y) { return uint32_t(x & 0xffff) | uint32_t(y) << 16; }
};

} // namespace

TEST(ktTiledImagePixelReader, TableAndOriginFollowTheTiles) {
    Grid g;
    // The rect runs from -10 to 289, so it touches tile columns -1 to 2. The origin is the first
    // tile's corner, -128, not the rect's own corner.
    TypedPixelReader<unsigned int> reader(&g.image, {-10, -10, 300, 300});
    EXPECT_EQ(reader.originX(), -128);
    EXPECT_EQ(reader.originY(), -128);
    EXPECT_EQ(reader.tilesAcross(), 4);
    EXPECT_EQ(reader.tilesDown(), 4);

    const TileNode& minusOne = g.image.container().nodeAt(Point{-1, -1});
    // Pixel -10 is 128 - 10 = 118 within tile -1, hence row 118 and column 118 of that tile.
    EXPECT_EQ(reader.pixel(-10, -10),
              reinterpret_cast<const unsigned int*>(minusOne.tile()->bytes()) + 118 * 128 + 118);
    EXPECT_EQ(reader.pixel(0, 0), reinterpret_cast<const unsigned int*>(
                                      g.image.container().nodeAt(Point{0, 0}).tile()->bytes()));
    const struct {
        int x, y;
    } cases[] = {{-10, -10}, {0, 0}, {-1, 127}, {128, -1}, {289, 289}, {200, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(*reader.pixel(c.x, c.y), Grid::at(c.x, c.y));
        EXPECT_EQ(reader.pixelAt(c.x, c.y), reader.pixel(c.x, c.y));
    }
}

TEST(ktTiledImagePixelReader, OneValueTilesGiveOnePointer) {
    Grid g;
    TileNode& solid = g.image.container().nodeAt(Point{1, 0});
    ASSERT_TRUE(solid.setTileKind(Tile::Solid, g.image, false));
    const uint32_t value = 0xdeadbeef;
    solid.fillWhole(&value);
    ASSERT_TRUE(g.image.container().nodeAt(Point{0, 1}).setTileKind(Tile::None, g.image, false));
    const uint32_t fill = 77;
    g.image.setFillValue(&fill);

    // The reader is built after the tile kinds are changed, since its table refers to the tiles
    // present at that time.
    TypedPixelReader<unsigned int> reader(&g.image, {0, 0, 256, 256});
    // Both corners of the solid tile give the same address. Adding the usual row and column offset
    // would run past the tile's single stored pixel.
    EXPECT_EQ(reader.pixel(128, 0), reader.pixel(255, 127));
    EXPECT_EQ(*reader.pixel(200, 3), value);
    EXPECT_EQ(reader.pixel(0, 128), reader.pixel(127, 255));
    EXPECT_EQ(reader.pixel(5, 200), g.image.fillValue());
    EXPECT_EQ(*reader.pixel(255, 255), Grid::at(255, 255));
}

TEST(ktTiledImagePixelReader, OneBytePixels) {
    UnitSource units;
    Image1 image;
    image.setSize(256, 128);
    const auto pixels = tiledtest::randomBytes(256 * 128, 5);
    ASSERT_TRUE(prepareTiles(image, {0, 0, 256, 128}, Tile::Filled, false));
    ASSERT_TRUE(writeTiles(image, pixels.data(), {0, 0, 256, 128}));
    TypedPixelReader<unsigned char> reader(&image, {100, 0, 156, 128});
    EXPECT_EQ(reader.originX(), 0);
    EXPECT_EQ(reader.tilesAcross(), 2);
    // Columns 127 and 128 lie on either side of the tile border, and 100 and 255 are the ends of
    // the rect.
    for (int y : {0, 64, 127})
        for (int x : {100, 127, 128, 255})
            EXPECT_EQ(*reader.pixel(x, y), pixels[size_t(y) * 256 + x]) << x << "," << y;
}

TEST(ktTiledImagePixelReader, PositionsOutsideTheTilesAreCaught) {
    Grid g;
    TypedPixelReader<unsigned int> reader(&g.image, {0, 0, 100, 100});
    EXPECT_EQ(reader.tilesAcross(), 1);
    // Inside the tile but outside the rect still reads the tile.
    EXPECT_EQ(*reader.pixel(120, 5), Grid::at(120, 5));
    // A rect reaching out of the image's tiles: the table starts at the
    // first tile that exists.
    TypedPixelReader<unsigned int> clipped(&g.image, {-300, 0, 400, 10});
    // The rect starts in tile column -3, but the image begins at column -1. Without the clipped
    // origin, the offset for x = -5 would be taken from the wrong tile.
    EXPECT_EQ(clipped.originX(), -128);
    EXPECT_EQ(*clipped.pixel(-5, 3), Grid::at(-5, 3));
#ifdef NDEBUG
    // With NDEBUG, pixelAt answers a position outside the table with the fill value; otherwise it
    // stops the process with a message. The expectations therefore depend on the build.
    EXPECT_EQ(reader.pixelAt(128, 0), g.image.fillValue());
    EXPECT_EQ(reader.pixelAt(-1, 0), g.image.fillValue());
#else
    EXPECT_DEATH(reader.pixelAt(128, 0), "read outside");
    EXPECT_DEATH(reader.pixelAt(0, -1), "read outside");
#endif
}

TEST(ktTiledImagePixelReader, WorkersReadAndDrawIntoPreparedTiles) {
    Grid g;
    Image4 target;
    target.setSize(512, 128);
    // The calling thread makes every destination tile filled and its own and
    // keeps the writers open; each worker then draws into its own tile while
    // all of them read the source through one reader.
    std::vector<TileNodeWriter> writers;
    // Room for all four writers is reserved up front, so adding one never moves those already
    // open.
    writers.reserve(4);
    for (TypedTileIteratorRect<Type> it(&target, target.bounds()); it.valid(); it.next()) {
        writers.emplace_back(&it.node());
        // Old content is not carried over, because each worker overwrites its whole tile. This
        // step stays on the calling thread so that no worker changes a tile's kind.
        ASSERT_TRUE(it.node().setTileKind(Tile::Filled, target, false));
    }
    const TypedPixelReader<unsigned int> reader(&g.image, {0, 0, 256, 256});
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            // Worker t uses only writer t, and the vector does not change while threads run, so
            // the workers need no lock.
            auto* pixels = reinterpret_cast<uint32_t*>(writers[size_t(t)].pixels());
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x)
                    pixels[y * 128 + x] = *reader.pixel((x + 64 * t) % 256, (y + t) % 256);
        });
    // All workers must finish before the writers are closed and the target is read.
    for (auto& w : workers)
        w.join();
    writers.clear();
    const auto bytes = tiledtest::readAll(target, target.bounds());
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(tiledtest::pixel4(bytes, target.bounds(), 128 * t + 5, 7),
                  Grid::at((5 + 64 * t) % 256, 7 + t))
            << t;
}
