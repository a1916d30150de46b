/*
 * Runs one colour adjustment over four-channel pixels, either on an image in place or on bare
 * buffers. apply checks the image, lets adjustPixels write into a separate buffer and copies that
 * back only when a change is reported. adjustPixels touches no image state: it picks a kernel by
 * the kind in the parameters and hands the caller's cache slot through to it.
 */
#include "Components/PaintCore/Stores/ilColorAdjustImg.h"

#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Stores/ColorAdjustKernels.h"
#include "Components/PaintCore/Stores/ColorAdjustParm.h"
#include "Components/PaintCore/Stores/ColorRangeReplace.h"

#include <cstring>
#include <vector>

const ilTypeNode ilColorAdjustImg::typeNode = {"ilColorAdjustImg", &ilDKMemoryImg::typeNode};

ilColorAdjustImg::ilColorAdjustImg(const ilSize& size, int32_t type, int32_t ord)
    : ilDKMemoryImg(size, type, ord) {}

ilColorAdjustImg::~ilColorAdjustImg() = default;

const char* ilColorAdjustImg::getTypeName() const {
    return "Color Adjust Image";
}

const ilTypeNode* ilColorAdjustImg::getTypeChain() const {
    return &typeNode;
}

void ilColorAdjustImg::apply(const ColorAdjustParm* parm, ColorAdjustCache** cache) {
    // These tests come before the buffer is fetched, since the code below treats each pixel as one
    // uint32_t, which fits only four byte channels.
    if (!parm || !pixelOpsApply() || channels != 4)
        return;
    const int32_t width = sizeX, height = sizeY;
    auto* pixels = static_cast<uint32_t*>(getBuffer());
    // The kernel needs the source pixels intact while it writes, so it gets its own buffer. The
    // vector starts at zero, so pixels that a kernel skips come out as 0.
    std::vector<uint32_t> result(size_t(width) * size_t(height));
    if (!adjustPixels(*parm, pixels, result.data(), width, height, cache))
        return;
    // A plain replacing copy: every pixel of the result takes its place, as
    // a (ONE, ZERO) blend at full colour and opacity would give.
    std::memcpy(pixels, result.data(), result.size() * sizeof(uint32_t));
    markAltered(ilChange::Quiet);
}

bool ilColorAdjustImg::adjustPixels(const ColorAdjustParm& parm, const uint32_t* pixels,
                                    uint32_t* result, int32_t width, int32_t height,
                                    ColorAdjustCache** cache) {
    // Must precede the size_t casts below, which would turn a negative side into a huge byte
    // count.
    if (width <= 0 || height <= 0)
        return false;
    // Every kernel that answers a change has written each pixel, but for a
    // range mask with no range on, which selects nothing: all clear.
    uint32_t* out = result;
    if (parm.kind == ColorAdjustKind::RangeMask)
        std::memset(out, 0, size_t(width) * size_t(height) * sizeof(uint32_t));
    // Stays false for a kind with no case below, so apply then leaves the image alone.
    bool changed = false;
    switch (parm.kind) {
    case ColorAdjustKind::BrightnessContrast:
        changed = adjustBrightnessContrast(out, pixels, width, height, parm, cache);
        break;
    case ColorAdjustKind::ToneSaturationValue:
        changed = adjustToneSaturationValue(out, pixels, width, height, parm, cache);
        break;
    case ColorAdjustKind::ColorBalance:
        changed = adjustColorBalance(out, pixels, width, height, parm, cache);
        break;
    case ColorAdjustKind::RangeReplace:
        changed = replaceColorRange(out, pixels, width, height, parm, cache, false);
        break;
    // Shares its kernel with RangeReplace; only the last argument tells the two apart.
    case ColorAdjustKind::RangeMask:
        changed = replaceColorRange(out, pixels, width, height, parm, cache, true);
        break;
    case ColorAdjustKind::HueSaturationLightness:
        changed = adjustHueSaturationLightness(out, pixels, width, height, parm, cache);
        break;
    case ColorAdjustKind::Invert:
        changed = invertColors(out, pixels, width, height, parm, cache);
        break;
    default:
        break;
    }
    return changed;
}
