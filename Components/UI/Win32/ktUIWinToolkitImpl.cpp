/*
 * Supplies the default answer: no parent window for native controls.
 */
#include "Components/UI/Win32/ktUIWinToolkitImpl.h"

namespace ktUI {

WinToolkitImpl::~WinToolkitImpl() = default;

HWND WinToolkitImpl::nativeControlsParent() {
    return nullptr;
}

} // namespace ktUI
