#include "Application/Input/Win32/TpWinWacomTouchDevice.h"

#include "Components/Platform/Resources/Resources.h"

bool TpWinWacomTouchDevice::start() {
    HMODULE library = LoadLibraryW(u"wacommt.dll");
    if (!library)
        return false;
    // Nothing of the vendor's is ever built in; a library of that name is
    // not one the device can talk to.
    (void)FreeLibrary(library);
    return false;
}

void TpWinWacomTouchDevice::padToView(float fx, float fy, int viewWidth, int viewHeight, float& x,
                                      float& y) {
    x = fx * float(viewWidth);
    y = (1.0f - fy) * float(viewHeight);
}
