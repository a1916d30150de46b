#include "Components/Platform/GDI/DeviceContextPrivate.h"

bool platSolidBrushColor(HBRUSH, COLORREF*) {
    return false;
}

void platDeleteDcState(HDC__* dc) {
    dc->gdi = nullptr;
}

void platPrepareScreenDc(HDC__*) {}
