// The pixel kernel table on SSE2, the x86-64 baseline: two pixels per 128-bit
// register in 16-bit lanes, four pixels per step.

#include "Components/PaintCore/Pixel/PixelKernelVariantsPrivate.h"
#include "Components/PaintCore/Pixel/PixelLanesSse2Private.h"

#include "Components/PaintCore/Pixel/PixelKernelsSimdPrivate.h"

namespace Pixel {

constinit const PixelKernelTable pixelKernelsSse2 = SimdKernels<Sse2Lanes>::table("sse2");

} // namespace Pixel
