#pragma once

// 128-bit vector operations shared by the SSE2 and SSE4.1 variant files
// (SSE2 instructions only). Included only by the variant files; everything in
// an anonymous namespace (see PixelSimdKernelsPrivate.h).

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"

#include <emmintrin.h>

#include <cstdint>

namespace Pixel {
namespace {

struct Sse2Base {
    using V = __m128i;
    static constexpr int kStep = 8; // pixels per step of the 16-bit lane forms
    static constexpr int kBytes = 16;

    static V load(const void* p) { return _mm_loadu_si128(static_cast<const V*>(p)); }
    static void storeAligned(void* p, V v) { _mm_store_si128(static_cast<V*>(p), v); }
    static V set16(int16_t v) { return _mm_set1_epi16(v); }
    static V set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static V set8(uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
    static V add(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm_sub_epi16(a, b); }
    static V subSat(V a, V b) { return _mm_subs_epu16(a, b); }
    static V mullo(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V srl8(V a) { return _mm_srli_epi16(a, 8); }
    static V srl7(V a) { return _mm_srli_epi16(a, 7); }
    static V cmpeq(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V cmpgt(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    static V bitOr(V a, V b) { return _mm_or_si128(a, b); }
    static V xorBits(V a, V b) { return _mm_xor_si128(a, b); }

    // Four channels of eight pixels as 16-bit lanes; the two halves keep
    // their order through join.
    static void split(const uint32_t* p, V& c0, V& c1, V& c2, V& a) {
        const V p0 = load(p);
        const V p1 = load(p + 4);
        const V ff = _mm_set1_epi32(0xff);
        c0 = _mm_packs_epi32(_mm_and_si128(p0, ff), _mm_and_si128(p1, ff));
        c1 = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 8), ff),
                             _mm_and_si128(_mm_srli_epi32(p1, 8), ff));
        c2 = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 16), ff),
                             _mm_and_si128(_mm_srli_epi32(p1, 16), ff));
        a = _mm_packs_epi32(_mm_srli_epi32(p0, 24), _mm_srli_epi32(p1, 24));
    }

    static void join(uint32_t* p, V c0, V c1, V c2, V a) {
        const V c01 = _mm_or_si128(c0, _mm_slli_epi16(c1, 8));
        const V c23 = _mm_or_si128(c2, _mm_slli_epi16(a, 8));
        _mm_storeu_si128(reinterpret_cast<V*>(p), _mm_unpacklo_epi16(c01, c23));
        _mm_storeu_si128(reinterpret_cast<V*>(p + 4), _mm_unpackhi_epi16(c01, c23));
    }

    // R(a) in single precision, per 32-bit lane (alpha 0 gives garbage that
    // the callers mask off).
    static __m128i factor32(__m128i alpha32) {
        const __m128 f = _mm_cvtepi32_ps(_mm_max_epi16(alpha32, _mm_set1_epi32(1)));
        const __m128 x = _mm_mul_ps(f, _mm_set1_ps(0.003921568859368563f));
        const __m128 y = _mm_div_ps(_mm_set1_ps(1.0f), x);
        const __m128 z = _mm_mul_ps(y, _mm_set1_ps(255.0f));
        return _mm_cvttps_epi32(z);
    }
};

} // namespace
} // namespace Pixel
