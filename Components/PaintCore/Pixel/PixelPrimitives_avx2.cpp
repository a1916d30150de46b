// AVX2 variants of the dispatched pixel primitives: sixteen pixels per step
// in the 16-bit lane forms and 32-byte fills and compares.

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"
#include "Components/PaintCore/Pixel/PixelSimdSse128Private.h"

#include <immintrin.h>

#include <cstdint>

namespace Pixel {
namespace {

struct OpsAvx2 {
    using V = __m256i;
    static constexpr Isa kIsa = Isa::Avx2;
    static constexpr int kStep = 16;
    static constexpr int kBytes = 32;

    static V load(const void* p) { return _mm256_loadu_si256(static_cast<const V*>(p)); }
    static void storeAligned(void* p, V v) { _mm256_store_si256(static_cast<V*>(p), v); }
    static V set16(int16_t v) { return _mm256_set1_epi16(v); }
    static V set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static V set8(uint8_t v) { return _mm256_set1_epi8(static_cast<char>(v)); }
    static V add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V subSat(V a, V b) { return _mm256_subs_epu16(a, b); }
    static V mullo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V srl8(V a) { return _mm256_srli_epi16(a, 8); }
    static V srl7(V a) { return _mm256_srli_epi16(a, 7); }
    static V cmpeq(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V cmpgt(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    static V bitOr(V a, V b) { return _mm256_or_si256(a, b); }
    static V xorBits(V a, V b) { return _mm256_xor_si256(a, b); }
    static V min(V a, V b) { return _mm256_min_epu16(a, b); }
    static V select(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
    static bool allZero(V a) { return _mm256_testz_si256(a, a) != 0; }

    // The packs work within 128-bit halves, so the lanes come out in the
    // order p0[0..3], p1[0..3] | p0[4..7], p1[4..7]; join undoes exactly that.
    static void split(const uint32_t* p, V& c0, V& c1, V& c2, V& a) {
        const V p0 = load(p);
        const V p1 = load(p + 8);
        const V ff = _mm256_set1_epi32(0xff);
        c0 = _mm256_packs_epi32(_mm256_and_si256(p0, ff), _mm256_and_si256(p1, ff));
        c1 = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(p0, 8), ff),
                                _mm256_and_si256(_mm256_srli_epi32(p1, 8), ff));
        c2 = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(p0, 16), ff),
                                _mm256_and_si256(_mm256_srli_epi32(p1, 16), ff));
        a = _mm256_packs_epi32(_mm256_srli_epi32(p0, 24), _mm256_srli_epi32(p1, 24));
    }

    static void join(uint32_t* p, V c0, V c1, V c2, V a) {
        const V c01 = _mm256_or_si256(c0, _mm256_slli_epi16(c1, 8));
        const V c23 = _mm256_or_si256(c2, _mm256_slli_epi16(a, 8));
        _mm256_storeu_si256(reinterpret_cast<V*>(p), _mm256_unpacklo_epi16(c01, c23));
        _mm256_storeu_si256(reinterpret_cast<V*>(p + 8), _mm256_unpackhi_epi16(c01, c23));
    }

    static V factor32(V alpha32) {
        const __m256 f = _mm256_cvtepi32_ps(_mm256_max_epi32(alpha32, _mm256_set1_epi32(1)));
        const __m256 x = _mm256_mul_ps(f, _mm256_set1_ps(0.003921568859368563f));
        const __m256 y = _mm256_div_ps(_mm256_set1_ps(1.0f), x);
        const __m256 z = _mm256_mul_ps(y, _mm256_set1_ps(255.0f));
        return _mm256_cvttps_epi32(z);
    }

    static V unpremultiplyFactor(V a) {
        const V zero = _mm256_setzero_si256();
        return _mm256_packus_epi32(factor32(_mm256_unpacklo_epi16(a, zero)),
                                   factor32(_mm256_unpackhi_epi16(a, zero)));
    }
};

} // namespace
} // namespace Pixel

#include "Components/PaintCore/Pixel/PixelSimdKernelsPrivate.h"

namespace Pixel {

void installAvx2(PrimitiveTable& table) {
    installCommon<OpsAvx2>(table);
    // Gathering the source pairs of four output pixels at once measured
    // slower than two 64-bit loads per pixel, so the row is the 128-bit one
    // (VEX-encoded here).
    table.bilinearBlock = bilinearBlock128<Isa::Avx2>;
}

} // namespace Pixel
