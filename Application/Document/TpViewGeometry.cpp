/*
 * Works out zooms, offsets and turns of the canvas view from plain numbers, keeping no state
 * between calls. Fitting picks a zoom from the turned size and leaves the offsets to centring, so
 * both yield whole-pixel offsets.
 */
#include "Application/Document/TpViewGeometry.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"

#include <algorithm>
#include <cmath>

namespace TpViewGeometry {

void applyViewSetting(CanvasTransform& t, float zoom, float offsetX, float offsetY, float rotation,
                      float centreX, float centreY, float tolerance) {
    // The stored rotation is the reference, so small steps add up: from 0, a request of 0.005 is
    // ignored but a later 0.012 is taken. A new centre given with an unchanged rotation is ignored
    // too.
    if (std::fabs(rotation - t.rotation) >= tolerance) {
        t.rotation = rotation;
        // An unturned view keeps its centre at the origin: only then are the
        // transform's unturned forward and backward mappings inverse to each
        // other.
        if (std::fabs(rotation) < tolerance) {
            t.cx = 0.0f;
            t.cy = 0.0f;
        } else {
            t.cx = centreX;
            t.cy = centreY;
        }
        t.update();
    }
    t.tx = offsetX;
    t.ty = offsetY;
    t.sx = zoom;
    t.sy = zoom;
    t.update();
}

Placement centred(float zoom, float x, float y, float width, float height, int32_t viewWidth,
                  int32_t viewHeight) {
    Placement p;
    p.zoom = zoom;
    // For x 0, width 101, zoom 1 and a view of 200 this is -49.5, cut to -49.
    p.offsetX = std::trunc(x * zoom + (width * zoom - float(viewWidth)) / 2.0f);
    p.offsetY = std::trunc(y * zoom + (height * zoom - float(viewHeight)) / 2.0f);
    return p;
}

Placement fitted(float x, float y, float width, float height, float rotation, int32_t viewWidth,
                 int32_t viewHeight, float margin) {
    // The negated comparisons also catch a NaN size.
    if (!(width > 0.0f) || !(height > 0.0f) || viewWidth <= 0 || viewHeight <= 0)
        return centred(1.0f, x, y, width, height, viewWidth, viewHeight);
    const double a = double(rotation) * 3.14159265358979323846 / 180.0;
    const double c = std::fabs(std::cos(a));
    const double s = std::fabs(std::sin(a));
    const double turnedWidth = width * c + height * s;
    const double turnedHeight = width * s + height * c;
    // A 200 by 100 box turned 90 degrees measures 100 by 200; a 400 by 400 view with margin 0.99
    // gives min(4, 2) x 0.99 = 1.98.
    const double zoom =
        std::min(double(viewWidth) / turnedWidth, double(viewHeight) / turnedHeight) * margin;
    // The unturned size goes in, since a turn about the view's centre leaves the box's centre in
    // place.
    return centred(float(zoom), x, y, width, height, viewWidth, viewHeight);
}

ImageBox turnedBox(const ImageBox& box, float degrees, float centreX, float centreY) {
    if (degrees == 0.0f || box.isEmpty())
        return box;
    const double a = double(degrees) * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    const double xs[2] = {double(box.x), double(box.x) + box.nx};
    const double ys[2] = {double(box.y), double(box.y) + box.ny};
    for (double x : xs)
        for (double y : ys) {
            const double dx = x - centreX;
            const double dy = y - centreY;
            const double tx = centreX + dx * c - dy * s;
            const double ty = centreY + dx * s + dy * c;
            minX = std::min(minX, tx);
            maxX = std::max(maxX, tx);
            minY = std::min(minY, ty);
            maxY = std::max(maxY, ty);
        }
    // Extents of -2.3 to 7.2 give x = -4 and nx = 9 + 4 = 13.
    ImageBox out(int32_t(std::floor(minX)) - 1, int32_t(std::floor(minY)) - 1, box.z, 0, 0, box.nz);
    out.nx = int32_t(std::ceil(maxX)) + 1 - out.x;
    out.ny = int32_t(std::ceil(maxY)) + 1 - out.y;
    return out;
}

void clampZoomScale(float& scale) {
    // NaN fails every comparison and would pass through the clamps.
    if (std::isnan(scale)) {
        scale = 1.0f;
        return;
    }
    scale = std::clamp(scale, 0.05f, 30.0f);
    scale = float(std::trunc(double(scale) * 10000.0) * 0.0001);
    scale = std::clamp(scale, 0.05f, 30.0f);
    if (scale > 0.999f && scale < 1.001f)
        scale = 1.0f;
}

int32_t roundHalfAway(float value) {
    // The conversion cuts toward zero, so negatives round their magnitude: -2.5 gives -int(3.0) =
    // -3.
    return value > 0.0f ? int32_t(value + 0.5f) : -int32_t(0.5f - value);
}

float displayScale(int32_t viewWidth, int32_t backingWidth) {
    // A view without width would give 0 / 0: its labels keep their size.
    if (viewWidth <= 0 || backingWidth <= 0)
        return 1.0f;
    const float scale = float(viewWidth) / float(backingWidth);
    return scale > 1.0f ? 1.0f : scale;
}

} // namespace TpViewGeometry
