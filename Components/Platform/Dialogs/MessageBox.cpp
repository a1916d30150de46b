#include "Components/Platform/Dialogs/MessageBox.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Dialogs/AutoAnswersPrivate.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<int> gBeeps{0};

std::mutex gLastMutex;
PlatMessageBoxRecord gLast;

int remember(const MSGBOXPARAMSW& params, int answer) {
    std::lock_guard lock(gLastMutex);
    gLast.text = params.lpszText ? params.lpszText : u"";
    gLast.caption = params.lpszCaption ? params.lpszCaption : u"";
    gLast.style = params.dwStyle;
    gLast.hasHelpCallback = params.lpfnMsgBoxCallback != nullptr;
    gLast.answer = answer;
    return answer;
}

struct Button {
    int id;
    const char* word;
    const char* label;
};

constexpr Button kOk{IDOK, "ok", "OK"};
constexpr Button kCancel{IDCANCEL, "cancel", "Cancel"};
constexpr Button kAbort{IDABORT, "abort", "Abort"};
constexpr Button kRetry{IDRETRY, "retry", "Retry"};
constexpr Button kIgnore{IDIGNORE, "ignore", "Ignore"};
constexpr Button kYes{IDYES, "yes", "Yes"};
constexpr Button kNo{IDNO, "no", "No"};
constexpr Button kTryAgain{IDTRYAGAIN, "tryagain", "Try Again"};
constexpr Button kContinue{IDCONTINUE, "continue", "Continue"};

// The buttons of each set, in the order they appear.
bool buttonsOf(UINT set, std::vector<Button>* out) {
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
    std::string s = text.substr(0, text.find_first_of("\r\n"));
    if (s.size() > 120)
        s = s.substr(0, 117) + "...";
    if (s.size() < text.size())
        s += " [...]";
    return s;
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
    size_t defaultIndex = (params->dwStyle & MB_DEFMASK) >> 8;
    if (defaultIndex >= buttons.size())
        defaultIndex = 0;
    const Button& byDefault = buttons[defaultIndex];

    std::string text = platToUtf8(params->lpszText);
    std::string caption = platToUtf8(params->lpszCaption ? params->lpszCaption : u"Error");
    std::string source;
    std::string answer = PlatAutoAnswers::find("messagebox", text, &source);
    std::string head = "auto-answer: message box \"" + caption + "\": \"" + summary(text) + "\"";

    if (answer == "notshown") {
        PlatAutoAnswers::log(head + " -> not shown (" + source + ")");
        SetLastError(ERROR_CANCELLED);
        return remember(*params, 0);
    }
    if (!answer.empty() && answer != "default") {
        for (const Button& b : buttons) {
            if (answer == b.word) {
                PlatAutoAnswers::log(head + " -> " + b.label + " (" + source + ")");
                return remember(*params, b.id);
            }
        }
        PlatAutoAnswers::log(head + " -> " + byDefault.label + " (default button; the " + source +
                             " names " + answer + ", which this box does not have)");
        return remember(*params, byDefault.id);
    }
    PlatAutoAnswers::log(head + " -> " + byDefault.label + " (default button" +
                         (source.empty() ? std::string() : ", " + source) + ")");
    return remember(*params, byDefault.id);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    MSGBOXPARAMSW params;
    params.hwndOwner = owner;
    params.lpszText = text;
    params.lpszCaption = caption;
    params.dwStyle = type;
    return MessageBoxIndirectW(&params);
}

BOOL MessageBeep(UINT) {
    gBeeps.fetch_add(1);
    return TRUE;
}

int platBeepCount() {
    return gBeeps.load();
}

PlatMessageBoxRecord platLastMessageBox() {
    std::lock_guard lock(gLastMutex);
    return gLast;
}
