#pragma once

#include <cstdint>
#include <vector>

#include <cairo.h>

#include "Components/Platform/GDI/GdiPrivate.h"
#include "Components/Platform/Imaging/GdiplusPrivate.h"

/// The drawing surface's access to pixels: what a Graphics draws into and
/// one cairo drawing over it.
namespace Gdiplus::Drawing {

/// A rectangle of device pixels, [x0, x1) x [y0, y1), in a context's device
/// coordinates or a bitmap's pixels.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return !(x0 < x1 && y0 < y1); }
};

/// An upper bound of how much a transform stretches a length.
double stretchOf(const REAL world[6]);

/// The box that points take through a transform, grown by `margin`
/// device pixels on every side.
Box boxOf(const REAL world[6], const PointF* points, INT count, double margin);
Box boxOfRect(const REAL world[6], const RectF& rect, double margin);

/// A Graphics' target: a bitmap or a device context.
struct Target {
    ImageData* image = nullptr;
    HDC dc = nullptr;
};

/// One drawing through cairo on a target. Premultiplied 32-bit pixels (a
/// context's, a PARGB bitmap's) are drawn in place, bottom-up memory
/// through a flipped matrix; bitmaps in other formats through a copy of
/// the box that goes back pixel by pixel where it changed. The drawing is
/// clipped to the box and to the context's clip; a context shows what was
/// drawn when the drawing ends.
class CairoDrawing {
public:
    CairoDrawing(const Target& target, const Box& box);
    ~CairoDrawing();
    CairoDrawing(const CairoDrawing&) = delete;
    CairoDrawing& operator=(const CairoDrawing&) = delete;

    /// Ok, or why the target cannot be drawn into.
    Status status() const { return status_; }
    /// Null when nothing of the box is visible (nothing to draw).
    cairo_t* cr() const { return cr_; }
    /// User space = the world transform over device pixels, with pixel
    /// centres on whole coordinates when `centres` (shapes, text) and on
    /// halves otherwise (images).
    void setWorld(const REAL world[6], bool centres);

private:
    Status status_ = Ok;
    cairo_t* cr_ = nullptr;
    cairo_surface_t* surface_ = nullptr;
    cairo_matrix_t device_{};
    bool upsideDown_ = false;
    ImageData* image_ = nullptr;
    PlatGdi::Target gdi_;
    bool onDc_ = false;
    // The touched box in target pixels.
    int bx0_ = 0, by0_ = 0, bx1_ = 0, by1_ = 0;
    // A copy drawn on for bitmaps that are not premultiplied, and the
    // pixels as they were.
    std::vector<uint32_t> scratch_;
    std::vector<uint32_t> before_;
};

/// The pixels of an image as a premultiplied cairo surface: the image's
/// own memory when it is premultiplied with rows going down, a converted
/// copy otherwise (kept in `copy`). Null when the surface cannot be made.
cairo_surface_t* imageSurface(const ImageData& image, std::vector<uint32_t>& copy);

} // namespace Gdiplus::Drawing
