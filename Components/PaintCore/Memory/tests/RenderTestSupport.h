#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Pixel/PixelDispatch.h"

namespace rendertest {

/// A memory image of bytes that owns its pixels, filled from f(x, y) (the
/// low byte only for 1 channel).
inline ilDKMemoryImg* makeImage(int32_t w, int32_t h, int32_t channels,
                                const std::function<uint32_t(int32_t, int32_t)>& f) {
    auto* image =
        new ilDKMemoryImg(ilSize(w, h, 1, channels), DataType::UChar, DimensionOrder::Interleaved);
    image->ref();
    image->validate();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = f(x, y);
            if (channels == 4)
                static_cast<uint32_t*>(image->getBuffer())[int64_t(y) * w + x] = v;
            else
                static_cast<uint8_t*>(image->getBuffer())[int64_t(y) * w + x] = uint8_t(v);
        }
    return image;
}

/// Premultiplied random pixels (colour bytes at most alpha).
inline uint32_t randomPixel(std::mt19937& rng) {
    const uint32_t r = rng();
    const uint32_t a = r >> 24;
    uint32_t p = a << 24;
    for (int j = 0; j < 3; ++j)
        p |= ((((r >> (8 * j)) & 0xFF) * a) / 255) << (8 * j);
    return p;
}

/// Holds one reference for a test.
struct Held {
    ilDKMemoryImg* image;
    explicit Held(ilDKMemoryImg* i) : image(i) {}
    ~Held() { image->unref(); }
    ilDKMemoryImg* operator->() const { return image; }
    uint32_t* words() const { return static_cast<uint32_t*>(image->getBuffer()); }
    uint8_t* bytes() const { return static_cast<uint8_t*>(image->getBuffer()); }
};

/// Runs body once with the scalar reference pinned and once with the SSE2
/// variant, giving each run's name.
inline void forEachVariant(const std::function<void(const char*)>& body) {
    for (Pixel::Isa isa : {Pixel::Isa::Scalar, Pixel::Isa::Sse2}) {
        if (!Pixel::pinIsa(isa))
            continue;
        body(Pixel::isaName(isa));
    }
    Pixel::unpinIsa();
}

} // namespace rendertest
