/*
 * Makes a panel's popup window and carries the toolkit's requests over to it. create converts the
 * toolkit frame to screen pixels, hands the object to the window and registers it with the
 * main-window binding; painting, showing and the modal loop are left to the WinWindow base.
 * Handles are tested with IsWindow in most operations, so these do nothing before create or after
 * the window is gone.
 */
#include "Components/UI/Win32/ktUIWinPanelWindow.h"

#include "Components/UI/Win32/ktUIWinFakeMainWindow.h"
#include "Components/UI/Win32/ktUIWinGeometry.h"
#include "Components/UI/ktUIPanelWindow.h"

#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"

namespace ktUI {

// The true makes WinWindow delete the object at the window's final message, so a panel must be
// made with new.
WinPanelWindow::WinPanelWindow(PanelWindow* panel)
    : ToolkitPanelWindowImpl(panel), WinWindow(panel, true) {}

WinPanelWindow::~WinPanelWindow() = default;

void WinPanelWindow::create() {
    if (IsWindow(hwnd()))
        return;
    WinFakeMainWindow* binding = WinFakeMainWindow::current();
    HWND owner = binding ? binding->nativeHandle() : nullptr;
    Rectangle frame;
    if (WinWindow::window())
        WinWindow::window()->frame(frame);
    // The panel has no window yet, so the owner's monitor supplies the height for the flip;
    // setGeometry uses the panel's own monitor.
    winFlipRect(owner, frame);
    const RECT r = winRECTFromRect(frame);
    const DWORD style = WS_POPUP | WS_VISIBLE | WS_MAXIMIZEBOX;
    const DWORD exStyle = isLayeredPanel(WinWindow::window()) ? WS_EX_LAYERED : WS_EX_TOOLWINDOW;
    // The cast matters: windowProc turns the untyped pointer back into a WinWindow*, and with
    // several base classes that address can differ from the panel's own.
    HWND made = CreateWindowExW(exStyle, windowClassName(), u"PanelWindow", style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr,
                                static_cast<WinWindow*>(this));
    if (!made)
        return;
    // Without a frame change: only the style bits the panel keeps.
    LONG_PTR bits = GetWindowLongPtrW(made, GWL_STYLE);
    bits = (bits & ~LONG_PTR(WS_CAPTION)) | WS_MINIMIZEBOX;
    SetWindowLongPtrW(made, GWL_STYLE, bits);
    if (binding)
        binding->registerPanel(made, this);
    // Paints at once instead of waiting for the message loop.
    RedrawWindow(made, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

// The toolkit window is detached first, because DestroyWindow still sends messages through this
// object. With a live window the deletion comes from onFinalMessage; without one no such message
// will arrive, so the object deletes itself. Nothing of it may be used after this call.
void WinPanelWindow::windowGone() {
    detachWindow();
    if (IsWindow(hwnd()))
        DestroyWindow(hwnd());
    else
        delete this;
}

void WinPanelWindow::show() {
    setShown(true);
}

void WinPanelWindow::hide() {
    setShown(false);
}

// Blocks until endModal is called or the application quits. The binding is fetched once, so
// beginModal and endModal go to the same one.
int WinPanelWindow::runModal() {
    WinFakeMainWindow* binding = WinFakeMainWindow::current();
    if (binding)
        binding->beginModal(hwnd());
    const int result = runModalLoop();
    if (binding)
        binding->endModal();
    return result;
}

void WinPanelWindow::endModal(int result) {
    endModalLoop(result);
}

void WinPanelWindow::setGeometry(const Rectangle& rectangle) {
    if (!IsWindow(hwnd()))
        return;
    Rectangle flipped = rectangle;
    winFlipRect(hwnd(), flipped);
    const RECT r = winRECTFromRect(flipped);
    RECT now{};
    GetWindowRect(hwnd(), &now);
    // Place and size are compared in pixels, after rounding, so a change too small to move an edge
    // costs nothing.
    const bool moved = r.left != now.left || r.top != now.top;
    const bool sized =
        r.right - r.left != now.right - now.left || r.bottom - r.top != now.bottom - now.top;
    if (!moved && !sized)
        return;
    // A new size needs the whole picture drawn again, which the empty rectangle asks for; a mere
    // move keeps it.
    if (sized)
        WinWindow::invalidate(true, Rectangle());
    if (isLayeredPanel(WinWindow::window())) {
        MoveWindow(hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, sized);
    } else {
        // Unlike MoveWindow above, this also shows the window and brings it to the top of the
        // window order.
        SetWindowPos(hwnd(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_SHOWWINDOW);
        UpdateWindow(hwnd());
    }
}

// The buffer is fitted to the window before everything is marked dirty. When update has painted,
// the final RedrawWindow copies the finished picture again without drawing it anew.
void WinPanelWindow::redraw() {
    prepareDrawing();
    WinWindow::invalidate(true, Rectangle());
    update();
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void WinPanelWindow::updateToolTips() {
    WinWindow::updateToolTips();
}

void WinPanelWindow::invalidate(bool erase, const Rectangle& rectangle) {
    if (IsWindow(hwnd()))
        WinWindow::invalidate(erase, rectangle);
}

void WinPanelWindow::toScreen(ktLinear::Point2d& point) {
    if (IsWindow(hwnd())) {
        // The flip works in toolkit units, so it comes before the scaling. At scale 2 with a work
        // area 500 units high, (10, 100) becomes (10, 400) and then pixel (20, 800).
        winFlipPoint(hwnd(), point);
        point.x = winToPixels(point.x);
        point.y = winToPixels(point.y);
    }
}

void WinPanelWindow::workArea(Rectangle& area) {
    winWorkArea(hwnd(), area);
}

void WinPanelWindow::workAreaSize(int& width, int& height) {
    winWorkAreaSize(hwnd(), width, height);
}

void WinPanelWindow::update() {
    if (IsWindow(hwnd()))
        UpdateWindow(hwnd());
}

} // namespace ktUI
