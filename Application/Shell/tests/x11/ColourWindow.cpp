// Another X client for the eye dropper's tests: a borderless window filled
// with one colour at a place on the screen, kept until the process is
// ended. Usage: ColourWindow <x> <y> <width> <height> <rrggbb>
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/OtherClientWindow.h"

#include <cstdio>
#include <cstdlib>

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
    // Tell the parent the window shows, once the display shows it (or as it
    // stands after a long wait, for the parent's checks to find).
    (void)OtherClientWindow::untilShown(window);
    std::printf("ready\n");
    std::fflush(stdout);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}
