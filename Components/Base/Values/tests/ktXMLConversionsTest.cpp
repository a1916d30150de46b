/*
 * Checks the conversions between text and bool, integer, real and date values, along with a few
 * text helpers, by comparing results with literals. The parsers take a default that comes back
 * when the text yields no value; the integer and real tests mostly pass defaults such as 7 or 9.0
 * that no successful parse here gives, so a fallback cannot pass for a parse. The short helpers
 * t() and s() carry UTF-8 text into IString and back. The locale test needs a fixed order: obtain
 * a comma locale, switch the thread to it, compare, switch back, free it.
 */
#include "Components/Base/Values/ktXMLConversions.h"

#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <string>

#include <unistd.h>

namespace {

using PlatformTestSupport::ScopedEnv;

using ktString::IString;

IString t(const char* utf8) {
    return IString(utf8, ktString::UTF8);
}

std::string s(const IString& text) {
    return text.asUTF8();
}

} // namespace

TEST(ktXMLConversions, ParseBool) {
    struct Case {
        const char* text;
        bool defaultValue;
        bool expected;
    };
    // Text that is neither a true word nor a false word gives the default, which is why "maybe"
    // and "" appear with both defaults. The digit "1" does not count as true. A leading blank is
    // not skipped, so " false" with the default true stays true.
    const Case cases[] = {
        {"YES", false, true},    {"true", false, true}, {"True", false, true},  {"1", false, false},
        {"maybe", false, false}, {"", false, false},    {"maybe", true, true},  {"No", true, false},
        {"FALSE", true, false},  {"", true, true},      {" false", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.defaultValue ? " / true" : " / false"));
        EXPECT_EQ(ktXML::parseBool(t(c.text), c.defaultValue), c.expected);
    }
}

TEST(ktXMLConversions, ParseIntegers) {
    EXPECT_EQ(ktXML::parseInt(t("abc"), 7), 7);
    // Digits are read up to the first character that does not fit; the rest is ignored, and
    // leading blanks and a sign are accepted.
    EXPECT_EQ(ktXML::parseInt(t("12px"), 7), 12);
    EXPECT_EQ(ktXML::parseInt(t("  -42"), 7), -42);
    EXPECT_EQ(ktXML::parseInt(t("+5"), 7), 5);
    EXPECT_EQ(ktXML::parseInt(t("-"), 7), 7);
    // Values past the int range stop at the nearest limit; they neither wrap nor give the default.
    EXPECT_EQ(ktXML::parseInt(t("99999999999"), 7), 2147483647);
    EXPECT_EQ(ktXML::parseInt(t("-99999999999"), 7), -2147483647 - 1);

    EXPECT_EQ(ktXML::parseUInt(t("4294967295"), 1), 4294967295u);
    EXPECT_EQ(ktXML::parseUInt(t("4294967296"), 1), 4294967295u);
    EXPECT_EQ(ktXML::parseUInt(t("x"), 1), 1u);

    EXPECT_EQ(ktXML::parseLong(t("2147483647"), 3), 2147483647);
    // The range is that of 32 bits even where the platform's long is wider, so 2147483648 comes
    // back as 2147483647.
    EXPECT_EQ(ktXML::parseLong(t("2147483648"), 3), 2147483647);
    EXPECT_EQ(ktXML::parseLong(t("-2147483649"), 3), -2147483647 - 1);
    EXPECT_EQ(ktXML::parseLong(t("0"), 3), 0);
    EXPECT_EQ(ktXML::parseLong(t(""), 3), 3);
    EXPECT_EQ(ktXML::parseLong(t("0x10"), 3), 0); // base 10 reads the 0

    EXPECT_EQ(ktXML::parseULong(t("0x1F"), 9), 31u);
    EXPECT_EQ(ktXML::parseULong(t("0X1f"), 9), 31u);
    EXPECT_EQ(ktXML::parseULong(t("17"), 9), 17u);
    EXPECT_EQ(ktXML::parseULong(t(""), 9), 9u);
    EXPECT_EQ(ktXML::parseULong(t("0"), 9), 0u);
    EXPECT_EQ(ktXML::parseULong(t("ff 0x"), 9), 255u); // 0x anywhere means base 16
    // A negative number wraps modulo 2^32: -5 becomes 4294967296 - 5 = 4294967291. A positive
    // number that is too large stops at the limit instead.
    EXPECT_EQ(ktXML::parseULong(t("-1"), 9), 4294967295u);
    EXPECT_EQ(ktXML::parseULong(t("-5"), 9), 4294967291u);
    EXPECT_EQ(ktXML::parseULong(t("99999999999"), 9), 4294967295u);
    EXPECT_EQ(ktXML::parseULong(t("0xFFFFFFFFF"), 9), 4294967295u);

    // A byte that does not fit gives the default: 300 becomes neither 255 (the limit) nor 44 (300
    // - 256).
    EXPECT_EQ(ktXML::parseUChar(t("300"), 0x42), 0x42);
    EXPECT_EQ(ktXML::parseUChar(t("255"), 0x42), 255);
    EXPECT_EQ(ktXML::parseUChar(t("0x80"), 0x42), 0x80);
    EXPECT_EQ(ktXML::parseUChar(t("?"), 0x42), 0x42);
}

TEST(ktXMLConversions, CleanNumberText) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"1,234.5", "1234.5"}, {"1.234,5", "1234.5"},        {"3,5", "3.5"}, {" 2.0 ", "2.0"},
        {"1 234,5", "1234.5"}, {"-1.5e+3", "-1.5e+3"},       {"12", "12"},   {"", ""},
        {"a1b2c", "12."},      {"1\u00a0000,25", "1000.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(s(ktXML::cleanNumberText(t(c.in))), c.out);
    }
}

TEST(ktXMLConversions, ParseReals) {
    EXPECT_EQ(ktXML::parseDouble(t("1.234,5"), 9.0), 1234.5);
    EXPECT_EQ(ktXML::parseDouble(t("1,234.5"), 9.0), 1234.5);
    EXPECT_EQ(ktXML::parseDouble(t("-2.5e2"), 9.0), -250.0);
    EXPECT_EQ(ktXML::parseDouble(t("0"), 9.0), 0.0);
    EXPECT_EQ(ktXML::parseDouble(t("abc"), 9.0), 9.0);
    EXPECT_EQ(ktXML::parseDouble(t(""), 9.0), 9.0);
    // Exact comparison is meant: the long text has to round to the same double as the literal 0.1.
    EXPECT_EQ(ktXML::parseDouble(t("0.10000000000000000555"), 9.0), 0.1);
    EXPECT_EQ(ktXML::parseFloat(t("3,5"), 9.0f), 3.5f);
    EXPECT_EQ(ktXML::parseFloat(t("0.500000"), 9.0f), 0.5f);
    EXPECT_EQ(ktXML::parseFloat(t("x"), 9.0f), 9.0f);
    // Past the range: no value (it could not be written back).
    EXPECT_EQ(ktXML::parseFloat(t("1e40"), 9.0f), 9.0f);
    EXPECT_EQ(ktXML::parseFloat(t("-1e39"), 9.0f), 9.0f);
    // Reals past the range give the default, unlike integers, which stop at the limit. A float
    // ends near 3.4e38, so 3e38 below still parses.
    EXPECT_EQ(ktXML::parseDouble(t("1e400"), 9.0), 9.0);
    EXPECT_EQ(ktXML::parseFloat(t("3e38"), 9.0f), 3e38f);
}

// glibc's newlocale keeps the search list it builds from LOCPATH and never
// frees it; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:argz_add_sep\n";
}

namespace {

/// A locale whose decimal mark is a comma: an installed one when there is
/// one, else one compiled from tests/data with localedef. Null when neither
/// works.
locale_t commaLocale() {
    // The same locale is spelled differently from system to system; the first name that loads
    // wins. The caller owns the result and has to free it.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (locale_t l = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr)))
            return l;
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::string dir = testing::TempDir() + "kt_comma_locale_" + std::to_string(getpid());
    const std::string command = "localedef -c -i " KT_TEST_DATA_DIR "/comma_numeric.locale " +
                                std::string("-f UTF-8 ") + dir + "/comma.UTF-8 >/dev/null 2>&1";
    std::error_code error;
    // create_directories also returns false when the folder already exists, so only false together
    // with an error code counts as a failure.
    if (!std::filesystem::create_directories(dir, error) && error)
        return nullptr;
    (void)std::system(command.c_str()); // warns about the categories it leaves out
    // The inner braces end the guard's life right after newlocale, before the folder that LOCPATH
    // names is removed. If localedef produced nothing, newlocale gives null and the test is
    // skipped.
    locale_t l;
    {
        ScopedEnv localePath("LOCPATH", dir.c_str());
        l = newlocale(LC_NUMERIC_MASK, "comma.UTF-8", static_cast<locale_t>(nullptr));
    }
    // The loaded locale is mapped in memory; its files are no longer needed.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return l;
}

} // namespace

TEST(ktXMLConversions, NumbersIgnoreTheThreadLocale) {
    const locale_t comma = commaLocale();
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma could be had";
    // uselocale changes the calling thread only and returns the locale that was in effect, which
    // is kept for the restore below.
    const locale_t previous = uselocale(comma);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5"); // the locale is in effect for plain printf
    EXPECT_EQ(s(ktXML::formatDouble(0.5, 6)), "0.500000");
    EXPECT_EQ(s(ktXML::formatFloat(-1.25f, 2)), "-1.25");
    EXPECT_EQ(ktXML::parseDouble(t("2.25"), 0.0), 2.25);
    EXPECT_EQ(ktXML::parseFloat(t("2.25"), 0.0f), 2.25f);
    EXPECT_EQ(s(ktNumberValue(0.5).toString()), "0.5");
    // The thread has to leave the locale before it is freed. The checks above are EXPECT and not
    // ASSERT, so a failed one still reaches these two lines.
    uselocale(previous);
    freelocale(comma);
}

TEST(ktXMLConversions, ParseISODate) {
    const int64_t fallback = -7;
    const int64_t utc = ktXML::parseISODate(t("2014-03-12T06:32:00Z"), fallback);
    EXPECT_EQ(utc, 1394605920);
    // The offset is subtracted to get UTC: 07:32 at +01:00 and 05:02 at -01:30 are both 06:32. A
    // time without a suffix is read as UTC.
    EXPECT_EQ(ktXML::parseISODate(t("2014-03-12T07:32:00+01:00"), fallback), utc);
    EXPECT_EQ(ktXML::parseISODate(t("2014-03-12T05:02:00-01:30"), fallback), utc);
    EXPECT_EQ(ktXML::parseISODate(t("2014-03-12T06:32:00"), fallback), utc);
    // Subtracting the hour here crosses midnight, so the day has to go back as well.
    EXPECT_EQ(ktXML::parseISODate(t("2014-03-12T00:30:00+01:00"), fallback),
              ktXML::parseISODate(t("2014-03-11T23:30:00Z"), fallback));
    EXPECT_EQ(ktXML::parseISODate(t("1970-01-01T00:00:00Z"), fallback), 0);
    EXPECT_EQ(ktXML::parseISODate(t("2000-02-29T12:00:00Z"), fallback), 951825600);

    const char* bad[] = {"2014-03-12",
                         "2014-03-12T06:32:00X",
                         "2014-03-12T06:32:00+01",
                         "2014-03-12T06:32:00*01:00",
                         "",
                         "yesterday"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ktXML::parseISODate(t(text), fallback), fallback);
    }
}

TEST(ktXMLConversions, Formatting) {
    EXPECT_EQ(s(ktXML::formatBool(true)), "true");
    EXPECT_EQ(s(ktXML::formatBool(false)), "false");
    EXPECT_EQ(s(ktXML::formatInt(-12)), "-12");
    EXPECT_EQ(s(ktXML::formatLong(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(s(ktXML::formatUInt(4294967295u)), "4294967295");
    EXPECT_EQ(s(ktXML::formatULong(255, true)), "0xff");
    EXPECT_EQ(s(ktXML::formatULong(255, false)), "255");
    EXPECT_EQ(s(ktXML::formatByte(255, true)), "0xff");
    EXPECT_EQ(s(ktXML::formatByte(7, true)), "0x07");
    EXPECT_EQ(s(ktXML::formatByte(7, false)), "7");
    EXPECT_EQ(s(ktXML::formatFloat(0.5f, 3)), "0.500");
    EXPECT_EQ(s(ktXML::formatFloat(0.1f, 6)), "0.100000");
    EXPECT_EQ(s(ktXML::formatDouble(-2.0, 6)), "-2.000000");
    // A number longer than the usual buffer is written whole, not cut.
    const std::string huge = s(ktXML::formatDouble(1e70, 6));
    // 1e70 has 71 digits before the point; the point and six decimals add 7.
    EXPECT_EQ(huge.size(), 71u + 7u);
    EXPECT_EQ(huge.substr(huge.size() - 7), ".000000");
    EXPECT_EQ(s(ktXML::formatISODate(1394605920)), "2014-03-12T06:32:00Z");
    EXPECT_EQ(s(ktXML::formatISODate(0)), "1970-01-01T00:00:00Z");
    // This many seconds reach billions of years ahead; the expected answer is empty text, not a
    // wrong date.
    EXPECT_EQ(s(ktXML::formatISODate(INT64_MAX)), "");
}

TEST(ktXMLConversions, TextHelpers) {
    EXPECT_TRUE(ktXML::equalsIgnoreCase(t("DiCt"), u"dict"));
    EXPECT_FALSE(ktXML::equalsIgnoreCase(t("dicts"), u"dict"));
    EXPECT_TRUE(ktXML::equalsIgnoreCase(t("\u00c9T\u00c9"), t("\u00e9t\u00e9")));
    EXPECT_EQ(s(ktXML::qualifiedName(t("ns"), t("item"))), "ns:item");
    EXPECT_EQ(s(ktXML::qualifiedName(t(""), t("item"))), "item");
    EXPECT_EQ(ktXML::fromUTF8("caf\xc3\xa9"), IString(u"caf\u00e9"));
    EXPECT_EQ(ktXML::fromUTF8(nullptr), IString());
    // The length counts bytes and ends the text by itself, so no terminating zero is needed after
    // "abc".
    EXPECT_EQ(ktXML::fromUTF8Bytes("abcdef", 3), IString(u"abc"));
    const std::string longText(1000, 'x');
    EXPECT_EQ(ktXML::fromUTF8Bytes(longText.data(), 1000).length(), 1000u);
    // Invalid bytes decode leniently.
    EXPECT_EQ(ktXML::fromUTF8Bytes("a\xff", 2).length(), 2u);
}
