// The pixel kernel table on SSE2, the x86-64 baseline: two pixels per 128-bit
// register in 16-bit lanes, four pixels per step.

#include "Components/PaintCore/Pixel/PixelKernelVariantsPrivate.h"

#include <emmintrin.h>

namespace Pixel {
namespace {

struct Sse2Lanes {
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
        const V b = _mm_cvtsi32_si128(int(maskWord(m)));
        const V b2 = _mm_unpacklo_epi8(b, b);
        return _mm_unpacklo_epi16(b2, b2);
    }
    static V lo16(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static V hi16(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    static V pack16(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    static V mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    template <int n> static V srli16(V v) { return _mm_srli_epi16(v, n); }
    template <int n> static V srli32(V v) { return _mm_srli_epi32(v, n); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V min16s(V a, V b) { return _mm_min_epi16(a, b); }
    static V alpha16(V v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xff), 0xff); }
    static V eqZero32(V v) { return _mm_cmpeq_epi32(v, _mm_setzero_si128()); }
    static V select(V cond, V a, V b) {
        return _mm_or_si128(_mm_and_si128(cond, a), _mm_andnot_si128(cond, b));
    }
};

} // namespace
} // namespace Pixel

#include "Components/PaintCore/Pixel/PixelKernelsSimdPrivate.h"

namespace Pixel {

constinit const PixelKernelTable pixelKernelsSse2 = SimdKernels<Sse2Lanes>::table("sse2");

} // namespace Pixel
