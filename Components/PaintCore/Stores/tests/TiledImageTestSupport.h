#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Components/PaintCore/Stores/ktTiledImageImage.h"
#include "Components/PaintCore/Stores/ktTiledImageMemoryManager.h"
#include "Components/PaintCore/Stores/ktTiledImageRegionOps.h"

namespace tiledtest {

/// Serves the tile memory manager from the C heap while alive, counting the
/// units and refusing them on demand. Units are asked for from the threads
/// that fill tiles (the polygon shader's workers among them), so the counts
/// are atomic.
class UnitSource {
public:
    UnitSource() {
        State& s = state();
        s.inUse = 0;
        s.handedOut = 0;
        s.allFixed = true;
        s.refusing = false;
        ktTiledImage::MemoryManager::setUnitSourceForTesting(allocate, release);
    }
    ~UnitSource() { ktTiledImage::MemoryManager::setUnitSourceForTesting(nullptr, nullptr); }
    UnitSource(const UnitSource&) = delete;
    UnitSource& operator=(const UnitSource&) = delete;

    int inUse() const { return state().inUse; }
    int handedOut() const { return state().handedOut; }
    bool allFixed() const { return state().allFixed; }
    /// Refuses every unit from now on (or serves them again).
    void refuse(bool on) { state().refusing = on; }

private:
    struct State {
        std::atomic<int> inUse{0};
        std::atomic<int> handedOut{0};
        std::atomic<bool> allFixed{true};
        std::atomic<bool> refusing{false};
    };
    static State& state() {
        static State s;
        return s;
    }
    static void* allocate(bool, bool fixed) {
        if (state().refusing)
            return nullptr;
        if (!fixed)
            state().allFixed = false;
        ++state().inUse;
        ++state().handedOut;
        return std::aligned_alloc(65536, 65536);
    }
    static void release(void* unit, bool fixed) {
        if (!fixed)
            state().allFixed = false;
        --state().inUse;
        std::free(unit);
    }
};

using Image4 = ktTiledImage::TypedImage<ktImage::Byte4>;
using Image1 = ktTiledImage::TypedImage<unsigned char>;

/// Reads a rect of an image into a vector of bytes.
inline std::vector<uint8_t> readAll(const ktTiledImage::Image& image,
                                    const ktTiledImage::Rect& rect) {
    std::vector<uint8_t> bytes(size_t(rect.width) * rect.height * image.bytesPerPixel());
    ktTiledImage::readTiles(image, bytes.data(), rect);
    return bytes;
}

/// n random bytes from a fixed seed.
inline std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes)
        b = uint8_t(rng());
    return bytes;
}

/// The 4-byte pixel at (x, y) of a buffer of rect's pixels.
inline uint32_t pixel4(const std::vector<uint8_t>& bytes, const ktTiledImage::Rect& rect, int x,
                       int y) {
    const size_t at = (size_t(y - rect.y) * rect.width + size_t(x - rect.x)) * 4;
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

/// The 4-byte pixels of `rect` copied into 128 x 128 pages laid out from
/// (originX, originY), `across` pages to a row and `down` rows of them, as
/// a smart image's pages hold them: page (i, j) is pages[j * across + i],
/// and its pixels outside `rect` are 0. pixelAt(x, y) gives the address of
/// pixel (x, y).
template <typename PixelAt>
std::vector<std::vector<uint8_t>> pagesOf(const ktTiledImage::Rect& rect, int32_t originX,
                                          int32_t originY, int32_t across, int32_t down,
                                          const PixelAt& pixelAt) {
    std::vector<std::vector<uint8_t>> pages(size_t(across) * size_t(down),
                                            std::vector<uint8_t>(128 * 128 * 4, 0));
    for (int32_t y = rect.y; y < rect.y + rect.height; ++y)
        for (int32_t x = rect.x; x < rect.x + rect.width; ++x) {
            const int32_t px = x - originX, py = y - originY;
            std::memcpy(&pages[size_t(py / 128) * size_t(across) + size_t(px / 128)]
                              [(size_t(py % 128) * 128 + size_t(px % 128)) * 4],
                        pixelAt(x, y), 4);
        }
    return pages;
}

} // namespace tiledtest
