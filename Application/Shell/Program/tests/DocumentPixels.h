#pragma once

#include "Application/Document/TpSketchDocument.h"

#include "Components/PaintCore/Memory/ilImage.h"

#include <cstdint>
#include <vector>

/// The document's picture as 4-byte pixels, rows from the bottom; false
/// without one.
inline bool documentPixels(const TpSketchDocument& document, std::vector<uint8_t>& pixels,
                           int32_t& w, int32_t& h) {
    const ilImageRef picture = document.compositeImage();
    if (!picture)
        return false;
    w = picture->getWidth();
    h = picture->getHeight();
    pixels.assign(size_t(w) * size_t(h) * 4, 0);
    picture->readRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, nullptr);
    return true;
}

/// Opaque pixels of the document's picture; -1 without one.
inline int opaquePixels(const TpSketchDocument& document) {
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    if (!documentPixels(document, pixels, w, h))
        return -1;
    // Through the buffer's pointer: a call fewer per pixel in unoptimised
    // test code, which polls this while a stroke lands.
    const uint8_t* bytes = pixels.data();
    int opaque = 0;
    for (size_t i = 3; i < pixels.size(); i += 4)
        opaque += bytes[i] != 0;
    return opaque;
}

/// Opaque pixels of the document's picture within `radius` of the stack
/// point (`x`, `y`); -1 without a picture.
inline int opaquePixelsNear(const TpSketchDocument& document, float x, float y, float radius) {
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    if (!documentPixels(document, pixels, w, h))
        return -1;
    // Through the buffer's pointer, as above.
    const uint8_t* bytes = pixels.data();
    int opaque = 0;
    for (int32_t py = 0; py < h; ++py)
        for (int32_t px = 0; px < w; ++px) {
            const float dx = float(px) + 0.5f - x, dy = float(py) + 0.5f - y;
            if (dx * dx + dy * dy <= radius * radius)
                opaque += bytes[(size_t(py) * size_t(w) + size_t(px)) * 4 + 3] != 0;
        }
    return opaque;
}
