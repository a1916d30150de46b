// The "ListBox" class with one selected row at most: rows of texts with an
// item value each, or, owner-drawn without LBS_HASSTRINGS, of item values
// alone. Rows that do not fit scroll with the window's vertical bar; the
// top row is always a whole row.
#include "Components/Platform/Dialogs/DialogsPrivate.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/ScrollBars.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <string>
#include <vector>

namespace PlatDlg {

namespace {

// In a list of values `text` stays empty and `data` holds what was added. In a list of texts
// `data` is 0 until LB_SETITEMDATA sets it.
struct ListRow {
    std::u16string text;
    LPARAM data = 0;
};

// The state of one list window. `current` is -1 or a valid index into `rows`, so code that adds or
// removes rows has to move it along. `top` may be set out of range for a moment:
// listUpdateScrollBar() brings it back, which is why changes to `top` or `rows` end in
// listChanged(). A `rowHeight` of 0 means not measured yet.
struct ListBox : ControlState {
    std::vector<ListRow> rows;
    int current = -1; ///< the selected row, -1 for none
    int top = 0;      ///< the first row shown
    LONG rowHeight = 0;
    HFONT font = nullptr;
    bool focused = false;
    /// Made with WS_VSCROLL. The style bit itself follows whether the bar
    /// shows, so it cannot say whether the list wants one.
    bool scrolls = false;
};

DWORD listStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

// Rows without texts: an owner-drawn list that keeps only item values.
bool listKeepsValuesOnly(HWND window) {
    // Without LBS_OWNERDRAWFIXED the rows are texts whatever LBS_HASSTRINGS says. The answer
    // decides whether the lParam of an add or a search is a value or a pointer to text, so these
    // messages must ask here before they read it.
    const DWORD style = listStyle(window);
    return (style & LBS_OWNERDRAWFIXED) && !(style & LBS_HASSTRINGS);
}

bool listSameIgnoringCase(const std::u16string& a, const std::u16string& b) {
    // Letters are folded one UTF-16 unit at a time, so texts of different lengths cannot be equal
    // and the loop may index both with the same `i`.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldLetterCase(a[i]) != foldLetterCase(b[i]))
            return false;
    return true;
}

bool listStartsIgnoringCase(const std::u16string& text, const std::u16string& prefix) {
    // The length test comes first, so a text shorter than the prefix fails at once. An empty
    // prefix matches every text.
    return text.size() >= prefix.size() &&
           listSameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The order of LBS_SORT lists: negative, 0 or positive as `a` sorts before, with or after `b`.
// Folded units are compared by their number, without regard to a language's own alphabet. When one
// text begins the other, the shorter comes first: "ab" before "abc".
int listCompareIgnoringCase(const std::u16string& a, const std::u16string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = foldLetterCase(a[i]);
        const char16_t y = foldLetterCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The row height: an owner-drawn list asks its parent once.
LONG listRowHeight(HWND window, ListBox& l) {
    // The measured height is kept, so the parent gets WM_MEASUREITEM once and not at each paint or
    // scroll. Only WM_SETFONT on a list that is not owner-drawn sets it back to 0.
    if (l.rowHeight > 0)
        return l.rowHeight;
    l.rowHeight = controlTextRowHeight(window);
    if (listStyle(window) & LBS_OWNERDRAWFIXED) {
        MEASUREITEMSTRUCT m;
        m.CtlType = ODT_LISTBOX;
        m.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
        m.itemID = 0;
        // The height of a text row goes out as the suggestion, so a parent that leaves the message
        // alone gets rows of that height.
        m.itemHeight = static_cast<UINT>(l.rowHeight);
        RECT client;
        GetClientRect(window, &client);
        m.itemWidth = static_cast<UINT>(client.right - client.left);
        if (HWND parent = GetParent(window))
            SendMessageW(parent, WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
        // Only 1 to 255 is taken, the range LB_SETITEMHEIGHT accepts too. An answer of 0 or 300
        // leaves the text row height in place, so listRowsVisible() and listRowAt() do not divide
        // by a zero from the parent.
        if (m.itemHeight > 0 && m.itemHeight < 256)
            l.rowHeight = static_cast<LONG>(m.itemHeight);
    }
    return l.rowHeight;
}

// Counts whole rows only: a client area 70 high with rows of 16 gives 4, though part of a fifth
// can be seen. At least 1 is answered, even for a window with no height, so paging and scrolling
// have a row to work with.
int listRowsVisible(HWND window, ListBox& l) {
    RECT client;
    GetClientRect(window, &client);
    return std::max<int>(1,
                         static_cast<int>((client.bottom - client.top) / listRowHeight(window, l)));
}

void listUpdateScrollBar(HWND window, ListBox& l) {
    const int count = static_cast<int>(l.rows.size());
    const int visible = listRowsVisible(window, l);
    // The one place that keeps `top` in range, for lists without a bar too, so it comes before the
    // early return. With 10 rows and 4 visible `top` ends at 6 at most; when all the rows fit it
    // is 0. Callers rely on this and hand in values such as -1 or the row count.
    l.top = std::clamp(l.top, 0, std::max(0, count - visible));
    if (!l.scrolls)
        return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive, and a bar with a page stops at nMax - nPage + 1. For 10 rows and 4
    // visible that is 9 - 4 + 1 = 6, the same limit as the clamp of `top` above.
    info.nMax = std::max(0, count - 1);
    info.nPage = static_cast<UINT>(visible);
    info.nPos = l.top;
    SetScrollInfo(window, SB_VERT, &info, TRUE);
}

// To be called after any change to the rows, their height or `top`. The clamp runs first, so the
// repaint it asks for finds a valid `top`.
void listChanged(HWND window, ListBox& l) {
    listUpdateScrollBar(window, l);
    InvalidateRect(window, nullptr, TRUE);
}

// Scrolls as little as needed to show the row whole.
void listShowRow(HWND window, ListBox& l, int row) {
    if (row < 0)
        return;
    const int visible = listRowsVisible(window, l);
    // With 4 rows visible and `top` at 3, row 1 makes `top` 1, while row 9 makes it 9 - 4 + 1 = 6
    // and so stands last in view. Row 5 is in view already and leaves `top` alone; the list is
    // repainted all the same, since the selection may have changed.
    if (row < l.top)
        l.top = row;
    else if (row >= l.top + visible)
        l.top = row - visible + 1;
    listChanged(window, l);
}

void listNotify(HWND window, WORD code) {
    // Without LBS_NOTIFY the parent hears nothing, neither of selections nor of double clicks or
    // focus.
    if (listStyle(window) & LBS_NOTIFY)
        notifyParent(window, code);
}

// A selection made by the user: shown, and told when it moved.
void listChoose(HWND window, ListBox& l, int row) {
    if (row < 0 || row >= static_cast<int>(l.rows.size()) || (listStyle(window) & LBS_NOSEL))
        return;
    // Compared before `current` is overwritten. The parent is told last, so a handler that asks
    // for the selection finds the new row. LB_SETCURSEL and LB_SELECTSTRING do not come through
    // here: a selection made by the program sends no LBN_SELCHANGE.
    const bool moved = row != l.current;
    l.current = row;
    listShowRow(window, l, row);
    if (moved)
        listNotify(window, LBN_SELCHANGE);
}

// `at` must lie from 0 to the row count; the callers see to that. What `value` means depends on
// the kind of list, and a null text gives a row with an empty text. Answers the index of the new
// row.
LRESULT listInsert(HWND window, ListBox& l, size_t at, LPARAM value) {
    ListRow row;
    if (listKeepsValuesOnly(window)) {
        row.data = value;
    } else if (const auto* text = reinterpret_cast<const char16_t*>(value)) {
        row.text = text;
    }
    l.rows.insert(l.rows.begin() + static_cast<ptrdiff_t>(at), std::move(row));
    // The selection stays with its row and not with its number: with row 2 selected, an insertion
    // at 2 or before makes it row 3. A `current` of -1 is below any `at` and stays.
    if (l.current >= static_cast<int>(at))
        ++l.current;
    listChanged(window, l);
    return static_cast<LRESULT>(at);
}

// The first row after `start` (-1: from the top), wrapping around, whose
// text begins with (or, exact, equals) the text, case ignored; a list of
// values compares the values.
LRESULT listFind(HWND window, const ListBox& l, WPARAM start, LPARAM value, bool exact) {
    const int count = static_cast<int>(l.rows.size());
    if (count == 0)
        return LB_ERR;
    const bool valuesOnly = listKeepsValuesOnly(window);
    const auto* text = reinterpret_cast<const char16_t*>(value);
    if (!valuesOnly && !text)
        return LB_ERR;
    // In a list of values lParam is a plain number and must not be read as a pointer, so no text
    // is built from it.
    const std::u16string wanted = valuesOnly ? std::u16string() : std::u16string(text);
    int from = static_cast<int>(static_cast<LONG_PTR>(start));
    // A start outside the list counts as -1, a search from the top.
    if (from < -1 || from >= count)
        from = -1;
    // Each row is tried once, the start row last: from 2 in a list of 5 the order is 3, 4, 0, 1,
    // 2. From -1 it is 0 to 4. The last place lets a search find the start row again when nothing
    // else matches.
    for (int step = 1; step <= count; ++step) {
        const int i = (from + step) % count;
        const ListRow& row = l.rows[static_cast<size_t>(i)];
        const bool match = valuesOnly ? row.data == value
                                      : (exact ? listSameIgnoringCase(row.text, wanted)
                                               : listStartsIgnoringCase(row.text, wanted));
        if (match)
            return i;
    }
    return LB_ERR;
}

// In client coordinates and counted from `top`, with no check that the row is in view. With `top`
// at 3 and rows of 16, row 5 spans 32 to 48, and row 2 spans -16 to 0, above the window.
RECT listRowRect(HWND window, ListBox& l, int row) {
    RECT client;
    GetClientRect(window, &client);
    const LONG h = listRowHeight(window, l);
    const LONG top = client.top + static_cast<LONG>(row - l.top) * h;
    return RECT{client.left, top, client.right, top + h};
}

void listPaint(HWND window, HDC dc, ListBox& l) {
    RECT client;
    GetClientRect(window, &client);
    const bool enabled = IsWindowEnabled(window);
    HBRUSH background = controlColors(window, dc, WM_CTLCOLORLISTBOX);
    // The whole client area is filled here, below the last row too, which is why WM_ERASEBKGND has
    // nothing to do.
    FillRect(dc, &client, background);
    const DWORD style = listStyle(window);
    const int count = static_cast<int>(l.rows.size());
    // One row more than fits whole, so that a row cut off by the bottom edge is painted too. With
    // 10 rows, 4 visible and `top` at 0, rows 0 to 4 are drawn.
    const int last = std::min(count, l.top + listRowsVisible(window, l) + 1);
    HGDIOBJ old = selectControlFont(window, dc);
    SetBkMode(dc, TRANSPARENT);
    for (int i = l.top; i < last; ++i) {
        RECT row = listRowRect(window, l, i);
        const bool selected = i == l.current;
        // The parent paints the whole row, selection and focus included, guided by itemState. The
        // `continue` keeps the list's own highlight, text and focus frame off it.
        if (style & LBS_OWNERDRAWFIXED) {
            DRAWITEMSTRUCT d;
            d.CtlType = ODT_LISTBOX;
            d.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
            d.itemID = static_cast<UINT>(i);
            d.itemAction = ODA_DRAWENTIRE;
            d.itemState = (selected ? ODS_SELECTED : 0) | (enabled ? 0 : ODS_DISABLED) |
                          (selected && l.focused ? ODS_FOCUS : 0);
            d.hwndItem = window;
            d.hDC = dc;
            d.rcItem = row;
            d.itemData = static_cast<ULONG_PTR>(l.rows[static_cast<size_t>(i)].data);
            if (HWND parent = GetParent(window))
                SendMessageW(parent, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
            continue;
        }
        if (selected)
            fillColor(dc, row, enabled ? COLOR_HIGHLIGHT : COLOR_3DFACE);
        SetTextColor(dc, GetSysColor(!enabled   ? COLOR_GRAYTEXT
                                     : selected ? COLOR_HIGHLIGHTTEXT
                                                : COLOR_WINDOWTEXT));
        const std::u16string& text = l.rows[static_cast<size_t>(i)].text;
        RECT inner{row.left + 2, row.top, row.right - 1, row.bottom};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (selected && l.focused)
            frameColor(dc, row, COLOR_WINDOWTEXT);
    }
    // The DC gets its former font back before the caller has it again.
    SelectObject(dc, old);
}

// The row under a client point and whether the point lies outside the
// rows (then the row is the nearest one).
int listRowAt(HWND window, ListBox& l, POINT p, bool* outside) {
    // Answers -1 only for an empty list; otherwise the row is a valid index, even when `outside`
    // is set. A row cut off by the bottom edge counts as hit where it shows.
    RECT client;
    GetClientRect(window, &client);
    const int count = static_cast<int>(l.rows.size());
    *outside = true;
    if (count == 0)
        return -1;
    const LONG h = listRowHeight(window, l);
    const long long offset = p.y - client.top;
    // Division rounds toward zero, so 5 pixels above the client area would give -5 / 16 = 0, the
    // top row itself. A negative offset therefore takes the row before `top` without dividing.
    int row = offset < 0 ? l.top - 1 : l.top + static_cast<int>(offset / h);
    *outside =
        p.x < client.left || p.x >= client.right || row < 0 || row >= count || p.y >= client.bottom;
    // With 10 rows a point below the last one gives row 9, and a point above row 0 gives row 0.
    return std::clamp(row, 0, count - 1);
}

} // namespace

// Handles the messages of the list. Handlers that move `top` or change the rows write the plain
// value and let listChanged() put it in range and repaint. User input selects through
// listChoose(), which tells the parent; the LB_ messages set `current` themselves and do not.
LRESULT listBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    auto* l = controlHead<ListBox>(window, message, wParam, lParam, &result);
    // Without a state there is nothing to work on, and `result` is the answer to the message.
    if (!l)
        return result;
    // Taken once, before the message is handled. A case that adds or removes rows must ask
    // `rows.size()` again afterwards, as LB_DELETESTRING does for its answer.
    const int count = static_cast<int>(l->rows.size());
    const auto validIndex = [&](WPARAM index) {
        // The index is compared as a signed number, so the -1 that callers pass as a WPARAM fails
        // the first test.
        return static_cast<LONG_PTR>(index) >= 0 && static_cast<LONG_PTR>(index) < count;
    };
    switch (message) {
    case WM_CREATE:
        // Read before the first update of the bar: listUpdateScrollBar() touches the bar only when
        // `scrolls` is set, and the style bit is no guide once the bar has been shown or hidden.
        l->scrolls = (listStyle(window) & WS_VSCROLL) != 0;
        listUpdateScrollBar(window, *l);
        return 0;
    case WM_GETDLGCODE:
        // Asks the dialog for the arrow keys and characters, which would otherwise move the focus
        // or pick a mnemonic before the list saw them.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        l->font = reinterpret_cast<HFONT>(wParam);
        // A list of plain texts has its rows measured again by the listChanged() below. An
        // owner-drawn list keeps the height it got from its parent or from LB_SETITEMHEIGHT.
        if (!(listStyle(window) & LBS_OWNERDRAWFIXED))
            l->rowHeight = 0;
        listChanged(window, *l);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(l->font);
    case WM_SIZE:
        listUpdateScrollBar(window, *l);
        return 0;
    case LB_INITSTORAGE:
        // Rows are kept in a growing vector: nothing to reserve up front
        // beyond the count.
        l->rows.reserve(l->rows.size() + std::min<WPARAM>(wParam, 65536));
        return static_cast<LRESULT>(l->rows.capacity());
    case LB_ADDSTRING: {
        size_t at = l->rows.size();
        // Only texts are sorted; a list of values appends even with LBS_SORT, as it has no text to
        // compare.
        if ((listStyle(window) & LBS_SORT) && !listKeepsValuesOnly(window)) {
            const auto* text = reinterpret_cast<const char16_t*>(lParam);
            const std::u16string t = text ? text : u"";
            at = 0;
            // Passing equal texts too puts a new row after its equals, so these stay in the order
            // they were added: "ANN" added to "Ann", "bob" lands at 1. The scan needs no sorted
            // list, which matters since LB_INSERTSTRING puts rows anywhere.
            while (at < l->rows.size() && listCompareIgnoringCase(l->rows[at].text, t) <= 0)
                ++at;
        }
        return listInsert(window, *l, at, lParam);
    }
    case LB_INSERTSTRING: {
        const LONG_PTR index = static_cast<LONG_PTR>(wParam);
        // An index equal to the count is allowed and appends, as does any negative one. LBS_SORT
        // plays no part here.
        if (index > count)
            return LB_ERR;
        return listInsert(window, *l, index < 0 ? l->rows.size() : static_cast<size_t>(index),
                          lParam);
    }
    case LB_DELETESTRING:
        if (!validIndex(wParam))
            return LB_ERR;
        l->rows.erase(l->rows.begin() + static_cast<ptrdiff_t>(wParam));
        // Deleting the selected row leaves nothing selected, and the parent is not told. A
        // selection further down moves up with its row: with 5 selected, deleting 2 makes it 4.
        if (l->current == static_cast<int>(wParam))
            l->current = -1;
        else if (l->current > static_cast<int>(wParam))
            --l->current;
        listChanged(window, *l);
        return static_cast<LRESULT>(l->rows.size());
    case LB_RESETCONTENT:
        l->rows.clear();
        l->current = -1;
        l->top = 0;
        listChanged(window, *l);
        return LB_OKAY;
    case LB_GETCOUNT:
        return count;
    case LB_GETCURSEL:
        // With nothing selected this is -1, the value of LB_ERR.
        return l->current;
    case LB_SETCURSEL:
        // -1 clears the selection (and answers LB_ERR, as any miss).
        l->current = validIndex(wParam) ? static_cast<int>(wParam) : -1;
        if (l->current >= 0)
            listShowRow(window, *l, l->current);
        else
            InvalidateRect(window, nullptr, TRUE);
        return l->current >= 0 ? l->current : LB_ERR;
    case LB_GETSEL:
        return validIndex(wParam) ? (static_cast<int>(wParam) == l->current ? 1 : 0) : LB_ERR;
    case LB_GETTEXTLEN:
        if (!validIndex(wParam))
            return LB_ERR;
        // The length is in UTF-16 units without the closing zero, so a text needs a buffer one
        // unit longer than this answer.
        return listKeepsValuesOnly(window) ? static_cast<LRESULT>(sizeof(LPARAM))
                                           : static_cast<LRESULT>(l->rows[wParam].text.size());
    case LB_GETTEXT: {
        if (!validIndex(wParam) || !lParam)
            return LB_ERR;
        // A list of values writes one LPARAM into the caller's buffer in place of a text.
        if (listKeepsValuesOnly(window)) {
            *reinterpret_cast<LPARAM*>(lParam) = l->rows[wParam].data;
            return static_cast<LRESULT>(sizeof(LPARAM));
        }
        auto* out = reinterpret_cast<char16_t*>(lParam);
        const std::u16string& text = l->rows[wParam].text;
        // Nothing tells how large the buffer is: the caller must have room for the text and its
        // zero, as found with LB_GETTEXTLEN.
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = 0;
        return static_cast<LRESULT>(text.size());
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return listFind(window, *l, wParam, lParam, message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        const LRESULT found = listFind(window, *l, wParam, lParam, false);
        // A miss leaves the old selection as it was.
        if (found != LB_ERR) {
            l->current = static_cast<int>(found);
            listShowRow(window, *l, l->current);
        }
        return found;
    }
    case LB_SETITEMDATA:
        if (!validIndex(wParam))
            return LB_ERR;
        l->rows[wParam].data = lParam;
        return LB_OKAY;
    case LB_GETITEMDATA:
        return validIndex(wParam) ? l->rows[wParam].data : LB_ERR;
    case LB_GETTOPINDEX:
        return l->top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted for an empty list too, so a caller may go to the top without
        // counting rows first. A row too far down is no error: with 10 rows and 4 visible, asking
        // for 8 shows from row 6.
        if (!validIndex(wParam) && !(wParam == 0 && count == 0))
            return LB_ERR;
        l->top = static_cast<int>(wParam);
        listChanged(window, *l);
        return LB_OKAY;
    case LB_GETITEMHEIGHT:
        return listRowHeight(window, *l);
    case LB_SETITEMHEIGHT:
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255)
            return LB_ERR;
        // Replaces whatever was measured or answered by the parent. In a list that is not
        // owner-drawn it lasts until the next WM_SETFONT.
        l->rowHeight = LOWORD(lParam);
        listChanged(window, *l);
        return LB_OKAY;
    case LB_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!validIndex(wParam) || !out)
            return LB_ERR;
        *out = listRowRect(window, *l, static_cast<int>(wParam));
        return LB_OKAY;
    }
    case LB_ITEMFROMPOINT: {
        bool outside = true;
        const int row =
            listRowAt(window, *l, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &outside);
        // The low word is the row and the high word 1 for a point outside. An empty list answers
        // row 0 with the outside mark, since -1 has no place in the low word.
        return MAKELONG(static_cast<WORD>(row < 0 ? 0 : row), outside ? 1 : 0);
    }
    case WM_VSCROLL: {
        const int visible = listRowsVisible(window, *l);
        // The cases work out the new top without minding the limits; listChanged() clamps it.
        // SB_BOTTOM sets 10 in a list of 10 rows and, with 4 visible, ends at 6.
        int top = l->top;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            --top;
            break;
        case SB_LINEDOWN:
            ++top;
            break;
        case SB_PAGEUP:
            top -= visible;
            break;
        case SB_PAGEDOWN:
            top += visible;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO info;
            // The position is read from the bar, as the message itself carries only 16 bits of it,
            // too few for a very long list.
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(window, SB_VERT, &info);
            top = info.nTrackPos;
            break;
        }
        case SB_TOP:
            top = 0;
            break;
        case SB_BOTTOM:
            top = count;
            break;
        default:
            // Other codes, such as the end of a scroll, change nothing and need no repaint.
            return 0;
        }
        l->top = top;
        listChanged(window, *l);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        const short delta = static_cast<short>(HIWORD(wParam));
        // Each full 120 of the wheel moves three rows. Turning it away from the user is positive
        // and moves toward the top: 120 takes 3 from `top`, and -240 adds 6.
        l->top -= delta / 120 * 3;
        listChanged(window, *l);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintControl(window, message, wParam, [&](HDC dc) { listPaint(window, dc, *l); });
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The focus is taken even when the click misses the rows. It comes first, so the parent
        // hears LBN_SETFOCUS before LBN_SELCHANGE.
        SetFocus(window);
        bool outside = true;
        const int row =
            listRowAt(window, *l, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &outside);
        if (outside || row < 0)
            return 0;
        listChoose(window, *l, row);
        // The second press of a double click first selects like any press. When the first one
        // already chose the row, only LBN_DBLCLK follows here.
        if (message == WM_LBUTTONDBLCLK)
            listNotify(window, LBN_DBLCLK);
        return 0;
    }
    case WM_KEYDOWN: {
        if (count == 0)
            return 0;
        const int visible = listRowsVisible(window, *l);
        // With no selection the arrow keys go to row 0, while the page keys count from row 0 as if
        // it were selected.
        const int from = l->current < 0 ? 0 : l->current;
        int target = -1;
        switch (wParam) {
        case VK_UP:
        case VK_LEFT:
            target = l->current < 0 ? 0 : std::max(0, from - 1);
            break;
        case VK_DOWN:
        case VK_RIGHT:
            target = l->current < 0 ? 0 : std::min(count - 1, from + 1);
            break;
        case VK_PRIOR:
            // A page is one row less than what fits, so one row of the old view stays in sight:
            // with 4 visible, Page Down goes from row 2 to 5.
            target = std::max(0, from - (visible - 1));
            break;
        case VK_NEXT:
            target = std::min(count - 1, from + (visible - 1));
            break;
        case VK_HOME:
            target = 0;
            break;
        case VK_END:
            target = count - 1;
            break;
        default:
            return 0;
        }
        listChoose(window, *l, target);
        return 0;
    }
    case WM_CHAR: {
        // Control characters such as Enter, Tab and Escape are no search text, and values have no
        // letters to look for.
        if (wParam < 0x20 || listKeepsValuesOnly(window))
            return 0;
        const char16_t typed[2] = {static_cast<char16_t>(wParam), 0};
        // The search begins after the selected row, so typing one letter again and again walks
        // through the rows that start with it and wraps around. With no selection, -1 survives the
        // cast to WPARAM and back, and the search starts at the top.
        const LRESULT found = listFind(window, *l, static_cast<WPARAM>(l->current),
                                       reinterpret_cast<LPARAM>(typed), false);
        if (found != LB_ERR)
            listChoose(window, *l, static_cast<int>(found));
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Set before the repaint, which draws the focus frame, or passes ODS_FOCUS to the parent,
        // from this flag.
        l->focused = message == WM_SETFOCUS;
        InvalidateRect(window, nullptr, FALSE);
        listNotify(window, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace PlatDlg
