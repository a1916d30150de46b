#include "Application/Shell/Win32/TpWin32DibWindow.h"

#include "Components/Base/OS/Win32/ktDrawDib.h"

namespace {

constexpr char16_t kClass[] = u"TpWin32DibWindow";

} // namespace

TpWin32DibWindow::TpWin32DibWindow() = default;

// The DIB goes before the window so that no paint reaches a half-deleted
// object.
TpWin32DibWindow::~TpWin32DibWindow() {
    dib_.reset();
}

const char16_t* TpWin32DibWindow::className() {
    return kClass;
}

void TpWin32DibWindow::onCreated() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    // A panel with no client area (its border fills it) has no pixels to
    // keep; a section of no size would only raise an error box.
    if (client.right <= client.left || client.bottom <= client.top)
        return;
    dib_ = std::make_unique<ktDrawDib>(32, client.right - client.left,
                                       client.bottom - client.top, nullptr);
}

void TpWin32DibWindow::onPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (dc && dib_ && dib_->bitmap())
        dib_->draw(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
    EndPaint(hwnd_, &ps);
}

TpWin32DibWindow* createDibWindow(int32_t x, int32_t y, int32_t width, int32_t height,
                                  HWND parent) {
    // Registering again finds the class and does nothing.
    TpWin32Window::registerWindowClass(kClass, nullptr, nullptr, nullptr,
                                       CS_HREDRAW | CS_VREDRAW);
    auto* window = new TpWin32DibWindow();
    window->create(kClass, parent, nullptr, RECT{x, y, x + width, y + height},
                   WS_CHILD | WS_VISIBLE | WS_BORDER, 0, u"");
    return window;
}
