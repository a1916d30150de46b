/*
 * Supplies fixed answers for drawing hooks: no brush yields a colour and menu text is measured but
 * not painted.
 */
#include "Components/Platform/GDI/DeviceContextPrivate.h"

bool platSolidBrushColor(HBRUSH, COLORREF*) {
    return false;
}

void platDeleteDcState(HDC__* dc) {
    dc->gdi = nullptr;
}

void platPrepareScreenDc(HDC__*) {}

// Seven pixels per UTF-16 unit, so four units give 28.
int platMenuTextWidth(const std::u16string& text) {
    return 7 * static_cast<int>(text.size());
}

void platDrawMenuText(HDC__*, const RECT&, const std::u16string&, COLORREF) {}

void platDrawMenuTextInStore(PlatWin::Window*, const RECT&, const std::u16string&, COLORREF,
                             const PlatRegion&) {}
