#pragma once

#include "Components/Platform/Base/Base.h"

/// Cursors: the system's shapes by their identifiers and the cursors of
/// resource packs, and the cursor the calling thread shows. Loaded cursors
/// are shared and live until the process ends, so a handle stays valid even
/// after its pack is freed; DestroyCursor of one does nothing.
///
/// The display backends read the current cursor to show it; the headless
/// backend only keeps it.
///
/// Threads: any; the current cursor is kept per thread.

// System cursor identifiers (MAKEINTRESOURCEW values).
inline constexpr WORD kIdcArrow = 32512;
inline constexpr WORD kIdcIBeam = 32513;
inline constexpr WORD kIdcWait = 32514;
inline constexpr WORD kIdcCross = 32515;
inline constexpr WORD kIdcUpArrow = 32516;
inline constexpr WORD kIdcSizeNWSE = 32642;
inline constexpr WORD kIdcSizeNESW = 32643;
inline constexpr WORD kIdcSizeWE = 32644;
inline constexpr WORD kIdcSizeNS = 32645;
inline constexpr WORD kIdcSizeAll = 32646;
inline constexpr WORD kIdcNo = 32648;
inline constexpr WORD kIdcHand = 32649;
inline constexpr WORD kIdcAppStarting = 32650;
inline constexpr WORD kIdcHelp = 32651;

inline const LPCWSTR IDC_ARROW = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcArrow});
inline const LPCWSTR IDC_IBEAM = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcIBeam});
inline const LPCWSTR IDC_WAIT = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcWait});
inline const LPCWSTR IDC_CROSS = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcCross});
inline const LPCWSTR IDC_UPARROW = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcUpArrow});
inline const LPCWSTR IDC_SIZENWSE = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcSizeNWSE});
inline const LPCWSTR IDC_SIZENESW = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcSizeNESW});
inline const LPCWSTR IDC_SIZEWE = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcSizeWE});
inline const LPCWSTR IDC_SIZENS = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcSizeNS});
inline const LPCWSTR IDC_SIZEALL = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcSizeAll});
inline const LPCWSTR IDC_NO = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcNo});
inline const LPCWSTR IDC_HAND = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcHand});
inline const LPCWSTR IDC_APPSTARTING = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcAppStarting});
inline const LPCWSTR IDC_HELP = reinterpret_cast<LPCWSTR>(uintptr_t{kIdcHelp});

/// With a null module, the system cursor of that identifier; otherwise the
/// cursor resource of that name in the module (RT_GROUP_CURSOR). Null with
/// ERROR_RESOURCE_NAME_NOT_FOUND (or the error of the lookup) when there is
/// none, also for a null name.
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);
/// Shows the cursor (null hides it) and answers the one shown before.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
/// Loaded cursors are shared: nothing to free. Answers TRUE for a cursor.
BOOL DestroyCursor(HCURSOR cursor);

/// What a cursor handle stands for, for the display backends and tests:
/// the system identifier (0 for a pack cursor) and, for a pack cursor, its
/// hot spot and picture bytes.
struct PlatCursorInfo {
    WORD systemId = 0;
    WORD hotX = 0;
    WORD hotY = 0;
    const uint8_t* picture = nullptr;
    size_t pictureSize = 0;
};
bool platCursorInfo(HCURSOR cursor, PlatCursorInfo* info);

/// Shows the cursor on the display (the window core's part of SetCursor).
void platShowCursor(HCURSOR cursor);
