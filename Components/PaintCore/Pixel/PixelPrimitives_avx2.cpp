// AVX2 variants of the dispatched pixel primitives: sixteen pixels per step
// in the 16-bit lane forms, 32-byte fills and compares, and a bilinear row
// that gathers the source pairs of four output pixels at once.

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"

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

// Four output pixels of one bilinear row: the source pairs (column, column + 1)
// of both rows gathered as 64-bit words, their bytes interleaved A0 B0 A1 B1 ...
// so that one multiply-add per row and pixel forms a(256 - w) + b w.
void bilinearRowAvx2(const BilinearPlan& plan, const uint32_t* row, int32_t next, uint32_t wy,
                     uint32_t* out) {
    if (plan.stepX == 0 || plan.mainCount < 4) {
        Scalar::bilinearRow(plan, row, next, wy, out);
        return;
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i interleave =
        _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                         7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i evenIdx = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2);
    const __m256i oddIdx = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
    const __m256i wyw = _mm256_set1_epi32(static_cast<int>((wy << 16) | (256 - wy)));
    const __m128i c256 = _mm_set1_epi32(256);
    const __m128i ff = _mm_set1_epi32(0xff);
    const uint32_t step = plan.stepX;
    __m128i xs = _mm_setr_epi32(static_cast<int>(plan.posX), static_cast<int>(plan.posX + step),
                                static_cast<int>(plan.posX + 2 * step),
                                static_cast<int>(plan.posX + 3 * step));
    const __m128i step4 = _mm_set1_epi32(static_cast<int>(4 * step));
    const long long* top = reinterpret_cast<const long long*>(row);
    const long long* bottom = reinterpret_cast<const long long*>(row + next);
    int32_t k = 0;
    for (; k + 4 <= plan.mainCount; k += 4) {
        const __m128i cols = _mm_srli_epi32(xs, 16);
        const __m128i wx = _mm_and_si128(_mm_srli_epi32(xs, 8), ff);
        const __m128i pair = _mm_or_si128(_mm_sub_epi32(c256, wx), _mm_slli_epi32(wx, 16));
        const __m256i w256 = _mm256_castsi128_si256(pair);
        const __m256i wEven = _mm256_permutevar8x32_epi32(w256, evenIdx);
        const __m256i wOdd = _mm256_permutevar8x32_epi32(w256, oddIdx);
        const __m256i t = _mm256_shuffle_epi8(_mm256_i32gather_epi64(top, cols, 4), interleave);
        const __m256i b = _mm256_shuffle_epi8(_mm256_i32gather_epi64(bottom, cols, 4), interleave);
        // Even: output pixels 0 and 2 (the low word of each half); odd: 1, 3.
        const __m256i tEven =
            _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(t, zero), wEven), 8);
        const __m256i tOdd =
            _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi8(t, zero), wOdd), 8);
        const __m256i bEven =
            _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(b, zero), wEven), 8);
        const __m256i bOdd =
            _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi8(b, zero), wOdd), 8);
        const __m256i rEven = _mm256_srli_epi32(
            _mm256_madd_epi16(_mm256_or_si256(tEven, _mm256_slli_epi32(bEven, 16)), wyw), 8);
        const __m256i rOdd = _mm256_srli_epi32(
            _mm256_madd_epi16(_mm256_or_si256(tOdd, _mm256_slli_epi32(bOdd, 16)), wyw), 8);
        const __m256i words = _mm256_packs_epi32(rEven, rOdd);         // p0 p1 | p2 p3
        const __m256i bytes = _mm256_packus_epi16(words, words);       // p0 p1 p0 p1 | p2 p3 ..
        const __m256i ordered = _mm256_permute4x64_epi64(bytes, 0x08); // p0 p1 p2 p3
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm256_castsi256_si128(ordered));
        xs = _mm_add_epi32(xs, step4);
    }
    if (k < plan.mainCount) {
        // The few pixels left, through the reference with the start moved on.
        BilinearPlan rest = plan;
        rest.posX = plan.posX + step * static_cast<uint32_t>(k);
        rest.mainCount = plan.mainCount - k;
        Scalar::bilinearRow(rest, row, next, wy, out + k);
    }
}

void bilinearBlockAvx2(const BilinearPlan& plan) {
    noteIsaRun(Isa::Avx2);
    Scalar::bilinearBlockWith(plan, bilinearRowAvx2);
}

} // namespace
} // namespace Pixel

#include "Components/PaintCore/Pixel/PixelSimdKernelsPrivate.h"

namespace Pixel {

void installAvx2(PrimitiveTable& table) {
    installCommon<OpsAvx2>(table);
    table.bilinearBlock = bilinearBlockAvx2;
}

} // namespace Pixel
