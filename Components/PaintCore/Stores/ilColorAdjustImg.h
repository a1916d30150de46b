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

    /// Rewrites the image's pixels by the kernel of the parameters' kind,
    /// through a paged result image that replaces every pixel when the
    /// kernel reports a change. `cache` is the caller's slot (holding one
    /// reference or null) for the kinds that read hue, saturation and value
    /// of the source pixels; it may be null. A null parameter pointer, an
    /// image that is not 4 byte channels with pixels, a kind outside
    /// BrightnessContrast..Invert or a kernel's early exit leave the pixels
    /// as they are.
    void apply(const ColorAdjustParm* parm, ColorAdjustCache** cache);
};
