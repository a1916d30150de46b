// The "msctls_trackbar32" class: a slider with a range, a position, line
// and page steps and tick marks, reporting to its parent with WM_HSCROLL
// (WM_VSCROLL with TBS_VERT) and the TB_ codes.
#include "Components/Platform/Dialogs/DialogsPrivate.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <vector>

namespace PlatDlg {

namespace {

// Odd, so that the thumb is centered on its pixel: at 58 it covers 53 to 63.
constexpr LONG kThumbLength = 11; ///< along the channel
// Leaves room for half the thumb, 5 pixels, at both ends of the range.
constexpr LONG kMarginEnds = 8;   ///< channel ends from the control's edges

// State of one slider. Both ends of the range belong to it, and pos is changed through setPos,
// which keeps it inside.
struct Trackbar : ControlState {
    LONG min = 0;
    LONG max = 100;
    LONG pos = 0;
    LONG line = 1;
    LONG page = 20;
    // At least 1, otherwise the loop in makeAutoTicks would not end.
    LONG frequency = 1;
    // Without the marks at both ends of the range, which paint adds and TBM_GETNUMTICS counts. The
    // values are signed numbers stored as DWORD, so they are cast back to LONG before use.
    std::vector<DWORD> ticks; ///< in the order they were added
    bool dragging = false;
    // How far from the position's pixel the thumb was grabbed, along the axis.
    LONG dragOffset = 0;
    bool focused = false;
    HFONT font = nullptr;
};

bool vertical(HWND window) {
    return (GetWindowLongPtrW(window, GWL_STYLE) & TBS_VERT) != 0;
}

// The channel's first and last pixel along the slider's axis.
void channel(HWND window, LONG* from, LONG* to) {
    RECT r;
    GetClientRect(window, &r);
    // With a length of 216 the channel runs from 8 to 208. In a control shorter than both margins
    // the two ends coincide.
    LONG length = vertical(window) ? r.bottom - r.top : r.right - r.left;
    *from = kMarginEnds;
    *to = std::max<LONG>(kMarginEnds, length - kMarginEnds);
}

// Linear, with the product in 64 bits so that wide ranges do not overflow. In a range of 0 to 100
// on a channel from 8 to 208, value 25 is at 8 + 25 * 200 / 100 = 58. An empty or reversed range
// gives the channel's start.
LONG pixelOf(HWND window, const Trackbar& t, LONG value) {
    LONG from, to;
    channel(window, &from, &to);
    if (t.max <= t.min)
        return from;
    return from + static_cast<LONG>(static_cast<long long>(value - t.min) * (to - from) /
                                    (t.max - t.min));
}

// The inverse of pixelOf. Half the channel length is added to round to the nearest value: with 0
// to 100 on 8 to 208, pixel 59 gives (51 * 100 + 100) / 200 = 26. Pixels beyond the channel give
// the nearest end of the range.
LONG valueAt(HWND window, const Trackbar& t, LONG pixel) {
    LONG from, to;
    channel(window, &from, &to);
    if (to <= from || t.max <= t.min)
        return t.min;
    long long v = t.min + (static_cast<long long>(pixel - from) * (t.max - t.min) + (to - from) / 2) /
                              (to - from);
    return static_cast<LONG>(std::clamp<long long>(v, t.min, t.max));
}

// Painting, the hit test of a button press and TBM_GETTHUMBRECT all take the thumb from here, so
// they agree.
RECT thumbRect(HWND window, const Trackbar& t) {
    RECT r;
    GetClientRect(window, &r);
    LONG at = pixelOf(window, t, t.pos);
    if (vertical(window)) {
        LONG w = r.right - r.left;
        return RECT{r.left + w / 2 - 9, at - kThumbLength / 2, r.left + w / 2 + 9,
                    at + kThumbLength / 2 + 1};
    }
    LONG h = r.bottom - r.top;
    // In a low control the thumb is cut to the client area: with a height of 12 it runs from 0 to
    // 12 instead of -4 to 16.
    LONG top = std::max<LONG>(r.top, h / 2 - 10);
    return RECT{at - kThumbLength / 2, top, at + kThumbLength / 2 + 1,
                std::min<LONG>(r.bottom, top + 20)};
}

void notify(HWND window, WORD code, LONG position) {
    HWND parent = GetParent(window);
    if (!parent)
        return;
    // Only the two thumb codes carry a position, cut to 16 bits. A parent that needs the full
    // value, or gets another code, can ask with TBM_GETPOS.
    WORD pos = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(position) : 0;
    SendMessageW(parent, vertical(window) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                 reinterpret_cast<LPARAM>(window));
}

void setPos(HWND window, Trackbar& t, LONG value, bool redraw) {
    // The inner max keeps the bounds in order when the range is reversed, as it can be between
    // setting one end and the other; the position is then the minimum. The parent is not told
    // here, so changes made by the program stay silent.
    LONG v = std::clamp(value, t.min, std::max(t.min, t.max));
    if (v != t.pos) {
        t.pos = v;
        if (redraw)
            InvalidateRect(window, nullptr, FALSE);
    }
}

// With TBS_AUTOTICKS the ticks of every frequency step are made when the
// range or the frequency is set; they are ordinary ticks from then on, so
// that TBM_CLEARTICS takes them away and a dialog can put its own.
void makeAutoTicks(HWND window, Trackbar& t) {
    // Without the style the ticks are left as they are. With it the whole list is replaced, ticks
    // added by hand included.
    if (!(GetWindowLongPtrW(window, GWL_STYLE) & TBS_AUTOTICKS))
        return;
    t.ticks.clear();
    // Only values strictly between the ends, as paint marks the ends itself: 0 to 10 with a
    // frequency of 3 gives 3, 6 and 9.
    for (LONG v = t.min + t.frequency; v < t.max; v += t.frequency)
        t.ticks.push_back(static_cast<DWORD>(v));
}

// After a new range: the position kept inside it and the automatic ticks
// made again.
void rangeChanged(HWND window, Trackbar& t, bool redraw) {
    // No redraw here, as the whole control is redrawn below if the caller wants it.
    setPos(window, t, t.pos, false);
    makeAutoTicks(window, t);
    if (redraw)
        InvalidateRect(window, nullptr, FALSE);
}

// A step made by the user: the new position, then the code.
void step(HWND window, Trackbar& t, LONG delta, WORD code) {
    // The position is stored before the parent hears of it, so TBM_GETPOS in its handler gives the
    // new one. The code is sent even if the position was already at the end and did not change.
    setPos(window, t, t.pos + delta, true);
    notify(window, code, t.pos);
}

void paint(HWND window, HDC dc, const Trackbar& t) {
    RECT r;
    GetClientRect(window, &r);
    HBRUSH brush = controlColors(window, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &r, brush);
    LONG from, to;
    channel(window, &from, &to);
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    bool vert = vertical(window);
    LONG mid = vert ? (r.right - r.left) / 2 : (r.bottom - r.top) / 2;
    RECT track = vert ? RECT{mid - 2, from, mid + 2, to + 1} : RECT{from, mid - 2, to + 1, mid + 2};
    fillColor(dc, track, COLOR_WINDOW);
    drawEdge(dc, track, false, false);
    if (!(style & TBS_NOTICKS)) {
        // Both ends are marked even with an empty tick list.
        std::vector<LONG> marks{t.min, t.max};
        for (DWORD tick : t.ticks)
            marks.push_back(static_cast<LONG>(tick));
        for (LONG v : marks) {
            LONG p = pixelOf(window, t, v);
            // Marks begin 11 pixels from the middle, just clear of the thumb, which reaches 9 or
            // 10.
            RECT m = vert ? RECT{mid + 11, p, mid + 14, p + 1} : RECT{p, mid + 11, p + 1, mid + 14};
            fillColor(dc, m, COLOR_WINDOWTEXT);
        }
    }
    // Drawn after the channel and the ticks so that it lies on top.
    if (!(style & TBS_NOTHUMB)) {
        RECT thumb = thumbRect(window, t);
        fillColor(dc, thumb, t.dragging ? COLOR_3DLIGHT : COLOR_3DFACE);
        drawEdge(dc, thumb, true, true);
    }
    if (t.focused) {
        RECT f{r.left, r.top, r.right, r.bottom};
        frameColor(dc, f, COLOR_3DSHADOW);
    }
}

} // namespace

LRESULT trackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    auto* t = controlHead<Trackbar>(window, message, wParam, lParam, &result);
    if (!t)
        return result;
    // Has this meaning only for the TBM_ messages that pass a redraw flag in wParam.
    bool redraw = wParam != 0;
    switch (message) {
    case WM_CREATE:
        // With TBS_AUTOTICKS a new control starts with ticks 1 to 99, from the default range and
        // frequency.
        makeAutoTicks(window, *t);
        return 0;
    case WM_GETDLGCODE:
        // Keeps a dialog from using the arrow keys to move between its controls.
        return DLGC_WANTARROWS;
    case WM_SETFONT:
        t->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(t->font);
    case TBM_GETPOS:
        return t->pos;
    case TBM_GETRANGEMIN:
        return t->min;
    case TBM_GETRANGEMAX:
        return t->max;
    case TBM_SETPOS:
        setPos(window, *t, static_cast<LONG>(lParam), redraw);
        return 0;
    case TBM_SETRANGE:
        // The two halves are signed 16-bit numbers: ranges such as
        // -150..150 are packed with MAKELONG and must read back negative.
        t->min = static_cast<SHORT>(LOWORD(lParam));
        t->max = static_cast<SHORT>(HIWORD(lParam));
        rangeChanged(window, *t, redraw);
        return 0;
    case TBM_SETRANGEMIN:
        // A full 32-bit value, and the other end stays where it is. Going from 0..100 to 200..300
        // by the minimum first reverses the range for a moment and moves the position to 200.
        t->min = static_cast<LONG>(lParam);
        rangeChanged(window, *t, redraw);
        return 0;
    case TBM_SETRANGEMAX:
        t->max = static_cast<LONG>(lParam);
        rangeChanged(window, *t, redraw);
        return 0;
    case TBM_SETTIC: {
        LONG v = static_cast<LONG>(lParam);
        // Values on the ends are accepted. Duplicates are not looked for, so each one counts as
        // another tick.
        if (v < t->min || v > t->max)
            return FALSE;
        t->ticks.push_back(static_cast<DWORD>(v));
        InvalidateRect(window, nullptr, FALSE);
        return TRUE;
    }
    case TBM_CLEARTICS:
        // The marks at the two ends stay, as they are not in the list.
        t->ticks.clear();
        if (redraw)
            InvalidateRect(window, nullptr, FALSE);
        return 0;
    case TBM_GETTIC:
        // Signed, as a 32-bit program reads it, for ranges below zero.
        return wParam < t->ticks.size() ? static_cast<LRESULT>(static_cast<LONG>(t->ticks[wParam]))
                                        : -1;
    case TBM_GETPTICS:
        // Points into the control's own list: valid only until the ticks are next changed, and not
        // the caller's to free.
        return t->ticks.empty() ? 0 : reinterpret_cast<LRESULT>(t->ticks.data());
    case TBM_GETTICPOS:
        return wParam < t->ticks.size() ? pixelOf(window, *t, static_cast<LONG>(t->ticks[wParam]))
                                        : -1;
    case TBM_GETNUMTICS:
        if (GetWindowLongPtrW(window, GWL_STYLE) & TBS_NOTICKS)
            return 0;
        // Two more for the ends: 0 to 10 with a frequency of 3 has 3 ticks in the list and reports
        // 5.
        return static_cast<LRESULT>(t->ticks.size()) + 2;
    case WM_USER + 20: // TBM_SETTICFREQ
        // Zero and negative steps become 1.
        t->frequency = std::max<LONG>(1, static_cast<LONG>(wParam));
        makeAutoTicks(window, *t);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case TBM_SETPAGESIZE: {
        // The previous size is the return value.
        LONG old = t->page;
        t->page = static_cast<LONG>(lParam);
        return old;
    }
    case TBM_GETPAGESIZE:
        return t->page;
    case TBM_SETLINESIZE: {
        LONG old = t->line;
        t->line = static_cast<LONG>(lParam);
        return old;
    }
    case TBM_GETLINESIZE:
        return t->line;
    case TBM_GETTHUMBRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = thumbRect(window, *t);
        return 0;
    case TBM_GETCHANNELRECT:
        if (lParam) {
            LONG from, to;
            channel(window, &from, &to);
            RECT r;
            GetClientRect(window, &r);
            *reinterpret_cast<RECT*>(lParam) = RECT{from, (r.bottom - r.top) / 2 - 2, to + 1,
                                                    (r.bottom - r.top) / 2 + 2};
        }
        return 0;
    case WM_ERASEBKGND:
        // paint fills the whole client area itself.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintControl(window, message, wParam, [&](HDC dc) { paint(window, dc, *t); });
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        t->focused = message == WM_SETFOCUS;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN: {
        // After a click the arrow and page keys work on this slider.
        SetFocus(window);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT thumb = thumbRect(window, *t);
        LONG along = vertical(window) ? p.y : p.x;
        if (p.x >= thumb.left && p.x < thumb.right && p.y >= thumb.top && p.y < thumb.bottom) {
            t->dragging = true;
            // Keeps the thumb from jumping to the pointer. Grabbed at 61 with the position at 58
            // the offset is 3, so a pointer at 81 later asks for the value at 78.
            t->dragOffset = along - pixelOf(window, *t, t->pos);
            // Moves and the release must arrive even when the pointer leaves the control.
            SetCapture(window);
            InvalidateRect(window, nullptr, FALSE);
        } else {
            // A press beside the thumb moves one page toward the pointer, and the end code follows
            // at once as no drag begins.
            LONG at = pixelOf(window, *t, t->pos);
            if (along < at)
                step(window, *t, -t->page, TB_PAGEUP);
            else
                step(window, *t, t->page, TB_PAGEDOWN);
            notify(window, TB_ENDTRACK, t->pos);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (t->dragging) {
            LONG along = vertical(window) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
            LONG v = valueAt(window, *t, along - t->dragOffset);
            // Several pixels can fall on the same value, and the parent is told only when the
            // value changes.
            if (v != t->pos) {
                setPos(window, *t, v, true);
                notify(window, TB_THUMBTRACK, t->pos);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (t->dragging) {
            // Cleared before the capture is given up, as ReleaseCapture sends WM_CAPTURECHANGED
            // and that case would otherwise take the drag for an interrupted one.
            t->dragging = false;
            ReleaseCapture();
            InvalidateRect(window, nullptr, FALSE);
            // The final position first, then the end code that closes the drag.
            notify(window, TB_THUMBPOSITION, t->pos);
            notify(window, TB_ENDTRACK, t->pos);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture in mid-drag. The drag ends where it is, and no code is
        // sent to the parent.
        if (t->dragging) {
            t->dragging = false;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
            // Left and up lower the value in both orientations, right and down raise it.
            step(window, *t, -t->line, TB_LINEUP);
            return 0;
        case VK_RIGHT:
        case VK_DOWN:
            step(window, *t, t->line, TB_LINEDOWN);
            return 0;
        case VK_PRIOR:
            step(window, *t, -t->page, TB_PAGEUP);
            return 0;
        case VK_NEXT:
            step(window, *t, t->page, TB_PAGEDOWN);
            return 0;
        case VK_HOME:
            // The ends are set directly instead of by a step, as the distance depends on the
            // present position.
            setPos(window, *t, t->min, true);
            notify(window, TB_TOP, t->pos);
            return 0;
        case VK_END:
            setPos(window, *t, t->max, true);
            notify(window, TB_BOTTOM, t->pos);
            return 0;
        default:
            return 0;
        }
    case WM_KEYUP:
        // The same keys that move the slider. A key held down repeats its step code, and the end
        // code comes once, on release.
        if (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_UP || wParam == VK_DOWN ||
            wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END)
            notify(window, TB_ENDTRACK, t->pos);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace PlatDlg
