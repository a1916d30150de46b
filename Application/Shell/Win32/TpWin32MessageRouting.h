#pragma once

struct MSG;

/// Offers a message to the hotkeys and to the accelerator tables that
/// windows registered; true when it was consumed. Key messages only: every
/// other message passes.
///
/// Until the program has windows there are no hotkey targets nor
/// accelerator tables, and nothing is consumed.
/// Threads: the UI thread.
bool routeKeyboardMessage(MSG* message);

/// Offers a message to the dialog navigation of each open modeless dialog
/// (in the order of their window handles); true when one took it. Until the
/// program has dialogs nothing is taken.
/// Threads: the UI thread.
bool isModelessDialogMessage(MSG* message);
