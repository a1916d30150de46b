#pragma once

#include <cstdint>

/// Filling raw pixel memory with one 32-bit value, and deciding whether a
/// 128 x 128 page holds one value throughout. The paged image store turns
/// uniform pages into constant pages with these and fills pages brought back
/// from constant; the blend dispatch fills spans with one opaque colour.
///
/// A page is 128 x 128 pixels, row-major, 128 pixels per row with no gap:
/// 65,536 bytes for packed pixels, 16,384 bytes for one-byte pixels.
///
/// Threads: the routines keep no state; calls on different buffers may run on
/// different threads.
namespace Pixel {

constexpr int kTileSize = 128;
constexpr int kTilePixels = kTileSize * kTileSize;

/// A rectangle of a page in page coordinates (x, y are the first column and
/// row, nx, ny the extent). The image library's box converts into it; the
/// uniform tests also take any box type with members x, y, nx and ny.
struct TileRect {
    int32_t x;
    int32_t y;
    int32_t nx;
    int32_t ny;
};

/// Sets n packed pixels to value. A zero value of 8 pixels or more goes to
/// the C library's memory fill. n of 0 or less writes nothing.
void fillPixels(uint32_t* dst, uint32_t value, int n);

/// fillPixels for the blend dispatch, which fills shorter runs: same
/// contract, the unrolled stores start at shorter spans.
void fillPixelsForBlend(uint32_t* dst, uint32_t value, int n);

/// Sets all 16,384 pixels of a page to value.
void fillTile(uint32_t* page, uint32_t value);

/// 1 when every pixel of the page (or of box) equals the first pixel tested,
/// else 0. With no box, or the whole-page box (0, 0, 128, 128), pixel 0 is
/// the reference; the three other corners and four inner points are probed
/// before the full pass, so most non-uniform pages are rejected at once.
/// With another box the reference is the box's first pixel (y, x); its other
/// corners are probed first. The box is cut to the page; a box with nothing
/// inside the page is uniform (1) and reads nothing.
int isUniformTile32(const uint32_t* page, const TileRect* box = nullptr);

/// The same test for one-byte pages. The whole-page form requires the first
/// four bytes to be equal and then compares the page as 4,096 four-byte
/// groups against the first; the box form compares bytes.
int isUniformTile8(const uint8_t* page, const TileRect* box = nullptr);

/// Uniform tests with the image library's box (any type with x, y, nx, ny).
template <class Box>
requires requires(const Box& b) {
    b.x + b.y + b.nx + b.ny;
}
int isUniformTile32(const uint32_t* page, const Box* box) {
    if (box == nullptr) {
        return isUniformTile32(page, static_cast<const TileRect*>(nullptr));
    }
    const TileRect r{static_cast<int32_t>(box->x), static_cast<int32_t>(box->y),
                     static_cast<int32_t>(box->nx), static_cast<int32_t>(box->ny)};
    return isUniformTile32(page, &r);
}

template <class Box>
requires requires(const Box& b) {
    b.x + b.y + b.nx + b.ny;
}
int isUniformTile8(const uint8_t* page, const Box* box) {
    if (box == nullptr) {
        return isUniformTile8(page, static_cast<const TileRect*>(nullptr));
    }
    const TileRect r{static_cast<int32_t>(box->x), static_cast<int32_t>(box->y),
                     static_cast<int32_t>(box->nx), static_cast<int32_t>(box->ny)};
    return isUniformTile8(page, &r);
}

// The names the paged image store uses for the same routines.

inline bool isUniformPage32(const uint32_t* page, const TileRect* box = nullptr) {
    return isUniformTile32(page, box) != 0;
}
template <class Box> bool isUniformPage32(const uint32_t* page, const Box* box) {
    return isUniformTile32(page, box) != 0;
}
inline bool isUniformPage8(const uint8_t* page, const TileRect* box = nullptr) {
    return isUniformTile8(page, box) != 0;
}
template <class Box> bool isUniformPage8(const uint8_t* page, const Box* box) {
    return isUniformTile8(page, box) != 0;
}
inline void fillPage32(uint32_t* page, uint32_t value) {
    fillTile(page, value);
}
inline void fillWords32(uint32_t* dst, uint32_t value, int count) {
    fillPixels(dst, value, count);
}

} // namespace Pixel
