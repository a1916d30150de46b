/*
 * Answers message boxes, either from a prepared automatic answer or by showing a dialog and
 * waiting for the user. MessageBoxW() packs its arguments for MessageBoxIndirectW(), which checks
 * them, picks the default button and looks for an automatic answer. Only when none is found and
 * the window backend is "x11" does showOnDisplay() build a dialog and run it; otherwise the choice
 * is logged and returned at once. Every box that passes the checks ends in remember(), whose
 * record platLastMessageBox() hands out. Beeps are only counted.
 */
#include "Components/Platform/Dialogs/MessageBox.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Dialogs/AutoAnswersPrivate.h"
#include "Components/Platform/Dialogs/DialogsPrivate.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <string>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<int> gBeeps{0};

// Guards `gLast`, which remember() writes and platLastMessageBox() copies, possibly on different
// threads.
std::mutex gLastMutex;
PlatMessageBoxRecord gLast;

// Hands `answer` back so that callers can record and return in one step. It runs once the answer
// is known: while a box is on display, the record still describes the one before. A null caption
// is recorded as empty, though the box and the log say "Error".
int remember(const MSGBOXPARAMSW& params, int answer) {
    std::lock_guard lock(gLastMutex);
    gLast.text = params.lpszText ? params.lpszText : u"";
    gLast.caption = params.lpszCaption ? params.lpszCaption : u"";
    gLast.style = params.dwStyle;
    gLast.hasHelpCallback = params.lpfnMsgBoxCallback != nullptr;
    gLast.answer = answer;
    return answer;
}

// One button: `id` is what the caller of the box gets, and `word` is what an automatic answer must
// spell exactly, so "tryagain" picks "&Try Again".
struct Button {
    int id;
    const char* word;
    const char* label; ///< "&" before the mnemonic letter
    /// The label as the log names it, without its mnemonic mark.
    std::string plain() const {
        std::string s;
        for (const char* p = label; *p; ++p)
            if (*p != '&')
                s += *p;
        return s;
    }
};

constexpr Button kOk{IDOK, "ok", "OK"};
constexpr Button kCancel{IDCANCEL, "cancel", "Cancel"};
constexpr Button kAbort{IDABORT, "abort", "&Abort"};
constexpr Button kRetry{IDRETRY, "retry", "&Retry"};
constexpr Button kIgnore{IDIGNORE, "ignore", "&Ignore"};
constexpr Button kYes{IDYES, "yes", "&Yes"};
constexpr Button kNo{IDNO, "no", "&No"};
constexpr Button kTryAgain{IDTRYAGAIN, "tryagain", "&Try Again"};
constexpr Button kContinue{IDCONTINUE, "continue", "&Continue"};

// The buttons of each set, in the order they appear.
bool buttonsOf(UINT set, std::vector<Button>* out) {
    // The order counts beyond looks: the default button is found by its index in this list. An
    // unknown set leaves `out` alone, and each known one gives at least one button, which the
    // layout relies on.
    switch (set) {
    case MB_OK:
        *out = {kOk};
        return true;
    case MB_OKCANCEL:
        *out = {kOk, kCancel};
        return true;
    case MB_ABORTRETRYIGNORE:
        *out = {kAbort, kRetry, kIgnore};
        return true;
    case MB_YESNOCANCEL:
        *out = {kYes, kNo, kCancel};
        return true;
    case MB_YESNO:
        *out = {kYes, kNo};
        return true;
    case MB_RETRYCANCEL:
        *out = {kRetry, kCancel};
        return true;
    case MB_CANCELTRYCONTINUE:
        *out = {kCancel, kTryAgain, kContinue};
        return true;
    default:
        return false;
    }
}

// The first line of the text, shortened, for the log.
std::string summary(const std::string& text) {
    // "Disk full\nRetry?" becomes "Disk full [...]". A single line of 300 bytes is cut to 117 and
    // "...", 120 together, and then gets " [...]" too, as that is still shorter than the text.
    std::string s = text.substr(0, text.find_first_of("\r\n"));
    if (s.size() > 120)
        s = s.substr(0, 117) + "...";
    if (s.size() < text.size())
        s += " [...]";
    return s;
}

// The box on a display: a dialog with the text and a row of buttons,
// laid out in dialog units from the text's size in the dialog font.
struct ShownBox {
    // Lives on the stack of showOnDisplay(), and the dialog holds a pointer to it in DWLP_USER.
    // That holds because runModal() is called before the function returns.
    std::vector<int> ids;
    bool escapes = false; ///< Esc and the close box answer
    int escapeId = IDCANCEL;
    int defaultId = IDOK;
};

// The system icon of the box's style, or 0 for none.
WORD boxIcon(DWORD style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR:
        return kIdiError;
    case MB_ICONQUESTION:
        return kIdiQuestion;
    case MB_ICONWARNING:
        return kIdiWarning;
    case MB_ICONINFORMATION:
        return kIdiInformation;
    default:
        return 0;
    }
}

// Ends the dialog with the id of the chosen button. `box` is null until WM_INITDIALOG has stored
// the pointer, so a command that comes earlier is left alone.
INT_PTR boxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* box = reinterpret_cast<ShownBox*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (HWND def = GetDlgItem(dialog, reinterpret_cast<ShownBox*>(lParam)->defaultId))
            SetFocus(def);
        // FALSE tells the dialog manager that the focus is set already; TRUE would have it choose
        // a control itself.
        return FALSE;
    case WM_COMMAND: {
        if (!box)
            return FALSE;
        int id = LOWORD(wParam);
        // Esc and the close box arrive as IDCANCEL even when there is no such button. A lone OK
        // box then answers OK; a Yes/No box swallows the command and stays open, as the caller
        // must get one of the two. With a Cancel button the loop below handles it.
        if (id == IDCANCEL && !GetDlgItem(dialog, IDCANCEL)) {
            if (box->escapes)
                EndDialog(dialog, box->escapeId);
            return TRUE;
        }
        // Only ids of the box's own buttons end it, so a command from another control cannot
        // become the answer.
        for (int b : box->ids)
            if (b == id)
                EndDialog(dialog, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

int showOnDisplay(const MSGBOXPARAMSW& params, const std::vector<Button>& buttons,
                  size_t defaultIndex) {
    std::u16string text = params.lpszText ? params.lpszText : u"";
    // The text's size in the dialog font, at most 400 pixels wide.
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    RECT measured{0, 0, 400, 0};
    // DT_CALCRECT draws nothing but fits `measured` to the wrapped text. DT_NOPREFIX goes with the
    // label's SS_NOPREFIX: an "&" in the text is an ordinary character in both.
    DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &measured,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // Pixels to dialog units, 4 for 6 pixels across and 8 for 13 down, rounded up so the text does
    // not lose its last pixels. The 32 pixel icon becomes 133 / 6 = 22 wide and 268 / 13 = 20
    // high.
    auto toX = [](LONG px) { return static_cast<int16_t>((px * 4 + 5) / 6); };
    auto toY = [](LONG px) { return static_cast<int16_t>((px * 8 + 12) / 13); };
    const int16_t margin = 7, buttonW = 50, buttonH = 14, gap = 4;
    // The icon of the box's kind left of the text, 32 pixels square.
    const WORD icon = boxIcon(params.dwStyle);
    const int16_t iconW = icon ? toX(32) : 0, iconH = icon ? toY(32) : 0;
    // The text starts at 7 without an icon and at 7 + 22 + 7 = 36 with one.
    const int16_t textX = static_cast<int16_t>(margin + (icon ? iconW + margin : 0));
    int16_t textW = std::max<int16_t>(toX(measured.right), 40);
    int16_t textH = std::max<int16_t>(toY(measured.bottom), 8);
    const int16_t bodyH = std::max(textH, iconH);
    // Three buttons take 3 * 50 + 2 * 4 = 158 units. For a short text without an icon the row is
    // the wider part, and the box is 7 + 158 + 7 = 172 wide.
    int16_t rowW = static_cast<int16_t>(buttons.size() * buttonW + (buttons.size() - 1) * gap);
    int16_t width = static_cast<int16_t>(std::max<int>(textX + textW, margin + rowW) + margin);
    PlatTemplates::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    d.fontSize = 8;
    d.fontFace = u"MS Shell Dlg";
    d.caption = params.lpszCaption ? params.lpszCaption : u"Error";
    d.cx = width;
    d.cy = static_cast<int16_t>(margin + bodyH + margin + buttonH + margin);
    if (icon) {
        PlatTemplates::DialogControl picture;
        picture.className = u"Static";
        picture.id = 0xFFFF;
        // A "#" and a decimal number name a resource by its number, which is how the static
        // control finds the icon.
        picture.text = u"#" + platToUtf16(std::to_string(icon));
        picture.style = WS_CHILD | WS_VISIBLE | SS_ICON;
        picture.x = margin;
        picture.y = margin;
        picture.cx = iconW;
        picture.cy = iconH;
        d.controls.push_back(picture);
    }
    PlatTemplates::DialogControl label;
    label.className = u"Static";
    label.id = 0xFFFF;
    label.text = text;
    label.style = WS_CHILD | WS_VISIBLE | SS_NOPREFIX;
    label.x = textX;
    // A text lower than the icon is centred beside it: 8 against 20 starts at 7 + 6 = 13. A higher
    // text starts at the margin.
    label.y = static_cast<int16_t>(margin + (bodyH - textH) / 2);
    label.cx = textW;
    label.cy = textH;
    d.controls.push_back(label);
    ShownBox box;
    // The row ends at the right margin. In a box 172 wide three buttons start at 7, 61 and 115,
    // and the last ends at 165.
    int16_t x = static_cast<int16_t>(width - margin - rowW);
    for (size_t i = 0; i < buttons.size(); ++i) {
        PlatTemplates::DialogControl b;
        b.className = u"Button";
        b.id = buttons[i].id;
        b.text = platToUtf16(buttons[i].label);
        b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                  (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        b.x = x;
        b.y = static_cast<int16_t>(margin + bodyH + margin);
        b.cx = buttonW;
        b.cy = buttonH;
        x = static_cast<int16_t>(x + buttonW + gap);
        d.controls.push_back(b);
        box.ids.push_back(buttons[i].id);
    }
    box.defaultId = buttons[defaultIndex].id;
    // Esc answers Cancel, or OK when OK is the only button.
    if (buttons.size() == 1 && buttons[0].id == IDOK) {
        box.escapes = true;
        box.escapeId = IDOK;
    }
    PlatDlg::Creation how;
    how.parent = params.hwndOwner;
    if (!how.parent && (params.dwStyle & MB_TASKMODAL)) {
        // A task-modal box stands for the whole thread: it is owned by the
        // thread's active window, so it opens above it, centred on it, and
        // that window takes no input meanwhile.
        how.parent = GetActiveWindow();
    }
    how.proc = boxProc;
    how.param = reinterpret_cast<LPARAM>(&box);
    how.modal = true;
    how.answerKind = "messagebox";
    how.answerSubject = platToUtf8(text);
    // If the dialog cannot be made, the box answers with its default button, so the caller still
    // gets a button it asked for.
    HWND dialog = PlatDlg::create(d, how);
    if (!dialog)
        return buttons[defaultIndex].id;
    INT_PTR result = PlatDlg::runModal(dialog, GetWindow(dialog, GW_OWNER));
    // A result of 0 or less names no button and becomes 0, which callers of a message box take as
    // failure.
    return result > 0 ? static_cast<int>(result) : 0;
}

} // namespace

int MessageBoxIndirectW(const MSGBOXPARAMSW* params) {
    if (!params || params->cbSize != sizeof(MSGBOXPARAMSW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<Button> buttons;
    if (!buttonsOf(params->dwStyle & MB_TYPEMASK, &buttons)) {
        SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    // The mask leaves the number of the button, from 0: MB_DEFBUTTON2 gives 1. One past the end
    // falls back to the first button, as MB_DEFBUTTON3 does in a Yes/No box.
    size_t defaultIndex = (params->dwStyle & MB_DEFMASK) >> 8;
    if (defaultIndex >= buttons.size())
        defaultIndex = 0;
    // Refers into `buttons`, which must not change from here on.
    const Button& byDefault = buttons[defaultIndex];

    std::string text = platToUtf8(params->lpszText);
    std::string caption = platToUtf8(params->lpszCaption ? params->lpszCaption : u"Error");
    std::string source;
    // Asked before anything is shown, so an automatic answer works with a display too. Empty means
    // none was found; `source` tells the log where one came from.
    std::string answer = PlatAutoAnswers::find("messagebox", text, &source);
    std::string head = "auto-answer: message box \"" + caption + "\": \"" + summary(text) + "\"";

    // Stands for a box that could not be shown: the caller gets 0 and ERROR_CANCELLED, as from a
    // failed call.
    if (answer == "notshown") {
        PlatAutoAnswers::log(head + " -> not shown (" + source + ")");
        SetLastError(ERROR_CANCELLED);
        return remember(*params, 0);
    }
    if (!answer.empty() && answer != "default") {
        for (const Button& b : buttons) {
            if (answer == b.word) {
                PlatAutoAnswers::log(head + " -> " + b.plain() + " (" + source + ")");
                return remember(*params, b.id);
            }
        }
        // A word that fits none of the buttons does not open the box; it takes the default button,
        // and the log says why.
        PlatAutoAnswers::log(head + " -> " + byDefault.plain() + " (default button; the " + source +
                             " names " + answer + ", which this box does not have)");
        return remember(*params, byDefault.id);
    }
    // Only an empty answer gets here with a display: "default" is an answer as well and takes the
    // default button below, unseen. Backends other than "x11" also go on to the default button, so
    // nothing waits for a user.
    if (answer.empty() && std::string(platWindowBackendName()) == "x11")
        return remember(*params, showOnDisplay(*params, buttons, defaultIndex));
    PlatAutoAnswers::log(head + " -> " + byDefault.plain() + " (default button" +
                         (source.empty() ? std::string() : ", " + source) + ")");
    return remember(*params, byDefault.id);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    MSGBOXPARAMSW params;
    params.hwndOwner = owner;
    params.lpszText = text;
    params.lpszCaption = caption;
    params.dwStyle = type;
    // `cbSize` and the callback are not set above, so this call counts on the struct's own initial
    // values: a wrong `cbSize` is refused.
    return MessageBoxIndirectW(&params);
}

// Makes no sound and ignores the kind asked for; platBeepCount() reads the count.
BOOL MessageBeep(UINT) {
    gBeeps.fetch_add(1);
    return TRUE;
}

int platBeepCount() {
    return gBeeps.load();
}

// Gives a copy made under the lock, so a later box does not change what the caller holds.
PlatMessageBoxRecord platLastMessageBox() {
    std::lock_guard lock(gLastMutex);
    return gLast;
}
