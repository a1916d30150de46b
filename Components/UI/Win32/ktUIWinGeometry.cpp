#include "Components/UI/Win32/ktUIWinGeometry.h"

#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRectangle.h"

#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

namespace ktUI {

namespace {

bool gLayeredPanelDefault = true;

RECT winWorkRect(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return RECT{0, 0, 0, 0};
    return info.rcWork;
}

} // namespace

void winWorkAreaSize(HWND window, int& width, int& height) {
    const RECT r = winWorkRect(window);
    width = r.right - r.left;
    height = r.bottom - r.top;
}

void winWorkArea(HWND window, Rectangle& area) {
    const RECT r = winWorkRect(window);
    area.set(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void winFlipRect(HWND window, Rectangle& rectangle) {
    int width = 0, height = 0;
    winWorkAreaSize(window, width, height);
    rectangle.set(rectangle.x(), height - (rectangle.y() + rectangle.height()), rectangle.width(),
                  rectangle.height());
}

void winFlipPoint(HWND window, ktLinear::Point2d& point) {
    int width = 0, height = 0;
    winWorkAreaSize(window, width, height);
    point.y = height - point.y;
}

Rectangle winRectFromRECT(const RECT& rect) {
    return Rectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

RECT winRECTFromRect(const Rectangle& rectangle) {
    RECT r;
    r.left = truncateHalfUp(rectangle.x());
    r.top = truncateHalfUp(rectangle.y());
    r.right = r.left + truncateHalfUp(rectangle.width());
    r.bottom = r.top + truncateHalfUp(rectangle.height());
    return r;
}

RECT winClientRECTFromRect(const Rectangle& rectangle, HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    const int c = client.bottom - client.top;
    RECT r;
    r.left = truncateHalfUp(rectangle.x());
    r.top = c - truncateHalfUp(rectangle.y()) - truncateHalfUp(rectangle.height());
    r.right = r.left + truncateHalfUp(rectangle.width());
    r.bottom = c - truncateHalfUp(rectangle.y());
    return r;
}

Color* winColorKey() {
    static kt::RefPtr<Color> key(new Color(0, 0, 0, 0));
    return key.get();
}

COLORREF winColorRef(const Color* color) {
    if (!color)
        return 0;
    int c[4];
    color->components(c);
    return COLORREF(c[0] | (c[1] << 8) | (c[2] << 16));
}

void winSetColorRef(Color* color, COLORREF value) {
    if (!color)
        return;
    int c[4];
    color->components(c);
    c[0] = int(value & 0xFF);
    c[1] = int((value >> 8) & 0xFF);
    c[2] = int((value >> 16) & 0xFF);
    color->setComponents(c);
}

uint32_t winARGB(const Color* color) {
    if (!color)
        return 0;
    int c[4];
    color->components(c);
    return (uint32_t(c[3]) << 24) | (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | uint32_t(c[2]);
}

bool isLayeredPanel(Window* window) {
    auto* panel = dynamic_cast<PanelWindow*>(window);
    if (panel && panel->isLayered())
        return true;
    return gLayeredPanelDefault;
}

void setLayeredPanelDefault(bool layered) {
    gLayeredPanelDefault = layered;
}

} // namespace ktUI
