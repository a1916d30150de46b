#pragma once

#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/Platform/Base/Base.h"
#include "Components/Platform/GDI/Gdi.h"

#include <cstdint>

/// The conventions of the window toolkit's Win32 binding.
///
/// Toolkit screen coordinates have y pointing up: a point converts between
/// toolkit and Windows screen coordinates by y' = H - y (x unchanged), H the
/// height of the work area of the monitor nearest to the window concerned;
/// the work area's own top and left are not applied. A toolkit rectangle's
/// origin is its lower-left corner, so it converts with y' = H - (y +
/// height). Rounding to a RECT adds 0.5 and truncates (left, top, then
/// right = left + width, bottom = top + height). Window-local rectangles
/// (y up from the bottom of the client area) convert to client RECTs with
/// the client height.
///
/// Toolkit units are the display's pixels divided by the toolkit's display
/// scale (ktUIDisplayScale.h): at scale 2 a toolkit unit covers two by two
/// pixels, and the work area, window rectangles and points are converted
/// through it here, in one place, so the portable side never sees the
/// display's pixels. The flips work in toolkit units (H is the work area's
/// height divided by the scale).
///
/// The colour key of the binding is black (0x000000), as a toolkit colour
/// red 0, green 0, blue 0, alpha 0, made once and shared.
/// Threads: the UI thread.
namespace ktUI {

class Color;
class Rectangle;
class Window;

/// The toolkit's display scale (1 or more).
double winScale();
/// A length or coordinate of the display in toolkit units, and back.
double winToToolkit(double pixels);
double winToPixels(double units);
/// The lengths of the work area in toolkit units (truncated).
void winWorkAreaSize(HWND window, int& width, int& height);
/// Left, top, width and height of the work area (not flipped).
void winWorkArea(HWND window, Rectangle& area);
void winFlipRect(HWND window, Rectangle& rectangle);
void winFlipPoint(HWND window, ktLinear::Point2d& point);
Rectangle winRectFromRECT(const RECT& rect);
RECT winRECTFromRect(const Rectangle& rectangle);
RECT winClientRECTFromRect(const Rectangle& rectangle, HWND window);

Color* winColorKey();
COLORREF winColorRef(const Color* color);
/// Red, green and blue of the colour become those of the COLORREF; alpha
/// stays.
void winSetColorRef(Color* color, COLORREF value);
/// 0xAARRGGBB; 0 for no colour.
uint32_t winARGB(const Color* color);

/// A panel whose own layered flag is set is layered; any other window (or
/// none) follows the process-wide default, layered unless the shell said
/// otherwise at start.
bool isLayeredPanel(Window* window);
void setLayeredPanelDefault(bool layered);

} // namespace ktUI
