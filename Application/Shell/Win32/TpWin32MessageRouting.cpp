#include "Application/Shell/Win32/TpWin32MessageRouting.h"

// FIXME: the hotkey handler, the accelerator tables and the dialog registry
// come with the window layer; until then every message goes on to dispatch.

bool routeKeyboardMessage(MSG*) {
    return false;
}

bool isModelessDialogMessage(MSG*) {
    return false;
}
