#pragma once

#include <cstdint>
#include <string>

/// The 8-bit code pages of rich-text font character sets (the Windows
/// character-set numbers: 0 Western, 128 Shift-JIS, 204 Cyrillic ...).
///
/// Each conversion opens its own iconv converter and touches no locale, so
/// other threads may format numbers meanwhile. A character set without a
/// converter here (symbol, most Macintosh sets, unknown numbers) is read and
/// written as Windows-1252, the code page the written documents declare.
/// Threads: any thread.
namespace TpRtfCodePages {

/// The Windows locale name of the set's code page (".1252", ".932" ...), or
/// null for a set without one.
const char* codePageName(int32_t charSet);

/// The iconv name of the code page used for the set ("CP1252" for sets
/// without one of their own).
const char* iconvName(int32_t charSet);

/// Bytes in the set's code page as UTF-16 units. A byte sequence the code
/// page does not define becomes U+FFFD and reading goes on after it.
std::u16string decode(int32_t charSet, const std::string& bytes);

/// UTF-16 units as bytes in the set's code page; false (and `out`
/// unspecified) when some character has no exact byte form there.
bool encode(int32_t charSet, const std::u16string& units, std::string& out);

} // namespace TpRtfCodePages
