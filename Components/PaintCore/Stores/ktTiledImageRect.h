#pragma once

#include <cstdint>

/// Geometry of the tiled image store: points and rectangles in pixels or in
/// tiles, and the mapping between the two. A tile is a square of 128 x 128
/// pixels whose origin lies at a multiple of 128; negative coordinates round
/// down, so pixel -1 lies in tile -1 and pixel -129 in tile -2.
/// Plain values; any thread.
namespace ktTiledImage {

constexpr int32_t TileShift = 7;
constexpr int32_t TileSize = 1 << TileShift; ///< pixels per tile side
constexpr int32_t TileMask = TileSize - 1;

/// A position, in pixels or in tiles as each use says.
struct Point {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const Point&) const = default;
};

/// A rectangle: first column and row, width and height. Empty when the width
/// or the height is 0 or less.
struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(Point p) const {
        return p.x >= x && p.y >= y && int64_t(p.x) < int64_t(x) + width &&
               int64_t(p.y) < int64_t(y) + height;
    }
    bool operator==(const Rect&) const = default;
};

inline constexpr Rect EmptyRect{0, 0, 0, 0};
/// The pixels of one tile in tile-local coordinates.
inline constexpr Rect WholeTileRect{0, 0, TileSize, TileSize};

/// The tile holding pixel coordinate v: floor(v / 128).
constexpr int32_t tileIndexOf(int32_t v) {
    return v >> TileShift; // arithmetic shift: rounds toward minus infinity
}

/// The tile holding a pixel.
constexpr Point tileOf(Point pixel) {
    return {tileIndexOf(pixel.x), tileIndexOf(pixel.y)};
}

/// The tiles a pixel rectangle touches (inclusive of both ends); the empty
/// rect for an empty rectangle.
Rect tileRange(const Rect& pixels);

/// The first pixel of a tile.
constexpr Point tileOrigin(Point tile) {
    return {tile.x * TileSize, tile.y * TileSize};
}

/// A tile rectangle in pixels (every field times 128).
constexpr Rect tileRectToPixels(const Rect& tiles) {
    return {tiles.x * TileSize, tiles.y * TileSize, tiles.width * TileSize,
            tiles.height * TileSize};
}

/// The common part of two rectangles; the empty rect when they do not
/// overlap or either is empty.
Rect intersect(const Rect& a, const Rect& b);

/// A pixel rectangle moved into the coordinates of a tile.
constexpr Rect toTileLocal(const Rect& r, Point tile) {
    return {r.x - tile.x * TileSize, r.y - tile.y * TileSize, r.width, r.height};
}

/// The part of a pixel rectangle inside a tile, in tile-local pixels.
inline Rect clipToTile(const Rect& r, Point tile) {
    return intersect(WholeTileRect, toTileLocal(r, tile));
}

/// The part of a pixel rectangle inside a tile, in image pixels.
inline Rect partInTile(const Rect& r, Point tile) {
    const Point o = tileOrigin(tile);
    return intersect(r, Rect{o.x, o.y, TileSize, TileSize});
}

} // namespace ktTiledImage
