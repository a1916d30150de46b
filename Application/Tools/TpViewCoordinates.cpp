/*
 * Maps points and boxes between canvas and view by asking the paint manager for the current
 * stack's transform on each call, so nothing is cached here. The integer and box versions work in
 * floats through currentStackToView and truncate only at the end.
 */
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ImageBox.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kCurrentStack = PaintManager::kCurrent;

int truncated(float value) {
    return static_cast<int>(value);
}

} // namespace

void currentStackToView(float& x, float& y) {
    thePaintManager().stackToView(&x, &y, kCurrentStack);
}

void viewToCurrentStack(float& x, float& y) {
    thePaintManager().viewToStack(&x, &y, kCurrentStack);
}

void currentStackToViewInt(int& x, int& y) {
    float fx = static_cast<float>(x);
    float fy = static_cast<float>(y);
    currentStackToView(fx, fy);
    x = truncated(fx);
    y = truncated(fy);
}

void currentStackToViewFromOrigin(float& x, float& y) {
    PaintManager& manager = thePaintManager();
    const CanvasTransform* current = manager.getStackTransform(kCurrentStack);
    // Without a transform the point is left as it came, before the origin is added.
    if (!current)
        return;
    const CanvasTransform transform = *current;
    int32_t originX = 0, originY = 0;
    manager.getStackOrigin(&originX, &originY, kCurrentStack);
    x += static_cast<float>(originX);
    y += static_cast<float>(originY);
    transform.apply(&x, &y);
}

void currentStackBoxToView(ImageBox& box) {
    const float left = static_cast<float>(box.x);
    const float bottom = static_cast<float>(box.y);
    // Edges are the last pixels inside the box: x 10 with nx 5 gives 10 and 14, and the +1 after
    // mapping restores a width of 5 at unit scale.
    const float right = static_cast<float>(box.x + box.nx - 1);
    const float top = static_cast<float>(box.y + box.ny - 1);
    float ax = left, ay = bottom, bx = right, by = top;
    const CanvasTransform* transform = thePaintManager().getStackTransform(kCurrentStack);
    if (!transform || transform->rotation == 0.0f) {
        currentStackToView(ax, ay);
        currentStackToView(bx, by);
    } else {
        // Once turned, opposite corners no longer bound the box, so all four are mapped and their
        // extremes taken.
        float xs[4] = {left, left, right, right};
        float ys[4] = {bottom, top, top, bottom};
        for (int i = 0; i < 4; ++i)
            currentStackToView(xs[i], ys[i]);
        ax = *std::min_element(xs, xs + 4);
        bx = *std::max_element(xs, xs + 4);
        ay = *std::min_element(ys, ys + 4);
        by = *std::max_element(ys, ys + 4);
    }
    box = ImageBox(truncated(ax), truncated(ay), 0, truncated(bx - ax + 1.0f),
                   truncated(by - ay + 1.0f), 1);
}

void rotatePointAbout(float* point, float angle, float cx, float cy) {
    if (angle == 0.0f)
        return;
    // The negated angle makes positive turns clockwise: (1, 0) about the origin by 90 gives s =
    // -1, c = 0 and lands on (0, -1).
    const double radians = -static_cast<double>(angle) * 0.01745329251994;
    const float s = static_cast<float>(std::sin(radians));
    const float c = static_cast<float>(std::cos(radians));
    // Both offsets are taken before point is written, as y also needs the old x.
    const float dx = point[0] - cx;
    const float dy = point[1] - cy;
    point[0] = cx + dx * c - dy * s;
    point[1] = cy + dx * s + dy * c;
}
