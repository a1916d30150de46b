#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// A calendar date and time of day in the shape of the C library's broken-
/// down local time, with day arithmetic, comparisons and a formatter with
/// directives of its own. Leap years follow the Gregorian rule.
/// Threads: a value.
class ktDateTime {
public:
    /// All fields zero; call `now` or assign before use.
    ktDateTime() = default;
    /// Midnight of the date; the year in full (2012).
    ktDateTime(int year, int month, int day);
    ktDateTime(int year, int month, int day, int hour, int minute, int second);

    /// Fills the record with the current local time.
    void now();
    ktDateTime& assign(const ktDateTime& other) { return *this = other; }

    /// Year, month, day, hour, minute and second are equal.
    bool operator==(const ktDateTime& other) const;
    bool operator!=(const ktDateTime& other) const { return !(*this == other); }
    /// Ordered by year, day of the year, hour, minute, second.
    bool operator<(const ktDateTime& other) const;
    bool operator<=(const ktDateTime& other) const;
    bool operator>(const ktDateTime& other) const { return !(*this <= other); }
    bool operator>=(const ktDateTime& other) const { return !(*this < other); }

    /// n days later (earlier for a negative n); the time of day is kept.
    /// Any int is exact (INT_MIN and INT_MAX included); a record without a
    /// valid month is left as it is.
    void addDays(int n);
    /// n days earlier (later for a negative n).
    void subtractDays(int n);
    bool isLeapYear() const;
    int daysInMonth() const;

    /// The pattern with every directive replaced, in this order: %y (two-
    /// digit year), %Y (year, at least four characters), %m and %M (month,
    /// plain and two digits), %d and %D (day), %j and %J (day of the year,
    /// plain and three digits), %x and %X (month name, short and full), %w
    /// and %W (weekday name, short and full), %H, %N, %S (hour, minute,
    /// second, two digits). Any other percent sequence stays as it is.
    ktString::IString format(const ktString::IString& pattern) const;

    int32_t second = 0;    ///< 0 to 59
    int32_t minute = 0;    ///< 0 to 59
    int32_t hour = 0;      ///< 0 to 23
    int32_t day = 0;       ///< 1 to 31
    int32_t month = 0;     ///< 1 (January) to 12
    int32_t year = 0;      ///< calendar year minus 1900
    int32_t weekday = 0;   ///< 1 (Sunday) to 7 (Saturday)
    int32_t dayOfYear = 0; ///< 1 to 366

private:
    void computeDerived();
    void moveByDays(int64_t n);
};
