#include "Components/Platform/Com/ComTypes.h"
#include "Components/Platform/Input/Dwm.h"
#include "Components/Platform/Input/ExecutionState.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"

#include <atomic>

namespace {

std::atomic<EXECUTION_STATE> gContinuousState{ES_CONTINUOUS};

} // namespace

HRESULT DwmGetWindowAttribute(HWND, DWORD, void*, DWORD) {
    return E_FAIL;
}

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE state) {
    if (state & ES_DISPLAY_REQUIRED) {
        std::lock_guard guard(PlatWin::lock());
        PlatWin::backend().resetScreenSaver();
    }
    // Only a continuous request is a state that lasts; a single one is a
    // nudge and leaves it as it was.
    if (state & ES_CONTINUOUS)
        return gContinuousState.exchange(state);
    return gContinuousState.load();
}
