/*
 * Fills a connected area span by span, using a stack of seeds instead of recursion, so large areas
 * cannot exhaust the call stack. Each popped seed grows into a whole span, which then seeds the
 * rows next to it.
 */
#include "Components/PaintCore/Manager/FloodFill.h"

FloodFill::~FloodFill() = default;

int32_t FloodFill::scanRight(int32_t x, int32_t y) {
    while (x < maxX_ && isInside(x + 1, y))
        ++x;
    return x;
}

int32_t FloodFill::scanLeft(int32_t x, int32_t y) {
    while (x > minX_ && isInside(x - 1, y))
        --x;
    return x;
}

int32_t FloodFill::skipOutside(int32_t x, int32_t y, int32_t end) {
    while (x <= end && !isInside(x, y))
        ++x;
    return x;
}

void FloodFill::setSpan(int32_t x0, int32_t x1, int32_t y) {
    for (int32_t x = x0; x <= x1; ++x)
        set(x, y);
}

void FloodFill::fill(int32_t x, int32_t y, int32_t minX, int32_t minY, int32_t maxX,
                     int32_t maxY, bool) {
    minX_ = minX;
    minY_ = minY;
    maxX_ = maxX;
    maxY_ = maxY;
    seeds_.clear();
    if (x < minX || x > maxX || y < minY || y > maxY)
        return;
    seeds_.emplace_back(x, y);
    while (!seeds_.empty()) {
        const auto [sx, sy] = seeds_.back();
        seeds_.pop_back();
        // A run may be seeded from several spans; once one seed has filled it, the rest are
        // dropped here.
        if (!isInside(sx, sy))
            continue;
        // Both scans come before setSpan, since set pixels no longer count as inside.
        const int32_t r = scanRight(sx, sy), l = scanLeft(sx, sy);
        setSpan(l, r, sy);
        for (int32_t ny : {sy + 1, sy - 1}) {
            if (ny < minY_ || ny > maxY_)
                continue;
            // One seed per run of inside pixels, at its last pixel.
            for (int32_t a = skipOutside(l, ny, r); a <= r; a = skipOutside(a, ny, r)) {
                // With l = 2, r = 6 and columns 3, 4 and 6 inside, the seeds are 4 and 6.
                while (a < r && isInside(a + 1, ny))
                    ++a;
                seeds_.emplace_back(a, ny);
                ++a;
            }
        }
    }
}
