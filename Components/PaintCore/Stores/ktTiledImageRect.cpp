#include "Components/PaintCore/Stores/ktTiledImageRect.h"

#include <algorithm>

namespace ktTiledImage {

Rect tileRange(const Rect& pixels) {
    // An empty rectangle touches no tile (the last pixel would otherwise lie
    // before the first and, off the tile grid's multiples, still name it).
    if (pixels.isEmpty())
        return EmptyRect;
    const int64_t lastX = int64_t(pixels.x) + pixels.width - 1;
    const int64_t lastY = int64_t(pixels.y) + pixels.height - 1;
    const int32_t tx0 = tileIndexOf(pixels.x);
    const int32_t ty0 = tileIndexOf(pixels.y);
    const int32_t tx1 = int32_t(lastX >> TileShift);
    const int32_t ty1 = int32_t(lastY >> TileShift);
    return {tx0, ty0, tx1 - tx0 + 1, ty1 - ty0 + 1};
}

Rect intersect(const Rect& a, const Rect& b) {
    if (a.isEmpty() || b.isEmpty())
        return EmptyRect;
    const int32_t x0 = std::max(a.x, b.x);
    const int32_t y0 = std::max(a.y, b.y);
    const int64_t x1 = std::min(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t y1 = std::min(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (x0 >= x1 || y0 >= y1)
        return EmptyRect;
    return {x0, y0, int32_t(x1 - x0), int32_t(y1 - y0)};
}

} // namespace ktTiledImage
