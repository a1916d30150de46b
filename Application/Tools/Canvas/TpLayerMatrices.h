#pragma once

#include "Application/Actions/TpAffineMatrix.h"

struct CanvasTransform;

/// The matrices of the layer transform: turns and scalings about a point,
/// their product, and the matrix taken apart into the paint core's view
/// transform record. Angles are degrees, counter-clockwise with y up.
/// Threads: any (plain values).
namespace TpLayerMatrices {

/// The turn by `degrees` about (cx, cy).
TpAffineMatrix rotationAbout(float cx, float cy, float degrees);
/// The scaling by (sx, sy) about (cx, cy).
TpAffineMatrix scalingAbout(float cx, float cy, float sx, float sy);
/// a x b: b is applied first.
TpAffineMatrix product(const TpAffineMatrix& a, const TpAffineMatrix& b);
/// The offset (tx, ty), the scales (the lengths of the two columns) and
/// the turn in degrees, with the centre at (0, 0); updated.
CanvasTransform decompose(const TpAffineMatrix& m);

} // namespace TpLayerMatrices
