/*
 * Expands printf-style formats over 8-bit or UTF-16 text into either a growing string or a fixed
 * buffer. Each entry point wraps its destination in a sink and passes it to runFormat, which
 * copies literal characters, parses each conversion into a Spec and fetches the matching argument.
 * Text and characters are padded here and go straight to the sink, while numbers pass through
 * snprintf first, which does their padding. The sinks share the put, fill and total interface, and
 * total decides whether a result is too long. The last function stands apart: it rewrites the
 * letters of a format and formats nothing.
 */
#include "Components/Base/Utility/ktStringFormat.h"

#include "Components/Base/Utility/ktStringFormatPrivate.h"
#include "Components/Base/Utility/ktTextCodecPrivate.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// The engine reads the framework's text conversions itself (the C library's
// %s/%S/%c/%C would read wchar_t, which is 32-bit here) and hands each
// numeric conversion, rebuilt as a small format of its own, to snprintf.

namespace {

using ktString::codec::localeByte;

// Output that grows without bound.
template <class Ch> struct GrowSink {
    // The string belongs to the caller and may already hold text, so total counts only the
    // characters added through this sink.
    std::basic_string<Ch>& s;
    std::size_t total = 0;
    void put(Ch c) {
        s.push_back(c);
        ++total;
    }
    void fill(Ch c, std::size_t n) {
        s.append(n, c);
        total += n;
    }
};

// Output into a fixed buffer: stores what fits and counts everything.
template <class Ch> struct BoundedSink {
    Ch* buffer;
    std::size_t room; // characters that can be stored
    std::size_t total = 0;
    void put(Ch c) {
        // Counting goes on after the buffer is full, which is how boundedFormat notices the
        // overflow: with room 3, "hello" stores "hel" and total ends at 5.
        if (total < room)
            buffer[total] = c;
        ++total;
    }
    void fill(Ch c, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            put(c);
    }
};

// The argument size named by the length modifier. Int32 comes from a single `l` and, like Wide,
// also selects the UTF-16 reading for text and character conversions.
enum class Length { None, Char, Short, Int32, Int64, LongDouble, Wide };

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    // For width and precision, -1 means not given. A precision of 0 is a real value: "%.0s" prints
    // no characters.
    int width = -1;
    int precision = -1;
    Length length = Length::None;
};

// Pads a piece of n characters to the width.
template <class Sink, class Ch> void padBefore(Sink& out, const Spec& spec, std::size_t n) {
    // Text shorter than the width is filled on the left, with zeros if the 0 flag is set: "%05s"
    // with "abc" gives "00abc". The width > 0 test must come before the cast, since -1 would turn
    // into a huge unsigned value.
    if (!spec.left && spec.width > 0 && static_cast<std::size_t>(spec.width) > n)
        out.fill(static_cast<Ch>(spec.zero ? '0' : ' '), spec.width - n);
}
template <class Sink, class Ch> void padAfter(Sink& out, const Spec& spec, std::size_t n) {
    // Left-aligned output is filled with spaces even when the 0 flag is set, because trailing
    // zeros would read as part of the value.
    if (spec.left && spec.width > 0 && static_cast<std::size_t>(spec.width) > n)
        out.fill(static_cast<Ch>(' '), spec.width - n);
}

// Widening goes through unsigned char so that byte 0xE9 becomes U+00E9; where char is signed, a
// direct conversion would extend the sign and give 0xFFE9.
template <class Ch> Ch fromByte(char c) {
    if constexpr (sizeof(Ch) == 1)
        return c;
    else
        return static_cast<unsigned char>(c);
}
// One unit always yields one output character, so the lengths measured for padding hold for both
// output types.
template <class Ch> Ch fromUnit(char16_t u) {
    if constexpr (sizeof(Ch) == 1)
        return localeByte(u);
    else
        return u;
}

template <class Sink, class Ch> void putNarrowText(Sink& out, const Spec& spec, const char* s) {
    if (!s)
        s = "(null)";
    std::size_t n = 0;
    // The precision is tested before the character is read, so "%.3s" works on three characters
    // without a terminator. It also cuts the null replacement text, giving "(nu".
    while ((spec.precision < 0 || n < static_cast<std::size_t>(spec.precision)) && s[n])
        ++n;
    padBefore<Sink, Ch>(out, spec, n);
    for (std::size_t i = 0; i < n; ++i)
        out.put(fromByte<Ch>(s[i]));
    padAfter<Sink, Ch>(out, spec, n);
}

// Width and precision count UTF-16 units, not characters: a surrogate pair takes two positions.
template <class Sink, class Ch> void putWideText(Sink& out, const Spec& spec, const char16_t* s) {
    if (!s)
        s = u"(null)";
    std::size_t n = 0;
    while ((spec.precision < 0 || n < static_cast<std::size_t>(spec.precision)) && s[n])
        ++n;
    padBefore<Sink, Ch>(out, spec, n);
    for (std::size_t i = 0; i < n; ++i)
        out.put(fromUnit<Ch>(s[i]));
    padAfter<Sink, Ch>(out, spec, n);
}

// Rebuilds the numeric conversion for snprintf.
std::string numericFormat(const Spec& spec, const char* length, char conversion) {
    // The parts must follow printf's order: flags, width, precision, length, letter. Values taken
    // from `*` are written out as digits, so "%-*.3d" with 8 becomes "%-8.3d" and snprintf needs
    // just the one value argument.
    std::string f = "%";
    if (spec.left)
        f += '-';
    if (spec.plus)
        f += '+';
    if (spec.space)
        f += ' ';
    if (spec.alt)
        f += '#';
    if (spec.zero)
        f += '0';
    if (spec.width >= 0)
        f += std::to_string(spec.width);
    if (spec.precision >= 0)
        f += '.' + std::to_string(spec.precision);
    f += length;
    f += conversion;
    return f;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// T must be exactly the type that fmt makes snprintf read, since the compiler cannot check a
// format built at run time. Returns false when snprintf reports an error.
template <class Sink, class Ch, class T>
bool putNumber(Sink& out, const std::string& fmt, T value) {
    char small[128];
    int n = std::snprintf(small, sizeof small, fmt.c_str(), value);
    if (n < 0)
        return false;
    const char* text = small;
    std::string big;
    // snprintf returns the full length without the terminator, so 127 characters still fit in the
    // local buffer, while 128 need a second pass into 129 bytes.
    if (static_cast<std::size_t>(n) >= sizeof small) {
        big.resize(static_cast<std::size_t>(n) + 1);
        if (std::snprintf(big.data(), big.size(), fmt.c_str(), value) != n)
            return false;
        text = big.data();
    }
    for (int i = 0; i < n; ++i)
        out.put(fromByte<Ch>(text[i]));
    return true;
}
#pragma GCC diagnostic pop

// Reads decimal digits into value; false when they overflow an int.
template <class Ch> bool readNumber(const Ch*& f, int& value) {
    value = 0;
    while (*f >= '0' && *f <= '9') {
        int d = *f - '0';
        // Tests before multiplying, so the int never overflows: at 214748364 a further 7 is
        // accepted and gives INT_MAX, while an 8 is refused.
        if (value > (INT_MAX - d) / 10)
            return false;
        value = value * 10 + d;
        ++f;
    }
    return true;
}

// The shared engine. False means a null format, a malformed or unknown conversion, a snprintf
// failure or more than INT_MAX characters; whatever was produced before the failure stays in the
// sink.
template <class Ch, class Sink> bool runFormat(Sink& out, const Ch* f, va_list args) {
    if (!f)
        return false;
    va_list ap;
    // Arguments are read from a copy, which leaves the caller's list where it was.
    va_copy(ap, args);
    bool good = true;
    while (good && *f) {
        if (*f != '%') {
            out.put(*f++);
            continue;
        }
        ++f;
        // Only an immediate second percent sign is the escape; "%5%" reaches the default case
        // below and fails.
        if (*f == '%') {
            out.put(static_cast<Ch>('%'));
            ++f;
            continue;
        }
        Spec spec;
        // Flags may come in any order and may repeat. Zeros are consumed here, so "%05d" sets the
        // zero flag and then reads 5 as the width.
        for (;; ++f) {
            if (*f == '-')
                spec.left = true;
            else if (*f == '+')
                spec.plus = true;
            else if (*f == ' ')
                spec.space = true;
            else if (*f == '#')
                spec.alt = true;
            else if (*f == '0')
                spec.zero = true;
            else
                break;
        }
        if (*f == '*') {
            ++f;
            spec.width = va_arg(ap, int);
            // A negative width argument means left alignment with the absolute value, so -6 acts
            // like "%-6". INT_MIN has no positive counterpart in int and is replaced by INT_MAX.
            if (spec.width < 0) {
                spec.left = true;
                spec.width = spec.width == INT_MIN ? INT_MAX : -spec.width;
            }
        } else if (*f >= '1' && *f <= '9') {
            good = readNumber(f, spec.width);
        }
        if (good && *f == '.') {
            ++f;
            if (*f == '*') {
                ++f;
                spec.precision = va_arg(ap, int);
                // A negative precision argument counts as no precision at all.
                if (spec.precision < 0)
                    spec.precision = -1;
            } else {
                // With no digits after the point readNumber leaves 0, so "%.s" means the same as
                // "%.0s".
                good = readNumber(f, spec.precision);
            }
        }
        if (!good)
            break;
        switch (*f) {
        case 'h':
            ++f;
            spec.length = Length::Short;
            if (*f == 'h') {
                ++f;
                spec.length = Length::Char;
            }
            break;
        case 'l':
            ++f;
            spec.length = Length::Int32;
            if (*f == 'l') {
                ++f;
                spec.length = Length::Int64;
            }
            break;
        case 'L':
            ++f;
            spec.length = Length::LongDouble;
            break;
        case 'w':
            ++f;
            spec.length = Length::Wide;
            break;
        case 'j':
        case 'z':
        case 't':
        case 'q':
            ++f;
            spec.length = Length::Int64;
            break;
        case 'I':
            ++f;
            // f[1] is read only after f[0] has matched a digit, so the check cannot run past the
            // terminator.
            if (f[0] == '6' && f[1] == '4') {
                f += 2;
                spec.length = Length::Int64;
            } else if (f[0] == '3' && f[1] == '2') {
                f += 2;
                spec.length = Length::Int32;
            } else {
                spec.length = Length::Int64; // pointer-sized
            }
            break;
        default:
            break;
        }
        const Ch conversion = *f;
        // At the end of the format the pointer stays on the terminator, so the loop condition
        // never reads beyond it.
        if (conversion)
            ++f;
        switch (conversion) {
        case 's':
        case 'S': {
            // `l` and `w` force UTF-16 for either letter, and `h` or `hh` force 8-bit; otherwise
            // the letter decides. So "%ls" reads char16_t text and "%hS" reads char text.
            bool wide =
                spec.length == Length::Int32 || spec.length == Length::Wide ||
                (conversion == 'S' && spec.length != Length::Short && spec.length != Length::Char);
            if (wide)
                putWideText<Sink, Ch>(out, spec, va_arg(ap, const char16_t*));
            else
                putNarrowText<Sink, Ch>(out, spec, va_arg(ap, const char*));
            break;
        }
        case 'c':
        case 'C': {
            bool wide =
                spec.length == Length::Int32 || spec.length == Length::Wide ||
                (conversion == 'C' && spec.length != Length::Short && spec.length != Length::Char);
            // Both character types are promoted to int in a variable argument list, so int is the
            // type to fetch before narrowing.
            int value = va_arg(ap, int);
            padBefore<Sink, Ch>(out, spec, 1);
            if (wide)
                out.put(fromUnit<Ch>(static_cast<char16_t>(value)));
            else
                out.put(fromByte<Ch>(static_cast<char>(value)));
            padAfter<Sink, Ch>(out, spec, 1);
            break;
        }
        case 'p': {
            char digits[32];
            std::snprintf(digits, sizeof digits, "%016llX",
                          static_cast<unsigned long long>(
                              reinterpret_cast<std::uintptr_t>(va_arg(ap, void*))));
            Spec padding = spec;
            // The 0 flag is dropped so that padding cannot look like address digits: "%020p" gives
            // four spaces and then the 16 digits.
            padding.zero = false;
            std::size_t n = std::strlen(digits);
            padBefore<Sink, Ch>(out, padding, n);
            for (std::size_t i = 0; i < n; ++i)
                out.put(static_cast<Ch>(digits[i]));
            padAfter<Sink, Ch>(out, padding, n);
            break;
        }
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            const bool isSigned = conversion == 'd' || conversion == 'i';
            const char letter = static_cast<char>(conversion);
            // 64-bit arguments must be fetched as such, or the following arguments could be read
            // from the wrong place. `L` on an integer counts as 64-bit too.
            if (spec.length == Length::Int64 || spec.length == Length::LongDouble) {
                std::string fmt = numericFormat(spec, "ll", letter);
                if (isSigned)
                    good = putNumber<Sink, Ch>(out, fmt, va_arg(ap, long long));
                else
                    good = putNumber<Sink, Ch>(out, fmt, va_arg(ap, unsigned long long));
            } else {
                // No length is passed on, because the value is fetched as an int and already
                // narrowed here. This also covers `l`, which means 32 bits in these formats.
                std::string fmt = numericFormat(spec, "", letter);
                int value = va_arg(ap, int);
                // Narrowing keeps the low bits: 300 under "%hhd" prints 44, and 200 prints -56
                // under "%hhd" but 200 under "%hhu".
                if (spec.length == Length::Char)
                    value = isSigned ? static_cast<signed char>(value)
                                     : static_cast<unsigned char>(value);
                else if (spec.length == Length::Short)
                    value =
                        isSigned ? static_cast<short>(value) : static_cast<unsigned short>(value);
                if (isSigned)
                    good = putNumber<Sink, Ch>(out, fmt, value);
                else
                    good = putNumber<Sink, Ch>(out, fmt, static_cast<unsigned>(value));
            }
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            const char letter = static_cast<char>(conversion);
            // A float argument arrives promoted to double, so only `L` calls for another type.
            if (spec.length == Length::LongDouble)
                good = putNumber<Sink, Ch>(out, numericFormat(spec, "L", letter),
                                           va_arg(ap, long double));
            else
                good =
                    putNumber<Sink, Ch>(out, numericFormat(spec, "", letter), va_arg(ap, double));
            break;
        }
        default:
            // %n (writing through an argument), unknown letters and a format
            // ending inside a conversion.
            good = false;
            break;
        }
        // Stops soon after the total passes what an int can hold. Literal characters skip this
        // check, which is why the return statement repeats it.
        if (out.total > static_cast<std::size_t>(INT_MAX))
            good = false;
    }
    va_end(ap);
    return good && out.total <= static_cast<std::size_t>(INT_MAX);
}

// Returns the character count, or -1 for a bad format, a missing buffer or a text that does not
// fit. Whenever there is a buffer with a nonzero size, it ends up terminated, even on failure.
template <class Ch>
int boundedFormat(Ch* buffer, std::size_t size, const Ch* format, va_list args) {
    if (!buffer || size == 0)
        return -1;
    // One place is held back for the terminator.
    BoundedSink<Ch> out{buffer, size - 1};
    bool good = runFormat<Ch>(out, format, args);
    // The terminator follows the last stored character, or takes the reserved place if the text
    // was cut. With size 8, six characters return 6; seven are stored whole but still return -1.
    buffer[out.total < size - 1 ? out.total : size - 1] = 0;
    // A text of size - 1 characters or more counts as not fitting.
    if (!good || out.total >= size - 1)
        return -1;
    return static_cast<int>(out.total);
}

} // namespace

namespace ktString::formatting {

// Adds to the end of out without clearing it. On false, out keeps the part written before the
// failure, so a caller that needs the old text must format into a separate string.
bool appendFormatV(std::string& out, const char* format, va_list args) {
    GrowSink<char> sink{out};
    return runFormat<char>(sink, format, args);
}

bool appendFormatV(std::u16string& out, const char16_t* format, va_list args) {
    GrowSink<char16_t> sink{out};
    return runFormat<char16_t>(sink, format, args);
}

} // namespace ktString::formatting

int narrowFormatV(char* buffer, std::size_t size, const char* format, va_list args) {
    return boundedFormat<char>(buffer, size, format, args);
}

// The result is held in n so that va_end runs before the return.
int narrowFormat(char* buffer, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = narrowFormatV(buffer, size, format, args);
    va_end(args);
    return n;
}

// The count is in char16_t units including the terminator, not in bytes.
int wideFormatV(char16_t* buffer, std::size_t count, const char16_t* format, va_list args) {
    return boundedFormat<char16_t>(buffer, count, format, args);
}

int wideFormat(char16_t* buffer, std::size_t count, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    int n = wideFormatV(buffer, count, format, args);
    va_end(args);
    return n;
}

// Exchanges s with S and c with C in a copy of the format, turning "%s=%-5S" into "%S=%-5s". The
// caller owns the result and releases it with delete[]; a null format gives null.
char16_t* swapWideFormatLetters(const char16_t* format) {
    if (!format)
        return nullptr;
    std::size_t n = ktString::codec::unitLength(format);
    auto* copy = new char16_t[n + 1];
    // The extra unit carries the terminator over, and the scan below relies on it to stop.
    std::memcpy(copy, format, (n + 1) * sizeof(char16_t));
    for (char16_t* p = copy; *p;) {
        if (*p != u'%') {
            ++p;
            continue;
        }
        ++p;
        if (*p == u'%') {
            ++p;
            continue;
        }
        // Only an optional minus, digits and a precision are skipped before the letter. A
        // conversion with a length modifier, such as "%ls", therefore keeps its letter.
        if (*p == u'-')
            ++p;
        while (*p >= u'0' && *p <= u'9')
            ++p;
        if (*p == u'.') {
            ++p;
            while (*p >= u'0' && *p <= u'9')
                ++p;
        }
        switch (*p) {
        case u's':
            *p++ = u'S';
            break;
        case u'S':
            *p++ = u's';
            break;
        case u'c':
            *p++ = u'C';
            break;
        case u'C':
            *p++ = u'c';
            break;
        // The pointer is not moved here, so the outer loop examines this unit itself and still
        // sees a terminator or the next percent sign.
        default:
            break;
        }
    }
    return copy;
}
