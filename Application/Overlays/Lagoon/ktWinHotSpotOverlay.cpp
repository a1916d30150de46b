/*
 * Draws a hot spot's circle into a new picture on each call of image(), so nothing is cached and
 * the caller holds the result. A negative radius counts as 0, which gives a single red pixel in a
 * 2 x 2 picture.
 */
#include "Application/Overlays/Lagoon/ktWinHotSpotOverlay.h"

#include <cstdint>

ktWinHotSpotOverlay::ktWinHotSpotOverlay(int32_t x, int32_t y, int32_t radius)
    : ktHotSpotOverlay(x, y, radius) {}

ktWinHotSpotOverlay* ktWinHotSpotOverlay::create(int32_t x, int32_t y, int32_t radius) {
    return new ktWinHotSpotOverlay(x, y, radius);
}

ilImageRef ktWinHotSpotOverlay::image() {
    const int32_t r = radius_ < 0 ? 0 : radius_;
    const int32_t side = 2 * r + 2;
    ilImageRef picture = newPicture(side, side);
    auto* pixels = reinterpret_cast<uint32_t*>(pixelsOf(picture.get()));
    if (!pixels)
        return picture;
    // Opaque red in the display byte order (alpha high, red next).
    constexpr uint32_t kRed = 0xFFFF0000u;
    auto plot = [&](int32_t x, int32_t y) {
        if (x >= 0 && y >= 0 && x < side && y < side)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)] =
                kRed;
    };
    // Midpoint circle about (r, r): one pixel wide, closed, through 0 and
    // 2r on both axes.
    int32_t x = r;
    int32_t y = 0;
    // The error's sign tells whether the next step stays on this column. For r = 20 it starts at
    // -19, and the first step adds 3, giving -16 with x still 20.
    int32_t error = 1 - r;
    while (x >= y) {
        // One computed eighth of the circle is mirrored into all eight, so the loop can stop at
        // the diagonal.
        plot(r + x, r + y);
        plot(r - x, r + y);
        plot(r + x, r - y);
        plot(r - x, r - y);
        plot(r + y, r + x);
        plot(r - y, r + x);
        plot(r + y, r - x);
        plot(r - y, r - x);
        ++y;
        if (error < 0) {
            error += 2 * y + 1;
        } else {
            --x;
            error += 2 * (y - x) + 1;
        }
    }
    return picture;
}
