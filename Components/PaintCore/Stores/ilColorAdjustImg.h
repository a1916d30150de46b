#pragma once

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

class ColorAdjustCache;
class ColorAdjustParm;

/// A 4-channel byte memory image whose pixels can be colour-adjusted in
/// place: callers copy the pixels to adjust in, call apply, and copy the
/// result out. The type name is "Color Adjust Image".
/// Threads: as ilDKMemoryImg (one at a time).
class ilColorAdjustImg : public ilDKMemoryImg {
public:
    /// Owns its pixel buffer; callers pass (width, height, 1, 4), unsigned
    /// bytes, interleaved.
    ilColorAdjustImg(const ilSize& size, int32_t dataType, int32_t order);
    ~ilColorAdjustImg() override;

    const char* getTypeName() const override;
    const ilTypeNode* getTypeChain() const override;
    static const ilTypeNode typeNode;

    /// Rewrites the image's pixels by the kernel of the parameters' kind
    /// (adjustPixels), replacing every pixel when the kernel reports a
    /// change. `cache` is the caller's slot (holding one
    /// reference or null) for the kinds that read hue, saturation and value
    /// of the source pixels; it may be null. A null parameter pointer, an
    /// image that is not 4 byte channels with pixels, a kind outside
    /// BrightnessContrast..Invert or a kernel's early exit leave the pixels
    /// as they are.
    void apply(const ColorAdjustParm* parm, ColorAdjustCache** cache);

    /// The same adjustment of width x height premultiplied pixels (red in
    /// bits 0-7, alpha in 24-31) into `result`, a buffer of as many pixels
    /// apart from `pixels`, with no image around them: what apply writes,
    /// byte for byte, for an image of those pixels. True when the kernel
    /// produced a changed picture (all of `result` written; what a kernel
    /// leaves unvisited is 0); false leaves `result` as it was.
    static bool adjustPixels(const ColorAdjustParm& parm, const uint32_t* pixels, uint32_t* result,
                             int32_t width, int32_t height, ColorAdjustCache** cache);
};
