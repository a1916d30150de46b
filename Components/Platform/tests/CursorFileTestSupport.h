#pragma once

#include <cstdint>
#include <vector>

/// Builders of cursor and icon files for the tests: a directory of
/// pictures, each a DIB (colour rows bottom-up, then a 1-bit mask) or the
/// bytes of a PNG.
namespace CursorFileTestSupport {

inline void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

/// A DIB picture of `bits` 24 or 32 from straight 0xAARRGGBB pixels, top
/// row first; `masked` pixels get a set bit in the transparency mask.
inline std::vector<uint8_t> dibPicture(int width, int height, int bits,
                                       const std::vector<uint32_t>& argb,
                                       const std::vector<bool>& masked = {}) {
    std::vector<uint8_t> out;
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height * 2));
    put16(out, 1);
    put16(out, uint32_t(bits));
    for (int i = 0; i < 6; ++i)
        put32(out, 0);
    const size_t stride = ((size_t(width) * size_t(bits) / 8) + 3) & ~size_t(3);
    for (int y = height - 1; y >= 0; --y) {
        size_t start = out.size();
        for (int x = 0; x < width; ++x) {
            const uint32_t v = argb[size_t(y) * size_t(width) + size_t(x)];
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
            out.push_back(uint8_t(v >> 16));
            if (bits == 32)
                out.push_back(uint8_t(v >> 24));
        }
        out.resize(start + stride, 0);
    }
    const size_t maskStride = ((size_t(width) + 31) / 32) * 4;
    for (int y = height - 1; y >= 0; --y) {
        size_t start = out.size();
        out.resize(start + maskStride, 0);
        for (int x = 0; x < width; ++x)
            if (!masked.empty() && masked[size_t(y) * size_t(width) + size_t(x)])
                out[start + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    }
    return out;
}

struct CursorFileEntry {
    int width;
    int height;
    int hotX;
    int hotY;
    std::vector<uint8_t> picture;
};

/// A file of type 2 (cursor) or 1 (icon) with the pictures in order.
inline std::vector<uint8_t> cursorFile(int type, const std::vector<CursorFileEntry>& entries) {
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, uint32_t(type));
    put16(out, uint32_t(entries.size()));
    size_t offset = 6 + entries.size() * 16;
    for (const CursorFileEntry& e : entries) {
        out.push_back(uint8_t(e.width >= 256 ? 0 : e.width));
        out.push_back(uint8_t(e.height >= 256 ? 0 : e.height));
        out.push_back(0);
        out.push_back(0);
        put16(out, uint32_t(e.hotX));
        put16(out, uint32_t(e.hotY));
        put32(out, uint32_t(e.picture.size()));
        put32(out, uint32_t(offset));
        offset += e.picture.size();
    }
    for (const CursorFileEntry& e : entries)
        out.insert(out.end(), e.picture.begin(), e.picture.end());
    return out;
}

} // namespace CursorFileTestSupport
