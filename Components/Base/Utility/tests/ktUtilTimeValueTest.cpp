/*
 * Pins down how a time value is built from a double or from text, how two values compare, and
 * which error bad text raises. The conversion tests walk tables of inputs and check whole seconds
 * and leftover microseconds separately, so a wrong carry between the two shows up. The trace names
 * the input of a failing row.
 */
#include "Components/Base/Utility/ktUtilTimeValue.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktUtilError.h"

#include <gtest/gtest.h>

#include <string>

TEST(ktUtilTimeValue, FromSeconds) {
    // Negative input loses its sign (-2.5 gives 2 s and 500000 us), fractions of a microsecond are
    // cut off, not rounded (3.0000019 gives 1 us), and 1e12 is held at the largest int32_t with
    // 999999 us.
    struct Case {
        double seconds;
        int32_t s;
        int32_t us;
    } cases[] = {
        {0.0, 0, 0},       {-2.5, 2, 500000}, {1.25, 1, 250000},
        {0.0000004, 0, 0}, {3.0000019, 3, 1}, {1e12, 2147483647, 999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ktUtil::TimeValue value(c.seconds);
        EXPECT_EQ(value.seconds(), c.s);
        EXPECT_EQ(value.microseconds(), c.us);
    }
    EXPECT_EQ(ktUtil::TimeValue(), ktUtil::TimeValue(0.0));
    EXPECT_DOUBLE_EQ(ktUtil::TimeValue(1.5).toSeconds(), 1.5);
}

TEST(ktUtilTimeValue, FromText) {
    struct Case {
        const char* text;
        int32_t s;
        int32_t us;
    } cases[] = {
        {"15ms", 0, 15000},
        {"2min", 120, 0},
        {"1500000us", 1, 500000},
        {"7s", 7, 0},
        {"2h", 7200, 0},
        {"1999ms", 1, 999000},
        {"0us", 0, 0},
        {"2147483647s", 2147483647, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ktUtil::TimeValue value(c.text);
        EXPECT_EQ(value.seconds(), c.s);
        EXPECT_EQ(value.microseconds(), c.us);
    }
    ktUtil::TimeValue wide(ktString::IString(u"15ms"));
    EXPECT_EQ(wide, ktUtil::TimeValue("15ms"));
}

TEST(ktUtilTimeValue, BadTextThrows) {
    // The last two overflow differently: 99999999999 exceeds int32_t by itself, while 600000000
    // fits and passes the limit only once multiplied by 3600.
    const char* bad[] = {"10",  "ms",    "10 ms", "10sec",        "10MS",
                         "-5s", "10ms ", "",      "99999999999s", "600000000h"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        try {
            ktUtil::TimeValue value(text);
            ADD_FAILURE() << "accepted as " << value.seconds() << "s";
        } catch (const ktUtil::Error& error) {
            EXPECT_EQ(error.code(), 1);
            EXPECT_EQ(std::string(error.messageAsChar()), "Bad time string");
        }
    }
}

TEST(ktUtilTimeValue, Ordering) {
    ktUtil::TimeValue a("1s");
    ktUtil::TimeValue b("1001ms");
    ktUtil::TimeValue c("2s");
    EXPECT_TRUE(a < b);
    // The seconds decide here, although b has 1000 microseconds and c has none.
    EXPECT_TRUE(b < c);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(a != b);
    EXPECT_EQ(ktUtil::TimeValue("1000ms"), a);
}
