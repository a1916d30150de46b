/*
 * Keeps the preview in a paint stack of its own: attaching builds the state at the view's size, a
 * resize hands the state the new size and renders again, and a refresh renders, rebuilds the
 * stack's display and repaints. Until the window is attached there is no state, and size, refresh
 * and recapture calls do nothing.
 */
#include "Application/Dialogs/Win32/TpWin32ImageColorPreview.h"

#include "Application/Dialogs/TpImageColorPreviewState.h"

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"

TpWin32ImageColorPreview::TpWin32ImageColorPreview(TpImageColorController* controller)
    : TpWin32PaintCoreWindow(0, 0), controller_(controller) {}

TpWin32ImageColorPreview::~TpWin32ImageColorPreview() {
    // The images go before the stack that shows one of them.
    state_.reset();
}

void TpWin32ImageColorPreview::onAttached() {
    TpWin32PaintCoreWindow::onAttached();
    state_ =
        std::make_unique<TpImageColorPreviewState>(viewWidth_, viewHeight_, ownStack_, controller_);
    state_->resize(viewWidth_, viewHeight_);
}

void TpWin32ImageColorPreview::refresh() {
    if (!state_)
        return;
    // A paint that arrives while the state renders is swallowed by onPaint. The flag is cleared
    // before the forced repaint below, so that one draws.
    refreshing_ = true;
    state_->render();
    refreshing_ = false;
    PaintManager& paint = thePaintManager();
    if (LayerStack* stack = paint.isValidStack(ownStack_) ? paint.getStack(ownStack_) : nullptr) {
        // The panel's stack has the one layer: its display is rebuilt whole.
        stack->refresh(true, true);
        paint.addDirtyRegion(ImageBox(0, 0, 0, viewWidth_, viewHeight_, 1), ownStack_);
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
}

void TpWin32ImageColorPreview::recapture() {
    if (state_)
        state_->captureCurrentLayer();
}

void TpWin32ImageColorPreview::onSize(int32_t width, int32_t height) {
    if (!state_)
        return;
    // Stored before refresh, which takes its dirty region from them.
    viewWidth_ = width;
    viewHeight_ = height;
    state_->resize(width, height);
    resizeView();
    refresh();
}

void TpWin32ImageColorPreview::onPaint() {
    // BeginPaint and EndPaint mark the area as painted; without them Windows would keep sending
    // WM_PAINT.
    if (refreshing_) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd_, &ps);
        EndPaint(hwnd_, &ps);
        return;
    }
    TpWin32PaintCoreWindow::onPaint();
}
