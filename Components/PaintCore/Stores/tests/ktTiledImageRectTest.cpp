/*
 * Checks the integer geometry that maps pixels and rects to 128-pixel tiles. Positions round
 * towards minus infinity, so tiles left of and above zero have the same size as the others. Empty
 * results are compared with one common value, EmptyRect.
 */
#include "Components/PaintCore/Stores/ktTiledImageRect.h"

#include <gtest/gtest.h>

using namespace ktTiledImage;

TEST(ktTiledImageRect, TileOfRoundsDown) {
    const struct {
        int32_t pixel;
        int32_t tile;
    } cases[] = {{0, 0},   {1, 0},     {127, 0},   {128, 1},   {255, 1},
                 {-1, -1}, {-128, -1}, {-129, -2}, {-256, -2}, {-257, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixel);
        EXPECT_EQ(tileIndexOf(c.pixel), c.tile);
        // The y coordinate mirrors x around the border between -1 and 0: pixel 128 is in tile 1,
        // and -129 is in tile -2.
        EXPECT_EQ(tileOf(Point{c.pixel, -c.pixel - 1}), (Point{c.tile, -c.tile - 1}));
    }
}

TEST(ktTiledImageRect, TileRangeCoversBothEnds) {
    const struct {
        Rect pixels;
        Rect tiles;
    } cases[] = {
        {{0, 0, 0, 0}, EmptyRect},
        {{5, 5, 0, 10}, EmptyRect}, // empty rects touch no tile anywhere
        {{5, 5, -3, 10}, EmptyRect},
        {{0, 0, 1, 1}, {0, 0, 1, 1}},
        {{0, 0, 128, 128}, {0, 0, 1, 1}},
        {{0, 0, 129, 128}, {0, 0, 2, 1}},
        {{100, 100, 200, 200}, {0, 0, 3, 3}},
        {{-10, -10, 300, 300}, {-1, -1, 4, 4}},
        {{-128, -129, 128, 1}, {-1, -2, 1, 1}},
    };
    // The last pixel decides the range, not the far edge: width 128 from 0 ends at pixel 127 and
    // needs one tile, width 129 needs two.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixels.x << "," << c.pixels.y << " " << c.pixels.width
                                        << "x" << c.pixels.height);
        EXPECT_EQ(tileRange(c.pixels), c.tiles);
    }
}

TEST(ktTiledImageRect, IntersectAndTileParts) {
    // The parentheses around Rect{...} stop the preprocessor from splitting the macro arguments at
    // its commas.
    EXPECT_EQ(intersect({0, 0, 10, 10}, {5, 6, 10, 10}), (Rect{5, 6, 5, 4}));
    EXPECT_EQ(intersect({0, 0, 10, 10}, {10, 0, 10, 10}), EmptyRect); // touching only
    EXPECT_EQ(intersect({0, 0, 0, 10}, {0, 0, 10, 10}), EmptyRect);
    // Far corners beyond the 32-bit range do not wrap.
    EXPECT_EQ(intersect({2147483000, 0, 2000, 1}, {2147483100, 0, 100, 1}),
              (Rect{2147483100, 0, 100, 1}));

    const Rect r{100, 100, 200, 200};
    // partInTile answers in image pixels, clipToTile relative to the tile's corner. They agree
    // here only because tile (0, 0) starts at the origin.
    EXPECT_EQ(partInTile(r, {0, 0}), (Rect{100, 100, 28, 28}));
    EXPECT_EQ(clipToTile(r, {0, 0}), (Rect{100, 100, 28, 28}));
    EXPECT_EQ(partInTile(r, {1, 1}), (Rect{128, 128, 128, 128}));
    EXPECT_EQ(clipToTile(r, {1, 1}), WholeTileRect);
    // Tile 2 starts at 256 and the rect ends before 300, which leaves 44 pixels.
    EXPECT_EQ(clipToTile(r, {2, 2}), (Rect{0, 0, 44, 44}));
    EXPECT_EQ(clipToTile(r, {3, 0}), EmptyRect);
    EXPECT_EQ(clipToTile({-10, -10, 20, 20}, {-1, -1}), (Rect{118, 118, 10, 10}));
    EXPECT_EQ(tileOrigin({-1, 2}), (Point{-128, 256}));
    EXPECT_EQ(tileRectToPixels({-1, 2, 3, 4}), (Rect{-128, 256, 384, 512}));
}
