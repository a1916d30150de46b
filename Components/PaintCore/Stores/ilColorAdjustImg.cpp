#include "Components/PaintCore/Stores/ilColorAdjustImg.h"

#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Stores/ColorAdjustKernels.h"
#include "Components/PaintCore/Stores/ColorAdjustParm.h"
#include "Components/PaintCore/Stores/ColorRangeReplace.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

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
    if (!parm || !pixelOpsApply() || channels != 4)
        return;
    const int32_t width = sizeX, height = sizeY;
    ilImageRef held(new ilSmartImage(PixelValue(DataType::UChar, 4)));
    auto* result = static_cast<ilSmartImage*>(held.get());
    result->setDataBounds(ImageBox(0, 0, 0, width, height, 1), false);
    const auto* pixels = static_cast<const uint32_t*>(getBuffer());

    bool changed = false;
    switch (parm->kind) {
    case ColorAdjustKind::BrightnessContrast:
        changed = adjustBrightnessContrast(result, pixels, width, height, *parm, cache);
        break;
    case ColorAdjustKind::ToneSaturationValue:
        changed = adjustToneSaturationValue(result, pixels, width, height, *parm, cache);
        break;
    case ColorAdjustKind::ColorBalance:
        changed = adjustColorBalance(result, pixels, width, height, *parm, cache);
        break;
    case ColorAdjustKind::RangeReplace:
        changed = replaceColorRange(result, pixels, width, height, *parm, cache, false);
        break;
    case ColorAdjustKind::RangeMask:
        changed = replaceColorRange(result, pixels, width, height, *parm, cache, true);
        break;
    case ColorAdjustKind::HueSaturationLightness:
        changed = adjustHueSaturationLightness(result, pixels, width, height, *parm, cache);
        break;
    case ColorAdjustKind::Invert:
        changed = invertColors(result, pixels, width, height, *parm, cache);
        break;
    default:
        break;
    }
    // A plain replacing copy: every pixel of the result takes its place, as
    // a (ONE, ZERO) blend at full colour and opacity would give.
    if (changed)
        copyRegion(0, 0, 0, width, height, 1, result, 0, 0, 0, nullptr, true);
}
