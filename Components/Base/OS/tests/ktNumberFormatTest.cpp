/*
 * Checks that numbers are formatted with the decimal separator of the locale named by LC_ALL,
 * while the C library's own locale stays as it was. One table holds the expected text for the C
 * and German locales and is run once for each. A last test covers the scope object that puts a
 * single thread into the C locale. Tests that need German are skipped where that locale cannot be
 * made.
 */
#include "Components/Base/OS/ktNumberFormat.h"

#include "Components/Base/OS/ktCLocaleScope.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <string>
#include <thread>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;

namespace {

// snprintf takes its decimal point from the calling thread's locale, so the output reveals which
// locale is in force.
std::string printed(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", v);
    return buffer;
}

std::string fmt(int kind, int decimals, bool trim, double v) {
    ktNumberFormat f;
    f.kind = kind;
    f.decimals = decimals;
    f.trimZeros = trim;
    return f.format(v).asUTF8();
}

struct Case {
    int kind;
    int decimals;
    bool trim;
    double value;
    const char* c;
    const char* german;
};

// 12.25 is exact in binary, so one decimal is a tie and rounds to the even digit, 12.2. Byte sizes
// ignore the decimals field: 1536 / 1024 gives 1.50 KB. 1023.5 would round to 1024 bytes, so it
// moves up to 1.00 KB. NaN gives empty text.
const Case kCases[] = {
    {ktNumberFormat::Plain, 2, true, 2.50, "2.5", "2,5"},
    {ktNumberFormat::Plain, 2, true, 3.00, "3", "3"},
    {ktNumberFormat::Plain, 2, false, 3.00, "3.00", "3,00"},
    {ktNumberFormat::Plain, 0, true, 12.6, "13", "13"},
    {ktNumberFormat::Plain, 3, true, -0.250, "-0.25", "-0,25"},
    {ktNumberFormat::Plain, 2, true, 10.0, "10", "10"}, // zeros before the point stay
    {ktNumberFormat::Percent, 1, true, 50.0, "50%", "50%"},
    {ktNumberFormat::Percent, 1, false, 12.25, "12.2%", "12,2%"},
    {ktNumberFormat::Degrees, 1, true, 90.5, "90.5\xC2\xB0", "90,5\xC2\xB0"},
    {ktNumberFormat::ByteSize, 0, false, 1536.0, "1.50 KB", "1,50 KB"},
    {ktNumberFormat::ByteSize, 0, false, 532.4, "532 bytes", "532 bytes"},
    {ktNumberFormat::ByteSize, 0, false, 1023.5, "1.00 KB", "1,00 KB"},
    {ktNumberFormat::ByteSize, 0, false, NAN, "", ""},
};

} // namespace

TEST(ktNumberFormat, FormatsInTheCLocale) {
    ScopedEnv all("LC_ALL", "C");
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.value);
        EXPECT_EQ(fmt(c.kind, c.decimals, c.trim, c.value), c.c);
    }
}

TEST(ktNumberFormat, FormatsWithTheGermanSeparatorAndLeavesTheLocaleAsItWas) {
    if (!PlatformTestSupport::ensureLocale("de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale cannot be made here";
    ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.value);
        EXPECT_EQ(fmt(c.kind, c.decimals, c.trim, c.value), c.german);
    }
    // The process and the thread still print with a dot.
    EXPECT_EQ(printed(2.5), "2.5");
    // A null locale argument only queries the setting and changes nothing.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

    // A thread that chose a locale of its own keeps it.
    locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(german, nullptr);
    locale_t before = uselocale(german);
    EXPECT_EQ(printed(2.5), "2,5");
    {
        // The thread is German but the environment says C, and the formatter must follow the
        // environment.
        ScopedEnv c("LC_ALL", "C");
        EXPECT_EQ(fmt(ktNumberFormat::Plain, 1, false, 2.5), "2.5");
    }
    EXPECT_EQ(printed(2.5), "2,5");
    // The thread must let go of the locale before it is freed, as freeing one in use is undefined.
    uselocale(before);
    freelocale(german);
}

TEST(ktCLocaleScope, SwitchesOnlyTheCallingThreadToC) {
    if (!PlatformTestSupport::ensureLocale("de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale cannot be made here";
    locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(german, nullptr);
    locale_t before = uselocale(german);
    {
        ktCLocaleScope scope(LC_NUMERIC);
        EXPECT_EQ(scope.category(), LC_NUMERIC);
        EXPECT_EQ(printed(2.5), "2.5");
        std::string other;
        // A new thread starts in the global locale, so it selects German itself. It prints while
        // the scope is open on the main thread, which shows that the scope does not reach it.
        std::thread t([&other, german] {
            uselocale(german);
            other = printed(2.5);
            // Drops the shared handle before the thread ends, since the main thread frees it
            // later.
            uselocale(LC_GLOBAL_LOCALE);
        });
        t.join();
        EXPECT_EQ(other, "2,5");
        // Parsing obeys LC_NUMERIC too: in German, strtod would stop at the dot and return 1.
        EXPECT_DOUBLE_EQ(std::strtod("1.25", nullptr), 1.25);
    }
    EXPECT_EQ(printed(2.5), "2,5");
    uselocale(before);
    freelocale(german);
}
