/*
 * Implements window geometry, stacking, visibility, hit testing, activation and enabling on top of
 * a tree of Window objects guarded by lock(). Size, position and show-state changes funnel into
 * SetWindowPos, which alternates between locked updates of the tree and messages sent after the
 * guard is gone. ShowWindow, MoveWindow, BringWindowToTop and SetWindowPlacement prepare
 * rectangles and flags for it, and activate() then moves the active state on. Since a message
 * handler may move or destroy the window, code after a send looks the handle up again instead of
 * keeping the Window pointer. A parent's children list runs from topmost to bottommost, and both
 * rect and client are held in the parent's client coordinates.
 */
#include "Components/Platform/Window/Windows.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/InstanceWindowsPrivate.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowPrivate.h"

#include <algorithm>

using namespace PlatWin;

namespace {

// Internal SetWindowPos flags: what did not change for the client area.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// ShowWindow parks minimised windows at this value on both axes, so their rect says nothing about
// where they belong; normalRect keeps that.
constexpr LONG kMinimizedPosition = -32000;

// Marks the window and its visible descendants for a full repaint, frame included. A window hidden
// by itself or by an ancestor is left alone, and the walk stops there.
void invalidateWhole(Window* w) {
    if (!visibleChain(w))
        return;
    // The update region is replaced, not added to, since the full client area already covers
    // whatever was pending. It is in client coordinates, so it starts at 0,0.
    w->update =
        PlatRegion(RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top});
    w->erase = true;
    w->ncDirty = true;
    for (Window* c : w->children)
        invalidateWhole(c);
}

// The parent's area that the window no longer covers gets repainted.
void exposeInParent(Window* w, const PlatRegion& area) {
    Window* p = w->parent;
    // Nothing is repainted for the desktop, so for a window directly under it this does nothing.
    if (!p || p->isDesktop || !visibleChain(p))
        return;
    // `area` is in the parent's client coordinates.
    std::vector<Window*> targets{p};
    PlatRegion a = area;
    p->update.add(a);
    p->erase = true;
    for (Window* s : p->children) {
        // Siblings are not clipped out of the parent's own region; each visible one that overlaps
        // the area gets its share as well.
        if (s == w || !(s->style & WS_VISIBLE))
            continue;
        PlatRegion part = a;
        part.intersect(s->rect);
        if (part.empty())
            continue;
        // Moves the part from the parent's client coordinates into the sibling's. With a sibling
        // client at left 100, a strip from 120 to 140 becomes 20 to 40. The clip that follows
        // drops what lies on the sibling's frame, which ncDirty covers.
        part.offset(-s->client.left, -s->client.top);
        part.intersect(
            RECT{0, 0, s->client.right - s->client.left, s->client.bottom - s->client.top});
        s->update.add(part);
        s->erase = true;
        s->ncDirty = true;
    }
}

// Puts the window at the front of its parent's list. A top-level window without WS_EX_TOPMOST
// stops below the topmost ones: with T1 and T2 topmost, moving B in T1, T2, A, B gives T1, T2, B,
// A. The window must have a parent.
void moveToTop(Window* w) {
    auto& list = w->parent->children;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    auto it = list.begin();
    if (w->parent->isDesktop && !(w->exStyle & WS_EX_TOPMOST))
        while (it != list.end() && ((*it)->exStyle & WS_EX_TOPMOST))
            ++it;
    list.insert(it, w);
}

// Owned windows stay above their owner: after the owner came to the top,
// the visible windows it owns (directly or through other owned windows)
// follow it there, keeping their order among themselves.
void raiseOwnedAbove(Window* w) {
    auto ownedBy = [w](const Window* t) {
        for (const Window* o = t->owner; o; o = o->owner)
            if (o == w)
                return true;
        return false;
    };
    // The windows are collected first because moveToTop rearranges the very list being walked.
    std::vector<Window*> owned;
    const std::vector<Window*>& list = desktop()->children;
    // Walking from the bottom up keeps the order: with A above B, B is raised first and A after
    // it, so A ends above B again.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it != w && ((*it)->style & WS_VISIBLE) && !(*it)->destroying && ownedBy(*it))
            owned.push_back(*it);
    for (Window* t : owned) {
        moveToTop(t);
        backend().raised(t);
    }
}

// Places the window in its parent's list as the insertAfter argument of SetWindowPos asks. The two
// topmost values also change WS_EX_TOPMOST, and must do so before moveToTop, which reads that bit
// to find the slot.
void restack(Window* w, HWND after) {
    auto& list = w->parent->children;
    if (after == HWND_TOPMOST) {
        w->exStyle |= WS_EX_TOPMOST;
        moveToTop(w);
    } else if (after == HWND_NOTOPMOST) {
        w->exStyle &= ~WS_EX_TOPMOST;
        moveToTop(w);
    } else if (after == HWND_TOP) {
        moveToTop(w);
    } else if (after == HWND_BOTTOM) {
        list.erase(std::remove(list.begin(), list.end(), w), list.end());
        list.push_back(w);
    } else {
        Window* a = find(after);
        // The reference window must be a different child of the same parent; otherwise the order
        // stays as it is and the backend hears nothing.
        if (!a || a->parent != w->parent || a == w)
            return;
        list.erase(std::remove(list.begin(), list.end(), w), list.end());
        // The position is searched only after the erase, because erasing shifts the elements and
        // would leave an earlier iterator invalid. Inserting one past it puts the window directly
        // below the reference.
        auto it = std::find(list.begin(), list.end(), a);
        list.insert(it + 1, w);
    }
    if (isTopLevel(w))
        backend().raised(w);
}

// The next window to activate when `leaving` goes: its owner when that
// shows, else the topmost other visible top-level window of the process.
HWND nextToActivate(Window* leaving) {
    // An owner that is visible, enabled and not being destroyed wins without regard to its
    // extended style. The scan below is stricter and also passes over tool windows and those
    // marked WS_EX_NOACTIVATE.
    if (leaving->owner && (leaving->owner->style & WS_VISIBLE) &&
        !(leaving->owner->style & WS_DISABLED) && !leaving->owner->destroying)
        return leaving->owner->handle;
    for (Window* t : desktop()->children)
        if (t != leaving && (t->style & WS_VISIBLE) && !t->destroying &&
            !(t->exStyle & WS_EX_NOACTIVATE) && !(t->style & WS_DISABLED) &&
            !(t->exStyle & WS_EX_TOOLWINDOW))
            return t->handle;
    // Null means no window qualifies; SetWindowPos then calls deactivateAll, while minimising
    // leaves the active window as it is.
    return nullptr;
}

// Leaves the process without an active window, telling the old one in the order frame, window,
// application. The messages go out after the guard's scope, since their handlers may call back
// into these functions.
void deactivateAll(HWND old) {
    {
        std::lock_guard guard(lock());
        State& s = state();
        // If another window became active in the meantime, its activation stands and no messages
        // are sent.
        if (s.active != old)
            return;
        s.active = nullptr;
    }
    if (IsWindow(old)) {
        send(old, WM_NCACTIVATE, FALSE, 0);
        send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
        send(old, WM_ACTIVATEAPP, FALSE, 0);
    }
    bool focusGone = false;
    {
        std::lock_guard guard(lock());
        focusGone = state().focus != nullptr;
    }
    if (focusGone)
        SetFocus(nullptr);
}

} // namespace

// Has no effect unless the given window is still the active one, as deactivateAll checks that
// first.
void PlatWin::deactivateFromDisplay(HWND window) {
    deactivateAll(window);
}

// Only clears the active handle when it belongs to the leaving window. It sends no messages and
// takes no guard itself, unlike deactivateAll.
void PlatWin::activateNext(Window* leaving) {
    State& s = state();
    if (s.active == leaving->handle)
        s.active = nullptr;
}

// Makes the root window of the given handle active, in two phases. Under the lock it records the
// new active window, raises it with the windows it owns and informs the backend; afterwards it
// tells the old and then the new window by message. Only handles are carried over to the second
// phase, because a handler can destroy either window.
void PlatWin::activate(HWND window, WORD how, bool fromDisplay) {
    HWND old;
    HWND top;
    bool minimized;
    {
        std::lock_guard guard(lock());
        Window* w = find(window);
        if (!w || w->isDesktop)
            return;
        // Activation applies to whole top-level windows, so a child's handle activates the window
        // that contains it.
        w = root(w);
        State& s = state();
        old = s.active;
        top = w->handle;
        // For the window that is already active this is a complete no-op: it is not raised again
        // and gets no message.
        if (old == top)
            return;
        // The state changes before any message goes out, so a handler that asks for the active
        // window already sees the new one, and a nested call for the same window returns at once.
        s.active = top;
        moveToTop(w);
        if (w->owner)
            w->owner->lastActivePopup = top;
        minimized = (w->style & WS_MINIMIZE) != 0;
        // Exactly one of the two backend calls is made: activated() for a request from the
        // program, raised() when fromDisplay is set.
        if (!fromDisplay)
            backend().activated(w);
        else
            backend().raised(w);
        // This must follow moveToTop(w), or the owned windows would end up below their owner.
        raiseOwnedAbove(w);
    }
    if (old && IsWindow(old)) {
        send(old, WM_NCACTIVATE, FALSE, 0);
        send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(top));
    } else {
        // With no earlier active window, the application as a whole is becoming active, so
        // WM_ACTIVATEAPP precedes the window's own messages. It is the counterpart of the one
        // deactivateAll sends.
        send(top, WM_ACTIVATEAPP, TRUE, 0);
    }
    send(top, WM_NCACTIVATE, TRUE, 0);
    // The low word says how the window was activated, the high word whether it is minimised;
    // lParam names the window that lost activation, or null.
    send(top, WM_ACTIVATE, MAKEWPARAM(how, minimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
}

namespace {

/// Whether a layered top-level window lets the pointer through at a screen
/// point: where its colour key or a zero per-pixel alpha leaves it unseen,
/// a click belongs to whatever shows there.
bool layeredPixelHidden(const Window* w, POINT screen) {
    // Without a colour key or per-pixel alpha, or without stored pixels, the window counts as
    // solid.
    if (!(w->exStyle & WS_EX_LAYERED) || !(w->layerFlags & (LWA_COLORKEY | kLayerPerPixel)) ||
        !w->store.pixels)
        return false;
    POINT o = storeOrigin(w);
    int x = screen.x - o.x, y = screen.y - o.y;
    if (x < 0 || y < 0 || x >= w->store.width || y >= w->store.height)
        return false;
    // The stride counts pixels, not bytes: with a stride of 200, the point x 10, y 3 is element
    // 610. The bounds test above keeps the index inside the store.
    return layeredPixelUnseen(*w, w->store.pixels[static_cast<size_t>(y) * w->store.stride + x]);
}

} // namespace

// Finds the deepest window at a screen point among the children of start, or among the top-level
// windows when start is null. It works together with windowWithin, which tests one window and
// calls back here for its children. Neither takes the lock; WindowFromPoint holds it around the
// call.
Window* PlatWin::windowAt(Window* start, POINT screen, const std::vector<Window*>* skip) {
    const std::vector<Window*>& list = start ? start->children : desktop()->children;
    // Group boxes lie beneath the other children: they are looked at last.
    for (bool beneath : {false, true})
        for (Window* w : list)
            if (liesBeneathSiblings(w) == beneath)
                if (Window* hit = windowWithin(w, screen, skip))
                    return hit;
    return nullptr;
}

// Returns the window itself, a descendant, or null if the point misses it. Each early return rules
// out the whole subtree, so a child of a hidden, minimised or skipped window is not found either.
// Disabled windows are still hit.
Window* PlatWin::windowWithin(Window* w, POINT screen, const std::vector<Window*>* skip) {
    if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE))
        return nullptr;
    if (skip && std::find(skip->begin(), skip->end(), w) != skip->end())
        return nullptr;
    // A top-level window that is both layered and transparent lets the pointer through everywhere,
    // whatever its pixels hold.
    if (isTopLevel(w) && (w->exStyle & WS_EX_TRANSPARENT) && (w->exStyle & WS_EX_LAYERED))
        return nullptr;
    POINT o = windowOrigin(w);
    RECT r{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    // Left and top edges belong to the window, right and bottom edges do not, so two windows side
    // by side never both claim a point.
    if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom)
        return nullptr;
    if (isTopLevel(w) && layeredPixelHidden(w, screen))
        return nullptr;
    POINT c = clientOrigin(w);
    RECT cr{c.x, c.y, c.x + (w->client.right - w->client.left),
            c.y + (w->client.bottom - w->client.top)};
    // Children are looked for only inside the client area, so a point on the frame yields the
    // window itself even where a child's rectangle reaches beneath it.
    if (screen.x >= cr.left && screen.x < cr.right && screen.y >= cr.top && screen.y < cr.bottom)
        if (Window* inner = windowAt(w, screen, skip))
            return inner;
    return w;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    if (!rect)
        return FALSE;
    // Proxy handles are answered by PlatRemote before the lookup, since findOrFail is used for
    // windows held in this tree.
    if (PlatRemote::isProxy(window))
        return PlatRemote::windowRect(window, rect) ? TRUE : FALSE;
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    POINT o = windowOrigin(w);
    *rect =
        RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

// The result is relative to the window's own client area, so left and top are 0 and right and
// bottom are the width and height.
BOOL GetClientRect(HWND window, RECT* rect) {
    if (!rect)
        return FALSE;
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    if (!point)
        return FALSE;
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    POINT o = clientOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    if (!point)
        return FALSE;
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    POINT o = clientOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// Shifts points from one window's client coordinates to another's; a null handle stands for the
// screen, with origin 0,0. With client origins 100,50 and 30,20, each point moves by 70,30. On a
// failed lookup the points stay untouched.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    std::lock_guard guard(lock());
    POINT a{0, 0}, b{0, 0};
    if (from) {
        Window* w = findOrFail(from);
        if (!w)
            return 0;
        a = clientOrigin(w);
    }
    if (to) {
        Window* w = findOrFail(to);
        if (!w)
            return 0;
        b = clientOrigin(w);
    }
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // A shift of 0,0 also returns 0, just like a failure; the cleared last error lets the caller
    // tell them apart.
    SetLastError(0);
    // The shift is packed as two 16-bit words, so a dx of -10 appears as 0xFFF6 in the low word
    // and must be read back as signed.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Applies a move, resize, restack, show or hide in stages: WM_WINDOWPOSCHANGING may edit the
// request, WM_NCCALCSIZE yields the client area, the tree and backend are updated under the lock,
// WM_WINDOWPOSCHANGED reports the outcome, and activation comes last. The window is looked up anew
// after the first two messages, and FALSE is returned if it is gone by then.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    WINDOWPOS wp;
    {
        std::lock_guard guard(lock());
        Window* w = findOrFail(window);
        if (!w)
            return FALSE;
        if (w->isDesktop) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        wp.hwnd = window;
        wp.hwndInsertAfter = insertAfter;
        // Parts the caller wants unchanged are filled with the current values, so the handler of
        // the next message sees a complete rectangle. Negative sizes become 0.
        wp.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
        wp.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
        wp.cx = (flags & SWP_NOSIZE) ? w->rect.right - w->rect.left : std::max(width, 0);
        wp.cy = (flags & SWP_NOSIZE) ? w->rect.bottom - w->rect.top : std::max(height, 0);
        wp.flags = flags;
        // Showing a visible window or hiding a hidden one is no change, so the flag is dropped and
        // handlers are not told of it.
        if ((flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE))
            wp.flags &= ~SWP_SHOWWINDOW;
        if ((flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE))
            wp.flags &= ~SWP_HIDEWINDOW;
    }
    if (!(flags & SWP_NOSENDCHANGING))
        send(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));

    RECT oldRect, oldClient, newRect;
    bool wasVisible, frameChanged;
    {
        std::lock_guard guard(lock());
        Window* w = find(window);
        if (!w)
            return FALSE;
        // The old state is read only now, because the handler just called may itself have moved,
        // shown or hidden the window.
        oldRect = w->rect;
        oldClient = w->client;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        // Sizes are clamped once more, as the handler could have written negative ones into wp.
        newRect = RECT{wp.x, wp.y, wp.x + std::max(wp.cx, 0), wp.y + std::max(wp.cy, 0)};
        // The flags outrank the numbers: with SWP_NOMOVE the rectangle is shifted back to the old
        // corner at its new size, and with SWP_NOSIZE the old extent is restored.
        if (wp.flags & SWP_NOMOVE) {
            newRect =
                platRectOffset(newRect, oldRect.left - newRect.left, oldRect.top - newRect.top);
        }
        if (wp.flags & SWP_NOSIZE) {
            newRect.right = newRect.left + (oldRect.right - oldRect.left);
            newRect.bottom = newRect.top + (oldRect.bottom - oldRect.top);
        }
        frameChanged = (wp.flags & SWP_FRAMECHANGED) != 0;
        if (frameChanged && isTopLevel(w)) {
            RECT f = frameInsets(w->style, w->exStyle, true);
            // WS_CAPTION consists of two bits, so the comparison demands both; a window with only
            // a border gets an empty frame here. The value must be set before WM_NCCALCSIZE is
            // sent.
            w->wmFrame = (w->style & WS_CAPTION) == WS_CAPTION ? f : RECT{};
        }
    }
    RECT newClient = oldClient;
    bool sizeOrMove = newRect.left != oldRect.left || newRect.top != oldRect.top ||
                      newRect.right != oldRect.right || newRect.bottom != oldRect.bottom;
    if (sizeOrMove || frameChanged) {
        NCCALCSIZE_PARAMS params;
        // On entry the first rectangle is the proposed window rectangle; on return the handler has
        // turned it into the client rectangle, in the same coordinates. The other two give the old
        // window and client rectangles.
        params.rgrc[0] = newRect;
        params.rgrc[1] = oldRect;
        params.rgrc[2] = oldClient;
        params.lppos = &wp;
        send(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        newClient = params.rgrc[0];
    }

    bool nowVisible, top, hidden, shown;
    {
        std::lock_guard guard(lock());
        Window* w = find(window);
        if (!w)
            return FALSE;
        top = isTopLevel(w);
        // Restacking comes before the repaint decisions, and before any backend call about size or
        // visibility.
        if (!(wp.flags & SWP_NOZORDER))
            restack(w, wp.hwndInsertAfter);
        if (wp.flags & SWP_SHOWWINDOW)
            w->style |= WS_VISIBLE;
        if (wp.flags & SWP_HIDEWINDOW)
            w->style &= ~WS_VISIBLE;
        nowVisible = (w->style & WS_VISIBLE) != 0;
        // These compare against the visibility read before the change, so each is true only for a
        // real transition, never both at once.
        shown = nowVisible && !wasVisible;
        hidden = wasVisible && !nowVisible;
        w->rect = newRect;
        w->client = newClient;
        bool sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
                     (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
        bool clientSized =
            (newClient.right - newClient.left) != (oldClient.right - oldClient.left) ||
            (newClient.bottom - newClient.top) != (oldClient.bottom - oldClient.top);
        if (top) {
            // The store is resized after rect and client hold their new values and before the
            // backend is told of the move.
            resizeStore(w);
            if (sizeOrMove || frameChanged)
                backend().moved(w);
            if (shown || hidden)
                backend().shown(w, nowVisible);
        }
        if (!(wp.flags & SWP_NOREDRAW)) {
            if (shown) {
                invalidateWhole(w);
            } else if (hidden) {
                exposeInParent(w, PlatRegion(oldRect));
            } else if (nowVisible) {
                // A child that moves, resizes or changes its place in the order is repainted in
                // full, as is the part of the parent it uncovers. Moving one 100 wide from left 0
                // to 30 exposes the strip from 0 to 30.
                if (!top && (sizeOrMove || !(wp.flags & SWP_NOZORDER))) {
                    PlatRegion exposed(oldRect);
                    exposed.subtract(newRect);
                    exposeInParent(w, exposed);
                    // A top-level window that merely moves falls through all these branches
                    // without a repaint; it needs a changed size, client size or frame.
                    invalidateWhole(w);
                } else if (top && (sized || clientSized || frameChanged)) {
                    invalidateWhole(w);
                } else if (!top && (clientSized || frameChanged)) {
                    invalidateWhole(w);
                }
                if (frameChanged)
                    w->ncDirty = true;
            }
        }
        // The request is rewritten into the result, so WM_WINDOWPOSCHANGED carries the final
        // rectangle, with flags for what did not change even if the caller asked for it.
        wp.x = newRect.left;
        wp.y = newRect.top;
        wp.cx = newRect.right - newRect.left;
        wp.cy = newRect.bottom - newRect.top;
        if (newRect.left == oldRect.left && newRect.top == oldRect.top)
            wp.flags |= SWP_NOMOVE;
        if (!sized)
            wp.flags |= SWP_NOSIZE;
        if (!clientSized)
            wp.flags |= kNoClientSize;
        if (newClient.left == oldClient.left && newClient.top == oldClient.top)
            wp.flags |= kNoClientMove;
    }
    if (top && hidden)
        backend().awaitHidden(window);
    send(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));

    if (top) {
        HWND next = nullptr;
        bool wasActive = false;
        bool wantActive = false;
        {
            std::lock_guard guard(lock());
            // The WM_WINDOWPOSCHANGED handler may have destroyed the window or activated another,
            // so both facts are read afresh.
            Window* w = find(window);
            if (w) {
                wasActive = state().active == window;
                if (hidden && wasActive)
                    next = nextToActivate(w);
                wantActive = nowVisible && !(flags & SWP_NOACTIVATE) &&
                             !(w->exStyle & WS_EX_NOACTIVATE) && !w->destroying;
            }
        }
        // Hiding the active window passes activation on, or ends it when no window can take over.
        // Hiding an inactive one changes nothing here.
        if (hidden && wasActive) {
            if (next)
                activate(next, WA_ACTIVE, false);
            else
                deactivateAll(window);
        } else if (wantActive) {
            activate(window, WA_ACTIVE, false);
        }
    }
    return TRUE;
}

// Without SWP_NOACTIVATE among the flags, a visible top-level window is also activated, unless its
// extended style forbids it.
BOOL BringWindowToTop(HWND window) {
    return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Grows a client rectangle to the window rectangle that would hold it. Were the insets 8 left,
// right and bottom and 31 on top, 0,0,300,200 would become -8,-31,308,208.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect)
        return FALSE;
    // A style with neither WS_POPUP nor WS_CHILD is an overlapped window, which has a caption even
    // when the caller did not ask for one.
    RECT f = frameInsets(style | ((style & (WS_POPUP | WS_CHILD)) ? 0 : WS_CAPTION), exStyle,
                         !(style & WS_CHILD));
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    if (menu)
        rect->top -= GetSystemMetrics(SM_CYMENU);
    return TRUE;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    if (!placement)
        return FALSE;
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags = 0;
    placement->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                         : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                    : SW_SHOWNORMAL;
    placement->ptMinPosition = w->minPosition;
    placement->ptMaxPosition = w->maxPosition;
    // While minimised or maximised, rect holds that temporary place, so the restored position
    // comes from normalRect.
    placement->rcNormalPosition =
        (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
    if (!placement)
        return FALSE;
    bool restored;
    {
        std::lock_guard guard(lock());
        Window* w = findOrFail(window);
        if (!w)
            return FALSE;
        // A minimised or maximised window only notes the rectangle here and stays put; ShowWindow
        // reads it when restoring.
        w->normalRect = placement->rcNormalPosition;
        restored = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
    }
    if (restored) {
        const RECT& r = placement->rcNormalPosition;
        // This has to precede ShowWindow: when minimising or maximising a restored window, that
        // function saves the current rect as normalRect, which should by then be the new position.
        SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(window, static_cast<int>(placement->showCmd));
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    std::lock_guard guard(lock());
    Window* w = windowAt(nullptr, point);
    return w ? w->handle : nullptr;
}

// Looks at direct children only, in list order, with the point in the parent's client coordinates.
// Hidden and disabled children count too, unlike in WindowFromPoint. A point outside the client
// area gives null, one that hits no child gives the parent.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
    std::lock_guard guard(lock());
    Window* p = findOrFail(parent);
    if (!p)
        return nullptr;
    if (point.x < 0 || point.y < 0 || point.x >= p->client.right - p->client.left ||
        point.y >= p->client.bottom - p->client.top)
        return nullptr;
    for (Window* c : p->children)
        if (point.x >= c->rect.left && point.x < c->rect.right && point.y >= c->rect.top &&
            point.y < c->rect.bottom)
            return c->handle;
    return parent;
}

BOOL GetTitleBarInfo(HWND window, TITLEBARINFO* info) {
    if (!info || info->cbSize != sizeof(TITLEBARINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    POINT o = windowOrigin(w);
    RECT f = isTopLevel(w) ? w->wmFrame : frameInsets(w->style, w->exStyle, false);
    LONG width = w->rect.right - w->rect.left;
    LONG side = std::min(f.left, f.right);
    // The bottom inset serves as the thickness of the border above the caption. With insets of 31
    // on top and 8 below, the title bar runs from 8 to 31 below the window's top edge.
    LONG captionTop = std::min(f.bottom, f.top);
    info->rcTitleBar = RECT{o.x + f.left, o.y + captionTop, o.x + width - f.right, o.y + f.top};
    if (info->rcTitleBar.bottom < info->rcTitleBar.top)
        info->rcTitleBar.bottom = info->rcTitleBar.top;
    (void)side;
    for (DWORD& s : info->rgstate)
        s = 0;
    if ((w->style & WS_CAPTION) != WS_CAPTION)
        info->rgstate[0] = STATE_SYSTEM_INVISIBLE;
    else
        info->rgstate[0] = STATE_SYSTEM_FOCUSABLE;
    // A captioned window that is hidden, or has a hidden ancestor, keeps the focusable bit and
    // gains the invisible one.
    if (!visibleChain(w))
        info->rgstate[0] |= STATE_SYSTEM_INVISIBLE;
    return TRUE;
}

// Translates a show command into style bits and a SetWindowPos call. Apart from failures, the
// result is whether the window was visible before, not whether the command worked. The state is
// copied under the lock first, so the branches compare against the situation at entry.
BOOL ShowWindow(HWND window, int command) {
    if (PlatRemote::isProxy(window))
        return PlatRemote::show(window, command) ? TRUE : FALSE;
    bool wasVisible, minimized, maximized, top;
    RECT normal;
    {
        std::lock_guard guard(lock());
        Window* w = findOrFail(window);
        if (!w || w->isDesktop)
            return FALSE;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        minimized = (w->style & WS_MINIMIZE) != 0;
        maximized = (w->style & WS_MAXIMIZE) != 0;
        top = isTopLevel(w);
        normal = w->normalRect;
    }
    // Top-level windows come to the top as they show; children keep their place.
    auto showFlags = [&](bool activate) {
        return (activate ? 0u : SWP_NOACTIVATE) | (top ? 0u : SWP_NOZORDER);
    };
    switch (command) {
    case SW_HIDE:
        if (!wasVisible)
            return FALSE;
        // WM_SHOWWINDOW goes out before the style changes, so its handler still finds the window
        // visible.
        send(window, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
        if (!wasVisible)
            send(window, WM_SHOWWINDOW, TRUE, 0);
        if (!minimized) {
            std::lock_guard guard(lock());
            Window* w = find(window);
            if (!w)
                return FALSE;
            // A maximised window already has its restored rectangle in normalRect; saving rect
            // here would overwrite it with the maximised size.
            if (!maximized)
                w->normalRect = w->rect;
            w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            w->minPosition = POINT{kMinimizedPosition, kMinimizedPosition};
            if (top)
                backend().iconified(w, true);
        }
        // SWP_FRAMECHANGED forces WM_NCCALCSIZE even if the rectangle is the same. Activation is
        // suppressed here and handed on below.
        SetWindowPos(window, nullptr, kMinimizedPosition, kMinimizedPosition, 160, 28,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
        HWND next = nullptr;
        {
            std::lock_guard guard(lock());
            Window* w = find(window);
            // A minimised window should not stay active while another can take over; if there is
            // no candidate, it does.
            if (w && state().active == window)
                next = nextToActivate(w);
        }
        if (next)
            activate(next, WA_ACTIVE, false);
        return wasVisible;
    }
    case SW_MAXIMIZE: {
        if (!wasVisible)
            send(window, WM_SHOWWINDOW, TRUE, 0);
        RECT target;
        {
            std::lock_guard guard(lock());
            Window* w = find(window);
            if (!w)
                return FALSE;
            // The rectangle is saved only from the restored state. From the minimised state it
            // would record the parking position instead.
            if (!minimized && !maximized)
                w->normalRect = w->rect;
            if (minimized && top)
                backend().iconified(w, false);
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            if (top) {
                MONITORINFO info;
                // The monitor is chosen by the restored rectangle, since a minimised window's own
                // rect lies far off the screen.
                RECT r = w->normalRect;
                GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info);
                // A maximised window fills the work area, the frame the
                // window manager draws around it included, as the manager
                // itself lays it out.
                target = info.rcWork;
            } else {
                // A child fills its parent's client area, in the parent's coordinates, hence the
                // 0,0 corner.
                target = RECT{0, 0, w->parent->client.right - w->parent->client.left,
                              w->parent->client.bottom - w->parent->client.top};
            }
            w->maxPosition = POINT{target.left, target.top};
        }
        SetWindowPos(window, nullptr, target.left, target.top, target.right - target.left,
                     target.bottom - target.top,
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED | showFlags(true));
        return wasVisible;
    }
    default: {
        // Only these two commands leave activation alone in this branch; the others activate a
        // top-level window.
        bool activateIt = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
        // Only these three commands leave the minimised or maximised state. SW_SHOW, for example,
        // shows a minimised window without restoring it.
        bool restore =
            (command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWDEFAULT) &&
            (minimized || maximized);
        if (!wasVisible)
            send(window, WM_SHOWWINDOW, TRUE, 0);
        if (restore) {
            {
                std::lock_guard guard(lock());
                Window* w = find(window);
                if (!w)
                    return FALSE;
                if (minimized && top)
                    backend().iconified(w, false);
                // The style bits go first, so the handlers run by SetWindowPos see a restored
                // window while it takes its normal rectangle.
                w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            }
            SetWindowPos(window, nullptr, normal.left, normal.top, normal.right - normal.left,
                         normal.bottom - normal.top,
                         SWP_SHOWWINDOW | SWP_FRAMECHANGED | showFlags(activateIt));
        } else if (!wasVisible) {
            SetWindowPos(window, nullptr, 0, 0, 0, 0,
                         SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | showFlags(activateIt));
        } else if (activateIt && top) {
            // Already visible with nothing to restore, a top-level window only needs activating;
            // no position messages are sent.
            activate(window, WA_ACTIVE, false);
        }
        return wasVisible;
    }
    }
}

// True only if visibleChain accepts the window, so the window's own WS_VISIBLE bit alone is not
// enough.
BOOL IsWindowVisible(HWND window) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w && visibleChain(w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
    if (PlatRemote::isProxy(window))
        return PlatRemote::isIconic(window) ? TRUE : FALSE;
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call. Focus and capture changes are decided
// under the lock but carried out after it, as they may send messages that call back into this
// code.
BOOL EnableWindow(HWND window, BOOL enable) {
    bool wasDisabled;
    bool loseFocus = false, loseCapture = false;
    HWND giveBack = nullptr;
    {
        std::lock_guard guard(lock());
        Window* w = findOrFail(window);
        if (!w || w->isDesktop)
            return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // True when nothing changes: disabling a window that is already disabled compares true
        // with true. No WM_ENABLE is sent then.
        if (wasDisabled == !enable)
            return wasDisabled;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
        State& s = state();
        Window* top = root(w);
        if (!enable) {
            Window* f = find(s.focus);
            // Disabling a container takes the keyboard from a control inside it as well, while
            // capture is released only if the window itself holds it.
            loseFocus = f && (f == w || isDescendant(w, f));
            loseCapture = s.capture == window;
            // A program disables its other windows while a modal dialog
            // runs: the control that had the keyboard is remembered, for
            // the dialog's activation finds none to save.
            if (loseFocus && top)
                top->focusBeforeDisable = s.focus;
        } else if (top && top->focusBeforeDisable && !s.focus && s.active == top->handle) {
            // The window is active again with the keyboard nowhere: it goes
            // back to the control that had it, once all around it is
            // enabled.
            Window* f = find(top->focusBeforeDisable);
            bool enabled = f && (f == top || isDescendant(top, f));
            // Every window from the remembered control up to its top-level window must be enabled
            // and visible. If one is not, the handle stays remembered and a later EnableWindow
            // call tries again.
            for (Window* x = f; enabled && x && !x->isDesktop; x = x->parent)
                enabled = !(x->style & WS_DISABLED) && (x->style & WS_VISIBLE);
            if (enabled) {
                giveBack = f->handle;
                top->focusBeforeDisable = nullptr;
            }
        }
    }
    if (loseFocus)
        SetFocus(nullptr);
    if (loseCapture)
        ReleaseCapture();
    send(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    // The WM_ENABLE handler may have destroyed the control or set the focus elsewhere, so both are
    // checked again before the focus is given back.
    if (giveBack && IsWindow(giveBack) && !GetFocus())
        SetFocus(giveBack);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND GetActiveWindow() {
    std::lock_guard guard(lock());
    return state().active;
}

HWND SetActiveWindow(HWND window) {
    HWND old;
    {
        std::lock_guard guard(lock());
        old = state().active;
        if (!window)
            return old;
        if (!findOrFail(window))
            return nullptr;
    }
    if (!window) {
        deactivateAll(old);
        return old;
    }
    activate(window, WA_ACTIVE, false);
    return old;
}

// No separate foreground window is tracked; the active window is the answer.
HWND GetForegroundWindow() {
    return GetActiveWindow();
}

BOOL SetForegroundWindow(HWND window) {
    if (PlatRemote::isProxy(window))
        return PlatRemote::raise(window) ? TRUE : FALSE;
    {
        std::lock_guard guard(lock());
        if (!findOrFail(window))
            return FALSE;
    }
    activate(window, WA_ACTIVE, false);
    return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    if (!(w->exStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->layerKey = key;
    w->layerAlpha = alpha;
    // Only these two bits are taken over, and they replace the earlier flags entirely. A call with
    // neither bit makes GetLayeredWindowAttributes fail afterwards.
    w->layerFlags = flags & (LWA_COLORKEY | LWA_ALPHA);
    if (isTopLevel(w)) {
        backend().layeredChanged(w);
        // Key and alpha influence how each pixel shows, so the whole store is presented again, not
        // just the update region.
        present(w, RECT{0, 0, w->store.width, w->store.height});
    }
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND window, COLORREF* key, BYTE* alpha, DWORD* flags) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    // Fails for a layered window whose flags are still zero. The invalid-parameter error is set
    // only if the window exists; otherwise the error state is left as the lookup left it.
    if (!w || !(w->exStyle & WS_EX_LAYERED) || !w->layerFlags) {
        if (w)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Each output is optional, so callers pass null for what they do not need.
    if (key)
        *key = w->layerKey;
    if (alpha)
        *alpha = w->layerAlpha;
    if (flags)
        *flags = w->layerFlags;
    return TRUE;
}
