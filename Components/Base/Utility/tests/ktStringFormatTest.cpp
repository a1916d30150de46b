/*
 * Pins down the printf-style formatters for 8-bit and UTF-16 output. Small wrappers turn the
 * buffer and return code into a string, or "<failed>" for a negative result, so most checks
 * compare plain text. Tests of the size bound call the formatters directly, since they need the
 * raw code and buffer. The last test covers the function that exchanges upper and lower case text
 * letters in a wide format.
 */
#include "Components/Base/Utility/ktStringFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

std::string narrow(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // A result must stay within 510 characters here, because the bound has to exceed the length by
    // two.
    int n = narrowFormatV(buffer, sizeof buffer, format, args);
    va_end(args);
    return n < 0 ? std::string("<failed>") : std::string(buffer, n);
}

std::u16string wide(const char16_t* format, ...) {
    char16_t buffer[512];
    va_list args;
    va_start(args, format);
    // The bound is given in units, not bytes; sizeof buffer would be twice the real capacity.
    int n = wideFormatV(buffer, 512, format, args);
    va_end(args);
    return n < 0 ? std::u16string(u"<failed>") : std::u16string(buffer, n);
}

std::u16string swapped(const char16_t* format) {
    // The returned array belongs to the caller, and the unique_ptr releases it with delete[] after
    // the text is copied. A null result must not reach this helper, so the null case is tested
    // directly.
    std::unique_ptr<char16_t[]> s(swapWideFormatLetters(format));
    return s.get();
}

} // namespace

TEST(ktStringFormat, NarrowBoundCountsTheTerminatorAndOneMore) {
    char buffer[6];
    // Four characters need a bound of 6: the text, its terminator and one spare. Five characters
    // plus a terminator would fill the buffer exactly, yet count as too long.
    EXPECT_EQ(narrowFormat(buffer, 6, "%d", 1234), 4);
    EXPECT_STREQ(buffer, "1234");
    EXPECT_EQ(narrowFormat(buffer, 6, "%d", 12345), -1);
    EXPECT_EQ(buffer[5], '\0'); // cut short, still terminated
    EXPECT_EQ(narrowFormat(buffer, 6, "abcdefgh"), -1);
    EXPECT_STREQ(buffer, "abcde");
    // The same rule at its smallest: empty text needs a bound of 2, and 1 already fails.
    EXPECT_EQ(narrowFormat(buffer, 2, ""), 0);
    EXPECT_EQ(narrowFormat(buffer, 1, ""), -1);
    EXPECT_EQ(narrowFormat(buffer, 0, ""), -1);
    EXPECT_EQ(narrowFormat(nullptr, 6, "x"), -1);
}

TEST(ktStringFormat, WideBoundCountsUnits) {
    char16_t buffer[6];
    // Four euro signs count as four, although they take eight bytes, so the bound of 6 is enough.
    EXPECT_EQ(wideFormat(buffer, 6, u"%S", u"\u20ac\u20ac\u20ac\u20ac"), 4);
    EXPECT_EQ(std::u16string(buffer), u"\u20ac\u20ac\u20ac\u20ac");
    EXPECT_EQ(wideFormat(buffer, 6, u"%d", 12345), -1);
    EXPECT_EQ(buffer[5], u'\0');
}

TEST(ktStringFormat, TextLettersMeanTheSameInBothWidths) {
    // %S: UTF-16 text; %s: 8-bit text; %C: one UTF-16 unit; %c: one byte.
    EXPECT_EQ(narrow("%S(%d): error: %S", u"file", 12, u"bad"), "file(12): error: bad");
    EXPECT_EQ(wide(u"%S(%d): error: %S", u"file", 12, u"bad"), u"file(12): error: bad");
    EXPECT_EQ(narrow("[%s|%S|%c|%C]", "n", u"w", 'x', u'y'), "[n|w|x|y]");
    EXPECT_EQ(wide(u"[%s|%S|%c|%C]", "n", u"w", 'x', u'y'), u"[n|w|x|y]");
    // Length modifiers override the letter's case: l and w are UTF-16, h 8-bit.
    EXPECT_EQ(narrow("%ls %ws %hS %lc %hC", u"a", u"b", "c", u'd', 'e'), "a b c d e");
    EXPECT_EQ(wide(u"%ls %ws %hS %lc %hC", u"a", u"b", "c", u'd', 'e'), u"a b c d e");
}

TEST(ktStringFormat, MixedTextGoesThroughEncodingZero) {
    // UTF-16 in 8-bit output: units to U+00FF are their byte, others '?'.
    EXPECT_EQ(narrow("%S", u"caf\u00e9 \u20ac"), "caf\xe9 ?");
    EXPECT_EQ(narrow("%C%C", u'\u00fc', u'\u4e2d'), "\xfc?");
    // 8-bit text in UTF-16 output: byte b is U+00bb.
    EXPECT_EQ(wide(u"%s", "caf\xe9"), u"caf\u00e9");
    // A char argument is promoted to int and may arrive as -1; it must be reduced to its byte 0xFF
    // before it is widened.
    EXPECT_EQ(wide(u"%c", '\xff'), u"\u00ff");
    EXPECT_EQ(wide(u"%C", u'\u20ac'), u"\u20ac");
    EXPECT_EQ(narrow("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(wide(u"%S", static_cast<const char16_t*>(nullptr)), u"(null)");
}

TEST(ktStringFormat, TextWidthAndPrecision) {
    EXPECT_EQ(narrow("[%6S|%-6S]", u"ab", u"ab"), "[    ab|ab    ]");
    // Precision cuts the text first and width pads what is left: "ab" becomes "a", then four
    // blanks and "a".
    EXPECT_EQ(narrow("[%.1S|%5.1S]", u"ab", u"ab"), "[a|    a]");
    // The star takes its int from the arguments ahead of the text, so the order is 5, text, 5,
    // text, 1, text.
    EXPECT_EQ(narrow("[%*S|%-*S|%.*S]", 5, u"ab", 5, u"ab", 1, u"ab"), "[   ab|ab   |a]");
    EXPECT_EQ(narrow("[%*s]", -4, "x"), "[x   ]"); // a negative width left-justifies
    EXPECT_EQ(wide(u"[%3c|%-3C]", 'a', u'b'), u"[  a|b  ]");
    EXPECT_EQ(wide(u"[%.2s|%4S]", "abcdef", u"\u20ac"), u"[ab|   \u20ac]");
}

TEST(ktStringFormat, PointersPrintAsSixteenUpperHexDigits) {
    // The address is only printed, never followed, so an arbitrary number will do.
    void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234abcdu));
    EXPECT_EQ(narrow("%p", p), "000000001234ABCD");
    // The width of 8 has no effect because the sixteen digits already exceed it; a width of 20
    // adds four blanks.
    EXPECT_EQ(narrow("0x%08p", p), "0x000000001234ABCD");
    EXPECT_EQ(narrow("%p", nullptr), "0000000000000000");
    EXPECT_EQ(narrow("[%20p]", p), "[    000000001234ABCD]");
    EXPECT_EQ(narrow("[%-20p]", p), "[000000001234ABCD    ]");
    EXPECT_EQ(wide(u"%p", p), u"000000001234ABCD");
    EXPECT_EQ(wide(u"%S at %p", u"x", p), u"x at 000000001234ABCD");
}

TEST(ktStringFormat, NumbersKeepTheirFlagsAndLengths) {
    EXPECT_EQ(narrow("%5.2f|%-5d|%05d|%+d|% d", 3.14159, 42, 42, 7, 7), " 3.14|42   |00042|+7| 7");
    EXPECT_EQ(narrow("%x %X %#x %o", 255, 255, 255, 8), "ff FF 0xff 10");
    EXPECT_EQ(narrow("%u", 4294967295u), "4294967295");
    // l is 32 bits, as in every format of the framework.
    EXPECT_EQ(narrow("%ld %lu %lx", int32_t(-5), uint32_t(4000000000u), uint32_t(0xBEEF)),
              "-5 4000000000 beef");
    EXPECT_EQ(narrow("%lld %I64d %I64u", INT64_MIN, int64_t(-2), UINT64_MAX),
              "-9223372036854775808 -2 18446744073709551615");
    EXPECT_EQ(narrow("%zu %Iu %I32d", size_t(1) << 40, size_t(3), int32_t(-9)),
              "1099511627776 3 -9");
    // The arguments are cut to the stated size: 65537 modulo 65536 and 257 modulo 256 are both 1.
    EXPECT_EQ(narrow("%hd %hhu %hu", 65537, 257, 65535), "1 1 65535");
    EXPECT_EQ(narrow("%.3e %g %G", 12345.678, 0.0001, 1e20), "1.235e+04 0.0001 1E+20");
    EXPECT_EQ(narrow("%Lf", 1.5L), "1.500000");
    EXPECT_EQ(narrow("100%% %d%%", 5), "100% 5%");
    EXPECT_EQ(wide(u"%5.2f|%-4d|%lu|%lld", 2.5, 3, uint32_t(7), int64_t(1) << 40),
              u" 2.50|3   |7|1099511627776");
    std::string longNumber = narrow("%.300f", 1.0);
    // One digit, the point and 300 decimals make 302 characters, so a long number must come out
    // whole.
    EXPECT_EQ(longNumber.size(), 302u);
}

TEST(ktStringFormat, BadFormatsFail) {
    int written = 0;
    EXPECT_EQ(narrow("%n", &written), "<failed>");
    // The variable stays 0, which shows that %n is refused before it stores a count.
    EXPECT_EQ(written, 0);
    EXPECT_EQ(narrow("%k"), "<failed>");
    EXPECT_EQ(narrow("abc%"), "<failed>");
    // The width does not fit a 32-bit int and must fail instead of wrapping to some other width.
    EXPECT_EQ(narrow("%99999999999d", 1), "<failed>");
    EXPECT_EQ(wide(u"%n", &written), u"<failed>");
    char buffer[8];
    EXPECT_EQ(narrowFormat(buffer, sizeof buffer, nullptr), -1);
}

TEST(ktStringFormat, SwapWideFormatLetters) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // A minus sign, width and precision are stepped over before the letter is swapped. An escaped
    // percent sign leaves the following S as plain text, and the formats with an l modifier or a
    // plus flag come back unchanged.
    const Case cases[] = {
        {u"%S(%d): error: %S", u"%s(%d): error: %s"},
        {u"%-10.3S", u"%-10.3s"},
        {u"%s %c %C", u"%S %C %c"},
        {u"%%S", u"%%S"},
        {u"%ls", u"%ls"},
        {u"%+S", u"%+S"},
        {u"100%% done %5s", u"100%% done %5S"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        // Narrowing unit by unit loses nothing here because the formats are plain ASCII.
        SCOPED_TRACE(std::string(c.in, c.in + std::char_traits<char16_t>::length(c.in)));
        EXPECT_EQ(swapped(c.in), c.out);
    }
    EXPECT_EQ(swapWideFormatLetters(nullptr), nullptr);
}
