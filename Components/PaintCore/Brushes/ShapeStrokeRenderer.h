#pragma once

#include "Components/PaintCore/Brushes/ShapeRenderer.h"

/// Strokes a shape's curve the way a brush would: each B-spline of the
/// curve, sampled into points by the host, becomes a stroke of its own
/// (the stamp spacing restarts at every B-spline) of round stamps with the
/// parameters' radius, profile, opacity, aspect, rotation and spacing,
/// stamped into a private coverage mask; the mask then paints the stroke's
/// colour image onto the target. Strokes are never inverted.
/// Threads: the paint core's thread (it sets the process-wide stroke
/// variation to none while it stamps).
class ShapeStrokeRenderer : public ShapeRenderer {
public:
    ShapeStrokeRenderer() = default;
    /// The base copy: the dirty flag and the shared mask.
    ShapeStrokeRenderer(const ShapeStrokeRenderer& other) = default;

    /// The host's box of the stroke curve grown by the stamp reach: with
    /// m = trunc(radius + 1), from (min - 2 - m) to (max + 4 + 2m) in each
    /// axis; the zero box without a shape, parameters, a curve or a host
    /// box.
    ImageBox* getBounds(ImageBox* out, Shape* shape) override;
    /// When dirty and the shape has a stroke curve: a new mask, holding the
    /// stamps along every B-spline when the stroke is on, empty otherwise.
    /// Stamps outside the clip box (8192 pixels square from -4096 when the
    /// parameters do not clip) are not painted.
    void buildMask(Shape* shape) override;
    /// Paints the stroke's colour image through the mask onto the target.
    void apply(PaintOps* target, Shape* shape) override;
};
