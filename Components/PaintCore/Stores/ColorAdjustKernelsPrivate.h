#pragma once

#include <cstdint>

#include "Components/PaintCore/Stores/ilSmartImage.h"

class ColorAdjustCache;

namespace coloradjust {

/// Visits pixel indices 0 .. width x height - 1 in order and writes
/// f(pixel, index) to the result at (index mod width, index div width).
template <typename F>
void writeEachPixel(ilSmartImage* result, const uint32_t* pixels, int32_t width, int32_t height,
                    F f) {
    SmartPageDirectory& out = result->directory;
    int64_t i = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x, ++i)
            out.setPixel(x, y, f(pixels[i], i));
}

/// The (r, g, b) of an HSV triple clamped to its ranges, each clamped to
/// 0..255.
void clampedHsvToRgb(float h, float s, float v, float& r, float& g, float& b);

/// Releases the kernel's own reference to a cache when it goes.
class HeldCache {
public:
    explicit HeldCache(ColorAdjustCache* cache) : cache_(cache) {}
    ~HeldCache();
    HeldCache(const HeldCache&) = delete;
    HeldCache& operator=(const HeldCache&) = delete;
    ColorAdjustCache* operator->() const { return cache_; }

private:
    ColorAdjustCache* cache_;
};

} // namespace coloradjust
