/*
 * Moves, scales and turns four float corners in place, and derives bounds from them. The bounds
 * keep the corner order of fromRect, with the minimum in corner 0 and the maximum in corner 2;
 * pixelBounds reads just these two.
 */
#include "Components/PaintCore/Memory/ktQuad.h"

#include <algorithm>
#include <cmath>

ktQuad::ktQuad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    p[0] = {x0, y0};
    p[1] = {x1, y1};
    p[2] = {x2, y2};
    p[3] = {x3, y3};
}

ktQuad ktQuad::fromRect(float x, float y, float width, float height) {
    return ktQuad(x, y, x, y + height, x + width, y + height, x + width, y);
}

void ktQuad::translate(float dx, float dy) {
    for (Corner& c : p) {
        c.x += dx;
        c.y += dy;
    }
}

void ktQuad::scale(float sx, float sy) {
    for (Corner& c : p) {
        c.x *= sx;
        c.y *= sy;
    }
}

void ktQuad::rotate(float degrees) {
    const double radians = double(degrees) * 0.017453292942065223;
    const double s = std::sin(radians), co = std::cos(radians);
    for (Corner& c : p) {
        // Both old coordinates are saved first, because c.x is overwritten before c.y is computed
        // from it.
        const double x = c.x, y = c.y;
        c.x = float(x * co - y * s);
        c.y = float(x * s + y * co);
    }
}

ktQuad ktQuad::boundingQuad() const {
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Corner& c : p) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return ktQuad(minX, minY, minX, maxY, maxX, maxY, maxX, minY);
}

ImageBox* ktQuad::pixelBounds(ImageBox* out) const {
    const ktQuad b = boundingQuad();
    // Rounding outward covers partly touched pixels: x from 1.2 to 3.5 gives 1 to 4, a width of 3.
    const int32_t x0 = int32_t(std::floor(b.p[0].x));
    const int32_t y0 = int32_t(std::floor(b.p[0].y));
    const int32_t x1 = int32_t(std::ceil(b.p[2].x));
    const int32_t y1 = int32_t(std::ceil(b.p[2].y));
    *out = ImageBox(x0, y0, 0, x1 - x0, y1 - y0, 1);
    return out;
}

ImageBox ktQuad::integerBox() const {
    ImageBox box;
    pixelBounds(&box);
    return box;
}

bool ktQuad::isParallelogram() const {
    // Compares the edge from corner 1 to 2 with the edge from 0 to 3; when these vectors match,
    // the other two edges match as well.
    const float dx = p[2].x - p[1].x + p[0].x - p[3].x;
    const float dy = p[2].y - p[1].y + p[0].y - p[3].y;
    return std::fabs(dx) < 1e-9 && std::fabs(dy) < 1e-9;
}
