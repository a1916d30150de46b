/*
 * Looks a command number up in a fixed table and passes the hotkey found to the inherited
 * `commandKey`. `instance` registers the factory before it asks the base class for the handler,
 * because the factory decides which class is made.
 */
#include "Application/Shell/Win32/TpWinHotkeyHandler.h"

namespace {

struct CommandHotkey {
    int32_t command;
    int32_t hotkey;
};

constexpr CommandHotkey kCommands[] = {
    {33127, 44}, {33128, 45}, {33129, 25}, {33130, 26}, {33132, 27},
    {33133, 28}, {33134, 24}, {33135, 30}, {33136, 31}, {33138, 33},
    {33139, 34}, {33148, 35}, {33156, 38}, {33157, 36}, {33158, 39},
    {33159, 40}, {33160, 41}, {33161, 42}, {33182, 43}, {33191, 37},
};

TpHotkeyHandler* make() {
    return new TpWinHotkeyHandler;
}

} // namespace

TpWinHotkeyHandler::~TpWinHotkeyHandler() = default;

void TpWinHotkeyHandler::install() {
    TpHotkeyHandler::setFactory(make);
}

TpWinHotkeyHandler* TpWinHotkeyHandler::instance() {
    install();
    return dynamic_cast<TpWinHotkeyHandler*>(TpHotkeyHandler::instance());
}

// 0 can stand for "none" because no table entry has it as a hotkey: 33130 gives 26, while 33131 is
// absent and gives 0.
int32_t TpWinHotkeyHandler::hotkeyOfCommand(int32_t command) {
    for (const CommandHotkey& c : kCommands)
        if (c.command == command)
            return c.hotkey;
    return 0;
}

void TpWinHotkeyHandler::menuCommand(int32_t command) {
    if (int32_t hotkey = hotkeyOfCommand(command))
        commandKey(hotkey);
}
