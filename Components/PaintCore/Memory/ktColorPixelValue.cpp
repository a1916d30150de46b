/*
 * Turns colours into byte samples and into display words, whose red and blue order depends on one
 * process-wide flag. The flag is read at each packing, so it has to be set before the first colour
 * is packed for display.
 */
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

namespace {

bool gDisplayByteOrder = false;

// Packs c as the red channel and keeps the low byte, so it is rounded just as toRGBA32 rounds.
int toByte(float c) {
    return static_cast<int>(static_cast<uint32_t>(ktColor(c, 0, 0, 0).toRGBA32() & 0xFF));
}

} // namespace

void setDisplayByteOrder(bool blueFirst) {
    gDisplayByteOrder = blueFirst;
}

bool displayByteOrder() {
    return gDisplayByteOrder;
}

uint32_t packColorForDisplay(const ktColor& color) {
    if (!gDisplayByteOrder)
        return color.toRGBA32();
    // The colour rebuilt with red and blue exchanged, then packed.
    ktColor swapped;
    swapped.setBytes(toByte(color.blue), toByte(color.green), toByte(color.red),
                     toByte(color.alpha));
    return swapped.toRGBA32();
}
