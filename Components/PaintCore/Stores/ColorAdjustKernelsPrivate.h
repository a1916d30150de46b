#pragma once

#include <cstdint>

class ColorAdjustCache;

namespace coloradjust {

/// Visits pixel indices 0 .. width x height - 1 in order (the order decides
/// the hue that greys take over from the colour before them) and writes
/// f(pixel, index) to result[index].
template <typename F>
void writeEachPixel(uint32_t* result, const uint32_t* pixels, int32_t width, int32_t height, F f) {
    const int64_t count = int64_t(width) * int64_t(height);
    for (int64_t i = 0; i < count; ++i)
        result[i] = f(pixels[i], i);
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
