#pragma once

// The SSE4.1 lane traits of the pixel library's vector code (see
// PixelKernelsSimdPrivate.h). Included only by files built with -msse4.1 or
// more; anonymous namespace, one copy per file.

#include "Components/PaintCore/Pixel/PixelKernelsSse128Private.h"

#include <smmintrin.h>

namespace Pixel {
namespace {

struct Sse41Lanes : Sse128Lanes {
    static V expandMask(const uint8_t* m) {
        const V spread = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
        return _mm_shuffle_epi8(_mm_cvtsi32_si128(int(maskWord(m))), spread);
    }
    static V lo16(V v) { return _mm_cvtepu8_epi16(v); }
    static V alpha16(V v) {
        const V spread = _mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
        return _mm_shuffle_epi8(v, spread);
    }
    static V select(V cond, V a, V b) { return _mm_blendv_epi8(b, a, cond); }
};

} // namespace
} // namespace Pixel
