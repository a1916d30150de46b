/*
 * Copies 32-bit or one-byte pixels into target columns through a column map, up to the first
 * column that lies past last or maps to bound or beyond.
 */
#include "Components/PaintCore/Pixel/MappedRows.h"

namespace Pixel {

int copyMappedRow32(uint32_t* targetRow, const uint32_t* sourceRow, int first, int last, int bound,
                    const int* map) {
    int c = first;
    for (; c <= last && map[c] < bound; ++c)
        targetRow[c] = sourceRow[map[c]];
    return c;
}

int copyMappedRow8(uint8_t* targetRow, const uint8_t* sourceRow, int first, int last, int bound,
                   const int* map) {
    int c = first;
    // With a non-decreasing map, the fourth column below bound means all
    // four are.
    for (; c + 3 <= last && map[c + 3] < bound; c += 4) {
        targetRow[c] = sourceRow[map[c]];
        targetRow[c + 1] = sourceRow[map[c + 1]];
        targetRow[c + 2] = sourceRow[map[c + 2]];
        targetRow[c + 3] = sourceRow[map[c + 3]];
    }
    // Takes the columns left over and a group that straddles bound: with bound 10 and entries 8,
    // 9, 10, 11 it copies two and stops.
    for (; c <= last && map[c] < bound; ++c)
        targetRow[c] = sourceRow[map[c]];
    return c;
}

} // namespace Pixel
