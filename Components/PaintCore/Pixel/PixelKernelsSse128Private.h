#pragma once

// The 128-bit lane operations that the SSE2 and SSE4.1 files of the pixel
// kernel table share (SSE2 instructions only): each of those files derives
// its traits type from Sse128Lanes and adds the operations it does its own
// way (mask expansion, widening of the low half, alpha spreading, select).
// Everything sits in an anonymous namespace, so each file compiles its own
// copy with its own instruction set (see PixelKernelsSimdPrivate.h).

#include <emmintrin.h>

#include <cstdint>

namespace Pixel {
namespace {

struct Sse128Lanes {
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
    static V hi16(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    static V pack16(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    static V mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    template <int n> static V srli16(V v) { return _mm_srli_epi16(v, n); }
    template <int n> static V srli32(V v) { return _mm_srli_epi32(v, n); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V min16s(V a, V b) { return _mm_min_epi16(a, b); }
    static V eqZero32(V v) { return _mm_cmpeq_epi32(v, _mm_setzero_si128()); }
    static V cmpeq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    /// Whether every 32-bit lane of a comparison's result is set.
    static bool allSet32(V v) { return _mm_movemask_epi8(v) == 0xFFFF; }
};

} // namespace
} // namespace Pixel
