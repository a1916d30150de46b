/*
 * Shows a picture of tool buttons in a child window and turns pointer events into hover and press
 * changes on it. The handlers find the button under the point, ask the image to change it and
 * redraw only when the image reports a change. A press that takes effect also goes to the dialog.
 * The image draws straight into the pixels of the window's bitmap, so the two must be attached and
 * parted in a fixed order.
 */
#include "Application/Dialogs/Win32/TpWin32ToolsDibWindow.h"

#include "Application/Dialogs/TpToolsImage.h"
#include "Application/Dialogs/Win32/TpWin32ToolPaletteDialog.h"
#include "Application/PaneViews/ToolPane/TpToolButtonTable.h"
#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Window/Cursors.h"

namespace {

constexpr char16_t kToolsWindowClass[] = u"TpToolsDibWindow";

// Adds a half and drops the fraction: 11.4 becomes 11 and 11.5 becomes 12.
int32_t stripPoint(float value) {
    return static_cast<int32_t>(value + 0.5f);
}

} // namespace

TpWin32ToolsDibWindow::TpWin32ToolsDibWindow(TpWin32ToolPaletteDialog* dialog,
                                             TpToolPaletteController* controller)
    : dialog_(dialog), image_(std::make_unique<TpToolsImage>(controller)) {}

TpWin32ToolsDibWindow::~TpWin32ToolsDibWindow() {
    // The picture lets go of the pixels before the section goes.
    image_.reset();
}

TpWin32ToolsDibWindow* TpWin32ToolsDibWindow::create(TpWin32ToolPaletteDialog* dialog,
                                                     TpToolPaletteController* controller) {
    TpWin32Window::registerWindowClass(kToolsWindowClass, nullptr, nullptr, nullptr,
                                       CS_HREDRAW | CS_VREDRAW);
    auto* window = new TpWin32ToolsDibWindow(dialog, controller);
    // The qualified name is needed because the static create() of this class hides the inherited
    // one that makes the window.
    window->TpWin32Window::create(
        kToolsWindowClass, dialog->getHwnd(), nullptr,
        RECT{0, 0, TpToolsImage::toolPaletteWidth(), TpToolsImage::toolPaletteHeight()},
        WS_CHILD | WS_VISIBLE, 0, u"");
    return window;
}

void TpWin32ToolsDibWindow::onCreated() {
    layout();
}

void TpWin32ToolsDibWindow::layout() {
    const int32_t width = TpToolsImage::toolPaletteWidth();
    const int32_t height = TpToolsImage::toolPaletteHeight();
    // The image is detached first, since its old target points into the pixels that go with the
    // old bitmap.
    image_->setTarget(nullptr);
    dib_.reset();
    void* bits = nullptr;
    dib_ = std::make_unique<ktDrawDib>(32, width, height, &bits);
    if (!bits)
        return;
    // Four interleaved 8-bit channels match the 32-bit bitmap, so no copy lies between the image
    // and the window.
    auto* target = new ilDKMemoryImg(bits, ilSize(width, height, 1, 4), DataType::UChar,
                                     DimensionOrder::Interleaved);
    target->validate();
    image_->setTarget(target);
}

// This only composes the pixels; unlike redraw() it does not invalidate the window.
void TpWin32ToolsDibWindow::prepareImage() {
    image_->layoutButtons();
    // Free-hand drawing is where the palette starts.
    (void)image_->pressButton(image_->buttonById(TpToolButtonTable::kFreeButtonId));
    image_->compose();
}

void TpWin32ToolsDibWindow::redraw() {
    image_->compose();
    if (hwnd_) {
        // FALSE skips erasing the background, and UpdateWindow() has the paint done now instead of
        // when the queue runs empty.
        InvalidateRect(hwnd_, nullptr, FALSE);
        UpdateWindow(hwnd_);
    }
}

void TpWin32ToolsDibWindow::setButtonChecked(int32_t buttonId, bool checked) {
    if (image_->setButtonChecked(image_->buttonById(buttonId), checked))
        redraw();
}

void TpWin32ToolsDibWindow::setButtonEnabled(int32_t buttonId, bool enabled) {
    if (image_->setButtonEnabled(image_->buttonById(buttonId), enabled))
        redraw();
}

void TpWin32ToolsDibWindow::onPenDown(const TpPenEvent& event) {
    // Capture is taken before the hit test, so the release in onPenUp() has its match even when no
    // button was hit.
    capture();
    TpStateIcons* button = image_->buttonAt(stripPoint(event.x), stripPoint(event.y));
    if (!button || !image_->pressButton(button))
        return;
    // The press is told before the strip shows it: the command it runs may
    // change other buttons first.
    dialog_->buttonPressed(button->id(), button->state() == TpToolsImage::kChecked);
    redraw();
}

void TpWin32ToolsDibWindow::onMouseMove(const TpPenEvent& event) {
    // Windows reports a leave once per request, so tracking is asked for again on each move;
    // otherwise a hover could stay lit.
    startMouseTracking();
    if (image_->setHoverButton(image_->buttonAt(stripPoint(event.x), stripPoint(event.y))))
        redraw();
}

void TpWin32ToolsDibWindow::onMouseLeave() {
    if (image_->setHoverButton(nullptr))
        redraw();
}

void TpWin32ToolsDibWindow::onPenUp(const TpPenEvent&) {
    releaseCapture();
}

bool TpWin32ToolsDibWindow::onSetCursor() {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return true;
}
