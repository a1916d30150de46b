/*
 * Decides, before normal dispatch, whether a key message is a hold key, an accelerator, a command
 * key or plain input; true means it was consumed. Key-ups of hold keys are settled first, then
 * text fields, auto-repeat and a busy tool filter the key-downs, and what remains tries
 * accelerators before commands and holds. Alt is special: its press only sets gAltPending and
 * starts a timer, and the hold begins when the timer fires with the flag still set.
 * connectAltHoldTimer must have run for that to happen.
 */
#include "Application/Shell/Win32/TpWin32MessageRouting.h"

#include "Application/Shell/Win32/TpWin32Dialog.h"
#include "Application/Shell/Win32/TpWin32Window.h"
#include "Application/Shell/Win32/TpWinHotkeyHandler.h"

#include "Components/Base/OS/ktTimer.h"
#include "Components/Platform/Window/Accelerators.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"

#include <string>

namespace {

constexpr int32_t kNone = 0;

bool gAltPending = false;

// Gives the id under which a hold begins and ends, or kNone. The digits follow on from 6, so '3'
// gives 6 + 2 = 8.
int32_t holdKeyId(WPARAM key) {
    switch (key) {
    case VK_MENU:
        return 1;
    case VK_SPACE:
        return 2;
    case 'V':
        return 3;
    case 'B':
        return 4;
    case 'D':
        return 5;
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
        return 6 + static_cast<int32_t>(key - '1');
    case 'O':
        return 13;
    case VK_OEM_2:
        return 14;
    default:
        return kNone;
    }
}

// The repeating keys: true with the id they send (unchanged when the key
// has none in this state).
bool repeatingKey(WPARAM key, bool altDown, int32_t* id) {
    switch (key) {
    case '9':
        *id = 16;
        return true;
    case '0':
        *id = 17;
        return true;
    case VK_OEM_4:
        *id = altDown ? 22 : 20;
        return true;
    case VK_OEM_6:
        *id = altDown ? 23 : 21;
        return true;
    // Without Alt the id stays kNone, yet the key still counts as repeating, so its auto-repeat
    // messages are not swallowed.
    case VK_F13:
        if (altDown)
            *id = 18;
        return true;
    case VK_F14:
        if (altDown)
            *id = 19;
        return true;
    default:
        return false;
    }
}

int32_t commandOfKey(WPARAM key) {
    // Ctrl and Shift are not looked at here; chords bound in an accelerator table are taken before
    // this is asked.
    switch (key) {
    case VK_TAB:
    case 'T':
        return 33148;
    case VK_RETURN:
        return 33182;
    case VK_ESCAPE:
        return 33161;
    case VK_PRIOR:
        return 33138;
    case VK_NEXT:
        return 33139;
    case 'C':
        return 33160;
    case 'E':
        return 33156;
    case 'F':
        return 33191;
    case 'L':
        return 33134;
    case 'M':
        return 33128;
    case 'R':
        return 33157;
    case 'S':
        return 33127;
    case 'X':
        return 33158;
    case 'Y':
        return 33159;
    default:
        return 0;
    }
}

// Keys that still reach the program after a hold was ended by them.
bool passesAfterCancelledHold(WPARAM key) {
    return (key >= 'A' && key <= 'I') || key == 'M' || key == 'N' || key == 'O' || key == 'U' ||
           key == 'W' || key == 'Y' || key == VK_F4 || key == VK_OEM_2;
}

// Flag and timer are cleared together, so a tick that still arrives finds nothing pending.
void stopAltPending() {
    gAltPending = false;
    altHoldTimer().stop();
}

} // namespace

ktTimer& altHoldTimer() {
    static auto* timer = new ktTimer(20, nullptr, false);
    return *timer;
}

void connectAltHoldTimer() {
    static bool connected = false;
    // A second connection would run the handler twice for each tick.
    if (connected)
        return;
    connected = true;
    altHoldTimer().fired.connectFunction(new ktRTB::FunctionVoidGlobal(onAltHoldTimer));
}

bool isAltHoldPending() {
    return gAltPending;
}

void onAltHoldTimer() {
    // Stopped first so that one press of Alt gives one tick.
    altHoldTimer().stop();
    if (gAltPending) {
        gAltPending = false;
        TpWinHotkeyHandler::instance()->holdBegin(1);
    }
}

bool anyOtherKeyDown() {
    BYTE state[256];
    // If the state cannot be read, no other key is taken to be down.
    if (!GetKeyboardState(state))
        return false;
    struct Range {
        int from, to;
    };
    // The ranges leave out the mouse buttons (0x01 to 0x06) and Alt itself (0x12), which is down
    // whenever routeKeyboardMessage asks.
    constexpr Range ranges[] = {{0x08, 0x09}, {0x0C, 0x0D}, {0x10, 0x11}, {0x13, 0x13},
                                {0x1B, 0x1B}, {0x20, 0x2F}, {0x30, 0x39}, {0x41, 0x5A},
                                {0x5B, 0x5D}, {0x60, 0x87}, {0x90, 0x91}};
    // The high bit means the key is down; the low bit is only the toggle state.
    for (const Range& r : ranges)
        for (int key = r.from; key <= r.to; ++key)
            if (state[key] & 0x80)
                return true;
    return false;
}

// Returns the focused window if its class is "Edit" or ends in ".EDIT", else null. "A.EDIT"
// matches (found at 1, and 1 + 5 is its length), "A.EDIT.b" does not.
HWND focusedEditControl() {
    HWND focus = GetFocus();
    if (!focus)
        return nullptr;
    WCHAR name[128] = {};
    int n = GetClassNameW(focus, name, 128);
    if (n <= 0)
        return nullptr;
    std::u16string cls(name, static_cast<size_t>(n));
    if (cls == u"Edit")
        return focus;
    size_t at = platAsciiLower(cls).find(u".edit");
    if (at != std::u16string::npos && at + 5 == cls.size() && cls.compare(at, 5, u".EDIT") == 0)
        return focus;
    return nullptr;
}

bool routeKeyboardMessage(MSG* message) {
    if (!message)
        return false;
    UINT kind = message->message;
    bool down = kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN;
    bool up = kind == WM_KEYUP || kind == WM_SYSKEYUP;
    if (!down && !up)
        return false;
    TpWinHotkeyHandler* hotkeys = TpWinHotkeyHandler::instance();
    WPARAM key = message->wParam;
    bool altDown = GetKeyState(VK_MENU) < 0;
    int32_t id = holdKeyId(key);

    // Handled before the focus and busy checks, so a hold still ends when the focus moved or a
    // tool became busy while the key was down.
    if (up && id != kNone) {
        if (id == 1)
            stopAltPending();
        hotkeys->holdEnd(id);
        return true;
    }

    bool repeatable = repeatingKey(key, altDown, &id);

    HWND edit = focusedEditControl();
    if (edit) {
        if (key == VK_BACK || key == VK_DELETE)
            return false;
        // The editing chords belong to the text field, not to the main
        // window's Copy, Paste, Cut, Select All and Undo.
        if (GetKeyState(VK_CONTROL) < 0 && !altDown &&
            (key == 'C' || key == 'V' || key == 'X' || key == 'A' || key == 'Z'))
            return false;
        // In a text field the key starts no hold and sends no command, but accelerators still get
        // their turn.
        id = kNone;
    }
    // Bit 30 is set when the key was already down before this message, which marks auto-repeat.
    bool autoRepeat = (message->lParam & (LPARAM(1) << 30)) != 0;
    if (!edit && autoRepeat && !repeatable)
        return true;
    if (hotkeys->isToolBusy())
        return false;
    if (!down)
        return false;

    // Another hold or repeating key pressed before the timer fires makes Alt part of a chord: Alt
    // followed by Space begins hold 2 and not hold 1.
    if (id != kNone && id != 1)
        stopAltPending();
    // The key that ends a hold is used up by doing so, unless it is one of those let through.
    if (hotkeys->cancelHold())
        return !passesAfterCancelledHold(key);
    for (const auto& [window, table] : TpWin32Window::acceleratorList())
        if (TranslateAcceleratorW(window, table, message))
            return true;
    if (!edit) {
        // Hold keys such as 'V' carry an id and so do not come here; they go on to holdBegin
        // below.
        if (!altDown && id == kNone) {
            if (int32_t command = commandOfKey(key)) {
                hotkeys->menuCommand(command);
                return true;
            }
        } else if (id >= 16 && id <= 23) {
            hotkeys->commandKey(id);
            return true;
        }
    }
    if (id != kNone) {
        if (id == 1) {
            // Alt pressed while another key is down belongs to a chord; it is consumed without
            // starting the wait.
            if (anyOtherKeyDown())
                return true;
            if (!gAltPending) {
                gAltPending = true;
                altHoldTimer().start();
            }
            return true;
        }
        hotkeys->holdBegin(id);
        return true;
    }
    return false;
}

bool isModelessDialogMessage(MSG* message) {
    return TpWin32Dialog::isModelessDialogMessage(message);
}
