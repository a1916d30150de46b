#pragma once

#include <cstdint>

/// Little-endian fields of the file formats the layer reads (cursor and
/// icon directories, bitmaps), from bytes the caller has checked are
/// there. Threads: any.

inline uint16_t platLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t platLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
