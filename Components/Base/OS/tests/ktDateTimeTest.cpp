/*
 * Exercises the date record through its public fields and methods, comparing results with fixed
 * calendar facts. Most checks build a record from a full year, month and day, change it, and
 * compare either its fields or its formatted text. The weekday and day of the year are derived
 * from the date, so several tests spoil or rebuild them to see that they follow it. The year field
 * counts from 1900, while the constructor and formatted text use the full year.
 */
#include "Components/Base/OS/ktDateTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>

using ktString::IString;

namespace {

// Converts to UTF-8 so that results compare with plain string literals and print readably when a
// check fails.
std::string formatted(const ktDateTime& date, const char16_t* pattern) {
    return date.format(IString(pattern)).asUTF8();
}

// The weekday is part of the text, so one comparison covers a derived field along with the date
// and time. %N gives the minutes, because %M is the month.
std::string dateText(const ktDateTime& d) {
    return formatted(d, u"%Y-%M-%D %H:%N:%S %w");
}

} // namespace

TEST(ktDateTime, DayOfYearAndLeapYears) {
    struct Case {
        int year, month, day;
        int dayOfYear;
        bool leap;
    };
    // Century years are leap only when divisible by 400: 2000 has 366 days, 1900 has 365. The leap
    // day shows in the count from March on: 1 March is 31 + 28 + 1 = 60 in 2100 but 31 + 29 + 1 =
    // 61 in 2012.
    const Case cases[] = {
        {2013, 1, 1, 1, false},    {2013, 12, 31, 365, false}, {2012, 12, 31, 366, true},
        {2000, 12, 31, 366, true}, {1900, 12, 31, 365, false}, {2100, 3, 1, 60, false},
        {2012, 3, 1, 61, true},    {2012, 2, 5, 36, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        ktDateTime date(c.year, c.month, c.day);
        EXPECT_EQ(date.dayOfYear, c.dayOfYear);
        EXPECT_EQ(date.isLeapYear(), c.leap);
        // The field is an offset, so 2013 is stored as 113. Code that passes it back to the
        // constructor must add 1900 first.
        EXPECT_EQ(date.year, c.year - 1900);
        EXPECT_EQ(date.hour, 0);
    }
    EXPECT_EQ(ktDateTime(2012, 2, 1).daysInMonth(), 29);
    EXPECT_EQ(ktDateTime(2013, 2, 1).daysInMonth(), 28);
    EXPECT_EQ(ktDateTime(2013, 4, 1).daysInMonth(), 30);
}

TEST(ktDateTime, WeekdaysCountFromSunday) {
    struct Case {
        int year, month, day;
        int weekday;
    };
    // The numbering runs from 1 for Sunday to 7 for Saturday: 1 January 2012 was a Sunday and the
    // 7th a Saturday. It differs from tm_wday, which starts at 0.
    const Case cases[] = {
        {2012, 1, 1, 1}, {2012, 1, 7, 7}, {2012, 6, 5, 3}, {2000, 2, 29, 3},
        {1900, 3, 1, 5}, {2100, 3, 1, 2}, {1970, 1, 1, 5}, {2024, 2, 29, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(ktDateTime(c.year, c.month, c.day).weekday, c.weekday);
    }
}

TEST(ktDateTime, AddsAndSubtractsDaysAcrossMonthsAndYears) {
    struct Case {
        int year, month, day, days;
        const char* expected;
    };
    // The 400-day row uses up the 366 days of 2012 and has 34 left, which lead from 1 January to 4
    // February 2013. From 28 February 2000, 366 days make exactly one year because 29 February
    // lies between.
    const Case cases[] = {
        {2012, 2, 28, 1, "2012-02-29 10:20:30 Wed"},
        {2013, 2, 28, 1, "2013-03-01 10:20:30 Fri"},
        {2012, 12, 31, 1, "2013-01-01 10:20:30 Tue"},
        {2011, 12, 31, 7, "2012-01-07 10:20:30 Sat"},
        {2012, 3, 1, -1, "2012-02-29 10:20:30 Wed"},
        {2013, 1, 1, -1, "2012-12-31 10:20:30 Mon"},
        {2012, 1, 1, 400, "2013-02-04 10:20:30 Mon"},
        {2013, 2, 4, -400, "2012-01-01 10:20:30 Sun"},
        {2000, 2, 28, 366, "2001-02-28 10:20:30 Wed"},
        {2100, 2, 28, 1, "2100-03-01 10:20:30 Mon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.year << "-" << c.month << "-" << c.day << " + " << c.days);
        ktDateTime date(c.year, c.month, c.day, 10, 20, 30);
        date.addDays(c.days);
        EXPECT_EQ(dateText(date), c.expected);
        // A record built afresh from the resulting date is the reference, so a day of the year
        // left over from before the move would show.
        EXPECT_EQ(date.dayOfYear, ktDateTime(date.year + 1900, date.month, date.day).dayOfYear);

        ktDateTime back(c.year, c.month, c.day, 10, 20, 30);
        // Subtracting the negated count must end on the same date as adding the count, so both
        // directions share one table.
        back.subtractDays(-c.days);
        EXPECT_EQ(dateText(back), c.expected);
    }

    ktDateTime same(2012, 6, 5);
    // Both derived fields are spoiled on purpose. Adding zero days must restore them: 5 June 2012
    // is a Tuesday, 3, and day 31 + 29 + 31 + 30 + 31 + 5 = 157.
    same.weekday = 0;
    same.dayOfYear = 0;
    same.addDays(0); // only recomputes
    EXPECT_EQ(same.weekday, 3);
    EXPECT_EQ(same.dayOfYear, 157);
}

TEST(ktDateTime, TheWholeRangeOfDayCountsIsExact) {
    struct Case {
        int days;
        int year, month, day;
    };
    // 2147483647 days are 14699 cycles of 400 years (146097 days each) and
    // 271 days.
    const Case cases[] = {
        {INT_MAX, 5881622, 12, 14},
        {INT_MIN, -5877599, 11, 25},
        {INT_MIN + 1, -5877599, 11, 26},
        {146097, 2412, 6, 5}, // 400 Gregorian years are exactly 146097 days
    };
    // INT_MAX is 14699 * 146097 + 3844. The full cycles move the year by 5879600 to 5881612 and
    // keep 5 June; the other 3844 days are ten years (3652 days) and 192 days, which end on 14
    // December 5881622.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        ktDateTime date(2012, 6, 5, 10, 20, 30);
        date.addDays(c.days);
        EXPECT_EQ(date.year + 1900, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.day);
        EXPECT_EQ(date.hour, 10);
        ktDateTime back(date);
        back.subtractDays(c.days);
        EXPECT_EQ(dateText(back), "2012-06-05 10:20:30 Tue");
    }
    ktDateTime earlier(2012, 6, 5);
    // The negative of INT_MIN does not fit in an int, so the subtraction cannot simply negate its
    // argument. The reference takes the same 2147483648 days in two steps that do fit.
    earlier.subtractDays(INT_MIN);
    ktDateTime later(2012, 6, 5);
    later.addDays(INT_MAX);
    later.addDays(1);
    EXPECT_EQ(earlier, later);
}

TEST(ktDateTime, ComparesDatesAndTimesButNotDerivedFields) {
    ktDateTime a(2012, 6, 5, 10, 0, 0);
    ktDateTime b(2012, 6, 5, 10, 0, 0);
    // The true weekday is 3, so the records now differ in a derived field alone and must still
    // compare as equal.
    b.weekday = 1;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(a >= b);
    EXPECT_FALSE(a < b);

    ktDateTime later(2012, 6, 5, 10, 0, 1);
    EXPECT_TRUE(a < later);
    EXPECT_TRUE(later > a);
    EXPECT_TRUE(a <= later);
    EXPECT_FALSE(a >= later);
    // The earlier date has the larger month and day, so this holds only if the year is compared
    // first.
    EXPECT_TRUE(ktDateTime(2011, 12, 31) < ktDateTime(2012, 1, 1));
    EXPECT_TRUE(ktDateTime(2012, 2, 1) < ktDateTime(2012, 3, 1));

    ktDateTime copy;
    copy.assign(later);
    EXPECT_EQ(copy, later);
    // Equality ignores the weekday, so the copy of that field needs a check of its own.
    EXPECT_EQ(copy.weekday, later.weekday);
}

TEST(ktDateTime, FormatsDirectives) {
    const ktDateTime date(2012, 6, 5, 9, 7, 3);
    struct Case {
        const char16_t* pattern;
        const char* expected;
    };
    // Letter case selects the form: %d gives 5 and %D gives 05, so %m%M yields 6 followed by 06.
    // An unknown directive, a doubled percent sign and a percent sign before a space stay in the
    // text as written.
    const Case cases[] = {
        {u"%Y-%M-%D:%H:%N:%S", "2012-06-05:09:07:03"},
        {u"%W, %d %X %Y", "Tuesday, 5 June 2012"},
        {u"%w %x %y", "Tue Jun 12"},
        {u"%m%M", "606"},
        {u"%j %J", "157 157"},
        {u"no directives", "no directives"},
        {u"100% %Q %%", "100% %Q %%"},
        {u"%Y%Y", "20122012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(IString(c.pattern).asUTF8());
        EXPECT_EQ(formatted(date, c.pattern), c.expected);
    }
    EXPECT_EQ(formatted(ktDateTime(2005, 1, 1), u"%y"), "05");
    // A year below 1000 is padded to four places with a space, whereas %J pads with zeros.
    EXPECT_EQ(formatted(ktDateTime(999, 1, 1), u"%Y"), " 999");
    EXPECT_EQ(formatted(ktDateTime(2012, 2, 5), u"%J"), "036");
}

TEST(ktDateTime, NowIsTheLocalTime) {
    const time_t before = time(nullptr);
    ktDateTime now;
    now.now();
    struct tm local;
    localtime_r(&before, &local);
    EXPECT_EQ(now.year, local.tm_year);
    // tm_mon counts months from 0 and the record counts from 1. The years need no adjustment,
    // since both count from 1900.
    EXPECT_EQ(now.month, local.tm_mon + 1);
    EXPECT_GE(now.dayOfYear, 1);
    // The weekday and day of the year follow the same conventions as a
    // record built from the date.
    const ktDateTime built(now.year + 1900, now.month, now.day);
    EXPECT_EQ(now.weekday, built.weekday);
    EXPECT_EQ(now.dayOfYear, built.dayOfYear);
}
