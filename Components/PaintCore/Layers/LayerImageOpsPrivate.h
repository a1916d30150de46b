#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

// Plain pixel moves of the layer transforms, flips and pixel operations:
// copies of boxes between images without blending, fills, and the
// copy-on-write copies of smart images.

namespace layerimage {

/// A smart-image copy sharing the image's pages (nothing is copied until
/// one side writes).
inline ilImageRef smartCopy(ilImage* image) {
    return ilImageRef(new ilSmartImage(image));
}

/// Copies the source's box, without blending, into the target with its
/// corner at (x, y).
inline int32_t copyBoxInto(ilImage* target, int32_t x, int32_t y, ilImage* source,
                           const ImageBox& box) {
    return target->copyRegionFrom(x, y, 0, box.nx, box.ny, 1, source, box.x, box.y, 0, nullptr,
                                  true);
}

/// Sets every pixel of the box but those inside keep (none: all) to the
/// value; nothing for an empty box.
inline void fillExcept(ilImage* image, const ImageBox& box, const PixelValue& value,
                       const ImageBox* keep) {
    if (!box.isEmpty())
        image->fillRegion(box.x, box.y, 0, box.nx, box.ny, 1, value.samples, nullptr, keep);
}

} // namespace layerimage
