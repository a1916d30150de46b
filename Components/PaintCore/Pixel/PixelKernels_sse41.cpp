// The pixel kernel table on SSE4.1: the SSE2 code with the cheaper widening
// (pmovzxbw), byte shuffles for the mask and blends for the untouched pixels.

#include "Components/PaintCore/Pixel/PixelKernelVariantsPrivate.h"
#include "Components/PaintCore/Pixel/PixelLanesSse41Private.h"

#include "Components/PaintCore/Pixel/PixelKernelsSimdPrivate.h"

namespace Pixel {

constinit const PixelKernelTable pixelKernelsSse41 = SimdKernels<Sse41Lanes>::table("sse41");

} // namespace Pixel
