/*
 * Collects circles and rectangles in one list and, for a given point, scans them all, comparing
 * squared distances so that no square root is needed.
 */
#include "Application/Overlays/MarkingMenu/ktHotRegion.h"

#include <limits>

void ktHotRegion::addCircle(int32_t id, int32_t centreX, int32_t centreY, int32_t radius) {
    Region r;
    r.x = centreX;
    r.y = centreY;
    r.radiusSquared = static_cast<uint32_t>(radius) * static_cast<uint32_t>(radius);
    r.circle = true;
    r.id = id;
    regions_.push_back(r);
}

void ktHotRegion::addRect(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
    Region r;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    r.circle = false;
    r.id = id;
    regions_.push_back(r);
}

int32_t ktHotRegion::hitTest(int32_t x, int32_t y) const {
    uint32_t best = std::numeric_limits<uint32_t>::max();
    int32_t answer = -1;
    for (const Region& r : regions_) {
        // Squares in unsigned 32-bit arithmetic, as screen distances never
        // come near the limit.
        const auto square = [](int32_t d) {
            return static_cast<uint32_t>(d) * static_cast<uint32_t>(d);
        };
        int32_t cx, cy;
        if (r.circle) {
            // A point exactly on the rim is inside, while a rectangle of width 10 at x = 0 accepts
            // only x from 1 to 9.
            if (square(r.x - x) + square(r.y - y) > r.radiusSquared)
                continue;
            cx = r.x;
            cy = r.y;
        } else {
            if (!(r.x < x && x < r.x + r.width && r.y < y && y < r.y + r.height))
                continue;
            cx = r.x + r.width / 2;
            cy = r.y + r.height / 2;
        }
        const uint32_t d = square(x - cx) + square(y - cy);
        // With a circle of radius 10 about (0, 0) and a 20 by 20 rectangle at (0, 0), the point
        // (6, 6) lies in both; its squared distances are 72 and 32, so the rectangle wins.
        if (d < best) {
            best = d;
            answer = r.id;
        }
    }
    return answer;
}
