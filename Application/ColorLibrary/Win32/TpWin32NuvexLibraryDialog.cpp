/*
 * Hosts the library window in a floating dialog and keeps the two the same size. At start-up the
 * child is created and sized first, then the dialog is fitted around it, and only then is the
 * remembered place restored, because that step needs the final frame size. Later height changes
 * come through relayout, and moves by the user are stored by onMove. Tool tips are turned from
 * panel rows into window rows on the way.
 */
#include "Application/ColorLibrary/Win32/TpWin32NuvexLibraryDialog.h"

#include "Application/ColorLibrary/TpNuvexLibraryController.h"
#include "Application/ColorLibrary/TpNuvexLibraryImage.h"
#include "Application/ColorLibrary/Win32/TpWin32NuvexLibraryDibWindow.h"

#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/Window/Monitors.h"

#include <algorithm>

namespace {

/// Whether a caption-high strip along the top of the rectangle lies whole
/// on one monitor's work area: where the window manager draws the title bar
/// outside the window's own rectangle, the window has no title bar of its
/// own to look at.
bool nuvexTopStripOnScreen(const RECT& rect) {
    // At least 1, so the strip is never empty.
    const LONG h = std::max(GetSystemMetrics(SM_CYCAPTION), 1);
    const RECT strip{rect.left, rect.top, rect.right, rect.top + h};
    HMONITOR monitor = MonitorFromRect(&strip, MONITOR_DEFAULTTONULL);
    MONITORINFO info;
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return false;
    const RECT cut{std::max(strip.left, info.rcWork.left), std::max(strip.top, info.rcWork.top),
                   std::min(strip.right, info.rcWork.right),
                   std::min(strip.bottom, info.rcWork.bottom)};
    // The strip must be visible in its full height but only in part of its width. With a caption
    // 30 high, an overlap 30 high and 60 wide is enough to grab the window.
    return cut.bottom - cut.top == h && cut.right - cut.left >= 2 * h;
}

} // namespace

TpWin32NuvexLibraryDialog::TpWin32NuvexLibraryDialog(TpNuvexLibraryController* controller)
    : controller_(controller) {}

// The body runs before window_ is released, so the library window's object still exists while the
// dialog is being destroyed.
TpWin32NuvexLibraryDialog::~TpWin32NuvexLibraryDialog() {
    if (hwnd_)
        DestroyWindow(hwnd_);
}

INT_PTR TpWin32NuvexLibraryDialog::onInitDialog() {
    window_.reset(TpWin32NuvexLibraryDibWindow::create(0, 0, this, controller_));
    // A provisional place below its siblings; fitToChild moves the child to the client area's
    // corner.
    if (HWND child = window_->getHwnd())
        SetWindowPos(child, HWND_BOTTOM, 50, 23, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    window_->layoutAndRedraw();
    window_->restoreAndShow();
    window_->redraw();
    relayout();
    restorePosition();
    return 1;
}

// Destroys nothing itself: the request goes to the controller, so the close button and the menu
// command share one path.
INT_PTR TpWin32NuvexLibraryDialog::onClose() {
    controller_->requestClose();
    return 1;
}

// The arguments are ignored because a move message reports the client area's corner. The frame's
// corner is stored instead, which is what restorePosition passes back to SetWindowPos.
void TpWin32NuvexLibraryDialog::onMove(int32_t, int32_t) {
    RECT frame{};
    if (hwnd_ && GetWindowRect(hwnd_, &frame))
        TpModelessDialogManager::instance().setNuvexLibraryPosition(frame.left, frame.top);
}

void TpWin32NuvexLibraryDialog::relayout() {
    if (!window_)
        return;
    // The child must have its new size first, as fitToChild measures the real window.
    window_->resizeToImage();
    fitToChild();
}

void TpWin32NuvexLibraryDialog::fitToChild() {
    if (!hwnd_ || !window_ || !window_->getHwnd())
        return;
    RECT frame{};
    RECT client{};
    RECT child{};
    GetWindowRect(hwnd_, &frame);
    GetClientRect(hwnd_, &client);
    GetWindowRect(window_->getHwnd(), &child);
    const int32_t childWidth = child.right - child.left;
    const int32_t childHeight = child.bottom - child.top;
    // The frame grows by the difference between child and client area, so borders and caption keep
    // their size. With a child of 146 by 400, a client area of 160 by 300 and a frame of 176 by
    // 339, dx is -14 and dy is 100, and the new frame is 162 by 439.
    const int32_t dx = childWidth - (client.right - client.left);
    const int32_t dy = childHeight - (client.bottom - client.top);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left + dx, frame.bottom - frame.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(window_->getHwnd(), nullptr, 0, 0, childWidth, childHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TpWin32NuvexLibraryDialog::restorePosition() {
    if (!hwnd_)
        return;
    RECT frame{};
    GetWindowRect(hwnd_, &frame);
    const int32_t width = frame.right - frame.left;
    const int32_t height = frame.bottom - frame.top;
    int32_t x = 0;
    int32_t y = 0;
    TpModelessDialogManager::instance().getNuvexLibraryPosition(x, y);
    RECT wanted{x, y, x + width, y + height};
    TITLEBARINFO title;
    const bool ownTitleBar =
        GetTitleBarInfo(hwnd_, &title) && title.rcTitleBar.bottom > title.rcTitleBar.top;
    const bool visible = ownTitleBar ? isTitleBarVisible(&wanted) : nuvexTopStripOnScreen(wanted);
    if (!visible) {
        // Near the top of the main window, on the side away from the hand.
        HWND owner = GetWindow(hwnd_, GW_OWNER);
        RECT client{};
        if (owner)
            GetClientRect(owner, &client);
        const int32_t clientWidth = client.right - client.left;
        const int32_t clientHeight = client.bottom - client.top;
        // For a main window with a client area of 1600 by 800 and a dialog 162 wide, the corner is
        // (1437, 100), or (200, 100) for the left-handed.
        POINT corner{userPreferenceBool(u"Left Handed", false) ? client.left + clientWidth / 8
                                                               : client.right - width - 1,
                     client.top + clientHeight / 8};
        // The corner is still relative to the main window's client area, while the dialog is
        // placed in screen coordinates.
        if (owner)
            ClientToScreen(owner, &corner);
        x = corner.x;
        y = corner.y;
    }
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TpWin32NuvexLibraryDialog::addPanelToolTip(int32_t x, int32_t y, int32_t width, int32_t height,
                                                const ktString::IString& text) {
    if (!window_ || !window_->getHwnd())
        return;
    // The panel counts rows upward, the window downward.
    const int32_t H = window_->image()->pixelHeight();
    // With a panel 400 pixels high, a tip at y 100 and 20 high covers the window rows 280 to 300.
    const RECT rect{x, H - y - height, x + width, H - y};
    // The id advances only when the tip was added, so the ids in use have no gaps.
    if (addToolTip(rect, nextToolTip_, text, window_->getHwnd()))
        ++nextToolTip_;
}

void TpWin32NuvexLibraryDialog::clearPanelToolTips() {
    destroyToolTips();
    // Ids can start again at 0 because the old tips are gone.
    nextToolTip_ = 0;
}

// Does nothing until onInitDialog has created the library window.
void TpWin32NuvexLibraryDialog::refreshPanel(bool rebuild) {
    if (window_)
        window_->refresh(rebuild);
}
