#pragma once

#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/Window/PlatRegion.h"

#include <cstdint>
#include <string>

/// A device context: what it draws into (a window's backing store, a
/// bitmap, the screen), where its origin lies there and where drawing is
/// allowed. Only the platform layer sees this record.
struct HDC__ {
    enum class Kind { Client, Window, Paint, Screen, Memory, Printer };
    Kind kind = Kind::Client;
    HWND window = nullptr;
    /// Target pixels (blue, green, red, alpha; top row first), refreshed
    /// from the window whenever its store moves.
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0; ///< pixels per row
    uint64_t storeGeneration = 0;
    /// Device (0, 0) in target coordinates.
    POINT origin{};
    /// Where drawing is allowed, in target coordinates.
    PlatRegion clip;
    /// Bounds of what was drawn since the last present, target coordinates.
    RECT drawn{};
    /// The drawing state of the GDI module (null until it draws).
    void* gdi = nullptr;
};

/// The solid colour of a GDI brush; false for any other brush.
bool platSolidBrushColor(HBRUSH brush, COLORREF* color);
/// Frees the GDI module's drawing state of a context that goes.
void platDeleteDcState(HDC__* dc);
/// Points a screen context at the screen's pixels.
void platPrepareScreenDc(HDC__* dc);
/// True for a live context of a window or the screen.
bool platIsWindowDc(HDC dc);

/// Text of menus: its width in pixels, and drawing it (left-aligned,
/// vertically centred) into a rectangle of a context (device coordinates)
/// or of a top-level window's store.
int platMenuTextWidth(const std::u16string& text);
void platDrawMenuText(HDC__* dc, const RECT& rect, const std::u16string& text, COLORREF color);
namespace PlatWin {
struct Window;
}
void platDrawMenuTextInStore(PlatWin::Window* top, const RECT& storeRect,
                             const std::u16string& text, COLORREF color, const PlatRegion& clip);

/// Printer contexts (Printing/): which contexts are printers', and what
/// the drawing module hands over to them.
bool platIsPrinterDc(HDC dc);
int platPrinterDeviceCaps(HDC dc, int index);
int platPrinterStretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy,
                             int sourceWidth, int sourceHeight, const void* bits,
                             const BITMAPINFO* info, UINT usage, DWORD rop);
void platDeletePrinterDc(HDC dc);

namespace PlatWin {
/// Points the context at its window's store again when that moved; false
/// when the window is gone.
bool refreshTarget(HDC__* dc);
/// Notes a drawn rectangle (target coordinates) for the next present.
void noteDrawn(HDC__* dc, const RECT& targetRect);
} // namespace PlatWin
