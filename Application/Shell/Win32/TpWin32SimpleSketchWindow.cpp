/*
 * Turns pen events into strokes on a small pad with its own layer stack. The paint parameters and
 * the current stack belong to the shared manager, so entering the pad saves the parameters,
 * selects the pad's stack and applies the pen or eraser set-up, and leaving puts both back.
 * Strokes are built from down, drag and up events, with pressure mapped into the ranges that the
 * set-up stored. Tablet input starts only after the window exists, since it needs the handle.
 */
#include "Application/Shell/Win32/TpWin32SimpleSketchWindow.h"

#include "Application/Shell/Win32/TpInputDevice.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"

namespace {

constexpr char16_t kClass[] = u"TpWin32SimpleSketchWindow";

} // namespace

float mapRange(float x, float inLow, float inHigh, float outLow, float outHigh) {
    // Written as a negation so that a NaN bound is caught as well as an empty or reversed range;
    // the division below then has a positive divisor.
    if (!(inHigh > inLow))
        return outLow;
    if (x < inLow)
        x = inLow;
    else if (x > inHigh)
        x = inHigh;
    // With x 0.5 in the range 0 to 1 and the outputs 1.1 to 1.4 this gives 1.1 + 0.5 * 0.3 = 1.25.
    // The output range may run downwards.
    return outLow + (x - inLow) * (1.0f / (inHigh - inLow)) * (outHigh - outLow);
}

float mapUnit(float x, float outLow, float outHigh) {
    return mapRange(x, 0.0f, 1.0f, outLow, outHigh);
}

// One set of hooks serves all pads; the callers here test a hook before they use it, so it may be
// left unset.
TpSketchPadHooks& TpWin32SimpleSketchWindow::hooks() {
    static TpSketchPadHooks h;
    return h;
}

const char16_t* TpWin32SimpleSketchWindow::className() {
    return kClass;
}

TpWin32SimpleSketchWindow::TpWin32SimpleSketchWindow(int32_t viewWidth, int32_t viewHeight)
    : TpWin32PaintCoreWindow(viewWidth, viewHeight),
      showBrushCursor_(userPreferenceInt(u"Show Brush Cursor", 2)) {}

TpWin32SimpleSketchWindow::~TpWin32SimpleSketchWindow() {
    for (HCURSOR* slot : {&brushCursor_, &emptyCursor_, &dontCursor_}) {
        if (*slot)
            DestroyCursor(*slot);
        *slot = nullptr;
    }
}

// Loads the cursor on first use and keeps it in the slot. After a failed load the slot stays null,
// so the next call tries again.
HCURSOR TpWin32SimpleSketchWindow::cursor(HCURSOR& slot, const char16_t* name) {
    if (!slot) {
        if (ktWinResourceManager* resources = ktWinResourceManager::fromInstance())
            slot = resources->loadCursor(name);
    }
    return slot;
}

// Disabled drawing wins over the preference. After that, 0 hides the brush cursor, 2 hides it only
// while ink input is active, and other values show it.
void TpWin32SimpleSketchWindow::updateCursor() {
    HCURSOR c;
    if (!drawingEnabled_)
        c = cursor(dontCursor_, u"dont.cur");
    else if (showBrushCursor_ == 0 || (showBrushCursor_ == 2 && inkActive_))
        c = cursor(emptyCursor_, u"empty.cur");
    else
        c = cursor(brushCursor_, u"brush.cur");
    SetCursor(c);
}

void TpWin32SimpleSketchWindow::startTabletInput() {
    setTabletPenServiceProperty(hwnd_, false, false);
    // Wintab is only the fallback for when ink does not start. The result also decides the cursor,
    // so `updateCursor` has to run after this.
    inkActive_ = inkInput().start();
    if (!inkActive_)
        wintabInput().start();
}

void TpWin32SimpleSketchWindow::applyPenSetup() {
    if (hooks().useBuiltInBrush)
        hooks().useBuiltInBrush(false);
    PaintManager& manager = thePaintManager();
    // Read after the brush hook has run, so the edited copy starts from whatever the hook left in
    // the parameters.
    PaintParams params = *manager.getPaintParams();
    params.color = ktColor(0.0f, 0.0f, 0.0f, 1.0f);
    params.radiusMin = 1.1f;
    params.radiusMax = 1.4f;
    params.opacityMin = 0.05f;
    params.opacityMax = 0.4f;
    manager.setPaintParams(params, true);
}

void TpWin32SimpleSketchWindow::applyEraserSetup() {
    if (hooks().useBuiltInBrush)
        hooks().useBuiltInBrush(true);
    PaintManager& manager = thePaintManager();
    PaintParams params = *manager.getPaintParams();
    // Only the colour changes, to zero in all four channels; the radius and opacity ranges stay as
    // they were.
    params.color = ktColor(0.0f, 0.0f, 0.0f, 0.0f);
    manager.setPaintParams(params, true);
}

void TpWin32SimpleSketchWindow::onMouseEnter() {
    PaintManager& manager = thePaintManager();
    manager.setCurrentStack(ownStack_);
    controller_ = hooks().currentController ? hooks().currentController() : nullptr;
    // Must be saved before the set-up below overwrites the shared parameters.
    savedPaintParams_ = std::make_unique<PaintParams>(*manager.getPaintParams());
    if (eraserMode_)
        applyEraserSetup();
    else
        applyPenSetup();
    updateCursor();
    SetFocus(hwnd_);
}

void TpWin32SimpleSketchWindow::onMouseLeave() {
    PaintManager& manager = thePaintManager();
    manager.setCurrentStack(previousStack_);
    // The controller's brush is restored first and the saved parameters second, so the saved
    // values have the last word.
    if (controller_ && hooks().restoreControllerBrush)
        hooks().restoreControllerBrush(controller_);
    if (savedPaintParams_) {
        manager.setPaintParams(*savedPaintParams_, true);
        // Dropping the copy keeps a second leave without an enter from writing old parameters
        // again.
        savedPaintParams_.reset();
    }
}

void TpWin32SimpleSketchWindow::onEraserActive() {
    // Remembered so that the next mouse enter picks the eraser set-up again.
    eraserMode_ = true;
    applyEraserSetup();
}

void TpWin32SimpleSketchWindow::onEraserInactive() {
    eraserMode_ = false;
    applyPenSetup();
}

void TpWin32SimpleSketchWindow::onPenDown(const TpPenEvent&) {
    PaintManager& manager = thePaintManager();
    // A second pen-down during a stroke is ignored, so a stroke is not begun twice.
    if (manager.isStrokeActive() || !drawingEnabled_)
        return;
    manager.setBusy();
    manager.beginStroke();
}

void TpWin32SimpleSketchWindow::onPenDrag(const TpPenEvent& event) {
    PaintManager& manager = thePaintManager();
    if (!manager.isStrokeActive() || !drawingEnabled_)
        return;
    const PaintParams params = *manager.getPaintParams();
    const float p = event.getPressure();
    // With the pen set-up, a pressure of 0.5 gives a radius of 1.25 and an opacity of 0.225;
    // pressures outside 0 to 1 are clamped.
    const float radius = mapRange(p, 0.0f, 1.0f, params.radiusMin, params.radiusMax);
    const float opacity = mapRange(p, 0.0f, 1.0f, params.opacityMin, params.opacityMax);
    manager.addStrokePoint(event.pixelX(), event.pixelY(), radius, opacity, 1.0f, 0.0f, 1, 0);
}

void TpWin32SimpleSketchWindow::onPenUp(const TpPenEvent&) {
    PaintManager& manager = thePaintManager();
    if (!manager.isStrokeActive() || !drawingEnabled_)
        return;
    manager.endStroke();
    manager.clearBusy();
}

TpWin32SimpleSketchWindow* createSimpleSketchWindow(int32_t x, int32_t y, int32_t width,
                                                    int32_t height, HWND parent) {
    TpWin32Window::registerWindowClass(kClass, nullptr, nullptr, nullptr, CS_HREDRAW | CS_VREDRAW);
    auto* window = new TpWin32SimpleSketchWindow(width, height);
    window->create(kClass, parent, nullptr, RECT{x, y, x + width, y + height},
                   WS_CHILD | WS_VISIBLE | WS_BORDER, 0, kClass);
    window->startTabletInput();
    window->updateCursor();
    return window;
}
