// The pixel kernel table on AVX2: four pixels per 256-bit register in 16-bit
// lanes, eight pixels per step. The unpack and pack instructions work within
// each 128-bit half, so pixels 0-3 stay in the low half and 4-7 in the high
// half and come back in order.

#include "Components/PaintCore/Pixel/PixelKernelVariantsPrivate.h"
#include "Components/PaintCore/Pixel/PixelLanesAvx2Private.h"

#include "Components/PaintCore/Pixel/PixelKernelsSimdPrivate.h"

namespace Pixel {

constinit const PixelKernelTable pixelKernelsAvx2 = SimdKernels<Avx2Lanes>::table("avx2");

} // namespace Pixel
