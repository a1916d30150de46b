#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/GDI/PackedDib.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"

/// Packed DIBs and .bmp files: writing a packed DIB as a .bmp file or as
/// its raw bytes, reading a file into global memory, reading a .bmp file
/// into a packed DIB and loading one as a DIB section. Every DIB is checked
/// (PackedDib.h) before its header decides anything. Paths are UTF-8 on
/// disk.
/// Threads: plain functions; any thread.

/// The packed DIB behind a "BM" file header (file size = block size + 14,
/// bits offset = 14 + header + colour table or masks). False for a block
/// that fails the checks or a file that cannot be written whole (no partial
/// file is left).
bool ktDIBWriteBMPFile(HGLOBAL dib, const ktString::IString& path);
/// The block's bytes as they are.
bool ktDIBWriteRawFile(HGLOBAL block, const ktString::IString& path);
/// A new moveable block holding the whole file; null when it cannot be
/// read (or is empty).
HGLOBAL ktDIBReadFileToGlobal(const ktString::IString& path);
/// A .bmp file as a new packed DIB block (the rows right after the header
/// and colour table); null for a file that is not a valid .bmp, with the
/// reason in `refusal` when given.
HGLOBAL ktDIBReadBMPFile(const ktString::IString& path, DibCheck* refusal = nullptr);
/// A .bmp file as a new DIB section: uncompressed files keep their form
/// and colour table, run-length files become 32-bit sections. Null when the
/// file is not a valid .bmp or the section cannot be made.
HBITMAP ktDIBLoadBMPFileAsSection(const ktString::IString& path);
