// The span routines of PaintSpans.h on AVX2: the 16-bit lane routines eight
// pixels per step; the float and 32-bit lane routines as on SSE4.1, encoded
// for AVX.

#include "Components/PaintCore/Pixel/PixelLanesAvx2Private.h"

#include "Components/PaintCore/Pixel/PaintSpansSimdPrivate.h"

namespace Pixel {

constinit const PaintSpanTable paintSpansAvx2 = PaintSpansSimd<Avx2Lanes>::table("avx2");

} // namespace Pixel
