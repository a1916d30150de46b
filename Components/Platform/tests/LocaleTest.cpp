/*
 * Checks how the user's language is taken from the environment, how locale queries report lengths
 * and errors, and how byte counts become short texts. Most tests walk a table of inputs and
 * expected results, with a trace naming the failing row. Scoped environment variables pin the
 * settings that matter, so the results do not depend on the machine's own locale.
 */
#include "Components/Platform/Locale/Locale.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

using PlatformTestSupport::ScopedEnv;

TEST(PlatformLocale, UserLanguageComesFromTheEnvironment) {
    // LC_ALL goes before LC_MESSAGES, and that before LANG: the third row gives 0x0C0C for fr_CA
    // though the other two are filled. In the result the low ten bits are the language and the
    // rest the sublanguage, so 0x0C07 is language 7 with sublanguage 3. Character set and modifier
    // do not count, and an unknown language or none falls back to 0x0409.
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        LANGID expected;
    } cases[] = {
        {nullptr, nullptr, "de_AT.UTF-8", 0x0C07},
        {nullptr, "ja_JP.UTF-8", "de_DE.UTF-8", 0x0411},
        {"fr_CA", "ja_JP.UTF-8", "de_DE.UTF-8", 0x0C0C},
        {nullptr, nullptr, "es_ES.UTF-8@euro", 0x0C0A},
        {nullptr, nullptr, "de_LU.UTF-8", 0x0407}, // unknown region: default sublanguage
        {nullptr, nullptr, "xx_YY", 0x0409},
        {nullptr, nullptr, "C.UTF-8", 0x0409},
        {nullptr, nullptr, nullptr, 0x0409},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "(none)");
        ScopedEnv all("LC_ALL", c.lcAll);
        ScopedEnv messages("LC_MESSAGES", c.lcMessages);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(GetUserDefaultUILanguage(), c.expected);
    }
}

TEST(PlatformLocale, LocaleInformationFollowsTheCountAndBufferRules) {
    char16_t buffer[64];
    struct Case {
        LCID id;
        LCTYPE type;
        std::u16string expected;
    } cases[] = {
        {0x0409, LOCALE_SLANGUAGE, u"English (United States)"},
        {0x0407, LOCALE_SLANGUAGE, u"German (Germany)"},
        {0x0C07, LOCALE_SENGLANGUAGE, u"German"},
        {0x0C07, LOCALE_SENGCOUNTRY, u"Austria"},
        {0x0409, LOCALE_SISO639LANGNAME, u"en"},
        {0x0409, LOCALE_SISO3166CTRYNAME, u"US"},
        {0x0411, LOCALE_SISO639LANGNAME, u"ja"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A buffer size of 0 asks for the length, which includes the terminator: "en" needs 3. The
        // call that fills the buffer returns the same count.
        int needed = GetLocaleInfoW(c.id, c.type, nullptr, 0);
        EXPECT_EQ(needed, static_cast<int>(c.expected.size()) + 1);
        EXPECT_EQ(GetLocaleInfoW(c.id, c.type, buffer, 64), needed);
        EXPECT_EQ(std::u16string(buffer), c.expected);
    }
    // The text has 23 characters and needs 24 with its terminator, so 5 is too few. This failure
    // and the two below return 0, and the last error tells them apart.
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SLANGUAGE, buffer, 5), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetLocaleInfoW(0x7777, LOCALE_SLANGUAGE, buffer, 64), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetLocaleInfoW(0x0409, 0x12345, buffer, 64), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(platLocaleNameOf(0x0C07), "de_AT");
}

TEST(PlatformLocale, ByteSizesKeepThreeDigits) {
    // Fixes the decimal separator to a point, whatever the machine's locale.
    ScopedEnv all("LC_ALL", "C");
    // Digits are cut off, not rounded: 1340 / 1024 is 1.308 and gives 1.30, and 1048575 bytes, one
    // short of a megabyte, give 1023 KB. Below 1024 the plain count is shown.
    struct Case {
        LONGLONG bytes;
        std::u16string expected;
    } cases[] = {
        {0, u"0 bytes"},         {532, u"532 bytes"},
        {1023, u"1023 bytes"},   {1024, u"1.00 KB"},
        {1340, u"1.30 KB"},      {1536, u"1.50 KB"},
        {23506, u"22.9 KB"},     {1048575, u"1023 KB"},
        {2400016, u"2.28 MB"},   {2400000000LL, u"2.23 GB"},
        {1LL << 62, u"4.00 EB"},
    };
    char16_t buffer[64];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Success returns the caller's own buffer, failure a null pointer.
        ASSERT_EQ(StrFormatByteSizeW(c.bytes, buffer, 64), buffer);
        EXPECT_EQ(std::u16string(buffer), c.expected);
    }
    EXPECT_EQ(StrFormatByteSizeW(1536, buffer, 7), nullptr); // "1.50 KB" needs 8
    EXPECT_EQ(StrFormatByteSizeW(1536, buffer, 8), buffer);
}

TEST(PlatformLocale, ByteSizesUseTheUsersDecimalSeparator) {
    // The locale has to exist on the machine to supply its comma, so a machine that cannot provide
    // it skips the test.
    if (!PlatformTestSupport::ensureLocale("de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale cannot be made here";
    ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    char16_t buffer[64];
    // The same 1536 bytes give "1.50 KB" under the C locale above, so the separator is the one
    // difference.
    ASSERT_NE(StrFormatByteSizeW(1536, buffer, 64), nullptr);
    EXPECT_EQ(std::u16string(buffer), u"1,50 KB");
}
