/*
 * Checks the character tests and case conversions for 8-bit and UTF-16 characters. The narrow ones
 * are compared with the C library over the 256 byte values, the wide ones with hand-picked
 * characters. A sweep over the 16-bit units pins down how the extra symbols relate to the other
 * classes.
 */
#include "Components/Base/Utility/ktString.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace ktString;

// The narrow classes are those of the C library's "C" locale, which this
// test program never leaves.
TEST(ktStringCharClass, NarrowClassesMatchTheCLocale) {
    // The C functions accept only values of unsigned char (and EOF), so they get the int b. The
    // functions under test get a char, which is negative from 128 up where char is signed.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char c = static_cast<char>(b);
        EXPECT_EQ(isUpper(c), std::isupper(b) != 0);
        EXPECT_EQ(isLower(c), std::islower(b) != 0);
        EXPECT_EQ(isDigit(c), std::isdigit(b) != 0);
        EXPECT_EQ(isXDigit(c), std::isxdigit(b) != 0);
        EXPECT_EQ(isSpace(c), std::isspace(b) != 0);
        EXPECT_EQ(isCntrl(c), std::iscntrl(b) != 0);
        EXPECT_EQ(isAlnum(c), std::isalnum(b) != 0);
        EXPECT_EQ(isAlpha(c), std::isalpha(b) != 0);
        EXPECT_EQ(isPunct(c), std::ispunct(b) != 0);
        EXPECT_EQ(isPrint(c), std::isprint(b) != 0);
        EXPECT_EQ(isGraph(c), std::isgraph(b) != 0);
        // Without the cast back to unsigned char, byte 0xE9 could compare as -23 against 233.
        EXPECT_EQ(static_cast<unsigned char>(toUpper(c)), std::toupper(b));
        EXPECT_EQ(static_cast<unsigned char>(toLower(c)), std::tolower(b));
        EXPECT_EQ(isAscii(c), b < 128);
        EXPECT_EQ(isNewline(c), b == '\n' || b == '\r');
        EXPECT_EQ(isTab(c), b == '\t');
    }
}

TEST(ktStringCharClass, ExtraSymbolsCountAsAlphanumericNotPunctuation) {
    int count = 0;
    // The counter is wider than 16 bits so that it can reach 0x10000 and end the loop; a char16_t
    // would wrap to 0.
    for (uint32_t u = 1; u < 0x10000; ++u) {
        const auto c = static_cast<char16_t>(u);
        if (!isExtraSymbolW(c))
            continue;
        ++count;
        SCOPED_TRACE(u);
        EXPECT_TRUE(isAlnumW(c));
        EXPECT_TRUE(isGraphW(c));
        EXPECT_TRUE(isPrintW(c));
        EXPECT_FALSE(isPunctW(c));
        // An extra symbol is either a letter or a digit, not both and not neither.
        EXPECT_EQ(isAlphaW(c), !isDigitW(c));
    }
    // The total catches a symbol added to or lost from the set, which the checks inside the loop
    // would not notice.
    EXPECT_EQ(count, 178);
    // Several samples sit at the edge of a range: U+2103 is in and U+2104 out, U+2473 in and
    // U+2474 out, U+FFE5 in and U+FFE6 out.
    for (char16_t c : {u'\u2103', u'\u2190', u'\u2473', u'\u254B', u'\u30FC', u'\uFFE5'})
        EXPECT_TRUE(isExtraSymbolW(c));
    for (char16_t c : {u'\u2104', u'\u2194', u'\u2474', u'\uFFE6', u'a'})
        EXPECT_FALSE(isExtraSymbolW(c));
}

TEST(ktStringCharClass, WideClasses) {
    EXPECT_TRUE(isUpperW(u'A'));
    EXPECT_TRUE(isUpperW(u'\u00c9'));
    EXPECT_TRUE(isLowerW(u'\u03c3'));
    EXPECT_TRUE(isAlphaW(u'\u4e2d'));
    EXPECT_FALSE(isAlphaW(u'7'));
    EXPECT_TRUE(isDigitW(u'7'));
    EXPECT_TRUE(isXDigitW(u'f'));
    EXPECT_FALSE(isXDigitW(u'g'));
    EXPECT_TRUE(isSpaceW(u'\u3000'));
    EXPECT_TRUE(isSpaceW(u'\t'));
    EXPECT_FALSE(isSpaceW(u'x'));
    EXPECT_TRUE(isCntrlW(u'\x1f'));
    EXPECT_TRUE(isPunctW(u'!'));
    EXPECT_TRUE(isPunctW(u'\u3001'));
    // A tab is a control character, never printable.
    EXPECT_TRUE(isTabW(u'\t'));
    EXPECT_FALSE(isPrintW(u'\t'));
    EXPECT_TRUE(isPrintW(u' '));
    EXPECT_FALSE(isGraphW(u' '));
    EXPECT_TRUE(isNewlineW(u'\r'));
    EXPECT_TRUE(isNewlineW(u'\n'));
    EXPECT_FALSE(isNewlineW(u'\v'));
    EXPECT_TRUE(isAsciiW(u'\x7f'));
    EXPECT_FALSE(isAsciiW(u'\u0080'));
    EXPECT_EQ(toUpperW(u'\u00e9'), u'\u00c9');
    EXPECT_EQ(toLowerW(u'\u0130'), u'i');
    EXPECT_EQ(toUpperW(u'\xD83D'), u'\xD83D'); // surrogate halves are left alone
    EXPECT_FALSE(isAlnumW(u'\xD83D'));
}
