#pragma once

#include "Components/Platform/Base/Base.h"

#include <vector>

/// Cursors: the system's shapes by their identifiers, the cursors of
/// resource packs and of cursor files, and the cursor the calling thread
/// shows. System and pack cursors are shared and live until the process
/// ends, so a handle stays valid even after its pack is freed; DestroyCursor
/// of one does nothing. Cursors read from files belong to the caller, who
/// frees them with DestroyCursor. Icons made by CreateIconIndirect (GDI) are
/// cursors too: SetCursor shows their pictures, DestroyIcon frees them.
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
/// Frees a cursor read from a file; shared cursors stay (TRUE for both).
/// A cursor that is showing is replaced by the arrow first.
BOOL DestroyCursor(HCURSOR cursor);
/// The cursor of a .cur or .ico file (its largest picture): null with
/// ERROR_FILE_NOT_FOUND for a file that cannot be read, ERROR_INVALID_DATA
/// for one that is not a readable cursor file. The caller frees it.
HCURSOR LoadCursorFromFileW(LPCWSTR fileName);

/// What a cursor handle stands for, for the display backends and tests:
/// the system identifier (0 otherwise), the hot spot, and either the
/// picture bytes of a pack cursor or the pixels of a file or icon cursor
/// (width x height 0xAARRGGBB, colours multiplied by alpha, top row first).
struct PlatCursorInfo {
    WORD systemId = 0;
    WORD hotX = 0;
    WORD hotY = 0;
    const uint8_t* picture = nullptr;
    size_t pictureSize = 0;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};
bool platCursorInfo(HCURSOR cursor, PlatCursorInfo* info);
/// A cursor handle is going away (DestroyCursor, DestroyIcon): the display
/// backend drops what it made for it, and a thread showing it shows the
/// arrow instead.
void platForgetCursor(HCURSOR cursor);

/// Shows the cursor on the display (the window core's part of SetCursor).
void platShowCursor(HCURSOR cursor);
