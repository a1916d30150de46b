#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// Text conversions of the XML settings files: attribute values and element
/// texts to numbers, booleans and times and back.
///
/// Parsing is forgiving: each parse function takes a default that it returns
/// when the text holds no value, so that a damaged or missing setting falls
/// back to its default instead of failing the read. Integers saturate to
/// their 32-bit range. Numbers are written and read in the "C" numeric
/// locale whatever the user's locale.
///
/// Threads: any.
namespace ktXML {

/// True when the two are equal ignoring case.
bool equalsIgnoreCase(const ktString::IString& string, const char16_t* text);
bool equalsIgnoreCase(const ktString::IString& string, const ktString::IString& text);
/// Text decoded from NUL-terminated UTF-8 (invalid bytes decode leniently);
/// a null pointer gives an empty text. A U+FEFF at the start is kept: these
/// are pieces of a document, whose own byte-order mark the parser skips.
ktString::IString fromUTF8(const char* text);
/// The same for a counted run of bytes.
ktString::IString fromUTF8Bytes(const char* bytes, int32_t length);
/// prefix:localName, or just localName when the prefix is empty.
ktString::IString qualifiedName(const ktString::IString& prefix,
                                const ktString::IString& localName);
/// Makes a decimal number readable whatever decimal and grouping marks the
/// writer used. Scanning from the last character to the first: digits, +, -,
/// E and e stay; white space goes; the first other character met (the
/// decimal mark) becomes a full stop; every further one goes. So 1,234.5
/// and 1.234,5 both become 1234.5, and 3,5 becomes 3.5.
ktString::IString cleanNumberText(const ktString::IString& text);

/// With default true: false for "false" or "no", else true. With default
/// false: true for "true" or "yes", else false. Case is ignored.
bool parseBool(const ktString::IString& text, bool defaultValue);
/// Leading white space, an optional sign and decimal digits ("12px" gives
/// 12); the default when no digit is read.
int32_t parseInt(const ktString::IString& text, int32_t defaultValue);
/// As parseInt, unsigned; a minus sign negates modulo 2^32.
uint32_t parseUInt(const ktString::IString& text, uint32_t defaultValue);
/// Base 10; the default when nothing was read.
int32_t parseLong(const ktString::IString& text, int32_t defaultValue);
/// Base 16 when "0x" or "0X" occurs anywhere in the text, else base 10; the
/// default when nothing was read ("0" gives 0).
uint32_t parseULong(const ktString::IString& text, uint32_t defaultValue);
/// parseULong; a result of 256 or more gives the default.
uint8_t parseUChar(const ktString::IString& text, uint8_t defaultValue);
/// cleanNumberText, then a decimal float; the default when nothing was read
/// or the number lies past the type's range.
float parseFloat(const ktString::IString& text, float defaultValue);
double parseDouble(const ktString::IString& text, double defaultValue);
/// Seconds since 1970 (UTC) of a text year-month-dayThour:minute:second,
/// optionally followed by Z or by +hh:mm / -hh:mm; the default when the
/// text has another shape.
int64_t parseISODate(const ktString::IString& text, int64_t defaultValue);

/// "true" or "false".
ktString::IString formatBool(bool value);
ktString::IString formatInt(int32_t value);
ktString::IString formatLong(int32_t value);
ktString::IString formatUInt(uint32_t value);
/// "0x%lx" when hex, else decimal.
ktString::IString formatULong(uint32_t value, bool hex);
/// "0x%02x" when hex, else decimal.
ktString::IString formatByte(uint8_t value, bool hex);
/// Fixed-point with the given number of decimals (settings use 6).
ktString::IString formatFloat(float value, int32_t decimals);
ktString::IString formatDouble(double value, int32_t decimals);
/// The UTC time as year-month-dayThh:mm:ssZ; an empty text when the time
/// cannot be converted.
ktString::IString formatISODate(int64_t time);

} // namespace ktXML
