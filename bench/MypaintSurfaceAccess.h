#pragma once

// The pixels of a libmypaint fixed tiled surface, for the benchmarks that
// compare what libmypaint painted with what we painted: cleared before a
// stroke (its memory starts as it was allocated) and its alpha read back as
// 8 bits a pixel (libmypaint keeps 15-bit fixed point).

extern "C" {
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-tiled-surface.h>
}

#include <cstdint>
#include <cstring>
#include <vector>

namespace BenchComparison {

/// Visits every tile of a surface of width x height (whole tiles) with its
/// request started, read-only or for writing.
template <class Visit>
void forEachMypaintTile(MyPaintFixedTiledSurface* fixed, int width, int height, bool readOnly,
                        Visit&& visit) {
    auto* tiled = reinterpret_cast<MyPaintTiledSurface*>(fixed);
    for (int ty = 0; ty < height / MYPAINT_TILE_SIZE; ++ty)
        for (int tx = 0; tx < width / MYPAINT_TILE_SIZE; ++tx) {
            MyPaintTileRequest request;
            mypaint_tile_request_init(&request, 0, tx, ty, readOnly ? TRUE : FALSE);
            mypaint_tiled_surface_tile_request_start(tiled, &request);
            visit(tx, ty, request.buffer);
            mypaint_tiled_surface_tile_request_end(tiled, &request);
        }
}

inline void clearMypaintSurface(MyPaintFixedTiledSurface* fixed, int width, int height) {
    forEachMypaintTile(fixed, width, height, false, [](int, int, uint16_t* buffer) {
        std::memset(buffer, 0, sizeof(uint16_t) * 4 * MYPAINT_TILE_SIZE * MYPAINT_TILE_SIZE);
    });
}

/// The surface's alpha, 0-255, one byte a pixel, rows of width.
inline std::vector<uint8_t> mypaintAlpha(MyPaintFixedTiledSurface* fixed, int width, int height) {
    std::vector<uint8_t> alpha(size_t(width) * size_t(height));
    forEachMypaintTile(fixed, width, height, true, [&](int tx, int ty, const uint16_t* buffer) {
        for (int j = 0; j < MYPAINT_TILE_SIZE; ++j)
            for (int i = 0; i < MYPAINT_TILE_SIZE; ++i) {
                const uint32_t a = buffer[(j * MYPAINT_TILE_SIZE + i) * 4 + 3];
                alpha[size_t(ty * MYPAINT_TILE_SIZE + j) * size_t(width) +
                      size_t(tx * MYPAINT_TILE_SIZE + i)] = uint8_t((a * 255 + (1u << 14)) >> 15);
            }
    });
    return alpha;
}

} // namespace BenchComparison
