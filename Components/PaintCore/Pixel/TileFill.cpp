/*
 * Fills pixel memory with one value and tests whether a page or box holds a single value. The
 * public functions only forward to the table returned by activeTable(); the Scalar functions do
 * the same work in plain C++ and each first reports itself through noteIsaRun. Longer fills write
 * two pixels at a time as a 64-bit pair. The uniform tests compare a few far-apart places first,
 * so that a mismatch can end them early, then confirm with a full pass.
 */
#include "Components/PaintCore/Pixel/TileFill.h"

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"
#include "Components/PaintCore/Pixel/TileFillPrivate.h"

#include <cstring>

namespace Pixel {

namespace {

// memcpy makes a 64-bit store legal on memory typed as 32-bit pixels. Both halves of the pair are
// equal, so byte order does not matter.
inline void store64(uint32_t* dst, uint64_t pair) {
    std::memcpy(dst, &pair, sizeof pair);
}

// Unrolled stores of the value repeated twice, eight pixels a step, once the
// span is longer than unrollFrom; zero fills of 8 pixels or more go to the C
// library, which beats any loop of ours.
void fillPixelsFrom(uint32_t* dst, uint32_t value, int n, int unrollFrom) {
    if (n <= 0) {
        return;
    }
    if (value == 0 && n >= 8) {
        std::memset(dst, 0, static_cast<size_t>(n) * 4);
        return;
    }
    if (n > unrollFrom) {
        // One single store brings a 4-byte-aligned pointer to an 8-byte boundary. The thresholds
        // passed in are 8 and 16, so at least eight pixels remain for the do loop, whose first
        // step runs unchecked.
        if ((reinterpret_cast<uintptr_t>(dst) & 7) != 0) {
            *dst++ = value;
            --n;
        }
        const uint64_t pair = (static_cast<uint64_t>(value) << 32) | value;
        do {
            store64(dst, pair);
            store64(dst + 2, pair);
            store64(dst + 4, pair);
            store64(dst + 6, pair);
            dst += 8;
            n -= 8;
        } while (n > 7);
    }
    while (n-- > 0) {
        *dst++ = value;
    }
}

template <class T> bool rowEquals(const T* p, int count, T v) {
    // Four per step while four or more remain, then one by one.
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        if (p[k] != v || p[k + 1] != v || p[k + 2] != v || p[k + 3] != v) {
            return false;
        }
    }
    for (; k < count; ++k) {
        if (p[k] != v) {
            return false;
        }
    }
    return true;
}

template <class T> int isUniformBox(const T* page, const TileRect& box) {
    const TileRect r = clipTileRect(box);
    if (r.nx <= 0 || r.ny <= 0) {
        return 1;
    }
    // For example, box (-4, 120, 10, 20) is cut to 6 x 8 pixels at (0, 120): first is page +
    // 15360, right is 5 and bottom is 896.
    const T* first = page + r.y * kTileSize + r.x;
    const T v = *first;
    const int right = r.nx - 1;
    const int bottom = (r.ny - 1) * kTileSize;
    if (first[right] != v || first[bottom] != v || first[bottom + right] != v) {
        return 0;
    }
    for (int row = 0; row < r.ny; ++row) {
        if (!rowEquals(first + row * kTileSize, r.nx, v)) {
            return 0;
        }
    }
    return 1;
}

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

void fillPixels(uint32_t* dst, uint32_t value, int n) {
    activeTable().fillPixels(dst, value, n);
}

void fillPixelsForBlend(uint32_t* dst, uint32_t value, int n) {
    activeTable().fillPixelsForBlend(dst, value, n);
}

void fillTile(uint32_t* page, uint32_t value) {
    activeTable().fillTile(page, value);
}

int isUniformTile32(const uint32_t* page, const TileRect* box) {
    return activeTable().isUniformTile32(page, box);
}

int isUniformTile8(const uint8_t* page, const TileRect* box) {
    return activeTable().isUniformTile8(page, box);
}

namespace Scalar {

void fillPixels(uint32_t* dst, uint32_t value, int n) {
    noteIsaRun(Isa::Scalar);
    fillPixelsFrom(dst, value, n, 16);
}

void fillPixelsForBlend(uint32_t* dst, uint32_t value, int n) {
    noteIsaRun(Isa::Scalar);
    // A nonzero fill of 12 pixels takes one unrolled step and four single stores here, while the
    // threshold of 16 in fillPixels writes all twelve singly.
    fillPixelsFrom(dst, value, n, 8);
}

void fillTile(uint32_t* page, uint32_t value) {
    noteIsaRun(Isa::Scalar);
    if (value == 0) {
        std::memset(page, 0, kTilePixels * 4);
        return;
    }
    if ((reinterpret_cast<uintptr_t>(page) & 7) != 0) {
        fillPixelsFrom(page, value, kTilePixels, 16);
        return;
    }
    const uint64_t pair = (static_cast<uint64_t>(value) << 32) | value;
    // 1,024 steps of 16 pixels cover the page exactly, so no tail loop is needed.
    for (int step = 0; step < kTilePixels / 16; ++step, page += 16) {
        for (int k = 0; k < 16; k += 2) {
            store64(page + k, pair);
        }
    }
}

int isUniformTile32(const uint32_t* page, const TileRect* box) {
    noteIsaRun(Isa::Scalar);
    if (!isWholeTile(box)) {
        return isUniformBox(page, *box);
    }
    const uint32_t v = page[0];
    for (int probe : kTileProbes32) {
        if (page[probe] != v) {
            return 0;
        }
    }
    // The probes can only reject: a page that differs at pixel 5 alone passes all seven and is
    // caught here.
    return rowEquals(page, kTilePixels, v) ? 1 : 0;
}

int isUniformTile8(const uint8_t* page, const TileRect* box) {
    noteIsaRun(Isa::Scalar);
    if (!isWholeTile(box)) {
        return isUniformBox(page, *box);
    }
    const uint32_t v = load32(page);
    // Without this test a page repeating the bytes 1, 2, 1, 2 would count as uniform, since its
    // four-byte groups are all equal.
    if (page[1] != page[0] || page[2] != page[0] || page[3] != page[0]) {
        return 0;
    }
    for (int probe : kTileProbes8) {
        if (load32(page + probe) != v) {
            return 0;
        }
    }
    for (int k = 0; k < kTilePixels; k += 4) {
        if (load32(page + k) != v) {
            return 0;
        }
    }
    return 1;
}

} // namespace Scalar

} // namespace Pixel
