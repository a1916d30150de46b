#pragma once

#include <cstdarg>
#include <cstddef>

/// Bounded formatting into a caller's buffer, under the string classes and
/// the debug outputs.
///
/// The conversion letters mean the same in 8-bit and wide formats: %S takes
/// a UTF-16 text (const char16_t*) and %s an 8-bit text (const char*); %C
/// takes one UTF-16 unit and %c one 8-bit character; `l` or `w` before s/c
/// forces the UTF-16 reading and `h` the 8-bit one. 8-bit text in wide output
/// and UTF-16 text in 8-bit output go through encoding 0 of the string
/// classes (byte b is U+00bb; a unit above U+00FF prints as '?'). A null text
/// prints "(null)". `l` on an integer conversion reads a 32-bit value; `ll`,
/// `I64`, `I`, `j`, `z` and `t` read 64 bits; %p prints the address as 16
/// upper-case hex digits without a prefix. Numbers are formatted by the C
/// library's snprintf with their flags, width and precision. %n is refused.
///
/// Threads: any.

/// Formats into buffer (size bytes, including the terminator). Returns the
/// number of characters written, or -1 when the format is bad or the text
/// needed size - 1 characters or more; the buffer then holds as much of the
/// text as fits, NUL-terminated. Callers retry with a larger buffer on -1.
int narrowFormatV(char* buffer, std::size_t size, const char* format, va_list args);
int narrowFormat(char* buffer, std::size_t size, const char* format, ...);

/// The same for UTF-16 output; count is in units.
int wideFormatV(char16_t* buffer, std::size_t count, const char16_t* format, va_list args);
int wideFormat(char16_t* buffer, std::size_t count, const char16_t* format, ...);

/// A new[]'ed copy of a wide format in which the conversion letters s and S
/// are exchanged and so are c and C; the caller delete[]s it (null for a null
/// format). Only conversions made of an optional '-', digits and an optional
/// '.' with digits before the letter are touched ("%-10.3S" becomes
/// "%-10.3s"); "%%" and conversions with other flags or a length modifier
/// ("%ls") are left alone. This is the exchange that turns the framework's
/// letters into those of a wide C run time that reads %s as wide text.
char16_t* swapWideFormatLetters(const char16_t* format);
