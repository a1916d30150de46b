/*
 * Holds the parts of the gap list that do not depend on its element type: the growth rule and the
 * fatal index report.
 */
#include "Components/PaintCore/Memory/GapList.h"

#include <cstdio>
#include <cstdlib>

// Six 8-byte elements need 48 bytes; 48 is not larger than that, so 112 is chosen and 112 / 8 = 14
// fit.
std::uint32_t listCapacityFor(std::int64_t n, std::int64_t elementSize) {
    const std::int64_t bytes = n * elementSize;
    // Byte sizes 2^(k+6) - 16 for k = 0 .. 20: 48, 112, ... 67108848.
    for (int k = 0; k <= 20; ++k) {
        const std::int64_t size = (std::int64_t{1} << (k + 6)) - 16;
        if (size > bytes)
            return static_cast<std::uint32_t>(size / elementSize);
    }
    return static_cast<std::uint32_t>(n);
}

void reportListIndexError(std::int32_t index) {
    std::fprintf(stderr, "internal error: list index %d out of range\n", index);
    std::fflush(stderr);
    std::abort();
}
