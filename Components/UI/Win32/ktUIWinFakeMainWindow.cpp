/*
 * Keeps the toolkit's main window and the application's host window in step by subclassing the
 * host. hostProc finds the binding through a global pointer and hands it the messages; a move or
 * size goes to the registered panels and then to the toolkit window, while setGeometry() carries a
 * toolkit rectangle the other way. The host's WM_DESTROY ends the binding and, through the
 * factory, deletes it.
 */
#include "Components/UI/Win32/ktUIWinFakeMainWindow.h"

#include "Components/UI/Win32/ktUIWinFactory.h"
#include "Components/UI/Win32/ktUIWinGeometry.h"
#include "Components/UI/Win32/ktUIWinWindow.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIRectangle.h"

#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

namespace ktUI {

namespace {

// hostProc is a plain callback with no object argument, so it looks here; the binding made last is
// the current one.
WinFakeMainWindow* gCurrentFakeMainWindow = nullptr;

} // namespace

WinFakeMainWindow::WinFakeMainWindow() {
    gCurrentFakeMainWindow = this;
}

WinFakeMainWindow::~WinFakeMainWindow() {
    detachHost();
    mainWindow_ = nullptr;
    modalStack_.clear();
    panels_.clear();
    // A newer binding may have taken the pointer already, and its entry must survive.
    if (gCurrentFakeMainWindow == this)
        gCurrentFakeMainWindow = nullptr;
}

WinFakeMainWindow* WinFakeMainWindow::current() {
    return gCurrentFakeMainWindow;
}

void WinFakeMainWindow::setMainWindow(FakeMainWindow* window) {
    mainWindow_ = window;
    if (window)
        window->attachImplementation(this);
}

void WinFakeMainWindow::attachHostWindow(HWND host) {
    // An earlier host has to be released before the two members are overwritten, since
    // detachHost() works from both.
    detachHost();
    hostWindow_ = host;
    previousProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&hostProc)));
    // These steps need setMainWindow() to have come first; a main window set later does not get
    // them from here.
    if (mainWindow_) {
        mainWindow_->setTopInset(GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYFRAME) +
                                 GetSystemMetrics(SM_CYCAPTION));
        mainWindow_->setFrameSize(GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
        mainWindow_->open();
        mainWindow_->show();
    }
    synchronizeGeometry(false);
}

void WinFakeMainWindow::detachHost() {
    // The host's own procedure comes back only while ours is in place.
    if (hostWindow_ && previousProc_ && IsWindow(hostWindow_) &&
        GetWindowLongPtrW(hostWindow_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&hostProc))
        SetWindowLongPtrW(hostWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
    previousProc_ = nullptr;
}

void WinFakeMainWindow::registerPanel(HWND panel, WinWindow* window) {
    panels_[panel] = window;
}

void WinFakeMainWindow::unregisterPanel(HWND panel) {
    panels_.erase(panel);
}

void WinFakeMainWindow::beginModal(HWND window) {
    modalStack_.push_back(window);
    for (const auto& [panel, owner] : panels_)
        EnableWindow(panel, FALSE);
    EnableWindow(window, TRUE);
    if (hostWindow_)
        EnableWindow(hostWindow_, FALSE);
}

// Entries leave in reverse order. With A and then B pushed, the first call drops B and enables A
// while the host stays disabled; the second empties the stack and enables the panels and the host.
void WinFakeMainWindow::endModal() {
    if (modalStack_.empty())
        return;
    modalStack_.pop_back();
    if (modalStack_.empty()) {
        for (const auto& [panel, owner] : panels_)
            EnableWindow(panel, TRUE);
        if (hostWindow_)
            EnableWindow(hostWindow_, TRUE);
    } else {
        EnableWindow(modalStack_.back(), TRUE);
    }
}

void WinFakeMainWindow::setGeometry(const Rectangle& rectangle) {
    if (!IsWindow(hostWindow_))
        return;
    Rectangle flipped = rectangle;
    // As in toScreen(), the flip comes first and the conversion to Win32 coordinates second;
    // synchronizeGeometry() takes the two steps backwards.
    winFlipRect(hostWindow_, flipped);
    const RECT r = winRECTFromRect(flipped);
    RECT now{};
    GetWindowRect(hostWindow_, &now);
    // An unchanged rectangle stops here, so a geometry that came from the host does not cause
    // another move of it.
    if (r.left == now.left && r.top == now.top && r.right - r.left == now.right - now.left &&
        r.bottom - r.top == now.bottom - now.top)
        return;
    SetWindowPos(hostWindow_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW);
}

void WinFakeMainWindow::toScreen(ktLinear::Point2d& point) {
    if (IsWindow(hostWindow_)) {
        winFlipPoint(hostWindow_, point);
        point.x = winToPixels(point.x);
        point.y = winToPixels(point.y);
    }
}

void WinFakeMainWindow::workArea(Rectangle& area) {
    winWorkArea(hostWindow_, area);
}

void WinFakeMainWindow::workAreaSize(int& width, int& height) {
    winWorkAreaSize(hostWindow_, width, height);
}

// The host counts as off screen when it lies beyond the work area by more than its own size, or
// has no rectangle at all. With w = 800 and W = 1920, that is a left edge below -800 or above
// 2720; a minimised window, parked near -32000, qualifies too.
bool WinFakeMainWindow::hostOffScreen() const {
    RECT r{};
    if (!GetWindowRect(hostWindow_, &r))
        return true;
    int W = 0, H = 0;
    winWorkAreaSize(hostWindow_, W, H);
    // The window's rectangle is in the display's pixels, the work area's
    // lengths in toolkit units.
    W = int(winToPixels(W));
    H = int(winToPixels(H));
    const int w = r.right - r.left, h = r.bottom - r.top;
    return r.left < -w || r.left > W + w || r.top < -h || r.bottom > H + h;
}

void WinFakeMainWindow::synchronizeGeometry(bool sized) {
    if (!mainWindow_ || !IsWindow(hostWindow_) || hostOffScreen() || syncing_)
        return;
    // The main window may answer its new geometry by moving the host, which would send WM_MOVE or
    // WM_SIZE back into this method; the flag breaks that loop.
    syncing_ = true;
    RECT r{};
    GetWindowRect(hostWindow_, &r);
    Rectangle next = winRectFromRECT(r);
    winFlipRect(hostWindow_, next);
    if (sized) {
        Rectangle now;
        mainWindow_->frame(now);
        (void)mainWindow_->geometryChanging(now, next);
    }
    mainWindow_->setGeometry(next);
    syncing_ = false;
}

bool WinFakeMainWindow::handleHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != hostWindow_)
        return false;
    switch (message) {
    case WM_DESTROY: {
        WNDPROC previous = previousProc_;
        CallWindowProcW(previous, window, message, wParam, lParam);
        // The host handle is cleared only after detachHost(), which needs it to put the previous
        // procedure back.
        detachHost();
        hostWindow_ = nullptr;
        // Deletes this object.
        if (WinFactory* factory = WinFactory::instance())
            factory->releaseHostBinding();
        return true;
    }
    case WM_SIZE:
    case WM_MOVE: {
        bool sized = false;
        if (message == WM_SIZE && mainWindow_) {
            mainWindow_->setMinimized(wParam == SIZE_MINIMIZED, true);
            sized = true;
        }
        // The host's own procedure runs first, so the panels and the toolkit window follow a host
        // that has already dealt with the change.
        CallWindowProcW(previousProc_, window, message, wParam, lParam);
        if (!hostOffScreen()) {
            // The halves are signed: on a monitor left of the primary one, 0xFFF6 means -10, not
            // 65526. For WM_SIZE they hold the client width and height instead of a position, and
            // `sized` tells the panels which it is.
            const int x = static_cast<short>(LOWORD(lParam));
            const int y = static_cast<short>(HIWORD(lParam));
            // A panel may go (and unregister) while it follows.
            const auto panels = panels_;
            for (const auto& [panel, owner] : panels)
                if (owner)
                    owner->hostMoved(window, x, y, sized);
        }
        synchronizeGeometry(sized);
        return true;
    }
    case WM_ENABLE:
        for (const auto& [panel, owner] : panels_)
            EnableWindow(panel, wParam == TRUE);
        // False makes hostProc pass the message on to the host's previous procedure.
        return false;
    default:
        return false;
    }
}

LRESULT WinFakeMainWindow::hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WinFakeMainWindow* owner = gCurrentFakeMainWindow;
    if (!owner || owner->hostWindow_ != window) {
        // Not ours any more: the procedure the window had before.
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // Read before the call, because WM_DESTROY deletes the owner inside handleHostMessage(), and
    // the owner must not be touched after that.
    WNDPROC previous = owner->previousProc_;
    if (owner->handleHostMessage(window, message, wParam, lParam))
        return 0;
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

} // namespace ktUI
