#pragma once

// Shared facts of the uniform-tile tests, private to this directory. Only
// constants and static helpers, so the variant files may include it.

#include "Components/PaintCore/Pixel/TileFill.h"

namespace Pixel {

// Probe order of the whole-page test of packed pixels, after pixel 0: the
// three other corners, then the inner points (row 31, column 63),
// (row 95, column 63), (row 63, column 31) and (row 63, column 95).
constexpr int kTileProbes32[7] = {127, 16256, 16383, 4031, 12223, 8095, 8159};

// The same places for one-byte pages, as byte offsets of the four-byte
// groups that hold them.
constexpr int kTileProbes8[7] = {124, 16256, 16380, 4028, 12220, 8092, 8156};

// No box, or the whole page (whatever its z and nz), means the whole page.
static inline bool isWholeTile(const TileRect* box) {
    return box == nullptr ||
           (box->x == 0 && box->y == 0 && box->nx == kTileSize && box->ny == kTileSize);
}

// A box cut to the page: pixels outside the page do not exist and must not
// be read.
static inline TileRect clipTileRect(const TileRect& box) {
    int32_t x0 = box.x < 0 ? 0 : box.x;
    int32_t y0 = box.y < 0 ? 0 : box.y;
    const int64_t xEnd = static_cast<int64_t>(box.x) + box.nx;
    const int64_t yEnd = static_cast<int64_t>(box.y) + box.ny;
    const int32_t x1 = static_cast<int32_t>(xEnd > kTileSize ? kTileSize : xEnd);
    const int32_t y1 = static_cast<int32_t>(yEnd > kTileSize ? kTileSize : yEnd);
    if (x0 > kTileSize) {
        x0 = kTileSize;
    }
    if (y0 > kTileSize) {
        y0 = kTileSize;
    }
    return TileRect{x0, y0, x1 - x0, y1 - y0};
}

} // namespace Pixel
