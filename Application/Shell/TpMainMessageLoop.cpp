/*
 * Pumps the thread's messages until WM_QUIT, giving keyboard routing first refusal, then the
 * modeless dialogs.
 */
#include "Application/Shell/TpMainMessageLoop.h"

#include "Application/Shell/Win32/TpWin32MessageRouting.h"
#include "Components/Platform/Window/Messages.h"

int pumpMainMessages() {
    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            return static_cast<int>(message.wParam);
        // GetMessageW answers -1 on error, when message holds nothing to dispatch.
        if (got == -1)
            continue;
        if (routeKeyboardMessage(&message))
            continue;
        if (isModelessDialogMessage(&message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
