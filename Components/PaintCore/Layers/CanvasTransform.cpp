/*
 * Maps points and boxes through a scale, a translation and a rotation about a centre. Points go
 * through the full transform, while boxes use only scale and translation and are rounded to whole
 * pixels. The mappings read cached inverse scales, sines and cosines, so update() has to run after
 * a change to the scale or rotation.
 */
#include "Components/PaintCore/Layers/CanvasTransform.h"

#include <cmath>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"

namespace {

bool unitScale(float a, float b) {
    return std::fabs(a - 1.0f) < 0.000001f && std::fabs(b - 1.0f) < 0.000001f;
}

} // namespace

void CanvasTransform::reset() {
    tx = ty = 0;
    sx = sy = 1;
    cx = cy = 0;
    rotation = 0;
    extra1 = extra2 = 0;
    update();
}

void CanvasTransform::update() {
    // A zero scale gets a zero inverse instead of a division by zero.
    invSx = sx == 0.0f ? 0.0f : float(1.0 / double(sx));
    invSy = sy == 0.0f ? 0.0f : float(1.0 / double(sy));
    const double theta = double(rotation) / 360.0 * 2.0 * M_PI;
    sinR = float(std::sin(theta));
    cosR = float(std::cos(theta));
    sinMinusR = float(std::sin(-theta));
    cosMinusR = float(std::cos(-theta));
}

void CanvasTransform::apply(float* x, float* y, int, bool noRotation) const {
    const bool unit = unitScale(sx, sy);
    // Taken from the angle alone: noRotation skips the turn below but keeps the offsets of the
    // rotated case.
    const bool rotated = rotation != 0.0f;
    float px = *x, py = *y;
    if (unit) {
        // Without rotation the centre is part of the offset: at scale 1, x 10 with cx 100 and tx 3
        // becomes 107. With rotation the point becomes 7 and is then turned about the centre.
        px = rotated ? px - tx : px + (cx - tx);
        py = rotated ? py - ty : py + (cy - ty);
    } else {
        px = rotated ? px * sx - tx : px * sx + (cx - tx);
        py = rotated ? py * sy - ty : py * sy + (cy - ty);
    }
    px -= cx;
    py -= cy;
    if (!noRotation && rotated) {
        const float rx = px * cosR - py * sinR;
        const float ry = px * sinR + py * cosR;
        px = rx;
        py = ry;
    }
    *x = px + cx;
    *y = py + cy;
}

void CanvasTransform::applyInverse(float* x, float* y, int, bool noRotation) const {
    const bool unit = unitScale(invSx, invSy);
    const bool rotated = rotation != 0.0f;
    float px = *x - cx, py = *y - cy;
    if (!noRotation && rotated) {
        const float rx = px * cosMinusR - py * sinMinusR;
        const float ry = px * sinMinusR + py * cosMinusR;
        px = rx;
        py = ry;
    }
    if (!unit) {
        if (rotated) {
            // In the rotated case the steps of apply() run backwards: the turn is already undone,
            // then the translation is added back, and the scale is divided out last.
            px = (px + cx + tx) * invSx;
            py = (py + cy + ty) * invSy;
        } else {
            px = (px - (cx - tx)) * invSx + cx;
            py = (py - (cy - ty)) * invSy + cy;
        }
    } else if (rotated) {
        px = px + cx + tx;
        py = py + cy + ty;
    } else {
        px = px + cx - (cx - tx) + cx;
        py = py + cy - (cy - ty) + cy;
    }
    *x = px;
    *y = py;
}

namespace {

// Position and size are rounded separately, so the far edge can shift: x 10.4 with width 10.4 ends
// at 20, not 21.
void storeRounded(ImageBox* box, float x, float y, float nx, float ny) {
    box->x = Pixel::roundHalfAway(x);
    box->y = Pixel::roundHalfAway(y);
    box->nx = Pixel::roundHalfAway(nx);
    box->ny = Pixel::roundHalfAway(ny);
}

} // namespace

void CanvasTransform::mapBox(ImageBox* box, int mode) const {
    float x = float(box->x), y = float(box->y), nx = float(box->nx), ny = float(box->ny);
    // Mode 2 scales only when shrinking, judged by sx for both axes; modes other than 0 and 2 just
    // translate.
    if (mode == 0 || (mode == 2 && sx < 1.0f)) {
        x *= sx;
        nx *= sx;
        y *= sy;
        ny *= sy;
    }
    storeRounded(box, x - tx, y - ty, nx, ny);
}

void CanvasTransform::unmapBox(ImageBox* box, int mode) const {
    // The translation is added before the inverse scale, the reverse of mapBox(). With sx 0.5 and
    // tx 3, x 10 and width 20 map to 2 and 10, and here (2 + 3) * 2 and 10 * 2 restore them.
    float x = float(box->x) + tx, y = float(box->y) + ty, nx = float(box->nx), ny = float(box->ny);
    if (mode == 0 || (mode == 2 && sx < 1.0f)) {
        x *= invSx;
        nx *= invSx;
        y *= invSy;
        ny *= invSy;
    }
    storeRounded(box, x, y, nx, ny);
}
