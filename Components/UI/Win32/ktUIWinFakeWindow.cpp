/*
 * Passes the toolkit window to the base and answers null for the handle.
 */
#include "Components/UI/Win32/ktUIWinFakeWindow.h"

namespace ktUI {

WinFakeWindow::WinFakeWindow(Window* window) : ToolkitWindowImpl(window) {}
WinFakeWindow::~WinFakeWindow() = default;

HWND WinFakeWindow::nativeHandle() const {
    return nullptr;
}

} // namespace ktUI
