#pragma once

#include "Application/Tools/TpHotkeyHandler.h"

#include <cstdint>

/// The hotkey handler of this platform: the menu and accelerator commands
/// that stand for hotkeys are turned into their one-shot hotkeys.
///
/// The process-wide instance (`TpHotkeyHandler::instance`) is of this
/// class once `instance` or `install` has run; the keyboard router calls
/// `instance` first.
/// Threads: UI thread.
class TpWinHotkeyHandler : public TpHotkeyHandler {
public:
    TpWinHotkeyHandler() = default;
    ~TpWinHotkeyHandler() override;

    /// The process-wide handler as this class.
    static TpWinHotkeyHandler* instance();
    /// Makes this class the maker of the process-wide handler.
    static void install();

    /// Runs the hotkey of a command number (33127 to 33191, see the .cpp);
    /// other numbers do nothing.
    virtual void menuCommand(int32_t command);
    /// The hotkey of a command number, or 0.
    static int32_t hotkeyOfCommand(int32_t command);
};
