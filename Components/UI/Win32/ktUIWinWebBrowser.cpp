/*
 * Gives a toolkit web page a host child window inside its panel's controls popup. create finds the
 * popup through the owner window's native side, and hostProc deletes the object at the host's last
 * message; controlGone starts that end from the toolkit's side. The control's creation fails here,
 * so browserControl_ stays false.
 */
#include "Components/UI/Win32/ktUIWinWebBrowser.h"

#include "Components/UI/Win32/ktUIWinGeometry.h"
#include "Components/UI/ktUIWebBrowser.h"
#include "Components/UI/ktUIWindow.h"

#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"

namespace ktUI {

namespace {

constexpr int32_t kClassNotRegistered = int32_t(0x80040154u);

const char16_t* hostClassName() {
    return u"AtlAxWin90";
}

} // namespace

WinWebBrowser::WinWebBrowser(WebBrowser* browser)
    : ToolkitWebBrowserImpl(browser), browser_(browser) {
    static bool registered = false;
    // Registered with the first object; after a failure the next object tries again.
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &WinWebBrowser::hostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = hostClassName();
        registered = RegisterClassExW(&wc) != 0;
    }
}

WinWebBrowser::~WinWebBrowser() {
    if (host_) {
        // Without this, DestroyWindow would lead hostProc to delete the object a second time.
        SetWindowLongPtrW(host_, GWLP_USERDATA, 0);
        HWND window = host_;
        host_ = nullptr;
        DestroyWindow(window);
    }
}

int32_t WinWebBrowser::createBrowserControl(HWND) {
    return kClassNotRegistered;
}

void WinWebBrowser::create() {
    if (host_ || !browser_)
        return;
    Window* owner = browser_->owner();
    // The toolkit interface and WinToolkitImpl are unrelated bases of one object, hence the
    // dynamic cast. Asking for the parent makes the popup if the panel has none yet; if there is
    // none to be had, create leaves everything as it was and can be called again.
    auto* ownerImpl = owner ? dynamic_cast<WinToolkitImpl*>(owner->implementation()) : nullptr;
    HWND container = ownerImpl ? ownerImpl->nativeControlsParent() : nullptr;
    if (!container)
        return;
    const RECT r = winClientRECTFromRect(browser_->geometry(), container);
    HWND made = CreateWindowExW(0, hostClassName(), nullptr, WS_CHILD | WS_VISIBLE, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, container, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!made)
        return;
    host_ = made;
    // Set only after creation, so a host that fails while being made finds no object to delete.
    SetWindowLongPtrW(host_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Results below zero are failures: 0x80040154 is negative as a signed 32-bit number, which
    // gives false.
    browserControl_ = createBrowserControl(host_) >= 0;
}

void WinWebBrowser::navigate(const ktString::IString&) {
    // Without a browser control there is nowhere to show the page.
    if (!browserControl_)
        return;
}

void WinWebBrowser::controlGone() {
    // The page is forgotten first. With a live host, hostProc deletes the object during
    // DestroyWindow; otherwise it is deleted here. Either way it is gone on return.
    browser_ = nullptr;
    if (host_ && IsWindow(host_))
        DestroyWindow(host_);
    else
        delete this;
}

LRESULT WinWebBrowser::hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) {
        auto* self = reinterpret_cast<WinWebBrowser*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (self) {
            // Cleared so that the destructor does not destroy a window that is already ending.
            self->host_ = nullptr;
            delete self;
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace ktUI
