#pragma once

#include <cstdint>

#include "Components/Base/OS/ktOSStopwatch.h"
#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Imaging/Gdiplus.h"

/// An off-screen DIB section that a window renders into before it is shown,
/// with the two outline drawings the canvas needs: the moving dashed
/// selection outline ("marching ants") and dashed guide lines.
///
/// The section is bottom-up, one plane, BI_RGB; 32 bits per pixel is what
/// the program asks for (the header is followed by the masks 0xFF0000,
/// 0xFF00, 0xFF). 1 bit (black and white), 4 bits (the 16 standard VGA
/// colours), 8 bits (a 3-3-2 colour cube) and 16 bits (5-5-5 bit fields)
/// are accepted too.
///
/// Owner: the window that renders into it. Threads: the UI thread only; the
/// marching-ants phase is process-wide and unguarded.
class ktDrawDib {
public:
    /// Creates the section; `bits` (optional) receives its pixel memory.
    /// When the section cannot be made an "Error" box says so and the
    /// object holds no bitmap.
    ktDrawDib(int bitsPerPixel, int width, int height, void** bits);
    ~ktDrawDib();
    ktDrawDib(const ktDrawDib&) = delete;
    ktDrawDib& operator=(const ktDrawDib&) = delete;

    /// Blit with GDI instead of DrawDib.
    void setNoDrawDib(bool value) { noDrawDib_ = value; }
    /// Time each blit and print its rate.
    void setMeasureRate(bool value) { measureRate_ = value; }
    /// Copies the rectangle (left, top, right, bottom; top-left origin) of
    /// the section to the same place in the context, through DrawDib or,
    /// with `setNoDrawDib`, a halftone StretchBlt at 1:1. Prints the rate
    /// when asked and "Drawing pixels FAILED!" on failure; answers success.
    bool draw(HDC dc, int left, int top, int right, int bottom);

    /// The closed polygon drawn aliased into the section: an opaque black
    /// pen of width 1, then over it an opaque white pen dashed 6 on, 6 off
    /// from the marching-ants phase. 32-bit sections only.
    void drawSmooth(HDC& dc, const Gdiplus::PointF* points, int count);
    /// The open polyline drawn aliased with an opaque black pen dashed 6 on,
    /// 6 off. 32-bit sections only.
    void drawSmoothOutline(HDC& dc, const Gdiplus::PointF* points, int count);

    /// The section's bounds in its own terms: left 0, top = height, right =
    /// width, bottom 0.
    RECT bounds() const;
    /// Prints the pixels of a 32-bit section to standard output as decimal
    /// words, one row per line, top row first.
    void printPixels() const;

    HBITMAP bitmap() const { return bitmap_; }
    const BITMAPINFO* info() const { return info_; }
    void* bits() const { return bits_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int bitsPerPixel() const { return bitsPerPixel_; }
    bool noDrawDib() const { return noDrawDib_; }
    bool measureRate() const { return measureRate_; }

    /// The dash offset of the selection outline: the canvas view advances
    /// it by 1 per tick and sets it back to 0 when it passes 11.
    static float marchingAntsPhase();
    static void setMarchingAntsPhase(float phase);

private:
    void drawWith(const Gdiplus::PointF* points, int count, bool closed, bool ants);

    HBITMAP bitmap_ = nullptr;
    BITMAPINFO* info_ = nullptr;
    HDRAWDIB drawDib_ = nullptr;
    void* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 0;
    bool noDrawDib_ = false;
    bool measureRate_ = false;
    bool ownsBitmap_ = true;
    ktOS::Stopwatch stopwatch_;
};
