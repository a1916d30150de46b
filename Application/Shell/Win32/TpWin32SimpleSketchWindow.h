#pragma once

#include "Application/Shell/Win32/TpWin32PaintCoreWindow.h"

#include <memory>

class PaintParams;

/// `x` clamped to inLow .. inHigh, then mapped linearly onto outLow ..
/// outHigh (single precision). An empty or reversed input range answers
/// outLow.
float mapRange(float x, float inLow, float inHigh, float outLow, float outHigh);
/// mapRange(x, 0, 1, outLow, outHigh).
float mapUnit(float x, float outLow, float outHigh);

/// What the sketch pad needs of the program's brushes and main window,
/// filled by the program at start-up; an empty entry does nothing.
struct TpSketchPadHooks {
    /// The main window controller under which the pad is used (remembered
    /// when the mouse enters), or null.
    void* (*currentController)() = nullptr;
    /// Makes the controller's current brush preset current again.
    void (*restoreControllerBrush)(void* controller) = nullptr;
    /// Makes the program's built-in drawing (false) or erasing (true)
    /// brush parameter record current.
    void (*useBuiltInBrush)(bool erasing) = nullptr;
};

/// A writing pad on a paint-core panel: the pen draws with a fixed thin
/// black pen whose size and opacity follow the pressure, and its eraser
/// end erases. While the mouse is over the pad its stack is the current
/// one and the pad's pen is in force; on leaving, the stack and the paint
/// parameters that were in force before come back. It shows the brush
/// cursor, an empty one (as the "Show Brush Cursor" preference asks) or,
/// when drawing is disabled, the "not here" cursor.
///
/// Ownership: as `TpWin32PaintCoreWindow`; the cursors are shared.
/// Threads: UI thread.
class TpWin32SimpleSketchWindow : public TpWin32PaintCoreWindow {
public:
    TpWin32SimpleSketchWindow(int32_t viewWidth, int32_t viewHeight);
    ~TpWin32SimpleSketchWindow() override;

    void onMouseEnter() override;
    void onMouseLeave() override;
    void onEraserActive() override;
    void onEraserInactive() override;
    void onPenDown(const TpPenEvent& event) override;
    void onPenDrag(const TpPenEvent& event) override;
    void onPenUp(const TpPenEvent& event) override;

    /// The cursor for the state: "dont.cur" when drawing is disabled, else
    /// "empty.cur" when the preference is 0, or 2 while ink input runs,
    /// else "brush.cur".
    void updateCursor();
    /// Press-and-hold off for the window; ink input, or Wintab when ink
    /// does not start.
    void startTabletInput();

    void setDrawingEnabled(bool enabled) { drawingEnabled_ = enabled; }
    bool drawingEnabled() const { return drawingEnabled_; }
    bool eraserMode() const { return eraserMode_; }
    bool inkActive() const { return inkActive_; }
    /// The parameters kept while the mouse is over the pad, or null.
    const PaintParams* savedPaintParams() const { return savedPaintParams_.get(); }

    static TpSketchPadHooks& hooks();
    static const char16_t* className();

private:
    void applyPenSetup();
    void applyEraserSetup();
    HCURSOR cursor(HCURSOR& slot, const char16_t* name);

    void* controller_ = nullptr;
    int32_t& showBrushCursor_;
    HCURSOR brushCursor_ = nullptr;
    HCURSOR emptyCursor_ = nullptr;
    HCURSOR dontCursor_ = nullptr;
    std::unique_ptr<PaintParams> savedPaintParams_;
    bool drawingEnabled_ = true;
    bool eraserMode_ = false;
    bool inkActive_ = false;
};

/// A new pad at (x, y) of the given size in `parent`, visible and
/// bordered, with its tablet input started and its cursor shown. The
/// object is returned, owned by the caller, even when the window could not
/// be made.
TpWin32SimpleSketchWindow* createSimpleSketchWindow(int32_t x, int32_t y, int32_t width,
                                                    int32_t height, HWND parent);
