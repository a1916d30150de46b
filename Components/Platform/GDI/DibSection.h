#pragma once

#include "Components/Platform/GDI/DibTypes.h"

/// DIB sections: bitmaps whose pixel memory the caller reads and writes
/// directly, shared with the image library and the image codecs. Pixel
/// memory is zeroed at creation and freed by DeleteObject. The device
/// context argument is not needed for DIB_RGB_COLORS and may be null.
///
/// Threads: any; one lock guards the table of objects. The pixels are the
/// caller's to share.

/// A section of the header's size and form: bit counts 1, 4, 8, 16, 24 and
/// 32, BI_RGB, or BI_BITFIELDS for 16 and 32 bits with the three masks after
/// a 40-byte header (or inside a larger one). The colour table (biClrUsed
/// entries, or 2^bitCount when that is 0 and the bit count is at most 8)
/// is copied from the caller's record. Null with ERROR_INVALID_PARAMETER for
/// a header it cannot make, ERROR_NOT_ENOUGH_MEMORY when the pixels cannot
/// be had. `section` must be null (no file mapping) and `offset` 0.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);

/// Frees a GDI object made here. False for a handle that names none.
BOOL DeleteObject(HGDIOBJ object);

/// Describes a bitmap: a BITMAP when `bytes` holds one, a DIBSECTION when it
/// holds that. Answers the bytes written, or the size of a DIBSECTION when
/// `out` is null; 0 for an unknown object or a buffer too small.
int GetObjectW(HGDIOBJ object, int bytes, LPVOID out);

/// Test hook: live objects made here.
size_t platGdiLiveObjects();
