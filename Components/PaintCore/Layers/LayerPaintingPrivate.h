#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Pixel/BlendKernels.h"

// Pixel helpers shared by the layer and layer stack sources: the blend
// functions the stack paints with, one pixel written over a box, a box
// copied at the same or another place.

namespace layerpaint {

/// (ONE, ZERO): the source replaces the target.
inline void setCopy(PaintOps* ops) {
    ops->setBlendFunc(Pixel::kBlendOne, Pixel::kBlendZero);
}
/// (ONE, ONE_MINUS_SRC_ALPHA): premultiplied over.
inline void setOver(PaintOps* ops) {
    ops->setBlendFunc(Pixel::kBlendOne, Pixel::kBlendOneMinusSrcAlpha);
}
/// (ZERO, SRC_ALPHA): the target scaled by the source's alpha.
inline void setMultiply(PaintOps* ops) {
    ops->setBlendFunc(Pixel::kBlendZero, Pixel::kBlendSrcAlpha);
}
/// (ONE_MINUS_DST_ALPHA, ZERO): with an all-255 source, 255 minus the
/// target.
inline void setInvert(PaintOps* ops) {
    ops->setBlendFunc(Pixel::kBlendOneMinusDstAlpha, Pixel::kBlendZero);
}

/// The packed pixel whose four bytes are all v.
inline uint32_t grey4(uint32_t v) {
    return v * 0x01010101u;
}

/// Blends one packed pixel over the box (a one-channel target reads its
/// first byte).
inline void fillBox(PaintOps* ops, const ImageBox& box, uint32_t pixel) {
    (void)ops->writePixels(box.x, box.y, box.nx, box.ny, &pixel, nullptr);
}

/// Blends the source's box into the target at (x, y), unscaled.
inline int copyBoxTo(PaintOps* ops, int32_t x, int32_t y, ilImage* source, const ImageBox& box,
                     PixelLayout* layout = nullptr) {
    return ops->rect_copy(x, y, box.nx, box.ny, source, box.x, box.y, layout, 1.0f, 1.0f);
}

/// Blends the source's box into the same box of the target.
inline int copyBox(PaintOps* ops, ilImage* source, const ImageBox& box,
                   PixelLayout* layout = nullptr) {
    return copyBoxTo(ops, box.x, box.y, source, box, layout);
}

/// The layout that reads a one-channel coverage image into the four
/// channels of a colour target, the one channel repeated: used wherever a
/// mask, stencil or stroke coverage is drawn into or multiplies a colour
/// image.
PixelLayout* oneToFourLayout();

} // namespace layerpaint
