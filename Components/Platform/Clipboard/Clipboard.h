#pragma once

#include "Components/Platform/Base/ErrorCodes.h"

#include <cstdint>
#include <vector>

/// The clipboard as an in-process store: one set of blocks by format,
/// opened by one thread at a time. Data handed to SetClipboardData are
/// global memory blocks (GlobalMemory.h) that the clipboard then owns and
/// frees when they are replaced or emptied; GetClipboardData lends them.
///
/// Under the X11 backend the store is also the display's CLIPBOARD
/// selection (ClipboardFormats.h says how the formats travel): closing the
/// clipboard after a change offers CF_TIFF and CF_DIB to other programs;
/// while another program holds the selection, IsClipboardFormatAvailable
/// asks it for its targets and GetClipboardData for its data (a block that
/// stays valid until the clipboard is opened again). Headless the store is
/// all there is.
///
/// Threads: any; one lock guards the store. Only the thread that opened the
/// clipboard may change or read it.

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_TIFF = 6;
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_UNICODETEXT = 13;
inline constexpr UINT CF_DIBV5 = 17;


/// Opens the clipboard for this thread, for `owner` (may be null). False
/// with ERROR_ACCESS_DENIED while another thread has it open.
BOOL OpenClipboard(HWND owner);
/// False with ERROR_CLIPBOARD_NOT_OPEN unless this thread opened it.
BOOL CloseClipboard();
/// Frees every block; the opener's window becomes the owner.
BOOL EmptyClipboard();
/// Stores `data` (a global block; null is refused: no delayed rendering)
/// under `format`, freeing the block it replaces. Answers `data`, or null
/// when the clipboard is not open by this thread or the block is invalid.
HANDLE SetClipboardData(UINT format, HANDLE data);
/// The block of `format`, still owned by the clipboard; null when absent
/// or when the clipboard is not open by this thread.
HANDLE GetClipboardData(UINT format);
/// Whether a block of that format is stored; needs no opening.
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
/// The formats in the order they were stored: 0 starts, 0 ends.
UINT EnumClipboardFormats(UINT format);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

/// Test hook: frees every block and closes the clipboard, whoever has it.
void platClipboardReset();
/// Test hook: the data of that MIME type from the display's clipboard
/// (whoever holds it); false headless or when it gives none.
bool platClipboardFetchTarget(const char* mimeType, std::vector<uint8_t>* bytes);
