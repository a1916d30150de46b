/*
 * Tracks which parts of windows need repainting, runs the paint messages and hands out the device
 * contexts used to draw. RedrawWindow adds to or takes from the update regions; BeginPaint turns a
 * window's region into the clip of a new context, and EndPaint presents the result and frees it.
 * The windows of one top-level window draw into its single pixel store, so clips and origins are
 * in store coordinates. State is guarded by lock(), while paint callbacks run without it and
 * windows are looked up again after them.
 */
#include "Components/Platform/Window/Windows.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/GDI/DeviceContextPrivate.h"
#include "Components/Platform/Window/MessageQueuePrivate.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowPrivate.h"

#include <algorithm>
#include <unordered_set>

using namespace PlatWin;

namespace {

// The contexts handed out and not yet released. A handle is checked against this set before it is
// dereferenced or deleted, so one that was already released is turned down.
std::unordered_set<HDC__*>& liveDcs() {
    static auto* s = new std::unordered_set<HDC__*>;
    return *s;
}

// Invalidates or validates a region (client coordinates) of the window and,
// when asked, of the children under it.
void applyRedraw(Window* w, const PlatRegion& region, UINT flags) {
    // A window that is hidden, itself or through a parent, collects no update region.
    if (!visibleChain(w))
        return;
    RECT clientArea{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    PlatRegion r = region;
    r.intersect(clientArea);
    if (flags & RDW_INVALIDATE) {
        if (!r.empty())
            noteThreadWork();
        w->update.add(r);
        if (flags & RDW_ERASE)
            w->erase = true;
        if (flags & RDW_FRAME)
            w->ncDirty = true;
    } else if (flags & RDW_VALIDATE) {
        w->update.subtract(r);
        if (flags & RDW_NOERASE)
            w->erase = false;
        if (flags & RDW_NOFRAME)
            w->ncDirty = false;
    }
    if (flags & RDW_INTERNALPAINT)
        w->internalPaint = true;
    if (flags & RDW_NOINTERNALPAINT)
        w->internalPaint = false;
    // RDW_ALLCHILDREN always goes down to the children. With neither child flag given,
    // WS_CLIPCHILDREN decides: a parent that does not draw over its children leaves them as they
    // are.
    bool children =
        (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    if (!children)
        return;
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE))
            continue;
        PlatRegion part = r;
        part.intersect(c->rect);
        if (part.empty())
            continue;
        // The region is in the parent's client coordinates. With the child's client area at (10,
        // 20), the point (15, 25) becomes (5, 5) for the child. The recursive call then cuts the
        // part down to the child's client area, which is why its frame is marked here.
        PlatRegion frame = part;
        part.offset(-c->client.left, -c->client.top);
        UINT childFlags = flags;
        if (!platRectEmpty(frame.bounds()) && (flags & RDW_INVALIDATE))
            c->ncDirty = true;
        applyRedraw(c, part, childFlags);
    }
}

// Lists a parent before its children, so that children paint after it. Handles are collected
// because a paint handler may destroy windows still on the list.
void collect(Window* w, std::vector<HWND>* out) {
    out->push_back(w->handle);
    for (Window* c : w->children)
        collect(c, out);
}

bool needsPaint(HWND h) {
    std::lock_guard guard(lock());
    Window* w = find(h);
    return w && visibleChain(w) && !(w->style & WS_MINIMIZE) &&
           (!w->update.empty() || w->internalPaint || w->ncDirty);
}

// Called with the lock held; the context belongs to the caller until EndPaint or ReleaseDC deletes
// it. It borrows the pixels of the top-level window's store, and the generation lets refreshTarget
// notice when that store was replaced.
HDC__* makeDc(Window* w, HDC__::Kind kind, const PlatRegion* extraClip) {
    Window* top = root(w);
    auto* dc = new HDC__;
    dc->kind = kind;
    dc->window = w->handle;
    dc->pixels = top->store.pixels;
    dc->width = top->store.width;
    dc->height = top->store.height;
    dc->stride = top->store.stride;
    dc->storeGeneration = top->store.generation;
    bool whole = kind == HDC__::Kind::Window;
    RECT area = whole ? windowInStore(w) : clientInStore(w);
    dc->origin = POINT{area.left, area.top};
    dc->clip = visibleRegion(w, !whole, (w->style & WS_CLIPCHILDREN) != 0);
    if (extraClip) {
        // The extra clip is relative to the area the context covers, while dc->clip is in store
        // coordinates, so it is moved by the area's corner first.
        PlatRegion extra = *extraClip;
        extra.offset(area.left, area.top);
        dc->clip.intersect(extra);
    }
    liveDcs().insert(dc);
    return dc;
}

void presentDc(HDC__* dc) {
    Window* w = find(dc->window);
    if (!w || dc->kind == HDC__::Kind::Screen || dc->kind == HDC__::Kind::Memory)
        return;
    Window* top = root(w);
    RECT r = dc->clip.bounds();
    if (!platRectEmpty(r)) {
        noteThreadWork();
        present(top, r);
    }
}

} // namespace

bool PlatWin::refreshTarget(HDC__* dc) {
    std::lock_guard guard(lock());
    if (dc->kind == HDC__::Kind::Memory || dc->kind == HDC__::Kind::Screen)
        return true;
    Window* w = find(dc->window);
    if (!w)
        return false;
    Window* top = root(w);
    // A new generation means that the copied pixel pointer and sizes no longer hold. The clip can
    // shrink but not grow here: one 800 wide is cut to 640 when the store is now 640 wide.
    if (top->store.generation != dc->storeGeneration) {
        dc->pixels = top->store.pixels;
        dc->width = top->store.width;
        dc->height = top->store.height;
        dc->stride = top->store.stride;
        dc->storeGeneration = top->store.generation;
        dc->clip.intersect(RECT{0, 0, dc->width, dc->height});
    }
    return true;
}

void PlatWin::noteDrawn(HDC__* dc, const RECT& r) {
    // An empty box is replaced, not extended, or its zero corner would pull the union towards the
    // origin. Joining {0, 0, 10, 10} and {20, 5, 30, 8} gives {0, 0, 30, 10}.
    if (platRectEmpty(dc->drawn)) {
        dc->drawn = r;
        return;
    }
    dc->drawn.left = std::min(dc->drawn.left, r.left);
    dc->drawn.top = std::min(dc->drawn.top, r.top);
    dc->drawn.right = std::max(dc->drawn.right, r.right);
    dc->drawn.bottom = std::max(dc->drawn.bottom, r.bottom);
}

void PlatWin::present(Window* top, const RECT& storeRect) {
    RECT r = platRectIntersect(storeRect, RECT{0, 0, top->store.width, top->store.height});
    if (platRectEmpty(r) || !(top->style & WS_VISIBLE))
        return;
    backend().present(top, r);
}

void PlatWin::fillStore(Window* top, const RECT& storeRect, COLORREF color,
                        const PlatRegion* clip) {
    // COLORREF has red in its low byte and the store has it above green and blue, so RGB(1, 2, 3)
    // becomes 0xFF010203, with full alpha.
    uint32_t pixel = 0xFF000000u | (uint32_t(GetRValue(color)) << 16) |
                     (uint32_t(GetGValue(color)) << 8) | GetBValue(color);
    // Cutting to the store keeps the row fills below inside the pixel buffer. The stride counts
    // pixels, not bytes.
    PlatRegion area(platRectIntersect(storeRect, RECT{0, 0, top->store.width, top->store.height}));
    if (clip)
        area.intersect(*clip);
    for (const RECT& r : area.rects())
        for (LONG y = r.top; y < r.bottom; ++y) {
            uint32_t* row = top->store.pixels + static_cast<size_t>(y) * top->store.stride;
            std::fill(row + r.left, row + r.right, pixel);
        }
}

bool PlatWin::brushColor(HBRUSH brush, COLORREF* color) {
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // By Windows convention a small handle value is a system colour index plus one: COLOR_WINDOW +
    // 1 is 6 and gives GetSysColor(5).
    if (value >= 1 && value <= 31) {
        *color = GetSysColor(static_cast<int>(value - 1));
        return true;
    }
    return platSolidBrushColor(brush, color);
}

void PlatWin::drawNonClient(Window* w) {
    if (!visibleChain(w) || (w->style & WS_MINIMIZE))
        return;
    Window* top = root(w);
    RECT area = windowInStore(w);
    NonClient nc = nonClientLayout(w, w->rect);
    PlatRegion clip = visibleRegion(w, false, true);
    RECT inner = platRectOffset(nc.client, area.left, area.top);
    auto fill = [&](RECT r, int colorIndex) {
        fillStore(top, platRectOffset(r, area.left, area.top), GetSysColor(colorIndex), &clip);
    };
    // Own borders (a window manager's frame is not ours to draw).
    bool ownBorder = !isTopLevel(w) || (w->style & WS_CAPTION) != WS_CAPTION;
    if (ownBorder && (nc.border.left || nc.border.top || nc.border.right || nc.border.bottom)) {
        LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
        // Taking the inside out of the window leaves the border strips: for 100 by 50 with borders
        // of 2, {2, 2, 98, 48} is removed.
        PlatRegion frame(RECT{0, 0, width, height});
        frame.subtract(RECT{nc.border.left, nc.border.top, width - nc.border.right,
                            height - nc.border.bottom});
        int color = (w->style & (WS_THICKFRAME | WS_DLGFRAME)) ? COLOR_BTNFACE : COLOR_WINDOWFRAME;
        for (const RECT& r : frame.rects())
            fill(r, color);
        if (color == COLOR_BTNFACE) {
            fill(RECT{0, 0, width, 1}, COLOR_WINDOWFRAME);
            fill(RECT{0, height - 1, width, height}, COLOR_WINDOWFRAME);
            fill(RECT{0, 0, 1, height}, COLOR_WINDOWFRAME);
            fill(RECT{width - 1, 0, width, height}, COLOR_WINDOWFRAME);
        }
    }
    if (!platRectEmpty(nc.menuBar))
        drawMenuBar(w, nc.menuBar, area, clip);
    drawScrollBars(w, nc, area, clip);
    (void)inner;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    return RedrawWindow(window, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND window, const RECT* rect) {
    return RedrawWindow(window, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN, UINT flags) {
    std::vector<HWND> targets;
    {
        std::lock_guard guard(lock());
        Window* w = window ? findOrFail(window) : desktop();
        if (!w)
            return FALSE;
        std::vector<Window*> list;
        // The desktop stands for its top-level windows, each redrawn whole with its children; the
        // given rectangle is not used then.
        if (w->isDesktop)
            list = w->children;
        else
            list.push_back(w);
        for (Window* x : list) {
            RECT area = rect && !w->isDesktop ? *rect
                                              : RECT{0, 0, x->client.right - x->client.left,
                                                     x->client.bottom - x->client.top};
            applyRedraw(x, PlatRegion(area), flags | (w->isDesktop ? RDW_ALLCHILDREN : 0));
            if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
                collect(x, &targets);
        }
        // Windows of other threads are not painted from here, and their update regions stay as
        // they are.
        for (HWND t : targets)
            if (Window* tw = find(t))
                if (tw->thread != GetCurrentThreadId())
                    t = nullptr;
    }
    // Checked again for each window just before its WM_PAINT, as an earlier handler may have
    // validated, hidden or destroyed it.
    for (HWND t : targets)
        if (needsPaint(t))
            callProc(t, WM_PAINT, 0, 0);
    return TRUE;
}

// Passes no invalidate flag, so it paints just what was already pending.
BOOL UpdateWindow(HWND window) {
    {
        std::lock_guard guard(lock());
        if (!findOrFail(window))
            return FALSE;
    }
    return RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    RECT b = w->update.bounds();
    if (rect)
        *rect = b;
    return platRectEmpty(b) ? FALSE : TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!paint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool ncPaint;
    {
        std::lock_guard guard(lock());
        Window* w = findOrFail(window);
        if (!w || w->isDesktop)
            return nullptr;
        // The flag is cleared before WM_NCPAINT runs, so a frame dirtied again during the handler
        // is not lost.
        ncPaint = w->ncDirty;
        w->ncDirty = false;
    }
    if (ncPaint)
        callProc(window, WM_NCPAINT, 1, 0);
    HDC__* dc;
    bool erase;
    {
        std::lock_guard guard(lock());
        Window* w = find(window);
        if (!w)
            return nullptr;
        // The pending region is taken and cleared before the caller draws, so whatever is
        // invalidated during painting stays for the next WM_PAINT. rcPaint is the bounding box;
        // the clip keeps the exact shape.
        PlatRegion region = w->update;
        region.intersect(
            RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top});
        w->update.clear();
        w->internalPaint = false;
        erase = w->erase;
        w->erase = false;
        dc = makeDc(w, HDC__::Kind::Paint, &region);
        *paint = PAINTSTRUCT{};
        paint->hdc = dc;
        paint->rcPaint = region.bounds();
    }
    paint->fErase = FALSE;
    // Runs without the lock, and after the context exists, because the handler draws into it. A
    // zero answer sets fErase, which leaves the background to the caller.
    if (erase)
        paint->fErase =
            callProc(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (!paint)
        return FALSE;
    std::lock_guard guard(lock());
    auto* dc = paint->hdc;
    if (!dc || !liveDcs().count(dc))
        return FALSE;
    // Presented first, since the context's window and clip are still needed for that.
    presentDc(dc);
    liveDcs().erase(dc);
    platDeleteDcState(dc);
    delete dc;
    (void)window;
    return TRUE;
}

HDC GetDC(HWND window) {
    std::lock_guard guard(lock());
    // A screen context has no top-level store behind it, so refreshTarget and presentDc pass over
    // its kind.
    if (!window || window == desktop()->handle) {
        auto* dc = new HDC__;
        dc->kind = HDC__::Kind::Screen;
        dc->window = desktop()->handle;
        liveDcs().insert(dc);
        platPrepareScreenDc(dc);
        return dc;
    }
    Window* w = findOrFail(window);
    if (!w)
        return nullptr;
    return makeDc(w, HDC__::Kind::Client, nullptr);
}

HDC GetWindowDC(HWND window) {
    std::lock_guard guard(lock());
    // GetDC takes the lock a second time on this thread, so lock() has to allow that.
    if (!window)
        return GetDC(nullptr);
    Window* w = findOrFail(window);
    if (!w)
        return nullptr;
    return makeDc(w, HDC__::Kind::Window, nullptr);
}

int ReleaseDC(HWND, HDC dc) {
    std::lock_guard guard(lock());
    if (!dc || !liveDcs().count(dc))
        return 0;
    presentDc(dc);
    liveDcs().erase(dc);
    platDeleteDcState(dc);
    delete dc;
    return 1;
}

HWND WindowFromDC(HDC dc) {
    std::lock_guard guard(lock());
    if (!dc || !liveDcs().count(dc))
        return nullptr;
    return dc->window;
}

bool platIsWindowDc(HDC dc) {
    std::lock_guard guard(lock());
    return dc && liveDcs().count(dc);
}
