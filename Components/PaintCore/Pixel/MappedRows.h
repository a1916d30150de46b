#pragma once

#include <cstdint>

namespace Pixel {

/// Row copies of a scaled replace: for c = first, first + 1, ... while
/// c <= last and map[c] < bound, targetRow[c] = sourceRow[map[c]]. Returns
/// the first c not copied. Map entries are page-relative source columns, so
/// never negative; callers pass first <= last.
/// Threads: any; no state.
int copyMappedRow32(uint32_t* targetRow, const uint32_t* sourceRow, int first, int last, int bound,
                    const int* map);
/// The same on one-byte pixels; four columns at a time while at least four
/// remain and the fourth of them maps below bound.
int copyMappedRow8(uint8_t* targetRow, const uint8_t* sourceRow, int first, int last, int bound,
                   const int* map);

} // namespace Pixel
