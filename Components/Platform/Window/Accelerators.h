#pragma once

#include "Components/Platform/Base/Base.h"

/// Accelerator tables loaded from resource packs. A table is a copy of the
/// resource's entries, owned by its handle until DestroyAcceleratorTable.
/// Translating key messages through a table comes with keyboard input.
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
