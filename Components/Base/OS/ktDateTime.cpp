/*
 * Keeps a date and time as separate fields: the year counts from 1900, while month, weekday and
 * day of the year count from 1. The constructors and the day arithmetic set the date and then call
 * computeDerived for the weekday and day of the year; now takes both from the system's local time.
 * Ordering and formatting read these derived fields, so they must match the date. Day arithmetic
 * turns the date into a plain count of days, moves it and converts it back.
 */
#include "Components/Base/OS/ktDateTime.h"

#include <cstdio>
#include <ctime>

using ktString::IString;

namespace {

const char* const kMonthShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthFull[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
const char* const kWeekdayShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kWeekdayFull[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};
const int kDaysPerMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool isLeap(int fullYear) {
    return (fullYear % 4 == 0 && fullYear % 100 != 0) || fullYear % 400 == 0;
}

// A month outside 1 to 12 counts as 31 days, which also keeps the table index in range.
int daysOf(int fullYear, int month) {
    if (month < 1 || month > 12)
        return 31;
    return month == 2 && isLeap(fullYear) ? 29 : kDaysPerMonth[month - 1];
}

// 0 = Sunday, for a date of the Gregorian calendar.
int dayOfWeek(int fullYear, int month, int day) {
    // One weekday shift per month; January and February count with the year before, so that a leap
    // day affects only the dates after it. For 2024-03-01 the sum is 2024 + 506 - 20 + 5 + 2 + 1 =
    // 2518, remainder 5, a Friday.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = month < 3 ? fullYear - 1 : fullYear;
    const int m = month >= 1 && month <= 12 ? month : 1;
    // Keeps the remainders non-negative for years before 1 as well.
    const int r = (y + y / 4 - y / 100 + y / 400 + offsets[m - 1] + day) % 7;
    return r < 0 ? r + 7 : r;
}

const char* nameAt(const char* const* names, int count, int index) {
    return index >= 0 && index < count ? names[index] : "";
}

// Each search starts again at the beginning, so a replacement must not contain its own directive
// or the loop would not end. The numbers and names that format passes hold no percent sign.
void replaceAll(IString& text, const char16_t* directive, const IString& replacement) {
    const IString wanted(directive);
    for (uint32_t at = text.find(wanted); at != IString::npos; at = text.find(wanted))
        text.replace(at, wanted.length(), replacement);
}

enum class Pad { Zeros, Spaces };

// The number in at least `width` characters ("%0Nd" or "%Nd").
IString number(int value, int width, Pad pad = Pad::Zeros) {
    char buffer[32];
    if (pad == Pad::Zeros)
        std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    else
        std::snprintf(buffer, sizeof buffer, "%*d", width, value);
    return IString(buffer, ktString::Locale);
}

} // namespace

ktDateTime::ktDateTime(int fullYear, int m, int d) : ktDateTime(fullYear, m, d, 0, 0, 0) {}

ktDateTime::ktDateTime(int fullYear, int m, int d, int h, int min, int s)
    : second(s), minute(min), hour(h), day(d), month(m), year(fullYear - 1900) {
    computeDerived();
}

void ktDateTime::now() {
    const time_t t = std::time(nullptr);
    struct tm local;
    localtime_r(&t, &local);
    second = local.tm_sec;
    minute = local.tm_min;
    hour = local.tm_hour;
    day = local.tm_mday;
    // struct tm counts months, weekdays and days of the year from 0, this record from 1; both
    // count years from 1900.
    month = local.tm_mon + 1;
    year = local.tm_year;
    weekday = local.tm_wday + 1;
    dayOfYear = local.tm_yday + 1;
}

// Must run after each change of the date. For 2024-03-01 the day of the year is 1 + 31 + 29 = 61.
void ktDateTime::computeDerived() {
    const int fullYear = year + 1900;
    int days = day;
    for (int m = 1; m < month && m <= 12; ++m)
        days += daysOf(fullYear, m);
    dayOfYear = days;
    weekday = dayOfWeek(fullYear, month, day) + 1;
}

bool ktDateTime::operator==(const ktDateTime& o) const {
    return year == o.year && month == o.month && day == o.day && hour == o.hour &&
           minute == o.minute && second == o.second;
}

bool ktDateTime::operator<(const ktDateTime& o) const {
    if (year != o.year)
        return year < o.year;
    // The day of the year stands for month and day together, so it must have been computed for the
    // current date.
    if (dayOfYear != o.dayOfYear)
        return dayOfYear < o.dayOfYear;
    if (hour != o.hour)
        return hour < o.hour;
    if (minute != o.minute)
        return minute < o.minute;
    return second < o.second;
}

bool ktDateTime::operator<=(const ktDateTime& o) const {
    // The key of operator< is a tuple of integers, a total order, so a <= b
    // exactly when b < a does not hold.
    return !(o < *this);
}

namespace {

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar, and
// back; 64-bit throughout, so that any int count of days stays exact. The
// day may lie outside its month: it counts on from the month's first day.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years start in March here, which puts the leap day at the very end; January and February
    // belong to the year before.
    y -= m <= 2;
    // An era is 400 years or 146097 days. Taking off 399 first rounds negative years down, so yoe
    // stays within 0 to 399: year -1 gives era -1 and yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days before the month, with March as month 0: April gives (153 + 2) / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant is the day count of 1970-01-01 from 0000-03-01: era 4 gives 584388 and doe is
    // 135080, together 719468, so that date yields 0.
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term keeps an era's final day,
    // 146096, in year 399 instead of 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

} // namespace

void ktDateTime::addDays(int n) {
    moveByDays(static_cast<int64_t>(n));
}

void ktDateTime::subtractDays(int n) {
    // Widened before the sign changes, because the negative of the smallest int does not fit an
    // int.
    moveByDays(-static_cast<int64_t>(n));
}

// Month ends, leap days and year changes need no cases of their own, as the day count covers them:
// 2024-02-28 plus 2 gives 2024-03-01. The time of day stays as it is.
void ktDateTime::moveByDays(int64_t n) {
    // A record with no valid month has no place in the calendar: it is
    // left as it is.
    if (month < 1 || month > 12) {
        computeDerived();
        return;
    }
    int64_t y = 0, m = 0, d = 0;
    civilFromDays(daysFromCivil(int64_t(year) + 1900, month, day) + n, y, m, d);
    // Years past what the record holds stop at its first or last day.
    const int64_t most = int64_t(INT32_MAX) + 1900, least = int64_t(INT32_MIN) + 1900;
    if (y > most) {
        y = most;
        m = 12;
        d = 31;
    } else if (y < least) {
        y = least;
        m = 1;
        d = 1;
    }
    year = static_cast<int32_t>(y - 1900);
    month = static_cast<int32_t>(m);
    day = static_cast<int32_t>(d);
    computeDerived();
}

bool ktDateTime::isLeapYear() const {
    return isLeap(year + 1900);
}

int ktDateTime::daysInMonth() const {
    return daysOf(year + 1900, month);
}

IString ktDateTime::format(const IString& pattern) const {
    IString text(pattern);
    const int fullYear = year + 1900;
    // The remainder of a negative year is negative, so 100 is added: year -1 gives 99.
    replaceAll(text, u"%y", number(((fullYear % 100) + 100) % 100, 2));
    replaceAll(text, u"%Y", number(fullYear, 4, Pad::Spaces));
    // Width 0 sets no minimum, so March is "3" here and "03" for %M.
    replaceAll(text, u"%m", number(month, 0));
    replaceAll(text, u"%M", number(month, 2));
    replaceAll(text, u"%d", number(day, 0));
    replaceAll(text, u"%D", number(day, 2));
    replaceAll(text, u"%j", number(dayOfYear, 0));
    replaceAll(text, u"%J", number(dayOfYear, 3));
    // A month or weekday out of range gives an empty name through nameAt.
    replaceAll(text, u"%x", IString(nameAt(kMonthShort, 12, month - 1), ktString::Locale));
    replaceAll(text, u"%X", IString(nameAt(kMonthFull, 12, month - 1), ktString::Locale));
    replaceAll(text, u"%w", IString(nameAt(kWeekdayShort, 7, weekday - 1), ktString::Locale));
    replaceAll(text, u"%W", IString(nameAt(kWeekdayFull, 7, weekday - 1), ktString::Locale));
    replaceAll(text, u"%H", number(hour, 2));
    replaceAll(text, u"%N", number(minute, 2));
    replaceAll(text, u"%S", number(second, 2));
    return text;
}
