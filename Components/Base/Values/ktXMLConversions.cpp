#include "Components/Base/Values/ktXMLConversions.h"

#include "Components/Base/Values/ktXMLCLocalePrivate.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace ktXML {

namespace {

using ktString::IString;

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c, int base) {
    int v = 99;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'z')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

/// An integer read the way the C library's strtol family reads one:
/// leading white space, an optional sign, an optional 0x before base-16
/// digits, then digits. The magnitude saturates just above 2^32 so that
/// callers can tell every 32-bit overflow.
struct ScannedInteger {
    bool read = false;
    bool negative = false;
    uint64_t magnitude = 0;
};

ScannedInteger scanInteger(const char* p, int base) {
    constexpr uint64_t kCeiling = 0x100000000ull * 2;
    ScannedInteger result;
    while (isAsciiSpace(*p))
        ++p;
    if (*p == '+' || *p == '-') {
        result.negative = *p == '-';
        ++p;
    }
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2], 16) >= 0)
        p += 2;
    for (int d; (d = digitValue(*p, base)) >= 0; ++p) {
        result.read = true;
        result.magnitude =
            result.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        if (result.magnitude > kCeiling)
            result.magnitude = kCeiling;
    }
    return result;
}

/// strtol with a 32-bit long: saturates to the signed range.
int32_t toSigned32(const ScannedInteger& s) {
    if (s.negative)
        return s.magnitude >= 2147483648ull ? INT32_MIN : -static_cast<int32_t>(s.magnitude);
    return s.magnitude > 2147483647ull ? INT32_MAX : static_cast<int32_t>(s.magnitude);
}

/// strtoul with a 32-bit long: a magnitude beyond the range gives the
/// maximum; a minus sign negates modulo 2^32.
uint32_t toUnsigned32(const ScannedInteger& s) {
    if (s.magnitude > 4294967295ull)
        return UINT32_MAX;
    const uint32_t m = static_cast<uint32_t>(s.magnitude);
    return s.negative ? 0u - m : m;
}

IString fromAscii(const char* text) {
    return IString(text, ktString::Locale);
}

/// printf in the "C" locale into a text. Most results fit the first 64
/// characters; a longer one (a huge number with decimals) is formatted again
/// at its full length rather than cut.
__attribute__((format(printf, 1, 2))) IString formatted(const char* format, ...) {
    CLocaleScope cLocale;
    char buffer[64];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return IString();
    if (static_cast<size_t>(n) < sizeof buffer)
        return fromAscii(buffer);
    ktString::CString longer(static_cast<uint32_t>(n), ' ');
    va_start(args, format);
    std::vsnprintf(longer.at(0), static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    return fromAscii(longer.asChar());
}

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

/// Days from 1970-01-01 to the first of the month of the proleptic
/// Gregorian calendar (month 1-12).
int64_t daysFromCivil(int64_t year, int64_t month) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = floorDiv(year, 400);
    const int64_t yoe = year - era * 400;
    const int64_t mp = (month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

bool equalsIgnoreCase(const IString& string, const char16_t* text) {
    if (!text)
        return string.isEmpty();
    const char16_t* s = string.asWChar();
    const uint32_t n = string.length();
    for (uint32_t i = 0; i < n; ++i, ++text)
        if (*text == u'\0' || ktString::toLowerW(s[i]) != ktString::toLowerW(*text))
            return false;
    return *text == u'\0';
}

bool equalsIgnoreCase(const IString& string, const IString& text) {
    return string.compareNoCase(text) == 0;
}

namespace {

bool startsWithMark(const char* bytes, size_t length) {
    return length >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
           static_cast<unsigned char>(bytes[1]) == 0xBB &&
           static_cast<unsigned char>(bytes[2]) == 0xBF;
}

// The string decoder drops a byte-order mark at the start of its text. The
// texts here are pieces of a document whose own mark the parser has already
// consumed, so a U+FEFF that starts a piece is content: it is kept.
IString decodePiece(const char* bytes, size_t length) {
    IString out;
    while (startsWithMark(bytes, length)) {
        out.append(u'\uFEFF');
        bytes += 3;
        length -= 3;
    }
    if (length == 0)
        return out;
    IString rest(ktString::CString(bytes, static_cast<uint32_t>(length)), ktString::UTF8);
    if (out.isEmpty())
        return rest;
    out.append(rest);
    return out;
}

} // namespace

IString fromUTF8(const char* text) {
    if (!text)
        return IString();
    const size_t length = std::strlen(text);
    if (startsWithMark(text, length))
        return decodePiece(text, length);
    return IString(text, ktString::UTF8);
}

IString fromUTF8Bytes(const char* bytes, int32_t length) {
    if (!bytes || length <= 0)
        return IString();
    if (startsWithMark(bytes, size_t(length)))
        return decodePiece(bytes, size_t(length));
    char small[256];
    if (length < static_cast<int32_t>(sizeof small)) {
        std::memcpy(small, bytes, static_cast<size_t>(length));
        small[length] = '\0';
        return IString(small, ktString::UTF8);
    }
    return IString(ktString::CString(bytes, static_cast<uint32_t>(length)), ktString::UTF8);
}

IString qualifiedName(const IString& prefix, const IString& localName) {
    if (prefix.isEmpty())
        return localName;
    IString name(prefix);
    name.append(u':');
    name.append(localName);
    return name;
}

IString cleanNumberText(const IString& text) {
    IString result(text);
    bool markSeen = false;
    for (uint32_t i = result.length(); i-- > 0;) {
        const char16_t c = result.charAt(i);
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'E' || c == u'e')
            continue;
        if (ktString::isSpaceW(c)) {
            result.erase(i, 1);
        } else if (!markSeen) {
            result.at(i) = u'.';
            markSeen = true;
        } else {
            result.erase(i, 1);
        }
    }
    return result;
}

bool parseBool(const IString& text, bool defaultValue) {
    if (defaultValue)
        return !(equalsIgnoreCase(text, u"false") || equalsIgnoreCase(text, u"no"));
    return equalsIgnoreCase(text, u"true") || equalsIgnoreCase(text, u"yes");
}

int32_t parseInt(const IString& text, int32_t defaultValue) {
    const ScannedInteger s = scanInteger(text.asUTF8(), 10);
    return s.read ? toSigned32(s) : defaultValue;
}

uint32_t parseUInt(const IString& text, uint32_t defaultValue) {
    const ScannedInteger s = scanInteger(text.asUTF8(), 10);
    return s.read ? toUnsigned32(s) : defaultValue;
}

int32_t parseLong(const IString& text, int32_t defaultValue) {
    const ScannedInteger s = scanInteger(text.asUTF8(), 10);
    return s.read ? toSigned32(s) : defaultValue;
}

uint32_t parseULong(const IString& text, uint32_t defaultValue) {
    const bool hex = text.find(u"0x") != IString::npos || text.find(u"0X") != IString::npos;
    const ScannedInteger s = scanInteger(text.asUTF8(), hex ? 16 : 10);
    return s.read ? toUnsigned32(s) : defaultValue;
}

uint8_t parseUChar(const IString& text, uint8_t defaultValue) {
    const uint32_t value = parseULong(text, defaultValue);
    return value >= 256 ? defaultValue : static_cast<uint8_t>(value);
}

float parseFloat(const IString& text, float defaultValue) {
    const IString clean = cleanNumberText(text);
    float value = 0.0f;
    CLocaleScope cLocale;
    // A number past the range would read as infinity, which is written as
    // "inf" and never read back: it is taken as no value.
    return std::sscanf(clean.asUTF8(), "%f", &value) == 1 && std::isfinite(value) ? value
                                                                                  : defaultValue;
}

double parseDouble(const IString& text, double defaultValue) {
    const IString clean = cleanNumberText(text);
    const char* begin = clean.asUTF8();
    char* end = nullptr;
    CLocaleScope cLocale;
    const double value = std::strtod(begin, &end);
    return end == begin || !std::isfinite(value) ? defaultValue : value;
}

int64_t parseISODate(const IString& text, int64_t defaultValue) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int zoneHours = 0, zoneMinutes = 0;
    char zone = 0;
    const int fields = std::sscanf(text.asUTF8(), "%d-%d-%dT%d:%d:%d%c%d:%d", &year, &month, &day,
                                   &hour, &minute, &second, &zone, &zoneHours, &zoneMinutes);
    int64_t offsetMinutes = 0;
    if (fields < 6 || fields == 8)
        return defaultValue;
    if (fields == 7 && zone != 'Z')
        return defaultValue;
    if (fields == 9) {
        if (zone == '+')
            offsetMinutes = -(static_cast<int64_t>(zoneHours) * 60 + zoneMinutes);
        else if (zone == '-')
            offsetMinutes = static_cast<int64_t>(zoneHours) * 60 + zoneMinutes;
        else
            return defaultValue;
    }
    // Out-of-range fields carry over as a calendar conversion does (month 13
    // is January of the next year, hour -1 the last hour of the day before).
    const int64_t monthIndex = static_cast<int64_t>(month) - 1;
    const int64_t fullYear = static_cast<int64_t>(year) + floorDiv(monthIndex, 12);
    const int64_t monthOfYear = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
    const int64_t days = daysFromCivil(fullYear, monthOfYear) + day - 1;
    return days * 86400 + static_cast<int64_t>(hour) * 3600 +
           (static_cast<int64_t>(minute) + offsetMinutes) * 60 + second;
}

IString formatBool(bool value) {
    return IString(value ? u"true" : u"false");
}

IString formatInt(int32_t value) {
    return formatted("%d", value);
}

IString formatLong(int32_t value) {
    return formatted("%d", value);
}

IString formatUInt(uint32_t value) {
    return formatted("%u", value);
}

IString formatULong(uint32_t value, bool hex) {
    return hex ? formatted("0x%x", value) : formatted("%u", value);
}

IString formatByte(uint8_t value, bool hex) {
    return hex ? formatted("0x%02x", static_cast<unsigned>(value))
               : formatted("%d", static_cast<int>(value));
}

IString formatFloat(float value, int32_t decimals) {
    return formatDouble(static_cast<double>(value), decimals);
}

IString formatDouble(double value, int32_t decimals) {
    return formatted("%.*f", static_cast<int>(decimals), value);
}

IString formatISODate(int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm parts{};
    if (!gmtime_r(&t, &parts))
        return IString();
    return formatted("%d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                     parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

} // namespace ktXML
