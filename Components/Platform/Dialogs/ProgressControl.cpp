// The "msctls_progress32" class: a bar that fills from the left with the
// position inside its range. It takes no input and sends no notification.
#include "Components/Platform/Dialogs/DialogsPrivate.h"

#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>

namespace PlatDlg {

namespace {

// Answers the PBM_ messages from a range, a position and a step kept for each window. progressProc
// gets that state through controlHead and returns the helper's result when there is none. Changes
// of position go through setPos, which clamps and repaints; setRange runs it again so that the old
// position fits the new range. paint works the bar out from the same fields each time, so no
// geometry has to be kept in step.
struct Progress : ControlState {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
};

// Sets the position within the range; answers the previous one.
LRESULT setPos(HWND window, Progress& p, long long value) {
    const int previous = p.pos;
    // std::clamp needs a lower limit that is not above the upper one, hence the max: a range of 50
    // to 20 pins the position at 50.
    p.pos = static_cast<int>(std::clamp<long long>(value, p.low, std::max(p.low, p.high)));
    if (p.pos != previous)
        InvalidateRect(window, nullptr, FALSE);
    return previous;
}

LRESULT setRange(HWND window, Progress& p, int low, int high) {
    // Each limit is cut to 16 bits here, so an old upper limit of 70000 is reported as 4464.
    const LRESULT previous = MAKELONG(static_cast<WORD>(p.low), static_cast<WORD>(p.high));
    p.low = low;
    p.high = high;
    setPos(window, p, p.pos);
    // The filled share changes with the range even when the position does not, and setPos repaints
    // only for a new position.
    InvalidateRect(window, nullptr, FALSE);
    return previous;
}

void paint(HWND window, HDC dc, const Progress& p) {
    RECT client;
    GetClientRect(window, &client);
    fillColor(dc, client, COLOR_3DFACE);
    const long long span = static_cast<long long>(p.high) - p.low;
    // An empty or reversed range paints the background alone, which also keeps the division below
    // from dividing by zero.
    if (span > 0 && p.pos > p.low) {
        RECT bar = client;
        // Multiplies before dividing, in 64 bits: a width of 200 with position 25 in 0 to 100
        // gives 200 * 25 / 100 = 50 pixels.
        bar.right = client.left + static_cast<LONG>((client.right - client.left) *
                                                    (static_cast<long long>(p.pos) - p.low) / span);
        fillColor(dc, bar, COLOR_HIGHLIGHT);
    }
}

} // namespace

LRESULT progressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    Progress* p = controlHead<Progress>(window, message, wParam, lParam, &result);
    if (!p)
        return result;
    switch (message) {
    case PBM_SETRANGE:
        return setRange(window, *p, LOWORD(static_cast<DWORD>(lParam)),
                        HIWORD(static_cast<DWORD>(lParam)));
    case PBM_SETRANGE32:
        return setRange(window, *p, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE:
        if (PBRANGE* range = reinterpret_cast<PBRANGE*>(lParam)) {
            range->iLow = p->low;
            range->iHigh = p->high;
        }
        return wParam ? p->low : p->high;
    case PBM_SETPOS:
        return setPos(window, *p, static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return setPos(window, *p, static_cast<long long>(p->pos) + static_cast<int>(wParam));
    case PBM_SETSTEP: {
        const int previous = p->step;
        p->step = static_cast<int>(wParam);
        return previous;
    }
    case PBM_STEPIT: {
        // Stepping past the end starts again from the beginning.
        const int previous = p->pos;
        // With the range 0 to 100, position 95 and step 10, next is 105 and wraps to 5. Landing
        // exactly on the upper limit does not wrap, and a negative step stops at the lower limit
        // in setPos.
        long long next = static_cast<long long>(p->pos) + p->step;
        if (next > p->high)
            next = p->low + (next - p->high);
        setPos(window, *p, next);
        return previous;
    }
    case PBM_GETPOS:
        return p->pos;
    case WM_GETDLGCODE:
        return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintControl(window, message, wParam, [&](HDC dc) { paint(window, dc, *p); });
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace PlatDlg
