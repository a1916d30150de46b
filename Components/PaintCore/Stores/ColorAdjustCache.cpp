/*
 * Turns premultiplied pixels into stored hue, saturation, value and alpha, and shares the result
 * through a hand-counted reference. refresh is the way in: it reuses the cache in the slot or
 * builds a new one, then adds a reference for the caller. Only the size is compared, so changed
 * pixels of the same size still get the old entries until the slot is emptied.
 */
#include "Components/PaintCore/Stores/ColorAdjustCache.h"

#include <algorithm>
#include <cstring>

#include "Components/PaintCore/Memory/HsvConversion.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

namespace {

constexpr int32_t kBuildBlock = 32;

} // namespace

ColorAdjustCache::ColorAdjustCache() = default;

ColorAdjustCache::~ColorAdjustCache() = default;

void ColorAdjustCache::release() {
    // The object may be gone after this call, so the caller must not touch it again.
    if (--refCount <= 0)
        delete this;
}

void ColorAdjustCache::build(const uint32_t* pixels, int32_t w, int32_t h) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    pixelCount = int64_t(width) * height;
    hsva.assign(size_t(pixelCount) * 4, 0.0f);
    // Without pixels the cache keeps its size and all entries stay zero.
    if (!pixels)
        return;
    for (int32_t by = 0; by < height; by += kBuildBlock)
        for (int32_t bx = 0; bx < width; bx += kBuildBlock) {
            const int32_t yEnd = std::min(by + kBuildBlock, height);
            const int32_t xEnd = std::min(bx + kBuildBlock, width);
            for (int32_t y = by; y < yEnd; ++y)
                for (int32_t x = bx; x < xEnd; ++x) {
                    const uint32_t p = pixels[int64_t(y) * width + x];
                    const float a = float(p >> 24);
                    // Undoes the premultiplication: alpha 128 with red 64 gives 64 * 255 / 128 =
                    // 127.5. Alpha 0 would divide by zero, so its colour becomes black. The clamps
                    // below catch colours above alpha, such as 200 at alpha 100, which would give
                    // 510.
                    const float k = a == 0.0f ? 0.0f : float(255.0 / double(a));
                    const float r = std::clamp(float(p & 0xff) * k, 0.0f, 255.0f);
                    const float g = std::clamp(float((p >> 8) & 0xff) * k, 0.0f, 255.0f);
                    const float b = std::clamp(float((p >> 16) & 0xff) * k, 0.0f, 255.0f);
                    float e[4];
                    rgbToHsv(r, g, b, e[0], e[1], e[2]);
                    e[0] = std::clamp(e[0], 0.0f, 360.0f);
                    e[1] = std::clamp(e[1], 0.0f, 1.0f);
                    e[2] = std::clamp(e[2], 0.0f, 255.0f);
                    e[3] = a;
                    setHsva(int64_t(y) * width + x, e);
                }
        }
}

void ColorAdjustCache::getHsva(int64_t index, float out[4]) {
    // An index outside the image reads as four zeros, and setHsva ignores it.
    if (index < 0 || index >= pixelCount || size_t(index) * 4 + 4 > hsva.size()) {
        std::fill(out, out + 4, 0.0f);
        return;
    }
    std::memcpy(out, hsva.data() + size_t(index) * 4, 4 * sizeof(float));
}

void ColorAdjustCache::setHsva(int64_t index, const float in[4]) {
    if (index < 0 || index >= pixelCount || size_t(index) * 4 + 4 > hsva.size())
        return;
    std::memcpy(hsva.data() + size_t(index) * 4, in, 4 * sizeof(float));
}

ColorAdjustCache* ColorAdjustCache::refresh(ColorAdjustCache** slot, const uint32_t* pixels,
                                            int32_t w, int32_t h) {
    ColorAdjustCache* cache = slot ? *slot : nullptr;
    // Reused only for pixels of the same shape: one of the same count but
    // another width would give each pixel the entry of another position.
    if (!cache || cache->width != w || cache->height != h) {
        cache = new ColorAdjustCache;
        cache->build(pixels, w, h);
        if (slot) {
            // This reference belongs to the slot. Without a slot the caller's reference is the
            // only one, and its release deletes the cache.
            cache->addRef();
            if (*slot)
                (*slot)->release();
            *slot = cache;
        }
    }
    cache->addRef();
    return cache;
}
