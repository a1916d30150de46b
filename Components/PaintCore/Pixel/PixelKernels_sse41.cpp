// The pixel kernel table on SSE4.1: the SSE2 code with the cheaper widening
// (pmovzxbw), byte shuffles for the mask and blends for the untouched pixels.

#include "Components/PaintCore/Pixel/PixelKernelVariantsPrivate.h"

#include <smmintrin.h>

namespace Pixel {
namespace {

struct Sse41Lanes {
    using V = __m128i;
    static constexpr int kPixels = 4;

    static V load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V set1_32(uint32_t v) { return _mm_set1_epi32(int(v)); }
    static V set1_64(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
    static V set1_16(uint16_t v) { return _mm_set1_epi16(short(v)); }
    static uint32_t maskWord(const uint8_t* m) {
        uint32_t w;
        __builtin_memcpy(&w, m, 4);
        return w;
    }
    static bool maskAllZero(const uint8_t* m) { return maskWord(m) == 0; }
    static V expandMask(const uint8_t* m) {
        const V spread = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
        return _mm_shuffle_epi8(_mm_cvtsi32_si128(int(maskWord(m))), spread);
    }
    static V lo16(V v) { return _mm_cvtepu8_epi16(v); }
    static V hi16(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    static V pack16(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    static V mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    template <int n> static V srli16(V v) { return _mm_srli_epi16(v, n); }
    template <int n> static V srli32(V v) { return _mm_srli_epi32(v, n); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V min16s(V a, V b) { return _mm_min_epi16(a, b); }
    static V alpha16(V v) {
        const V spread = _mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
        return _mm_shuffle_epi8(v, spread);
    }
    static V eqZero32(V v) { return _mm_cmpeq_epi32(v, _mm_setzero_si128()); }
    static V select(V cond, V a, V b) { return _mm_blendv_epi8(b, a, cond); }
};

} // namespace
} // namespace Pixel

#include "Components/PaintCore/Pixel/PixelKernelsSimdPrivate.h"

namespace Pixel {

constinit const PixelKernelTable pixelKernelsSse41 = SimdKernels<Sse41Lanes>::table("sse41");

} // namespace Pixel
