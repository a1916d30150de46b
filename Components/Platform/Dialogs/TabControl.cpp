// The "SysTabControl32" class as property sheets use it: a row of tabs
// above a framed display area. A click on another tab asks the parent
// (TCN_SELCHANGING, non-zero refuses), selects it and tells the parent
// (TCN_SELCHANGE); TCM_SETCURSEL selects without notifications.
#include "Components/Platform/Dialogs/DialogsPrivate.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <string>
#include <vector>

namespace PlatDlg {

namespace {

// Keeps a list of tabs with one selected, draws them above a framed area and reports selection
// changes to the parent. tabRects computes the layout afresh from the texts and font whenever it
// is needed, so painting, clicking and rectangle queries agree. Clicks, arrow keys and
// tabControlChoose all go through choose, which asks the parent before it changes the selection
// and informs it afterwards. TCM_SETCURSEL sets the index directly and skips that exchange.
constexpr LONG kTabHeight = 21;

// A tab's rectangle in the control's client coordinates (wParam the
// index, lParam the RECT); the property-sheet tests click tabs through it.
constexpr UINT kGetItemRect = 0x130A;

struct Item {
    std::u16string text;
    LPARAM lParam = 0;
};

struct TabControl : ControlState {
    std::vector<Item> items;
    // Index of the selected tab, or -1 exactly while there are no tabs: the first insertion
    // selects tab 0, and later changes accept valid indices only.
    int current = -1;
    bool focused = false;
    HFONT font = nullptr;
};

// The rectangles of the tabs, left to right.
std::vector<RECT> tabRects(HWND window, const TabControl& t) {
    std::vector<RECT> out;
    HDC dc = GetDC(window);
    // The widths must be measured with the font that paint draws with, or texts and tabs would not
    // fit each other.
    HGDIOBJ old = selectControlFont(window, dc);
    LONG x = 2;
    for (const Item& item : t.items) {
        SIZE size;
        GetTextExtentPoint32W(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
        // Text width plus 12 pixels, but at least 40. Texts 20 and 50 pixels wide give tabs of 40
        // and 62, spanning 2 to 42 and 42 to 104 with no gap.
        LONG width = std::max<LONG>(size.cx + 12, 40);
        out.push_back(RECT{x, 2, x + width, kTabHeight});
        x += width;
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return out;
}

// Sends WM_NOTIFY and waits for the answer, so the header can live on the stack. Without a parent
// the answer is 0, which choose takes as consent.
void notify(HWND window, UINT code, LRESULT* result) {
    NMHDR hdr;
    hdr.hwndFrom = window;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
    hdr.code = code;
    LRESULT r = 0;
    if (HWND parent = GetParent(window))
        r = SendMessageW(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
    if (result)
        *result = r;
}

void choose(HWND window, TabControl& t, int index) {
    // Out-of-range indices are ignored here, so the arrow keys can pass current - 1 or current + 1
    // unchecked: left of the first tab asks for -1 and nothing happens. Choosing the selected tab
    // again sends no notifications.
    if (index < 0 || index >= static_cast<int>(t.items.size()) || index == t.current)
        return;
    LRESULT refused = 0;
    notify(window, TCN_SELCHANGING, &refused);
    if (refused)
        return;
    // The index changes before TCN_SELCHANGE goes out, so a parent that answers with TCM_GETCURSEL
    // reads the new tab.
    t.current = index;
    InvalidateRect(window, nullptr, TRUE);
    notify(window, TCN_SELCHANGE, nullptr);
}

void paint(HWND window, HDC dc, TabControl& t) {
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = controlColors(window, dc, WM_CTLCOLORDLG);
    FillRect(dc, &client, brush);
    RECT area{client.left, client.top + kTabHeight, client.right, client.bottom};
    // The frame is drawn before the tabs so that the selected tab can cover part of its top edge.
    drawEdge(dc, area, true, true);
    HGDIOBJ old = selectControlFont(window, dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    std::vector<RECT> tabs = tabRects(window, t);
    for (size_t i = 0; i < tabs.size(); ++i) {
        RECT r = tabs[i];
        bool selected = static_cast<int>(i) == t.current;
        // The selected tab is enlarged to stand out: 2, 2, 42, 21 becomes 0, 0, 44, 22. Its bottom
        // now reaches one row into the frame, which starts at row 21, so tab and display area look
        // joined.
        if (selected)
            r = RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
        fillColor(dc, r, COLOR_3DFACE);
        RECT top{r.left, r.top, r.right, r.top + 1};
        RECT left{r.left, r.top, r.left + 1, r.bottom};
        RECT right{r.right - 1, r.top, r.right, r.bottom};
        fillColor(dc, top, COLOR_3DHILIGHT);
        fillColor(dc, left, COLOR_3DHILIGHT);
        fillColor(dc, right, COLOR_3DDKSHADOW);
        const std::u16string& text = t.items[i].text;
        RECT textRect{r.left + 1, r.top + 1, r.right - 1, r.bottom};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (selected && t.focused) {
            RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 2};
            frameColor(dc, f, COLOR_3DSHADOW);
        }
    }
    SelectObject(dc, old);
}

} // namespace

LRESULT tabControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    auto* t = controlHead<TabControl>(window, message, wParam, lParam, &result);
    if (!t)
        return result;
    switch (message) {
    case WM_GETDLGCODE:
        // Asks the dialog's keyboard handling to pass the arrow keys on; otherwise they would move
        // the focus between controls and not reach WM_KEYDOWN.
        return DLGC_WANTARROWS;
    case WM_SETFONT:
        t->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(t->font);
    case TCM_INSERTITEMW: {
        auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (!item)
            return -1;
        Item entry;
        if ((item->mask & TCIF_TEXT) && item->pszText)
            entry.text = item->pszText;
        if (item->mask & TCIF_PARAM)
            entry.lParam = item->lParam;
        // An index past the end appends: with three tabs, 10 becomes 3. The position actually used
        // is returned.
        size_t at = std::min<size_t>(wParam, t->items.size());
        t->items.insert(t->items.begin() + static_cast<ptrdiff_t>(at), entry);
        // Keeps the same tab selected as positions shift. With tab 1 selected, inserting at 0 or 1
        // moves the selection to 2, while inserting at 2 leaves it at 1.
        if (t->current < 0)
            t->current = 0;
        else if (static_cast<int>(at) <= t->current)
            ++t->current;
        InvalidateRect(window, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(t->items.size());
    case TCM_DELETEALLITEMS:
        t->items.clear();
        t->current = -1;
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case TCM_GETCURSEL:
        return t->current;
    case kGetItemRect: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        const std::vector<RECT> rects = tabRects(window, *t);
        if (!r || wParam >= rects.size())
            return FALSE;
        *r = rects[wParam];
        return TRUE;
    }
    case TCM_SETCURSEL: {
        // The previous index is the return value, and -1 reports an index out of range with the
        // selection unchanged.
        int old = t->current;
        int index = static_cast<int>(wParam);
        if (index < 0 || index >= static_cast<int>(t->items.size()))
            return -1;
        t->current = index;
        InvalidateRect(window, nullptr, TRUE);
        return old;
    }
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return 0;
        // A non-zero wParam turns a display area into the control rectangle that surrounds it;
        // zero does the reverse. A control of 0, 0, 200, 100 has the display area 4, 25, 196, 96,
        // and the other branch restores it exactly.
        if (wParam) {
            r->left -= 4;
            r->right += 4;
            r->top -= kTabHeight + 4;
            r->bottom += 4;
        } else {
            r->left += 4;
            r->right -= 4;
            r->top += kTabHeight + 4;
            r->bottom -= 4;
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintControl(window, message, wParam, [&](HDC dc) { paint(window, dc, *t); });
    case WM_LBUTTONDOWN: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        std::vector<RECT> tabs = tabRects(window, *t);
        for (size_t i = 0; i < tabs.size(); ++i)
            if (p.x >= tabs[i].left && p.x < tabs[i].right && p.y >= 0 && p.y < kTabHeight) {
                // The focus moves before the selection, so the control already has it when the
                // parent is notified. A click on the selected tab just takes the focus.
                SetFocus(window);
                choose(window, *t, static_cast<int>(i));
                break;
            }
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_LEFT)
            choose(window, *t, t->current - 1);
        else if (wParam == VK_RIGHT)
            choose(window, *t, t->current + 1);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // One case serves both messages; the repaint adds or removes the focus frame on the
        // selected tab.
        t->focused = message == WM_SETFOCUS;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

/// Selects a tab as a click would (Ctrl+Tab of property sheets).
void tabControlChoose(HWND window, int index) {
    // A window without tab control state is ignored. Unlike TCM_SETCURSEL, this lets the parent
    // refuse the change.
    if (auto* t = controlState<TabControl>(window))
        choose(window, *t, index);
}

} // namespace PlatDlg
