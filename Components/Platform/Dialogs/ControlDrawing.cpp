// Helpers shared by the controls: colours from the parent, notifications,
// the few edges and fills the controls draw, text row heights and letter
// case folding.
#include "Components/Platform/Dialogs/DialogsPrivate.h"

#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>

namespace PlatDlg {

// Returns the background brush and leaves the text and background colours set in the DC. The
// defaults go in before the parent is asked, so whatever its handler sets on the same DC stays in
// force. Without a parent, or when it answers 0, the system brush matching the default background
// is used.
HBRUSH controlColors(HWND control, HDC dc, UINT message) {
    bool edit = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(edit ? COLOR_WINDOW : COLOR_3DFACE));
    HWND parent = GetParent(control);
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(control)));
    return brush ? brush : GetSysColorBrush(edit ? COLOR_WINDOW : COLOR_3DFACE);
}

// The send is synchronous: the parent's handler has run by the time this returns, so callers
// should have their own state up to date first. The control's id travels in the low word and the
// code in the high word.
void notifyParent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                     reinterpret_cast<LPARAM>(control));
}

void fillColor(HDC dc, const RECT& rect, int sysColor) {
    FillRect(dc, &rect, GetSysColorBrush(sysColor));
}

void frameColor(HDC dc, const RECT& rect, int sysColor) {
    FrameRect(dc, &rect, GetSysColorBrush(sysColor));
}

// Draws one-pixel lines inside the rectangle; sunken edges swap which sides look lit. The lit
// lines stop one pixel short, so the top right and bottom left corners belong to the dark lines:
// in a 10 by 10 box at 0,0 the top line covers x 0 to 8 and the right line takes x 9.
void drawEdge(HDC dc, const RECT& r, bool raised, bool doubleEdge) {
    if (r.right - r.left < 2 || r.bottom - r.top < 2)
        return;
    auto line = [&](LONG x0, LONG y0, LONG x1, LONG y1, int color) {
        RECT a{x0, y0, x1, y1};
        fillColor(dc, a, color);
    };
    int light = raised ? COLOR_3DHILIGHT : COLOR_3DSHADOW;
    int dark = raised ? COLOR_3DDKSHADOW : COLOR_3DHILIGHT;
    line(r.left, r.top, r.right - 1, r.top + 1, light);
    line(r.left, r.top, r.left + 1, r.bottom - 1, light);
    line(r.left, r.bottom - 1, r.right, r.bottom, dark);
    line(r.right - 1, r.top, r.right, r.bottom, dark);
    // The second ring sits one pixel further in and needs at least 5 pixels each way; smaller
    // boxes get the outer ring alone.
    if (doubleEdge && r.right - r.left > 4 && r.bottom - r.top > 4) {
        int innerLight = raised ? COLOR_3DLIGHT : COLOR_3DDKSHADOW;
        int innerDark = raised ? COLOR_3DSHADOW : COLOR_3DLIGHT;
        line(r.left + 1, r.top + 1, r.right - 2, r.top + 2, innerLight);
        line(r.left + 1, r.top + 1, r.left + 2, r.bottom - 2, innerLight);
        line(r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, innerDark);
        line(r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, innerDark);
    }
}

// Returns the object that was selected before, which the caller must select back when done
// drawing.
HGDIOBJ selectControlFont(HWND control, HDC dc) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    return SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
}

// The text height plus 2, but at least 12: a height of 13 gives 15, a height of 8 gives 12. The
// floor also covers a measurement left at zero, so callers can divide by the result, as the combo
// box does to find the row under the pointer.
LONG controlTextRowHeight(HWND control) {
    HDC dc = GetDC(control);
    HGDIOBJ old = selectControlFont(control, dc);
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, u"Ay", 2, &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return std::max<LONG>(size.cy + 2, 12);
}

// Folds only the letters a to z, so 'q' matches 'Q' while accented letters still differ by case.
char16_t foldLetterCase(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - u'a' + u'A');
    return c;
}

} // namespace PlatDlg
