/*
 * Lays a colour-keyed popup over a panel and passes its controls' notifications back to them. The
 * constructor hands the object to CreateWindowExW, windowProc stores it in the window's user data
 * at WM_NCCREATE, and later messages find it there and go to processMessage. The end can start
 * from either side: deleting the object cuts that link and destroys the window, while destroying
 * the window deletes the object at WM_NCDESTROY. The owner calls followOwner whenever the panel
 * moves or changes size.
 */
#include "Components/UI/Win32/ktUIWinNativeControlsContainerWindow.h"

#include "Components/UI/Win32/ktUIWinWindow.h"
#include "Components/UI/ktUIWindow.h"
#include "Components/UI/ktUIWindowStyle.h"

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"

#include <vector>

namespace ktUI {

namespace {

// WM_COMMAND, 0x0111, reaches the control as 0x2111. WinWindow uses the same offset, so a control
// sees the same numbers under either parent.
constexpr UINT kContainerReflectedOffset = 0x2000;

const char16_t* containerClassName() {
    return u"ktUI.ControlsWindow";
}

// Registers once per process, with the procedure of the first successful call. A failure leaves
// the atom 0, so the next container tries again.
void registerContainerClass(WNDPROC proc) {
    static ATOM atom = 0;
    if (atom)
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = containerClassName();
    atom = RegisterClassExW(&wc);
}

BOOL collectChild(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    // TRUE keeps the enumeration going to the last window.
    return TRUE;
}

} // namespace

// hwnd_ is set by windowProc while CreateWindowExW is still running, not from its return value.
// The brush is made before that, because a window created visible can be erased during the call.
WinNativeControlsContainerWindow::WinNativeControlsContainerWindow(WinWindow* owner)
    : owner_(owner), brush_(CreateSolidBrush(keyColor())) {
    registerContainerClass(&WinNativeControlsContainerWindow::windowProc);
    HWND panel = owner_ ? owner_->hwnd() : nullptr;
    RECT r{};
    GetWindowRect(panel, &r);
    // Colour-keyed whether or not the panel is layered: an ordinary panel
    // must not show the key's green either.
    CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, containerClassName(), nullptr,
                    WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top, panel,
                    nullptr, GetModuleHandleW(nullptr), this);
    if (!hwnd_)
        return;
    Window* window = owner_ ? owner_->window() : nullptr;
    const float opacity = window && window->style() ? window->style()->opacity : 1.0f;
    // Rounds as WinWindow::prepareDrawing does, so controls and panel fade alike: opacity 0.5
    // gives 128. Full opacity gives 255 and needs the colour key alone. The style is read just
    // once here; a later change of opacity does not reach the popup through this class.
    const int alpha = int(opacity * 255.0f + 0.5f);
    if (alpha <= 254)
        SetLayeredWindowAttributes(hwnd_, keyColor(), BYTE(alpha), LWA_ALPHA | LWA_COLORKEY);
    else
        SetLayeredWindowAttributes(hwnd_, keyColor(), 0, LWA_COLORKEY);
}

WinNativeControlsContainerWindow::~WinNativeControlsContainerWindow() {
    if (hwnd_) {
        // The link is cut before DestroyWindow, whose messages would otherwise come back to an
        // object being destroyed, and WM_NCDESTROY would delete it a second time. When windowProc
        // does the deleting, hwnd_ is already null and this block is skipped.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        HWND window = hwnd_;
        hwnd_ = nullptr;
        DestroyWindow(window);
    }
    DeleteObject(brush_);
}

COLORREF WinNativeControlsContainerWindow::keyColor() {
    return RGB(0, 255, 0);
}

// The user data is cast unchecked, so the handle must be that of a container window.
WinNativeControlsContainerWindow* WinNativeControlsContainerWindow::fromHandle(HWND window) {
    if (!window)
        return nullptr;
    return reinterpret_cast<WinNativeControlsContainerWindow*>(
        GetWindowLongPtrW(window, GWLP_USERDATA));
}

void WinNativeControlsContainerWindow::followOwner() {
    if (!hwnd_ || !owner_ || !IsWindow(owner_->hwnd()))
        return;
    RECT panel{}, now{};
    GetWindowRect(owner_->hwnd(), &panel);
    GetWindowRect(hwnd_, &now);
    // An unchanged place ends here, which spares the controls a repaint.
    if (panel.left == now.left && panel.top == now.top && panel.right == now.right &&
        panel.bottom == now.bottom)
        return;
    // The popup keeps its place in the window order and does not take the activation from the
    // panel.
    SetWindowPos(hwnd_, nullptr, panel.left, panel.top, panel.right - panel.left,
                 panel.bottom - panel.top, SWP_NOZORDER | SWP_NOACTIVATE);
    redrawChildren();
}

void WinNativeControlsContainerWindow::redrawChildren() {
    if (!hwnd_)
        return;
    std::vector<HWND> children;
    // The handles are gathered first, so no window is touched during the enumeration, which covers
    // children at every depth. Without RDW_UPDATENOW the windows are only marked; they paint at
    // their next WM_PAINT.
    EnumChildWindows(hwnd_, collectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        InvalidateRect(child, nullptr, TRUE);
        RedrawWindow(child, nullptr, nullptr, RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    }
}

LRESULT WinNativeControlsContainerWindow::windowProc(HWND window, UINT message, WPARAM wParam,
                                                     LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<WinNativeControlsContainerWindow*>(create->lpCreateParams);
        if (self) {
            self->hwnd_ = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    }
    WinNativeControlsContainerWindow* self = fromHandle(window);
    // Messages that come before WM_NCCREATE has stored the object, or after the link was cut, get
    // the default treatment.
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    bool handled = false;
    LRESULT result = self->processMessage(message, wParam, lParam, handled);
    if (!handled)
        result = DefWindowProcW(window, message, wParam, lParam);
    // This is the window's last message. The owner is told before the deletion so that it drops
    // its pointer, and hwnd_ is cleared so that the destructor does not destroy the window again.
    // The result is a local, still valid once the object is gone.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        if (self->owner_)
            self->owner_->forgetControls(self);
        delete self;
    }
    return result;
}

LRESULT WinNativeControlsContainerWindow::processMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                                         bool& handled) {
    handled = true;
    switch (message) {
    // The fill is the colour that the layered attributes cut out, so bare areas show what lies
    // behind. The 1 reports the background as erased.
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(hwnd_, &client);
        HDC dc = GetDC(hwnd_);
        FillRect(dc, &client, brush_);
        ReleaseDC(hwnd_, dc);
        return 1;
    }
    // Swallowed, since DefWindowProcW would open a system menu on Alt or F10 and close the window
    // on Alt+F4.
    case WM_SYSKEYDOWN:
        return 0;
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
        // The control's answer is returned as it is; for the WM_CTLCOLOR messages it is the
        // background brush. A command from a menu or accelerator has no control handle and goes to
        // DefWindowProcW.
        if (lParam && IsWindow(reinterpret_cast<HWND>(lParam)))
            return SendMessageW(reinterpret_cast<HWND>(lParam), message + kContainerReflectedOffset,
                                wParam, lParam);
        break;
    default:
        break;
    }
    handled = false;
    return 0;
}

} // namespace ktUI
