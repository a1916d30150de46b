#pragma once

#include <cstddef>
#include <cstdint>

/// Conversions between UTF-16 and the two 8-bit encodings of the string
/// classes. Each function measures when `out` is null and writes otherwise;
/// no terminator is written. `exact`, when given, is set to whether nothing
/// was lost.
namespace ktString::codec {

/// Locale encoding ("C" locale of the Windows run time): byte b is U+00bb.
/// Every byte decodes, so the result is always n units and exact.
std::size_t decodeLocale(const char* s, std::size_t n, char16_t* out);
/// Units up to U+00FF become their byte; any other unit becomes '?' and the
/// conversion is not exact. Always n bytes.
std::size_t encodeLocale(const char16_t* s, std::size_t n, char* out, bool* exact);
/// One unit in the locale encoding: its byte, or '?' when above U+00FF.
inline char localeByte(char16_t u) {
    return u <= 0xFF ? static_cast<char>(u) : '?';
}

/// UTF-8 to UTF-16. Each maximal ill-formed subsequence becomes one U+FFFD
/// and makes the conversion inexact. A leading byte-order mark is not
/// skipped here.
std::size_t decodeUTF8(const char* s, std::size_t n, char16_t* out, bool* exact);
/// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD (EF BF BD) and makes the
/// conversion inexact.
std::size_t encodeUTF8(const char16_t* s, std::size_t n, char* out, bool* exact);

/// Length up to the first NUL unit, at most max.
std::size_t unitLength(const char16_t* s, std::size_t max = SIZE_MAX);

} // namespace ktString::codec
