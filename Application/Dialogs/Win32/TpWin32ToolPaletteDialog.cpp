/*
 * Hosts the tool strip in a modeless window and passes events between the strip and the
 * controller. Button presses go out to the controller, while checked and enabled states come back
 * in to the strip. The window takes its size from the strip and its place from the modeless dialog
 * manager, which is also told of each move. The strip exists only from onInitDialog() on, so the
 * methods that reach it from outside do nothing before that.
 */
#include "Application/Dialogs/Win32/TpWin32ToolPaletteDialog.h"

#include "Application/Dialogs/TpToolsImage.h"
#include "Application/Dialogs/Win32/TpWin32ToolsDibWindow.h"
#include "Application/Dialogs/Win32/TpWinToolPaletteController.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include <algorithm>

TpWin32ToolPaletteDialog::TpWin32ToolPaletteDialog(TpWinToolPaletteController* controller)
    : controller_(controller) {}

TpWin32ToolPaletteDialog::~TpWin32ToolPaletteDialog() {
    if (hwnd_)
        DestroyWindow(hwnd_);
    // Released only after the window is gone, so messages handled during DestroyWindow still find
    // the strip object.
    strip_.reset();
}

bool TpWin32ToolPaletteDialog::createModeless(HWND parent) {
    return TpWin32Dialog::createModeless(kTemplateId, parent);
}

INT_PTR TpWin32ToolPaletteDialog::onInitDialog() {
    strip_.reset(TpWin32ToolsDibWindow::create(this, controller_));
    if (HWND strip = strip_->getHwnd())
        SetWindowPos(strip, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    strip_->prepareImage();
    (void)strip_->restoreAndShow();
    setTabletPenServicePropertyAll(hwnd_);
    // The size must be settled before the placing, which uses the frame's width and height to test
    // visibility and to centre the window.
    fitToStrip();
    placeFromPreference();
    return 1;
}

INT_PTR TpWin32ToolPaletteDialog::onClose() {
    controller_->onCloseRequested();
    return 1;
}

void TpWin32ToolPaletteDialog::onMove(int32_t, int32_t) {
    RECT frame{};
    // Saves the frame's screen corner, the same point placeFromPreference() later reads back.
    if (hwnd_ && GetWindowRect(hwnd_, &frame))
        TpModelessDialogManager::instance().setToolPalettePosition(frame.left, frame.top);
}

void TpWin32ToolPaletteDialog::fitToStrip() {
    if (!hwnd_ || !strip_ || !strip_->getHwnd())
        return;
    RECT frame{}, client{}, strip{};
    GetWindowRect(hwnd_, &frame);
    GetClientRect(hwnd_, &client);
    GetWindowRect(strip_->getHwnd(), &strip);
    const int32_t stripW = strip.right - strip.left;
    const int32_t stripH = strip.bottom - strip.top;
    // Frame minus client is the room taken by borders and title bar, and the strip's size is added
    // to it. With a frame 116 wide, a client area of 100 and a strip of 60, the new width is 76.
    const int32_t width = (frame.right - frame.left) + stripW - (client.right - client.left);
    const int32_t height = (frame.bottom - frame.top) + stripH - (client.bottom - client.top);
    SetWindowPos(hwnd_, nullptr, frame.left, frame.top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(strip_->getHwnd(), nullptr, 0, 0, stripW, stripH, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TpWin32ToolPaletteDialog::placeFromPreference() {
    if (!hwnd_)
        return;
    int32_t x = 0, y = 0;
    TpModelessDialogManager::instance().getToolPalettePosition(x, y);
    RECT frame{};
    GetWindowRect(hwnd_, &frame);
    const int32_t width = frame.right - frame.left;
    const int32_t height = frame.bottom - frame.top;
    const RECT wanted{x, y, x + width, y + height};
    // A saved place whose title bar would be out of reach, as after a monitor was removed, is
    // replaced; otherwise the user could not drag the window back.
    if (!isTitleBarVisible(&wanted)) {
        HWND parent = GetParent(hwnd_);
        RECT client{};
        if (parent)
            GetClientRect(parent, &client);
        // Centred across the parent's client area, 16 pixels below its top: a client width of 1000
        // and a palette width of 80 give x = 460. These are client coordinates, so they are turned
        // into screen coordinates before use.
        POINT corner{client.left + (client.right - client.left) / 2 - width / 2,
                     std::max<int32_t>(client.top + 16, 0)};
        if (parent)
            ClientToScreen(parent, &corner);
        x = corner.x;
        y = corner.y;
    }
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TpWin32ToolPaletteDialog::addStripToolTip(int32_t x, int32_t y, int32_t width, int32_t height,
                                               const ktString::IString& text) {
    if (!strip_ || !strip_->getHwnd())
        return;
    // The strip counts rows upward, the window downward.
    const int32_t H = TpToolsImage::toolPaletteHeight();
    // The given y is the lower edge counted from the bottom. With H = 400, y = 10 and height = 30,
    // the rectangle runs from 360 to 390 downward.
    const RECT rect{x, H - y - height, x + width, H - y};
    // The number moves on only when the tip was added, so a failed one leaves no gap.
    if (addToolTip(rect, nextToolTip_, text, strip_->getHwnd()))
        ++nextToolTip_;
}

void TpWin32ToolPaletteDialog::buttonPressed(int32_t buttonId, bool checked) {
    controller_->onButtonPressed(buttonId, checked);
}

void TpWin32ToolPaletteDialog::setButtonChecked(int32_t buttonId, bool checked) {
    if (strip_)
        strip_->setButtonChecked(buttonId, checked);
}

void TpWin32ToolPaletteDialog::setButtonEnabled(int32_t buttonId, bool enabled) {
    if (strip_)
        strip_->setButtonEnabled(buttonId, enabled);
}
