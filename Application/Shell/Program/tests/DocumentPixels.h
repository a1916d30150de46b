#pragma once

#include "Application/Document/TpSketchDocument.h"

#include "Components/PaintCore/Memory/ilImage.h"

#include <cstdint>
#include <vector>

/// Opaque pixels of the document's picture; -1 without one.
inline int opaquePixels(const TpSketchDocument& document) {
    const ilImageRef picture = document.compositeImage();
    if (!picture)
        return -1;
    const int32_t w = picture->getWidth(), h = picture->getHeight();
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    picture->readRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, nullptr);
    int opaque = 0;
    for (size_t i = 3; i < pixels.size(); i += 4)
        opaque += pixels[i] != 0;
    return opaque;
}

/// Opaque pixels of the document's picture within `radius` of the stack
/// point (`x`, `y`); -1 without a picture.
inline int opaquePixelsNear(const TpSketchDocument& document, float x, float y, float radius) {
    const ilImageRef picture = document.compositeImage();
    if (!picture)
        return -1;
    const int32_t w = picture->getWidth(), h = picture->getHeight();
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    picture->readRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, nullptr);
    int opaque = 0;
    for (int32_t py = 0; py < h; ++py)
        for (int32_t px = 0; px < w; ++px) {
            const float dx = float(px) + 0.5f - x, dy = float(py) + 0.5f - y;
            if (dx * dx + dy * dy <= radius * radius)
                opaque += pixels[(size_t(py) * size_t(w) + size_t(px)) * 4 + 3] != 0;
        }
    return opaque;
}
