// The SSE2 variant of the render kernel table: the packed 16-bit lane
// arithmetic of the reference, eight lanes (two pixels) per register. Every
// entry gives the reference's bits.
#include "Components/PaintCore/Memory/RenderKernelsPrivate.h"

#include <emmintrin.h>

namespace {

const __m128i kZero = _mm_setzero_si128();

// Four byte weights as lanes (w0 x4, w1 x4) and (w2 x4, w3 x4).
inline void weightLanes(uint32_t weights, __m128i& low, __m128i& high) {
    const short w0 = short(weights & 0xFF), w1 = short((weights >> 8) & 0xFF),
                w2 = short((weights >> 16) & 0xFF), w3 = short(weights >> 24);
    low = _mm_setr_epi16(w0, w0, w0, w0, w1, w1, w1, w1);
    high = _mm_setr_epi16(w2, w2, w2, w2, w3, w3, w3, w3);
}

// Four taps held as 16-bit lanes (taps 0, 1 in low; 2, 3 in high) filtered
// to lanes 0-3: ((t0 + t1) + (t2 + t3)) >> 8 with saturating sums.
inline __m128i filterTaps(__m128i low, __m128i high, __m128i wLow, __m128i wHigh) {
    const __m128i a = _mm_mullo_epi16(low, wLow);
    const __m128i b = _mm_mullo_epi16(high, wHigh);
    const __m128i ab = _mm_adds_epu16(a, _mm_srli_si128(a, 8));
    const __m128i cd = _mm_adds_epu16(b, _mm_srli_si128(b, 8));
    return _mm_srli_epi16(_mm_adds_epu16(ab, cd), 8);
}

void bicubicRow4(const uint32_t* const* line, const ColumnTaps* cols, int32_t count,
                 const uint32_t* weights, uint32_t wy, uint32_t* out) {
    __m128i wyLow, wyHigh;
    weightLanes(wy, wyLow, wyHigh);
    for (int32_t j = 0; j < count; ++j) {
        const ColumnTaps& c = cols[j];
        __m128i wxLow, wxHigh;
        weightLanes(weights[c.fraction], wxLow, wxHigh);
        __m128i mid[4];
        for (int k = 0; k < 4; ++k) {
            const uint32_t* row = line[k];
            const __m128i taps = _mm_setr_epi32(int(row[c.col[0]]), int(row[c.col[1]]),
                                                int(row[c.col[2]]), int(row[c.col[3]]));
            mid[k] = filterTaps(_mm_unpacklo_epi8(taps, kZero), _mm_unpackhi_epi8(taps, kZero),
                                wxLow, wxHigh);
        }
        const __m128i v = filterTaps(_mm_unpacklo_epi64(mid[0], mid[1]),
                                     _mm_unpacklo_epi64(mid[2], mid[3]), wyLow, wyHigh);
        out[j] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, kZero)));
    }
}

void boxFilter(int k, const uint32_t* src, int32_t srcW, int32_t srcH, uint32_t* dst,
               int32_t dstW) {
    const int32_t block = 1 << k;
    const int32_t rows = srcH >> k, cols = srcW >> k;
    const __m128i shift = _mm_cvtsi32_si128(2 * k);
    for (int32_t i = 0; i < rows; ++i) {
        const uint32_t* top = src + int64_t(i) * block * srcW;
        for (int32_t j = 0; j < cols; ++j) {
            __m128i acc = kZero;
            for (int32_t r = 0; r < block; ++r) {
                const uint32_t* p = top + int64_t(r) * srcW + int64_t(j) * block;
                if (block == 2) {
                    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
                    acc = _mm_adds_epu16(acc, _mm_unpacklo_epi8(v, kZero));
                } else {
                    for (int32_t c = 0; c < block; c += 4) {
                        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + c));
                        acc = _mm_adds_epu16(acc, _mm_unpacklo_epi8(v, kZero));
                        acc = _mm_adds_epu16(acc, _mm_unpackhi_epi8(v, kZero));
                    }
                }
            }
            acc = _mm_adds_epu16(acc, _mm_srli_si128(acc, 8));
            acc = _mm_srl_epi16(acc, shift);
            dst[int64_t(i) * dstW + j] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(acc, kZero)));
        }
    }
}

// One tap of the fixed-point convolution for the pixels in the low lanes
// of v (one or two pixels): ((s << 7) x w) >> 16 per lane.
inline __m128i fixedTap(__m128i pixels, int16_t w) {
    const __m128i s = _mm_slli_epi16(_mm_unpacklo_epi8(pixels, kZero), 7);
    return _mm_mulhi_epi16(s, _mm_set1_epi16(w));
}

template <bool pair> inline __m128i loadPixels(const uint32_t* p) {
    if constexpr (pair)
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    else
        return _mm_cvtsi32_si128(int(*p));
}

// Output pixels x (and x + 1 when pair) of an interior row, each in its own
// four lanes, with the reference's order of saturating sums.
template <bool pair>
inline __m128i convolvePixels(const uint32_t* top, int32_t width, const int16_t* weights,
                              int32_t size, int32_t x) {
    const int32_t h = size / 2;
    __m128i acc = kZero;
    for (int32_t kr = 0; kr < size; ++kr) {
        const uint32_t* row = top + int64_t(kr) * width + (x - h);
        const int16_t* wr = weights + int64_t(kr) * size;
        int32_t kc = 0;
        for (; kc + 1 < size; kc += 2) {
            const __m128i a = fixedTap(loadPixels<pair>(row + kc), wr[kc]);
            const __m128i b = fixedTap(loadPixels<pair>(row + kc + 1), wr[kc + 1]);
            acc = _mm_adds_epi16(acc, _mm_adds_epi16(a, b));
        }
        for (; kc < size; ++kc)
            acc = _mm_adds_epi16(acc, fixedTap(loadPixels<pair>(row + kc), wr[kc]));
    }
    return _mm_packus_epi16(_mm_srai_epi16(acc, 2), kZero);
}

void convolveFixedRow4(const uint32_t* top, int32_t width, const int16_t* weights, int32_t size,
                       uint32_t* out) {
    const int32_t h = size / 2;
    int32_t x = h;
    for (; x + 1 < width - h; x += 2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x),
                         convolvePixels<true>(top, width, weights, size, x));
    for (; x < width - h; ++x)
        out[x] = uint32_t(_mm_cvtsi128_si32(convolvePixels<false>(top, width, weights, size, x)));
}

} // namespace

const RenderKernelTable& renderKernelsSse2() {
    static const RenderKernelTable table = {bicubicRow4, boxFilter, convolveFixedRow4};
    return table;
}
