/*
 * Keeps a number within bounds and formats text into fixed buffers.
 */
#include "Application/Editors/TpDialogHelpers.h"

#include "Components/Base/Utility/ktString.h"

#include <algorithm>

namespace TpDialogHelpers {

void clampInt(int32_t& value, int32_t low, int32_t high) {
    if (value > high)
        value = high;
    if (value < low)
        value = low;
}

int32_t formatWideText(char16_t* buffer, uint32_t capacity, const char16_t* format, ...) {
    if (!buffer || capacity == 0)
        return -1;
    // Terminated at once, so the failures below leave an empty text rather than old contents.
    buffer[0] = 0;
    if (!format)
        return -1;
    ktString::IString text;
    va_list args;
    va_start(args, format);
    const uint32_t result = text.vformat(format, args);
    va_end(args);
    if (result == ktString::IString::npos)
        return -1;
    // One place is kept for the terminating zero: capacity 5 and a text of 6 characters store 4
    // and return -1.
    const uint32_t length = text.length();
    const uint32_t kept = std::min(length, capacity - 1);
    std::copy_n(text.asWChar(), kept, buffer);
    buffer[kept] = 0;
    return kept == length ? static_cast<int32_t>(length) : -1;
}

} // namespace TpDialogHelpers
