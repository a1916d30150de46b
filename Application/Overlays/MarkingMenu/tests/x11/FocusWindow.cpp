// Another X client for the marking-menu tests: a borderless grey window at
// a place on the screen that takes the keyboard focus when told, as a user
// switching to another program would. It says "ready" once the display
// shows its window, takes the focus on a line "focus" on its input, and
// ends when its input closes.
// Usage: FocusWindow <x> <y> <width> <height>
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/OtherClientWindow.h"

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <unistd.h>

using OtherClientWindow::pumpMessages;

int main(int argc, char** argv) {
    if (argc != 5)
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
    // Under a window manager the window shows only once the manager has
    // mapped it: the parent is told so only then, so that the manager's
    // late map cannot be what moves the keyboard.
    if (!OtherClientWindow::untilShown(window))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    // Commands come one a line; the window's messages are served meanwhile.
    std::string pending;
    for (;;) {
        pumpMessages();
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 10) <= 0)
            continue;
        char buffer[64];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof(buffer));
        if (got <= 0)
            return 0;
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "focus") {
                SetWindowLongPtrW(window, GWL_EXSTYLE, 0);
                SetForegroundWindow(window);
                platSyncDisplay();
            }
        }
    }
}
