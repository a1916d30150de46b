// The span routines of PaintSpans.h on SSE4.1: the SSE2 code with the cheaper
// widening, and the split 16-bit routines with one pixel's four channel
// values in 32-bit lanes.

#include "Components/PaintCore/Pixel/PixelLanesSse41Private.h"

#include "Components/PaintCore/Pixel/PaintSpansSimdPrivate.h"

namespace Pixel {

constinit const PaintSpanTable paintSpansSse41 = PaintSpansSimd<Sse41Lanes>::table("sse41");

} // namespace Pixel
