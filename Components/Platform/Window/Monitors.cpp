/*
 * Answers the Windows-style questions about monitors, system metrics, system colours and display
 * density from what the window backend reports, with fixed values where it has none. Monitor
 * queries work on a snapshot from monitorList, and a monitor handle is just an index into that
 * list plus a base, so GetMonitorInfoW can turn it back without a handle table. Lookups by window
 * reduce to a rectangle, and rectangles or points that meet no monitor go through one fallback
 * driven by the flags. The shared window-layer lock guards the backend and window state, and some
 * paths take it again while holding it, so it has to stay re-entrant.
 */
#include "Components/Platform/Window/Monitors.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Input/TouchPointersPrivate.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowPrivate.h"
#include "Components/Platform/Window/WindowTestHooks.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace PlatWin;

namespace {

// Non-zero, so that the first monitor (index 0) does not get a null handle, which the lookups use
// for "no monitor".
constexpr uintptr_t kMonitorBase = 0x7F00;

// Copies the list under the lock, so callers can go on using it after the lock is released. The
// result has at least one entry: with no monitors reported, a primary 1920 by 1080 screen at the
// origin stands in. Callers rely on this when they index the list or take its front without a
// check.
std::vector<MonitorDesc> monitorList() {
    std::lock_guard guard(lock());
    std::vector<MonitorDesc> list = backend().monitors();
    if (list.empty()) {
        MonitorDesc m;
        m.rect = m.work = RECT{0, 0, 1920, 1080};
        m.primary = true;
        list.push_back(m);
    }
    return list;
}

// The handle names a position in the list, not a particular screen: if the backend's list changes
// order or length, an old handle names whatever is then at that index, or fails in
// GetMonitorInfoW.
HMONITOR handleOf(size_t index) {
    return reinterpret_cast<HMONITOR>(kMonitorBase + index);
}

// Falls back to the first entry when none is marked primary, so the result is a valid index for
// any non-empty list.
size_t primaryIndex(const std::vector<MonitorDesc>& list) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].primary)
            return i;
    return 0;
}

// Squared distance from a point to the nearest pixel of the rectangle, 0 inside it. Right and
// bottom are exclusive, hence the + 1: for a rectangle from 0 to 1920, x = 1919 gives dx 0 and x =
// 1920 gives dx 1. The squares are taken in 64 bits because they can exceed 32.
int64_t distanceSquared(const RECT& r, POINT p) {
    int64_t dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
    int64_t dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

// Chooses the answer when nothing overlaps: the primary monitor, the nearest one, or null for any
// other flag value.
HMONITOR fallback(const std::vector<MonitorDesc>& list, DWORD flags, const RECT& r) {
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return handleOf(primaryIndex(list));
    if (flags != MONITOR_DEFAULTTONEAREST)
        return nullptr;
    size_t best = 0;
    int64_t bestDistance = INT64_MAX;
    // Nearness is judged by the four corner pixels of the rectangle, again with exclusive right
    // and bottom edges. For the one-pixel rectangle MonitorFromPoint passes, all four are the same
    // point.
    POINT corners[] = {
        {r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}};
    for (size_t i = 0; i < list.size(); ++i)
        for (POINT c : corners) {
            int64_t d = distanceSquared(list[i].rect, c);
            // The strict comparison lets the earlier monitor in the list win a tie.
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
    return handleOf(best);
}

// Bounding box of all monitors; the list must not be empty. Screens spanning x from -1280 to 0 and
// from 0 to 1920 give left -1280 and width 3200, so the origin can be negative.
RECT virtualScreen(const std::vector<MonitorDesc>& list) {
    RECT v = list.front().rect;
    for (const MonitorDesc& m : list) {
        v.left = std::min(v.left, m.rect.left);
        v.top = std::min(v.top, m.rect.top);
        v.right = std::max(v.right, m.rect.right);
        v.bottom = std::max(v.bottom, m.rect.bottom);
    }
    return v;
}

} // namespace

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    std::vector<MonitorDesc> list = monitorList();
    for (size_t i = 0; i < list.size(); ++i) {
        const RECT& r = list[i].rect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return handleOf(i);
    }
    return fallback(list, flags, RECT{point.x, point.y, point.x + 1, point.y + 1});
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect)
        return nullptr;
    // An empty rectangle has no area to compare, so its top left corner is looked up as a point
    // instead.
    if (platRectEmpty(*rect))
        return MonitorFromPoint(POINT{rect->left, rect->top}, flags);
    std::vector<MonitorDesc> list = monitorList();
    int64_t bestArea = 0;
    size_t best = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        RECT r = platRectIntersect(*rect, list[i].rect);
        // The first factor is widened before multiplying so that the area of a very large
        // rectangle does not overflow. The largest overlap wins, and equal overlaps keep the
        // earlier monitor.
        int64_t area = int64_t(r.right - r.left) * (r.bottom - r.top);
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (bestArea > 0)
        return handleOf(best);
    return fallback(list, flags, *rect);
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    RECT r;
    {
        std::lock_guard guard(lock());
        Window* w = find(window);
        // For a handle that names no window, both the nearest and the primary flag look up the
        // point (0, 0). This calls monitorList with the lock already held.
        if (!w)
            return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFromPoint(POINT{0, 0}, flags);
        // A minimised window is placed by its normalRect, so it is matched to the monitor of that
        // rectangle rather than to its current position.
        if (w->style & WS_MINIMIZE) {
            r = w->normalRect;
        } else {
            // Only the size is taken from rect; the position comes from windowOrigin, since the
            // monitor rectangles it is compared with are in screen coordinates.
            POINT o = windowOrigin(w);
            r = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left),
                     o.y + (w->rect.bottom - w->rect.top)};
        }
    }
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
    // cbSize tells which of the two structures the caller passed. The cast to the larger one
    // further down depends on this check.
    if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<MonitorDesc> list = monitorList();
    uintptr_t value = reinterpret_cast<uintptr_t>(monitor);
    // The lower bound is tested first because the subtraction is unsigned and would wrap for
    // smaller values. A null handle fails here too.
    if (value < kMonitorBase || value - kMonitorBase >= list.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const MonitorDesc& m = list[value - kMonitorBase];
    info->rcMonitor = m.rect;
    info->rcWork = m.work;
    info->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize == sizeof(MONITORINFOEXW)) {
        auto* ex = static_cast<MONITORINFOEXW*>(info);
        // A monitor without a name gets one numbered from 1: index 0 becomes \\.\DISPLAY1.
        std::u16string name =
            m.name.empty()
                ? u"\\\\.\\DISPLAY" + platToUtf16(std::to_string(value - kMonitorBase + 1))
                : m.name;
        // Cut to 31 units, which leaves room for the terminating zero in the 32-unit szDevice.
        size_t n = std::min<size_t>(name.size(), 31);
        std::copy(name.begin(), name.begin() + static_cast<ptrdiff_t>(n), ex->szDevice);
        ex->szDevice[n] = 0;
    }
    return TRUE;
}

// Calls proc for each monitor, outside the lock and over a snapshot, so a change of monitors
// during the enumeration does not disturb it. The device context is ignored and proc receives a
// null one. With a clip, proc gets the clipped rectangle and monitors outside it are skipped; if
// none remain the result is still TRUE. FALSE means proc was null or stopped the enumeration.
BOOL EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
    if (!proc)
        return FALSE;
    std::vector<MonitorDesc> list = monitorList();
    for (size_t i = 0; i < list.size(); ++i) {
        RECT r = list[i].rect;
        if (clip) {
            r = platRectIntersect(r, *clip);
            if (platRectEmpty(r))
                continue;
        }
        // The index is that of the full list, so skipped monitors do not shift the handles.
        if (!proc(handleOf(i), nullptr, &r, data))
            return FALSE;
    }
    return TRUE;
}

namespace {
// The digitizer metric's bits: ready, and several contacts at once.
constexpr int kDigitizerReady = 0x80;
constexpr int kDigitizerMultiInput = 0x40;
} // namespace

int GetSystemMetrics(int index) {
    {
        std::lock_guard guard(lock());
        int value;
        // The backend's value takes precedence over everything below. Derived metrics call
        // GetSystemMetrics again for their parts, so they pick up such values as well.
        if (backend().metric(index, &value))
            return value;
    }
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        std::vector<MonitorDesc> list = monitorList();
        const RECT& r = list[primaryIndex(list)].rect;
        return index == SM_CXSCREEN ? r.right - r.left : r.bottom - r.top;
    }
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN: {
        std::vector<MonitorDesc> list = monitorList();
        const RECT& r = list[primaryIndex(list)].work;
        // The height leaves out a caption: a work area 1080 high with the default caption of 23
        // gives 1057.
        return index == SM_CXFULLSCREEN ? r.right - r.left
                                        : r.bottom - r.top - GetSystemMetrics(SM_CYCAPTION);
    }
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN: {
        // Once the desktop window exists it spans the virtual screen (it
        // follows the monitors), and pen input asks per sample: no list.
        RECT v;
        {
            std::lock_guard guard(lock());
            // The rectangle is copied while the lock is held, because the desktop pointer may only
            // be followed under it. Without a desktop, monitorList takes the same lock a second
            // time.
            v = state().desktop ? state().desktop->rect : virtualScreen(monitorList());
        }
        if (index == SM_XVIRTUALSCREEN)
            return v.left;
        if (index == SM_YVIRTUALSCREEN)
            return v.top;
        return index == SM_CXVIRTUALSCREEN ? v.right - v.left : v.bottom - v.top;
    }
    case SM_CMONITORS:
        return static_cast<int>(monitorList().size());
    case SM_DIGITIZER:
        // A ready digitizer that takes several fingers, when a direct-touch
        // device is there.
        return PlatTouch::anyDevice() ? kDigitizerReady | kDigitizerMultiInput : 0;
    case SM_CXMAXIMIZED:
    case SM_CYMAXIMIZED: {
        std::vector<MonitorDesc> list = monitorList();
        const RECT& r = list[primaryIndex(list)].work;
        // A maximised window extends past the work area by its frame on both sides. With the
        // default 4 + 4 this adds 16, so a width of 1920 gives 1936.
        int frame = 2 * (GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER));
        return (index == SM_CXMAXIMIZED ? r.right - r.left : r.bottom - r.top) + frame;
    }
    case SM_CXMAXTRACK:
    case SM_CYMAXTRACK: {
        // The tracking limit covers the whole virtual screen plus the frame, so a window can be
        // sized across all monitors.
        RECT v = virtualScreen(monitorList());
        int frame = 2 * (GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER));
        return (index == SM_CXMAXTRACK ? v.right - v.left : v.bottom - v.top) + frame;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CYSMCAPTION:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
    case SM_CXPADDEDBORDER:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 20;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
        return 19;
    case SM_CXSIZE:
        return 36;
    case SM_CYSIZE:
        return 22;
    case SM_CXMIN:
    case SM_CXMINTRACK:
        return 136;
    case SM_CYMIN:
    case SM_CYMINTRACK:
        return 39;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_SAMEDISPLAYFORMAT:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 5;
    // An unknown index and a metric whose value is 0 look the same to the caller.
    default:
        return 0;
    }
}

// The index is the position in the table, so entries must keep their order and the unused slot
// must stay. An index outside 0 to 30 answers 0, which is also the value of black.
COLORREF GetSysColor(int index) {
    static constexpr COLORREF kColors[] = {
        RGB(200, 200, 200), // scroll bar
        RGB(0, 0, 0),       // background
        RGB(153, 180, 209), // active caption
        RGB(191, 205, 219), // inactive caption
        RGB(240, 240, 240), // menu
        RGB(255, 255, 255), // window
        RGB(100, 100, 100), // window frame
        RGB(0, 0, 0),       // menu text
        RGB(0, 0, 0),       // window text
        RGB(0, 0, 0),       // caption text
        RGB(180, 180, 180), // active border
        RGB(244, 247, 252), // inactive border
        RGB(171, 171, 171), // application workspace
        RGB(0, 120, 215),   // highlight
        RGB(255, 255, 255), // highlight text
        RGB(240, 240, 240), // button face
        RGB(160, 160, 160), // button shadow
        RGB(109, 109, 109), // grey text
        RGB(0, 0, 0),       // button text
        RGB(0, 0, 0),       // inactive caption text
        RGB(255, 255, 255), // button highlight
        RGB(105, 105, 105), // 3D dark shadow
        RGB(227, 227, 227), // 3D light
        RGB(0, 0, 0),       // info text
        RGB(255, 255, 225), // info background
        RGB(0, 0, 0),       // (unused)
        RGB(0, 102, 204),   // hot light
        RGB(185, 209, 234), // gradient active caption
        RGB(215, 228, 242), // gradient inactive caption
        RGB(0, 120, 215),   // menu highlight
        RGB(240, 240, 240), // menu bar
    };
    if (index < 0 || index >= static_cast<int>(sizeof kColors / sizeof kColors[0]))
        return 0;
    return kColors[index];
}

namespace {
// X11 has no setting for the lines of a wheel notch: the usual 3, unless a
// test sets another count.
std::atomic<UINT> gWheelScrollLines{3};
} // namespace

void platSetWheelScrollLines(UINT lines) {
    gWheelScrollLines = lines;
}

// Only the listed queries are answered. The type written depends on the action (RECT, BOOL or
// UINT), so out must point to a matching object; a null out or any other action gives FALSE and
// writes nothing.
BOOL SystemParametersInfoW(UINT action, UINT, void* out, UINT) {
    if (!out)
        return FALSE;
    switch (action) {
    case SPI_GETWORKAREA: {
        std::vector<MonitorDesc> list = monitorList();
        *static_cast<RECT*>(out) = list[primaryIndex(list)].work;
        return TRUE;
    }
    case SPI_GETMENUDROPALIGNMENT:
    case SPI_GETKEYBOARDCUES:
        *static_cast<BOOL*>(out) = FALSE;
        return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
        *static_cast<BOOL*>(out) = TRUE;
        return TRUE;
    case SPI_GETMOUSEHOVERTIME:
        *static_cast<UINT*>(out) = 400;
        return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
        *static_cast<UINT*>(out) = 4;
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
        *static_cast<UINT*>(out) = gWheelScrollLines.load();
        return TRUE;
    default:
        return FALSE;
    }
}

// Finds the density in resource text such as "Xft.dpi:\t96", which gives 96. The name must stand
// at the very start of a line. 0 means no usable value.
int platDpiFromResources(const char* text) {
    if (!text)
        return 0;
    static constexpr char kName[] = "Xft.dpi:";
    const size_t nameLength = sizeof kName - 1;
    // The last line of the name wins, as in a resource database merged
    // line after line.
    int found = 0;
    for (const char* line = text; *line;) {
        const char* end = std::strchr(line, '\n');
        const size_t length = end ? size_t(end - line) : std::strlen(line);
        if (length > nameLength && std::strncmp(line, kName, nameLength) == 0) {
            // The value is copied so that it ends with its line: strtod skips leading white space,
            // newlines included, and on the original text a blank value would pick up a number
            // from the next line.
            const std::string value(line + nameLength, length - nameLength);
            char* rest = nullptr;
            const double dpi = std::strtod(value.c_str(), &rest);
            // When strtod reads no number it leaves rest at the start. After a number only blanks,
            // tabs and a carriage return may follow, so "96 " is accepted and "96dpi" is not.
            bool clean = rest != value.c_str();
            for (const char* c = rest; clean && *c; ++c)
                clean = *c == ' ' || *c == '\t' || *c == '\r';
            // Rounds to the nearest whole number, 143.6 to 144. A malformed or out-of-range line
            // sets 0, so it also cancels a good value from an earlier line.
            found = clean && dpi >= 1.0 && dpi <= 2400.0 ? int(dpi + 0.5) : 0;
        }
        if (!end)
            break;
        line = end + 1;
    }
    return found;
}

// Density from a screen's pixels and physical length, at 25.4 mm to the inch: 1920 pixels over 508
// mm give 96. Unknown sizes (0 or less) and results outside 1 to 2400 answer 0.
int platDpiFromSize(int pixels, int millimetres) {
    if (pixels <= 0 || millimetres <= 0)
        return 0;
    const double dpi = double(pixels) * 25.4 / double(millimetres);
    return dpi >= 1.0 && dpi <= 2400.0 ? int(dpi + 0.5) : 0;
}

int platDisplayDpi() {
    std::lock_guard guard(lock());
    return backend().dpi();
}
