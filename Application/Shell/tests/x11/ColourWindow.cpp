// Another X client for the eye dropper's tests: a borderless window filled
// with one colour at a place on the screen, kept until the process is
// ended. Usage: ColourWindow <x> <y> <width> <height> <rrggbb>
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

COLORREF gColour = 0;

LRESULT proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HBRUSH brush = CreateSolidBrush(gColour);
        RECT r;
        GetClientRect(window, &r);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    unsigned long rgb = std::strtoul(argv[5], nullptr, 16);
    gColour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    WNDCLASSEXW wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = u"ColourWindow";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, u"ColourWindow", u"colour", WS_POPUP | WS_VISIBLE,
                                  std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                                  std::atoi(argv[4]), nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return 1;
    UpdateWindow(window);
    // Under a window manager the window shows only once the manager has
    // mapped it, and it paints once it is uncovered: the manager caught up,
    // the window viewable and every message handled.
    MSG msg;
    for (int turn = 0; turn < 2000; ++turn) {
        platSyncDisplay();
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        if (platThreadIdle() && platReadNativeWindow(window, &pixels, &width, &height) &&
            platX11WindowManagerCaughtUp(20000) && platThreadIdle())
            break;
        platWaitForQueue(10);
    }
    // Tell the parent the window shows.
    std::printf("ready\n");
    std::fflush(stdout);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}
