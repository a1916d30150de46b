/*
 * Keeps the tree of windows and the list of registered classes, and answers the Win32 calls that
 * create, destroy, relate, enumerate and query them. Handles are resolved through one shared table
 * under one recursive lock; the desktop is the root of the tree, and a list of children runs from
 * the highest window to the lowest. Child rectangles are relative to the parent's client area, and
 * the geometry helpers turn them into screen positions and then into positions in the top-level
 * window's pixel store. Paths that send messages end their lock scope first and look the handle up
 * again afterwards, because a window procedure may have destroyed the window.
 */
#include "Components/Platform/Window/Windows.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/InstanceWindowsPrivate.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/MessageQueuePrivate.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowPrivate.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace PlatWin {

// The function-local static is constructed exactly once, even when several threads make the first
// call together.
State& state() {
    // Leaked on purpose: windows may be asked about during static destruction.
    static State* s = new State;
    return *s;
}

// Recursive, so a thread that already holds it can call another function here that takes it again.
std::recursive_mutex& lock() {
    return state().mutex;
}

// Builds the root window on first use and enters it in the same table as the others, so its fixed
// handle resolves through find() like any other. It takes no lock itself; callers hold lock().
Window* desktop() {
    State& s = state();
    if (!s.desktop) {
        auto* d = new Window;
        d->isDesktop = true;
        d->handle = reinterpret_cast<HWND>(uintptr_t{0x10010});
        d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        // The virtual screen can start at negative coordinates when a monitor lies left of or
        // above the primary one, so right and bottom are origin plus size: left -1920 with width
        // 3840 gives right 1920.
        d->rect =
            RECT{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
        d->rect.right = d->rect.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
        d->rect.bottom = d->rect.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
        d->client = d->rect;
        s.windows[reinterpret_cast<uintptr_t>(d->handle)] = d;
        s.desktop = d;
    }
    return s.desktop;
}

// Resolves a handle without touching the last error; null and unknown handles both give null. The
// pointer is good only while the lock is held, since another thread could free the window after
// that.
Window* find(HWND handle) {
    if (!handle)
        return nullptr;
    State& s = state();
    // The desktop is made lazily, so it has to exist before the lookup or its handle would seem
    // unknown.
    if (!s.desktop)
        desktop();
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(handle));
    return it == s.windows.end() ? nullptr : it->second;
}

// The variant for API entry points, where a bad handle has to be reported through GetLastError.
Window* findOrFail(HWND handle) {
    Window* w = find(handle);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Climbs until the next parent is the desktop. A top-level window gives itself, the desktop has no
// parent and also gives itself, and null gives null.
Window* root(Window* w) {
    while (w && w->parent && !w->parent->isDesktop)
        w = w->parent;
    return w;
}

// A window shows only if it and each ancestor below the desktop have WS_VISIBLE.
bool visibleChain(const Window* w) {
    for (; w && !w->isDesktop; w = w->parent)
        if (!(w->style & WS_VISIBLE))
            return false;
    // Reaching the desktop means success. A null pointer here means that w was null or that the
    // chain ended without a desktop, and both count as not visible.
    return w != nullptr;
}

// Starts at the parent, so a window is not its own descendant. SetParent therefore tests for p ==
// w separately.
bool isDescendant(const Window* ancestor, const Window* w) {
    for (const Window* p = w ? w->parent : nullptr; p; p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

// Gives the client area's corner in screen coordinates. Top-level rectangles are already in screen
// terms; a child adds its offset to the parent's result, so a parent client at (104,130) and a
// child client at (10,20) give (114,150).
POINT clientOrigin(const Window* w) {
    if (w->isDesktop || isTopLevel(w))
        return POINT{w->client.left, w->client.top};
    POINT p = clientOrigin(w->parent);
    return POINT{p.x + w->client.left, p.y + w->client.top};
}

POINT windowOrigin(const Window* w) {
    if (w->isDesktop || isTopLevel(w))
        return POINT{w->rect.left, w->rect.top};
    // The step up goes through the parent's client origin, not its window origin, because a
    // child's rect is measured from inside the parent's frame.
    POINT p = clientOrigin(w->parent);
    return POINT{p.x + w->rect.left, p.y + w->rect.top};
}

// The store covers only what lies inside the window manager's frame. With rect.left 100 and a left
// frame of 4, store column 0 is screen column 104.
POINT storeOrigin(const Window* top) {
    return POINT{top->rect.left + top->wmFrame.left, top->rect.top + top->wmFrame.top};
}

namespace {

// Turns a screen position into store pixels by subtracting the store's own screen corner. The
// const_cast only satisfies root(), which changes nothing.
RECT inStore(const Window* w, POINT origin, LONG width, LONG height) {
    POINT s = storeOrigin(root(const_cast<Window*>(w)));
    LONG x = origin.x - s.x;
    LONG y = origin.y - s.y;
    return RECT{x, y, x + width, y + height};
}

} // namespace

// The result is not clipped: a child partly outside its parent can give negative or too large
// coordinates. visibleRegion cuts these to the store's bounds.
RECT clientInStore(const Window* w) {
    return inStore(w, clientOrigin(w), w->client.right - w->client.left,
                   w->client.bottom - w->client.top);
}

RECT windowInStore(const Window* w) {
    return inStore(w, windowOrigin(w), w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
}

// Recognises group boxes, which frame other controls and so must not hide them: a child window of
// class "button" whose low four style bits are 7. Other style bits are masked off first, so
// 0x50000007 still matches.
bool liesBeneathSiblings(const Window* w) {
    constexpr DWORD kTypeMask = 0x000F, kGroupBox = 0x0007;
    if (!w->cls || !(w->style & WS_CHILD) || (w->style & kTypeMask) != kGroupBox)
        return false;
    const std::u16string& name = w->cls->name;
    static constexpr std::u16string_view kButton = u"button";
    if (name.size() != kButton.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        // Only A to Z are folded, by adding 32 ('B', 66, becomes 'b', 98); other characters have
        // to match exactly.
        const char16_t c = name[i] >= u'A' && name[i] <= u'Z' ? char16_t(name[i] + 32) : name[i];
        if (c != kButton[i])
            return false;
    }
    return true;
}

// Tells whether s covers w. List order decides when both or neither are group boxes; otherwise the
// group box is the lower one, wherever it stands in the list.
bool siblingAbove(const Window* s, const Window* w, bool sBefore) {
    const bool sBeneath = liesBeneathSiblings(s), wBeneath = liesBeneathSiblings(w);
    if (sBeneath == wBeneath)
        return sBefore;
    return wBeneath;
}

// Computes, in store coordinates, the part of a window that is not covered. It starts with the
// full rectangle, then at each level up to the top-level window cuts to the parent's client area
// and removes the siblings above. The desktop and hidden windows give an empty region. Overlap
// between top-level windows plays no part here.
PlatRegion visibleRegion(const Window* w, bool clientOnly, bool clipChildren) {
    PlatRegion region;
    if (w->isDesktop || !visibleChain(w))
        return region;
    const Window* top = root(const_cast<Window*>(w));
    region.add(clientOnly ? clientInStore(w) : windowInStore(w));
    region.intersect(RECT{0, 0, top->store.width, top->store.height});
    // Siblings are checked for each ancestor as well as for w, because a window lying over the
    // parent also hides the parent's children.
    for (const Window* x = w; !isTopLevel(x); x = x->parent) {
        const Window* p = x->parent;
        region.intersect(clientInStore(p));
        // Children are listed from the top down, so the siblings met before x itself are the
        // higher ones.
        bool before = true;
        for (const Window* s : p->children) {
            if (s == x)
                before = false;
            else if ((s->style & WS_VISIBLE) && siblingAbove(s, x, before))
                region.subtract(windowInStore(s));
        }
    }
    if (clipChildren)
        for (const Window* c : w->children)
            if (c->style & WS_VISIBLE)
                region.subtract(windowInStore(c));
    return region;
}

// Gives the frame's thickness on each side. For a captioned top-level window the backend supplies
// it; otherwise it is worked out from the style bits.
RECT frameInsets(DWORD style, DWORD exStyle, bool topLevel) {
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so it needs the == test; a
    // nonzero test would take a plain border for a caption.
    if (topLevel && (style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD))
        return backend().wmFrame(style, exStyle);
    LONG b = 0;
    // Tested from the thickest down, since styles can be combined and the first match sets the
    // width. A captioned child without WS_THICKFRAME gets 3 from its WS_DLGFRAME bit, plus 23 on
    // top, so 26; WS_EX_CLIENTEDGE makes that 5 and 28.
    if (style & WS_THICKFRAME)
        b = 4;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        b = 3;
    else if (style & WS_BORDER)
        b = 1;
    if (exStyle & WS_EX_CLIENTEDGE)
        b += 2;
    RECT r{b, b, b, b};
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += (exStyle & WS_EX_TOOLWINDOW) ? 19 : 23;
    return r;
}

// A bar counts as one row, whatever the menu holds. Children have none, because their menu
// argument is used as the control id.
int menuBarHeight(const Window* w) {
    if (!w->menu || (w->style & WS_CHILD))
        return 0;
    return GetSystemMetrics(SM_CYMENU);
}

// Lays out the non-client parts from the outside in: frame, menu bar, vertical bar, horizontal
// bar; what is left is the client area. Results are relative to the window's own corner, so only
// the size of windowRect matters.
NonClient nonClientLayout(const Window* w, const RECT& windowRect) {
    NonClient nc;
    LONG width = windowRect.right - windowRect.left;
    LONG height = windowRect.bottom - windowRect.top;
    // A top-level window's frame is the one its window manager drew
    // around it (which may differ from the next window's).
    const bool topLevel = w->parent && w->parent->isDesktop;
    nc.border = topLevel && (w->style & WS_CAPTION) == WS_CAPTION && !(w->style & WS_CHILD)
                    ? w->wmFrame
                    : frameInsets(w->style, w->exStyle, topLevel);
    RECT inner{nc.border.left, nc.border.top, width - nc.border.right, height - nc.border.bottom};
    int mh = menuBarHeight(w);
    if (mh > 0) {
        nc.menuBar = RECT{inner.left, inner.top, inner.right, inner.top + mh};
        inner.top += mh;
    }
    int vs = GetSystemMetrics(SM_CXVSCROLL);
    int hs = GetSystemMetrics(SM_CYHSCROLL);
    // bars[1] is the vertical bar and bars[0] the horizontal one. The style bit alone is not
    // enough; the bar must also be marked as shown.
    if ((w->style & WS_VSCROLL) && w->bars[1].shown) {
        nc.vscroll = RECT{inner.right - vs, inner.top, inner.right, inner.bottom};
        inner.right -= vs;
    }
    if ((w->style & WS_HSCROLL) && w->bars[0].shown) {
        nc.hscroll = RECT{inner.left, inner.bottom - hs, inner.right, inner.bottom};
        inner.bottom -= hs;
        // The vertical bar was laid out at full height, so it is cut back to leave the corner to
        // neither bar. For a 200 by 100 window with a frame of 3 and bars of 17, it first spans y
        // 3 to 97 and ends as 3 to 80, while the horizontal bar spans x 3 to 180.
        if (!platRectEmpty(nc.vscroll))
            nc.vscroll.bottom -= hs;
    }
    // In a very small window the frame and bars can take more than there is; the client area then
    // shrinks to zero and does not turn inside out.
    if (inner.right < inner.left)
        inner.right = inner.left;
    if (inner.bottom < inner.top)
        inner.bottom = inner.top;
    nc.client = inner;
    return nc;
}

// Copies the procedure pointer under the lock and calls it after this guard is released, so this
// function does not itself hold the lock while the handler runs. A handle that is gone, or the
// desktop, gives 0.
LRESULT callProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard guard(lock());
        Window* w = find(window);
        if (!w || w->isDesktop)
            return 0;
        proc = w->proc;
    }
    if (!proc)
        return DefWindowProcW(window, message, wParam, lParam);
    return proc(window, message, wParam, lParam);
}

std::u16string toLower(std::u16string_view text) {
    return platAsciiLower(text);
}

// Gives integer ids a text form, so ids and names can be kept and compared as strings: id 101
// becomes "#101". Any other pointer has to be a terminated string.
std::u16string resourceName(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) {
        std::string digits = std::to_string(reinterpret_cast<uintptr_t>(name));
        return u"#" + platToUtf16(digits);
    }
    return std::u16string(name);
}

// Fits the pixel store to the window's size less the window manager's frame, keeping the picture
// where old and new areas overlap from the top left. New pixels start at zero.
void resizeStore(Window* top) {
    int width = std::max<LONG>(0, top->rect.right - top->rect.left - top->wmFrame.left -
                                      top->wmFrame.right);
    int height = std::max<LONG>(0, top->rect.bottom - top->rect.top - top->wmFrame.top -
                                       top->wmFrame.bottom);
    // Minimised windows keep their store, so that they come back as they were.
    if (top->style & WS_MINIMIZE)
        return;
    if (top->store.pixels && top->store.width == width && top->store.height == height)
        return;
    Store old;
    std::vector<uint32_t> keep;
    if (top->store.pixels) {
        // The old picture has to be copied out first, because freeStore drops it before the new
        // store exists. The copy is packed at width pixels a row, while the store itself advances
        // by stride.
        keep.resize(static_cast<size_t>(top->store.width) * top->store.height);
        for (int y = 0; y < top->store.height; ++y)
            std::memcpy(keep.data() + static_cast<size_t>(y) * top->store.width,
                        top->store.pixels + static_cast<size_t>(y) * top->store.stride,
                        static_cast<size_t>(top->store.width) * 4);
        old.width = top->store.width;
        old.height = top->store.height;
    }
    backend().freeStore(top);
    backend().allocStore(top, width, height);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = top->store.pixels + static_cast<size_t>(y) * top->store.stride;
        std::fill(row, row + width, 0u);
        // Only the overlap is copied back. Growing from 100 to 150 pixels wide restores 100 in
        // each old row and leaves 50 at zero; shrinking to 60 copies 60.
        if (y < old.height)
            std::memcpy(row, keep.data() + static_cast<size_t>(y) * old.width,
                        static_cast<size_t>(std::min(width, old.width)) * 4);
    }
    // Changes only when the pixels were really replaced; the early returns above leave it alone.
    ++top->store.generation;
}

} // namespace PlatWin

// Keeps the store in ordinary heap memory. At least one pixel is allocated even for an empty
// window, so pixels is not null and resizeStore can tell an existing 0 by 0 store from none. The
// true size stays in width and height, while stride is at least 1.
void PlatWin::Backend::allocStore(Window* top, int width, int height) {
    top->store.heap.assign(static_cast<size_t>(std::max(width, 1)) * std::max(height, 1), 0u);
    top->store.pixels = top->store.heap.data();
    top->store.width = width;
    top->store.height = height;
    top->store.stride = std::max(width, 1);
}

void PlatWin::Backend::freeStore(Window* top) {
    top->store.heap.clear();
    // clear() alone would keep the memory reserved; this asks the vector to give it back.
    top->store.heap.shrink_to_fit();
    top->store.pixels = nullptr;
    top->store.width = top->store.height = top->store.stride = 0;
}

using namespace PlatWin;

namespace {

// Looks a class up by atom or by name, with the lock held by the caller. For names, a class of the
// given instance wins; failing that, the first one of that name from any instance is used. Atoms
// are matched without regard to the instance.
std::shared_ptr<ClassObj> findClass(LPCWSTR name, HINSTANCE instance) {
    State& s = state();
    if (!name)
        return nullptr;
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (auto& c : s.classes)
            if (c->atom == atom)
                return c;
        return nullptr;
    }
    std::u16string lower = toLower(name);
    std::shared_ptr<ClassObj> any;
    for (auto& c : s.classes) {
        if (toLower(c->name) != lower)
            continue;
        if (c->instance == instance)
            return c;
        if (!any)
            any = c;
    }
    return any;
}

// Removes w from the parent's list but leaves w->parent set. freeWindow still reads it afterwards,
// and SetParent replaces it.
void unlinkFromParent(Window* w) {
    if (!w->parent)
        return;
    auto& list = w->parent->children;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// Puts a window into its parent's list: at the top (after the topmost
// windows, unless it is one) or at the bottom.
void linkToParent(Window* w, bool atTop) {
    auto& list = w->parent->children;
    if (!atTop) {
        list.push_back(w);
        return;
    }
    // w->parent must be set before the call. On the desktop, with the list topmost T1, T2, then A,
    // a plain window goes in just before A and a topmost one before T1. Below the desktop the
    // topmost style is ignored and the window goes first.
    auto it = list.begin();
    if (w->parent->isDesktop && !(w->exStyle & WS_EX_TOPMOST))
        while (it != list.end() && ((*it)->exStyle & WS_EX_TOPMOST))
            ++it;
    list.insert(it, w);
}

// Cascades default windows by 26 pixels from the work area's corner and starts again after eight:
// index 0 gives an offset of 26, index 7 gives 208 and index 8 gives 26 again.
POINT defaultPosition(int index) {
    HMONITOR m = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info;
    GetMonitorInfoW(m, &info);
    LONG step = 26 * (index % 8);
    return POINT{info.rcWork.left + step + 26, info.rcWork.top + step + 26};
}

} // namespace

// Takes a window and its whole subtree out of the shared state and deletes them, without sending
// any messages; callers that owe WM_DESTROY or WM_NCDESTROY send them first. The lock must be
// held, and pointers to w or its descendants are dead afterwards.
void PlatWin::freeWindow(Window* w) {
    // Each child removes itself from this list through unlinkFromParent, so taking the front
    // repeatedly ends the loop; iterating over the list would walk one that is changing.
    while (!w->children.empty())
        freeWindow(w->children.front());
    State& s = state();
    // Windows that w owned stay alive but lose their owner, so no pointer to the deleted window
    // remains in them.
    for (auto& entry : s.windows)
        if (entry.second->owner == w)
            entry.second->owner = nullptr;
    unlinkFromParent(w);
    s.windows.erase(reinterpret_cast<uintptr_t>(w->handle));
    if (s.active == w->handle)
        s.active = nullptr;
    if (s.focus == w->handle)
        s.focus = nullptr;
    if (s.capture == w->handle) {
        s.capture = nullptr;
        backend().grabPointer(w, false);
    }
    // Only direct children of the desktop have a backend window and a store.
    if (w->parent && w->parent->isDesktop) {
        backend().destroyed(w);
        backend().freeStore(w);
    }
    // UnregisterClassW refuses while this count is above zero, so each window has to give its
    // share back.
    if (w->cls)
        --w->cls->windows;
    forgetWindowInInput(w->handle);
    forgetWindowInMenus(w->handle);
    releaseControlRecord(w);
    dropWindowMessages(w->thread, w->handle);
    // Read before the delete, since the menu is destroyed only after the window object is gone.
    HMENU menu = w->menu;
    bool child = (w->style & WS_CHILD) != 0;
    delete w;
    if (menu && !child)
        DestroyMenu(menu);
}

// Frees what a finished thread left behind, without messages. Descendants of such a window go with
// it, whichever thread made them.
void PlatWin::threadEnded(DWORD thread) {
    std::lock_guard guard(lock());
    State& s = state();
    for (;;) {
        Window* victim = nullptr;
        // freeWindow erases entries from this table, possibly several at once, so the search
        // starts afresh after each victim and stops when none is found.
        for (auto& entry : s.windows)
            if (!entry.second->isDesktop && entry.second->thread == thread) {
                victim = entry.second;
                break;
            }
        if (!victim)
            return;
        freeWindow(victim);
    }
}

// Records a class and returns its atom, or 0 with the last error set. Names are unique within an
// instance, ignoring ASCII case, while two instances may use the same name.
ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || wc->cbClsExtra < 0 ||
        wc->cbWndExtra < 0 || wc->cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard guard(lock());
    State& s = state();
    // A null instance stands for the main module, as it does in the lookup calls, so registration
    // and lookup agree.
    HINSTANCE instance = wc->hInstance ? wc->hInstance : GetModuleHandleW(nullptr);
    std::u16string name = IS_INTRESOURCE(wc->lpszClassName) ? resourceName(wc->lpszClassName)
                                                            : std::u16string(wc->lpszClassName);
    for (auto& c : s.classes)
        if (c->instance == instance && toLower(c->name) == toLower(name)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto c = std::make_shared<ClassObj>();
    c->name = name;
    c->instance = instance;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->clsExtra = wc->cbClsExtra;
    c->wndExtra = wc->cbWndExtra;
    c->icon = wc->hIcon;
    c->iconSmall = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    // A menu is named either by number or by text; the two are kept apart so that CreateWindowExW
    // can pass the right form to LoadMenuW.
    if (wc->lpszMenuName) {
        if (IS_INTRESOURCE(wc->lpszMenuName)) {
            c->menuNameIsId = true;
            c->menuId = static_cast<WORD>(reinterpret_cast<uintptr_t>(wc->lpszMenuName));
        } else {
            c->menuName = wc->lpszMenuName;
        }
    }
    c->atom = s.nextAtom++;
    s.classes.push_back(c);
    return c->atom;
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXW ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExW(&ex);
}

// Removes a class only for the instance that registered it, and only once no window uses it.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
    std::lock_guard guard(lock());
    State& s = state();
    if (!instance)
        instance = GetModuleHandleW(nullptr);
    std::shared_ptr<ClassObj> c = findClass(className, instance);
    // findClass may fall back to another instance's class of the same name, which this caller must
    // not remove.
    if (!c || c->instance != instance) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    s.classes.erase(std::remove(s.classes.begin(), s.classes.end(), c), s.classes.end());
    return TRUE;
}

// A null instance means the main module. On success the return value is the class atom.
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The built-in classes have to be registered before the search, or asking for one of them
    // could fail.
    ensureSystemClasses();
    std::lock_guard guard(lock());
    std::shared_ptr<ClassObj> c =
        findClass(className, instance ? instance : GetModuleHandleW(nullptr));
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->clsExtra;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hIconSm = c->iconSmall;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
    // Points into the class record, not to a copy, so the text is good only while that record
    // exists.
    wc->lpszClassName = c->name.c_str();
    return c->atom;
}

int GetClassNameW(HWND window, LPWSTR buffer, int size) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w || !buffer || size <= 0)
        return 0;
    // The desktop has no class object, so its name is supplied here.
    std::u16string name = w->isDesktop ? u"#32769" : w->cls->name;
    // One place is kept for the terminator: "Button" with size 4 is stored as "But" and returns 3.
    int n = std::min<int>(static_cast<int>(name.size()), size - 1);
    std::copy(name.begin(), name.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

ULONG_PTR GetClassLongPtrW(HWND window, int index) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w || w->isDesktop)
        return 0;
    ClassObj& c = *w->cls;
    switch (index) {
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCL_CBWNDEXTRA:
        return static_cast<ULONG_PTR>(c.wndExtra);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE:
        return c.style;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// Changes the shared class record and returns the old value. A new GCLP_WNDPROC affects only
// windows created later, because CreateWindowExW copies the procedure into the window.
ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w || w->isDesktop)
        return 0;
    ClassObj& c = *w->cls;
    ULONG_PTR old = 0;
    switch (index) {
    case GCLP_HBRBACKGROUND:
        old = reinterpret_cast<ULONG_PTR>(c.background);
        c.background = reinterpret_cast<HBRUSH>(value);
        break;
    case GCLP_HCURSOR:
        old = reinterpret_cast<ULONG_PTR>(c.cursor);
        c.cursor = reinterpret_cast<HCURSOR>(value);
        break;
    case GCLP_HICON:
        old = reinterpret_cast<ULONG_PTR>(c.icon);
        c.icon = reinterpret_cast<HICON>(value);
        break;
    case GCLP_WNDPROC:
        old = reinterpret_cast<ULONG_PTR>(c.proc);
        c.proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GCL_STYLE:
        old = c.style;
        c.style = static_cast<UINT>(value);
        break;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

// Enters the window in the tree under the lock, then runs the creation messages: WM_GETMINMAXINFO
// for some top-level windows, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_PARENTNOTIFY for children,
// WM_SIZE and WM_MOVE. It is shown last. Handlers may destroy the window at any of these steps, so
// the handle is checked again along the way and null is returned if it is gone.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parentHandle, HMENU menu,
                     HINSTANCE instance, LPVOID param) {
    ensureSystemClasses();
    if (!instance)
        instance = GetModuleHandleW(nullptr);
    ensureQueue();
    HWND handle = nullptr;
    CREATESTRUCTW cs;
    bool topLevel = false;
    {
        std::lock_guard guard(lock());
        State& s = state();
        std::shared_ptr<ClassObj> cls = findClass(className, instance);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        Window* parent = nullptr;
        Window* owner = nullptr;
        // HWND_MESSAGE is a marker and not a window, so it is not looked up.
        if (parentHandle && parentHandle != HWND_MESSAGE) {
            parent = findOrFail(parentHandle);
            if (!parent)
                return nullptr;
        }
        if (style & WS_CHILD) {
            if (!parent) {
                SetLastError(ERROR_TLW_WITH_WSCHILD);
                return nullptr;
            }
        } else {
            // Without WS_CHILD the given parent becomes the owner, raised to its top-level window,
            // and the desktop becomes the parent in the tree. Naming a button inside a dialog thus
            // makes the dialog the owner.
            if (parent && !parent->isDesktop)
                owner = root(parent);
            parent = desktop();
            topLevel = true;
            // Overlapped windows always have a caption and clip their siblings.
            if (!(style & WS_POPUP))
                style |= WS_CAPTION | WS_CLIPSIBLINGS;
            if (parentHandle == HWND_MESSAGE)
                style &= ~WS_VISIBLE;
        }
        auto* w = new Window;
        w->handle = reinterpret_cast<HWND>(s.nextHandle);
        s.nextHandle += 4;
        w->thread = GetCurrentThreadId();
        w->cls = cls;
        ++cls->windows;
        w->proc = cls->proc;
        w->instance = instance;
        // Visibility is held back until the end, where ShowWindow applies it. The local style
        // keeps the bit as a reminder.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        // Rounds the extra bytes up to whole slots. With 8-byte slots, 12 bytes give (12 + 7) / 8
        // = 2 slots, and 0 bytes give none.
        w->extra.assign(
            static_cast<size_t>(cls->wndExtra + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR), 0);
        w->parent = parent;
        w->owner = owner;
        w->text = windowName ? std::u16string(windowName) : std::u16string();
        // Standard scroll bars start with the range 0 to 100, showing.
        for (int bar = 0; bar < 2; ++bar)
            if (style & (bar ? WS_VSCROLL : WS_HSCROLL)) {
                w->bars[bar].max = 100;
                w->bars[bar].shown = true;
            }
        // The same argument has two meanings: the control id for a child, a menu handle for the
        // rest.
        if (style & WS_CHILD)
            w->id = reinterpret_cast<LONG_PTR>(menu);
        else
            w->menu = menu;
        if (topLevel) {
            // Counted before the new window joins the list, so a thread's first window gets
            // cascade index 0.
            int created = 0;
            for (Window* t : parent->children)
                if (t->thread == w->thread)
                    ++created;
            // CW_USEDEFAULT in x decides y too, and in width it decides height; whatever the
            // caller passed for the second value is then ignored.
            if (x == CW_USEDEFAULT) {
                POINT p = (style & WS_POPUP) ? POINT{0, 0} : defaultPosition(created);
                x = p.x;
                y = p.y;
            }
            if (width == CW_USEDEFAULT) {
                if (style & WS_POPUP) {
                    width = height = 0;
                } else {
                    width = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
                    height = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
                }
            }
        } else {
            if (x == CW_USEDEFAULT)
                x = y = 0;
            if (width == CW_USEDEFAULT)
                width = height = 0;
        }
        w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        w->client = w->rect;
        w->normalRect = w->rect;
        s.windows[reinterpret_cast<uintptr_t>(w->handle)] = w;
        // Top-level windows enter at the top, children at the bottom. Of several siblings, the one
        // created first therefore starts out highest.
        linkToParent(w, topLevel);
        if (topLevel) {
            w->wmFrame = frameInsets(w->style, w->exStyle, true);
            // Without a caption the window manager's frame counts as empty, so the store covers
            // the whole window and any border lies inside it.
            if ((w->style & WS_CAPTION) != WS_CAPTION)
                w->wmFrame = RECT{};
            // The store is made before the backend is told of the window, and its size depends on
            // the wmFrame just set.
            resizeStore(w);
            backend().created(w);
            becomeDisplayThread();
        }
        handle = w->handle;
        if (topLevel && parentHandle != HWND_MESSAGE)
            PlatRemote::publish();
        cs.lpCreateParams = param;
        cs.hInstance = instance;
        cs.hMenu = menu;
        cs.hwndParent = parentHandle == HWND_MESSAGE ? nullptr : parentHandle;
        // Taken from the final rectangle, so handlers see real numbers even where the caller
        // passed CW_USEDEFAULT.
        cs.cx = static_cast<int>(w->rect.right - w->rect.left);
        cs.cy = static_cast<int>(w->rect.bottom - w->rect.top);
        cs.x = static_cast<int>(w->rect.left);
        cs.y = static_cast<int>(w->rect.top);
        cs.style = static_cast<LONG>(style);
        cs.lpszName = windowName;
        cs.lpszClass = className;
        cs.dwExStyle = exStyle;
        if (topLevel && !menu && (cls->menuNameIsId || !cls->menuName.empty())) {
            LPCWSTR menuName =
                cls->menuNameIsId ? MAKEINTRESOURCEW(cls->menuId) : cls->menuName.c_str();
            w->menu = LoadMenuW(instance, menuName);
        }
    }

    // Asks for size limits only for top-level windows that have a sizing frame or are not popups.
    if (topLevel && ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)))) {
        MINMAXINFO mm;
        mm.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mm.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
        mm.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
        send(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
        std::lock_guard guard(lock());
        if (Window* w = find(handle)) {
            // The upper limit is raised to at least the lower one, because std::clamp is undefined
            // when its bounds cross. With a minimum of 136, a requested width of 100 becomes 136.
            LONG cx = std::clamp<LONG>(w->rect.right - w->rect.left, mm.ptMinTrackSize.x,
                                       std::max(mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x));
            LONG cy = std::clamp<LONG>(w->rect.bottom - w->rect.top, mm.ptMinTrackSize.y,
                                       std::max(mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y));
            // A popup with a sizing frame gets the message as well, but keeps the size it asked
            // for.
            if ((style & WS_POPUP) && (style & WS_THICKFRAME)) {
                cx = std::max<LONG>(w->rect.right - w->rect.left, 0);
                cy = std::max<LONG>(w->rect.bottom - w->rect.top, 0);
            }
            w->rect.right = w->rect.left + cx;
            w->rect.bottom = w->rect.top + cy;
            resizeStore(w);
        }
    }

    // Used when WM_CREATE refuses. The handler may already have destroyed the window, in which
    // case nothing is left to do. The guard ends before DestroyWindow, since that sends messages.
    auto fail = [handle]() -> HWND {
        {
            std::lock_guard guard(lock());
            if (!find(handle))
                return nullptr;
        }
        DestroyWindow(handle);
        return nullptr;
    };

    if (!send(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        // The window never came to be: it goes with WM_NCDESTROY alone.
        send(handle, WM_NCDESTROY);
        std::lock_guard guard(lock());
        if (Window* w = find(handle))
            freeWindow(w);
        return nullptr;
    }
    RECT calc;
    {
        std::lock_guard guard(lock());
        Window* w = find(handle);
        if (!w)
            return nullptr;
        calc = w->rect;
    }
    // With FALSE as wParam, lParam is a single rectangle: the window's on the way in, the client
    // area's on the way out. Both use the same coordinates, so the result can be stored as it is.
    send(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
    {
        std::lock_guard guard(lock());
        Window* w = find(handle);
        if (!w)
            return nullptr;
        w->client = calc;
        w->ncDirty = true;
    }
    if (send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
        return fail();
    WPARAM sizeKind = SIZE_RESTORED;
    RECT client{}, windowRect{};
    HWND parentNotify = nullptr;
    LONG_PTR id = 0;
    {
        std::lock_guard guard(lock());
        Window* w = find(handle);
        if (!w)
            return nullptr;
        // Set only once WM_CREATE has accepted the window.
        w->created = true;
        client = w->client;
        windowRect = w->rect;
        if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
            parentNotify = w->parent->handle;
        id = w->id;
        if (w->style & WS_MAXIMIZE)
            sizeKind = SIZE_MAXIMIZED;
        else if (w->style & WS_MINIMIZE)
            sizeKind = SIZE_MINIMIZED;
    }
    (void)windowRect;
    if (parentNotify)
        send(parentNotify, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(id)),
             reinterpret_cast<LPARAM>(handle));
    send(handle, WM_SIZE, sizeKind,
         MAKELPARAM(client.right - client.left, client.bottom - client.top));
    // The casts keep the low 16 bits, so negative positions survive the packing: -8 is sent as
    // 0xFFF8.
    send(handle, WM_MOVE, 0,
         MAKELPARAM(static_cast<WORD>(client.left), static_cast<WORD>(client.top)));
    if (!IsWindow(handle))
        return nullptr;
    // Tests the requested style, because w->style had WS_VISIBLE removed at creation.
    if (style & WS_VISIBLE) {
        int command = SW_SHOW;
        if (style & WS_MAXIMIZE)
            command = SW_SHOWMAXIMIZED;
        else if (style & WS_MINIMIZE)
            command = SW_SHOWMINIMIZED;
        ShowWindow(handle, command);
    }
    return IsWindow(handle) ? handle : nullptr;
}

namespace {

// Parents come before their children, the order for WM_DESTROY. A tree A with children B (holding
// C) and D gives A, B, C, D.
void collectPreOrder(Window* w, std::vector<HWND>* out) {
    out->push_back(w->handle);
    for (Window* c : w->children)
        collectPreOrder(c, out);
}

// Children come before their parents, the order for WM_NCDESTROY. The same tree gives C, B, D, A.
void collectPostOrder(Window* w, std::vector<HWND>* out) {
    for (Window* c : w->children)
        collectPostOrder(c, out);
    out->push_back(w->handle);
}

} // namespace

// Only the thread that created a window may destroy it. The parent is notified, the window hidden,
// the windows it owns destroyed, then WM_DESTROY and WM_NCDESTROY go through the subtree, and last
// the memory is freed.
BOOL DestroyWindow(HWND window) {
    std::vector<HWND> owned;
    bool wasVisible = false;
    HWND parentNotify = nullptr;
    LONG_PTR id = 0;
    {
        std::lock_guard guard(lock());
        Window* w = findOrFail(window);
        if (!w)
            return FALSE;
        if (w->isDesktop || w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler may call DestroyWindow again for the same window; the nested call reports
        // success and leaves the work to the outer one.
        if (w->destroying)
            return TRUE;
        w->destroying = true;
        // Handles are collected, not pointers, because the messages sent before they are used may
        // free some of these windows.
        for (auto& entry : state().windows)
            if (entry.second->owner == w)
                owned.push_back(entry.second->handle);
        wasVisible = (w->style & WS_VISIBLE) != 0;
        if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
            parentNotify = w->parent->handle;
        id = w->id;
    }
    if (parentNotify)
        send(parentNotify, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(id)),
             reinterpret_cast<LPARAM>(window));
    if (wasVisible)
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Owned windows go first, with all their messages.
    for (HWND o : owned)
        if (IsWindow(o))
            DestroyWindow(o);
    std::vector<HWND> pre, post;
    HWND lostCapture = nullptr;
    {
        std::lock_guard guard(lock());
        // The notifications and the owned windows' handlers have run by now, so the window may
        // already be gone; that counts as success.
        Window* w = find(window);
        if (!w)
            return TRUE;
        collectPreOrder(w, &pre);
        collectPostOrder(w, &post);
        // Marks the whole subtree, so a handler that destroys a child of its own during the
        // teardown gets the early return and the child still receives its messages in the planned
        // order.
        for (HWND h : pre)
            if (Window* d = find(h))
                d->destroying = true;
        State& s = state();
        for (HWND h : pre) {
            if (s.capture == h)
                lostCapture = h;
            if (s.focus == h)
                s.focus = nullptr;
        }
        // Done while w is still in the tree and before any WM_DESTROY is sent.
        if (s.active == window)
            activateNext(w);
    }
    if (lostCapture)
        ReleaseCapture();
    // Each handle is tested just before its turn, as an earlier handler may have removed that
    // window.
    for (HWND h : pre)
        if (IsWindow(h))
            send(h, WM_DESTROY);
    for (HWND h : post)
        if (IsWindow(h))
            send(h, WM_NCDESTROY);
    std::lock_guard guard(lock());
    if (Window* w = find(window)) {
        Window* parent = w->parent;
        RECT area = w->rect;
        bool child = parent && !parent->isDesktop;
        freeWindow(w);
        if (child && wasVisible) {
            (void)area;
        }
    }
    return TRUE;
}

BOOL IsWindow(HWND window) {
    // Proxy handles are answered by PlatRemote and skip the local table.
    if (PlatRemote::isProxy(window))
        return PlatRemote::isWindow(window) ? TRUE : FALSE;
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w != nullptr;
}

// A child gives its parent and a popup its owner. An owned window with neither style gives null,
// though GW_OWNER would name the owner.
HWND GetParent(HWND window) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w || w->isDesktop)
        return nullptr;
    if (w->style & WS_CHILD)
        return w->parent ? w->parent->handle : nullptr;
    if ((w->style & WS_POPUP) && w->owner)
        return w->owner->handle;
    return nullptr;
}

// Moves a window under a new parent while keeping its place on the screen; null stands for the
// desktop. It returns the old parent, or null if that was the desktop.
HWND SetParent(HWND childHandle, HWND newParent) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(childHandle);
    if (!w || w->isDesktop)
        return nullptr;
    Window* p = newParent ? findOrFail(newParent) : desktop();
    // Making a window its own ancestor would close a loop in the tree, and walks up the parents
    // such as root() would not end.
    if (!p || p == w || isDescendant(w, p))
        return nullptr;
    HWND old = w->parent ? w->parent->handle : nullptr;
    bool wasTop = isTopLevel(w);
    // Measured before the unlinking, because the screen position depends on the old parent.
    POINT origin = windowOrigin(w);
    LONG cw = w->rect.right - w->rect.left, ch = w->rect.bottom - w->rect.top;
    LONG ox = w->client.left - w->rect.left, oy = w->client.top - w->rect.top;
    LONG ccw = w->client.right - w->client.left, cch = w->client.bottom - w->client.top;
    unlinkFromParent(w);
    w->parent = p;
    POINT po = p->isDesktop ? POINT{0, 0} : clientOrigin(p);
    // A screen position of (300,200) under a parent whose client area starts at (250,150) becomes
    // (50,50). The client rectangle keeps its offset from the window rectangle.
    w->rect = RECT{origin.x - po.x, origin.y - po.y, origin.x - po.x + cw, origin.y - po.y + ch};
    w->client =
        RECT{w->rect.left + ox, w->rect.top + oy, w->rect.left + ox + ccw, w->rect.top + oy + cch};
    linkToParent(w, true);
    bool nowTop = isTopLevel(w);
    // Backend window and store belong to top-level windows only, so they are given up on becoming
    // a child and made on becoming top-level, the store first.
    if (wasTop && !nowTop) {
        backend().destroyed(w);
        backend().freeStore(w);
        w->wmFrame = RECT{};
    } else if (!wasTop && nowTop) {
        resizeStore(w);
        backend().created(w);
    }
    if (visibleChain(w)) {
        // The whole client area needs painting again; the update region starts at (0,0), whatever
        // the window's position.
        w->update = PlatRegion(RECT{0, 0, ccw, cch});
        w->ncDirty = true;
    }
    return old == desktop()->handle ? nullptr : old;
}

HWND GetDesktopWindow() {
    std::lock_guard guard(lock());
    return desktop()->handle;
}

// Walks relations in Z-order: first and previous lead towards the top, last and next towards the
// bottom.
HWND GetWindow(HWND window, UINT relation) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return nullptr;
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front()->handle;
    if (relation == GW_OWNER)
        return w->owner ? w->owner->handle : nullptr;
    // Takes the first visible, enabled owned window in table order, which is not the Z-order.
    if (relation == GW_ENABLEDPOPUP) {
        for (auto& entry : state().windows) {
            Window* o = entry.second;
            if (o->owner == w && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
                return o->handle;
        }
        return nullptr;
    }
    if (!w->parent)
        return nullptr;
    auto& list = w->parent->children;
    // A linked window is in its parent's list, so the iterator is valid for the neighbour steps
    // below.
    auto it = std::find(list.begin(), list.end(), w);
    switch (relation) {
    case GW_HWNDFIRST:
        return list.front()->handle;
    case GW_HWNDLAST:
        return list.back()->handle;
    case GW_HWNDNEXT:
        return (it + 1) != list.end() ? (*(it + 1))->handle : nullptr;
    case GW_HWNDPREV:
        return it != list.begin() ? (*(it - 1))->handle : nullptr;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// Null asks for the highest top-level window, as the desktop's first child.
HWND GetTopWindow(HWND window) {
    return GetWindow(window ? window : GetDesktopWindow(), GW_CHILD);
}

// Unlike GetParent, GA_PARENT follows the tree, so it gives the desktop for a top-level window and
// does not look at owners.
HWND GetAncestor(HWND window, UINT relation) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w || w->isDesktop)
        return nullptr;
    switch (relation) {
    case GA_PARENT:
        return w->parent ? w->parent->handle : nullptr;
    case GA_ROOT:
        return root(w)->handle;
    case GA_ROOTOWNER: {
        Window* r = root(w);
        // Owners are passed through root() when they are set, so this chain steps from owner to
        // owner without climbing the parents again.
        while (r->owner)
            r = r->owner;
        return r->handle;
    }
    default:
        return nullptr;
    }
}

BOOL IsChild(HWND parent, HWND window) {
    std::lock_guard guard(lock());
    Window* p = find(parent);
    Window* w = find(window);
    if (!p || !w)
        return FALSE;
    // The climb stops at the first window without WS_CHILD, so a popup is not a child of the
    // desktop. A window is not its own child either.
    for (Window* x = w; x && (x->style & WS_CHILD); x = x->parent)
        if (x->parent == p)
            return TRUE;
    return FALSE;
}

namespace {

void collectDescendants(Window* w, std::vector<HWND>* out) {
    for (Window* c : w->children) {
        out->push_back(c->handle);
        collectDescendants(c, out);
    }
}

// Calls back over a list of handles taken earlier, with no lock of its own, so the callback may
// create and destroy windows. Those destroyed meanwhile are skipped and new ones do not appear. A
// callback that returns false ends the walk, and an empty list gives TRUE.
BOOL enumerate(const std::vector<HWND>& handles, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc)
        return FALSE;
    for (HWND h : handles) {
        if (!IsWindow(h))
            continue;
        if (!proc(h, lParam))
            return FALSE;
    }
    return TRUE;
}

} // namespace

// Covers all levels below the parent, each window before its own children; null starts from the
// desktop.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> handles;
    {
        std::lock_guard guard(lock());
        Window* p = parent ? findOrFail(parent) : desktop();
        if (!p)
            return FALSE;
        collectDescendants(p, &handles);
    }
    return enumerate(handles, proc, lParam);
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> handles;
    {
        std::lock_guard guard(lock());
        for (Window* t : desktop()->children)
            handles.push_back(t->handle);
    }
    return enumerate(handles, proc, lParam);
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> handles;
    {
        std::lock_guard guard(lock());
        for (Window* t : desktop()->children)
            if (t->thread == threadId)
                handles.push_back(t->handle);
    }
    return enumerate(handles, proc, lParam);
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return 0;
    // Windows in the local table belong to this process, so its own id is the answer.
    if (processId)
        *processId = static_cast<DWORD>(getpid());
    return w->thread;
}

// Searches direct children only, from the top down, so the highest wins when ids repeat. The
// stored id has pointer width and is compared after being cut to int.
HWND GetDlgItem(HWND dialog, int id) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(dialog);
    if (!w)
        return nullptr;
    for (Window* c : w->children)
        if (static_cast<int>(c->id) == id)
            return c->handle;
    return nullptr;
}

int GetDlgCtrlID(HWND window) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w || !(w->style & WS_CHILD))
        return 0;
    return static_cast<int>(w->id);
}

HWND GetLastActivePopup(HWND window) {
    if (PlatRemote::isProxy(window))
        return PlatRemote::lastActivePopup(window);
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return nullptr;
    // The remembered popup is kept as a handle and may be out of date. It counts only while it
    // exists, is visible and still belongs to w; otherwise the window itself is the answer.
    if (w->lastActivePopup)
        if (Window* p = find(w->lastActivePopup))
            if ((p->style & WS_VISIBLE) && p->owner == w)
                return p->handle;
    return window;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w || w->isDesktop)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->owner ? w->owner->handle : nullptr);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        // Goes through the signed 32-bit LONG, so a style with the top bit set, such as WS_POPUP,
        // comes back negative.
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    default:
        // Other indexes are byte offsets into the extra slots and must fall on a slot boundary.
        // With 8-byte slots and two of them, 8 reads slot 1, while 4 and 16 are refused.
        if (index >= 0 && index % static_cast<int>(sizeof(LONG_PTR)) == 0 &&
            static_cast<size_t>(index) / sizeof(LONG_PTR) < w->extra.size())
            return w->extra[static_cast<size_t>(index) / sizeof(LONG_PTR)];
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// Style changes are announced before and after, so they take a path of their own with the lock
// released around both messages. Other values are swapped under a single lock. The old value is
// returned.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        DWORD oldValue;
        {
            std::lock_guard guard(lock());
            Window* w = findOrFail(window);
            if (!w || w->isDesktop)
                return 0;
            oldValue = index == GWL_STYLE ? w->style : w->exStyle;
        }
        struct {
            DWORD styleOld, styleNew;
        } change{oldValue, static_cast<DWORD>(value)};
        // The handler gets a pointer to change and may edit styleNew, which is why the new style
        // is read back from there and not from value.
        send(window, WM_STYLECHANGING, static_cast<WPARAM>(index),
             reinterpret_cast<LPARAM>(&change));
        {
            std::lock_guard guard(lock());
            Window* w = find(window);
            if (!w)
                return 0;
            if (index == GWL_STYLE) {
                // Visibility changes only through ShowWindow and SetWindowPos.
                w->style = (change.styleNew & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
            } else {
                DWORD before = w->exStyle;
                w->exStyle = change.styleNew;
                // The exclusive or leaves only bits that flipped, so the backend hears about
                // layering only when it was really switched on or off.
                if ((before ^ w->exStyle) & WS_EX_LAYERED && isTopLevel(w))
                    backend().layeredChanged(w);
            }
        }
        send(window, WM_STYLECHANGED, static_cast<WPARAM>(index),
             reinterpret_cast<LPARAM>(&change));
        return static_cast<LONG>(oldValue);
    }
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w || w->isDesktop)
        return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT: {
        old = reinterpret_cast<LONG_PTR>(w->owner ? w->owner->handle : nullptr);
        // Uses find, so a null or unknown handle simply clears the owner without an error.
        Window* o = find(reinterpret_cast<HWND>(value));
        w->owner = o && o != w ? root(o) : nullptr;
        return old;
    }
    case GWLP_ID:
        old = w->id;
        w->id = value;
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    default:
        if (index >= 0 && index % static_cast<int>(sizeof(LONG_PTR)) == 0 &&
            static_cast<size_t>(index) / sizeof(LONG_PTR) < w->extra.size()) {
            LONG_PTR& slot = w->extra[static_cast<size_t>(index) / sizeof(LONG_PTR)];
            old = slot;
            slot = value;
            return old;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

namespace {

// Names the values that can be as wide as a pointer. The 32-bit calls below refuse them, since a
// LONG would cut them short on a 64-bit system.
bool pointerIndex(int index) {
    return index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_USERDATA ||
           index == GWLP_HWNDPARENT;
}

} // namespace

LONG GetWindowLongW(HWND window, int index) {
    if (pointerIndex(index)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
    if (pointerIndex(index)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc)
        return 0;
    return proc(window, message, wParam, lParam);
}

namespace {

// Gives setting, reading and removing the same key: integer names become "#n" and text is folded
// to lower case, so "Data" and "DATA" are one property.
std::u16string propName(LPCWSTR name) {
    return IS_INTRESOURCE(name) ? resourceName(name) : toLower(name);
}

} // namespace

// Replaces the value if the name exists, so a name appears once per window. The data handle is
// stored as given, and nothing here frees it.
BOOL SetPropW(HWND window, LPCWSTR name, HANDLE data) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    std::u16string key = propName(name);
    for (auto& p : w->props)
        if (p.first == key) {
            p.second = data;
            return TRUE;
        }
    w->props.emplace_back(key, data);
    return TRUE;
}

namespace {

// Finds or removes a property; null when the window or the name is absent.
HANDLE propLookup(HWND window, LPCWSTR name, bool remove) {
    if (!name)
        return nullptr;
    std::lock_guard guard(lock());
    Window* w = find(window);
    if (!w)
        return nullptr;
    std::u16string key = propName(name);
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (it->first == key) {
            // Copied out first, because erase invalidates the iterator.
            HANDLE data = it->second;
            if (remove)
                w->props.erase(it);
            return data;
        }
    return nullptr;
}

} // namespace

HANDLE GetPropW(HWND window, LPCWSTR name) {
    return propLookup(window, name, false);
}

HANDLE RemovePropW(HWND window, LPCWSTR name) {
    return propLookup(window, name, true);
}

// The text goes through WM_SETTEXT, so the window's own procedure decides what to do with it. The
// lock only covers the handle check and is released before the send.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    {
        std::lock_guard guard(lock());
        if (!findOrFail(window))
            return FALSE;
    }
    return send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Cleared first, so the caller finds an empty string if the handle turns out to be bad.
    buffer[0] = 0;
    {
        std::lock_guard guard(lock());
        if (!findOrFail(window))
            return 0;
    }
    return static_cast<int>(
        send(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) {
    {
        std::lock_guard guard(lock());
        if (!findOrFail(window))
            return 0;
    }
    return static_cast<int>(send(window, WM_GETTEXTLENGTH));
}

// Searches this process's top-level windows from the top down, then asks PlatRemote. A null
// argument matches anything; class names ignore ASCII case, while titles have to match exactly.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    std::u16string wanted =
        className ? (IS_INTRESOURCE(className) ? resourceName(className) : toLower(className))
                  : std::u16string();
    {
        std::lock_guard guard(lock());
        for (Window* w : desktop()->children) {
            if (w->destroying || !w->cls)
                continue;
            // An integer class matches either by its "#n" name or by the atom handed out at
            // registration.
            if (className && toLower(w->cls->name) != wanted &&
                !(IS_INTRESOURCE(className) &&
                  w->cls->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(className))))
                continue;
            if (windowName && w->text != windowName)
                continue;
            return w->handle;
        }
    }
    // The remote search takes its class as text, so it is skipped when there is none.
    if (!className || IS_INTRESOURCE(className))
        return nullptr;
    std::u16string title = windowName ? std::u16string(windowName) : std::u16string();
    // A null title means that any title will do, which differs from asking for an empty one.
    return PlatRemote::find(className, windowName ? &title : nullptr);
}
