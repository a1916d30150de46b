/*
 * Gives each window message its default answer. DefWindowProcW switches on the message and either
 * reads or changes the shared window state under lock(), or turns the message into others: a
 * system key becomes WM_SYSCOMMAND at the root window, SC_CLOSE becomes WM_CLOSE, and that
 * destroys the window. The helpers before it take the lock themselves and hand back plain values
 * or handles, so the messages that follow are sent after this code has released it. Cursor,
 * activation, wheel and context menu messages go up the chain of child windows through parentOf.
 */
#include "Components/Platform/Window/Windows.h"

#include "Components/Platform/GDI/DeviceContextPrivate.h"
#include "Components/Platform/Input/PenPointersPrivate.h"
#include "Components/Platform/Input/Pointer.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/ScrollBars.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowPrivate.h"

#include <algorithm>

using namespace PlatWin;

namespace {

// Internal SetWindowPos flags of WM_WINDOWPOSCHANGED (see WindowGeometry.cpp).
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// Works in coordinates relative to the window's top left corner. The tests run from the inside out
// and the first match wins, so their order decides wherever areas overlap.
LRESULT hitTest(HWND window, POINT screen) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    if (!w || w->isDesktop)
        return HTNOWHERE;
    POINT o = windowOrigin(w);
    LONG x = screen.x - o.x, y = screen.y - o.y;
    LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    if (x < 0 || y < 0 || x >= width || y >= height)
        return HTNOWHERE;
    NonClient nc = nonClientLayout(w, w->rect);
    // Right and bottom edges are exclusive: a rectangle from 0 to 100 takes x from 0 to 99, so
    // adjoining areas never both claim a point.
    auto in = [&](const RECT& r) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };
    // The client rectangle as the window keeps it (a procedure may have
    // answered WM_NCCALCSIZE itself).
    RECT client = platRectOffset(w->client, -w->rect.left, -w->rect.top);
    if (in(client))
        return HTCLIENT;
    if (in(nc.menuBar))
        return HTMENU;
    if (in(nc.vscroll))
        return HTVSCROLL;
    if (in(nc.hscroll))
        return HTHSCROLL;
    // A top-level window with a caption is measured by wmFrame, whose top includes the caption;
    // other windows use the border of the computed layout.
    RECT f = isTopLevel(w) && (w->style & WS_CAPTION) == WS_CAPTION ? w->wmFrame : nc.border;
    // The smaller of the left and top widths is taken as the height of the upper sizing strip.
    // With left 8 and top 31, y from 0 to 7 belongs to the strip and y from 8 to 30 to the
    // caption.
    if ((w->style & WS_CAPTION) == WS_CAPTION && y >= std::min(f.left, f.top) && y < f.top &&
        x >= f.left && x < width - f.right)
        return HTCAPTION;
    if (w->style & WS_THICKFRAME) {
        bool left = x < f.left, right = x >= width - f.right;
        bool top = y < std::min(f.left, f.top), bottom = y >= height - f.bottom;
        // Corners come before edges because a corner point lies on two edges. With left 8 and top
        // 31, the point (3, 3) gives HTTOPLEFT, while (3, 20) gives HTLEFT.
        if (top && left)
            return HTTOPLEFT;
        if (top && right)
            return HTTOPRIGHT;
        if (bottom && left)
            return HTBOTTOMLEFT;
        if (bottom && right)
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    // Reached by frames that cannot be sized, and by points of a sizing frame that lie on none of
    // its edges.
    return HTBORDER;
}

// Replaces a window rectangle by its client rectangle in the same coordinates: the layout is
// relative to the window, so it is moved back by the left and top passed in. An unknown window
// leaves the rectangle as it was.
void calcClient(HWND window, RECT* rect) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    if (!w)
        return;
    // A minimized window has an empty client area at its top left corner.
    if (w->style & WS_MINIMIZE) {
        rect->right = rect->left;
        rect->bottom = rect->top;
        return;
    }
    NonClient nc = nonClientLayout(w, *rect);
    RECT r = platRectOffset(nc.client, rect->left, rect->top);
    *rect = r;
}

// Answers 1 only after it has filled the area; each case in which nothing was drawn answers 0.
LRESULT eraseBackground(HWND window, HDC dc) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    if (!w || !dc || !platIsWindowDc(dc) || !w->cls)
        return 0;
    COLORREF color;
    // A class without a brush, or with one that yields no single colour, leaves the background to
    // the window's own painting.
    if (!w->cls->background || !brushColor(w->cls->background, &color))
        return 0;
    if (!refreshTarget(dc))
        return 0;
    // The pixels are kept in the store of the root window, so a child's client area is translated
    // into that store and the fill is limited by the clip of the device context.
    Window* top = root(w);
    RECT area = clientInStore(w);
    fillStore(top, area, color, &dc->clip);
    return 1;
}

// Null for a window without WS_CHILD, which ends the forwarding of messages at the top-level
// window. A handle is returned instead of a pointer because the lock is gone by the time the
// caller uses it.
HWND parentOf(HWND window) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    if (!w || !(w->style & WS_CHILD) || !w->parent)
        return nullptr;
    return w->parent->handle;
}

HWND rootOf(HWND window) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w ? root(w)->handle : nullptr;
}

} // namespace

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // The initial title is stored directly, without a WM_SETTEXT. The answer TRUE lets the
    // creation go on.
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (cs && cs->lpszName) {
            std::lock_guard guard(lock());
            if (Window* w = find(window))
                w->text = cs->lpszName;
        }
        return TRUE;
    }
    // A nonzero wParam means that lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
    // one to change; otherwise it points to a single RECT.
    case WM_NCCALCSIZE:
        if (wParam)
            calcClient(window, &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]);
        else if (lParam)
            calcClient(window, reinterpret_cast<RECT*>(lParam));
        return 0;
    case WM_NCHITTEST:
        return hitTest(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT: {
        std::lock_guard guard(lock());
        if (Window* w = find(window)) {
            // The frame is drawn into the store even while the window is hidden; it is only
            // presented when the window and its parents are visible.
            drawNonClient(w);
            if (visibleChain(w))
                present(root(w), windowInStore(w));
        }
        return 0;
    }
    case WM_NCACTIVATE: {
        std::lock_guard guard(lock());
        if (Window* w = find(window))
            w->ncDirty = true;
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The pair marks the update region as painted. Without it the region would stay invalid
        // and WM_PAINT would keep coming.
        if (BeginPaint(window, &ps))
            EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return eraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_PRINT: {
        if ((lParam & PRF_CHECKVISIBLE) && !IsWindowVisible(window))
            return 0;
        // The background goes first, since the client's own drawing must end up on top of it.
        if (lParam & PRF_ERASEBKGND)
            SendMessageW(window, WM_ERASEBKGND, wParam, 0);
        if (lParam & PRF_CLIENT)
            SendMessageW(window, WM_PRINTCLIENT, wParam, lParam);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SETTEXT: {
        std::lock_guard guard(lock());
        Window* w = find(window);
        if (!w)
            return FALSE;
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        w->text = text ? std::u16string(text) : std::u16string();
        // Only top-level windows have a title on the display; for the others the new text just
        // marks the frame for redrawing.
        if (isTopLevel(w))
            backend().titleChanged(w);
        w->ncDirty = true;
        return TRUE;
    }
    case WM_GETTEXT: {
        std::lock_guard guard(lock());
        Window* w = find(window);
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!w || !buffer || wParam == 0)
            return 0;
        // wParam counts the terminating zero. For the text "Hello" and wParam 4, n is 3, the
        // buffer gets "Hel" and a zero, and the answer is 3.
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        std::copy(w->text.begin(), w->text.begin() + static_cast<ptrdiff_t>(n), buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard guard(lock());
        Window* w = find(window);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_SETCURSOR: {
        // Parents are asked first, and a nonzero answer means the cursor has been dealt with, so a
        // parent can override the cursor of its children.
        if (HWND parent = parentOf(window))
            if (SendMessageW(parent, WM_SETCURSOR, wParam, lParam))
                return TRUE;
        // The cast to SHORT restores the sign: HTERROR is -2 and arrives as 0xFFFE in the low
        // word.
        LRESULT hit = static_cast<SHORT>(LOWORD(lParam));
        if (hit == HTCLIENT) {
            HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR));
            if (cursor) {
                SetCursor(cursor);
                return TRUE;
            }
            return FALSE;
        }
        if (hit == HTERROR)
            return FALSE;
        // The caption, the menu bar, the scroll bars and a plain border keep the arrow; opposite
        // edges and opposite corners share a shape.
        LPCWSTR shape = IDC_ARROW;
        if (hit == HTLEFT || hit == HTRIGHT)
            shape = IDC_SIZEWE;
        else if (hit == HTTOP || hit == HTBOTTOM)
            shape = IDC_SIZENS;
        else if (hit == HTTOPLEFT || hit == HTBOTTOMRIGHT)
            shape = IDC_SIZENWSE;
        else if (hit == HTTOPRIGHT || hit == HTBOTTOMLEFT)
            shape = IDC_SIZENESW;
        SetCursor(LoadCursorW(nullptr, shape));
        return TRUE;
    }
    case WM_MOUSEACTIVATE:
        if (HWND parent = parentOf(window))
            if (LRESULT r = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam))
                return r;
        return MA_ACTIVATE;
    case WM_POINTERACTIVATE:
        if (HWND parent = parentOf(window))
            if (LRESULT r = SendMessageW(parent, WM_POINTERACTIVATE, wParam, lParam))
                return r;
        return PA_ACTIVATE;
    case WM_POINTERUPDATE:
    case WM_POINTERDOWN:
    case WM_POINTERUP:
        // A window that does not take the pen's own messages gets the mouse
        // messages they stand for.
        PlatPen::promote(window, message, wParam, lParam);
        return 0;
    case WM_ACTIVATE:
        // A nonzero high word says that the window is minimized, and then it does not take the
        // focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            SetFocus(window);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        RECT client;
        DWORD style;
        {
            // The values are copied under the lock, and the messages below are sent after it is
            // released because window procedures run inside them.
            std::lock_guard guard(lock());
            Window* w = find(window);
            if (!w)
                return 0;
            client = w->client;
            style = w->style;
        }
        // The cast to WORD keeps negative positions intact: -5 becomes 0xFFFB, which GET_X_LPARAM
        // reads back as -5.
        if (!(wp->flags & kNoClientMove))
            SendMessageW(window, WM_MOVE, 0,
                         MAKELPARAM(static_cast<WORD>(client.left), static_cast<WORD>(client.top)));
        if (!(wp->flags & kNoClientSize)) {
            // Minimized is tested first, so a window that carries both styles reports
            // SIZE_MINIMIZED.
            WPARAM kind = (style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                          : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                  : SIZE_RESTORED;
            SendMessageW(window, WM_SIZE, kind,
                         MAKELPARAM(client.right - client.left, client.bottom - client.top));
        }
        return 0;
    }
    case WM_SYSKEYDOWN:
        // Bit 29 tells that Alt is held. The command goes to the root, so Alt+F4 pressed in a
        // child control closes the whole window.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            SendMessageW(rootOf(window), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP:
        if (wParam == VK_MENU || wParam == VK_F10)
            SendMessageW(rootOf(window), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCHAR:
        // Alt with a character looks for a menu with that mnemonic. Space, Tab and Escape (0x1B)
        // are left out because they are not mnemonics.
        if ((lParam & (1 << 29)) && wParam != ' ' && wParam != '\t' && wParam != 0x1B)
            SendMessageW(rootOf(window), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command: 0xF063 is handled as 0xF060, SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageW(window, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(window, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(window, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(window, SW_RESTORE);
            break;
        case SC_KEYMENU:
            menuKeyCommand(window, lParam);
            break;
        default:
            break;
        }
        return 0;
    case WM_NCLBUTTONDOWN: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (static_cast<LRESULT>(wParam) == HTMENU)
            menuBarNcButtonDown(window, p);
        else if (static_cast<LRESULT>(wParam) == HTVSCROLL ||
                 static_cast<LRESULT>(wParam) == HTHSCROLL)
            scrollBarNcButtonDown(window, static_cast<LRESULT>(wParam), p);
        return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
        if (HWND parent = parentOf(window))
            return SendMessageW(parent, message, wParam, lParam);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_CANCELMODE:
        // Only the window that holds the capture may release it here; another window's capture
        // stays.
        if (GetCapture() == window)
            ReleaseCapture();
        return 0;
    default:
        return 0;
    }
}
