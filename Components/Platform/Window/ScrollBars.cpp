/*
 * Keeps the range, page and position of a window's two scroll bars, paints them, and turns presses
 * and drags on them into scroll messages. Setters change the state under the window lock, then lay
 * out or redraw the frame once the lock is released. Painting and hit-testing share one geometry
 * calculation, so a click lands on the part that was drawn. A press records a per-thread tracking
 * state, which the message filter follows until the button goes up. Dragging changes just the
 * track position; the thumb is drawn from the position, which the window has to set itself.
 */
#include "Components/Platform/Window/ScrollBars.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowPrivate.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>

using namespace PlatWin;

namespace {

// Up and Left share a value here, as do Down and Right: Up is towards the bar's start in either
// direction.
enum class Part { None, LineUp, LineDown, PageUp, PageDown, Thumb };

/// The parts of a bar along its length: arrows, track and thumb.
struct BarGeometry {
    LONG start = 0; ///< track start (after the first arrow)
    LONG end = 0;   ///< track end
    LONG thumbStart = 0;
    // Zero means there is no thumb, and then the track does not react to a press.
    LONG thumbLength = 0;
};

// Lays out a bar along its length, in pixels from the bar's own start. With length 200, thickness
// 17, range 0..99, page 10 and position 45, the track runs from 17 to 183 (166 pixels), the thumb
// is 166 * 10 / 100 = 16 long, and it starts at 17 + 45 * 150 / 90 = 92.
BarGeometry geometry(const ScrollBarState& b, LONG length, LONG thickness) {
    BarGeometry g;
    // On a bar shorter than two full arrows, the arrows share the length and the track shrinks to
    // nothing.
    LONG arrow = std::min(thickness, length / 2);
    g.start = arrow;
    g.end = length - arrow;
    LONG track = std::max<LONG>(0, g.end - g.start);
    // Computed in 64 bits because max - min + 1 can exceed an int.
    int64_t range = int64_t(b.max) - b.min + 1;
    if (range <= 0 || b.disabled) {
        g.thumbStart = g.start;
        g.thumbLength = 0;
        return g;
    }
    LONG thumb =
        b.page ? static_cast<LONG>(track * int64_t(b.page) / range) : GetSystemMetrics(SM_CYVTHUMB);
    // Keeps the thumb at least 8 pixels long so it can still be grabbed, or as long as the track
    // if that is shorter.
    thumb = std::clamp<LONG>(thumb, std::min<LONG>(8, track), track);
    // The number of steps the position can take, so the last position puts the thumb exactly at
    // the track's end.
    int64_t span = range - std::max<int64_t>(b.page, 1);
    LONG offset =
        span > 0 ? static_cast<LONG>((int64_t(b.pos) - b.min) * (track - thumb) / span) : 0;
    g.thumbStart = g.start + std::clamp<LONG>(offset, 0, track - thumb);
    g.thumbLength = thumb;
    return g;
}

// Brings page and position back within the range after a change. The page goes first because the
// last position depends on it: 0..99 with page 10 ends at 90. A page of 0 counts as 1, which
// allows positions up to max, and a reversed range pins the position to min.
void normalise(ScrollBarState& b) {
    int64_t range = int64_t(b.max) - b.min + 1;
    if (range < 0)
        range = 0;
    if (b.page > range)
        b.page = static_cast<UINT>(range);
    int64_t last = int64_t(b.max) - std::max<int64_t>(b.page, 1) + 1;
    b.pos = static_cast<int>(std::clamp<int64_t>(b.pos, b.min, std::max<int64_t>(b.min, last)));
}

// There must be something left to scroll to: for 0..99 a page of 99 still shows the bar, a page of
// 100 does not.
bool wantsShown(const ScrollBarState& b) {
    return b.max > b.min && (b.page == 0 || static_cast<int64_t>(b.page) <= int64_t(b.max) - b.min);
}

DWORD styleBit(int bar) {
    return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
}

struct Tracking {
    bool active = false;
    HWND window = nullptr;
    int bar = SB_VERT;
    Part part = Part::None;
    // Distance from the thumb's start to the pointer at the press, subtracted on each move so the
    // thumb does not jump to the pointer.
    LONG grab = 0;
};

// One drag per thread, which works because a window's input is handled on its own thread.
thread_local Tracking tTrack;

// Asks for a new frame layout alone; the zero position and size are ignored because of the flags.
void frameChanged(HWND window) {
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Paints the frame into the backing store even when the window cannot be seen, but presents it
// only if the window and its parents are visible.
void redrawFrame(HWND window) {
    std::lock_guard guard(lock());
    if (Window* w = find(window)) {
        drawNonClient(w);
        if (visibleChain(w))
            present(root(w), windowInStore(w));
    }
}

// Applies a visibility change; true when the frame must be laid out again.
bool setShown(Window* w, int bar, bool show) {
    ScrollBarState& b = w->bars[bar];
    // Counts as shown before only if the flag and the style bit agree.
    bool before = b.shown && (w->style & styleBit(bar));
    b.shown = show;
    if (show)
        w->style |= styleBit(bar);
    else
        w->style &= ~styleBit(bar);
    return before != show;
}

UINT scrollMessage(int bar) {
    return bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
}

// The bar's rectangle in screen coordinates and its geometry.
bool barOnScreen(HWND window, int bar, RECT* screenRect, BarGeometry* g, ScrollBarState* state) {
    // Layout, geometry and state are copied under one lock, so callers get a consistent snapshot
    // and can send messages without holding it. Fails when the window is gone or the bar takes no
    // room.
    std::lock_guard guard(lock());
    Window* w = find(window);
    if (!w)
        return false;
    NonClient nc = nonClientLayout(w, w->rect);
    RECT r = bar == SB_VERT ? nc.vscroll : nc.hscroll;
    if (platRectEmpty(r))
        return false;
    POINT o = windowOrigin(w);
    *screenRect = platRectOffset(r, o.x, o.y);
    bool vertical = bar == SB_VERT;
    *g = geometry(w->bars[bar], vertical ? r.bottom - r.top : r.right - r.left,
                  vertical ? r.right - r.left : r.bottom - r.top);
    *state = w->bars[bar];
    return true;
}

} // namespace

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw) {
    if (!info || (bar != SB_HORZ && bar != SB_VERT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Both outlive the locked block, because the frame work after it must run with the lock
    // released.
    bool relayout;
    int pos;
    {
        std::lock_guard guard(lock());
        Window* w = findOrFail(window);
        if (!w)
            return 0;
        ScrollBarState& b = w->bars[bar];
        if (info->fMask & SIF_RANGE) {
            b.min = info->nMin;
            b.max = info->nMax;
        }
        if (info->fMask & SIF_PAGE)
            b.page = info->nPage;
        if (info->fMask & SIF_POS)
            b.pos = info->nPos;
        // Runs after all masked fields are stored, so the page and position are checked against
        // the new range and not the old one.
        normalise(b);
        bool show = wantsShown(b);
        // Decided before SIF_DISABLENOSCROLL can force the bar to show, so a bar kept visible that
        // way is drawn disabled.
        b.disabled = !show;
        if (!show && (info->fMask & SIF_DISABLENOSCROLL))
            show = true;
        // A change of position alone cannot show or hide the bar.
        relayout = (info->fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL))
                       ? setShown(w, bar, show)
                       : false;
        pos = b.pos;
    }
    // A new layout takes place even when the caller asked for no redraw, since the client area
    // changes size.
    if (relayout)
        frameChanged(window);
    else if (redraw)
        redrawFrame(window);
    return pos;
}

BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
    if (!info || (bar != SB_HORZ && bar != SB_VERT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    const ScrollBarState& b = w->bars[bar];
    // Fields the mask does not name keep the caller's values.
    if (info->fMask & SIF_RANGE) {
        info->nMin = b.min;
        info->nMax = b.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = b.page;
    if (info->fMask & SIF_POS)
        info->nPos = b.pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = b.trackPos;
    return TRUE;
}

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
    // Read before the change, as SetScrollInfo answers the new position.
    int old = GetScrollPos(window, bar);
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(window, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND window, int bar) {
    SCROLLINFO si;
    si.fMask = SIF_POS;
    // A failure also gives 0, so it cannot be told from a real position of 0.
    return GetScrollInfo(window, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    si.nMin = minPos;
    si.nMax = maxPos;
    SetScrollInfo(window, bar, &si, redraw);
    // SetScrollInfo answers a position, which says nothing about success, so the window is tested
    // instead.
    return IsWindow(window);
}

BOOL GetScrollRange(HWND window, int bar, int* minPos, int* maxPos) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    if (!GetScrollInfo(window, bar, &si))
        return FALSE;
    if (minPos)
        *minPos = si.nMin;
    if (maxPos)
        *maxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
    bool relayout = false;
    {
        std::lock_guard guard(lock());
        Window* w = findOrFail(window);
        if (!w)
            return FALSE;
        // Both bars are changed first, so SB_BOTH costs a single frame layout.
        if (bar == SB_HORZ || bar == SB_BOTH)
            relayout |= setShown(w, SB_HORZ, show != FALSE);
        if (bar == SB_VERT || bar == SB_BOTH)
            relayout |= setShown(w, SB_VERT, show != FALSE);
    }
    if (relayout)
        frameChanged(window);
    return TRUE;
}

BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows) {
    {
        std::lock_guard guard(lock());
        Window* w = findOrFail(window);
        if (!w)
            return FALSE;
        // A bar is enabled or disabled as a whole; a value other than ESB_DISABLE_BOTH enables it.
        bool disable = arrows == ESB_DISABLE_BOTH;
        if (bar == SB_HORZ || bar == SB_BOTH)
            w->bars[SB_HORZ].disabled = disable;
        if (bar == SB_VERT || bar == SB_BOTH)
            w->bars[SB_VERT].disabled = disable;
    }
    redrawFrame(window);
    return TRUE;
}

LRESULT PlatWin::scrollBarNcButtonDown(HWND window, LRESULT hit, POINT screen) {
    int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    RECT r;
    BarGeometry g;
    ScrollBarState b;
    if (!barOnScreen(window, bar, &r, &g, &b) || b.disabled)
        return 0;
    // Distance along the bar from its start, the same measure the geometry uses.
    LONG along = bar == SB_VERT ? screen.y - r.top : screen.x - r.left;
    Part part;
    if (along < g.start)
        part = Part::LineUp;
    else if (along >= g.end)
        part = Part::LineDown;
    else if (g.thumbLength > 0 && along < g.thumbStart)
        part = Part::PageUp;
    else if (g.thumbLength > 0 && along >= g.thumbStart + g.thumbLength)
        part = Part::PageDown;
    else if (g.thumbLength > 0)
        part = Part::Thumb;
    else
        return 0;
    // Recorded before any message is sent, because the handler may run code that reads messages
    // and the filter must already know of the press.
    tTrack = Tracking{true, window, bar, part, along - g.thumbStart};
    WORD code = 0;
    switch (part) {
    case Part::LineUp:
        code = SB_LINEUP;
        break;
    case Part::LineDown:
        code = SB_LINEDOWN;
        break;
    case Part::PageUp:
        code = SB_PAGEUP;
        break;
    case Part::PageDown:
        code = SB_PAGEDOWN;
        break;
    default: {
        // Pressing the thumb sends nothing yet. The track position starts at the current one, so a
        // release without a move reports an unchanged position.
        std::lock_guard guard(lock());
        if (Window* w = find(window))
            w->bars[bar].trackPos = w->bars[bar].pos;
        return 0;
    }
    }
    SendMessageW(window, scrollMessage(bar), MAKEWPARAM(code, 0), 0);
    return 0;
}

// Follows a press until the button is released; true means the message was used up. While
// tracking, all mouse messages are swallowed, so none reaches the window under the pointer, and
// other messages pass through.
bool PlatWin::scrollFilter(const MSG& msg) {
    if (!tTrack.active)
        return false;
    UINT m = msg.message;
    bool mouse = (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
                 (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
    if (!mouse)
        return false;
    // The window may have been destroyed during the press; the tracking is then dropped and the
    // message goes on as usual.
    if (!IsWindow(tTrack.window)) {
        tTrack = Tracking{};
        return false;
    }
    HWND window = tTrack.window;
    int bar = tTrack.bar;
    if ((m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE) && tTrack.part == Part::Thumb) {
        RECT r;
        BarGeometry g;
        ScrollBarState b;
        if (!barOnScreen(window, bar, &r, &g, &b))
            return true;
        LONG along = (bar == SB_VERT ? msg.pt.y - r.top : msg.pt.x - r.left) - tTrack.grab;
        LONG track = g.end - g.start - g.thumbLength;
        int64_t span = int64_t(b.max) - b.min + 1 - std::max<int64_t>(b.page, 1);
        int pos = b.min;
        if (track > 0 && span > 0)
            pos = static_cast<int>(b.min + (int64_t(along - g.start) * span + track / 2) / track);
        pos = static_cast<int>(std::clamp<int64_t>(pos, b.min, b.min + std::max<int64_t>(span, 0)));
        // Moves that stay on the same step send no message.
        if (pos != b.trackPos) {
            {
                // Stored before the message goes out, so the handler can read the full value with
                // SIF_TRACKPOS. The message itself carries just 16 bits: 70000 arrives as 4464.
                std::lock_guard guard(lock());
                if (Window* w = find(window))
                    w->bars[bar].trackPos = pos;
            }
            SendMessageW(window, scrollMessage(bar),
                         MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(pos)), 0);
        }
        return true;
    }
    if (m == WM_LBUTTONUP || m == WM_NCLBUTTONUP) {
        // Tracking ends before the messages are sent, so a handler that reads further messages
        // does not have them swallowed.
        Tracking done = tTrack;
        tTrack = Tracking{};
        if (done.part == Part::Thumb) {
            int pos = 0;
            {
                std::lock_guard guard(lock());
                if (Window* w = find(window))
                    pos = w->bars[bar].trackPos;
            }
            SendMessageW(window, scrollMessage(bar),
                         MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos)), 0);
        }
        // Sent after a press on any part, and for the thumb after its final position.
        SendMessageW(window, scrollMessage(bar), MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        return true;
    }
    return true;
}

bool PlatWin::modalFilter(const MSG& msg) {
    // Scroll tracking comes first, so mouse messages during a drag never reach the menu filter.
    return scrollFilter(msg) || menuFilter(msg);
}

void PlatWin::drawScrollBars(Window* w, const NonClient& nc, const RECT& area,
                             const PlatRegion& clip) {
    Window* top = root(w);
    // Moves a rectangle from window to store coordinates and fills it in the top-level window's
    // store, within the clip.
    auto fill = [&](RECT r, int color) {
        fillStore(top, platRectOffset(r, area.left, area.top), GetSysColor(color), &clip);
    };
    for (int bar = 0; bar < 2; ++bar) {
        RECT r = bar == SB_VERT ? nc.vscroll : nc.hscroll;
        if (platRectEmpty(r))
            continue;
        bool vertical = bar == SB_VERT;
        LONG length = vertical ? r.bottom - r.top : r.right - r.left;
        LONG thickness = vertical ? r.right - r.left : r.bottom - r.top;
        BarGeometry g = geometry(w->bars[bar], length, thickness);
        fill(r, COLOR_SCROLLBAR);
        // Turns a stretch along the bar into a rectangle across its full thickness, so the code
        // below serves both directions.
        auto along = [&](LONG a, LONG b) {
            return vertical ? RECT{r.left, r.top + a, r.right, r.top + b}
                            : RECT{r.left + a, r.top, r.left + b, r.bottom};
        };
        // Buttons (the arrows and the thumb) in the face colour inside a
        // shadow line, so the thumb stands apart from the track.
        auto button = [&](RECT b) {
            fill(b, COLOR_3DSHADOW);
            if (b.right - b.left > 2 && b.bottom - b.top > 2)
                fill(RECT{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}, COLOR_BTNFACE);
        };
        // A small triangle pointing to the bar's start (or end) in the
        // middle of an arrow button.
        auto arrow = [&](RECT b, bool towardsStart) {
            const LONG size = std::max<LONG>(2, thickness / 4);
            const LONG cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
            const int color = w->bars[bar].disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
            // Each step widens the triangle by a pixel on either side: thickness 17 gives size 4
            // and widths 1, 3, 5 and 7. Towards the end, the rows run backwards so the tip comes
            // last.
            for (LONG k = 0; k < size; ++k) {
                const LONG row = towardsStart ? k : size - 1 - k;
                const LONG offset = row - size / 2;
                if (vertical)
                    fill(RECT{cx - k, cy + offset, cx + k + 1, cy + offset + 1}, color);
                else
                    fill(RECT{cx + offset, cy - k, cx + offset + 1, cy + k + 1}, color);
            }
        };
        const RECT first = along(0, g.start), last = along(g.end, length);
        button(first);
        button(last);
        arrow(first, true);
        arrow(last, false);
        if (g.thumbLength > 0)
            button(along(g.thumbStart, g.thumbStart + g.thumbLength));
    }
    // With both bars shown, the corner where they meet belongs to neither and is filled
    // separately.
    if (!platRectEmpty(nc.vscroll) && !platRectEmpty(nc.hscroll))
        fill(RECT{nc.vscroll.left, nc.hscroll.top, nc.vscroll.right, nc.hscroll.bottom},
             COLOR_BTNFACE);
}
