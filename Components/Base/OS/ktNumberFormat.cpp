/*
 * Prints a double as dialog text. Byte sizes leave early through StrFormatByteSizeW; the other
 * kinds are printed by snprintf under a temporary thread locale, then optionally trimmed of zeros
 * and given a suffix. The separator is read from that locale before it is freed, and the thread's
 * previous locale must be back by then.
 */
#include "Components/Base/OS/ktNumberFormat.h"

#include "Components/Platform/Locale/Locale.h"

#include <cmath>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <vector>

using ktString::IString;

namespace {

// The thread's locale with the numeric category of the user's locale, or
// null when that locale is not available.
locale_t userNumericLocale() {
    locale_t base = duplocale(uselocale(static_cast<locale_t>(nullptr)));
    if (!base)
        return nullptr;
    // On success newlocale takes over base, so base is freed here only on failure.
    locale_t numeric = newlocale(LC_NUMERIC_MASK, "", base);
    if (!numeric)
        freelocale(base);
    return numeric;
}

} // namespace

IString ktNumberFormat::format(double value) const {
    if (kind == ByteSize) {
        // Adding a half before the truncating cast rounds a size: 1536.7 becomes 1537.2, then
        // 1537. NaN fails the range test below and gives empty text.
        double rounded = value + 0.5;
        // Only values a 64-bit count can hold are sizes.
        if (!(rounded > -9.2e18 && rounded < 9.2e18))
            return IString();
        char16_t buffer[64] = {};
        if (!StrFormatByteSizeW(static_cast<LONGLONG>(rounded), buffer, 63))
            return IString();
        return IString(buffer);
    }

    int digits = decimals < 0 ? 0 : decimals;
    std::string text;
    std::string separator = ".";
    locale_t numeric = userNumericLocale();
    locale_t previous = numeric ? uselocale(numeric) : nullptr;
    // This call only measures, because a large double can need hundreds of characters.
    int n = std::snprintf(nullptr, 0, "%.*f", digits, value);
    if (n > 0) {
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::snprintf(buffer.data(), buffer.size(), "%.*f", digits, value);
        text.assign(buffer.data(), static_cast<size_t>(n));
    }
    if (numeric) {
        separator = nl_langinfo_l(RADIXCHAR, numeric);
        uselocale(previous);
        freelocale(numeric);
    }

    if (trimZeros && digits > 0 && text.size() >= static_cast<size_t>(digits) + separator.size() &&
        std::isfinite(value)) {
        // With three decimals "1.500" has firstDecimal 2 and is cut to "1.5"; "2.000" loses its
        // decimals and then the separator, leaving "2".
        size_t firstDecimal = text.size() - static_cast<size_t>(digits);
        size_t end = text.size();
        while (end > firstDecimal && text[end - 1] == '0')
            --end;
        if (end == firstDecimal)
            end -= separator.size();
        text.resize(end);
    }

    IString result(text.c_str(), ktString::UTF8);
    if (kind == Percent)
        result.append(u'%');
    else if (kind == Degrees)
        result.append(u'\u00B0');
    return result;
}
