#include "Components/PaintCore/Memory/ktColorPixelValue.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

PixelValue* toPixelValue(const ktColor& color, PixelValue* out) {
    const uint32_t packed = color.toRGBA32();
    const uint8_t samples[4] = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16),
                                uint8_t(packed >> 24)};
    out->setType(DataType::UChar, 4, samples);
    return out;
}
