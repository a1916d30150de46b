#include "Components/PaintCore/Stores/ColorAdjustCache.h"

#include <algorithm>
#include <cstring>

#include "Components/PaintCore/Memory/HsvConversion.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float floatOf(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

constexpr int32_t kBuildBlock = 32;

} // namespace

ColorAdjustCache::ColorAdjustCache() = default;

ColorAdjustCache::~ColorAdjustCache() {
    if (hsvImage)
        hsvImage->unref();
}

void ColorAdjustCache::release() {
    if (--refCount <= 0)
        delete this;
}

void ColorAdjustCache::build(const uint32_t* pixels, int32_t w, int32_t h) {
    if (hsvImage)
        hsvImage->unref();
    width = std::max(w, 0);
    height = std::max(h, 0);
    pixelCount = int64_t(width) * height;
    hsvImage = new ilSmartImage(PixelValue(DataType::UChar, 4));
    hsvImage->ref();
    hsvImage->setDataBounds(ImageBox(0, 0, 0, 2 * width, 2 * height, 1), false);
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
                    const float k = a == 0.0f ? 0.0f : float(255.0 / double(a));
                    const float r = std::clamp(float(p & 0xff) * k, 0.0f, 255.0f);
                    const float g = std::clamp(float((p >> 8) & 0xff) * k, 0.0f, 255.0f);
                    const float b = std::clamp(float((p >> 16) & 0xff) * k, 0.0f, 255.0f);
                    float hsva[4];
                    rgbToHsv(r, g, b, hsva[0], hsva[1], hsva[2]);
                    hsva[0] = std::clamp(hsva[0], 0.0f, 360.0f);
                    hsva[1] = std::clamp(hsva[1], 0.0f, 1.0f);
                    hsva[2] = std::clamp(hsva[2], 0.0f, 255.0f);
                    hsva[3] = a;
                    setHsva(int64_t(y) * width + x, hsva);
                }
        }
}

void ColorAdjustCache::getHsva(int64_t index, float hsva[4]) {
    if (!hsvImage || width <= 0 || index < 0 || index >= pixelCount) {
        std::fill(hsva, hsva + 4, 0.0f);
        return;
    }
    const int32_t x = int32_t(index % width) * 2, y = int32_t(index / width) * 2;
    SmartPageDirectory& d = hsvImage->directory;
    hsva[0] = floatOf(d.getPixel(x, y));
    hsva[1] = floatOf(d.getPixel(x + 1, y));
    hsva[2] = floatOf(d.getPixel(x, y + 1));
    hsva[3] = floatOf(d.getPixel(x + 1, y + 1));
}

void ColorAdjustCache::setHsva(int64_t index, const float hsva[4]) {
    if (!hsvImage || width <= 0 || index < 0 || index >= pixelCount)
        return;
    const int32_t x = int32_t(index % width) * 2, y = int32_t(index / width) * 2;
    SmartPageDirectory& d = hsvImage->directory;
    d.setPixel(x, y, bitsOf(hsva[0]));
    d.setPixel(x + 1, y, bitsOf(hsva[1]));
    d.setPixel(x, y + 1, bitsOf(hsva[2]));
    d.setPixel(x + 1, y + 1, bitsOf(hsva[3]));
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
            cache->addRef();
            if (*slot)
                (*slot)->release();
            *slot = cache;
        }
    }
    cache->addRef();
    return cache;
}
