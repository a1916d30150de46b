// The "msctls_updown32" class: two arrow buttons beside a buddy window.
// Every step is first offered to the parent (UDN_DELTAPOS), which may
// refuse it; a dialog that keeps its value elsewhere (a slider, a record)
// refuses every step and applies the delta itself. Holding an arrow
// repeats the step after a pause.
#include "Components/Platform/Dialogs/DialogsPrivate.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/ScrollBars.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <string>

namespace PlatDlg {

namespace {

// One timer id serves both delays: WM_LBUTTONDOWN starts it with the long one and the first
// WM_TIMER sets it again with the short one.
constexpr UINT_PTR kUpDownRepeatTimer = 1;
constexpr UINT kUpDownFirstDelay = 400; ///< ms before a held arrow repeats
constexpr UINT kUpDownRepeatDelay = 80; ///< ms between repeats
constexpr LONG kUpDownWidth = 16;       ///< pixels taken from an aligned buddy
// Window properties put on a hooked buddy: the first names the up-down that owns the hook, the
// second keeps the window procedure the hook replaced. Both are set and removed together.
constexpr const char16_t* kUpDownOfBuddy = u"PlatUpDownOwner";
constexpr const char16_t* kUpDownBuddyProc = u"PlatUpDownBuddyProc";

// State of one control. `pos` is the last accepted position; with UDS_SETBUDDYINT the buddy's text
// may be newer, so upDownCurrent reads it back before a step or a position query.
struct UpDown : ControlState {
    // The default range runs backwards, from 100 down to 0, so until a range is set the up arrow
    // lowers the position.
    int lower = 100;
    int upper = 0;
    int pos = 0;
    int base = 10;
    HWND buddy = nullptr;
    int pressed = 0; ///< +1 up arrow held, -1 down arrow held, 0 none
};

DWORD upDownStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

bool upDownHorizontal(HWND window) {
    return (upDownStyle(window) & UDS_HORZ) != 0;
}

// The change of one step of the arrow `direction` (+1 the up or right
// arrow): towards the upper end of the range, whichever way it runs.
int upDownDelta(const UpDown& u, int direction) {
    // With lower 0 and upper 100 the up arrow gives +1; with lower 100 and upper 0 it gives -1,
    // which still moves towards `upper`.
    return u.upper >= u.lower ? direction : -direction;
}

// Writes `pos` as text, building it from the last digit forwards. Does nothing without a buddy or
// without UDS_SETBUDDYINT, so callers need not check.
void upDownShowInBuddy(HWND window, const UpDown& u) {
    if (!u.buddy || !(upDownStyle(window) & UDS_SETBUDDYINT))
        return;
    std::u16string text;
    const bool negative = u.pos < 0;
    // Widened before negating, because the lowest int has no positive counterpart in an int.
    unsigned value = negative ? static_cast<unsigned>(-static_cast<long long>(u.pos))
                              : static_cast<unsigned>(u.pos);
    if (u.base == 16) {
        const char16_t* digits = u"0123456789ABCDEF";
        // A do loop, so that zero still yields one digit.
        do {
            text.insert(text.begin(), digits[value % 16]);
            value /= 16;
        } while (value);
        text = u"0x" + text;
    } else {
        int group = 0;
        const bool thousands = !(upDownStyle(window) & UDS_NOTHOUSANDS);
        do {
            // The comma goes in only when a fourth digit is about to follow: 1234567 becomes
            // "1,234,567", while 123 gets no leading comma.
            if (thousands && group == 3) {
                text.insert(text.begin(), u',');
                group = 0;
            }
            text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
            value /= 10;
            ++group;
        } while (value);
        if (negative)
            text.insert(text.begin(), u'-');
    }
    SetWindowTextW(u.buddy, text.c_str());
}

// The number the buddy shows, when it is one (thousands separators and a
// leading sign allowed).
bool upDownReadBuddy(HWND window, const UpDown& u, int* out) {
    // Without UDS_SETBUDDYINT the buddy's text is not the control's number, and upDownCurrent then
    // relies on `pos` alone.
    if (!u.buddy || !(upDownStyle(window) & UDS_SETBUDDYINT))
        return false;
    char16_t buffer[64] = {};
    const int length = GetWindowTextW(u.buddy, buffer, 64);
    long long value = 0;
    bool negative = false;
    bool digits = false;
    int i = 0;
    // The prefix is skipped only when something follows it. A bare "0x" goes through the digit
    // loop and fails at the x.
    if (u.base == 16 && length > 2 && buffer[0] == u'0' && (buffer[1] == u'x' || buffer[1] == u'X'))
        i = 2;
    else if (length > 0 && buffer[0] == u'-') {
        negative = true;
        i = 1;
    }
    for (; i < length; ++i) {
        const char16_t c = buffer[i];
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (u.base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (u.base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else if (c == u',' && u.base == 10)
            continue;
        // One foreign character, a space included, rejects the whole text; `out` is then left
        // untouched.
        if (digit < 0)
            return false;
        // For "1,234" the value runs 1, 12, 123, 1234, the comma being passed over. Checking the
        // limit after each digit keeps the result within an int and the running value far from
        // overflow.
        value = value * u.base + digit;
        if (value > 0x7FFFFFFFLL)
            return false;
        digits = true;
    }
    // Catches empty text and a lone minus sign, which pass the loop without a digit.
    if (!digits)
        return false;
    *out = static_cast<int>(negative ? -value : value);
    return true;
}

// The range's two ends in order.
void upDownBounds(const UpDown& u, int* low, int* high) {
    *low = std::min(u.lower, u.upper);
    *high = std::max(u.lower, u.upper);
}

// What the position is now: the buddy's number when it shows one, else
// the position kept. Answers whether it is usable.
bool upDownCurrent(HWND window, UpDown& u) {
    int value;
    // Unreadable text is an error only when the buddy is meant to show the number; otherwise the
    // kept position is the valid answer.
    if (!upDownReadBuddy(window, u, &value))
        return !(u.buddy && (upDownStyle(window) & UDS_SETBUDDYINT));
    int low, high;
    upDownBounds(u, &low, &high);
    // A number outside the range is not adopted: with range 0 to 100 and "250" typed, `pos` keeps
    // its earlier value and the caller is told the text is unusable.
    if (value < low || value > high)
        return false;
    u.pos = value;
    return true;
}

// Shared by the mouse, the repeat timer and the arrow keys. It picks up what the user typed, asks
// the parent, applies the delta within the range, updates the buddy and last tells the parent.
void upDownStep(HWND window, UpDown& u, int direction) {
    // The answer is ignored on purpose: when the text is unusable the step starts from the last
    // kept position.
    upDownCurrent(window, u);
    const int delta = upDownDelta(u, direction);
    NMUPDOWN note;
    note.hdr.hwndFrom = window;
    note.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
    note.hdr.code = UDN_DELTAPOS;
    note.iPos = u.pos;
    note.iDelta = delta;
    HWND parent = GetParent(window);
    if (parent &&
        SendMessageW(parent, WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note)) != 0)
        return;
    int low, high;
    upDownBounds(u, &low, &high);
    // Uses the delta from the note rather than the local one, since the parent may have changed it
    // while handling the message. The wider type keeps a large delta from overflowing.
    long long next = static_cast<long long>(u.pos) + note.iDelta;
    if (next < low || next > high) {
        // At 100 in a range of 0 to 100, a step to 101 lands on 0 with UDS_WRAP. Without it the
        // step is clamped back to 100, and the test below ends it with no scroll message.
        if (upDownStyle(window) & UDS_WRAP)
            next = next > high ? low : high;
        else
            next = std::clamp<long long>(next, low, high);
    }
    if (next == u.pos)
        return;
    // Position and buddy are updated before the parent hears of it, so a handler that queries
    // either sees the new value. The message itself carries only 16 bits; UDM_GETPOS32 gives the
    // full position.
    u.pos = static_cast<int>(next);
    upDownShowInBuddy(window, u);
    if (parent)
        SendMessageW(parent, upDownHorizontal(window) ? WM_HSCROLL : WM_VSCROLL,
                     MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(u.pos)),
                     reinterpret_cast<LPARAM>(window));
}

void upDownEndScroll(HWND window, const UpDown& u) {
    if (HWND parent = GetParent(window))
        SendMessageW(parent, upDownHorizontal(window) ? WM_HSCROLL : WM_VSCROLL,
                     MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(u.pos)),
                     reinterpret_cast<LPARAM>(window));
}

// The arrow under a client point: +1 the up (right) half, -1 the other.
int upDownArrowAt(HWND window, POINT p) {
    RECT r;
    GetClientRect(window, &r);
    // The same midline as in upDownPaint, so the arrow hit is the one drawn. In a client area 21
    // pixels high, rows 0 to 9 are up and 10 to 20 down.
    if (upDownHorizontal(window))
        return p.x >= (r.left + r.right) / 2 ? 1 : -1;
    return p.y < (r.top + r.bottom) / 2 ? 1 : -1;
}

void upDownPaintArrow(HDC dc, const RECT& box, bool pointsUp, bool horizontal, bool pressed,
                      bool enabled) {
    fillColor(dc, box, COLOR_3DFACE);
    drawEdge(dc, box, !pressed, false);
    const LONG cx = (box.left + box.right) / 2 + (pressed ? 1 : 0);
    const LONG cy = (box.top + box.bottom) / 2 + (pressed ? 1 : 0);
    // Three lines of 1, 3 and 5 pixels, starting at the tip, form the triangle. A pressed arrow is
    // shifted one pixel right and down.
    for (LONG row = 0; row < 3; ++row) {
        RECT line;
        if (horizontal) {
            // Right arrow for "up", left arrow for "down".
            const LONG x = pointsUp ? cx + 1 - row : cx - 1 + row;
            line = RECT{x, cy - row, x + 1, cy + row + 1};
        } else {
            const LONG y = pointsUp ? cy - 1 + row : cy + 1 - row;
            line = RECT{cx - row, y, cx + row + 1, y + 1};
        }
        fillColor(dc, line, enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    }
}

void upDownPaint(HWND window, HDC dc, const UpDown& u) {
    RECT r;
    GetClientRect(window, &r);
    const bool horizontal = upDownHorizontal(window);
    const bool enabled = IsWindowEnabled(window);
    RECT up = r;
    RECT down = r;
    if (horizontal) {
        down.right = up.left = (r.left + r.right) / 2;
    } else {
        up.bottom = down.top = (r.top + r.bottom) / 2;
    }
    upDownPaintArrow(dc, up, true, horizontal, u.pressed > 0, enabled);
    upDownPaintArrow(dc, down, false, horizontal, u.pressed < 0, enabled);
}

// Stands in for the buddy's window procedure under UDS_ARROWKEYS. The up and down keys step the
// owner and are swallowed; other messages, key releases among them, go on to the replaced
// procedure.
LRESULT upDownBuddyProc(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam) {
    // Both properties are read up front because WM_NCDESTROY removes them below, while the old
    // procedure is still needed for the final call.
    HWND owner = static_cast<HWND>(GetPropW(buddy, kUpDownOfBuddy));
    auto old = reinterpret_cast<WNDPROC>(GetPropW(buddy, kUpDownBuddyProc));
    if (owner && message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) &&
        IsWindowEnabled(owner)) {
        if (auto* u = controlState<UpDown>(owner)) {
            upDownStep(owner, *u, wParam == VK_UP ? 1 : -1);
            return 0;
        }
    }
    if (owner && message == WM_KEYUP && (wParam == VK_UP || wParam == VK_DOWN)) {
        if (auto* u = controlState<UpDown>(owner))
            upDownEndScroll(owner, *u);
    }
    if (message == WM_NCDESTROY) {
        RemovePropW(buddy, kUpDownOfBuddy);
        RemovePropW(buddy, kUpDownBuddyProc);
        if (old)
            SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    }
    return old ? CallWindowProcW(old, buddy, message, wParam, lParam)
               : DefWindowProcW(buddy, message, wParam, lParam);
}

void upDownReleaseBuddy(HWND window, UpDown& u) {
    if (!u.buddy || !IsWindow(u.buddy))
        return;
    // The hook is undone only when this control placed it; a buddy hooked by another up-down keeps
    // that hook.
    if (static_cast<HWND>(GetPropW(u.buddy, kUpDownOfBuddy)) == window) {
        auto old = reinterpret_cast<WNDPROC>(GetPropW(u.buddy, kUpDownBuddyProc));
        RemovePropW(u.buddy, kUpDownOfBuddy);
        RemovePropW(u.buddy, kUpDownBuddyProc);
        if (old)
            SetWindowLongPtrW(u.buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    }
}

// Takes the buddy: keys when asked for, the text, and the place beside or
// over its edge.
void upDownAttachBuddy(HWND window, UpDown& u, HWND buddy) {
    // Releasing first unhooks the former buddy, and lets the same window be attached again without
    // its own leftover property blocking the new hook.
    upDownReleaseBuddy(window, u);
    u.buddy = buddy;
    if (!buddy)
        return;
    const DWORD style = upDownStyle(window);
    if ((style & UDS_ARROWKEYS) && !GetPropW(buddy, kUpDownOfBuddy)) {
        const LONG_PTR old = GetWindowLongPtrW(buddy, GWLP_WNDPROC);
        if (old &&
            SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&upDownBuddyProc))) {
            SetPropW(buddy, kUpDownBuddyProc, reinterpret_cast<HANDLE>(old));
            SetPropW(buddy, kUpDownOfBuddy, static_cast<HANDLE>(window));
        }
    }
    if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
        HWND parent = GetParent(window);
        RECT b;
        GetWindowRect(buddy, &b);
        // SetWindowPos takes a child's place in parent coordinates, so the screen rectangle is
        // converted, as two points.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
        RECT self;
        GetWindowRect(window, &self);
        // The width comes out of the buddy's own. A buddy 100 wide at x 10 with a control 16 wide
        // and right alignment shrinks to 84, and the control goes to x 94.
        const LONG width = std::max<LONG>(self.right - self.left, kUpDownWidth);
        const LONG height = b.bottom - b.top;
        const LONG buddyWidth = std::max<LONG>(0, b.right - b.left - width);
        if (style & UDS_ALIGNRIGHT) {
            SetWindowPos(buddy, nullptr, b.left, b.top, buddyWidth, height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            SetWindowPos(window, nullptr, b.left + buddyWidth, b.top, width, height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            SetWindowPos(window, nullptr, b.left, b.top, width, height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            SetWindowPos(buddy, nullptr, b.left + width, b.top, buddyWidth, height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    upDownShowInBuddy(window, u);
}

} // namespace

// Message handler of the class. The state comes from controlHead; when that gives none, its result
// is the answer.
LRESULT upDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    auto* u = controlHead<UpDown>(window, message, wParam, lParam, &result);
    if (!u)
        return result;
    switch (message) {
    case WM_CREATE:
        if (upDownStyle(window) & UDS_AUTOBUDDY)
            upDownAttachBuddy(window, *u, GetWindow(window, GW_HWNDPREV));
        return 0;
    case UDM_SETRANGE:
        // Signed 16-bit ends, upper in the low word: MAKELONG(100, 0) means 0 to 100. `pos` is not
        // adjusted here; a later UDM_SETPOS or accepted step brings it into range.
        u->upper = static_cast<short>(LOWORD(lParam));
        u->lower = static_cast<short>(HIWORD(lParam));
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower));
    case UDM_SETRANGE32:
        u->lower = static_cast<int>(static_cast<LONG_PTR>(wParam));
        u->upper = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE32:
        if (auto* low = reinterpret_cast<int*>(wParam))
            *low = u->lower;
        if (auto* high = reinterpret_cast<int*>(lParam))
            *high = u->upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int previous = u->pos;
        int low, high;
        upDownBounds(*u, &low, &high);
        const int wanted =
            message == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam);
        // Setting the position by message updates the buddy but, unlike a step, sends nothing to
        // the parent.
        u->pos = std::clamp(wanted, low, high);
        upDownShowInBuddy(window, *u);
        return previous;
    }
    case UDM_GETPOS: {
        const bool ok = upDownCurrent(window, *u);
        // The high word is the error flag: 42 with valid text gives 42, while unreadable text
        // gives 0x0001002A.
        return MAKELONG(static_cast<WORD>(u->pos), ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
        const bool ok = upDownCurrent(window, *u);
        if (auto* error = reinterpret_cast<BOOL*>(lParam))
            *error = ok ? FALSE : TRUE;
        return u->pos;
    }
    case UDM_SETBUDDY: {
        HWND previous = u->buddy;
        upDownAttachBuddy(window, *u, reinterpret_cast<HWND>(wParam));
        return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETBASE: {
        if (wParam != 10 && wParam != 16)
            return 0;
        const int previous = u->base;
        u->base = static_cast<int>(wParam);
        // Rewrites the kept position in the new base, 255 turning into "0xFF". Text typed since is
        // not read first.
        upDownShowInBuddy(window, *u);
        return previous;
    }
    case UDM_GETBASE:
        return u->base;
    case WM_ERASEBKGND:
        // No erasing is needed, as the two arrow boxes together cover the client area.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return paintControl(window, message, wParam, [&](HDC dc) { upDownPaint(window, dc, *u); });
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (u->buddy && IsWindowVisible(u->buddy))
            SetFocus(u->buddy);
        u->pressed = upDownArrowAt(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        SetCapture(window);
        InvalidateRect(window, nullptr, FALSE);
        upDownStep(window, *u, u->pressed);
        SetTimer(window, kUpDownRepeatTimer, kUpDownFirstDelay, nullptr);
        return 0;
    }
    case WM_TIMER:
        // Needs `pressed`, so a timer message still queued after the release does nothing.
        if (wParam == kUpDownRepeatTimer && u->pressed) {
            SetTimer(window, kUpDownRepeatTimer, kUpDownRepeatDelay, nullptr);
            upDownStep(window, *u, u->pressed);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (u->pressed) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back here; that nested
            // call finds 0 and stops, so the end of scrolling is reported once.
            u->pressed = 0;
            KillTimer(window, kUpDownRepeatTimer);
            if (message == WM_LBUTTONUP && GetCapture() == window)
                ReleaseCapture();
            InvalidateRect(window, nullptr, FALSE);
            upDownEndScroll(window, *u);
        }
        return 0;
    case WM_KEYDOWN:
        if ((upDownStyle(window) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) {
            upDownStep(window, *u, wParam == VK_UP ? 1 : -1);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_DESTROY:
        KillTimer(window, kUpDownRepeatTimer);
        // The buddy may outlive the control, so its hook must not go on naming a destroyed window.
        upDownReleaseBuddy(window, *u);
        u->buddy = nullptr;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace PlatDlg
