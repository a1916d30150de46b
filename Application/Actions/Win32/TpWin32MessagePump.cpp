#include "Application/Actions/Win32/TpWin32MessagePump.h"

#include "Application/Actions/TpActionHooks.h"

#include "Components/Platform/Window/Messages.h"

namespace {

bool hookAnswers(bool (*hook)()) {
    return hook && hook();
}

/// The window whose dialog messages pass, or null.
HWND layerDialogWindow(const TpActionHooks& hooks) {
    if (hookAnswers(hooks.isPaletteUIEnabled) && hooks.shownLayersEditorWindow) {
        if (HWND palette = hooks.shownLayersEditorWindow())
            return palette;
    }
    if (hookAnswers(hooks.isPaneUIEnabled) && hookAnswers(hooks.isLayerPaneShown) &&
        hooks.fakeMainWindow)
        return hooks.fakeMainWindow();
    return nullptr;
}

/// Takes the next message of the filters. A quit request also passes any
/// filter: it is put back for the program's own loop, and the pump stops.
bool takeMessage(MSG& message, HWND window, UINT first, UINT last) {
    if (!PeekMessageW(&message, window, first, last, PM_REMOVE))
        return false;
    if (message.message != WM_QUIT)
        return true;
    PostQuitMessage(static_cast<int>(message.wParam));
    return false;
}

} // namespace

TpWin32MessagePump::~TpWin32MessagePump() = default;

void TpWin32MessagePump::pump() {
    MSG message;
    while (takeMessage(message, nullptr, WM_TIMER, WM_TIMER)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    const TpActionHooks& hooks = actionHooks();
    if (!hooks.dialogMessage)
        return;
    HWND window = layerDialogWindow(hooks);
    if (!window)
        return;
    while (takeMessage(message, window, 0, 0))
        (void)hooks.dialogMessage(window, &message);
}
