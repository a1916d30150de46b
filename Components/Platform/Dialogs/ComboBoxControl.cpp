// The "ComboBox" class as the program's dialogs use it: a drop-down list of
// texts with an item value each. The field draws the selected text beside
// an arrow button; the open list is a popup of its own ("ComboLBox") that
// holds the pointer while it is open, so a click outside it closes it.
#include "Components/Platform/Dialogs/DialogsPrivate.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <string>
#include <vector>

namespace PlatDlg {

namespace {

constexpr LONG kComboArrowWidth = 16;
constexpr int kComboMaxRowsShown = 30;

struct ComboItem {
    std::u16string text;
    LPARAM data = 0;
};

struct ComboBox : ControlState {
    std::vector<ComboItem> items;
    int current = -1;
    bool focused = false;
    HFONT font = nullptr;
    HWND list = nullptr;        // the open list, null when closed
    int hot = -1;               // the row under the pointer in the open list
    bool replaceOnType = false; // an editable field's next character replaces its text
};

// CBS_DROPDOWN: the field holds typed text of its own (the window text).
bool comboEditable(HWND combo) {
    return (GetWindowLongW(combo, GWL_STYLE) & 0x3) == CBS_DROPDOWN;
}

std::u16string comboWindowText(HWND combo) {
    const int length = GetWindowTextLengthW(combo);
    std::u16string text(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
    const int got = GetWindowTextW(combo, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

// An editable field shows the chosen row's text (nothing without a row).
void comboShowRowText(HWND combo, const ComboBox& c) {
    if (!comboEditable(combo))
        return;
    const std::u16string text = c.current >= 0 && c.current < static_cast<int>(c.items.size())
                                    ? c.items[static_cast<size_t>(c.current)].text
                                    : std::u16string();
    DefWindowProcW(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    InvalidateRect(combo, nullptr, FALSE);
}

struct ComboList : ControlState {
    HWND combo = nullptr;
};

// Letter case ignored: negative, 0 or positive as the texts order.
int comboCompare(const std::u16string& a, const std::u16string& b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        char16_t x = i < a.size() ? foldLetterCase(a[i]) : 0;
        char16_t y = i < b.size() ? foldLetterCase(b[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
    return 0;
}

// The first row after `start` (-1: from the top), wrapping around, whose
// text begins with (or, exact, equals) the text.
LRESULT comboFind(const ComboBox& c, WPARAM start, const char16_t* text, bool exact) {
    if (!text)
        return CB_ERR;
    const std::u16string wanted(text);
    const int count = static_cast<int>(c.items.size());
    int from = static_cast<int>(static_cast<LONG_PTR>(start));
    if (from < -1 || from >= count)
        from = -1;
    for (int step = 1; step <= count; ++step) {
        const int i = (from + step) % count;
        const std::u16string& t = c.items[static_cast<size_t>(i)].text;
        if (exact ? comboCompare(t, wanted, std::max(t.size(), wanted.size()) + 1) == 0
                  : t.size() >= wanted.size() && comboCompare(t, wanted, wanted.size()) == 0)
            return i;
    }
    return CB_ERR;
}

// The closed field: one row with the border and the text's inset. The
// template's height is what the list may drop to, not the field's.
LONG comboFieldHeight(HWND combo) {
    return controlTextRowHeight(combo) + 6;
}

void comboFitField(HWND combo) {
    RECT r;
    GetWindowRect(combo, &r);
    SetWindowPos(combo, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void comboCloseList(HWND combo, ComboBox& c) {
    if (!c.list)
        return;
    HWND list = c.list;
    c.list = nullptr;
    c.hot = -1;
    if (GetCapture() == list)
        ReleaseCapture();
    DestroyWindow(list);
    InvalidateRect(combo, nullptr, FALSE);
    notifyParent(combo, CBN_CLOSEUP);
}

void comboOpenList(HWND combo, ComboBox& c) {
    if (c.list || c.items.empty())
        return;
    notifyParent(combo, CBN_DROPDOWN);
    RECT field;
    GetWindowRect(combo, &field);
    const LONG rows = std::min<LONG>(static_cast<LONG>(c.items.size()), kComboMaxRowsShown);
    const LONG height = rows * controlTextRowHeight(combo) + 2;
    HWND list = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, u"ComboLBox", u"",
                                WS_POPUP | WS_BORDER, field.left, field.bottom,
                                field.right - field.left, height, combo, nullptr, nullptr, nullptr);
    if (!list)
        return;
    if (auto* l = controlState<ComboList>(list))
        l->combo = combo;
    c.list = list;
    c.hot = c.current;
    ShowWindow(list, SW_SHOWNOACTIVATE);
    SetCapture(list);
    InvalidateRect(combo, nullptr, FALSE);
}

// The user's choice: tells the parent, then the change when there is one.
void comboChoose(HWND combo, ComboBox& c, int index) {
    if (index < 0 || index >= static_cast<int>(c.items.size()))
        return;
    const bool changed = index != c.current;
    c.current = index;
    comboShowRowText(combo, c);
    InvalidateRect(combo, nullptr, FALSE);
    notifyParent(combo, CBN_SELENDOK);
    if (changed)
        notifyParent(combo, CBN_SELCHANGE);
}

void comboPaint(HWND combo, HDC dc, const ComboBox& c) {
    RECT client;
    GetClientRect(combo, &client);
    const bool enabled = IsWindowEnabled(combo);
    controlColors(combo, dc, WM_CTLCOLORLISTBOX);
    fillColor(dc, client, enabled ? COLOR_WINDOW : COLOR_3DFACE);
    drawEdge(dc, client, false, false);
    RECT arrow{client.right - 1 - kComboArrowWidth, client.top + 1, client.right - 1,
               client.bottom - 1};
    fillColor(dc, arrow, COLOR_3DFACE);
    drawEdge(dc, arrow, c.list == nullptr, false);
    // The arrow: a small triangle pointing down.
    const LONG cx = (arrow.left + arrow.right) / 2;
    const LONG cy = (arrow.top + arrow.bottom) / 2;
    for (LONG row = 0; row < 4; ++row) {
        RECT line{cx - 4 + row, cy - 2 + row, cx + 3 - row, cy - 1 + row};
        fillColor(dc, line, enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    }
    RECT textRect{client.left + 2, client.top + 2, arrow.left - 1, client.bottom - 2};
    // An editable field that has taken typing shows its text unselected.
    if (c.focused && !c.list && enabled && (!comboEditable(combo) || c.replaceOnType)) {
        fillColor(dc, textRect, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    const bool editable = comboEditable(combo);
    if (editable || (c.current >= 0 && c.current < static_cast<int>(c.items.size()))) {
        HGDIOBJ old = selectControlFont(combo, dc);
        SetBkMode(dc, TRANSPARENT);
        const std::u16string text =
            editable ? comboWindowText(combo) : c.items[static_cast<size_t>(c.current)].text;
        RECT inner{textRect.left + 2, textRect.top, textRect.right - 1, textRect.bottom};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    }
}

void comboListPaint(HWND list, HDC dc, HWND combo, const ComboBox& c) {
    RECT client;
    GetClientRect(list, &client);
    fillColor(dc, client, COLOR_WINDOW);
    const LONG rowHeight = controlTextRowHeight(combo);
    HGDIOBJ old = selectControlFont(combo, dc);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < c.items.size() && static_cast<LONG>(i) < kComboMaxRowsShown; ++i) {
        RECT row{client.left, client.top + static_cast<LONG>(i) * rowHeight, client.right,
                 client.top + static_cast<LONG>(i + 1) * rowHeight};
        const bool hot = static_cast<int>(i) == c.hot;
        if (hot)
            fillColor(dc, row, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT inner{row.left + 3, row.top, row.right - 2, row.bottom};
        DrawTextW(dc, c.items[i].text.c_str(), static_cast<int>(c.items[i].text.size()), &inner,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, old);
}

int comboRowAt(HWND list, HWND combo, const ComboBox& c, POINT p) {
    RECT client;
    GetClientRect(list, &client);
    if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom)
        return -1;
    const int row = static_cast<int>((p.y - client.top) / controlTextRowHeight(combo));
    return row < static_cast<int>(c.items.size()) ? row : -1;
}

LRESULT comboInsert(HWND combo, ComboBox& c, size_t at, const char16_t* text) {
    ComboItem item;
    item.text = text ? text : u"";
    c.items.insert(c.items.begin() + static_cast<ptrdiff_t>(at), item);
    if (c.current >= static_cast<int>(at))
        ++c.current;
    InvalidateRect(combo, nullptr, FALSE);
    return static_cast<LRESULT>(at);
}

} // namespace

LRESULT comboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    auto* c = controlHead<ComboBox>(window, message, wParam, lParam, &result);
    if (!c)
        return result;
    const int count = static_cast<int>(c->items.size());
    const auto validIndex = [&](WPARAM index) {
        return static_cast<LONG_PTR>(index) >= 0 && static_cast<LONG_PTR>(index) < count;
    };
    switch (message) {
    case WM_GETDLGCODE:
        // An open list keeps Enter and Esc for itself.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (c->list ? DLGC_WANTALLKEYS : 0);
    case WM_SETFONT:
        c->font = reinterpret_cast<HFONT>(wParam);
        comboFitField(window);
        return 0;
    case WM_WINDOWPOSCHANGING:
        if (auto* pos = reinterpret_cast<WINDOWPOS*>(lParam); pos && !(pos->flags & SWP_NOSIZE))
            pos->cy = comboFieldHeight(window);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(c->font);
    case CB_ADDSTRING: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        size_t at = c->items.size();
        if (GetWindowLongW(window, GWL_STYLE) & CBS_SORT) {
            // After the texts that sort before or equal to it.
            const std::u16string t = text ? text : u"";
            at = 0;
            while (at < c->items.size() &&
                   comboCompare(c->items[at].text, t,
                                std::max(c->items[at].text.size(), t.size()) + 1) <= 0)
                ++at;
        }
        return comboInsert(window, *c, at, text);
    }
    case CB_INSERTSTRING: {
        const LONG_PTR index = static_cast<LONG_PTR>(wParam);
        if (index > count)
            return CB_ERR;
        return comboInsert(window, *c, index < 0 ? c->items.size() : static_cast<size_t>(index),
                           reinterpret_cast<const char16_t*>(lParam));
    }
    case CB_DELETESTRING:
        if (!validIndex(wParam))
            return CB_ERR;
        c->items.erase(c->items.begin() + static_cast<ptrdiff_t>(wParam));
        if (c->current == static_cast<int>(wParam))
            c->current = -1;
        else if (c->current > static_cast<int>(wParam))
            --c->current;
        InvalidateRect(window, nullptr, FALSE);
        return static_cast<LRESULT>(c->items.size());
    case CB_RESETCONTENT:
        comboCloseList(window, *c);
        c->items.clear();
        c->current = -1;
        InvalidateRect(window, nullptr, FALSE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return c->current;
    case CB_SETCURSEL:
        c->current = validIndex(wParam) ? static_cast<int>(wParam) : -1;
        comboShowRowText(window, *c);
        InvalidateRect(window, nullptr, FALSE);
        return c->current >= 0 ? c->current : CB_ERR;
    case CB_GETLBTEXTLEN:
        return validIndex(wParam) ? static_cast<LRESULT>(c->items[wParam].text.size()) : CB_ERR;
    case CB_GETLBTEXT: {
        auto* out = reinterpret_cast<char16_t*>(lParam);
        if (!validIndex(wParam) || !out)
            return CB_ERR;
        const std::u16string& text = c->items[wParam].text;
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = 0;
        return static_cast<LRESULT>(text.size());
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return comboFind(*c, wParam, reinterpret_cast<const char16_t*>(lParam),
                         message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        const LRESULT found =
            comboFind(*c, wParam, reinterpret_cast<const char16_t*>(lParam), false);
        if (found != CB_ERR) {
            c->current = static_cast<int>(found);
            comboShowRowText(window, *c);
            InvalidateRect(window, nullptr, FALSE);
        }
        return found;
    }
    case CB_SETITEMDATA:
        if (!validIndex(wParam))
            return CB_ERR;
        c->items[wParam].data = lParam;
        return CB_OKAY;
    case CB_GETITEMDATA:
        return validIndex(wParam) ? c->items[wParam].data : CB_ERR;
    case CB_SHOWDROPDOWN:
        if (wParam)
            comboOpenList(window, *c);
        else
            comboCloseList(window, *c);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c->list ? TRUE : FALSE;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintControl(window, message, wParam, [&](HDC dc) { comboPaint(window, dc, *c); });
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(window);
        // An editable field's text takes the keyboard for typing: only its
        // arrow opens the list (a click on the text opened it, and the
        // first key typed then chose a row instead of going into the text).
        RECT client;
        GetClientRect(window, &client);
        const bool onText =
            comboEditable(window) && GET_X_LPARAM(lParam) < client.right - 1 - kComboArrowWidth;
        if (c->list)
            comboCloseList(window, *c);
        else if (!onText)
            comboOpenList(window, *c);
        return 0;
    }
    case WM_SYSKEYDOWN:
        if (wParam == VK_DOWN || wParam == VK_UP) {
            c->list ? comboCloseList(window, *c) : comboOpenList(window, *c);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYDOWN: {
        if (wParam == VK_F4) {
            c->list ? comboCloseList(window, *c) : comboOpenList(window, *c);
            return 0;
        }
        if (c->list) {
            // The open list moves its highlight; Enter takes it, Esc drops it.
            if (wParam == VK_UP && c->hot > 0)
                --c->hot;
            else if (wParam == VK_DOWN && c->hot + 1 < count)
                ++c->hot;
            else if (wParam == VK_RETURN) {
                const int hot = c->hot;
                comboCloseList(window, *c);
                comboChoose(window, *c, hot);
                return 0;
            } else if (wParam == VK_ESCAPE) {
                comboCloseList(window, *c);
                notifyParent(window, CBN_SELENDCANCEL);
                return 0;
            }
            InvalidateRect(c->list, nullptr, FALSE);
            return 0;
        }
        // In an editable field Left, Right, Home and End are the text's
        // caret keys: its caret stays at the end of the text, where typing
        // goes, so they choose no row (End chose the last one, and a size
        // typed after it went to the field the choice moved the keyboard
        // to).
        const bool caretKey =
            wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_HOME || wParam == VK_END;
        if (caretKey && comboEditable(window))
            return 0;
        int target = -1;
        if (wParam == VK_UP || wParam == VK_LEFT)
            target = c->current > 0 ? c->current - 1 : 0;
        else if (wParam == VK_DOWN || wParam == VK_RIGHT)
            target = std::min(c->current + 1, count - 1);
        else if (wParam == VK_HOME)
            target = 0;
        else if (wParam == VK_END)
            target = count - 1;
        else
            return 0;
        if (target >= 0 && target != c->current)
            comboChoose(window, *c, target);
        return 0;
    }
    case WM_SETTEXT: {
        const LRESULT set = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, FALSE);
        return set;
    }
    case WM_CHAR: {
        const char16_t typed[2] = {static_cast<char16_t>(wParam), 0};
        if (comboEditable(window) && (wParam >= 0x20 || wParam == 0x08)) {
            // Typing goes into the text, an open list or not; the list
            // closes as the text changes.
            if (c->list)
                comboCloseList(window, *c);
            std::u16string text = c->replaceOnType ? std::u16string() : comboWindowText(window);
            c->replaceOnType = false;
            if (wParam == 0x08) {
                if (!text.empty())
                    text.pop_back();
            } else {
                text += typed[0];
            }
            DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            const LRESULT same = comboFind(*c, static_cast<WPARAM>(-1), text.c_str(), true);
            c->current = same == CB_ERR ? -1 : static_cast<int>(same);
            InvalidateRect(window, nullptr, FALSE);
            notifyParent(window, CBN_EDITCHANGE);
            return 0;
        }
        if (wParam < 0x20)
            return 0;
        const LRESULT found = comboFind(*c, static_cast<WPARAM>(c->current), typed, false);
        if (found != CB_ERR && found != c->current)
            comboChoose(window, *c, static_cast<int>(found));
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        c->focused = message == WM_SETFOCUS;
        c->replaceOnType = c->focused;
        if (message == WM_KILLFOCUS)
            comboCloseList(window, *c);
        InvalidateRect(window, nullptr, FALSE);
        // The parent may put a field's typed text right once it is left.
        notifyParent(window, message == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_DESTROY:
        comboCloseList(window, *c);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT comboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    auto* l = controlHead<ComboList>(window, message, wParam, lParam, &result);
    if (!l)
        return result;
    ComboBox* c = l->combo ? controlState<ComboBox>(l->combo) : nullptr;
    if (!c || c->list != window)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintControl(window, message, wParam,
                            [&](HDC dc) { comboListPaint(window, dc, l->combo, *c); });
    case WM_MOUSEMOVE: {
        const int row =
            comboRowAt(window, l->combo, *c, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (row >= 0 && row != c->hot) {
            c->hot = row;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        HWND combo = l->combo;
        const int row =
            comboRowAt(window, combo, *c, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (row < 0) {
            // Outside the list: closed, nothing chosen. The release of the
            // click that opened the list lands on the field and is ignored.
            if (message == WM_LBUTTONDOWN) {
                comboCloseList(combo, *c);
                notifyParent(combo, CBN_SELENDCANCEL);
            }
            return 0;
        }
        if (message == WM_LBUTTONUP) {
            comboCloseList(combo, *c);
            comboChoose(combo, *c, row);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the pointer: the list cannot stay open.
        if (reinterpret_cast<HWND>(lParam) != window && l->combo)
            comboCloseList(l->combo, *c);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace PlatDlg
