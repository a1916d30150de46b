// Colour reduction for GIF encoding.
//
// An image with few colours keeps them exactly. Otherwise the opaque pixels
// are counted in a 32 x 32 x 32 grid of colour cells (5 bits a channel),
// the occupied part of the grid is split by median cut (always the fullest
// box that can still be split, along its longest side, at the pixel-count
// median) and each box becomes the mean of the true colours that fell in
// it. A pixel takes the entry of its cell's box: no search and no dither,
// so equal colours always give equal indices.
#include "Components/Platform/Imaging/ImagingPrivate.h"

#include <algorithm>
#include <array>
#include <new>
#include <unordered_map>

namespace PlatImaging {

namespace {

constexpr int Bits = 5;
constexpr int Side = 1 << Bits;
constexpr int Cells = Side * Side * Side;

inline uint32_t rgbKey(const uint8_t* p) {
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}
inline int cellOf(const uint8_t* p) {
    return ((p[2] >> (8 - Bits)) << (2 * Bits)) | ((p[1] >> (8 - Bits)) << Bits) |
           (p[0] >> (8 - Bits));
}
inline int cellAt(int r, int g, int b) {
    return (r << (2 * Bits)) | (g << Bits) | b;
}

struct Box {
    int lo[3];
    int hi[3]; // inclusive
    uint64_t count = 0;
};

struct Histogram {
    std::vector<uint64_t> count = std::vector<uint64_t>(Cells);
    std::vector<std::array<uint64_t, 3>> sum = std::vector<std::array<uint64_t, 3>>(Cells);
};

uint64_t countAt(const Histogram& h, int axis, int v, const Box& b) {
    uint64_t n = 0;
    int lo[3] = {b.lo[0], b.lo[1], b.lo[2]}, hi[3] = {b.hi[0], b.hi[1], b.hi[2]};
    lo[axis] = hi[axis] = v;
    for (int r = lo[0]; r <= hi[0]; ++r)
        for (int g = lo[1]; g <= hi[1]; ++g)
            for (int c = lo[2]; c <= hi[2]; ++c)
                n += h.count[size_t(cellAt(r, g, c))];
    return n;
}

// Shrinks the box to its occupied cells and counts them.
void fit(const Histogram& h, Box& b) {
    int lo[3] = {Side, Side, Side}, hi[3] = {-1, -1, -1};
    b.count = 0;
    for (int r = b.lo[0]; r <= b.hi[0]; ++r)
        for (int g = b.lo[1]; g <= b.hi[1]; ++g)
            for (int c = b.lo[2]; c <= b.hi[2]; ++c) {
                uint64_t n = h.count[size_t(cellAt(r, g, c))];
                if (!n)
                    continue;
                b.count += n;
                const int v[3] = {r, g, c};
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], v[a]);
                    hi[a] = std::max(hi[a], v[a]);
                }
            }
    if (b.count)
        for (int a = 0; a < 3; ++a) {
            b.lo[a] = lo[a];
            b.hi[a] = hi[a];
        }
}

bool splittable(const Box& b) {
    return b.hi[0] > b.lo[0] || b.hi[1] > b.lo[1] || b.hi[2] > b.lo[2];
}

} // namespace

bool quantise(const uint8_t* bgra, size_t n, int maxColors, uint8_t transparentIndex,
              Quantised& out) {
    maxColors = std::clamp(maxColors, 1, 256);
    try {
        out.palette.clear();
        out.indices.assign(n, transparentIndex);

        // Exact palette when the colours are few.
        std::unordered_map<uint32_t, uint8_t> exact;
        bool few = true;
        for (size_t i = 0; i < n && few; ++i) {
            const uint8_t* p = bgra + i * 4;
            if (p[3] < 128)
                continue;
            uint32_t key = rgbKey(p);
            if (exact.count(key))
                continue;
            if (int(exact.size()) == maxColors)
                few = false;
            else
                exact.emplace(key, uint8_t(0));
        }
        if (few) {
            std::vector<uint32_t> keys;
            keys.reserve(exact.size());
            for (const auto& [key, index] : exact)
                keys.push_back(key);
            std::sort(keys.begin(), keys.end());
            for (size_t i = 0; i < keys.size(); ++i) {
                exact[keys[i]] = uint8_t(i);
                out.palette.push_back(uint8_t(keys[i] >> 16));
                out.palette.push_back(uint8_t(keys[i] >> 8));
                out.palette.push_back(uint8_t(keys[i]));
            }
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* p = bgra + i * 4;
                if (p[3] >= 128)
                    out.indices[i] = exact[rgbKey(p)];
            }
            return true;
        }

        Histogram h;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = bgra + i * 4;
            if (p[3] < 128)
                continue;
            size_t c = size_t(cellOf(p));
            ++h.count[c];
            h.sum[c][0] += p[2];
            h.sum[c][1] += p[1];
            h.sum[c][2] += p[0];
        }
        std::vector<Box> boxes(1);
        boxes[0] = Box{{0, 0, 0}, {Side - 1, Side - 1, Side - 1}, 0};
        fit(h, boxes[0]);
        while (int(boxes.size()) < maxColors) {
            int pick = -1;
            for (size_t i = 0; i < boxes.size(); ++i)
                if (splittable(boxes[i]) &&
                    (pick < 0 || boxes[i].count > boxes[size_t(pick)].count))
                    pick = int(i);
            if (pick < 0)
                break;
            Box b = boxes[size_t(pick)];
            int axis = 0;
            for (int a = 1; a < 3; ++a)
                if (b.hi[a] - b.lo[a] > b.hi[axis] - b.lo[axis])
                    axis = a;
            // The first slice at which half the pixels lie below; the upper
            // box keeps at least one slice.
            uint64_t below = 0;
            int cut = b.lo[axis];
            for (int v = b.lo[axis]; v < b.hi[axis]; ++v) {
                below += countAt(h, axis, v, b);
                cut = v;
                if (below * 2 >= b.count)
                    break;
            }
            Box lower = b, upper = b;
            lower.hi[axis] = cut;
            upper.lo[axis] = cut + 1;
            fit(h, lower);
            fit(h, upper);
            boxes[size_t(pick)] = lower;
            boxes.push_back(upper);
        }

        std::vector<uint8_t> cellIndex(Cells, 0);
        for (size_t bi = 0; bi < boxes.size(); ++bi) {
            const Box& b = boxes[bi];
            uint64_t total = 0, s[3] = {0, 0, 0};
            for (int r = b.lo[0]; r <= b.hi[0]; ++r)
                for (int g = b.lo[1]; g <= b.hi[1]; ++g)
                    for (int c = b.lo[2]; c <= b.hi[2]; ++c) {
                        size_t cell = size_t(cellAt(r, g, c));
                        cellIndex[cell] = uint8_t(bi);
                        total += h.count[cell];
                        for (int a = 0; a < 3; ++a)
                            s[a] += h.sum[cell][size_t(a)];
                    }
            for (int a = 0; a < 3; ++a)
                out.palette.push_back(total ? uint8_t((s[a] + total / 2) / total) : 0);
        }
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = bgra + i * 4;
            if (p[3] >= 128)
                out.indices[i] = cellIndex[size_t(cellOf(p))];
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace PlatImaging
