/*
 * Blends a 2 x 2 block of pixels into one with integer weights out of 256, first along each row,
 * then between the two rows.
 */
#include "Components/PaintCore/Stores/ktTiledImageBilinear.h"

namespace ktTiledImage {

void bilinearSample1(const uint8_t* row0, const uint8_t* row1, uint32_t fx, uint32_t fy,
                     uint8_t* out) {
    fx &= 0xff;
    fy &= 0xff;
    const uint32_t top = row0[0] * (256 - fx) + row0[1] * fx;
    const uint32_t bottom = row1[0] * (256 - fx) + row1[1] * fx;
    *out = uint8_t((top * (256 - fy) + bottom * fy) >> 16);
}

void bilinearSample4Scalar(const uint32_t* row0, const uint32_t* row1, uint32_t fx, uint32_t fy,
                           uint32_t* out) {
    fx &= 0xff;
    fy &= 0xff;
    const uint32_t p00 = row0[0], p10 = row0[1], p01 = row1[0], p11 = row1[1];
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        auto c = [shift](uint32_t p) { return (p >> shift) & 0xff; };
        // Shifting before the rows are blended keeps this equal to the 16-bit lanes of
        // bilinearSample4: 0 and 255 at fx 1 give 255 >> 8 = 0.
        const uint32_t top = (c(p00) * (256 - fx) + c(p10) * fx) >> 8;
        const uint32_t bottom = (c(p01) * (256 - fx) + c(p11) * fx) >> 8;
        result |= ((top * (256 - fy) + bottom * fy) >> 8) << shift;
    }
    *out = result;
}

} // namespace ktTiledImage
