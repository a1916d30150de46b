#pragma once

#include "Application/Document/TpCanvasFrame.h"

#include "Components/Platform/Base/Base.h"
#include "Components/Platform/GDI/DibTypes.h"

#include <cstdint>
#include <memory>

/// Draws the frames of one canvas window. Two paths:
///
/// - OpenGL, when `attachGL` gave the window a context: the canvas is drawn
///   with glDrawPixels, or, on a turned view, as textured tiles turned about
///   the view's centre; the pictures and lines above it follow; only the
///   changed rectangle is presented (`platPresentRect`). Every paint runs
///   inside `platGlGuardedCall`: when the driver faults the process records
///   it (`TpGLDriverCheck::crashedInDriver`), OpenGL is not used again, and
///   the same frame and every later one take the DIB path.
/// - DIB: the canvas goes into an off-screen 32-bit DIB section, the
///   pictures are blended over it with AlphaBlend, lines are drawn into its
///   pixels, and the changed rectangle is blitted to the window. The DIB
///   path cannot turn the canvas: it shows the view unturned.
///
/// With the environment variable "KLV_FPS" set, a line with the frame rate
/// of the last paints is drawn in the top-left corner.
///
/// Ownership: owned by the canvas window; it owns its OpenGL context, its
/// tile textures and its off-screen DIB.
/// Threads: UI thread.
class TpWinCanvasPainter {
public:
    TpWinCanvasPainter();
    ~TpWinCanvasPainter();
    TpWinCanvasPainter(const TpWinCanvasPainter&) = delete;
    TpWinCanvasPainter& operator=(const TpWinCanvasPainter&) = delete;

    /// Gives the window an OpenGL context: its pixel format through
    /// `pixelFormat` (null: the program's own request), a context made
    /// current, and the view set up for the client size. False (and the
    /// DIB path from then on) when a step fails or the driver is not to be
    /// used.
    bool attachGL(HWND window, bool (*pixelFormat)(HDC dc) = nullptr);
    /// Releases the context (the window is about to go).
    void detachGL();
    bool hasGL() const;
    /// The view's client size changed.
    void resize(int32_t width, int32_t height);

    /// Draws the frame into the window; `dc` is the paint context of the
    /// DIB path (null: the window's own). True when OpenGL drew it.
    bool paint(HWND window, HDC dc, const TpCanvasFrame& frame);

    /// Test hook: the next OpenGL paint faults inside its guarded call, as
    /// a broken driver would.
    static void faultNextGLPaintForTesting();

private:
    struct State;
    std::unique_ptr<State> state_;
};
