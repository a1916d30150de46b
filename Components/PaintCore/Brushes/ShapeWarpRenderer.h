#pragma once

#include "Components/PaintCore/Brushes/ShapeRenderer.h"

/// Warps the pixels of a warp shape's layer: the host matches points of the
/// shape's edited stroke curve with points of its rest curve, a WarpSpline
/// is fitted through the pairs, and the target's image is drawn through it
/// over the region the lattice covers (within the canvas), so that the
/// image follows the curve's edit. With the warp grid shown, a grid is
/// drawn into the image first and warped with it. Holds no mask; made on
/// the fly whenever a warp shape renders or is asked for its box.
/// Threads: the paint core's thread.
class ShapeWarpRenderer : public ShapeRenderer {
public:
    /// The whole canvas box while the grid is shown; otherwise the box the
    /// lattice over the matched points covers, cut to start inside the
    /// canvas and to be no larger than it; the zero box without points.
    ImageBox* getBounds(ImageBox* out, Shape* shape) override;
    /// Warps the target's image; nothing without a target, a shape or
    /// matched points.
    void render(PaintOps* target, Shape* shape) override;

    /// The lattice spacing for the density and the canvas sides: density x
    /// 0.0025 x the longer side, at least 5 pixels.
    static float latticeSpacing(float warpDensity, int32_t width, int32_t height);
};
