#pragma once

#include "Components/Platform/Base/Base.h"
#include "Components/Platform/GDI/DibTypes.h"

/// The colour chooser. On a display GTK 3's colour chooser shows the
/// initial colour (with CC_RGBINIT) and the caller's 16 custom colours as a
/// palette; headless, and on a display when a rule answers first, the
/// automatic answers decide:
///
///   colorchooser <pattern> cancel
///   colorchooser <pattern> 80c0ff        (red, green, blue in hexadecimal)
///
/// the pattern matched against the owner's caption. Without a rule the
/// headless chooser is cancelled. A chosen colour that is not among the
/// custom colours takes the first black slot of them (or, with none left,
/// pushes the others along and takes the first), so the caller that keeps
/// its array keeps the colours between runs. Every answer is logged.
/// Threads: the UI thread that owns the owner window.
struct CHOOSECOLORW {
    DWORD lStructSize = sizeof(CHOOSECOLORW);
    HWND hwndOwner = nullptr;
    HWND hInstance = nullptr;
    COLORREF rgbResult = 0;
    COLORREF* lpCustColors = nullptr; ///< 16 colours
    DWORD Flags = 0;
    LPARAM lCustData = 0;
    void* lpfnHook = nullptr;
    LPCWSTR lpTemplateName = nullptr;
};
inline constexpr DWORD CC_RGBINIT = 0x0001;
inline constexpr DWORD CC_FULLOPEN = 0x0002;
inline constexpr DWORD CC_ANYCOLOR = 0x0100;

/// TRUE with the colour in rgbResult; FALSE when cancelled or misused
/// (wrong size, no custom colours).
BOOL ChooseColorW(CHOOSECOLORW* choose);
