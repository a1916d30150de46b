#pragma once

// The SSE2 lane traits of the pixel library's vector code (see
// PixelKernelsSimdPrivate.h for what a traits type provides). Included only
// by files built for SSE2; everything sits in an anonymous namespace so each
// of them compiles its own copy.

#include "Components/PaintCore/Pixel/PixelKernelsSse128Private.h"

#include <emmintrin.h>

namespace Pixel {
namespace {

struct Sse2Lanes : Sse128Lanes {
    static V expandMask(const uint8_t* m) {
        const V b = _mm_cvtsi32_si128(int(maskWord(m)));
        const V b2 = _mm_unpacklo_epi8(b, b);
        return _mm_unpacklo_epi16(b2, b2);
    }
    static V lo16(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static V alpha16(V v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xff), 0xff); }
    static V select(V cond, V a, V b) {
        return _mm_or_si128(_mm_and_si128(cond, a), _mm_andnot_si128(cond, b));
    }
};

} // namespace
} // namespace Pixel
