/*
 * Converts lengths, points and rectangles between toolkit units and display pixels, and colours
 * between the toolkit's components and the packed Win32 forms. The length conversions go through
 * winScale, and both flips take their height from winWorkAreaSize, which reads the monitor's work
 * area. The only state is the layered default and the shared key colour.
 */
#include "Components/UI/Win32/ktUIWinGeometry.h"

#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIDisplayScale.h"

#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

namespace ktUI {

namespace {

bool gLayeredPanelDefault = true;

// An empty rectangle stands for failure: the work area then measures 0 by 0, and a point flip
// merely negates y.
RECT winWorkRect(HWND window) {
    MONITORINFO info{};
    // GetMonitorInfoW refuses a structure whose size is not filled in.
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return RECT{0, 0, 0, 0};
    return info.rcWork;
}

} // namespace

// A scale below 1 counts as 1, which also keeps winToToolkit from dividing by zero.
double winScale() {
    const double scale = displayScale();
    return scale >= 1.0 ? scale : 1.0;
}

double winToToolkit(double pixels) {
    return pixels / winScale();
}

double winToPixels(double units) {
    return units * winScale();
}

void winWorkAreaSize(HWND window, int& width, int& height) {
    const RECT r = winWorkRect(window);
    // The fraction is dropped: 1000 pixels at scale 1.5 give 666 units.
    width = int(winToToolkit(r.right - r.left));
    height = int(winToToolkit(r.bottom - r.top));
}

void winWorkArea(HWND window, Rectangle& area) {
    const RECT r = winWorkRect(window);
    area.set(winToToolkit(r.left), winToToolkit(r.top), double(int(winToToolkit(r.right - r.left))),
             double(int(winToToolkit(r.bottom - r.top))));
}

// The flip is its own inverse: with a work area height of 1000, y 100 and height 200 give 700, and
// 700 gives 100 again.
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
    return Rectangle(winToToolkit(rect.left), winToToolkit(rect.top),
                     winToToolkit(rect.right - rect.left), winToToolkit(rect.bottom - rect.top));
}

// Width and height are rounded apart from the position, so a move does not change the size. At
// scale 1, x 10.5 and width 20.5 give left 11 and right 11 + 21 = 32.
RECT winRECTFromRect(const Rectangle& rectangle) {
    RECT r;
    r.left = truncateHalfUp(winToPixels(rectangle.x()));
    r.top = truncateHalfUp(winToPixels(rectangle.y()));
    r.right = r.left + truncateHalfUp(winToPixels(rectangle.width()));
    r.bottom = r.top + truncateHalfUp(winToPixels(rectangle.height()));
    return r;
}

// The flip happens in pixels, after scaling: in a client area 300 high, y 20 and height 50 at
// scale 1 give top 230 and bottom 280.
RECT winClientRECTFromRect(const Rectangle& rectangle, HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    const int c = client.bottom - client.top;
    const int y = truncateHalfUp(winToPixels(rectangle.y()));
    RECT r;
    r.left = truncateHalfUp(winToPixels(rectangle.x()));
    r.top = c - y - truncateHalfUp(winToPixels(rectangle.height()));
    r.right = r.left + truncateHalfUp(winToPixels(rectangle.width()));
    r.bottom = c - y;
    return r;
}

// The static reference owns the colour; callers borrow the pointer, and a change to it would reach
// all of them.
Color* winColorKey() {
    static kt::RefPtr<Color> key(new Color(0, 0, 0, 0));
    return key.get();
}

// Red sits in the low byte: components 255, 128, 0 give 0x0080FF. No colour gives 0, the same
// value as black.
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
    // Read first so that the fourth component, alpha, is written back unchanged.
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
    // Red and blue lie the other way round than in a COLORREF. The unsigned casts keep an alpha of
    // 128 or more from shifting into a sign bit.
    return (uint32_t(c[3]) << 24) | (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | uint32_t(c[2]);
}

// The panel's own flag can only switch layering on; a panel without it still gets the default, as
// does a null window.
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
