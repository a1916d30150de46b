#pragma once

#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/Win32/TpWinCanvasPainter.h"
#include "Application/Shell/Win32/TpWin32Window.h"

#include <cstdint>

class TpSketchViewController;

/// The canvas window: a child that fills its parent's client area and shows
/// the layer-stack view attached to it through a `TpWinCanvasPainter`
/// (OpenGL when the canvas may turn, DIBs otherwise). The pointer goes to
/// the view controller: presses, drags and releases (the window holds the
/// capture from the press to the release), moves, the right button, the
/// hover after 500 ms, the leave and the pen's eraser end; its own scroll
/// bars move the view.
///
/// Ownership: the platform view controller owns it; the attached view is
/// not owned (it detaches itself when it goes). Threads: UI thread.
class TpWin32SketchView : public TpWin32Window, public TpLayerStackView::Window {
public:
    /// The class of the canvas window.
    static const char16_t* className();

    explicit TpWin32SketchView(TpSketchViewController* controller);
    ~TpWin32SketchView() override;

    /// Makes the window over the parent's whole client area; with `openGL`
    /// the painter gets a context (the DIB path when that fails). False
    /// when the window cannot be made.
    bool build(HWND parent, bool openGL);

    /// Starts the tablet source of the window: pointer input when it
    /// starts, else Wintab and then ink ("KLV_USE_MSINK": ink before
    /// Wintab). False when none starts (the mouse stays).
    bool startTabletInput();

    TpWinCanvasPainter& painter() { return painter_; }
    /// The view shown, or null.
    TpLayerStackView* view() const { return view_; }
    /// Whether the last paint went through OpenGL.
    bool lastPaintUsedGL() const { return lastPaintGL_; }

    // TpLayerStackView::Window
    int32_t clientWidth() const override;
    int32_t clientHeight() const override;
    void invalidateViewBox(const ImageBox& box, bool updateNow) override;
    void attachView(TpLayerStackView* view) override;

    // TpWin32Window
    void onPaint() override;
    void onSize(int32_t width, int32_t height) override;
    void onParentSize(int32_t width, int32_t height) override;
    void onPenDown(const TpPenEvent& event) override;
    void onPenDrag(const TpPenEvent& event) override;
    void onMouseMove(const TpPenEvent& event) override;
    void onPenUp(const TpPenEvent& event) override;
    void onMouseHover() override;
    void onMouseLeave() override;
    /// The pen's eraser end and its tip end: the view controller's flip.
    void onEraserActive() override;
    void onEraserInactive() override;
    void onRightButtonDown(LPARAM lParam, WPARAM wParam) override;
    void onScroll(const TpScrollRequest& request) override;
    void onMouseWheel(LPARAM lParam, WPARAM wParam) override;
    bool onSetCursor() override;
    void onDestroy() override;
    uint32_t hoverTime() override { return 500; }

    /// The cursor shown over the canvas (null: the arrow).
    void setCanvasCursor(HCURSOR cursor);

private:
    TpSketchViewController* controller_;
    TpLayerStackView* view_ = nullptr;
    TpWinCanvasPainter painter_;
    HCURSOR cursor_ = nullptr;
    bool lastPaintGL_ = false;
};
