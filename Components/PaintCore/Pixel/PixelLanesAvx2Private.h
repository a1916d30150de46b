#pragma once

// The AVX2 lane traits of the pixel library's vector code (see
// PixelKernelsSimdPrivate.h): four pixels per 256-bit register in 16-bit
// lanes. The unpack and pack instructions work within each 128-bit half, so
// pixels 0-3 stay in the low half and 4-7 in the high half and come back in
// order. Included only by files built with -mavx2; anonymous namespace, one
// copy per file.

#include <immintrin.h>

#include <cstdint>

namespace Pixel {
namespace {

struct Avx2Lanes {
    using V = __m256i;
    static constexpr int kPixels = 8;

    static V load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V set1_32(uint32_t v) { return _mm256_set1_epi32(int(v)); }
    static V set1_64(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
    static V set1_16(uint16_t v) { return _mm256_set1_epi16(short(v)); }
    static uint64_t maskWord(const uint8_t* m) {
        uint64_t w;
        __builtin_memcpy(&w, m, 8);
        return w;
    }
    static bool maskAllZero(const uint8_t* m) { return maskWord(m) == 0; }
    static V expandMask(const uint8_t* m) {
        // Bytes 0-3 to the low half, 4-7 to the high half, each repeated four
        // times.
        const V b = _mm256_set1_epi64x(static_cast<long long>(maskWord(m)));
        const V spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4,
                                          4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
        return _mm256_shuffle_epi8(b, spread);
    }
    static V lo16(V v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
    static V hi16(V v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
    static V pack16(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
    static V mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    template <int n> static V srli16(V v) { return _mm256_srli_epi16(v, n); }
    template <int n> static V srli32(V v) { return _mm256_srli_epi32(v, n); }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V min16s(V a, V b) { return _mm256_min_epi16(a, b); }
    static V alpha16(V v) {
        const V spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6,
                                          7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
        return _mm256_shuffle_epi8(v, spread);
    }
    static V eqZero32(V v) { return _mm256_cmpeq_epi32(v, _mm256_setzero_si256()); }
    static V cmpeq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    /// Whether every 32-bit lane of a comparison's result is set.
    static bool allSet32(V v) { return _mm256_movemask_epi8(v) == -1; }
    static V select(V cond, V a, V b) { return _mm256_blendv_epi8(b, a, cond); }
};

} // namespace
} // namespace Pixel
