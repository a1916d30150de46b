/*
 * Implements menus as heap objects behind HMENU, with the calls that build, query and change them,
 * and the interactive loop that runs a window's menu bar. A shared registry tells live handles
 * from dead ones; its mutex guards the registry, not the items of a menu. The loop's state is kept
 * per thread: a bar click or a menu key enters it, menuFilter() then takes the thread's input, and
 * exitLoop() closes the popups and posts the chosen command. Popups are ordinary windows whose
 * painting and hit testing share one layout function. Where both locks are needed, the window lock
 * is taken before the registry mutex.
 */
#include "Components/Platform/Window/Menus.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/GDI/DeviceContextPrivate.h"
#include "Components/Platform/Resources/ResourceTemplates.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowPrivate.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

// One entry of a menu. With MF_POPUP set, the entry stands for the submenu in sub and the loop
// opens it; otherwise id is the command to post.
struct MenuItem {
    UINT flags = 0; ///< MF_ type and state bits (no MF_BYPOSITION)
    UINT id = 0;
    HMENU sub = nullptr;
    std::u16string text;
    // The program's own value, set and read through the item-info calls and not interpreted here.
    ULONG_PTR data = 0;
};

// The object an HMENU points to. An item's position is its index in the vector, so inserting or
// erasing renumbers the items behind it and invalidates references to items.
struct HMENU__ {
    bool popup = false;
    std::vector<MenuItem> items;
};

using namespace PlatWin;

namespace {

constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 8;
constexpr int kPopupPadding = 2;

// Registry of the menus that exist, shared by all threads. A handle may be dereferenced just while
// it is in this set.
struct Menus {
    std::mutex mutex;
    std::unordered_set<HMENU__*> live;
};

Menus& menus() {
    // Allocated once and not freed, so the registry still works for calls made while static
    // objects are being destroyed at exit.
    static auto* m = new Menus;
    return *m;
}

// Looks the pointer up by value without following it, so null or a destroyed handle gives false
// instead of a crash. The lock is released on return, so the answer describes that moment.
bool isLive(HMENU menu) {
    Menus& m = menus();
    std::lock_guard lock(m.mutex);
    return menu && m.live.count(menu);
}

HMENU make(bool popup) {
    auto* menu = new HMENU__;
    menu->popup = popup;
    Menus& m = menus();
    std::lock_guard lock(m.mutex);
    m.live.insert(menu);
    return menu;
}

// The index of an item named by position or command (searching popups);
// `owner` receives the menu that holds it.
int locate(HMENU menu, UINT item, UINT flags, HMENU* owner) {
    // The recursion passes through here too, so an item whose submenu has been destroyed is
    // skipped in the search.
    if (!isLive(menu))
        return -1;
    // A position refers to the given menu alone and does not reach into submenus. With 3 items,
    // position 3 gives -1.
    if (flags & MF_BYPOSITION) {
        *owner = menu;
        return item < menu->items.size() ? static_cast<int>(item) : -1;
    }
    // The menu's own commands are tried before any submenu, so a direct item wins over a nested
    // one with the same id. Popup items do not match by id.
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& it = menu->items[i];
        if (!(it.flags & MF_POPUP) && it.id == item) {
            *owner = menu;
            return static_cast<int>(i);
        }
    }
    // Submenus are searched depth first in item order, and the first hit ends the search.
    for (const MenuItem& it : menu->items)
        if ((it.flags & MF_POPUP) && it.sub) {
            int found = locate(it.sub, item, flags, owner);
            if (found >= 0)
                return found;
        }
    return -1;
}

MenuItem makeItem(UINT flags, UINT_PTR item, LPCWSTR text) {
    MenuItem it;
    // MF_BYPOSITION describes how the caller named an item, and the highlight is tracked by the
    // menu loop, so neither is stored in the item.
    it.flags = flags & ~(MF_BYPOSITION | MF_HILITE);
    // For a popup the item argument carries the submenu's handle; the id keeps just its low 32
    // bits.
    if (flags & MF_POPUP) {
        it.sub = reinterpret_cast<HMENU>(item);
        it.id = static_cast<UINT>(item);
    } else {
        // Command ids are 16 bits wide, as WM_COMMAND carries them: 0x12345 is stored as 0x2345.
        it.id = static_cast<UINT>(item & 0xFFFF);
    }
    // For separators, bitmaps and owner-drawn items the text argument is not a string and must not
    // be read as one.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text)
        it.text = text;
    return it;
}

// Turns a parsed template into live menus, one call per level. Each submenu is registered by
// make() and referenced by its parent item, so destroying the top menu frees the whole tree.
HMENU build(const std::vector<PlatTemplates::MenuItem>& items, bool popup) {
    HMENU menu = make(popup);
    for (const PlatTemplates::MenuItem& t : items) {
        MenuItem it;
        // MF_END marks the last item of a template level and means nothing once the items are in a
        // vector.
        it.flags = t.flags & ~PlatTemplates::MF_END;
        it.text = t.text;
        if (t.flags & PlatTemplates::MF_POPUP) {
            it.sub = build(t.children, true);
            it.id = static_cast<UINT>(reinterpret_cast<uintptr_t>(it.sub));
        } else {
            it.id = t.id & 0xFFFF;
        }
        menu->items.push_back(it);
    }
    return menu;
}

// Removes the mnemonic marks for display: "&File" becomes "File" and "A&&B" becomes "A&B". A lone
// & at the very end is kept.
std::u16string visibleText(const std::u16string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            out.push_back(text[i]);
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Finds the letter after the first single &, so "E&xit" gives 'X', while the pair in "A&&B" is
// skipped and gives 0. ASCII letters are made capital to compare equal to virtual keys.
char16_t mnemonicOf(const std::u16string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        char16_t c = text[i + 1];
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    }
    return 0;
}

// A tab separates the label from the text at the right, usually a shortcut. The two parts are
// measured apart and a gap of 24 pixels is added.
int textWidth(const std::u16string& text) {
    std::u16string shown = visibleText(text);
    size_t tab = shown.find(u'\t');
    if (tab == std::u16string::npos)
        return platMenuTextWidth(shown);
    return platMenuTextWidth(shown.substr(0, tab)) + 24 + platMenuTextWidth(shown.substr(tab + 1));
}

// Bar item rectangles relative to the bar's top-left.
std::vector<RECT> barLayout(HMENU menu, int height) {
    std::vector<RECT> rects;
    LONG x = 0;
    for (const MenuItem& it : menu->items) {
        // Adds 16 pixels of room to each label and sets the items edge to edge: text widths of 30
        // and 40 give 0 to 46 and 46 to 102.
        LONG w = textWidth(it.text) + 16;
        rects.push_back(RECT{x, 0, x + w, height});
        x += w;
    }
    return rects;
}

// Popup item rectangles relative to the popup's client top-left, and its size.
std::vector<RECT> popupLayout(HMENU menu, SIZE* size) {
    // A popup is as wide as its widest item but at least 60. The extra 48 pixels leave room for
    // the check mark at the left and the submenu arrow at the right.
    LONG width = 60;
    for (const MenuItem& it : menu->items)
        width = std::max<LONG>(width, textWidth(it.text) + 48);
    std::vector<RECT> rects;
    // Item, separator, item at the minimum width gives rows 2 to 22, 22 to 30 and 30 to 50, and a
    // client size of 64 by 52. Painting, hit testing and GetMenuItemRect() all use these rows, so
    // they agree.
    LONG y = kPopupPadding;
    for (const MenuItem& it : menu->items) {
        LONG h = (it.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
        rects.push_back(RECT{kPopupPadding, y, kPopupPadding + width, y + h});
        y += h;
    }
    if (size)
        *size = SIZE{width + 2 * kPopupPadding, y + kPopupPadding};
    return rects;
}

// Greyed items count as selectable: the highlight can rest on them, and runItem() then refuses to
// run them.
bool selectable(const MenuItem& it) {
    return !(it.flags & MF_SEPARATOR);
}

bool enabled(const MenuItem& it) {
    return !(it.flags & (MF_GRAYED | MF_DISABLED));
}

// The menu loop of the calling thread: a menu bar entered by mouse or
// keyboard, with its chain of open popups.
struct OpenPopup {
    HMENU menu = nullptr;
    HWND window = nullptr;
    // Index into the menu's items, or -1 while nothing is highlighted.
    int selected = -1;
};

// The popups run from the outermost to the innermost; the last one receives the keys. The menus
// are referenced here, not owned.
struct MenuLoop {
    bool active = false;
    // True when a key opened the menu. Escape then returns from the last popup to the bar instead
    // of leaving the loop.
    bool keyboard = false;
    HWND owner = nullptr;
    HMENU bar = nullptr;
    int barIndex = -1;
    std::vector<OpenPopup> popups;
};

// Each thread runs its own loop. A popup's window procedure runs on the thread that created the
// window, so it finds the matching state here.
thread_local MenuLoop tLoop;

// The class name Windows itself gives to menu windows.
const char16_t kPopupClass[] = u"#32768";

// Repaints the frame at once instead of waiting for the next paint. drawMenuBar() takes the
// highlight from tLoop, so barIndex must be set before this call. Does nothing when the owner no
// longer exists.
void redrawBar() {
    std::lock_guard guard(lock());
    if (Window* w = find(tLoop.owner)) {
        w->ncDirty = true;
        drawNonClient(w);
        present(w, windowInStore(w));
    }
}

// Invalidates without erasing, since popupProc() paints the whole client area, and UpdateWindow()
// makes that happen immediately.
void repaintPopup(const OpenPopup& p) {
    InvalidateRect(p.window, nullptr, FALSE);
    UpdateWindow(p.window);
}

void select(OpenPopup& p, int index) {
    // Mouse moves within one item end here, so the owner is not flooded with WM_MENUSELECT and
    // nothing is repainted.
    if (p.selected == index)
        return;
    p.selected = index;
    if (index >= 0 && index < static_cast<int>(p.menu->items.size())) {
        const MenuItem& it = p.menu->items[static_cast<size_t>(index)];
        UINT flags = it.flags & (MF_POPUP | MF_GRAYED | MF_DISABLED | MF_CHECKED);
        // The low word is the item's position for a submenu but the command id for a command. A
        // submenu at position 2 reports 2, a command with id 100 reports 100.
        SendMessageW(
            tLoop.owner, WM_MENUSELECT,
            MAKEWPARAM((it.flags & MF_POPUP) ? index : static_cast<int>(it.id), flags | MF_HILITE),
            reinterpret_cast<LPARAM>(p.menu));
    }
    repaintPopup(p);
}

LRESULT popupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void registerPopupClass() {
    WNDCLASSEXW wc;
    // Called before each popup is created, so from the second time on the class is found and left
    // alone.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), kPopupClass, &wc))
        return;
    wc = WNDCLASSEXW{};
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = popupProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPopupClass;
    RegisterClassExW(&wc);
}

void openPopup(HMENU sub, int indexInParent, RECT anchor, bool below, bool selectFirst) {
    if (!isLive(sub))
        return;
    // Sent before anything is measured, because programs fill the submenu or grey its items in
    // response.
    SendMessageW(tLoop.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub),
                 MAKELPARAM(indexInParent, FALSE));
    // The handler of that message may have ended the loop or destroyed the submenu, so both are
    // checked again.
    if (!tLoop.active || !isLive(sub))
        return;
    registerPopupClass();
    SIZE size;
    popupLayout(sub, &size);
    // A popup of the bar hangs under its item, while a nested one starts at the right edge of its
    // parent item, level with its top.
    LONG x = below ? anchor.left : anchor.right;
    LONG y = below ? anchor.bottom : anchor.top;
    // The extra 2 pixels hold the border, one on each side: a 64 by 52 client area needs a 66 by
    // 54 window. WS_EX_NOACTIVATE keeps the owner the active window.
    HWND popup = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupClass,
                                 u"", WS_POPUP | WS_BORDER, x, y, size.cx + 2, size.cy + 2,
                                 tLoop.owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    OpenPopup p;
    p.menu = sub;
    p.window = popup;
    // The popup must be in the chain before it is shown, because popupProc() finds its menu there
    // and paints no items for an unknown window.
    tLoop.popups.push_back(p);
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    // Separators are passed over, but a greyed item can be the first highlight.
    if (selectFirst) {
        for (size_t i = 0; i < sub->items.size(); ++i)
            if (selectable(sub->items[i])) {
                select(tLoop.popups.back(), static_cast<int>(i));
                break;
            }
    }
    UpdateWindow(popup);
}

void closeLastPopup() {
    if (tLoop.popups.empty())
        return;
    OpenPopup p = tLoop.popups.back();
    // Taken off the chain before the window is destroyed, so messages sent during the destruction
    // already see the chain without it.
    tLoop.popups.pop_back();
    if (IsWindow(p.window))
        DestroyWindow(p.window);
    SendMessageW(tLoop.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(p.menu), 0);
}

// Returns the item's rectangle in screen coordinates. On failure it is empty, and an empty
// rectangle contains no point, so hit tests need no check of their own.
RECT barItemScreenRect(int index) {
    std::lock_guard guard(lock());
    Window* w = find(tLoop.owner);
    if (!w || !isLive(tLoop.bar) || index < 0 || index >= static_cast<int>(tLoop.bar->items.size()))
        return RECT{};
    NonClient nc = nonClientLayout(w, w->rect);
    std::vector<RECT> rects = barLayout(tLoop.bar, nc.menuBar.bottom - nc.menuBar.top);
    POINT o = windowOrigin(w);
    return platRectOffset(rects[static_cast<size_t>(index)], o.x + nc.menuBar.left,
                          o.y + nc.menuBar.top);
}

void openBarPopup(bool selectFirst) {
    if (tLoop.barIndex < 0 || tLoop.barIndex >= static_cast<int>(tLoop.bar->items.size()))
        return;
    const MenuItem& it = tLoop.bar->items[static_cast<size_t>(tLoop.barIndex)];
    // Plain commands and greyed items on the bar have nothing to open, so they are just
    // highlighted.
    if ((it.flags & MF_POPUP) && it.sub && enabled(it))
        openPopup(it.sub, tLoop.barIndex, barItemScreenRect(tLoop.barIndex), true, selectFirst);
}

// Starts from a fresh state, so callers set barIndex afterwards. The fields are filled before the
// messages go out, so a handler that asks for the loop state finds it active.
void enterLoop(HWND owner, HMENU bar, bool keyboard) {
    tLoop = MenuLoop{};
    tLoop.active = true;
    tLoop.keyboard = keyboard;
    tLoop.owner = owner;
    tLoop.bar = bar;
    SendMessageW(owner, WM_ENTERMENULOOP, FALSE, 0);
    // Gives the program the chance to update the bar's items before the user works with them.
    SendMessageW(owner, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
}

// Ends the loop, with chosen as the command id, or -1 to cancel. Calling it when no loop runs does
// nothing, so a handler that calls it again from the messages below causes no second exit.
void exitLoop(int chosen) {
    if (!tLoop.active)
        return;
    while (!tLoop.popups.empty())
        closeLastPopup();
    HWND owner = tLoop.owner;
    // Cleared before the redraw so the bar is painted without a highlight.
    tLoop.barIndex = -1;
    redrawBar();
    tLoop.active = false;
    // Flags of 0xFFFF with a null menu are how Windows reports that the menu was closed.
    SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessageW(owner, WM_EXITMENULOOP, FALSE, 0);
    // The state is reset before the command is queued, and the command is posted, not sent. It
    // therefore runs after the loop is over and may open a menu itself.
    tLoop = MenuLoop{};
    if (chosen >= 0)
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

void setBarIndex(int index, bool reopen) {
    // Must be read before the popups are closed below. With reopen set, an open popup is replaced
    // by the one of the new bar item; otherwise just the highlight moves.
    bool hadPopup = !tLoop.popups.empty();
    while (!tLoop.popups.empty())
        closeLastPopup();
    tLoop.barIndex = index;
    redrawBar();
    if (reopen && hadPopup)
        openBarPopup(true);
}

// Runs an item of the innermost popup: opens its popup or chooses it.
void runItem(int index) {
    if (tLoop.popups.empty())
        return;
    OpenPopup& p = tLoop.popups.back();
    if (index < 0 || index >= static_cast<int>(p.menu->items.size()))
        return;
    // A copy, because select() sends a message to the owner, whose handler may change the menu and
    // move the items.
    MenuItem it = p.menu->items[static_cast<size_t>(index)];
    // Separators and greyed items are ignored, and the menu stays open.
    if (!selectable(it) || !enabled(it))
        return;
    select(p, index);
    if (it.flags & MF_POPUP) {
        RECT anchor{};
        // Finds the item's screen rectangle through the open popup, so the submenu can be placed
        // beside it.
        GetMenuItemRect(tLoop.owner, p.menu, static_cast<UINT>(index), &anchor);
        openPopup(it.sub, index, anchor, false, true);
        return;
    }
    exitLoop(static_cast<int>(it.id));
}

// Gives the first item with that mnemonic. Items without one compare as 0, which no letter key
// matches.
int mnemonicIndex(HMENU menu, UINT vk) {
    for (size_t i = 0; i < menu->items.size(); ++i)
        if (mnemonicOf(menu->items[i].text) == static_cast<char16_t>(vk))
            return static_cast<int>(i);
    return -1;
}

// Expects an open popup; keyDown() checks that before calling.
void moveSelection(int step) {
    OpenPopup& p = tLoop.popups.back();
    int n = static_cast<int>(p.menu->items.size());
    if (n == 0)
        return;
    int i = p.selected;
    for (int tries = 0; tries < n; ++tries) {
        // With nothing highlighted, Down starts at the first item and Up at the last. Otherwise it
        // wraps: from 3 of 4 items, a step of 1 gives (3 + 1 + 4) % 4 = 0. The try count ends the
        // search in a menu of nothing but separators.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (selectable(p.menu->items[static_cast<size_t>(i)])) {
            select(p, i);
            return;
        }
    }
}

// Keys act on the innermost popup, or on the bar when no popup is open.
void keyDown(UINT vk) {
    int barCount = static_cast<int>(tLoop.bar->items.size());
    switch (vk) {
    case VK_ESCAPE:
        // Escape goes back one level. A menu opened by mouse ends with its last popup, while one
        // opened by keyboard returns to the bar and needs another Escape.
        if (!tLoop.popups.empty()) {
            closeLastPopup();
            if (tLoop.popups.empty() && !tLoop.keyboard)
                exitLoop(-1);
        } else {
            exitLoop(-1);
        }
        return;
    case VK_MENU:
    case VK_F10:
        exitLoop(-1);
        return;
    case VK_LEFT:
        // From a nested popup Left returns to its parent. Otherwise it moves along the bar and
        // wraps: from item 0 of 3, (0 - 1 + 3) % 3 is 2. The test of barCount also prevents a
        // division by zero.
        if (tLoop.popups.size() > 1)
            closeLastPopup();
        else if (barCount)
            setBarIndex((tLoop.barIndex - 1 + barCount) % barCount, true);
        return;
    case VK_RIGHT:
        if (!tLoop.popups.empty()) {
            OpenPopup& p = tLoop.popups.back();
            // Right on a submenu item opens it. From other items it moves to the next bar item,
            // closing even nested popups on the way.
            if (p.selected >= 0 &&
                (p.menu->items[static_cast<size_t>(p.selected)].flags & MF_POPUP)) {
                runItem(p.selected);
                return;
            }
        }
        if (barCount)
            setBarIndex((tLoop.barIndex + 1) % barCount, true);
        return;
    case VK_DOWN:
        if (tLoop.popups.empty())
            openBarPopup(true);
        else
            moveSelection(1);
        return;
    case VK_UP:
        if (!tLoop.popups.empty())
            moveSelection(-1);
        return;
    case VK_RETURN:
        if (tLoop.popups.empty())
            openBarPopup(true);
        else
            runItem(tLoop.popups.back().selected);
        return;
    default:
        break;
    }
    // With just the bar active, a letter opens the matching bar item's popup; a letter that
    // matches nothing is ignored.
    if (tLoop.popups.empty()) {
        int i = mnemonicIndex(tLoop.bar, vk);
        if (i >= 0) {
            setBarIndex(i, false);
            openBarPopup(true);
        }
        return;
    }
    // Letters are matched against the innermost popup alone, not against its parents or the bar.
    int i = mnemonicIndex(tLoop.popups.back().menu, vk);
    if (i >= 0)
        runItem(i);
}

// The index is also the popup's depth in the chain, which menuFilter() uses to close the deeper
// ones.
int popupIndexOf(HWND window) {
    for (size_t i = 0; i < tLoop.popups.size(); ++i)
        if (tLoop.popups[i].window == window)
            return static_cast<int>(i);
    return -1;
}

// Right and bottom edges are exclusive, so adjoining rows do not overlap. A separator counts as a
// hit, and the padding around the rows gives -1.
int itemAt(HMENU menu, POINT client) {
    std::vector<RECT> rects = popupLayout(menu, nullptr);
    for (size_t i = 0; i < rects.size(); ++i)
        if (client.x >= rects[i].left && client.x < rects[i].right && client.y >= rects[i].top &&
            client.y < rects[i].bottom)
            return static_cast<int>(i);
    return -1;
}

LRESULT popupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // A click on the popup must not take activation away from the owner window.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    // Reports the background as erased, since WM_PAINT fills the area itself.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        int index = popupIndexOf(window);
        // A window that is not in the chain still goes through BeginPaint and EndPaint, which
        // validates it, but no items are drawn.
        if (dc && index >= 0) {
            const OpenPopup& p = tLoop.popups[static_cast<size_t>(index)];
            std::lock_guard guard(lock());
            Window* w = find(window);
            if (w && refreshTarget(dc)) {
                Window* top = root(w);
                RECT area = clientInStore(w);
                fillStore(top, area, GetSysColor(COLOR_MENU), &dc->clip);
                std::vector<RECT> rects = popupLayout(p.menu, nullptr);
                for (size_t i = 0; i < rects.size(); ++i) {
                    const MenuItem& it = p.menu->items[i];
                    // Two coordinate systems meet here: fills use r, offset into the store of the
                    // root window, while the text call takes the unshifted client rectangle along
                    // with the device context.
                    RECT r = platRectOffset(rects[i], area.left, area.top);
                    if (it.flags & MF_SEPARATOR) {
                        LONG mid = (r.top + r.bottom) / 2;
                        fillStore(top, RECT{r.left + 2, mid, r.right - 2, mid + 1},
                                  GetSysColor(COLOR_BTNSHADOW), &dc->clip);
                        continue;
                    }
                    bool hot = static_cast<int>(i) == p.selected;
                    if (hot)
                        fillStore(top, r, GetSysColor(COLOR_MENUHILIGHT), &dc->clip);
                    // Greyed wins over highlighted, so a disabled item keeps its grey text on the
                    // highlight colour.
                    int color = !enabled(it) ? COLOR_GRAYTEXT
                                : hot        ? COLOR_HIGHLIGHTTEXT
                                             : COLOR_MENUTEXT;
                    platDrawMenuText(
                        dc,
                        RECT{rects[i].left + 20, rects[i].top, rects[i].right - 8, rects[i].bottom},
                        visibleText(it.text), GetSysColor(color));
                    const COLORREF ink = GetSysColor(color);
                    const LONG middle = (r.top + r.bottom) / 2;
                    if (it.flags & MF_CHECKED) {
                        // A check mark: a short stroke down to the right,
                        // then a long one up, each column two pixels tall.
                        static constexpr int kDrop[] = {0, 1, 2, 1, 0, -1, -2, -3};
                        // With middle at 100, the columns start at 99, 100, 101, 100 and so on up
                        // to 96.
                        for (int c = 0; c < 8; ++c) {
                            const LONG x = r.left + 5 + c, y = middle - 1 + kDrop[c];
                            fillStore(top, RECT{x, y, x + 1, y + 2}, ink, &dc->clip);
                        }
                    }
                    if ((it.flags & MF_POPUP) && it.sub) {
                        // The arrow of an item that opens a submenu.
                        for (int c = 0; c < 4; ++c) {
                            // The columns shrink by two pixels each, 7, 5, 3 and 1 tall, forming a
                            // triangle that points right.
                            const LONG x = r.right - 12 + c;
                            fillStore(top, RECT{x, middle - 3 + c, x + 1, middle + 4 - c}, ink,
                                      &dc->clip);
                        }
                    }
                }
            }
        }
        EndPaint(window, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

// Offers a message of this thread to the menu loop. True means the menu has used it up; false
// leaves it to the program.
bool PlatWin::menuFilter(const MSG& msg) {
    if (!tLoop.active)
        return false;
    // The owner or its menu can be destroyed while the loop runs, so both are checked before the
    // message is handled.
    if (!IsWindow(tLoop.owner) || !isLive(tLoop.bar)) {
        exitLoop(-1);
        return false;
    }
    UINT m = msg.message;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
        keyDown(static_cast<UINT>(msg.wParam));
        return true;
    }
    if (m == WM_KEYUP || m == WM_SYSKEYUP) {
        // The release of a modifier that was down when the menu opened
        // (Alt of Alt+F) belongs to the program, which saw it go down and
        // may hold a mode while it is: swallowed, the mode would stay on
        // after the menu closed. A lone Alt's release (WM_SYSKEYUP) stays
        // the menu's: it would close the menu again.
        const WPARAM vk = msg.wParam;
        if (vk == VK_SHIFT || vk == VK_CONTROL || (vk == VK_MENU && m == WM_KEYUP))
            return false;
    }
    // Swallows the remaining keyboard messages, characters included, so letters typed as mnemonics
    // do not reach the program as text.
    if ((m >= WM_KEYFIRST && m <= WM_KEYLAST))
        return true;
    bool mouse = (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
                 (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
    // Paint, timer and other messages that are not input go on to the program while the menu is
    // open.
    if (!mouse)
        return false;
    int popup = popupIndexOf(msg.hwnd);
    if (popup >= 0) {
        OpenPopup& p = tLoop.popups[static_cast<size_t>(popup)];
        POINT client{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        int index = itemAt(p.menu, client);
        if (m == WM_MOUSEMOVE) {
            // Moving to another item closes the popups opened from the old one. On the item whose
            // submenu is open, or on the padding, they stay.
            while (static_cast<int>(tLoop.popups.size()) > popup + 1 && index >= 0 &&
                   index != tLoop.popups[static_cast<size_t>(popup)].selected)
                closeLastPopup();
            if (index >= 0)
                select(tLoop.popups[static_cast<size_t>(popup)], index);
            // Resting on an item that holds a submenu opens it, as a click
            // or the Right key would.
            if (index >= 0 && static_cast<int>(tLoop.popups.size()) == popup + 1) {
                const MenuItem& it = tLoop.popups.back().menu->items[static_cast<size_t>(index)];
                if ((it.flags & MF_POPUP) && it.sub && enabled(it))
                    runItem(index);
            }
        } else if (m == WM_LBUTTONUP) {
            // runItem() works on the innermost popup, so deeper ones are closed first to make the
            // clicked popup the last. An index of -1 is ignored there.
            while (static_cast<int>(tLoop.popups.size()) > popup + 1)
                closeLastPopup();
            runItem(index);
        }
        return true;
    }
    if (msg.hwnd == tLoop.owner && (m == WM_NCLBUTTONDOWN || m == WM_NCMOUSEMOVE) &&
        static_cast<LRESULT>(msg.wParam) == HTMENU) {
        // While a popup is open, moving along the bar switches to the popup of the item under the
        // mouse. Non-client mouse messages carry screen coordinates, so they compare directly with
        // barItemScreenRect().
        if (m == WM_NCMOUSEMOVE && !tLoop.popups.empty()) {
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            for (int i = 0; i < static_cast<int>(tLoop.bar->items.size()); ++i) {
                RECT r = barItemScreenRect(i);
                if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom &&
                    i != tLoop.barIndex)
                    setBarIndex(i, true);
            }
            return true;
        }
        // Moves over the bar are swallowed, but a press is left to normal handling.
        return m == WM_NCMOUSEMOVE;
    }
    // A press outside the menu cancels it and is used up, so the same click does not also act on
    // what lies beneath.
    if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN ||
        m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN || m == WM_NCMBUTTONDOWN) {
        exitLoop(-1);
        return true;
    }
    return true;
}

// Drops the loop of a window without sending it messages or closing popups one by one, unlike
// exitLoop(), which would still address the owner.
void PlatWin::forgetWindowInMenus(HWND window) {
    if (tLoop.owner == window) {
        tLoop.active = false;
        tLoop.popups.clear();
        tLoop.owner = nullptr;
    }
}

// Opens the menu from the keyboard. A character of 0 highlights the first bar item without opening
// it; a letter opens the item with that mnemonic. If a loop is already running, the call closes it
// instead.
void PlatWin::menuKeyCommand(HWND window, LPARAM character) {
    HMENU bar = GetMenu(window);
    if (!isLive(bar) || bar->items.empty())
        return;
    if (tLoop.active) {
        exitLoop(-1);
        return;
    }
    if (character == 0) {
        enterLoop(window, bar, true);
        tLoop.barIndex = 0;
        redrawBar();
        return;
    }
    char16_t c = static_cast<char16_t>(character);
    if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    int index = mnemonicIndex(bar, c);
    // Checked before the loop is entered, so an unmatched letter sends no menu messages.
    if (index < 0)
        return;
    enterLoop(window, bar, true);
    tLoop.barIndex = index;
    redrawBar();
    openBarPopup(true);
}

void PlatWin::menuBarNcButtonDown(HWND window, POINT screen) {
    HMENU bar = GetMenu(window);
    if (!isLive(bar))
        return;
    // A press while this window's menu is already open continues the same loop, without a second
    // WM_ENTERMENULOOP.
    if (!tLoop.active || tLoop.owner != window)
        enterLoop(window, bar, false);
    for (int i = 0; i < static_cast<int>(bar->items.size()); ++i) {
        RECT r = barItemScreenRect(i);
        if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) {
            // Pressing the bar item whose popup is open closes the menu.
            if (i == tLoop.barIndex && !tLoop.popups.empty()) {
                exitLoop(-1);
                return;
            }
            setBarIndex(i, false);
            const MenuItem& it = bar->items[static_cast<size_t>(i)];
            // A bar item without a submenu acts on the press itself. When greyed it does nothing,
            // and the loop stays active.
            if (!(it.flags & MF_POPUP)) {
                if (enabled(it))
                    exitLoop(static_cast<int>(it.id));
                return;
            }
            openBarPopup(false);
            return;
        }
    }
    // The press hit no item. With no popup open there is nothing to keep the loop for.
    if (tLoop.popups.empty())
        exitLoop(-1);
}

void PlatWin::drawMenuBar(Window* w, const RECT& bar, const RECT& area, const PlatRegion& clip) {
    Window* top = root(w);
    RECT r = platRectOffset(bar, area.left, area.top);
    fillStore(top, r, GetSysColor(COLOR_MENUBAR), &clip);
    // The background is already painted, so a window whose menu was destroyed shows an empty bar.
    if (!isLive(w->menu))
        return;
    std::vector<RECT> rects = barLayout(w->menu, bar.bottom - bar.top);
    // The highlight appears just in the window that owns this thread's loop.
    bool looping = tLoop.active && tLoop.owner == w->handle;
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT item = platRectOffset(rects[i], r.left, r.top);
        bool hot = looping && static_cast<int>(i) == tLoop.barIndex;
        if (hot)
            fillStore(top, item, GetSysColor(COLOR_MENUHILIGHT), &clip);
        const MenuItem& it = w->menu->items[i];
        platDrawMenuTextInStore(top, item, visibleText(it.text),
                                GetSysColor(!enabled(it) ? COLOR_GRAYTEXT
                                            : hot        ? COLOR_HIGHLIGHTTEXT
                                                         : COLOR_MENUTEXT),
                                clip);
    }
}

HMENU CreateMenu() {
    return make(false);
}

HMENU CreatePopupMenu() {
    return make(true);
}

BOOL DestroyMenu(HMENU menu) {
    std::vector<HMENU> subs;
    {
        Menus& m = menus();
        std::lock_guard lock(m.mutex);
        // Erasing from the registry decides who destroys the menu: a second call for the same
        // handle finds nothing and fails instead of deleting twice.
        if (!menu || !m.live.erase(menu)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        for (const MenuItem& it : menu->items)
            if ((it.flags & MF_POPUP) && it.sub)
                subs.push_back(it.sub);
    }
    delete menu;
    // Done after the lock is released, because the recursive call takes the same mutex, which a
    // thread cannot lock twice. A submenu that is already gone is refused by its own call.
    for (HMENU s : subs)
        DestroyMenu(s);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    return isLive(menu) ? TRUE : FALSE;
}

HMENU LoadMenuW(HINSTANCE module, LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HRSRC resource = FindResourceW(module, name, RT_MENU);
    if (!resource)
        return nullptr;
    std::vector<PlatTemplates::MenuItem> items;
    if (!PlatTemplates::readMenu(LockResource(LoadResource(module, resource)),
                                 SizeofResource(module, resource), &items)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // The top level is built as a bar; its submenus become popups inside build().
    return build(items, false);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
    if (!isLive(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // A submenu must exist when it is attached, since the item stores the bare handle.
    if ((flags & MF_POPUP) && !isLive(reinterpret_cast<HMENU>(item))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    HMENU owner = menu;
    size_t index;
    if (flags & MF_BYPOSITION) {
        // Positions past the end append, which AppendMenuW() relies on by passing 0xFFFFFFFF.
        index = position >= menu->items.size() ? menu->items.size() : position;
    } else {
        // By command, the new item goes in front of the one found, which may sit in a nested
        // submenu. An unknown id appends to the given menu.
        int found = locate(menu, position, flags, &owner);
        if (found < 0) {
            owner = menu;
            index = menu->items.size();
        } else {
            index = static_cast<size_t>(found);
        }
    }
    owner->items.insert(owner->items.begin() + static_cast<ptrdiff_t>(index),
                        makeItem(flags, item, text));
    return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text) {
    return InsertMenuW(menu, 0xFFFFFFFFu, flags | MF_BYPOSITION, item, text);
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
    if (!info || info->cbSize != sizeof(MENUITEMINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UINT flags = byPosition ? MF_BYPOSITION : 0;
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
        flags |= info->fType & MFT_SEPARATOR;
    if (info->fMask & MIIM_STATE)
        flags |= info->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
    UINT_PTR id = (info->fMask & MIIM_ID) ? info->wID : 0;
    // The submenu's handle takes the place of the command id, so a wID given along with it is not
    // used.
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu) {
        flags |= MF_POPUP;
        id = reinterpret_cast<UINT_PTR>(info->hSubMenu);
    }
    LPCWSTR text = (info->fMask & (MIIM_STRING | MIIM_TYPE)) ? info->dwTypeData : nullptr;
    if (!InsertMenuW(menu, item, flags, id, text))
        return FALSE;
    if (info->fMask & MIIM_DATA) {
        HMENU owner = menu;
        UINT at = byPosition ? item : static_cast<UINT>(id);
        int i = locate(menu, at, flags & MF_BYPOSITION, &owner);
        if (i >= 0)
            owner->items[static_cast<size_t>(i)].data = info->dwItemData;
    }
    return TRUE;
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
    HMENU owner = menu;
    int i = locate(menu, position, flags, &owner);
    if (i < 0) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // The item is replaced as a whole: check and grey state come from the new flags, and the data
    // value returns to 0.
    owner->items[static_cast<size_t>(i)] = makeItem(flags, item, text);
    return TRUE;
}

namespace {

// Shared by RemoveMenu() and DeleteMenu(), which differ in whether an attached submenu is
// destroyed along with its item.
BOOL removeItem(HMENU menu, UINT position, UINT flags, bool destroy) {
    HMENU owner = menu;
    int i = locate(menu, position, flags, &owner);
    if (i < 0) {
        SetLastError(isLive(menu) ? ERROR_MENU_ITEM_NOT_FOUND : ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // Copied before the erase, because the submenu handle is still needed afterwards.
    MenuItem it = owner->items[static_cast<size_t>(i)];
    owner->items.erase(owner->items.begin() + i);
    if (destroy && (it.flags & MF_POPUP) && it.sub)
        DestroyMenu(it.sub);
    return TRUE;
}

} // namespace

// An attached submenu stays alive and is the caller's to reuse or destroy.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return removeItem(menu, position, flags, false);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return removeItem(menu, position, flags, true);
}

int GetMenuItemCount(HMENU menu) {
    if (!isLive(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(menu->items.size());
}

// Submenu items have no command id to report, so they give the same 0xFFFFFFFF as a bad menu or
// index.
UINT GetMenuItemID(HMENU menu, int index) {
    if (!isLive(menu) || index < 0 || index >= static_cast<int>(menu->items.size()))
        return 0xFFFFFFFFu;
    const MenuItem& it = menu->items[static_cast<size_t>(index)];
    return (it.flags & MF_POPUP) ? 0xFFFFFFFFu : it.id;
}

HMENU GetSubMenu(HMENU menu, int index) {
    if (!isLive(menu) || index < 0 || index >= static_cast<int>(menu->items.size()))
        return nullptr;
    const MenuItem& it = menu->items[static_cast<size_t>(index)];
    return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags) {
    HMENU owner = menu;
    int i = locate(menu, item, flags, &owner);
    if (i < 0)
        return 0;
    const std::u16string& text = owner->items[static_cast<size_t>(i)].text;
    // Without a buffer the full length is returned, excluding the terminator. With size 5,
    // "Options" is cut to "Opti" and the result is 4. Mnemonic marks are part of the text.
    if (!buffer || size <= 0)
        return static_cast<int>(text.size());
    int n = std::min<int>(static_cast<int>(text.size()), size - 1);
    std::copy(text.begin(), text.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    HMENU owner = menu;
    int i = locate(menu, item, flags, &owner);
    if (i < 0)
        return 0xFFFFFFFFu;
    const MenuItem& it = owner->items[static_cast<size_t>(i)];
    UINT state =
        it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBREAK |
                    MF_MENUBARBREAK | MF_DEFAULT | MF_OWNERDRAW | MF_BITMAP);
    // For a submenu the state fits the low byte and the item count sits above it: MF_POPUP (0x10)
    // with 3 items gives 0x0310.
    if ((it.flags & MF_POPUP) && isLive(it.sub))
        state = (state & 0xFF) | (static_cast<UINT>(it.sub->items.size()) << 8);
    return state;
}

// Fills just the fields that fMask asks for and leaves the others as the caller had them.
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info) {
    if (!info || info->cbSize != sizeof(MENUITEMINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HMENU owner = menu;
    int i = locate(menu, item, byPosition ? MF_BYPOSITION : 0, &owner);
    if (i < 0) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    const MenuItem& it = owner->items[static_cast<size_t>(i)];
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
        info->fType = it.flags & MFT_SEPARATOR;
    if (info->fMask & MIIM_STATE)
        info->fState = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
    if (info->fMask & MIIM_ID)
        info->wID = it.id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = (it.flags & MF_POPUP) ? it.sub : nullptr;
    if (info->fMask & MIIM_DATA)
        info->dwItemData = it.data;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        // On entry cch is the buffer's size with the terminator, on return the length without it:
        // "Open" with cch 3 copies "Op" and sets 2. Without a buffer it reports the full length,
        // so a caller can ask first and then allocate one more.
        if (info->dwTypeData && info->cch > 0) {
            UINT n = std::min<UINT>(static_cast<UINT>(it.text.size()), info->cch - 1);
            std::copy(it.text.begin(), it.text.begin() + n, info->dwTypeData);
            info->dwTypeData[n] = 0;
            info->cch = n;
        } else {
            info->cch = static_cast<UINT>(it.text.size());
        }
    }
    return TRUE;
}

// Changes just the parts named in fMask, unlike ModifyMenuW(), which replaces the whole item.
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
    if (!info || info->cbSize != sizeof(MENUITEMINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HMENU owner = menu;
    int i = locate(menu, item, byPosition ? MF_BYPOSITION : 0, &owner);
    if (i < 0) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    MenuItem& it = owner->items[static_cast<size_t>(i)];
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
        it.flags = (it.flags & ~MF_SEPARATOR) | (info->fType & MFT_SEPARATOR);
    if (info->fMask & MIIM_STATE)
        it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT)) |
                   (info->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT));
    if (info->fMask & MIIM_ID)
        it.id = info->wID;
    if (info->fMask & MIIM_SUBMENU) {
        // A null submenu turns the entry back into a plain item. The id is left as it was.
        it.sub = info->hSubMenu;
        it.flags = info->hSubMenu ? (it.flags | MF_POPUP) : (it.flags & ~MF_POPUP);
    }
    if (info->fMask & MIIM_DATA)
        it.data = info->dwItemData;
    if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && info->dwTypeData)
        it.text = info->dwTypeData;
    return TRUE;
}

// Returns the check state from before the change, or 0xFFFFFFFF when the item is not found, so 0
// means it was unchecked.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    HMENU owner = menu;
    int i = locate(menu, item, flags, &owner);
    if (i < 0)
        return 0xFFFFFFFFu;
    MenuItem& it = owner->items[static_cast<size_t>(i)];
    DWORD previous = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    HMENU owner = menu;
    int i = locate(menu, item, flags, &owner);
    if (i < 0)
        return -1;
    MenuItem& it = owner->items[static_cast<size_t>(i)];
    BOOL previous = static_cast<BOOL>(it.flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so flags with neither of them enable the item. The earlier
    // bits are returned, and -1 stands for an item not found.
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

HMENU GetMenu(HWND window) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w || (w->style & WS_CHILD))
        return nullptr;
    return w->menu;
}

BOOL SetMenu(HWND window, HMENU menu) {
    {
        std::lock_guard guard(lock());
        Window* w = findOrFail(window);
        if (!w || (w->style & WS_CHILD))
            return FALSE;
        // Takes the registry mutex while the window lock is held; the reverse order would risk a
        // deadlock.
        if (menu && !isLive(menu)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        w->menu = menu;
    }
    // Adding or removing a bar changes the client area, so the frame is recalculated. This runs
    // after the window lock is released.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL DrawMenuBar(HWND window) {
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w)
        return FALSE;
    // Marks the frame for a later repaint instead of drawing now, unlike redrawBar().
    w->ncDirty = true;
    return TRUE;
}

BOOL GetMenuItemRect(HWND window, HMENU menu, UINT index, RECT* rect) {
    if (!rect || !isLive(menu))
        return FALSE;
    // An open popup with this menu is tried first and the window argument is not consulted.
    // Otherwise the menu must be the window's own bar. Both ways give screen coordinates.
    for (const OpenPopup& p : tLoop.popups) {
        if (p.menu != menu)
            continue;
        std::vector<RECT> rects = popupLayout(menu, nullptr);
        if (index >= rects.size())
            return FALSE;
        POINT o{0, 0};
        ClientToScreen(p.window, &o);
        *rect = platRectOffset(rects[index], o.x, o.y);
        return TRUE;
    }
    std::lock_guard guard(lock());
    Window* w = find(window);
    if (!w || w->menu != menu || index >= menu->items.size())
        return FALSE;
    NonClient nc = nonClientLayout(w, w->rect);
    std::vector<RECT> rects = barLayout(menu, nc.menuBar.bottom - nc.menuBar.top);
    POINT o = windowOrigin(w);
    *rect = platRectOffset(rects[index], o.x + nc.menuBar.left, o.y + nc.menuBar.top);
    return TRUE;
}

// A snapshot of the calling thread's loop. It reports the innermost popup, and with none open
// those two fields keep their defaults.
PlatMenuLoopState platMenuLoopState() {
    PlatMenuLoopState s;
    s.active = tLoop.active;
    s.keyboard = tLoop.keyboard;
    s.owner = tLoop.owner;
    s.barIndex = tLoop.barIndex;
    if (!tLoop.popups.empty()) {
        s.openPopup = tLoop.popups.back().menu;
        s.popupIndex = tLoop.popups.back().selected;
    }
    return s;
}
