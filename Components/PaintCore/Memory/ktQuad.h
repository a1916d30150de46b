#pragma once

#include "Components/PaintCore/Memory/ImageBox.h"

/// Four corners in order, float coordinates: the target of warps and the
/// footprint of rotated rectangles. A plain value.
struct ktQuad {
    struct Corner {
        float x = 0;
        float y = 0;
    };
    Corner p[4];

    ktQuad() = default;
    ktQuad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);

    /// The corners of the rectangle: (x, y), (x, y + height), (x + width,
    /// y + height), (x + width, y).
    static ktQuad fromRect(float x, float y, float width, float height);

    void translate(float dx, float dy);
    void scale(float sx, float sy);
    /// Turns every corner about the origin (sine and cosine in double
    /// precision, results stored as float).
    void rotate(float degrees);
    /// Axis-aligned bounds as corners (minX, minY), (minX, maxY), (maxX,
    /// maxY), (maxX, minY).
    ktQuad boundingQuad() const;
    /// The bounds as whole pixels: floor of the minimum to ceiling of the
    /// maximum, z 0 and depth 1.
    ImageBox* pixelBounds(ImageBox* out) const;
    /// The same box by value.
    ImageBox integerBox() const;
    /// True when opposite sides are parallel and equal (within 1e-9).
    bool isParallelogram() const;
};
