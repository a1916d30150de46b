#pragma once

#include "Components/Platform/Base/Base.h"

/// The window manager's attributes of a window, found by the program at
/// run time in the virtual "Dwmapi.dll". Nothing scales the program's
/// windows behind its back here (no DPI virtualisation), so there is no
/// physical frame that differs from the window rectangle to report.
/// Threads: any.

inline constexpr DWORD DWMWA_EXTENDED_FRAME_BOUNDS = 9;

/// E_FAIL for every attribute: the caller keeps its logical pixels.
HRESULT DwmGetWindowAttribute(HWND window, DWORD attribute, void* value, DWORD size);
