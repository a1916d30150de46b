/*
 * Binds a brush painter to a dialog item's paint window; drawing goes into the window's layer
 * stack first and is then pushed to the screen.
 */
#include "Application/Editors/Win32/TpWin32BrushPreview.h"

#include "Application/Editors/TpBrushPreviewPainter.h"

TpWin32BrushPreview::TpWin32BrushPreview() : TpWin32PaintCoreWindow(1, 1) {}

TpWin32BrushPreview::~TpWin32BrushPreview() = default;

void TpWin32BrushPreview::onAttached() {
    // The base class attaches first, because the painter is built from the view size and stack;
    // until then the drawing calls do nothing.
    TpWin32PaintCoreWindow::onAttached();
    painter_ = std::make_unique<TpBrushPreviewPainter>(viewWidth(), viewHeight(), stack());
}

void TpWin32BrushPreview::render() {
    if (!painter_)
        return;
    painter_->render();
    show();
}

void TpWin32BrushPreview::renderDab() {
    if (!painter_)
        return;
    // The thumbnail is small: the dab that fits it whole is the first size.
    painter_->renderDab(1);
    show();
}

void TpWin32BrushPreview::setBlurSharpenSourcesEnabled(bool on) {
    if (painter_)
        painter_->setBlurSharpenSourcesEnabled(on);
}

void TpWin32BrushPreview::show() {
    if (!hwnd_)
        return;
    InvalidateRect(hwnd_, nullptr, FALSE);
    // Forces the paint now instead of when the message queue runs empty, so the preview keeps up
    // during a slider drag.
    UpdateWindow(hwnd_);
}
