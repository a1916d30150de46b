#pragma once

// 128-bit vector operations shared by the SSE2 and SSE4.1 variant files
// (SSE2 instructions only), and the 128-bit bilinear row, which the AVX2 file
// uses as well. Included only by the variant files; everything in an
// anonymous namespace (see PixelSimdKernelsPrivate.h).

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

// The 128-bit bilinear sampler, one output pixel per call: the two source
// pixels of each row interleaved byte by byte, so that one multiply-add per
// row gives a(256 - w) + b w for all four channels.
inline __m128i bilinearPixel128(const uint32_t* p, const uint32_t* q, __m128i wxw, __m128i wyw) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ab = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i cd = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q));
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(ab, _mm_srli_si128(ab, 4)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi8(cd, _mm_srli_si128(cd, 4)), zero);
    const __m128i t = _mm_srli_epi32(_mm_madd_epi16(top, wxw), 8);
    const __m128i b = _mm_srli_epi32(_mm_madd_epi16(bottom, wxw), 8);
    return _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(t, _mm_slli_epi32(b, 16)), wyw), 8);
}

inline __m128i weightPair(uint32_t w) {
    return _mm_set1_epi32(static_cast<int>((w << 16) | (256 - w)));
}

template <Isa kIsa>
void bilinearRow128(const BilinearPlan& plan, const uint32_t* row, int32_t next, uint32_t wy,
                    uint32_t* out) {
    if (plan.stepX == 0) {
        // Every position is the same: the reference avoids reading the weight-0
        // neighbour, which may lie past the last pixel.
        Scalar::bilinearRow(plan, row, next, wy, out);
        return;
    }
    const __m128i wyw = weightPair(wy);
    uint32_t x = plan.posX;
    int32_t k = 0;
    for (; k + 2 <= plan.mainCount; k += 2) {
        const uint32_t x1 = x + plan.stepX;
        const uint32_t* p0 = row + (x >> 16);
        const uint32_t* p1 = row + (x1 >> 16);
        const __m128i r0 = bilinearPixel128(p0, p0 + next, weightPair((x >> 8) & 0xff), wyw);
        const __m128i r1 = bilinearPixel128(p1, p1 + next, weightPair((x1 >> 8) & 0xff), wyw);
        const __m128i packed = _mm_packs_epi32(r0, r1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(packed, packed));
        x = x1 + plan.stepX;
    }
    if (k < plan.mainCount) {
        const uint32_t* p = row + (x >> 16);
        const __m128i r = bilinearPixel128(p, p + next, weightPair((x >> 8) & 0xff), wyw);
        const __m128i packed = _mm_packs_epi32(r, r);
        out[k] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
    }
}

template <Isa kIsa> void bilinearBlock128(const BilinearPlan& plan) {
    noteIsaRun(kIsa);
    Scalar::bilinearBlockWith(plan, bilinearRow128<kIsa>);
}

} // namespace
} // namespace Pixel
