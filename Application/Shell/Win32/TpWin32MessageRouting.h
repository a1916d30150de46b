#pragma once

#include "Components/Platform/Base/Base.h"

struct MSG;
class ktTimer;

/// The keyboard router: it sees every key message of the process before
/// it is translated and dispatched, and turns single keys into hotkeys of
/// the hotkey handler:
/// - hold keys (Alt 1, Space 2, V 3, B 4, D 5, the digits 1 to 6 of the
///   main keyboard 6 to 11, O 13, the slash key 14) begin a hold when they
///   go down and end it when they come up; Alt begins its hold only after
///   it has been held alone for 20 ms (the Alt timer);
/// - repeating keys (9 16, 0 17, [ 20 or with Alt 22, ] 21 or with Alt 23,
///   Alt+F13 18, Alt+F14 19) trigger once per key-down, auto-repeats
///   included, while the auto-repeats of every other key are swallowed;
/// - command keys (Tab and T, Enter, Esc, Page Up, Page Down, C, E, F, L,
///   M, R, S, X, Y) run their menu commands without Alt;
/// - the accelerator tables that windows registered are translated on key
///   down.
/// While the focus is in an edit control the keys go to it (only the ends
/// of holds and the accelerators are still seen); Backspace and Delete are
/// never taken. True when the message was consumed and must be neither
/// translated nor dispatched; every other message passes at once.
/// Threads: the UI thread.
bool routeKeyboardMessage(MSG* message);

/// Offers a message to the dialog navigation of each open modeless dialog
/// (in the order of their window handles); true when one took it.
/// Threads: the UI thread.
bool isModelessDialogMessage(MSG* message);

/// True when a key other than Alt is down (Backspace, Tab, Clear, Enter,
/// Shift, Ctrl, Pause, Esc, Space to Help, the digits, the letters, the
/// Windows and application keys, the number pad and F1 to F24, Num Lock and
/// Scroll Lock); false when the keyboard state cannot be read.
bool anyOtherKeyDown();
/// The focus window when it is an edit control: class "Edit", or a class
/// name that ends with ".EDIT" in capitals; null otherwise.
HWND focusedEditControl();

/// The Alt timer: 20 ms, one tick; built on first use.
ktTimer& altHoldTimer();
/// The Alt timer's tick: a pending Alt begins its hold.
void onAltHoldTimer();
/// Connects `onAltHoldTimer` to the Alt timer (once; windows call it when
/// they are made).
void connectAltHoldTimer();
/// True while Alt waits for its timer.
bool isAltHoldPending();
