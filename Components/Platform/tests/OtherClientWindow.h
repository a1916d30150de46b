#pragma once

#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <cstdint>
#include <vector>

/// For the small helper programs that play another X client in a test: its
/// messages handled, and whether the display shows its window.
namespace OtherClientWindow {

inline void pumpMessages() {
    platSyncDisplay();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

/// Under a window manager a window shows only once the manager has mapped
/// it, and it paints once it is uncovered: the manager caught up, the
/// window viewable and every message handled. False when that did not come
/// within 2,000 turns of the loop.
inline bool untilShown(HWND window) {
    for (int turn = 0; turn < 2000; ++turn) {
        pumpMessages();
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        if (platThreadIdle() && platReadNativeWindow(window, &pixels, &width, &height) &&
            platX11WindowManagerCaughtUp(20000) && platThreadIdle())
            return true;
        platWaitForQueue(10);
    }
    return false;
}

} // namespace OtherClientWindow
