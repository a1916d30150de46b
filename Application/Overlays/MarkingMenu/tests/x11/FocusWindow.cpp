// Another X client for the marking-menu tests: a borderless grey window at
// a place on the screen that takes the keyboard focus a while after it
// shows, as a user switching to another program would, and ends a second
// and a half later.
// Usage: FocusWindow <x> <y> <width> <height> <delay-ms>
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    WNDCLASSEXW wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"FocusWindow";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(WS_EX_NOACTIVATE, u"FocusWindow", u"focus", WS_POPUP | WS_VISIBLE,
                                  std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                                  std::atoi(argv[4]), nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return 1;
    platSyncDisplay();
    std::printf("ready\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[5])));
    SetWindowLongPtrW(window, GWL_EXSTYLE, 0);
    SetForegroundWindow(window);
    platSyncDisplay();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
