#pragma once

#include "Application/Shell/Win32/TpWin32SimpleSketchWindow.h"

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Windows.h"

namespace padtest {

/// A pixel of a band the pen drew and one of the paper, read from the
/// screen.
struct BandPixels {
    COLORREF band;
    COLORREF paper;
};

/// Enters the pad, draws a dark band across it 20 pixels up from the
/// bottom (eight full-pressure passes from x 10 to 90), leaves, paints the
/// pad and reads the band at x 50 and the paper at (50, 10).
inline BandPixels drawBandAndRead(TpWin32SimpleSketchWindow& pad) {
    auto pen = [](float x, float y) { return TpPenEvent(x, y, 1.0f, 0, TpPenEvent::Pen, 1.0f); };
    pad.onMouseEnter();
    for (int pass = 0; pass < 8; ++pass) {
        pad.onPenDown(pen(10, 20));
        for (int i = 0; i <= 80; ++i)
            pad.onPenDrag(pen(10.0f + i, 20));
        pad.onPenUp(pen(90, 20));
    }
    pad.onMouseLeave();
    InvalidateRect(pad.getHwnd(), nullptr, FALSE);
    UpdateWindow(pad.getHwnd());
    RECT client;
    GetClientRect(pad.getHwnd(), &client);
    POINT origin{0, 0};
    ClientToScreen(pad.getHwnd(), &origin);
    HDC screen = GetDC(nullptr);
    BandPixels pixels;
    pixels.band = GetPixel(screen, origin.x + 50, origin.y + client.bottom - 1 - 20);
    pixels.paper = GetPixel(screen, origin.x + 50, origin.y + 10);
    ReleaseDC(nullptr, screen);
    return pixels;
}

} // namespace padtest
