// The span routines of PaintSpans.h on SSE2, the x86-64 baseline: the 16-bit
// lane routines four pixels per step and paint mode 1 in float lanes; the
// split 16-bit routines need SSE4.1 and stay on the reference here.

#include "Components/PaintCore/Pixel/PixelLanesSse2Private.h"

#include "Components/PaintCore/Pixel/PaintSpansSimdPrivate.h"

namespace Pixel {

constinit const PaintSpanTable paintSpansSse2 = PaintSpansSimd<Sse2Lanes>::table("sse2");

} // namespace Pixel
