// Keyboard navigation of dialogs: Tab and Shift+Tab over the controls with
// WS_TABSTOP, arrows inside a group, Enter for the default button, Esc for
// Cancel and "&" mnemonics. Child windows with WS_EX_CONTROLPARENT (the
// pages of a property sheet) are walked into as if their controls were the
// dialog's own.
#include "Components/Platform/Dialogs/Dialogs.h"

#include "Components/Platform/Dialogs/DialogsPrivate.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Windows.h"

#include <vector>

namespace {

// Turns keyboard messages into focus moves, button clicks and WM_COMMAND messages. A message loop
// hands each message to IsDialogMessageW, which asks the target window through WM_GETDLGCODE
// whether it wants the key, then either acts on it or translates and dispatches the message. The
// searches behind it flatten the dialog's window tree into a fresh list on every call, so nothing
// is cached and changes to styles, visibility or order count at once.
DWORD styleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}
DWORD exStyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
}

// The controls of the dialog in tab order, walking into visible, enabled
// control parents.
void collect(HWND parent, std::vector<HWND>* out) {
    // Sibling Z-order is the tab order. A control parent never enters the list itself, and a
    // hidden or disabled one drops out with its whole subtree. Other controls are listed even when
    // hidden or disabled, so callers must test usable().
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if ((exStyleOf(c) & WS_EX_CONTROLPARENT) && (styleOf(c) & WS_CHILD)) {
            if (IsWindowVisible(c) && IsWindowEnabled(c))
                collect(c, out);
            continue;
        }
        out->push_back(c);
    }
}

bool usable(HWND c) {
    return IsWindowVisible(c) && IsWindowEnabled(c);
}

// The control of the list that holds the window (the window itself or its
// ancestor among the dialog's controls).
HWND controlOf(const std::vector<HWND>& list, HWND window) {
    // Climbing the parents maps an inner window, such as the edit inside a combo box, to its
    // listed control. A null window, or the dialog itself, gives null.
    for (HWND w = window; w; w = GetParent(w))
        for (HWND c : list)
            if (c == w)
                return c;
    return nullptr;
}

bool mnemonicMatches(HWND control, char16_t ch) {
    WCHAR text[256] = {};
    GetWindowTextW(control, text, 256);
    char16_t wanted = platAsciiLower(std::u16string(1, ch))[0];
    for (int i = 0; text[i]; ++i) {
        if (text[i] != u'&')
            continue;
        // A doubled "&" is a literal ampersand: "Save && E&xit" skips the pair and answers to x.
        // The first single "&" decides, and one at the very end matches nothing.
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1] && platAsciiLower(std::u16string(1, text[i + 1]))[0] == wanted;
    }
    return false;
}

// A mnemonic: a button is clicked, a static label moves the focus to the
// control after it. True when a control answered.
bool mnemonic(HWND dialog, char16_t ch) {
    std::vector<HWND> list;
    collect(dialog, &list);
    // The first usable match in tab order wins; later controls with the same letter are not
    // reached.
    for (size_t i = 0; i < list.size(); ++i) {
        HWND c = list[i];
        if (!usable(c) || !mnemonicMatches(c, ch))
            continue;
        LRESULT code = SendMessageW(c, WM_GETDLGCODE, 0, 0);
        if (code & DLGC_STATIC) {
            for (size_t j = i + 1; j < list.size(); ++j)
                if (usable(list[j]) && !(SendMessageW(list[j], WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) {
                    PlatDlg::focusControl(dialog, list[j]);
                    return true;
                }
            // A matching label with no usable control after it still consumes the character.
            return true;
        }
        if (code & DLGC_BUTTON) {
            // Focus moves before the click, whose handler may destroy the dialog; nothing touches
            // the windows afterwards.
            SetFocus(c);
            SendMessageW(c, BM_CLICK, 0, 0);
            return true;
        }
        PlatDlg::focusControl(dialog, c);
        return true;
    }
    return false;
}

} // namespace

namespace PlatDlg {

HWND firstTabItem(HWND dialog) {
    // With a null control the search starts just before the first entry; null comes back when no
    // tab stop is usable.
    return GetNextDlgTabItem(dialog, nullptr, FALSE);
}

void focusControl(HWND, HWND control) {
    SetFocus(control);
    if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageW(control, EM_SETSEL, 0, -1);
}

} // namespace PlatDlg

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> list;
    collect(dialog, &list);
    if (list.empty())
        return nullptr;
    HWND from = controlOf(list, control);
    ptrdiff_t n = static_cast<ptrdiff_t>(list.size());
    ptrdiff_t start = -1;
    for (ptrdiff_t i = 0; i < n; ++i)
        if (list[static_cast<size_t>(i)] == from)
            start = i;
    // Chosen so that the first step lands on an end of the list: forward (n - 1 + 1) % n = 0,
    // backward -1 wraps to n - 1.
    if (start < 0)
        start = previous ? 0 : n - 1;
    // Running to n inclusive tests the starting control last, so a lone tab stop finds itself.
    for (ptrdiff_t step = 1; step <= n; ++step) {
        // C++ % keeps the sign of the dividend, hence the added n: with n = 5 and start 0, one
        // step back is (-1 + 5) % 5 = 4.
        ptrdiff_t i = ((start + (previous ? -step : step)) % n + n) % n;
        HWND c = list[static_cast<size_t>(i)];
        if ((styleOf(c) & WS_TABSTOP) && usable(c))
            return c;
    }
    return from;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> list;
    collect(dialog, &list);
    HWND from = controlOf(list, control);
    if (!from)
        return nullptr;
    // The group: from the nearest WS_GROUP at or before the control (among
    // the siblings of the same parent) to the one before the next WS_GROUP.
    HWND parent = GetParent(from);
    // Keeping to one parent stops a group from running on into the controls of another page.
    std::vector<HWND> siblings;
    for (HWND c : list)
        if (GetParent(c) == parent)
            siblings.push_back(c);
    size_t at = 0;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == from)
            at = i;
    // With WS_GROUP on siblings 0, 2 and 5 and the control at 3, begin becomes 2 and end 5.
    // Without any WS_GROUP the group reaches the ends of the list.
    size_t begin = at;
    while (begin > 0 && !(styleOf(siblings[begin]) & WS_GROUP))
        --begin;
    size_t end = at + 1;
    while (end < siblings.size() && !(styleOf(siblings[end]) & WS_GROUP))
        ++end;
    ptrdiff_t n = static_cast<ptrdiff_t>(end - begin);
    ptrdiff_t start = static_cast<ptrdiff_t>(at - begin);
    // Stops short of n, so the control itself is not tested; a group of one falls through to
    // returning it.
    for (ptrdiff_t step = 1; step < n; ++step) {
        ptrdiff_t i = ((start + (previous ? -step : step)) % n + n) % n;
        HWND c = siblings[begin + static_cast<size_t>(i)];
        if (usable(c))
            return c;
    }
    return from;
}

BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
    if (!dialog || !msg || !msg->hwnd || !IsWindow(dialog))
        return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN: {
        LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam,
                                    reinterpret_cast<LPARAM>(msg));
        // This leaves the outer switch, while a break inside the key cases leaves the inner one;
        // both end at the dispatch below.
        if (code & DLGC_WANTMESSAGE)
            break;
        HWND focus = GetFocus();
        switch (msg->wParam) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB)
                break;
            HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0);
            if (next)
                PlatDlg::focusControl(dialog, next);
            // Consumed even when no control was found; since the key is not translated, no WM_CHAR
            // follows it.
            return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, focus, back);
            if (next && next != focus) {
                SetFocus(next);
                // Arrowing onto a radio button also clicks it, so the selection follows the focus.
                if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                    SendMessageW(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            HWND button = nullptr;
            WORD id;
            // A focused push button takes Enter ahead of the dialog's default button.
            if (focus && (SendMessageW(focus, WM_GETDLGCODE, 0, 0) &
                          (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
                button = focus;
                id = static_cast<WORD>(GetDlgCtrlID(focus));
            } else {
                id = PlatDlg::defaultId(dialog);
                if (!id)
                    id = IDOK;
                // May be null; the command is then still sent, with the id and a null control
                // handle.
                button = GetDlgItem(dialog, id);
            }
            if (button && !IsWindowEnabled(button)) {
                MessageBeep(0);
                return TRUE;
            }
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
            return TRUE;
        }
        case VK_ESCAPE: {
            // A dialog without a Cancel button still receives IDCANCEL; only a disabled one blocks
            // Esc.
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel)) {
                MessageBeep(0);
                return TRUE;
            }
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
            return TRUE;
        }
        default:
            break;
        }
        break;
    }
    case WM_CHAR: {
        LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam,
                                    reinterpret_cast<LPARAM>(msg));
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))
            break;
        // The bound keeps out space and control characters such as Tab (9) and Enter (13).
        if (msg->wParam > u' ' && mnemonic(dialog, static_cast<char16_t>(msg->wParam)))
            return TRUE;
        break;
    }
    // Alt combinations skip the WM_GETDLGCODE question, so mnemonics work even while a control
    // that wants characters has the focus.
    case WM_SYSCHAR:
        if (msg->wParam > u' ' && mnemonic(dialog, static_cast<char16_t>(msg->wParam)))
            return TRUE;
        break;
    default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}
