/*
 * Turns a count of seconds, or a text such as "1500ms", into whole seconds and microseconds. Text
 * is checked completely before either field is assigned.
 */
#include "Components/Base/Utility/ktUtilTimeValue.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktUtilError.h"

#include <cmath>
#include <cstring>

namespace ktUtil {

TimeValue::TimeValue(double seconds) {
    double a = std::fabs(seconds);
    // NaN would fail the range test below and reach the integer conversion, so it leaves now with
    // both fields zero.
    if (std::isnan(a))
        return;
    double whole = std::floor(a);
    if (whole >= 2147483647.0) {
        // Past what 32-bit seconds hold: the largest value rather than an
        // undefined conversion.
        seconds_ = 2147483647;
        microseconds_ = 999999;
        return;
    }
    seconds_ = static_cast<int32_t>(whole);
    // For -2.75, a is 2.75 and whole is 2, which leaves 0.75 * 1000000 = 750000.
    microseconds_ = static_cast<int32_t>((a - whole) * 1000000.0);
}

TimeValue::TimeValue(const char* text) {
    parse(text);
}

TimeValue::TimeValue(const ktString::IString& text) {
    parse(text.toCString().asChar());
}

void TimeValue::parse(const char* text) {
    const char* p = text ? text : "";
    int64_t n = 0;
    bool digits = false;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        digits = true;
        if (!overflow)
            n = n * 10 + (*p - '0');
        // The count stops growing once past the limit, so neither it nor the products below can
        // overflow 64 bits. The limit applies before the unit does: "3000000000us" is refused
        // although it is 3000 seconds.
        if (n > 2147483647)
            overflow = true;
    }
    int64_t seconds = 0;
    int64_t micro = 0;
    bool known = true;
    if (std::strcmp(p, "us") == 0) {
        seconds = n / 1000000;
        micro = n % 1000000;
    } else if (std::strcmp(p, "ms") == 0) {
        seconds = n / 1000;
        micro = (n % 1000) * 1000;
    } else if (std::strcmp(p, "s") == 0) {
        seconds = n;
    } else if (std::strcmp(p, "min") == 0) {
        seconds = n * 60;
    } else if (std::strcmp(p, "h") == 0) {
        seconds = n * 3600;
    } else {
        known = false;
    }
    // The count may fit and the result not: "600000h" gives 2160000000 seconds.
    if (!digits || !known || overflow || seconds > 2147483647)
        throw Error(1, "Bad time string");
    seconds_ = static_cast<int32_t>(seconds);
    microseconds_ = static_cast<int32_t>(micro);
}

} // namespace ktUtil
