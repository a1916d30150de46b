/*
 * Picks the pump in use: an installed one wins, otherwise a function-local static that is built
 * only when first needed.
 */
#include "Application/Actions/ktMessagePump.h"

#include "Application/Actions/Win32/TpWin32MessagePump.h"

namespace {

ktMessagePump* installedPump = nullptr;

} // namespace

ktMessagePump::~ktMessagePump() = default;

ktMessagePump& ktMessagePump::instance() {
    if (installedPump)
        return *installedPump;
    static TpWin32MessagePump messagePump;
    return messagePump;
}

void ktMessagePump::install(ktMessagePump* pump) {
    installedPump = pump;
}
