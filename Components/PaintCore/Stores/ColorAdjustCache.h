#pragma once

#include <cstdint>
#include <vector>

/// Hue, saturation, value and alpha of every pixel of an image, computed
/// once from un-premultiplied colours so that repeated previews of an
/// adjustment read the components of the unadjusted pixels. The four floats
/// of pixel index i lie at 4i .. 4i + 3 of one plain array: a preview frame
/// reads every entry in order, so they are kept where that is cheapest.
///
/// Reference-counted by hand: the count starts at 0, addRef raises it and
/// release deletes the cache when it was 1. A caller keeps one in a slot (a
/// plain pointer holding one reference) across calls of
/// ilColorAdjustImg::apply. Threads: one at a time.
class ColorAdjustCache {
public:
    ColorAdjustCache();
    ~ColorAdjustCache();
    ColorAdjustCache(const ColorAdjustCache&) = delete;
    ColorAdjustCache& operator=(const ColorAdjustCache&) = delete;

    /// Makes the store and fills it from width x height premultiplied
    /// pixels (visited in 32 x 32 blocks, which decides the hue that greys
    /// take over from the colour before them).
    void build(const uint32_t* pixels, int32_t width, int32_t height);
    /// The entry of pixel index i = y x width + x: hue 0..360, saturation
    /// 0..1, value 0..255, alpha 0..255.
    void getHsva(int64_t index, float hsva[4]);
    void setHsva(int64_t index, const float hsva[4]);

    void addRef() { ++refCount; }
    void release();

    /// The cache of the slot for pixels of that size, built or replaced
    /// when the slot holds none or one of another width or height, with
    /// one extra reference that the caller releases. A null slot gets a
    /// cache of its own for the one call.
    static ColorAdjustCache* refresh(ColorAdjustCache** slot, const uint32_t* pixels, int32_t width,
                                     int32_t height);

    int64_t pixelCount = 0;
    std::vector<float> hsva;
    int32_t width = 0;
    int32_t height = 0;
    int32_t refCount = 0;
};
