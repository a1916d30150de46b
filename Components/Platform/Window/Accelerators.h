#pragma once

#include "Components/Platform/Base/Base.h"
#include "Components/Platform/Window/Messages.h"

/// Accelerator tables loaded from resource packs. A table is a copy of the
/// resource's entries, owned by its handle until DestroyAcceleratorTable.
///
/// Threads: any; one handle is used by one thread at a time.

struct ACCEL {
    BYTE fVirt = 0; // FVIRTKEY, FSHIFT, FCONTROL, FALT, FNOINVERT
    WORD key = 0;
    WORD cmd = 0;
};

inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

/// The accelerator table resource of that name (RT_ACCELERATOR) in the
/// module (null: the program's). Null with the lookup's error when absent,
/// with ERROR_INVALID_DATA when the resource is damaged.
HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name);
/// Copies up to `count` entries and answers the number copied; with a null
/// buffer answers the table's size. 0 for an unknown handle.
int CopyAcceleratorTableW(HACCEL table, ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);

/// Translates key messages through the table: a virtual-key entry matches
/// WM_KEYDOWN or WM_SYSKEYDOWN of its key with exactly its Shift, Ctrl and
/// Alt state, a character entry WM_CHAR (WM_SYSCHAR with FALT) of its
/// character; key-up messages never match. A match sends WM_INITMENU (when
/// the window has a menu bar and is not minimised, and nothing holds the
/// mouse) and then WM_COMMAND with the command in the low word and 1 in the
/// high word, unless the command's menu item is disabled or greyed. TRUE
/// when an entry matched.
BOOL TranslateAcceleratorW(HWND window, HACCEL table, MSG* msg);
