#pragma once

// 128-bit vector operations shared by the SSE2 and SSE4.1 variant files
// (SSE2 instructions only), and the 128-bit bilinear row, which the AVX2 file
// uses as well. Included only by the variant files; everything in an
// anonymous namespace (see PixelSimdKernelsPrivate.h).

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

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

// The horizontal stage of the bilinear sample for every output column of
// one source row: per channel (a(256 - wx) + b wx) / 256 with the column's
// two source pixels, four output pixels per step. left and right hold each
// column's source pixels (right is left where wx is 0, so that nothing past
// the row is read) and weights its (wx << 16) | (256 - wx).
inline void bilinearHorizontal128(const uint32_t* row, const int32_t* left, const int32_t* right,
                                  const uint32_t* weights, int32_t n, uint32_t* out) {
    const __m128i zero = _mm_setzero_si128();
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i a =
            _mm_set_epi32(static_cast<int>(row[left[k + 3]]), static_cast<int>(row[left[k + 2]]),
                          static_cast<int>(row[left[k + 1]]), static_cast<int>(row[left[k]]));
        const __m128i b =
            _mm_set_epi32(static_cast<int>(row[right[k + 3]]), static_cast<int>(row[right[k + 2]]),
                          static_cast<int>(row[right[k + 1]]), static_cast<int>(row[right[k]]));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + k));
        const __m128i ab01 = _mm_unpacklo_epi8(a, b);
        const __m128i ab23 = _mm_unpackhi_epi8(a, b);
        const __m128i r0 = _mm_srli_epi32(
            _mm_madd_epi16(_mm_unpacklo_epi8(ab01, zero), _mm_shuffle_epi32(w, 0x00)), 8);
        const __m128i r1 = _mm_srli_epi32(
            _mm_madd_epi16(_mm_unpackhi_epi8(ab01, zero), _mm_shuffle_epi32(w, 0x55)), 8);
        const __m128i r2 = _mm_srli_epi32(
            _mm_madd_epi16(_mm_unpacklo_epi8(ab23, zero), _mm_shuffle_epi32(w, 0xaa)), 8);
        const __m128i r3 = _mm_srli_epi32(
            _mm_madd_epi16(_mm_unpackhi_epi8(ab23, zero), _mm_shuffle_epi32(w, 0xff)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
    }
    for (; k < n; ++k) {
        const __m128i ab = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(row[left[k]])),
                                             _mm_cvtsi32_si128(static_cast<int>(row[right[k]])));
        const __m128i r =
            _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(ab, zero),
                                          _mm_set1_epi32(static_cast<int>(weights[k]))),
                           8);
        const __m128i packed = _mm_packs_epi32(r, r);
        out[k] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
    }
}

// The vertical stage: per channel (t(256 - wy) + b wy) / 256 of two rows of
// horizontal results; no sum exceeds 255 x 256, so 16-bit lanes hold it.
inline void bilinearVertical128(const uint32_t* top, const uint32_t* bottom, uint32_t wy, int32_t n,
                                uint32_t* out) {
    if (wy == 0) {
        std::memcpy(out, top, static_cast<size_t>(n) * sizeof(uint32_t));
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i wt = _mm_set1_epi16(static_cast<int16_t>(256 - wy));
    const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(wy));
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k));
        const __m128i lo =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), wt),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb)),
                           8);
        const __m128i hi =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), wt),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb)),
                           8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(lo, hi));
    }
    for (; k < n; ++k) {
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t tc = (top[k] >> shift) & 0xff;
            const uint32_t bc = (bottom[k] >> shift) & 0xff;
            result |= ((tc * (256 - wy) + bc * wy) >> 8) << shift;
        }
        out[k] = result;
    }
}

// The block in two stages. The horizontal stage of a source row is the same
// for every output row that reads it, so each source row is filtered once
// and kept while the rows below still need it: zooming in, several output
// rows share one pair; zooming out, each row serves as the lower row of one
// output row and the upper row of the next. Same bits as the per-pixel
// sampler, which mixes the same two stages in the same order.
template <Isa kIsa> void bilinearBlock128(const BilinearPlan& plan) {
    noteIsaRun(kIsa);
    const int32_t n = plan.mainCount;
    if (plan.stepX == 0 || n < 4 || plan.rows < 2) {
        Scalar::bilinearBlockWith(plan, bilinearRow128<kIsa>);
        return;
    }
    // Columns, weights and two filtered rows, in one block.
    const size_t count = static_cast<size_t>(n);
    std::unique_ptr<uint32_t[]> storage(new (std::nothrow) uint32_t[count * 5]);
    if (!storage) {
        Scalar::bilinearBlockWith(plan, bilinearRow128<kIsa>);
        return;
    }
    auto* left = reinterpret_cast<int32_t*>(storage.get());
    int32_t* right = left + count;
    uint32_t* weights = storage.get() + 2 * count;
    uint32_t* filtered[2] = {storage.get() + 3 * count, storage.get() + 4 * count};
    uint32_t x = plan.posX;
    for (int32_t k = 0; k < n; ++k) {
        const uint32_t wx = (x >> 8) & 0xff;
        left[k] = static_cast<int32_t>(x >> 16);
        right[k] = wx != 0 ? left[k] + 1 : left[k];
        weights[k] = (wx << 16) | (256 - wx);
        x += plan.stepX;
    }
    int32_t held[2] = {-1, -1};
    auto filter = [&](int32_t rowIndex, int slot) {
        if (held[slot] != rowIndex) {
            bilinearHorizontal128(plan.src + static_cast<intptr_t>(rowIndex) * plan.srcStride, left,
                                  right, weights, n, filtered[slot]);
            held[slot] = rowIndex;
        }
    };
    uint32_t posY = plan.posY;
    uint32_t* out = plan.out;
    for (int32_t i = 0; i < plan.rows; ++i) {
        const Scalar::BilinearRowStep step = Scalar::bilinearRowStep(plan, posY);
        const int32_t upper = step.rowIndex;
        const bool mixes = step.wy != 0;
        // The upper row keeps its slot when it has one; the lower row takes
        // the other.
        int slot = held[0] == upper ? 0 : held[1] == upper ? 1 : -1;
        if (slot < 0) {
            slot = mixes && held[0] == upper + 1 ? 1 : 0;
            filter(upper, slot);
        }
        if (mixes) {
            filter(upper + 1, 1 - slot);
            bilinearVertical128(filtered[slot], filtered[1 - slot], step.wy, n, out);
        } else {
            std::memcpy(out, filtered[slot], count * sizeof(uint32_t));
        }
        Scalar::bilinearEdge(plan, step, out);
        posY = Scalar::bilinearNextY(plan, posY);
        out += plan.outStride;
    }
}

} // namespace
} // namespace Pixel
