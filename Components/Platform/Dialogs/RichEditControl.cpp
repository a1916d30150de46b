// The rich edit control: characters that each carry a face, a size, effects
// and a colour, laid out line by line (a multi-line control without a
// horizontal scroll bar wraps its lines at word boundaries to its width; the
// view scrolls to the caret), with the keys, mouse selection, clipboard and undo of an edit
// field, character formatting of the selection, and streams of rich text.
#include "Components/Platform/Dialogs/DialogsPrivate.h"
#include "Components/Platform/Dialogs/RichEditPrivate.h"

#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace PlatDlg {

namespace {

// Keeps the text and one RichFormat per character side by side, and measures them into a list of
// lines that the caret, hit testing, scrolling and painting all read. richEditProc sends keys,
// mouse and messages to helpers. Edits of the selection go through replaceRichSelection: it takes
// an undo snapshot, changes text and formats together, then calls contentChanged to lay out,
// scroll, repaint and notify. The selection lies between anchor and caret, which can stand in
// either order, so code takes their minimum and maximum. Lines hold indices into the text and must
// be rebuilt before use once the text has changed.
constexpr LONG kRichMargin = 2;
constexpr size_t kUndoDepth = 100;

// A full copy of text, formats and selection, so undo just puts it back; the price is a whole copy
// of the content for each step.
struct RichSnapshot {
    RichContent content;
    size_t anchor = 0;
    size_t caret = 0;
};

// A stretch of one line drawn with one font.
struct RichPiece {
    // Start and end are text indices with end excluded. x includes the left margin but not the
    // scroll offset.
    size_t start = 0;
    size_t end = 0;
    LONG x = 0;
    LONG width = 0;
    LONG ascent = 0;
};

// One visual line. Its top is measured from the start of the text, before scrolling, and even an
// empty line gets one piece, so that it has a height and a place for the caret.
struct RichLine {
    size_t start = 0;
    size_t end = 0; ///< before its "\r", or where the line wraps
    /// Wrapped: the next line goes on at `end` with no "\r" between, so a
    /// caret at `end` belongs to the next line.
    bool soft = false;
    LONG top = 0;
    LONG height = 0;
    LONG ascent = 0;
    std::vector<RichPiece> pieces;
};

// State of one control. It owns the fonts it has created and deletes them with itself.
struct RichEdit : ControlState {
    ~RichEdit() override {
        for (auto& [key, font] : fonts)
            DeleteObject(font);
    }
    // Text and formats must stay the same length, since one index is used for both.
    RichContent content;
    RichFormat insertion; ///< what typing at an empty selection takes
    // The fixed end of the selection; the caret is the end that moves when a selection is
    // extended.
    size_t anchor = 0;
    size_t caret = 0;
    DWORD eventMask = 0;
    bool focused = false;
    bool tracking = false;
    LONG scrollX = 0;
    LONG scrollY = 0;
    std::vector<RichSnapshot> undo;
    // Keyed by face, size in twips and effects. Colour is left out because it is set on the device
    // context when drawing.
    std::map<std::tuple<std::u16string, LONG, DWORD>, HFONT> fonts;
    // Derived from content by richLayout; the indices inside go stale with any change of the text.
    std::vector<RichLine> lines;
};

DWORD richStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

// Finds or creates the font for a format. The cache keeps ownership, so callers select the font
// but do not delete it.
HFONT fontFor(RichEdit& e, const RichFormat& f) {
    const DWORD effects = f.effects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
    auto key = std::make_tuple(f.face, f.twips, effects);
    auto it = e.fonts.find(key);
    if (it != e.fonts.end())
        return it->second;
    // There are 1440 twips to the inch, so 15 to a pixel: 240 twips give (240 + 7) / 15 = 16
    // pixels. The negative sign asks for character height instead of cell height.
    LOGFONTW lf;
    // Twips to pixels at 96 dots per inch.
    lf.lfHeight = -std::max<LONG>(1, (f.twips + 7) / 15);
    lf.lfWeight = (effects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (effects & CFE_ITALIC) ? 1 : 0;
    lf.lfUnderline = (effects & CFE_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (effects & CFE_STRIKEOUT) ? 1 : 0;
    // A longer face name is cut to leave room for the terminator.
    const size_t n = std::min<size_t>(f.face.size(), LF_FACESIZE - 1);
    std::copy(f.face.begin(), f.face.begin() + static_cast<ptrdiff_t>(n), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    e.fonts[key] = font;
    return font;
}

// Whether the control wraps its lines to its width: a multi-line control
// that has no horizontal scroll bar to reach past it.
bool richWraps(HWND window) {
    const DWORD style = richStyle(window);
    return (style & ES_MULTILINE) && !(style & WS_HSCROLL);
}

// Lines and pieces measured with the characters' fonts; an empty line has
// the height of the format typing would take there. A wrapping control
// breaks a line after the last blank that fits in its width, or, for a word
// longer than the width, after the last character that fits (at least one).
void richLayout(HWND window, RichEdit& e) {
    e.lines.clear();
    HDC dc = GetDC(window);
    const std::u16string& text = e.content.text;
    RECT client;
    GetClientRect(window, &client);
    // Zero or less switches wrapping off in wrapEnd, which covers both a control that does not
    // wrap and one narrower than its margins.
    const LONG room = richWraps(window) ? client.right - client.left - 2 * kRichMargin : 0;
    // Text is measured in runs of equal format, because one call of GetTextExtentPoint32W knows
    // only the font selected at that moment.
    auto widthOf = [&](size_t a, size_t b) {
        LONG w = 0;
        for (size_t i = a; i < b;) {
            size_t j = i + 1;
            while (j < b && e.content.formats[j] == e.content.formats[i])
                ++j;
            HGDIOBJ old = SelectObject(dc, fontFor(e, e.content.formats[i]));
            SIZE size{0, 0};
            GetTextExtentPoint32W(dc, text.data() + i, static_cast<int>(j - i), &size);
            SelectObject(dc, old);
            w += size.cx;
            i = j;
        }
        return w;
    };
    // Where the visual line starting at `from` ends within [from, end).
    auto wrapEnd = [&](size_t from, size_t end) {
        if (room <= 0 || widthOf(from, end) <= room)
            return end;
        // The most characters that fit, at least one: widths only grow with
        // the characters taken, so a halving search finds it.
        size_t fits = from + 1, over = end;
        while (over - fits > 1) {
            const size_t mid = fits + (over - fits) / 2;
            if (widthOf(from, mid) <= room)
                fits = mid;
            else
                over = mid;
        }
        // The blank stays on the line it ends, so the next line starts with the word.
        for (size_t at = fits; at > from; --at)
            if (text[at - 1] == u' ' || text[at - 1] == u'\t')
                return at;
        return fits;
    };
    LONG top = 0;
    size_t start = 0;
    for (;;) {
        size_t hardEnd = text.find(u'\r', start);
        if (hardEnd == std::u16string::npos)
            hardEnd = text.size();
        size_t end = wrapEnd(start, hardEnd);
        RichLine line;
        line.start = start;
        line.end = end;
        line.soft = end < hardEnd;
        line.top = top;
        LONG descent = 0;
        LONG x = kRichMargin;
        // Adds one piece and raises the line's ascent and descent to the largest met so far, which
        // lets pieces of different sizes share a baseline.
        auto measureWith = [&](const RichFormat& f, size_t a, size_t b) {
            HGDIOBJ old = SelectObject(dc, fontFor(e, f));
            TEXTMETRICW tm;
            GetTextMetricsW(dc, &tm);
            SIZE size{0, 0};
            if (b > a)
                GetTextExtentPoint32W(dc, text.data() + a, static_cast<int>(b - a), &size);
            SelectObject(dc, old);
            line.ascent = std::max(line.ascent, tm.tmAscent);
            descent = std::max(descent, tm.tmDescent);
            line.pieces.push_back(RichPiece{a, b, x, size.cx, tm.tmAscent});
            x += size.cx;
        };
        // An empty line takes the format of the character before it, the "\r" that ended the
        // previous line; at the start of the text it takes the insertion format.
        if (start == end) {
            const RichFormat& f = start > 0 ? e.content.formats[start - 1] : e.insertion;
            measureWith(f, start, start);
        }
        for (size_t a = start; a < end;) {
            size_t b = a + 1;
            while (b < end && e.content.formats[b] == e.content.formats[a])
                ++b;
            measureWith(e.content.formats[a], a, b);
            a = b;
        }
        // At least one pixel high, so each following line starts further down.
        line.height = std::max<LONG>(1, line.ascent + descent);
        top += line.height;
        e.lines.push_back(std::move(line));
        // A wrapped line goes on at the same index, because no character lies between the two
        // lines.
        if (end < hardEnd) {
            start = end;
            continue;
        }
        if (end >= text.size())
            break;
        start = end + 1;
    }
    ReleaseDC(window, dc);
}

// The line a caret position belongs to. With "hello " wrapped before "world", position 6 is the
// end of the first line but counts as the second; a position past the text counts as the last
// line.
size_t lineIndexOf(const RichEdit& e, size_t at) {
    for (size_t i = 0; i < e.lines.size(); ++i)
        if (at < e.lines[i].end || (at == e.lines[i].end && !e.lines[i].soft))
            return i;
    return e.lines.empty() ? 0 : e.lines.size() - 1;
}

// The x of the boundary before character `at` of its line.
LONG xOf(HWND window, RichEdit& e, size_t at) {
    // Reads the line without a check for an empty list, so a layout must have run before.
    const RichLine& line = e.lines[lineIndexOf(e, at)];
    for (const RichPiece& p : line.pieces) {
        if (at > p.end)
            continue;
        if (at <= p.start)
            return p.x;
        // Inside a piece, the text from its start to the position is measured again with the
        // piece's font. At the border of two pieces the left one answers.
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, fontFor(e, e.content.formats[p.start]));
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, e.content.text.data() + p.start, static_cast<int>(at - p.start),
                              &size);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        return p.x + size.cx;
    }
    return line.pieces.empty() ? kRichMargin : line.pieces.back().x + line.pieces.back().width;
}

// The character boundary nearest to a point of the client area.
size_t richHit(HWND window, RichEdit& e, POINT p) {
    // Finds the line by height first, then the nearest stop within it. A point above the text
    // falls on the first line and one below it on the last.
    const LONG y = p.y + e.scrollY;
    size_t li = 0;
    while (li + 1 < e.lines.size() && y >= e.lines[li].top + e.lines[li].height)
        ++li;
    const RichLine& line = e.lines[li];
    const LONG x = p.x + e.scrollX;
    size_t best = line.start;
    LONG bestDistance = std::abs(xOf(window, e, line.start) - x);
    // A wrapped line's own last stop is before its last character: its end
    // is where the next line starts.
    const size_t last = line.soft ? line.end - 1 : line.end;
    for (size_t at = line.start + 1; at <= last; ++at) {
        const LONG d = std::abs(xOf(window, e, at) - x);
        // Strictly less, so of two stops equally near the earlier one wins.
        if (d < bestDistance) {
            best = at;
            bestDistance = d;
        }
    }
    return best;
}

// Moves the view only as far as the caret needs. It reads the laid out lines, so after a change of
// text richLayout has to come first.
void scrollToCaret(HWND window, RichEdit& e) {
    RECT client;
    GetClientRect(window, &client);
    const RichLine& line = e.lines[lineIndexOf(e, e.caret)];
    const LONG x = xOf(window, e, e.caret);
    const LONG width = client.right - client.left;
    const LONG height = client.bottom - client.top;
    // Sideways it goes a quarter of the width further, to avoid scrolling at each key. With width
    // 200 and the caret at 260, scrollX becomes 260 - 200 + 50 = 110, which puts the caret at 150.
    if (x - e.scrollX > width - kRichMargin)
        e.scrollX = x - width + width / 4;
    if (x - e.scrollX < kRichMargin)
        e.scrollX = std::max<LONG>(0, x - width / 4);
    if (line.top < e.scrollY)
        e.scrollY = line.top;
    else if (line.top + line.height > e.scrollY + height)
        e.scrollY = line.top + line.height - height;
    e.scrollX = std::max<LONG>(0, e.scrollX);
    e.scrollY = std::max<LONG>(0, e.scrollY);
}

// Tells the parent about the selection, but only if it asked for that through the event mask. The
// block lives on the stack, which is enough because the message is sent and not posted.
void notifySelection(HWND window, const RichEdit& e) {
    if (!(e.eventMask & ENM_SELCHANGE))
        return;
    SELCHANGE change;
    change.nmhdr.hwndFrom = window;
    change.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
    change.nmhdr.code = EN_SELCHANGE;
    change.chrg.cpMin = static_cast<LONG>(std::min(e.anchor, e.caret));
    change.chrg.cpMax = static_cast<LONG>(std::max(e.anchor, e.caret));
    change.seltyp = change.chrg.cpMin == change.chrg.cpMax ? 0 : 1;
    SendMessageW(GetParent(window), WM_NOTIFY, change.nmhdr.idFrom,
                 reinterpret_cast<LPARAM>(&change));
}

// After the caret moved: typing takes the format of the character before
// it (the first character's at the start).
void followCaretFormat(RichEdit& e) {
    // A real selection leaves the insertion format alone, and so does an empty text, which has no
    // character to take one from.
    if (e.anchor != e.caret || e.content.text.empty())
        return;
    e.insertion = e.content.formats[e.caret > 0 ? e.caret - 1 : 0];
}

// Sets the selection, with both ends limited to the text. The parent is notified even when neither
// end moved, unless notify is false.
void richSelect(HWND window, RichEdit& e, size_t anchor, size_t caret, bool notify = true) {
    const size_t n = e.content.text.size();
    anchor = std::min(anchor, n);
    caret = std::min(caret, n);
    const bool moved = anchor != e.anchor || caret != e.caret;
    e.anchor = anchor;
    e.caret = caret;
    // Only after a move, so that a format chosen at an empty selection survives a call that leaves
    // the caret in place.
    if (moved)
        followCaretFormat(e);
    scrollToCaret(window, e);
    InvalidateRect(window, nullptr, FALSE);
    if (notify)
        notifySelection(window, e);
}

// Must run before the change it is to undo. At 100 snapshots the oldest one is dropped.
void remember(RichEdit& e) {
    if (e.undo.size() >= kUndoDepth)
        e.undo.erase(e.undo.begin());
    e.undo.push_back(RichSnapshot{e.content, e.anchor, e.caret});
}

// The common end of an edit. Layout comes first because scrolling reads the new lines; the parent
// hears of the change before the selection.
void contentChanged(HWND window, RichEdit& e) {
    richLayout(window, e);
    scrollToCaret(window, e);
    InvalidateRect(window, nullptr, FALSE);
    if (e.eventMask & ENM_CHANGE)
        notifyParent(window, EN_CHANGE);
    notifySelection(window, e);
}

// Replaces the selection, or inserts at the caret when it is empty. Typing, pasting, cutting and
// deleting all end here.
void replaceRichSelection(HWND window, RichEdit& e, const std::u16string& insert) {
    const size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
    // Nothing to insert and nothing to remove leaves no undo step and sends no notification.
    if (insert.empty() && a == b)
        return;
    remember(e);
    // New text takes the format of the first character it replaces, or the insertion format at an
    // empty selection.
    const RichFormat format = a == b ? e.insertion : e.content.formats[a];
    // Text and formats are changed over the same range to stay equally long. Replacing 1 to 3 of
    // "abcd" with "X" gives "aXd" and puts the caret at 2.
    e.content.text.replace(a, b - a, insert);
    e.content.formats.erase(e.content.formats.begin() + static_cast<ptrdiff_t>(a),
                            e.content.formats.begin() + static_cast<ptrdiff_t>(b));
    e.content.formats.insert(e.content.formats.begin() + static_cast<ptrdiff_t>(a), insert.size(),
                             format);
    e.anchor = e.caret = a + insert.size();
    // Typing goes on in the same format, also after a plain deletion.
    e.insertion = format;
    contentChanged(window, e);
}

// An empty selection returns before the clipboard is opened, so its present content is kept.
void copyRichSelection(HWND window, const RichEdit& e) {
    const size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
    if (a == b || !OpenClipboard(window))
        return;
    EmptyClipboard();
    std::u16string text;
    for (size_t i = a; i < b; ++i) {
        text.push_back(e.content.text[i]);
        // Paragraph ends become "\r\n" for other programs: "a\rb" is copied as four units and a
        // terminator.
        if (e.content.text[i] == u'\r')
            text.push_back(u'\n');
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    if (auto* p = static_cast<char16_t*>(GlobalLock(block))) {
        std::copy(text.begin(), text.end(), p);
        p[text.size()] = 0;
        GlobalUnlock(block);
        // Once SetClipboardData succeeds the clipboard owns the block, so it is freed here only on
        // failure.
        if (!SetClipboardData(CF_UNICODETEXT, block))
            GlobalFree(block);
    } else if (block) {
        GlobalFree(block);
    }
    CloseClipboard();
}

// The clipboard's text with its line ends as paragraph ends.
std::u16string richClipboardText(HWND window) {
    std::u16string text;
    if (!OpenClipboard(window))
        return text;
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    if (auto* p = static_cast<const char16_t*>(GlobalLock(block))) {
        // The block's size limits the loop as well, in case the text has no terminator.
        const size_t units = GlobalSize(block) / sizeof(char16_t);
        for (size_t i = 0; i < units && p[i]; ++i) {
            // The "\n" of a "\r\n" pair is dropped and a lone "\n" becomes "\r", so each line end
            // gives one paragraph end.
            if (p[i] == u'\n' && i > 0 && p[i - 1] == u'\r')
                continue;
            text.push_back(p[i] == u'\n' ? u'\r' : p[i]);
        }
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

// Works out where a navigation key takes the caret and hands it to richSelect. Shift keeps the
// anchor and so extends the selection; otherwise the anchor follows the caret. Other keys return
// without effect.
void richKeyDown(HWND window, RichEdit& e, WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const size_t n = e.content.text.size();
    size_t caret = e.caret;
    switch (key) {
    case VK_LEFT:
        // Without Shift, Left on a selection goes to its lower end instead of moving by a
        // character; Right does the same with the upper end.
        caret = !shift && e.anchor != e.caret ? std::min(e.anchor, e.caret)
                                              : (caret > 0 ? caret - 1 : 0);
        break;
    case VK_RIGHT:
        caret =
            !shift && e.anchor != e.caret ? std::max(e.anchor, e.caret) : std::min(n, caret + 1);
        break;
    case VK_HOME:
        caret = e.lines[lineIndexOf(e, caret)].start;
        break;
    case VK_END: {
        const RichLine& line = e.lines[lineIndexOf(e, caret)];
        // On a wrapped line the position at its end already belongs to the next line, so End stops
        // one character earlier.
        caret = line.soft ? line.end - 1 : line.end;
        break;
    }
    case VK_UP:
    case VK_DOWN: {
        const size_t li = lineIndexOf(e, caret);
        // On the first or last line the caret stays where it is, but without Shift the selection
        // still collapses to it.
        if ((key == VK_UP && li == 0) || (key == VK_DOWN && li + 1 >= e.lines.size()))
            break;
        const RichLine& target = e.lines[key == VK_UP ? li - 1 : li + 1];
        // The caret's x and the target line's top are turned into a client point because richHit
        // adds the scroll offsets back.
        POINT p{xOf(window, e, caret) - e.scrollX, target.top - e.scrollY};
        caret = richHit(window, e, p);
        break;
    }
    case VK_DELETE:
        if (e.anchor == e.caret) {
            if (e.caret >= n)
                return;
            // Selects the next character so that the shared replacement removes it. The snapshot
            // is taken after this, so undo brings the character back selected.
            e.caret = e.caret + 1;
        }
        replaceRichSelection(window, e, u"");
        return;
    default:
        return;
    }
    richSelect(window, e, shift ? e.anchor : caret, caret);
}

// Handles characters, including the control codes that Ctrl with a letter produces.
void richCharacter(HWND window, RichEdit& e, char16_t c) {
    switch (c) {
    case 1: // Ctrl+A
        richSelect(window, e, 0, e.content.text.size());
        return;
    case 3: // Ctrl+C
        copyRichSelection(window, e);
        return;
    case 22: // Ctrl+V
        replaceRichSelection(window, e, richClipboardText(window));
        return;
    case 24: // Ctrl+X
        copyRichSelection(window, e);
        replaceRichSelection(window, e, u"");
        return;
    case 26: // Ctrl+Z
        if (!e.undo.empty()) {
            // The state being left is not saved, so an undo cannot be undone.
            e.content = e.undo.back().content;
            e.anchor = e.undo.back().anchor;
            e.caret = e.undo.back().caret;
            e.undo.pop_back();
            contentChanged(window, e);
        }
        return;
    case 8: // Backspace
        if (e.anchor == e.caret) {
            if (e.caret == 0)
                return;
            // Selects the character before the caret for the replacement below, as Delete does
            // with the one after it.
            e.caret = e.caret - 1;
        }
        replaceRichSelection(window, e, u"");
        return;
    case u'\r':
        // Without ES_WANTRETURN the key changes nothing here.
        if (richStyle(window) & ES_WANTRETURN)
            replaceRichSelection(window, e, u"\r");
        return;
    default:
        break;
    }
    // Remaining control codes are dropped, except Tab, which is inserted as text.
    if (c < u' ' && c != u'\t')
        return;
    replaceRichSelection(window, e, std::u16string(1, c));
}

// Draws the visible lines piece by piece, then the selection over them and the caret.
void richPaint(HWND window, HDC dc, RichEdit& e) {
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = controlColors(window, dc, WM_CTLCOLOREDIT);
    FillRect(dc, &client, brush);
    if (e.lines.empty())
        richLayout(window, e);
    SetBkMode(dc, TRANSPARENT);
    const size_t selA = std::min(e.anchor, e.caret), selB = std::max(e.anchor, e.caret);
    const bool showSelection = e.focused || (richStyle(window) & ES_NOHIDESEL);
    for (const RichLine& line : e.lines) {
        const LONG top = line.top - e.scrollY;
        // Lines are ordered from top to bottom, so the first one below the client area ends the
        // work.
        if (top >= client.bottom)
            break;
        if (top + line.height <= 0)
            continue;
        for (const RichPiece& p : line.pieces) {
            // The piece of an empty line only supplies its height and caret position.
            if (p.end <= p.start)
                continue;
            const RichFormat& f = e.content.formats[p.start];
            HGDIOBJ old = SelectObject(dc, fontFor(e, f));
            const LONG x = p.x - e.scrollX;
            // Puts the pieces on a common baseline: in a line with ascent 20, a piece with ascent
            // 12 is drawn 8 pixels lower.
            const LONG y = top + line.ascent - p.ascent;
            SetTextColor(dc, f.color);
            TextOutW(dc, x, y, e.content.text.data() + p.start, static_cast<int>(p.end - p.start));
            // The selected part of this piece. It is drawn a second time over the normal text, on
            // the highlight colour.
            const size_t a = std::max(selA, p.start), b = std::min(selB, p.end);
            if (showSelection && a < b) {
                const LONG xa = xOf(window, e, a) - e.scrollX;
                const LONG xb = xOf(window, e, b) - e.scrollX;
                RECT sel{xa, top, xb, top + line.height};
                fillColor(dc, sel, COLOR_HIGHLIGHT);
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                TextOutW(dc, xa, y, e.content.text.data() + a, static_cast<int>(b - a));
            }
            SelectObject(dc, old);
        }
        // The caret shows only with the focus and an empty selection. The line's index comes from
        // its place in the vector, and lineIndexOf decides between two lines that meet at a wrap.
        if (e.focused && selA == selB &&
            lineIndexOf(e, e.caret) == static_cast<size_t>(&line - e.lines.data())) {
            const LONG xc = xOf(window, e, e.caret) - e.scrollX;
            RECT caret{xc, top, xc + 1, top + line.height};
            HBRUSH caretBrush = CreateSolidBrush(RGB(0, 0, 0));
            FillRect(dc, &caret, caretBrush);
            DeleteObject(caretBrush);
        }
    }
}

// Fills in the values but not dwMask, which the caller sets to say which of them count.
void fillCharFormat(const RichFormat& f, CHARFORMATW* cf) {
    cf->dwEffects = f.effects;
    cf->yHeight = f.twips;
    cf->yOffset = 0;
    cf->crTextColor = f.color;
    cf->bCharSet = f.charSet;
    cf->bPitchAndFamily = 0;
    // At most 31 units are copied into the cleared array, which leaves a terminator after a long
    // name.
    const size_t n = std::min<size_t>(f.face.size(), 31);
    std::fill(std::begin(cf->szFaceName), std::end(cf->szFaceName), u'\0');
    std::copy(f.face.begin(), f.face.begin() + static_cast<ptrdiff_t>(n), cf->szFaceName);
}

// The format of the selection: the mask leaves out what differs between
// its characters.
void getCharFormat(const RichEdit& e, WPARAM which, CHARFORMATW* cf) {
    const size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
    // Without SCF_SELECTION, or with nothing selected, the answer is the format that typing would
    // take.
    if (!(which & SCF_SELECTION) || a == b) {
        fillCharFormat(e.insertion, cf);
        cf->dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_FACE | CFM_COLOR |
                     CFM_SIZE | CFM_CHARSET;
        return;
    }
    const RichFormat& first = e.content.formats[a];
    fillCharFormat(first, cf);
    DWORD mask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_FACE | CFM_COLOR |
                 CFM_SIZE | CFM_CHARSET;
    for (size_t i = a + 1; i < b; ++i) {
        const RichFormat& f = e.content.formats[i];
        // The XOR leaves the effect bits that differ, and the mask uses the same bits for the same
        // effects. Bold (1) against bold italic (3) gives 2, which removes italic from the mask.
        mask &= ~((f.effects ^ first.effects) & 0xF);
        if (f.face != first.face)
            mask &= ~CFM_FACE;
        if (f.color != first.color)
            mask &= ~CFM_COLOR;
        if (f.twips != first.twips)
            mask &= ~CFM_SIZE;
        if (f.charSet != first.charSet)
            mask &= ~CFM_CHARSET;
    }
    // An effect that is mixed reads as off.
    cf->dwEffects &= mask | ~DWORD(0xF);
    cf->dwMask = mask;
}

// Changes only the attributes named in the mask and leaves the others as they are.
void applyCharFormat(const CHARFORMATW& cf, RichFormat& f) {
    const DWORD effectBits = cf.dwMask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT);
    // Setting italic on a bold character keeps it bold, because only the masked bits are replaced.
    f.effects = (f.effects & ~effectBits) | (cf.dwEffects & effectBits);
    if (cf.dwMask & CFM_FACE) {
        const WCHAR* end = std::find(std::begin(cf.szFaceName), std::end(cf.szFaceName), u'\0');
        f.face.assign(cf.szFaceName, end);
    }
    // A size of zero or less is ignored even when the mask names it.
    if ((cf.dwMask & CFM_SIZE) && cf.yHeight > 0)
        f.twips = cf.yHeight;
    // An automatic colour is turned into the present window text colour here and does not follow
    // later changes of it.
    if (cf.dwMask & CFM_COLOR)
        f.color = (cf.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : cf.crTextColor;
    if (cf.dwMask & CFM_CHARSET)
        f.charSet = cf.bCharSet;
}

LRESULT setCharFormat(HWND window, RichEdit& e, WPARAM which, const CHARFORMATW* cf) {
    if (!cf || cf->cbSize != sizeof(CHARFORMATW))
        return 0;
    const size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
    if ((which & SCF_SELECTION) && a == b) {
        // With nothing selected only the next typing is affected, so there is no undo step and no
        // change notification. Layout still runs, because an empty first line takes its height
        // from this format.
        applyCharFormat(*cf, e.insertion);
        richLayout(window, e);
        InvalidateRect(window, nullptr, FALSE);
        return 1;
    }
    remember(e);
    const size_t from = (which & SCF_SELECTION) ? a : 0;
    const size_t to = (which & SCF_SELECTION) ? b : e.content.text.size();
    for (size_t i = from; i < to; ++i)
        applyCharFormat(*cf, e.content.formats[i]);
    // Formatting the whole text includes what is typed next.
    if (!(which & SCF_SELECTION))
        applyCharFormat(*cf, e.insertion);
    richLayout(window, e);
    scrollToCaret(window, e);
    InvalidateRect(window, nullptr, FALSE);
    if (e.eventMask & ENM_CHANGE)
        notifyParent(window, EN_CHANGE);
    return 1;
}

LRESULT streamIn(HWND window, RichEdit& e, WPARAM format, EDITSTREAM* stream) {
    if (!stream || !stream->pfnCallback)
        return 0;
    std::string bytes;
    BYTE buffer[4096];
    // Collects the data until the callback reports an error or delivers nothing. An error stays in
    // dwError for the caller, and what arrived before it is still used.
    for (;;) {
        LONG got = 0;
        stream->dwError =
            stream->pfnCallback(stream->dwCookie, buffer, static_cast<LONG>(sizeof buffer), &got);
        if (stream->dwError || got <= 0)
            break;
        bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got));
    }
    RichContent read;
    if (format & SF_RTF) {
        // Unreadable rich text returns before the snapshot, so the content and the undo list stay
        // as they were.
        if (!contentFromRichText(bytes, e.insertion, &read))
            return 0;
    } else {
        for (char16_t c : platToUtf16(bytes))
            if (c != u'\n' || read.text.empty() || read.text.back() != u'\r')
                read.text.push_back(c == u'\n' ? u'\r' : c);
        read.formats.assign(read.text.size(), e.insertion);
    }
    remember(e);
    const size_t count = read.text.size();
    // With SFF_SELECTION the new content replaces the selection and the caret goes behind it;
    // otherwise it replaces everything, and selection and scrolling return to the start.
    if (format & SFF_SELECTION) {
        const size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
        e.content.text.replace(a, b - a, read.text);
        e.content.formats.erase(e.content.formats.begin() + static_cast<ptrdiff_t>(a),
                                e.content.formats.begin() + static_cast<ptrdiff_t>(b));
        e.content.formats.insert(e.content.formats.begin() + static_cast<ptrdiff_t>(a),
                                 read.formats.begin(), read.formats.end());
        e.anchor = e.caret = a + count;
    } else {
        e.content = std::move(read);
        e.anchor = e.caret = 0;
        e.scrollX = e.scrollY = 0;
    }
    // Comes before contentChanged because the layout may use the insertion format for an empty
    // first line.
    followCaretFormat(e);
    contentChanged(window, e);
    // The answer counts characters taken into the text, not bytes read.
    return static_cast<LRESULT>(count);
}

LRESULT streamOut(const RichEdit& e, WPARAM format, EDITSTREAM* stream) {
    if (!stream || !stream->pfnCallback)
        return 0;
    std::string bytes;
    if (format & SF_RTF) {
        bytes = richTextFromContent(e.content);
    } else {
        // Plain text goes out as UTF-8 with "\r\n" line ends.
        std::u16string text;
        for (char16_t c : e.content.text) {
            text.push_back(c);
            if (c == u'\r')
                text.push_back(u'\n');
        }
        bytes = platToUtf8(text);
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        // The callback may take less than it is offered; the next chunk starts after what it took.
        // If it takes all, 10000 bytes go out as 4096, 4096 and 1808, and the answer is the number
        // of bytes sent.
        const LONG chunk = static_cast<LONG>(std::min<size_t>(4096, bytes.size() - sent));
        LONG taken = 0;
        stream->dwError = stream->pfnCallback(
            stream->dwCookie, reinterpret_cast<BYTE*>(bytes.data() + sent), chunk, &taken);
        if (stream->dwError || taken <= 0)
            break;
        sent += static_cast<size_t>(taken);
    }
    return static_cast<LRESULT>(sent);
}

} // namespace

// The window procedure. controlHead supplies the control's state, and the function passed to it
// builds that state from the creation data.
LRESULT richEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    auto* e = controlHead<RichEdit>(
        window, message, wParam, lParam, &result, [](const CREATESTRUCTW* cs) -> ControlState* {
            auto* state = new RichEdit;
            state->insertion.color = GetSysColor(COLOR_WINDOWTEXT);
            if (cs && cs->lpszName) {
                state->content.text = cs->lpszName;
                // Gives the initial text one format per character, which layout and painting rely
                // on.
                state->content.formats.assign(state->content.text.size(), state->insertion);
            }
            return state;
        });
    if (!e)
        return result;
    switch (message) {
    // The width decides where lines wrap, so a new size needs a new layout.
    case WM_CREATE:
    case WM_SIZE:
        richLayout(window, *e);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (richStyle(window) & ES_WANTRETURN) {
            code |= DLGC_WANTALLKEYS;
            // Enter makes a new line, but Escape still cancels the dialog and
            // Tab still moves on, as in a plain edit box: taking them too
            // left a dialog with the box focused no key to close it by.
            auto* msg = reinterpret_cast<const MSG*>(lParam);
            if (msg && msg->message == WM_KEYDOWN &&
                (msg->wParam == VK_ESCAPE || msg->wParam == VK_TAB))
                code &= ~DLGC_WANTALLKEYS;
        }
        return code;
    }
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        e->content.text = text ? std::u16string(text) : std::u16string();
        // The whole new text takes the current insertion format.
        e->content.formats.assign(e->content.text.size(), e->insertion);
        e->anchor = e->caret = 0;
        // Earlier snapshots belong to the replaced text, so setting the text cannot be undone.
        e->undo.clear();
        contentChanged(window, *e);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // wParam counts the terminator: a buffer of 5 gets "abcd" from "abcdef", and the answer is
        // 4.
        const size_t n = std::min<size_t>(e->content.text.size(), wParam - 1);
        std::copy(e->content.text.begin(), e->content.text.begin() + static_cast<ptrdiff_t>(n),
                  buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(e->content.text.size());
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintControl(window, message, wParam, [&](HDC dc) { richPaint(window, dc, *e); });
    case WM_SETFOCUS:
        e->focused = true;
        // Focus decides whether the caret is drawn and whether the selection shows, so both focus
        // messages repaint.
        InvalidateRect(window, nullptr, FALSE);
        notifyParent(window, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e->focused = false;
        InvalidateRect(window, nullptr, FALSE);
        notifyParent(window, EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        richKeyDown(window, *e, wParam);
        return 0;
    case WM_CHAR:
        richCharacter(window, *e, static_cast<char16_t>(wParam));
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(window);
        // Capture keeps the mouse messages coming while a drag goes on outside the window.
        SetCapture(window);
        e->tracking = true;
        const size_t at = richHit(window, *e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        richSelect(window, *e, (wParam & MK_SHIFT) ? e->anchor : at, at);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e->tracking)
            richSelect(window, *e, e->anchor,
                       richHit(window, *e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    case WM_LBUTTONUP:
        if (e->tracking) {
            // Cleared first, because ReleaseCapture itself leads to WM_CAPTURECHANGED.
            e->tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken by another window ends the drag, so later moves do not change the
        // selection.
        e->tracking = false;
        return 0;
    case EM_GETSEL: {
        const DWORD a = static_cast<DWORD>(std::min(e->anchor, e->caret));
        const DWORD b = static_cast<DWORD>(std::max(e->anchor, e->caret));
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = a;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = b;
        // Holds 16 bits for each end, so longer texts need the values written through the two
        // pointers.
        return static_cast<LRESULT>(MAKELONG(a, b));
    }
    case EM_SETSEL:
    case EM_EXSETSEL: {
        LONG a = static_cast<LONG>(wParam), b = static_cast<LONG>(lParam);
        if (message == EM_EXSETSEL) {
            const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
            if (!range)
                return 0;
            a = range->cpMin;
            b = range->cpMax;
        }
        const LONG n = static_cast<LONG>(e->content.text.size());
        // 0 and -1 select everything. Any other negative start puts the caret at the end, and a
        // negative end means the end of the text: 3 and -1 in ten characters select 3 to 10.
        if (a == 0 && b == -1) {
            b = n;
        } else if (a < 0) {
            a = b = n; // no selection: the caret goes to the end
        }
        if (b < 0)
            b = n;
        richSelect(window, *e, static_cast<size_t>(a), static_cast<size_t>(b));
        return static_cast<LRESULT>(std::max(e->anchor, e->caret));
    }
    case EM_EXGETSEL:
        if (auto* range = reinterpret_cast<CHARRANGE*>(lParam)) {
            range->cpMin = static_cast<LONG>(std::min(e->anchor, e->caret));
            range->cpMax = static_cast<LONG>(std::max(e->anchor, e->caret));
        }
        return 0;
    case EM_REPLACESEL:
        // A null pointer counts as empty text, which deletes the selection.
        replaceRichSelection(window, *e,
                             lParam ? std::u16string(reinterpret_cast<const char16_t*>(lParam))
                                    : std::u16string());
        return 0;
    case EM_GETEVENTMASK:
        return static_cast<LRESULT>(e->eventMask);
    case EM_SETEVENTMASK: {
        const DWORD old = e->eventMask;
        e->eventMask = static_cast<DWORD>(lParam);
        return static_cast<LRESULT>(old);
    }
    case EM_GETCHARFORMAT: {
        auto* cf = reinterpret_cast<CHARFORMATW*>(lParam);
        if (!cf || cf->cbSize != sizeof(CHARFORMATW))
            return 0;
        getCharFormat(*e, wParam, cf);
        return static_cast<LRESULT>(cf->dwMask);
    }
    case EM_SETCHARFORMAT:
        return setCharFormat(window, *e, wParam, reinterpret_cast<const CHARFORMATW*>(lParam));
    case EM_STREAMIN:
        return streamIn(window, *e, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMOUT:
        return streamOut(*e, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case WM_CUT:
        // Copying comes first, since the replacement removes the text it reads.
        copyRichSelection(window, *e);
        replaceRichSelection(window, *e, u"");
        return 0;
    case WM_COPY:
        copyRichSelection(window, *e);
        return 0;
    case WM_PASTE:
        replaceRichSelection(window, *e, richClipboardText(window));
        return 0;
    case WM_CLEAR:
        replaceRichSelection(window, *e, u"");
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace PlatDlg
