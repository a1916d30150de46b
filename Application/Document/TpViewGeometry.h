#pragma once

#include "Components/PaintCore/Memory/ImageBox.h"

#include <cstdint>

struct CanvasTransform;

/// The arithmetic of the canvas view, kept apart from the windows and the
/// paint core so it can be checked on its own: how a view setting goes into
/// a stack's transform, how the canvas is fitted and centred, and how
/// coordinates are rounded between the screen and the view.
///
/// The transform maps a canvas point p to the view as
/// R(rotation) x ((p x zoom - offset) - centre) + centre, y upward; the
/// offset is the canvas point under the view's origin, times the zoom.
namespace TpViewGeometry {

/// Turns smaller than this (degrees) count as no change of the turn; a turn
/// within it of 0 counts as unturned.
inline constexpr float kRotationTolerance = 0.01f;

/// The view setting: when the rotation differs from the transform's by at
/// least the tolerance, the transform takes it, with the centre (0, 0) when
/// the rotation lies within the tolerance of 0 and the given centre
/// otherwise, and is updated; then the offsets and the zoom (both scales)
/// are stored and the transform is updated again. A turn below the
/// tolerance keeps the transform's rotation and centre.
void applyViewSetting(CanvasTransform& transform, float zoom, float offsetX, float offsetY,
                      float rotation, float centreX, float centreY,
                      float tolerance = kRotationTolerance);

/// Zoom and offsets that show a canvas box (x, y, width, height in the
/// coordinates the transform maps) in a view.
struct Placement {
    float zoom = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

/// The box at that zoom with its centre on the view's centre; offsets are
/// whole pixels (the half pixel of an odd difference goes toward zero).
Placement centred(float zoom, float x, float y, float width, float height, int32_t viewWidth,
                  int32_t viewHeight);
/// The largest zoom at which the box, turned by `rotation` degrees, fits
/// the view, times `margin` (0.99 leaves a hundredth of the view free),
/// centred. An empty box or view gives zoom 1, centred.
Placement fitted(float x, float y, float width, float height, float rotation, int32_t viewWidth,
                 int32_t viewHeight, float margin);

/// The box that covers a box (view pixels) once it is turned by `degrees`
/// counter-clockwise about (centreX, centreY), grown by a pixel on every
/// side for the rounding of the turn. Unturned, the box itself.
ImageBox turnedBox(const ImageBox& box, float degrees, float centreX, float centreY);

/// Keeps a zoom in [0.05, 30] with four decimals (toward zero), and snaps
/// a zoom within 0.001 of 1 to exactly 1 (100 %). NaN gives 1. The clamp
/// comes before the decimals are cut so that the product never leaves the
/// range of a whole number, however long a zoom drag runs.
void clampZoomScale(float& scale);

/// Half away from zero, as whole numbers.
int32_t roundHalfAway(float value);

/// The scale of labels and pictures on the view: the view's width over
/// its backing width (the same here). Never above 1; a view without width
/// gives 1.
float displayScale(int32_t viewWidth, int32_t backingWidth);

} // namespace TpViewGeometry
