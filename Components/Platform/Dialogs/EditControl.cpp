// The "Edit" class: single-line fields (numbers only with ES_NUMBER, which
// answers other characters with a balloon tip), multi-line texts with word
// wrap and a vertical scroll bar, read-only texts, selection with keys and
// mouse, and balloon tips.
#include "Components/Platform/Dialogs/DialogsPrivate.h"

#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/ScrollBars.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <string>
#include <vector>

namespace PlatDlg {

// Shows a balloon tip for a window (TooltipControl.cpp); answers the
// balloon's window, which the caller destroys.
HWND showBalloon(HWND owner, const EDITBALLOONTIP& tip, POINT screenAnchor);

namespace {

// The limit until EM_LIMITTEXT sets another. It applies to insertions made through
// replaceSelection; WM_SETTEXT and the creation text are stored without checking it.
constexpr size_t kDefaultLimit = 30000;
constexpr LONG kMargin = 2;

// A displayed row as a range of indexes into Edit::text. The CR or LF that ends a paragraph is not
// counted, while a space at which a row was wrapped is.
struct Line {
    size_t start = 0;
    size_t length = 0;
};

// The record of one control. The selection runs between anchor and caret in either order, and
// equal values mean a bare caret; both are indexes in UTF-16 units and must not pass the text's
// end. The rows in `lines` are derived data: whatever changes the text, the font or the width has
// to call layout before code that reads them.
struct Edit : ControlState {
    HFONT font = nullptr;
    std::u16string text;
    size_t anchor = 0;
    size_t caret = 0;
    size_t limit = kDefaultLimit;
    // Set by edits through changed, cleared by WM_SETTEXT, and read and written by EM_GETMODIFY
    // and EM_SETMODIFY.
    bool modified = false;
    bool focused = false;
    // True while a drag begun by WM_LBUTTONDOWN selects text; button release or loss of the
    // capture ends it.
    bool tracking = false;
    LONG scrollX = 0;     ///< single-line: pixels scrolled to the left
    size_t firstLine = 0; ///< multi-line: the top visible line
    /// Made with WS_VSCROLL: the bar shows while the lines do not fit (the
    /// window's style loses the bit while the bar is hidden).
    bool vscroll = false;
    // Owned by this record; hideBalloon destroys it.
    HWND balloon = nullptr;
    // After layout this holds at least one row, even for empty text, and callers index it relying
    // on that.
    std::vector<Line> lines;
};

// Read afresh at each use, because the style changes during the control's life: EM_SETREADONLY
// flips a bit and a hidden scroll bar takes one away.
DWORD styleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}
bool multiLine(HWND window) {
    return (styleOf(window) & ES_MULTILINE) != 0;
}
// replaceSelection does not look at this. The handlers of user input and of cut, clear and paste
// ask first, while EM_REPLACESEL changes a read-only text as well.
bool readOnly(HWND window) {
    return (styleOf(window) & ES_READONLY) != 0;
}

// Measuring with the control's font.
class Measure {
public:
    // Keeps the window's context, with the control's font selected, for the object's lifetime. The
    // font has to be selected before the metrics are read, or the row height would be that of
    // another font.
    explicit Measure(HWND window) : window_(window), dc_(GetDC(window)) {
        old_ = selectControlFont(window, dc_);
        TEXTMETRICW tm;
        GetTextMetricsW(dc_, &tm);
        // At least 1, since visibleLines and hit divide by it.
        lineHeight_ = std::max<LONG>(tm.tmHeight, 1);
    }
    ~Measure() {
        // The previous font goes back before the context is released, so the control's font does
        // not stay selected in it.
        SelectObject(dc_, old_);
        ReleaseDC(window_, dc_);
    }
    LONG width(const char16_t* text, size_t n) const {
        if (n == 0)
            return 0;
        SIZE s;
        GetTextExtentPoint32W(dc_, text, static_cast<int>(n), &s);
        return s.cx;
    }
    LONG lineHeight() const { return lineHeight_; }
    HDC dc() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ old_;
    LONG lineHeight_ = 13;
};

// The text as drawn and measured. A password gives one asterisk per unit, so it is as long as the
// real text and indexes into one hold for the other.
std::u16string shown(HWND window, const Edit& e) {
    if (styleOf(window) & ES_PASSWORD)
        return std::u16string(e.text.size(), u'*');
    return e.text;
}

RECT formatRect(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    r.left += kMargin;
    r.right -= kMargin;
    // A very narrow control gets width 0 instead of a negative one: a client width of 3 gives left
    // 2 and right 1, and right becomes 2.
    if (r.right < r.left)
        r.right = r.left;
    return r;
}

// Lines of a multi-line control: paragraphs end at CR LF (or a lone CR or
// LF); without ES_AUTOHSCROLL they wrap at word boundaries to the width.
void layout(HWND window, Edit& e) {
    e.lines.clear();
    if (!multiLine(window)) {
        // A single-line control has one row over the whole text, so code that walks rows needs no
        // special case.
        e.lines.push_back(Line{0, e.text.size()});
        return;
    }
    Measure m(window);
    RECT fr = formatRect(window);
    LONG width = fr.right - fr.left;
    bool wrap = !(styleOf(window) & ES_AUTOHSCROLL);
    std::u16string s = shown(window, e);
    size_t i = 0;
    // Each round handles one paragraph: it finds the paragraph's end, cuts off wrapped rows while
    // the rest is too wide, then stores what remains as the last row, which may be empty.
    for (;;) {
        size_t end = i;
        while (end < s.size() && s[end] != u'\r' && s[end] != u'\n')
            ++end;
        size_t start = i;
        if (wrap && width > 0) {
            while (start < end && m.width(s.data() + start, end - start) > width) {
                // A row takes at least one character even when that is wider than the control;
                // otherwise `start` would not advance and the loop would not end.
                size_t fit = start + 1;
                while (fit < end && m.width(s.data() + start, fit + 1 - start) <= width)
                    ++fit;
                size_t cut = fit;
                // Looks back for the last space that fits and cuts behind it. If nine characters
                // of "one two three" fit, fit is 9, the space at index 7 gives cut 8, and the next
                // row starts at "three". Without a space the word itself is cut at `fit`.
                for (size_t k = fit; k > start; --k)
                    if (s[k - 1] == u' ') {
                        cut = k;
                        break;
                    }
                e.lines.push_back(Line{start, cut - start});
                start = cut;
            }
        }
        e.lines.push_back(Line{start, end - start});
        if (end >= s.size())
            break;
        // CR LF is skipped as one break, a lone CR or LF as a break of its own.
        i = end + ((s[end] == u'\r' && end + 1 < s.size() && s[end + 1] == u'\n') ? 2 : 1);
        // A text that ends in a break gets an empty row after it, where the caret can stand: "ab"
        // with CR LF gives the rows {0, 2} and {4, 0}.
        if (i >= s.size()) {
            e.lines.push_back(Line{i, 0});
            break;
        }
    }
}

// Searches from the end for the last row that starts at or before the index. An index on a wrap
// boundary so belongs to the lower row: with rows starting at 0 and 8, index 8 is in row 1. An
// index inside a line break belongs to the row before it.
size_t lineOf(const Edit& e, size_t index) {
    for (size_t i = e.lines.size(); i-- > 0;)
        if (e.lines[i].start <= index)
            return i;
    return 0;
}

// Counts whole rows only, but at least one: 50 pixels with rows of 13 give 3. The row height must
// not be 0; Measure sees to that.
LONG visibleLines(HWND window, LONG lineHeight) {
    RECT r;
    GetClientRect(window, &r);
    return std::max<LONG>(1, (r.bottom - r.top) / lineHeight);
}

void updateScrollBar(HWND window, Edit& e, LONG lineHeight) {
    // Tests the remembered flag and not WS_VSCROLL, because the style lacks that bit while the bar
    // is hidden.
    if (!multiLine(window) || !e.vscroll)
        return;
    // The top line stays where a full page still fits below it.
    const size_t page = static_cast<size_t>(visibleLines(window, lineHeight));
    // With 10 rows and a page of 4 the top row is at most 6; when everything fits it is 0. The
    // comparison comes first because the unsigned subtraction would wrap.
    e.firstLine = std::min(e.firstLine, e.lines.size() > page ? e.lines.size() - page : 0);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range is inclusive, so it ends at the last row's index. With 10 rows and a page of 4 the
    // thumb stops at 9 - 4 + 1 = 6, the same bound as above.
    si.nMax = static_cast<int>(e.lines.empty() ? 0 : e.lines.size() - 1);
    si.nPage = static_cast<UINT>(visibleLines(window, lineHeight));
    si.nPos = static_cast<int>(e.firstLine);
    SetScrollInfo(window, SB_VERT, &si, TRUE);
}

// Sets the scroll bar for new lines. Showing or hiding the bar changes
// the width the lines wrap to, so they are laid out again for it.
void relayoutScrolled(HWND window, Edit& e) {
    if (!multiLine(window) || !e.vscroll)
        return;
    Measure m(window);
    // The first pass may show or hide the bar and wrap the rows anew; the second sets the range
    // for those new rows. Two passes are the bound, so a text that fits only without the bar
    // cannot make it flip back and forth for ever.
    for (int pass = 0; pass < 2; ++pass) {
        RECT before;
        GetClientRect(window, &before);
        updateScrollBar(window, e, m.lineHeight());
        RECT after;
        GetClientRect(window, &after);
        // The same width means the rows still hold, and nothing needs wrapping again.
        if (after.right == before.right)
            return;
        layout(window, e);
    }
}

// Scrolls so that the caret shows.
void showCaret(HWND window, Edit& e) {
    Measure m(window);
    if (multiLine(window)) {
        LONG visible = visibleLines(window, m.lineHeight());
        size_t line = lineOf(e, e.caret);
        // Scrolls by the least amount that brings the row into view: with top row 2, 4 visible
        // rows and the caret in row 7, the top becomes 4.
        if (line < e.firstLine)
            e.firstLine = line;
        else if (line >= e.firstLine + static_cast<size_t>(visible))
            e.firstLine = line + 1 - static_cast<size_t>(visible);
        updateScrollBar(window, e, m.lineHeight());
        return;
    }
    // Measured on the shown text, so the caret in a password follows the asterisks and not the
    // hidden letters.
    std::u16string s = shown(window, e);
    RECT fr = formatRect(window);
    LONG width = fr.right - fr.left;
    LONG x = m.width(s.data(), e.caret);
    // A caret beyond the right edge is put a quarter of the width inside it, so typing does not
    // scroll at every character. With width 100 and x 130, scrollX becomes 55 and the caret stands
    // at 75.
    if (x - e.scrollX > width)
        e.scrollX = x - width + width / 4;
    // The same to the left: with width 100, scrollX 55 and x 40, scrollX becomes 15 and the caret
    // stands at 25. It stops at 0, the text's beginning.
    if (x < e.scrollX)
        e.scrollX = std::max<LONG>(0, x - width / 4);
    if (e.scrollX < 0)
        e.scrollX = 0;
}

// Turns a point in client coordinates into the nearest caret index. It needs laid-out rows in a
// multi-line control.
size_t hit(HWND window, Edit& e, POINT p) {
    Measure m(window);
    std::u16string s = shown(window, e);
    RECT fr = formatRect(window);
    Line line{0, s.size()};
    LONG x = p.x - fr.left;
    if (multiLine(window)) {
        LONG row = p.y / m.lineHeight();
        // A point above the control counts as the top visible row and one below the text as the
        // last row, so a drag that leaves the window still finds a row.
        size_t index = std::min<size_t>(e.lines.size() - 1,
                                        e.firstLine + static_cast<size_t>(std::max<LONG>(row, 0)));
        line = e.lines[index];
    } else {
        x += e.scrollX;
    }
    size_t best = line.start;
    // Picks the gap between characters nearest to x by comparing with each character's middle: for
    // one reaching from 10 to 20, x 14 answers the index before it and x 15 goes on. Beyond the
    // row's end the answer is that end.
    for (size_t k = 0; k <= line.length; ++k) {
        LONG w = m.width(s.data() + line.start, k);
        LONG next = k < line.length ? m.width(s.data() + line.start, k + 1) : w;
        if (x < (w + next) / 2 || k == line.length) {
            best = line.start + k;
            break;
        }
    }
    return best;
}

// The common tail of an edit, called once text and caret are new. The rows come before showCaret,
// which looks the caret's row up in them, and the parent hears of the edit last, when the record
// is consistent again.
void changed(HWND window, Edit& e, bool notify) {
    e.modified = true;
    layout(window, e);
    showCaret(window, e);
    InvalidateRect(window, nullptr, TRUE);
    if (notify) {
        notifyParent(window, EN_UPDATE);
        notifyParent(window, EN_CHANGE);
    }
}

void hideBalloon(Edit& e) {
    if (e.balloon) {
        HWND b = e.balloon;
        // Cleared before the window is destroyed, so a call that arrives during DestroyWindow
        // finds no balloon to destroy a second time.
        e.balloon = nullptr;
        DestroyWindow(b);
    }
}

// Replaces the selection with the text; false (and EN_MAXTEXT) when the
// limit leaves no room for all of it.
bool replaceSelection(HWND window, Edit& e, std::u16string insert, bool notify) {
    size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
    // Room counts the selected text as already gone: limit 10, 8 units of text and 3 selected
    // leave 10 - 5 = 5. A text already at or over the limit gives 0 instead of wrapping around.
    size_t room = e.limit > e.text.size() - (b - a) ? e.limit - (e.text.size() - (b - a)) : 0;
    bool fits = insert.size() <= room;
    // The part that fits is still inserted; the false answer tells the caller that something was
    // left out.
    if (!fits) {
        insert.resize(room);
        notifyParent(window, EN_MAXTEXT);
    }
    // Nothing to insert and nothing to remove: the modified flag stays as it is and no change is
    // reported. Delete at the text's end comes out here.
    if (insert.empty() && a == b)
        return fits;
    e.text.replace(a, b - a, insert);
    e.caret = e.anchor = a + insert.size();
    // Keeps the window's own text equal to the record's. It calls the default procedure directly,
    // because this control's WM_SETTEXT would reset the caret, the scrolling and the modified
    // flag.
    DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
    changed(window, e, notify);
    return fits;
}

// Sets both ends, each held to the text's length, and scrolls to the caret. Passing the old anchor
// extends the selection; passing the caret twice drops it.
void select(HWND window, Edit& e, size_t anchor, size_t caret) {
    e.anchor = std::min(anchor, e.text.size());
    e.caret = std::min(caret, e.text.size());
    showCaret(window, e);
    InvalidateRect(window, nullptr, FALSE);
}

// The index one character before or after, stepping over CR LF as one.
size_t stepLeft(const Edit& e, size_t i) {
    if (i == 0)
        return 0;
    // From index 3, just behind the CR LF of "a", CR, LF, "b", this goes to 1, so the caret does
    // not stop inside the pair.
    if (i >= 2 && e.text[i - 1] == u'\n' && e.text[i - 2] == u'\r')
        return i - 2;
    return i - 1;
}
size_t stepRight(const Edit& e, size_t i) {
    if (i >= e.text.size())
        return e.text.size();
    if (e.text[i] == u'\r' && i + 1 < e.text.size() && e.text[i + 1] == u'\n')
        return i + 2;
    return i + 1;
}

void copySelection(HWND window, const Edit& e) {
    size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
    // The clipboard is opened last, once there is something to copy: an empty selection or a
    // password leaves its content alone, and each path below this line closes it.
    if (a == b || (styleOf(window) & ES_PASSWORD) || !OpenClipboard(window))
        return;
    EmptyClipboard();
    // One unit more than the selection, for the ending null.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (b - a + 1) * sizeof(char16_t));
    if (auto* p = static_cast<char16_t*>(GlobalLock(block))) {
        std::copy(e.text.begin() + static_cast<ptrdiff_t>(a),
                  e.text.begin() + static_cast<ptrdiff_t>(b), p);
        p[b - a] = 0;
        GlobalUnlock(block);
        // Once SetClipboardData succeeds the system owns the block, so it is freed here only on
        // failure.
        if (!SetClipboardData(CF_UNICODETEXT, block))
            GlobalFree(block);
    } else if (block) {
        GlobalFree(block);
    }
    CloseClipboard();
}

// The clipboard's text; a single-line control takes its first line.
std::u16string clipboardText(HWND window) {
    std::u16string text;
    if (!OpenClipboard(window))
        return text;
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    if (auto* p = static_cast<const char16_t*>(GlobalLock(block))) {
        // The block may be larger than its text, so reading ends at the null or at the block's
        // end, whichever comes first. The block stays the clipboard's and is not freed.
        size_t units = GlobalSize(block) / sizeof(char16_t);
        for (size_t i = 0; i < units && p[i]; ++i)
            text.push_back(p[i]);
        GlobalUnlock(block);
    }
    CloseClipboard();
    if (!multiLine(window))
        text = text.substr(0, text.find_first_of(u"\r\n"));
    return text;
}

// Movement keys work out a new caret in a local variable and meet at the select call at the end.
// Delete edits by itself and returns, as do keys that mean nothing here.
void keyDown(HWND window, Edit& e, WPARAM key) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    size_t caret = e.caret;
    switch (key) {
    case VK_LEFT:
        // Without Shift an arrow key first collapses a selection to its edge on that side, without
        // stepping further.
        if (!shift && e.anchor != e.caret)
            caret = std::min(e.anchor, e.caret);
        else
            caret = stepLeft(e, e.caret);
        break;
    case VK_RIGHT:
        if (!shift && e.anchor != e.caret)
            caret = std::max(e.anchor, e.caret);
        else
            caret = stepRight(e, e.caret);
        break;
    case VK_HOME:
        // Home and End go by the displayed row, so in a wrapped paragraph they stop at the wrap.
        caret = multiLine(window) ? e.lines[lineOf(e, e.caret)].start : 0;
        break;
    case VK_END:
        if (multiLine(window)) {
            const Line& l = e.lines[lineOf(e, e.caret)];
            caret = l.start + l.length;
        } else {
            caret = e.text.size();
        }
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!multiLine(window))
            return;
        Measure m(window);
        size_t line = lineOf(e, e.caret);
        LONG page = visibleLines(window, m.lineHeight());
        long step = key == VK_UP ? -1 : key == VK_DOWN ? 1 : key == VK_PRIOR ? -page : page;
        long target = std::clamp<long>(static_cast<long>(line) + step, 0,
                                       static_cast<long>(e.lines.size()) - 1);
        std::u16string s = shown(window, e);
        // The caret keeps its horizontal place: its pixel offset in the old row is measured, and
        // in the target row it moves right while the text before it is no wider than that. The
        // offset is taken anew for each key, so passing a short row loses the former column.
        LONG x = m.width(s.data() + e.lines[line].start, e.caret - e.lines[line].start);
        const Line& t = e.lines[static_cast<size_t>(target)];
        caret = t.start;
        while (caret < t.start + t.length && m.width(s.data() + t.start, caret - t.start + 1) <= x)
            ++caret;
        break;
    }
    case VK_DELETE:
        if (readOnly(window)) {
            MessageBeep(0);
            return;
        }
        // With no selection, the next character is selected first, so that one replaceSelection
        // call serves both cases. Backspace does the same to the left.
        if (e.anchor == e.caret)
            e.caret = stepRight(e, e.caret);
        // Shift+Delete cuts, so the copy has to be made before the text goes.
        if (shift)
            copySelection(window, e);
        replaceSelection(window, e, u"", true);
        return;
    default:
        return;
    }
    // With Shift the anchor stays and the selection grows or shrinks; without it both ends move to
    // the new caret.
    select(window, e, shift ? e.anchor : caret, caret);
}

// Handles WM_CHAR, where Ctrl with a letter arrives as a control code. Those with a meaning are
// served in the switch; the remaining codes below the space are dropped after it.
void character(HWND window, Edit& e, char16_t c) {
    switch (c) {
    case 1: // Ctrl+A
        select(window, e, 0, e.text.size());
        return;
    case 3: // Ctrl+C
        copySelection(window, e);
        return;
    case 22: // Ctrl+V
        if (readOnly(window)) {
            MessageBeep(0);
            return;
        }
        replaceSelection(window, e, clipboardText(window), true);
        return;
    case 8: // Backspace
        if (readOnly(window)) {
            MessageBeep(0);
            return;
        }
        if (e.anchor == e.caret)
            e.caret = stepLeft(e, e.caret);
        replaceSelection(window, e, u"", true);
        return;
    case 24: // Ctrl+X
        if (readOnly(window)) {
            MessageBeep(0);
            return;
        }
        copySelection(window, e);
        replaceSelection(window, e, u"", true);
        return;
    case u'\r':
        // Enter makes a new line only with ES_WANTRETURN; otherwise the character is swallowed
        // without a sound.
        if (multiLine(window) && (styleOf(window) & ES_WANTRETURN) && !readOnly(window))
            replaceSelection(window, e, u"\r\n", true);
        return;
    default:
        break;
    }
    if (c < u' ')
        return;
    if (readOnly(window)) {
        MessageBeep(0);
        return;
    }
    DWORD style = styleOf(window);
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) {
        MessageBeep(0);
        EDITBALLOONTIP tip;
        tip.pszTitle = u"Unacceptable Character";
        tip.pszText = u"You can only type a number here.";
        tip.ttiIcon = TTI_ERROR;
        // Sent as a message so that EM_SHOWBALLOONTIP places the balloon and keeps its handle. The
        // tip may live on the stack, since the send returns only after it was handled.
        SendMessageW(window, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
        return;
    }
    // Only the letters a to z and A to Z change case; others are inserted as typed.
    if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z')
        c = static_cast<char16_t>(c - u'A' + u'a');
    // One character either fits or does not, so false means that the limit is reached.
    if (!replaceSelection(window, e, std::u16string(1, c), true))
        MessageBeep(0);
}

void paint(HWND window, HDC dc, Edit& e) {
    RECT client;
    GetClientRect(window, &client);
    bool enabled = IsWindowEnabled(window);
    bool ro = readOnly(window);
    // A disabled or read-only field asks for the colours of a static text, so the parent can give
    // it another background than an editable one.
    HBRUSH brush = controlColors(window, dc, ro || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(dc, &client, brush);
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    // Remembered because drawing a selection changes the context's text colour; each row starts by
    // setting it back.
    COLORREF textColor = GetTextColor(dc);
    HGDIOBJ oldFont = selectControlFont(window, dc);
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    LONG lineHeight = std::max<LONG>(tm.tmHeight, 1);
    SetBkMode(dc, TRANSPARENT);
    std::u16string s = shown(window, e);
    RECT fr = formatRect(window);
    size_t selA = std::min(e.anchor, e.caret), selB = std::max(e.anchor, e.caret);
    // Measures on the context being drawn to, which for WM_PRINTCLIENT is the caller's and not the
    // window's.
    auto measure = [&](size_t from, size_t n) -> LONG {
        if (n == 0)
            return 0;
        SIZE size;
        GetTextExtentPoint32W(dc, s.data() + from, static_cast<int>(n), &size);
        return size.cx;
    };
    bool multi = multiLine(window);
    if (e.lines.empty())
        layout(window, e);
    size_t first = multi ? e.firstLine : 0;
    // A single line is centred vertically: 21 pixels of height and a row of 13 put it at 4.
    // Multi-line text starts at the top.
    LONG y = multi ? 0 : (client.bottom - client.top - lineHeight) / 2;
    LONG x0 = fr.left - (multi ? 0 : e.scrollX);
    for (size_t li = first; li < e.lines.size() && y < client.bottom; ++li, y += lineHeight) {
        const Line& l = e.lines[li];
        SetTextColor(dc, textColor);
        TextOutW(dc, x0, y, s.data() + l.start, static_cast<int>(l.length));
        // The part of the selection inside this row: a selection from 3 to 12 on a row from 8 to
        // 16 gives 8 to 12. If a is not below b, the row has none.
        size_t a = std::max(selA, l.start), b = std::min(selB, l.start + l.length);
        // The selected part is drawn a second time over the highlight, at the offset measured from
        // the row's start.
        if (e.focused && a < b) {
            LONG xa = x0 + measure(l.start, a - l.start);
            LONG xb = x0 + measure(l.start, b - l.start);
            RECT sel{xa, y, xb, y + lineHeight};
            fillColor(dc, sel, COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOutW(dc, xa, y, s.data() + a, static_cast<int>(b - a));
        }
        // lineOf settles which row has the caret, so at a wrap boundary it is drawn once, at the
        // start of the lower row.
        if (e.focused && selA == selB && lineOf(e, e.caret) == li) {
            LONG xc = x0 + measure(l.start, e.caret - l.start);
            RECT caret{xc, y, xc + 1, y + lineHeight};
            HBRUSH caretBrush = CreateSolidBrush(textColor);
            FillRect(dc, &caret, caretBrush);
            DeleteObject(caretBrush);
        }
    }
    SelectObject(dc, oldFont);
}

} // namespace

LRESULT editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The balloon has to go before controlHead frees the record, which holds its handle.
    if (message == WM_NCDESTROY)
        if (auto* going = controlState<Edit>(window))
            hideBalloon(*going);
    LRESULT result = 0;
    auto* e = controlHead<Edit>(window, message, wParam, lParam, &result,
                                [](const CREATESTRUCTW* cs) -> ControlState* {
                                    auto* state = new Edit;
                                    // Takes the creation text directly; the rows follow at
                                    // WM_CREATE.
                                    if (cs && cs->lpszName)
                                        state->text = cs->lpszName;
                                    return state;
                                });
    if (!e)
        return result;
    switch (message) {
    case WM_CREATE:
        // Remembered before the first scroll bar update, which may hide the bar and take the bit
        // from the style.
        e->vscroll = (styleOf(window) & WS_VSCROLL) != 0;
        layout(window, *e);
        relayoutScrolled(window, *e);
        return 0;
    case WM_SIZE:
        // A new width wraps the text anew, and the caret may then be in another row, so it is
        // brought back into view.
        layout(window, *e);
        showCaret(window, *e);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (multiLine(window)) {
            code |= DLGC_WANTALLKEYS;
            // For these keys a multi-line control gives up its claim, so the dialog still gets
            // Escape, Tab and, without ES_WANTRETURN, Enter. lParam is null when the question is
            // not about a certain message.
            auto* msg = reinterpret_cast<const MSG*>(lParam);
            if (msg && msg->message == WM_KEYDOWN &&
                (msg->wParam == VK_ESCAPE || msg->wParam == VK_TAB ||
                 (msg->wParam == VK_RETURN && !(styleOf(window) & ES_WANTRETURN))))
                code &= ~DLGC_WANTALLKEYS;
        }
        return code;
    }
    case WM_SETFONT:
        // Only the handle is kept; the record does not delete the font.
        e->font = reinterpret_cast<HFONT>(wParam);
        layout(window, *e);
        relayoutScrolled(window, *e);
        if (LOWORD(lParam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(e->font);
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        e->text = text ? std::u16string(text) : std::u16string();
        // New text starts from a clean state. Caret and scroll positions of the old text could lie
        // beyond the new one's end.
        e->anchor = e->caret = 0;
        e->scrollX = 0;
        e->firstLine = 0;
        e->modified = false;
        DefWindowProcW(window, message, wParam, lParam);
        layout(window, *e);
        relayoutScrolled(window, *e);
        InvalidateRect(window, nullptr, TRUE);
        // Only a single-line control reports text set by the program; a multi-line one stays
        // silent.
        if (!multiLine(window)) {
            notifyParent(window, EN_UPDATE);
            notifyParent(window, EN_CHANGE);
        }
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // One place of the buffer is kept for the null: a size of 5 copies at most 4 units.
        size_t n = std::min<size_t>(e->text.size(), wParam - 1);
        std::copy(e->text.begin(), e->text.begin() + static_cast<ptrdiff_t>(n), buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(e->text.size());
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, because paint fills the whole client area itself;
        // erasing first would flicker.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintControl(window, message, wParam, [&](HDC dc) { paint(window, dc, *e); });
    case WM_SETFOCUS:
        e->focused = true;
        // Selection and caret are drawn only with the focus, so gaining or losing it needs a
        // repaint.
        InvalidateRect(window, nullptr, FALSE);
        notifyParent(window, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e->focused = false;
        hideBalloon(*e);
        InvalidateRect(window, nullptr, FALSE);
        notifyParent(window, EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        hideBalloon(*e);
        keyDown(window, *e, wParam);
        return 0;
    case WM_CHAR:
        hideBalloon(*e);
        character(window, *e, static_cast<char16_t>(wParam));
        return 0;
    case WM_LBUTTONDOWN: {
        hideBalloon(*e);
        SetFocus(window);
        // With the capture, mouse moves and the button's release arrive even when the pointer
        // leaves the control.
        SetCapture(window);
        e->tracking = true;
        size_t at = hit(window, *e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        select(window, *e, (wParam & MK_SHIFT) ? e->anchor : at, at);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        size_t at = hit(window, *e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        size_t a = at, b = at;
        // A word ends only at spaces, tabs and line breaks, so punctuation belongs to it: a double
        // click in "ab, cd" on the b selects "ab,".
        auto word = [](char16_t c) { return c != u' ' && c != u'\r' && c != u'\n' && c != u'\t'; };
        while (a > 0 && word(e->text[a - 1]))
            --a;
        while (b < e->text.size() && word(e->text[b]))
            ++b;
        select(window, *e, a, b);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e->tracking)
            select(window, *e, e->anchor,
                   hit(window, *e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    case WM_LBUTTONUP:
        if (e->tracking) {
            // Cleared before ReleaseCapture, which itself sends WM_CAPTURECHANGED to this window.
            e->tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        e->tracking = false;
        return 0;
    case WM_MOUSEWHEEL:
    case WM_VSCROLL: {
        if (!multiLine(window))
            return DefWindowProcW(window, message, wParam, lParam);
        long lines = static_cast<long>(e->lines.size());
        Measure m(window);
        long page = visibleLines(window, m.lineHeight());
        long first = static_cast<long>(e->firstLine);
        if (message == WM_MOUSEWHEEL) {
            // Three rows for a full wheel notch of 120, upwards for a positive delta. The product
            // is formed before the division, so a delta of 40 still scrolls one row.
            first -= 3 * static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA;
        } else {
            switch (LOWORD(wParam)) {
            case SB_LINEUP:
                --first;
                break;
            case SB_LINEDOWN:
                ++first;
                break;
            case SB_PAGEUP:
                first -= page;
                break;
            case SB_PAGEDOWN:
                first += page;
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                first = HIWORD(wParam);
                break;
            default:
                break;
            }
        }
        // The last page stays full, and a text shorter than a page stays at row 0.
        first = std::clamp<long>(first, 0, std::max<long>(0, lines - page));
        e->firstLine = static_cast<size_t>(first);
        updateScrollBar(window, *e, m.lineHeight());
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case EM_GETSEL: {
        DWORD a = static_cast<DWORD>(std::min(e->anchor, e->caret));
        DWORD b = static_cast<DWORD>(std::max(e->anchor, e->caret));
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = a;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = b;
        // The packed answer holds 16 bits for each end, so larger positions read as 65535; the
        // pointers receive the full values.
        return MAKELRESULT(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_SETSEL: {
        // Narrowed to int first, so that a -1 passed as an unsigned 32-bit value is still seen as
        // negative.
        long start = static_cast<long>(static_cast<int>(wParam));
        long end = static_cast<long>(static_cast<int>(lParam));
        size_t size = e->text.size();
        // A negative start drops the selection and leaves the caret; a negative end means the
        // text's end, so 0 and -1 select everything.
        if (start < 0) {
            select(window, *e, e->caret, e->caret);
            return 0;
        }
        size_t a = std::min<size_t>(static_cast<size_t>(start), size);
        size_t b = end < 0 ? size : std::min<size_t>(static_cast<size_t>(end), size);
        select(window, *e, a, b);
        return 0;
    }
    case EM_REPLACESEL: {
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        replaceSelection(window, *e, text ? std::u16string(text) : std::u16string(), true);
        return 0;
    }
    case EM_LIMITTEXT:
        // Zero asks for the largest limit. A text already longer than the new limit is not
        // shortened.
        e->limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(e->limit);
    case EM_GETMODIFY:
        return e->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        e->modified = wParam != 0;
        return 0;
    case EM_SETREADONLY: {
        LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        SetWindowLongPtrW(window, GWL_STYLE,
                          wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(e->lines.size());
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(e->firstLine);
    case EM_LINEFROMCHAR: {
        // A negative index asks for the row where the selection starts.
        size_t index = static_cast<int>(wParam) < 0 ? std::min(e->anchor, e->caret) : wParam;
        return static_cast<LRESULT>(lineOf(*e, index));
    }
    case EM_LINEINDEX: {
        long line = static_cast<int>(wParam);
        // A negative number asks for the caret's row; a number past the last row answers -1.
        if (line < 0)
            return static_cast<LRESULT>(e->lines[lineOf(*e, e->caret)].start);
        if (static_cast<size_t>(line) >= e->lines.size())
            return -1;
        return static_cast<LRESULT>(e->lines[static_cast<size_t>(line)].start);
    }
    case EM_LINELENGTH:
        if (static_cast<int>(wParam) < 0)
            return 0;
        // The parameter is a character index and not a row number; the answer is the length of the
        // row that holds it.
        return static_cast<LRESULT>(e->lines[lineOf(*e, wParam)].length);
    case EM_SCROLLCARET:
        showCaret(window, *e);
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case EM_SHOWBALLOONTIP: {
        auto* tip = reinterpret_cast<const EDITBALLOONTIP*>(lParam);
        if (!tip || tip->cbSize != sizeof(EDITBALLOONTIP))
            return FALSE;
        // The record has room for one handle, so the old balloon goes before a new one is made.
        hideBalloon(*e);
        RECT r;
        GetWindowRect(window, &r);
        Measure m(window);
        std::u16string s = shown(window, *e);
        LONG x = formatRect(window).left + m.width(s.data(), e->caret) - e->scrollX;
        // Held within the window's width, so the balloon points at the control even when the caret
        // is scrolled out of view. The anchor lies a quarter of the height above the bottom edge.
        POINT anchor{r.left + std::clamp<LONG>(x, 0, r.right - r.left),
                     r.bottom - (r.bottom - r.top) / 4};
        e->balloon = showBalloon(window, *tip, anchor);
        return e->balloon ? TRUE : FALSE;
    }
    case EM_HIDEBALLOONTIP: {
        bool had = e->balloon != nullptr;
        hideBalloon(*e);
        return had ? TRUE : FALSE;
    }
    case WM_CLEAR:
    case WM_CUT:
        if (readOnly(window))
            return 0;
        // The copy precedes the removal that WM_CUT shares with WM_CLEAR.
        if (message == WM_CUT)
            copySelection(window, *e);
        replaceSelection(window, *e, u"", true);
        return 0;
    case WM_COPY:
        copySelection(window, *e);
        return 0;
    case WM_PASTE:
        if (!readOnly(window))
            replaceSelection(window, *e, clipboardText(window), true);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

/// The balloon a control shows now, or null (tests).
HWND balloonOf(HWND edit) {
    // Needs a window of this edit class, since the slot's content is read as an Edit record; an
    // empty slot answers null.
    auto* e = controlState<Edit>(edit);
    return e ? e->balloon : nullptr;
}

} // namespace PlatDlg
