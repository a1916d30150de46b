// The "tooltips_class32" class: tips of tools (rectangles of windows, or
// whole windows with TTF_IDISHWND), shown below the pointer once it has
// rested on a tool for the initial delay and hidden when it leaves, a
// button is pressed or the auto-pop delay passes. Tools with TTF_SUBCLASS
// see the pointer by themselves: the window core hands every input message
// its thread removes to relayInput. The same class draws the balloon tips
// of edit controls. A tool with TTF_TRACK is shown only on request
// (TTM_TRACKACTIVATE), at the position last given (TTM_TRACKPOSITION): with
// TTF_ABSOLUTE its top-left corner is exactly there, otherwise it sits below
// and right of it; its size comes from its text when it is activated.
#include "Components/Platform/Dialogs/DialogsPrivate.h"

#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowPrivate.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace PlatDlg {

namespace {

// Both timers belong to the tip's own window, and WM_TIMER tells them apart by wParam: the first
// shows the tip, the second hides it.
constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kAutoPopTimer = 2;
// Private message that turns a fresh tooltip window into a balloon. lParam points to a Balloon
// that needs to live only until the send returns.
constexpr UINT kShowBalloon = WM_USER + 0x200;
// Space between text and frame. Window sizes add 2 * kPadding + 2, where the extra 2 is the
// one-pixel frame on both sides: text 100 wide gives a window 110 wide. paint insets by kPadding +
// 1 to match.
constexpr LONG kPadding = 4;

// The window and the identifier together are a tool's key. With TTF_IDISHWND the identifier is
// itself a window handle, and that window is the whole tool.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    // In client coordinates of hwnd, right and bottom edges excluded. Not consulted for
    // TTF_IDISHWND tools.
    RECT rect;
    HINSTANCE hinst = nullptr;
    std::u16string text;
    LPARAM lParam = 0;
};

// State of one tooltip window. current and tracked are indices into tools, -1 for none, so
// whatever removes a tool must correct both.
struct Tooltip : ControlState {
    std::vector<Tool> tools;
    // Zero or less means no wrapping, except for balloons, which then wrap at 250 pixels.
    int maxWidth = -1;
    bool active = true;
    int current = -1;        ///< the tool under the pointer
    // Checked when the initial timer fires, and cleared only when the pointer passes to another
    // tool or to none.
    bool suppressed = false; ///< a button went down on the current tool
    // Shared by pointer tips, tracked tips and balloons, which all use the one window.
    bool shown = false;
    UINT initial = 500;
    UINT autoPop = 5000;
    // Replaces the initial delay when the pointer leaves a tool while a tip is showing and enters
    // another.
    UINT reshow = 100;
    HFONT font = nullptr;
    // Tracking tips.
    int tracked = -1; ///< the tracking tool shown, by index
    POINT trackAt;
    // Balloon tips.
    bool balloon = false;
    std::u16string title;
    int icon = TTI_NONE;
};

// What showBalloon hands over with kShowBalloon. The strings are copies, so the caller's
// EDITBALLOONTIP is no longer needed once it is filled.
struct Balloon {
    std::u16string title;
    std::u16string text;
    int icon = TTI_NONE;
    POINT anchor;
};

// Guards gTips, which holds the tooltip windows of all threads from WM_NCCREATE to WM_NCDESTROY.
// It does not guard the state of the tips themselves.
std::mutex gTipsMutex;
std::set<HWND> gTips;

bool sameTool(const Tool& t, HWND hwnd, UINT_PTR id) {
    return t.hwnd == hwnd && t.id == id;
}

// Tools of a record: its window and identifier, and for ADD and SET the
// rest of it. cbSize must cover the first version.
bool readTool(LPARAM lParam, Tool* out, bool full) {
    auto* ti = reinterpret_cast<const TOOLINFOW*>(lParam);
    // The upper bound rejects records longer than the TOOLINFOW known here. On failure *out is
    // left alone and the callers give up or treat the tool as not found.
    if (!ti || ti->cbSize < TTTOOLINFOW_V1_SIZE || ti->cbSize > sizeof(TOOLINFOW))
        return false;
    out->hwnd = ti->hwnd;
    out->id = ti->uId;
    if (!full)
        return true;
    out->flags = ti->uFlags;
    out->rect = ti->rect;
    out->hinst = ti->hinst;
    out->text.clear();
    // A resource identifier or the value -1 (text by callback) is not a pointer to characters and
    // must not be read as one. Such a tool keeps an empty text, and showCurrent shows nothing for
    // it.
    if (ti->lpszText && !IS_INTRESOURCE(ti->lpszText) &&
        ti->lpszText != reinterpret_cast<LPWSTR>(static_cast<intptr_t>(-1)))
        out->text = ti->lpszText;
    // lParam lies beyond the first version of the record, so it is read only if cbSize says the
    // caller's record reaches that far.
    out->lParam = ti->cbSize >= TTTOOLINFOW_V1_SIZE + sizeof(LPARAM) ? ti->lParam : 0;
    return true;
}

// The reverse of readTool. A null or too short record is left untouched.
void writeTool(const Tool& t, LPARAM lParam) {
    auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
    if (!ti || ti->cbSize < TTTOOLINFOW_V1_SIZE)
        return;
    ti->uFlags = t.flags;
    ti->hwnd = t.hwnd;
    ti->uId = t.id;
    ti->rect = t.rect;
    ti->hinst = t.hinst;
    // The caller's text buffer holds 80 units, as the control assumes.
    if (ti->lpszText && !IS_INTRESOURCE(ti->lpszText)) {
        // At most 79 units and the terminator: a text of 100 units is cut to 79 and the zero goes
        // to index 79.
        size_t n = std::min<size_t>(t.text.size(), 79);
        std::copy(t.text.begin(), t.text.begin() + static_cast<ptrdiff_t>(n), ti->lpszText);
        ti->lpszText[n] = 0;
    }
    // Written only if the caller's record has the field; otherwise this would store past its end.
    if (ti->cbSize >= TTTOOLINFOW_V1_SIZE + sizeof(LPARAM))
        ti->lParam = t.lParam;
}

// A linear search for the key. TTM_ADDTOOLW replaces a tool with the same key, so there is at most
// one match.
int find(const Tooltip& tip, HWND hwnd, UINT_PTR id) {
    for (size_t i = 0; i < tip.tools.size(); ++i)
        if (sameTool(tip.tools[i], hwnd, id))
            return static_cast<int>(i);
    return -1;
}

// The tool under a point of a window's client area.
int toolAt(const Tooltip& tip, HWND window, POINT p, bool subclassOnly) {
    // The first match in the order of adding wins where rectangles overlap.
    for (size_t i = 0; i < tip.tools.size(); ++i) {
        const Tool& t = tip.tools[i];
        // relayInput asks for subclassed tools only. An application that sends TTM_RELAYEVENT does
        // the relaying itself, so there the flag does not matter.
        if (subclassOnly && !(t.flags & TTF_SUBCLASS))
            continue;
        // For a whole window the point is ignored: it is enough that the message was meant for
        // that window.
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == window)
                return static_cast<int>(i);
        } else if (t.hwnd == window && p.x >= t.rect.left && p.x < t.rect.right &&
                   p.y >= t.rect.top && p.y < t.rect.bottom) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Also cancels a tip still waiting for its initial delay, and may be called when nothing is shown.
// It leaves current, tracked and suppressed as they are; callers change those when they need to.
void hide(HWND window, Tooltip& tip) {
    KillTimer(window, kInitialTimer);
    KillTimer(window, kAutoPopTimer);
    if (tip.shown) {
        tip.shown = false;
        ShowWindow(window, SW_HIDE);
    }
}

HFONT boldFont() {
    // Made once, on first use, and shared by the balloons from then on, so callers must not delete
    // it.
    static HFONT font = [] {
        LOGFONTW lf;
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
        lf.lfWeight = FW_BOLD;
        return CreateFontIndirectW(&lf);
    }();
    return font;
}

// The text box of the tip's text (and title), at most the maximum width.
SIZE measure(HWND window, const Tooltip& tip, const std::u16string& text, LONG* titleHeight) {
    HDC dc = GetDC(window);
    // paint picks its fonts by the same rule. The two must stay in step or the text will not fit
    // the window.
    HGDIOBJ old = SelectObject(dc, tip.font ? static_cast<HGDIOBJ>(tip.font)
                                            : GetStockObject(DEFAULT_GUI_FONT));
    UINT format = DT_CALCRECT | DT_NOPREFIX;
    // Without a limit the text is measured in a box 10000 wide with no word breaks. With a limit
    // of 250, longer lines wrap and the height grows instead.
    LONG limit = tip.maxWidth > 0 ? tip.maxWidth : 0;
    if (tip.balloon && limit <= 0)
        limit = 250;
    RECT r{0, 0, limit > 0 ? limit : 10000, 0};
    if (limit > 0)
        format |= DT_WORDBREAK;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SIZE size{r.right - r.left, r.bottom - r.top};
    *titleHeight = 0;
    // The title stands on a line of its own above the text. The box takes the wider of the two and
    // adds the title's height plus a gap of 2, the same gap paint leaves.
    if (tip.balloon && !tip.title.empty()) {
        SelectObject(dc, boldFont());
        RECT t{0, 0, limit > 0 ? limit : 10000, 0};
        DrawTextW(dc, tip.title.c_str(), static_cast<int>(tip.title.size()), &t,
                  format | DT_SINGLELINE);
        *titleHeight = t.bottom - t.top + 2;
        size.cx = std::max(size.cx, t.right - t.left);
        size.cy += *titleHeight;
    }
    // old is the font the DC came with, so this undoes both selections before the DC is given
    // back.
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size;
}

// Shows the window with its text at a screen point, kept on the monitor.
void showAt(HWND window, Tooltip& tip, const std::u16string& text, POINT at) {
    LONG titleHeight;
    SIZE size = measure(window, tip, text, &titleHeight);
    // Padding and frame on both sides, as explained at kPadding.
    LONG width = size.cx + 2 * kPadding + 2, height = size.cy + 2 * kPadding + 2;
    MONITORINFO info;
    GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &info);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. In a work area from 0 to 1920 a tip 200 wide starts at 1720 at most; one wider
    // than the area starts at its left edge.
    LONG x = std::clamp<LONG>(at.x, info.rcWork.left,
                              std::max(info.rcWork.left, info.rcWork.right - width));
    LONG y = at.y;
    // No room below, so the tip goes above. showCurrent passes a point 20 below the pointer, so
    // taking off the height and 24 puts the bottom edge 4 pixels above the pointer, not under it.
    if (y + height > info.rcWork.bottom)
        y = std::max(info.rcWork.top, at.y - height - 24);
    // The window text is where paint gets the words from, so it is set before the window is shown.
    SetWindowTextW(window, text.c_str());
    // Showing a tip must not take the activation away from the window the user is working in.
    SetWindowPos(window, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    tip.shown = true;
    InvalidateRect(window, nullptr, TRUE);
}

void showCurrent(HWND window, Tooltip& tip) {
    // Nothing is shown without a current tool, while the control is deactivated, or for an empty
    // text.
    if (tip.current < 0 || tip.current >= static_cast<int>(tip.tools.size()) || !tip.active)
        return;
    const Tool& t = tip.tools[static_cast<size_t>(tip.current)];
    if (t.text.empty())
        return;
    POINT cursor;
    // The pointer may have moved within the tool since the timer was started, so its present
    // position is used.
    GetCursorPos(&cursor);
    showAt(window, tip, t.text, POINT{cursor.x, cursor.y + 20});
    // An auto-pop delay of 0 leaves the tip up until something else hides it. Setting the timer
    // again restarts the delay.
    if (tip.autoPop)
        SetTimer(window, kAutoPopTimer, tip.autoPop, nullptr);
}

// Shows the tracked tool at the tracking position, sized to its text;
// the caller keeps it on the screen.
void showTracked(HWND window, Tooltip& tip) {
    // Starts no auto-pop timer: the tip stays until it is hidden by a message. Called again
    // whenever the position or the text changes.
    if (tip.tracked < 0 || tip.tracked >= static_cast<int>(tip.tools.size()))
        return;
    const Tool& t = tip.tools[static_cast<size_t>(tip.tracked)];
    LONG titleHeight;
    SIZE size = measure(window, tip, t.text, &titleHeight);
    LONG width = size.cx + 2 * kPadding + 2, height = size.cy + 2 * kPadding + 2;
    POINT at = tip.trackAt;
    // Without TTF_ABSOLUTE a tracking position of (100, 200) puts the corner at (116, 216).
    if (!(t.flags & TTF_ABSOLUTE))
        at = POINT{at.x + 16, at.y + 16};
    SetWindowTextW(window, t.text.c_str());
    SetWindowPos(window, HWND_TOPMOST, at.x, at.y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    tip.shown = true;
    InvalidateRect(window, nullptr, TRUE);
}

// The pointer news of a relayed message.
void relay(HWND window, Tooltip& tip, const MSG& msg, bool subclassOnly) {
    switch (msg.message) {
    case WM_MOUSEMOVE: {
        // Client coordinates of the message's window, the same system as the tools' rectangles.
        // They are signed, as a captured pointer can be left of or above the window.
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        int at = toolAt(tip, msg.hwnd, p, subclassOnly);
        // Moves within one tool change nothing, so the delay counts from entering it. After a
        // button press or an auto-pop the tip therefore does not come back until another tool has
        // been entered or this one left.
        if (at == tip.current)
            return;
        // Must be read before hide, which clears shown.
        bool wasShown = tip.shown;
        hide(window, tip);
        tip.current = at;
        tip.suppressed = false;
        // The current tool is followed even while the control is deactivated; only the timer is
        // held back. By default the wait is 500 ms, or 100 ms straight after another tip.
        if (at >= 0 && tip.active)
            SetTimer(window, kInitialTimer, wasShown ? tip.reshow : tip.initial, nullptr);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        // hide also kills a pending initial timer, so a press during the delay prevents the tip as
        // well.
        if (tip.current >= 0) {
            hide(window, tip);
            tip.suppressed = true;
        }
        return;
    case WM_MOUSELEAVE:
        hide(window, tip);
        // With no current tool, coming back to the same one counts as entering it and starts the
        // delay anew.
        tip.current = -1;
        return;
    default:
        return;
    }
}

void paint(HWND window, HDC dc, Tooltip& tip) {
    RECT r;
    GetClientRect(window, &r);
    fillColor(dc, r, COLOR_INFOBK);
    frameColor(dc, r, COLOR_INFOTEXT);
    int n = GetWindowTextLengthW(window);
    // One unit more for the terminator that GetWindowTextW writes, cut off again below.
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(window, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    RECT inner{r.left + kPadding + 1, r.top + kPadding + 1, r.right - kPadding - 1,
               r.bottom - kPadding - 1};
    // The same wrapping condition as in measure, so that lines break where the window was sized
    // for them.
    UINT format = DT_NOPREFIX | (tip.maxWidth > 0 || tip.balloon ? DT_WORDBREAK : DT_SINGLELINE);
    if (tip.balloon && !tip.title.empty()) {
        HGDIOBJ old = SelectObject(dc, boldFont());
        RECT title = inner;
        DrawTextW(dc, tip.title.c_str(), static_cast<int>(tip.title.size()), &title,
                  DT_NOPREFIX | DT_SINGLELINE);
        TEXTMETRICW tm;
        GetTextMetricsW(dc, &tm);
        // The text starts below the title and its gap of 2.
        inner.top += tm.tmHeight + 2;
        SelectObject(dc, old);
    }
    HGDIOBJ old = SelectObject(dc, tip.font ? static_cast<HGDIOBJ>(tip.font)
                                            : GetStockObject(DEFAULT_GUI_FONT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner, format);
    SelectObject(dc, old);
}

} // namespace

HWND showBalloon(HWND owner, const EDITBALLOONTIP& tip, POINT screenAnchor) {
    HWND window =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, u"", WS_POPUP | TTS_BALLOON | TTS_NOPREFIX,
                        0, 0, 0, 0, owner, nullptr, nullptr, nullptr);
    if (!window)
        return nullptr;
    Balloon b;
    // Null strings become empty ones. An empty title leaves out the title line.
    b.title = tip.pszTitle ? tip.pszTitle : u"";
    b.text = tip.pszText ? tip.pszText : u"";
    b.icon = tip.ttiIcon;
    b.anchor = screenAnchor;
    // The send returns after the message has been handled. By then the title has been copied into
    // the state and the text into the window, so the local b may go.
    SendMessageW(window, kShowBalloon, 0, reinterpret_cast<LPARAM>(&b));
    return window;
}

LRESULT tooltipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Done ahead of controlHead, as the procedure may return right after that call. The lock ends
    // with this block and is not held while the message is handled.
    if (message == WM_NCCREATE || message == WM_NCDESTROY) {
        std::lock_guard lock(gTipsMutex);
        if (message == WM_NCCREATE)
            gTips.insert(window);
        else
            gTips.erase(window);
    }
    LRESULT result = 0;
    auto* tip = controlHead<Tooltip>(window, message, wParam, lParam, &result);
    // Without a state, controlHead's result is the answer.
    if (!tip)
        return result;
    switch (message) {
    case WM_NCHITTEST:
        // The pointer looks through the tip to the window below. Otherwise a tip appearing under
        // the pointer would take the mouse messages from its own tool.
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_SETFONT:
        tip->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(tip->font);
    case WM_ERASEBKGND:
        // paint fills the whole client area, so erasing first would only flicker.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintControl(window, message, wParam, [&](HDC dc) { paint(window, dc, *tip); });
    case WM_TIMER:
        if (wParam == kInitialTimer) {
            // Window timers repeat until killed, and this one should fire once.
            KillTimer(window, kInitialTimer);
            if (!tip->suppressed)
                showCurrent(window, *tip);
        } else if (wParam == kAutoPopTimer) {
            hide(window, *tip);
        }
        return 0;
    case TTM_ADDTOOLW: {
        Tool t;
        if (!readTool(lParam, &t, true))
            return FALSE;
        // An existing tool is replaced in its place, so current and tracked still point to the
        // right entries.
        int at = find(*tip, t.hwnd, t.id);
        if (at >= 0)
            tip->tools[static_cast<size_t>(at)] = t;
        else
            tip->tools.push_back(t);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        Tool t;
        if (!readTool(lParam, &t, false))
            return 0;
        int at = find(*tip, t.hwnd, t.id);
        if (at >= 0) {
            // Indices behind the removed tool move down by one: with tool 3 current, removing tool
            // 1 makes it 2. A removed tool that is current or tracked loses its tip first.
            if (at == tip->current) {
                hide(window, *tip);
                tip->current = -1;
            } else if (at < tip->current) {
                --tip->current;
            }
            if (at == tip->tracked) {
                hide(window, *tip);
                tip->tracked = -1;
            } else if (at < tip->tracked) {
                --tip->tracked;
            }
            tip->tools.erase(tip->tools.begin() + at);
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(tip->tools.size());
    case TTM_ENUMTOOLSW:
        // Tools are numbered from zero in the order of adding.
        if (wParam >= tip->tools.size())
            return FALSE;
        writeTool(tip->tools[wParam], lParam);
        return TRUE;
    case TTM_GETTOOLINFOW: {
        Tool t;
        if (!readTool(lParam, &t, false))
            return FALSE;
        int at = find(*tip, t.hwnd, t.id);
        if (at < 0)
            return FALSE;
        writeTool(tip->tools[static_cast<size_t>(at)], lParam);
        return TRUE;
    }
    case TTM_GETTEXTW: {
        Tool t;
        if (!readTool(lParam, &t, false))
            return 0;
        int at = find(*tip, t.hwnd, t.id);
        // readTool has accepted lParam by now, so it is not null.
        auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
        if (at < 0 || !ti->lpszText)
            return 0;
        const std::u16string& text = tip->tools[static_cast<size_t>(at)].text;
        // wParam is the size of the buffer with its terminator, 80 if zero, so room - 1 cannot
        // wrap. With 10 given and a text of 20 units, 9 are copied and 9 is returned.
        size_t room = wParam ? wParam : 80;
        size_t n = std::min(text.size(), room - 1);
        std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), ti->lpszText);
        ti->lpszText[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case TTM_TRACKACTIVATE: {
        Tool t;
        // A missing or unknown record counts as -1. Switching off then hides whatever is tracked,
        // while naming a known tool other than the tracked one does nothing.
        int at = readTool(lParam, &t, false) ? find(*tip, t.hwnd, t.id) : -1;
        if (wParam && at >= 0 && (tip->tools[static_cast<size_t>(at)].flags & TTF_TRACK)) {
            // Kills the pointer tip's timers too, so that an old auto-pop cannot take the tracked
            // tip down.
            hide(window, *tip);
            tip->tracked = at;
            showTracked(window, *tip);
        } else if (!wParam && (at < 0 || at == tip->tracked)) {
            tip->tracked = -1;
            hide(window, *tip);
        }
        return 0;
    }
    case TTM_TRACKPOSITION:
        // Kept even with no tip showing, so the position may be given before the activation. A
        // visible tracked tip moves at once.
        tip->trackAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (tip->tracked >= 0 && tip->shown)
            showTracked(window, *tip);
        return 0;
    case TTM_UPDATE:
        if (tip->tracked >= 0 && tip->shown)
            showTracked(window, *tip);
        else if (tip->shown)
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case TTM_UPDATETIPTEXTW:
    case TTM_NEWTOOLRECTW: {
        Tool t;
        if (!readTool(lParam, &t, true))
            return 0;
        int at = find(*tip, t.hwnd, t.id);
        if (at < 0)
            return 0;
        // The record is read in full, but only the text or only the rectangle is taken over,
        // depending on the message.
        Tool& kept = tip->tools[static_cast<size_t>(at)];
        if (message == TTM_UPDATETIPTEXTW)
            kept.text = t.text;
        else
            kept.rect = t.rect;
        // A visible tip is sized anew. For a pointer tip this also moves it to the pointer and
        // restarts its auto-pop delay.
        if (tip->shown && at == tip->tracked)
            showTracked(window, *tip);
        else if (tip->shown && at == tip->current)
            showCurrent(window, *tip);
        return 0;
    }
    case TTM_SETMAXTIPWIDTH: {
        // The old width is the return value. The new one is used the next time a tip is measured
        // or painted.
        int old = tip->maxWidth;
        tip->maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return tip->maxWidth;
    case TTM_ACTIVATE:
        tip->active = wParam != 0;
        if (!tip->active)
            hide(window, *tip);
        return 0;
    case TTM_POP:
        // current stays, so the tip does not return while the pointer remains on this tool.
        hide(window, *tip);
        return 0;
    case TTM_SETDELAYTIME: {
        UINT ms = static_cast<int>(LOWORD(lParam)) == 0xFFFF ? 0 : LOWORD(lParam);
        switch (wParam) {
        // The other delays follow from the initial one: 200 gives an auto-pop of 2000 and a reshow
        // of 40. Zero or -1 brings back 500, 5000 and 100.
        case TTDT_AUTOMATIC:
            tip->initial = ms ? ms : 500;
            tip->autoPop = tip->initial * 10;
            tip->reshow = tip->initial / 5;
            break;
        case TTDT_INITIAL:
            tip->initial = ms;
            break;
        case TTDT_AUTOPOP:
            tip->autoPop = ms;
            break;
        case TTDT_RESHOW:
            tip->reshow = ms;
            break;
        default:
            break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        // Any other wParam is answered with the initial delay.
        return wParam == TTDT_AUTOPOP  ? tip->autoPop
               : wParam == TTDT_RESHOW ? tip->reshow
                                       : tip->initial;
    case TTM_RELAYEVENT:
        if (auto* msg = reinterpret_cast<const MSG*>(lParam))
            relay(window, *tip, *msg, false);
        return 0;
    case kShowBalloon: {
        auto* b = reinterpret_cast<const Balloon*>(lParam);
        if (!b)
            return 0;
        // balloon and title must be set before showAt, as measure depends on both. From here on
        // relayInput passes this window by.
        tip->balloon = true;
        tip->title = b->title;
        tip->icon = b->icon;
        showAt(window, *tip, b->text, POINT{b->anchor.x - 16, b->anchor.y});
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace PlatDlg

void PlatWin::relayInput(const MSG& msg) {
    // Only mouse messages with a window matter, as tools are found by window.
    if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST || !msg.hwnd)
        return;
    std::vector<HWND> tips;
    {
        // The list is copied so that the lock is not held during relay. Showing or hiding a window
        // can run other window procedures, and one that made or destroyed a tooltip would need the
        // same mutex, which is not recursive.
        std::lock_guard lock(PlatDlg::gTipsMutex);
        tips.assign(PlatDlg::gTips.begin(), PlatDlg::gTips.end());
    }
    DWORD thread = GetCurrentThreadId();
    for (HWND window : tips) {
        // A tip's state has no lock of its own, so each thread touches only its own tips. A window
        // destroyed since the copy has no thread and is skipped here too.
        if (GetWindowThreadProcessId(window, nullptr) != thread)
            continue;
        auto* tip = PlatDlg::controlState<PlatDlg::Tooltip>(window);
        if (tip && !tip->balloon)
            PlatDlg::relay(window, *tip, msg, true);
    }
}

HWND platEditBalloonWindow(HWND edit) {
    return PlatDlg::balloonOf(edit);
}
