#pragma once

#include <cstdint>

namespace ktString {
class IString;
}

namespace ktUtil {

/// A span of time in whole seconds and microseconds, the limit of a timed
/// condition wait. {0, 0} means "no limit" to such a wait. Values made by the
/// constructors are never negative and keep microseconds in 0..999999.
/// Threads: a plain value.
class TimeValue {
public:
    /// {0, 0}.
    TimeValue() = default;
    /// Of the absolute value a of the count: floor(a) seconds and the rest in
    /// microseconds, truncated toward zero (0.0000004 gives {0, 0}). A count
    /// beyond 32-bit seconds holds the largest value; NaN gives {0, 0}.
    explicit TimeValue(double seconds);
    /// A decimal count directly followed by one of the units "us", "ms", "s",
    /// "min" or "h" (case-sensitive, nothing before or after: "15ms",
    /// "2min"). Throws ktUtil::Error code 1 "Bad time string" for any other
    /// text, and for a count or result that does not fit 32 bits.
    explicit TimeValue(const char* text);
    explicit TimeValue(const ktString::IString& text);

    int32_t seconds() const { return seconds_; }
    int32_t microseconds() const { return microseconds_; }
    double toSeconds() const { return seconds_ + microseconds_ / 1000000.0; }

    bool operator==(const TimeValue& other) const {
        return seconds_ == other.seconds_ && microseconds_ == other.microseconds_;
    }
    bool operator!=(const TimeValue& other) const { return !(*this == other); }
    /// By seconds, then by microseconds.
    bool operator<(const TimeValue& other) const {
        return seconds_ < other.seconds_ ||
               (seconds_ == other.seconds_ && microseconds_ < other.microseconds_);
    }

private:
    void parse(const char* text);

    int32_t seconds_ = 0;
    int32_t microseconds_ = 0;
};

} // namespace ktUtil
