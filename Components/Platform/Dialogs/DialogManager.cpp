// Dialog windows from templates, the default dialog procedure and the
// modal loop with its idle hook and automatic answers.
#include "Components/Platform/Dialogs/Dialogs.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Dialogs/AutoAnswersPrivate.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/DialogsPrivate.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace PlatDlg {

namespace {

// Ties each dialog window to its state. The mutex guards the map only, not the fields of a state;
// the shared pointers let a running modal loop keep reading its state after the entry is gone.
struct Registry {
    std::mutex mutex;
    std::map<HWND, std::shared_ptr<DialogState>> dialogs;
};

// The registry is never destroyed, so a dialog torn down during process exit can still look itself
// up.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

// Both values belong to one thread: a hook set on one thread is not seen by a modal loop on
// another.
thread_local PlatDialogIdleHook tIdleHook;
thread_local int tModalDepth = 0;

// Drops a dialog's entry on WM_NCDESTROY. The entry leaves the map under the lock, but the font is
// deleted after it is released. A second call for the same window finds nothing and returns.
void forget(HWND dialog) {
    std::shared_ptr<DialogState> state;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.dialogs.find(dialog);
        if (it == r.dialogs.end())
            return;
        state = it->second;
        r.dialogs.erase(it);
    }
    if (state->ownFont && state->font)
        DeleteObject(state->font);
    // Others may still hold this state, so the deleted font must not stay reachable through it.
    state->font = nullptr;
}

// For these messages the dialog procedure's return value is itself the answer; for the others
// DefDlgProcW takes the answer from DWLP_MSGRESULT.
bool isSpecialResult(UINT message) {
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
           message == WM_INITDIALOG || message == 0x0039 /* WM_COMPAREITEM */ ||
           message == 0x002E /* WM_VKEYTOITEM */ || message == 0x002F /* WM_CHARTOITEM */ ||
           message == 0x0037 /* WM_QUERYDRAGICON */;
}

// The focus goes back where it was when the dialog was last active, or to
// its first tab stop. A disabled dialog takes no keyboard: the window layer
// gives it back once the dialog is enabled again.
void restoreFocus(HWND dialog, const std::shared_ptr<DialogState>& state) {
    if (!IsWindowEnabled(dialog))
        return;
    HWND target = state ? state->savedFocus : nullptr;
    // The remembered control may have been destroyed or moved to another parent since it was
    // saved.
    if (!target || !IsWindow(target) || !IsChild(dialog, target))
        target = firstTabItem(dialog);
    if (target)
        SetFocus(target);
}

// Runs for messages the dialog procedure left unhandled. The state is null before create registers
// the window and after forget drops it, so each use of it has to allow for that.
LRESULT defaultDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<DialogState> state = stateOf(dialog);
    switch (message) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The brush is asked for by message rather than taken directly, so the dialog procedure
        // gets the chance to supply its own background.
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        RECT r;
        GetClientRect(dialog, &r);
        FillRect(dc, &r, brush ? brush : GetSysColorBrush(COLOR_3DFACE));
        return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_3DFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_CLOSE: {
        // Closing only turns into a Cancel command, and the procedure decides what follows. A
        // disabled Cancel button refuses it with a beep; a dialog without that control still gets
        // the command, with a null lParam.
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // A focus outside the dialog is not recorded, so the last control saved inside it
            // stays valid for the next activation.
            if (state && focus && IsChild(dialog, focus))
                state->savedFocus = focus;
        } else {
            restoreFocus(dialog, state);
        }
        return 0;
    case WM_SETFOCUS:
        restoreFocus(dialog, state);
        return 0;
    case WM_NEXTDLGCTL: {
        HWND target;
        // A nonzero low word of lParam means wParam is the control itself; otherwise wParam is a
        // direction, nonzero for the previous tab stop.
        if (LOWORD(lParam))
            target = reinterpret_cast<HWND>(wParam);
        else
            target = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (target)
            focusControl(dialog, target);
        return 0;
    }
    case DM_GETDEFID: {
        WORD id = defaultId(dialog);
        return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
        if (state)
            state->defId = static_cast<WORD>(wParam);
        return TRUE;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state ? state->font : nullptr);
    case WM_INITDIALOG:
        return TRUE;
    case WM_NCDESTROY:
        // The local shared pointer keeps the state alive through the rest of this call, though its
        // registry entry is gone.
        forget(dialog);
        return DefWindowProcW(dialog, message, wParam, lParam);
    case WM_COMMAND:
    case WM_NOTIFY:
        return 0;
    default:
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

// A top-left corner for a popup dialog of that size: the template's place
// relative to the owner's client area (the screen with DS_ABSALIGN or
// without an owner), or centred with DS_CENTER. An owned dialog whose
// template names no place (0, 0) is centred on its owner too: at the
// corner of the owner's client area it would lie over the owner's menu
// bar and toolbars.
POINT popupPosition(const PlatTemplates::Dialog& d, HWND owner, DWORD style, SIZE size) {
    POINT origin{0, 0};
    if (owner && !(style & DS_ABSALIGN))
        ClientToScreen(owner, &origin);
    POINT p{origin.x + unitsToX(d.x), origin.y + unitsToY(d.y)};
    const bool unplaced = owner && !(style & DS_ABSALIGN) && d.x == 0 && d.y == 0;
    if ((style & (DS_CENTER | DS_CENTERMOUSE)) || unplaced) {
        RECT area;
        HMONITOR monitor = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                                 : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        MONITORINFO info;
        GetMonitorInfoW(monitor, &info);
        area = info.rcWork;
        // A hidden or minimised owner gives no useful rectangle, so the monitor's work area chosen
        // above stays in use.
        if (owner && !(style & DS_CENTERMOUSE) && IsWindowVisible(owner) && !IsIconic(owner))
            GetWindowRect(owner, &area);
        // Half the spare room goes on each side: an area from 100 to 1100 and a dialog 400 wide
        // give 100 + (1000 - 400) / 2 = 400.
        p.x = area.left + (area.right - area.left - size.cx) / 2;
        p.y = area.top + (area.bottom - area.top - size.cy) / 2;
        // Keep the title bar on the monitor's work area.
        if (p.x + size.cx > info.rcWork.right)
            p.x = info.rcWork.right - size.cx;
        if (p.y + size.cy > info.rcWork.bottom)
            p.y = info.rcWork.bottom - size.cy;
        // The left and top limits come last and so win: a dialog larger than the work area keeps
        // its top-left corner in view and runs off the right or bottom.
        if (p.x < info.rcWork.left)
            p.x = info.rcWork.left;
        if (p.y < info.rcWork.top)
            p.y = info.rcWork.top;
    }
    return p;
}

// Turns an answer word into a command identifier. Names must match exactly, in lower case;
// otherwise the whole word must be a number from 0 to 65535, where base 0 also accepts
// hexadecimal, so "0x10" gives 16. Unknown words give 0.
WORD answerId(const std::string& word) {
    static const std::map<std::string, WORD> names = {
        {"ok", IDOK},       {"cancel", IDCANCEL},     {"abort", IDABORT},
        {"retry", IDRETRY}, {"ignore", IDIGNORE},     {"yes", IDYES},
        {"no", IDNO},       {"tryagain", IDTRYAGAIN}, {"continue", IDCONTINUE}};
    auto it = names.find(word);
    if (it != names.end())
        return it->second;
    char* end = nullptr;
    long id = std::strtol(word.c_str(), &end, 0);
    if (!word.empty() && end && *end == 0 && id >= 0 && id <= 0xFFFF)
        return static_cast<WORD>(id);
    return 0;
}

// Builds the start of a log line, such as: auto-answer: dialog 101 "Options". The template
// identifier appears only for the kind "dialog".
std::string describe(HWND dialog, const DialogState& state) {
    WCHAR caption[128] = {};
    GetWindowTextW(dialog, caption, 128);
    std::string head = "auto-answer: " + state.answerKind;
    if (state.answerKind == "dialog")
        head += " " + std::to_string(state.templateId);
    return head + " \"" + platToUtf8(caption) + "\"";
}

// Presses a button as the user would: a click on the control when the
// dialog has it, else the command it would send.
void press(HWND dialog, WORD id) {
    HWND button = GetDlgItem(dialog, id);
    if (button && IsWindowEnabled(button)) {
        WCHAR cls[16] = {};
        GetClassNameW(button, cls, 16);
        // The class name is compared in lower case, so the spelling it was registered with does
        // not matter. A control of another class, or a disabled one, falls through to the plain
        // command.
        if (platAsciiLower(cls) == u"button") {
            SendMessageW(button, BM_CLICK, 0, 0);
            return;
        }
    }
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

} // namespace

// Returns a shared copy, so the caller may use the state after the lock is released and even after
// the window is destroyed. Null means the window is not a registered dialog.
std::shared_ptr<DialogState> stateOf(HWND dialog) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.dialogs.find(dialog);
    return it == r.dialogs.end() ? nullptr : it->second;
}

bool readTemplate(LPCDLGTEMPLATEW dialogTemplate, PlatTemplates::Dialog* out) {
    if (!dialogTemplate)
        return false;
    // Memory of the caller (a copy of a template, or one built in memory)
    // carries no size; templates are far smaller than this.
    constexpr size_t kCallerLimit = 1 << 20;
    size_t limit = kCallerLimit;
    size_t inPack = 0;
    if (platResourceBytesFrom(dialogTemplate, &inPack))
        limit = inPack;
    return PlatTemplates::readDialogPrefix(dialogTemplate, limit, out);
}

// Builds the dialog hidden, adds its controls, sends WM_INITDIALOG and only then shows it if it is
// modeless and visible by style; runModal shows a modal one. Returns null when creation fails or
// when the procedure destroys the dialog during WM_INITDIALOG.
HWND create(const PlatTemplates::Dialog& d, const Creation& how) {
    ensureSystemClasses();
    // Read before any window is made, since creating and initialising the dialog can change the
    // active window; runModal goes back to this one.
    const HWND activeBefore = how.modal ? GetActiveWindow() : nullptr;
    // styleOff is applied last, so it wins over both the template and styleOn.
    DWORD style = (d.style | how.styleOn) & ~how.styleOff;
    DWORD exStyle = d.exStyle | how.exStyleOn | WS_EX_CONTROLPARENT;
    bool child = (style & WS_CHILD) != 0;
    // A popup is owned by the top-level window above the given parent, so passing a control still
    // disables the whole window in runModal. A child dialog keeps the parent it was given.
    HWND owner = how.parent && !child ? GetAncestor(how.parent, GA_ROOT) : how.parent;
    if (how.parent && !child && !owner)
        owner = how.parent;

    HFONT font = nullptr;
    bool ownFont = false;
    if ((style & DS_SETFONT) && d.fontSize > 0) {
        LOGFONTW lf;
        // Points become pixels at 96 per inch times the scale, with 36 added to round to nearest:
        // 8 points at scale 1 give (768 + 36) / 72 = 11. The negative sign asks for character
        // height rather than cell height.
        lf.lfHeight = -((d.fontSize * 96 * platDialogScale() + 36) / 72);
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        size_t n = std::min<size_t>(d.fontFace.size(), LF_FACESIZE - 1);
        std::copy(d.fontFace.begin(), d.fontFace.begin() + static_cast<ptrdiff_t>(n),
                  lf.lfFaceName);
        font = CreateFontIndirectW(&lf);
        ownFont = font != nullptr;
    }
    // The stock font is shared, so ownFont stays false and forget leaves it alone.
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

    // The template's size is that of the client area; the frame and caption are added around it.
    RECT frame{0, 0, unitsToX(d.cx), unitsToY(d.cy)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    POINT position;
    if (how.placed)
        position = how.position;
    else if (child)
        position = POINT{unitsToX(d.x), unitsToY(d.y)};
    else
        position = popupPosition(d, owner, style, size);

    // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and
    // WM_INITDIALOG has run.
    HWND dialog = CreateWindowExW(exStyle, u"#32770", d.caption.c_str(), style & ~WS_VISIBLE,
                                  position.x, position.y, size.cx, size.cy,
                                  child ? how.parent : owner, nullptr, how.instance, nullptr);
    if (!dialog) {
        if (ownFont)
            DeleteObject(font);
        return nullptr;
    }
    auto state = std::make_shared<DialogState>();
    state->modal = how.modal;
    state->font = font;
    state->ownFont = ownFont;
    state->templateId = d.id;
    state->activeBefore = activeBefore;
    state->answerKind = how.answerKind;
    // Without a subject of its own, a dialog is looked up for automatic answers by its template
    // identifier in decimal.
    state->answerSubject = how.answerSubject.empty() ? std::to_string(d.id) : how.answerSubject;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.dialogs[dialog] = state;
    }
    // Set only after the state is registered, so the procedure's first message already finds it.
    // Messages sent while the window was being created do not reach the procedure.
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(how.proc));

    for (const PlatTemplates::DialogControl& c : d.controls) {
        // Both edges are converted and then subtracted, instead of converting the width alone, so
        // controls that touch in template units also touch in pixels after rounding.
        RECT r{unitsToX(c.x), unitsToY(c.y), unitsToX(c.x + c.cx), unitsToY(c.y + c.cy)};
        HWND control = CreateWindowExW(
            c.exStyle | WS_EX_NOPARENTNOTIFY, c.className.c_str(), c.text.c_str(),
            (c.style | WS_CHILD) & ~WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top,
            dialog, reinterpret_cast<HMENU>(static_cast<intptr_t>(static_cast<uint16_t>(c.id))),
            how.instance, nullptr);
        if (!control) {
            if (style & 0x0010 /* DS_NOFAILCREATE */)
                continue;
            // One failed control fails the whole dialog unless DS_NOFAILCREATE is set. The state
            // and its font are released through WM_NCDESTROY, not here.
            DestroyWindow(dialog);
            return nullptr;
        }
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (style & DS_SETFONT)
        SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    HWND first = firstTabItem(dialog);
    LRESULT setFocus =
        SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), how.param);
    if (!IsWindow(dialog))
        return nullptr;
    // Looked up again because WM_INITDIALOG may have added, removed, hidden or disabled controls
    // since the first search.
    if (setFocus && (first = firstTabItem(dialog)) != nullptr) {
        state->savedFocus = first;
        // A hidden modeless dialog only remembers the control, so creating it does not take the
        // keyboard from the window in use.
        if (style & WS_VISIBLE || how.modal)
            focusControl(dialog, first);
    } else if (!setFocus) {
        // The dialog set the focus itself: it stays there when the dialog
        // is shown and activated, rather than going to the first tab stop.
        HWND focus = GetFocus();
        if (focus && IsChild(dialog, focus))
            state->savedFocus = focus;
    }
    if ((style & WS_VISIBLE) && !how.modal) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        if (setFocus && first && !child)
            focusControl(dialog, first);
    }
    return dialog;
}

// Whether the display shows the dialog where the window layer holds it (at
// once on a bare server; under a window manager once it has mapped it).
// Without a display there is nothing to wait for.
bool shownOnDisplay(HWND dialog) {
    if (std::string(platWindowBackendName()) != "x11")
        return true;
    POINT held{}, native{};
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    // The pixels themselves are not used; a successful read is the last sign that the window is
    // really on the display.
    return platWindowStoreOrigin(dialog, &held) && platNativeWindowOrigin(dialog, &native) &&
           held.x == native.x && held.y == native.y &&
           platReadNativeWindow(dialog, &pixels, &width, &height);
}

// Runs the message loop until EndDialog marks the state, the window is destroyed or WM_QUIT
// arrives. Returns EndDialog's result if it was called, 0 after a quit, and -1 when the dialog has
// no state or vanished without an ending.
INT_PTR runModal(HWND dialog, HWND owner) {
    std::shared_ptr<DialogState> state = stateOf(dialog);
    if (!state)
        return -1;
    bool disabledOwner = false;
    // An owner that was already disabled, by another modal dialog for instance, is left alone and
    // so is not enabled at the end either.
    if (owner && IsWindow(owner) && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabledOwner = true;
    }
    // A procedure may call EndDialog during WM_INITDIALOG. Such a dialog is never shown, the loop
    // is skipped and its result is returned directly.
    if (!state->ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        SetActiveWindow(dialog);
        restoreFocus(dialog, state);
    }
    ++tModalDepth;
    bool idleSeen = false;
    bool quit = false;
    WPARAM quitCode = 0;
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
    MSG msg;
    const auto shownBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!state->ended && IsWindow(dialog)) {
        // An empty queue marks the idle moment. The message is only peeked at, so the GetMessageW
        // below still receives it.
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!idleSeen && tIdleHook && !shownOnDisplay(dialog) &&
                std::chrono::steady_clock::now() < shownBy) {
                // Under a window manager the dialog shows once the manager
                // has framed and mapped it, which brings no message of its
                // own: the hook is about the dialog the user sees.
                platSyncDisplay();
                platWaitForQueue(10);
                continue;
            }
            if (!idleSeen) {
                // The hook and the automatic answer run once per dialog, at the first idle moment,
                // when the messages of its opening have been handled.
                idleSeen = true;
                if (tIdleHook) {
                    // The hook runs from a copy, since it may set or clear tIdleHook and would
                    // otherwise destroy the function being executed.
                    PlatDialogIdleHook hook = tIdleHook;
                    hook(dialog, state->answerKind == "dialog" ? state->templateId : 0);
                }
                if (!state->ended && IsWindow(dialog))
                    autoAnswer(dialog);
                // Back to the queue check, because the hook or the answer may have posted messages
                // or ended the dialog.
                continue;
            }
            if (!(style & DS_NOIDLEMSG) && owner && IsWindow(owner))
                SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
            // The owner's handler may have ended the dialog; without this check the loop could
            // block in GetMessageW for a dialog that is finished.
            if (state->ended || !IsWindow(dialog))
                break;
        }
        // Blocks until something arrives, which is why EndDialog posts WM_NULL after setting its
        // flag.
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            quitCode = msg.wParam;
            break;
        }
        if (got == -1)
            continue;
        // Dialog keys are handled first. Messages for the thread's other windows are dispatched
        // here too, so those keep painting while the dialog is open.
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    --tModalDepth;
    // The owner must be enabled before the dialog is destroyed; a disabled window cannot take the
    // activation, which would then pass to some other window.
    if (disabledOwner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    // The window the user was in when the dialog opened (one beside its
    // owner, say) is the one typed into again once it ends, else the owner.
    HWND before = state->activeBefore;
    // If the user has already moved to another window, the activation is left where it is.
    if (GetActiveWindow() == dialog) {
        if (before && before != dialog && IsWindow(before) && IsWindowVisible(before))
            SetActiveWindow(before);
        else if (owner && IsWindow(owner))
            SetActiveWindow(owner);
    }
    INT_PTR result = state->ended ? state->result : (quit ? 0 : -1);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    // This loop consumed the WM_QUIT, so it is posted again with its code for the outer loop to
    // end as well.
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
    return result;
}

// Answers a dialog without the user. A configured word is pressed on any backend; without one,
// only a run with no display presses Cancel, as nobody could end the dialog there. On a display it
// is left to the user.
void autoAnswer(HWND dialog) {
    std::shared_ptr<DialogState> state = stateOf(dialog);
    if (!state)
        return;
    bool headless = std::string(platWindowBackendName()) != "x11";
    std::string source;
    std::string word = PlatAutoAnswers::find(state->answerKind, state->answerSubject, &source);
    // The caption is read before the press, which may change it or destroy the window.
    std::string head = describe(dialog, *state);
    if (!word.empty()) {
        WORD id = answerId(word);
        PlatAutoAnswers::log(head + " -> " + word + " (" + source + ")");
        press(dialog, id);
    } else if (headless) {
        PlatAutoAnswers::log(head + " -> Cancel (as Esc)");
        press(dialog, IDCANCEL);
    } else {
        return;
    }
    // The press may not have ended the dialog, for example when the procedure rejects the command
    // or the word was unknown and gave 0. Ending it here keeps an unattended run from waiting
    // forever.
    if (!state->ended && IsWindow(dialog)) {
        PlatAutoAnswers::log(head + " -> still open, ended with IDCANCEL");
        EndDialog(dialog, IDCANCEL);
    }
}

// An identifier set through DM_SETDEFID comes first, then the first direct child that reports
// itself as a default push button. 0 means there is none.
WORD defaultId(HWND dialog) {
    std::shared_ptr<DialogState> state = stateOf(dialog);
    if (state && state->defId)
        return state->defId;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            return static_cast<WORD>(GetDlgCtrlID(c));
    }
    return 0;
}

} // namespace PlatDlg

using namespace PlatDlg;

// Gives the dialog procedure the first look at each message; a nonzero answer means handled, zero
// passes it on to defaultDialog.
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    if (proc) {
        // Cleared each time, so a procedure that handles a message without setting a result
        // returns 0 and not a value left from an earlier message.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        INT_PTR answer = proc(dialog, message, wParam, lParam);
        // The procedure may have destroyed the window, whose DWLP_MSGRESULT can then no longer be
        // read.
        if (!IsWindow(dialog))
            return isSpecialResult(message) ? answer : 0;
        if (answer) {
            if (isSpecialResult(message))
                return answer;
            return GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
        }
        // This zero has to reach create, where it means the procedure set the focus itself;
        // defaultDialog would answer TRUE and the focus would move to the first tab stop.
        if (message == WM_INITDIALOG)
            return 0;
    }
    return defaultDialog(dialog, message, wParam, lParam);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent,
                                DLGPROC proc, LPARAM param) {
    PlatTemplates::Dialog d;
    if (!readTemplate(dialogTemplate, &d)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Creation how;
    how.instance = instance;
    how.parent = parent;
    how.proc = proc;
    how.param = param;
    how.modal = true;
    // A modal dialog needs an owner to disable, not a parent, so a template marked as a child is
    // turned into a top-level window.
    how.styleOff = WS_CHILD;
    HWND dialog = create(d, how);
    if (!dialog)
        return -1;
    // Read from the window because create may have replaced the given parent with its top-level
    // ancestor.
    HWND owner = GetWindow(dialog, GW_OWNER);
    return runModal(dialog, owner);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent,
                                DLGPROC proc, LPARAM param) {
    PlatTemplates::Dialog d;
    if (!readTemplate(dialogTemplate, &d)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Creation how;
    how.instance = instance;
    how.parent = parent;
    how.proc = proc;
    how.param = param;
    return create(d, how);
}

// Only marks the dialog as ended. A modal one is destroyed by runModal after its loop stops, so
// the caller's procedure can finish first; a modeless one is hidden and continues to exist.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    std::shared_ptr<DialogState> state = stateOf(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    state->ended = true;
    state->result = result;
    if (!state->modal) {
        ShowWindow(dialog, SW_HIDE);
    } else {
        // The owner comes back before the dialog goes, so activation
        // returns to it.
        HWND owner = GetWindow(dialog, GW_OWNER);
        if (owner && !IsWindowEnabled(owner))
            EnableWindow(owner, TRUE);
        // Wake the loop.
        PostMessageW(dialog, WM_NULL, 0, 0);
    }
    return TRUE;
}

namespace {

int gDialogScale = 1;

} // namespace

void platSetDialogScale(int scale) {
    // Values below 1 become 1, so sizes derived from the scale never collapse to zero or turn
    // negative.
    gDialogScale = scale >= 1 ? scale : 1;
}

int platDialogScale() {
    return gDialogScale;
}

LONG GetDialogBaseUnits() {
    // The low word is the horizontal unit and the high word the vertical one: scale 2 gives 12 and
    // 26.
    return MAKELONG(6 * platDialogScale(), 13 * platDialogScale());
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
    // Only windows in the registry are accepted; a null rectangle fails with the same error code.
    if (!rect || !stateOf(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    rect->left = unitsToX(rect->left);
    rect->right = unitsToX(rect->right);
    rect->top = unitsToY(rect->top);
    rect->bottom = unitsToY(rect->bottom);
    return TRUE;
}

// False also for a window that is no dialog or has been destroyed, so it cannot tell those from a
// dialog still open.
bool platDialogEnded(HWND dialog) {
    std::shared_ptr<PlatDlg::DialogState> state = PlatDlg::stateOf(dialog);
    return state && state->ended;
}

void platSetDialogIdleHook(PlatDialogIdleHook hook) {
    // Replaces the calling thread's hook; an empty one turns it off, and runModal then no longer
    // waits for the display.
    tIdleHook = std::move(hook);
}

// Counts the runModal loops nested on the calling thread, 0 when none is running.
int platModalDialogDepth() {
    return tModalDepth;
}
