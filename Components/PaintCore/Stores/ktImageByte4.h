#pragma once

#include <cstdint>

namespace ktImage {

/// One four-byte pixel of the tiled store (red, green, blue, alpha from the
/// low byte up), moved as one 32-bit word.
struct Byte4 {
    uint32_t word = 0;

    bool operator==(const Byte4&) const = default;
};

static_assert(sizeof(Byte4) == 4);

} // namespace ktImage
