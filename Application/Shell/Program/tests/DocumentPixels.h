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
