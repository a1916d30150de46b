/*
 * Blends runs of 32-bit pixels in place and hands the routines out as a table of function pointers
 * for one lane type. The lane routines step through a span N pixels at a time and finish the last
 * count % N with the reference arithmetic, so both paths must agree exactly or a pixel's result
 * would depend on its place in the span. The paint modes take one pixel at a time and treat a
 * surface as two planes, t holding the high byte and a the low byte of each 16-bit channel. In
 * modes 2 to 4 the colour carried in s and b changes along with the target.
 */
#pragma once

// The vector forms of the span routines of PaintSpans.h, written once over
// the lane traits of a variant file (PixelKernelsSimdPrivate.h lists the
// operations; these routines also use cmpeq32). Each variant file defines its
// traits, includes this header and builds its table with
// PaintSpansSimd<Lanes>::table. Everything sits in an anonymous namespace, so
// every file compiles its own copy with its own instruction set; tails and the
// routines a level does not vectorise go to the baseline reference.
//
// Three groups:
// - 16-bit lanes (any level): weighted copies, channel products and the
//   scaled part of fillByTargetAlpha. Every product of two bytes, or of a byte
//   with 256 minus a byte, fits 16 bits exactly.
// - Paint mode 1 (any level): one pixel's four channels in the four float
//   lanes of a 128-bit register; every step is the same single-precision
//   operation as in the reference, so the bits agree.
// - Split 16-bit routines (SSE4.1 and up, `kHasSse41`): one pixel's four
//   16-bit channel values in four 32-bit lanes; the products stay below 2^32
//   or wrap exactly as the reference's 32-bit arithmetic does.

#include "Components/PaintCore/Pixel/PaintSpansPrivate.h"
#include "Components/PaintCore/Pixel/PixelCallCounterPrivate.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

namespace Pixel {
namespace {

template <class Lanes> struct PaintSpansSimd {
    using V = typename Lanes::V;
    static constexpr int N = Lanes::kPixels;

    using Calls = CallCounter<PaintSpansSimd>;
    // The counter type is instantiated on this struct, so each lane type names its own. A routine
    // here notes one call per span, ahead of any early return, and not one per pixel.
    static void noteCall() { Calls::note(); }
    static uint64_t callCount() { return Calls::count(); }

    static V k256() { return Lanes::set1_16(256); }

    // ------------------------------------------------------------ 16-bit lanes

    // (r * w + t * (256 - w)) >> 8 with w raised to 256 where it is 255, so
    // that 255 copies r exactly; w = 0 gives t.
    static V weightedLanes(V t, V r, V w) {
        // Adding (w + 1) >> 8 changes 255 alone: 255 gains 1, while 254 gives 255 >> 8 = 0 and
        // stays. The two weights then sum to 256, so the sum below is at most 255 * 256 = 65280
        // and cannot overflow a lane. With t = 10, r = 200 and w = 128 the result is (25600 +
        // 1280) >> 8 = 105.
        const V w2 = Lanes::add16(w, Lanes::template srli16<8>(Lanes::add16(w, Lanes::set1_16(1))));
        return Lanes::template srli16<8>(
            Lanes::add16(Lanes::mullo16(r, w2), Lanes::mullo16(t, Lanes::sub16(k256(), w2))));
    }

    static void weightedCopyPixels(uint32_t* t, const uint32_t* r, const uint8_t* weights,
                                   int count) {
        noteCall();
        const int full = count - count % N;
        for (int i = 0; i < full; i += N) {
            const V d = Lanes::load(t + i);
            const V rv = Lanes::load(r + i);
            // One weight byte has to fill all four channel bytes of its pixel, so that lo16 and
            // hi16 split weights and pixels alike.
            const V w = Lanes::expandMask(weights + i);
            // pack16 must undo the pixel order that lo16 and hi16 produce. The lanes are at most
            // 255 after the shift, so packing clips nothing.
            Lanes::store(
                t + i,
                Lanes::pack16(weightedLanes(Lanes::lo16(d), Lanes::lo16(rv), Lanes::lo16(w)),
                              weightedLanes(Lanes::hi16(d), Lanes::hi16(rv), Lanes::hi16(w))));
        }
        if (full < count)
            ScalarSpans::weightedCopyPixels(t + full, r + full, weights + full, count - full);
    }

    static void weightedCopyPixelsUniform(uint32_t* t, const uint32_t* r, uint8_t w, int count) {
        noteCall();
        // Gives the same pixels as the weighted formula, which copies r exactly at 255. The memcpy
        // requires that t and r do not overlap and that count is not negative.
        if (w == 255) {
            std::memcpy(t, r, std::size_t(count) * 4);
            return;
        }
        if (w == 0)
            return;
        const V wl = Lanes::set1_16(w);
        const int full = count - count % N;
        for (int i = 0; i < full; i += N) {
            const V d = Lanes::load(t + i);
            const V rv = Lanes::load(r + i);
            Lanes::store(t + i, Lanes::pack16(weightedLanes(Lanes::lo16(d), Lanes::lo16(rv), wl),
                                              weightedLanes(Lanes::hi16(d), Lanes::hi16(rv), wl)));
        }
        if (full < count)
            ScalarSpans::weightedCopyPixelsUniform(t + full, r + full, w, count - full);
    }

    // Floors, so 255 * 255 gives 65025 >> 8 = 254: a full factor still darkens by one step.
    // Callers that need a full factor to keep the pixel must handle that themselves.
    static V productLanes(V a, V b) { return Lanes::template srli16<8>(Lanes::mullo16(a, b)); }

    // Every channel (t_j * k_j) >> 8, the pixel kept where k is all ones.
    static V modulateGroup(V d, V k) {
        const V res = Lanes::pack16(productLanes(Lanes::lo16(d), Lanes::lo16(k)),
                                    productLanes(Lanes::hi16(d), Lanes::hi16(k)));
        // The comparison covers the whole 32-bit factor. A factor with only some channels at 255
        // still takes the product in those channels, so 255 there becomes 254.
        return Lanes::select(Lanes::cmpeq32(k, Lanes::set1_32(0xffffffffu)), d, res);
    }

    static void modulatePixels(uint32_t* t, const uint32_t* s, int count) {
        noteCall();
        const int full = count - count % N;
        for (int i = 0; i < full; i += N)
            Lanes::store(t + i, modulateGroup(Lanes::load(t + i), Lanes::load(s + i)));
        if (full < count)
            ScalarSpans::modulatePixels(t + full, s + full, count - full);
    }

    static void modulatePixelsUniform(uint32_t* t, uint32_t k, int count) {
        noteCall();
        // Replaces the per-pixel select of modulateGroup: with one factor for the whole span the
        // all-ones case is decided once.
        if (k == 0xffffffffu)
            return;
        // Every pixel of the register holds the same k, so its low half serves both halves of the
        // target.
        const V kl = Lanes::lo16(Lanes::set1_32(k));
        const int full = count - count % N;
        for (int i = 0; i < full; i += N) {
            const V d = Lanes::load(t + i);
            Lanes::store(t + i, Lanes::pack16(productLanes(Lanes::lo16(d), kl),
                                              productLanes(Lanes::hi16(d), kl)));
        }
        if (full < count)
            ScalarSpans::modulatePixelsUniform(t + full, k, count - full);
    }

    static void modulatePixelsByBytes(uint32_t* t, const uint8_t* g, int count) {
        noteCall();
        const int full = count - count % N;
        for (int i = 0; i < full; i += N)
            Lanes::store(t + i, modulateGroup(Lanes::load(t + i), Lanes::expandMask(g + i)));
        if (full < count)
            ScalarSpans::modulatePixelsByBytes(t + full, g + full, count - full);
    }

    static void fillByTargetAlpha(uint32_t* t, uint32_t c, int count) {
        noteCall();
        // The reference handles the front of the span and returns the index where scaling takes
        // over. That index need not be a multiple of N, hence the i + N <= count test in the loop
        // below.
        int i = ScalarSpans::fillByTargetAlphaLead(t, c, count);
        const V cl = Lanes::lo16(Lanes::set1_32(c));
        for (; i + N <= count; i += N) {
            const V d = Lanes::load(t + i);
            // Only the target's alpha survives into the result; its colours are replaced. A
            // channel of c at 200 over alpha 128 gives 25600 >> 8 = 100.
            Lanes::store(t + i, Lanes::pack16(productLanes(cl, Lanes::alpha16(Lanes::lo16(d))),
                                              productLanes(cl, Lanes::alpha16(Lanes::hi16(d)))));
        }
        // The tail applies the same floored product directly, without going through the lead step
        // a second time.
        for (; i < count; ++i) {
            const uint32_t a = t[i] >> 24;
            uint32_t r = 0;
            for (int j = 0; j < 4; ++j)
                r |= ((((c >> (8 * j)) & 0xffu) * a) >> 8) << (8 * j);
            t[i] = r;
        }
    }

    // ------------------------------------------------------------ paint mode 1

    // The four bytes of a pixel in four 32-bit lanes (SSE2 only).
    static __m128i bytesToLanes(uint32_t p) {
        // Interleaving with zero twice widens 8 bits to 16 and then 32. Channel 0 lands in lane 0
        // and alpha in lane 3, the lane that the paint modes read alpha from.
        const __m128i z = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), z), z);
    }
    // Four lanes of 0..255 back into a pixel word (SSE2 only).
    static uint32_t lanesToBytes(__m128i v) {
        // The lanes must already be 0..255, as both packs saturate. Packing v with itself is
        // enough because only the low 32 bits are read.
        const __m128i w = _mm_packs_epi32(v, v);
        return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
    }

    static void paintMode1Span(uint32_t* t, uint32_t* a, const uint32_t* s, const uint8_t* m,
                               float p, int count) {
        noteCall();
        const uint32_t q = uint32_t(paintMode1Weight(p));
        // The scale factors are multiplied in as rounded single-precision reciprocals. A division
        // would round differently for some values and break the bit match with the reference.
        const __m128 k255 = _mm_set1_ps(1.0f / 255.0f);
        const __m128 k65535 = _mm_set1_ps(1.0f / 65535.0f);
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 full = _mm_set1_ps(65535.0f);
        const __m128i low8 = _mm_set1_epi32(0xff);
        const __m128i evenMask = _mm_set1_epi32(~1);
        // The span has a single colour, taken from s[0] before the loop, so s must point to a
        // readable pixel even when count is 0.
        const __m128 colour = _mm_mul_ps(_mm_cvtepi32_ps(bytesToLanes(s[0])), k255);
        for (int i = 0; i < count; ++i) {
            // Skipping is not just a shortcut: going through the conversion would clear the low
            // bit of each channel in a.
            if (m[i] == 0)
                continue;
            const __m128i v16 =
                _mm_or_si128(_mm_slli_epi32(bytesToLanes(t[i]), 8), bytesToLanes(a[i]));
            const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(v16), k65535);
            const __m128 alpha = _mm_shuffle_ps(f, f, 0xff);
            // Where the target is opaque this picks the darker of colour and target, and where it
            // is empty the next line yields the plain colour. With colour 0.5, target 0.8 and
            // alpha 1, x is 0.5.
            const __m128 darker = _mm_min_ps(_mm_mul_ps(colour, alpha), f);
            const __m128 x = _mm_add_ps(darker, _mm_mul_ps(_mm_sub_ps(one, alpha), colour));
            // The product is cut to its low 16 bits before scaling, so the weight stays within
            // 0..1.
            const float wf = float((uint32_t(m[i]) * q) & 0xffffu) * (1.0f / 65535.0f);
            const __m128 w = _mm_set1_ps(wf);
            const __m128 y = _mm_add_ps(_mm_mul_ps(x, w), _mm_mul_ps(_mm_sub_ps(one, w), f));
            // The conversion rounds to nearest in the default rounding mode and does not truncate.
            // Bit 0 is then cleared, so 65535 is stored as 65534: 255 in t and 254 in a.
            const __m128i r = _mm_and_si128(_mm_cvtps_epi32(_mm_mul_ps(y, full)), evenMask);
            t[i] = lanesToBytes(_mm_and_si128(_mm_srli_epi32(r, 8), low8));
            a[i] = lanesToBytes(_mm_and_si128(r, low8));
        }
    }

    // ---------------------------------------------------- split 16-bit routines

#if defined(__SSE4_1__)
    static __m128i split16(uint32_t high, uint32_t low) {
        return _mm_or_si128(_mm_slli_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(high))), 8),
                            _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(low))));
    }
    // Expects lanes of 0..255; a larger value would be changed by the saturating packs, which is
    // why callers shift or mask first.
    static uint32_t narrow(__m128i v) {
        const __m128i w = _mm_packus_epi32(v, v);
        return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
    }
    static uint32_t highBytes(__m128i v) {
        return narrow(_mm_and_si128(_mm_srli_epi32(v, 8), _mm_set1_epi32(0xff)));
    }
    static uint32_t lowBytes(__m128i v) {
        return narrow(_mm_and_si128(v, _mm_set1_epi32(0xff)));
    }
    static __m128i mul32(__m128i a, __m128i b) {
        return _mm_mullo_epi32(a, b);
    }
    // The shift must be logical: 65535 * 65535 is 4294836225, which fits 32 bits unsigned but
    // would be negative as a signed lane.
    static __m128i mulShift16(__m128i a, __m128i b) {
        return _mm_srli_epi32(mul32(a, b), 16);
    }

    static void strokeOpacityMix(uint32_t* t, uint32_t* a, uint32_t c, const uint8_t* m, int count,
                                 uint8_t k, uint8_t d) {
        noteCall();
        // Each lane holds channel * 256 + d, so the one low byte d extends all four channels of c
        // to 16 bits.
        const __m128i colour = _mm_or_si128(
            _mm_slli_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(c))), 8), _mm_set1_epi32(d));
        const __m128i top = _mm_set1_epi32(65535);
        for (int i = 0; i < count; ++i) {
            // The weight is at most 255 * 255 = 65025, and the two weights sum to 65535, not
            // 65536. A mask of 0 therefore still changes the pixel: 32768 becomes 32768 * 65535 >>
            // 16 = 32767, so such pixels must not be skipped.
            const uint32_t wv = uint32_t(m[i]) * k;
            const __m128i tv = split16(t[i], a[i]);
            const __m128i r =
                _mm_min_epu32(_mm_add_epi32(mulShift16(tv, _mm_set1_epi32(int(65535 - wv))),
                                            mulShift16(_mm_set1_epi32(int(wv)), colour)),
                              top);
            t[i] = highBytes(r);
            a[i] = lowBytes(r);
        }
    }

    static void paintMode23Span(uint32_t* t, uint32_t* a, uint32_t* s, uint32_t* b,
                                const uint8_t* m, int k, int count) {
        noteCall();
        // For k from 1 to 4096 the shift gives k - 1, so k = 79 yields 78 * 16 = 1248 and k = 4096
        // yields 65520. The pick-up weight thus stays below 65535 and keepV never goes negative.
        const uint32_t pick = ((uint32_t(k) * 4095u) >> 12) * 16;
        const __m128i pickV = _mm_set1_epi32(int(pick));
        const __m128i keepV = _mm_set1_epi32(int(65535 - pick));
        for (int i = 0; i < count; ++i) {
            // A mask of 255 gives 65280 of 65536, so a little of the target remains even at full
            // mask.
            const uint32_t mm = uint32_t(m[i]) * 256;
            const __m128i tv = split16(t[i], a[i]);
            const __m128i sv = split16(s[i], b[i]);
            const __m128i r = mm == 0
                                  ? tv
                                  : _mm_add_epi32(mulShift16(sv, _mm_set1_epi32(int(mm))),
                                                  mulShift16(tv, _mm_set1_epi32(int(65536 - mm))));
            // Uses tv and sv as loaded, before either surface is stored, so the carried colour
            // picks up the target as it was before this blend. This happens under a zero mask too.
            const __m128i s2 = _mm_add_epi32(mulShift16(sv, keepV), mulShift16(tv, pickV));
            t[i] = highBytes(r);
            a[i] = lowBytes(r);
            s[i] = highBytes(s2);
            b[i] = lowBytes(s2);
        }
    }

    static void paintMode4Span(uint32_t* t, uint32_t* a, uint32_t* s, uint32_t* b, const uint8_t* m,
                               int k, int count) {
        noteCall();
        // Reduces k from 0..4096 to 0..128 parts of 4096: k = 204 gives 26112 >> 12 = 6, so pv
        // takes 6 parts of target and 4090 of carried colour.
        const uint32_t cu = (uint32_t(k) * 128u) >> 12;
        const __m128i cV = _mm_set1_epi32(int(cu));
        const __m128i ccV = _mm_set1_epi32(int(4096u - cu));
        const __m128i top = _mm_set1_epi32(65535);
        const __m128i half = _mm_set1_epi32(127);
        for (int i = 0; i < count; ++i) {
            const __m128i tv = split16(t[i], a[i]);
            const __m128i sv = split16(s[i], b[i]);
            const __m128i pv = _mm_min_epu32(
                _mm_srli_epi32(_mm_add_epi32(mul32(tv, cV), mul32(sv, ccV)), 12), top);
            // Scales the target slightly down, 65535 becoming 65519; the blend below uses this
            // value and not tv.
            const __m128i uv = _mm_srli_epi32(mul32(tv, _mm_set1_epi32(65520)), 16);
            // s is stored ahead of the mask test, while b is written only at the end of a painted
            // pixel. Moving either store changes what pixels under a zero mask leave behind.
            s[i] = highBytes(pv);
            if (m[i] == 0)
                continue;
            const __m128i cj = _mm_srli_epi32(pv, 8);
            const uint32_t alpha = uint32_t(_mm_extract_epi32(uv, 3));
            const __m128i alphaV = _mm_set1_epi32(int(alpha));
            // own and covered are on the same scale, a 16-bit value times an 8-bit one plus 127,
            // so the minimum below compares like with like.
            const __m128i own = _mm_add_epi32(_mm_slli_epi32(uv, 8), half);
            const __m128i covered = _mm_add_epi32(mul32(cj, alphaV), half);
            __m128i x = _mm_srli_epi32(_mm_add_epi32(_mm_min_epu32(own, covered),
                                                     mul32(_mm_set1_epi32(int(65535 - alpha)), cj)),
                                       8);
            // The alpha lane alone decides, but all four lanes are mixed again, weighted by the
            // carried alpha c3. With alpha = 40000 and c3 = 100, x has alpha 25600, which is
            // lower, and the mix raises it to (2560000 + 6200000) >> 8 = 34218.
            if (uint32_t(_mm_extract_epi32(x, 3)) < alpha) {
                const uint32_t c3 = uint32_t(_mm_extract_epi32(cj, 3));
                x = _mm_srli_epi32(_mm_add_epi32(mul32(x, _mm_set1_epi32(int(c3))),
                                                 mul32(uv, _mm_set1_epi32(int(255 - c3)))),
                                   8);
            }
            // At most 255 * 64 = 16320 of 65535, so one pass moves a pixel about a quarter of the
            // way to x.
            const uint32_t w = uint32_t(m[i]) * 64;
            const __m128i r = _mm_add_epi32(mul32(_mm_set1_epi32(int(w)), x),
                                            mul32(_mm_set1_epi32(int(65535 - w)), uv));
            // The 16-bit result sits in bits 16-31 of r: the top byte goes to t and the next one
            // to a.
            t[i] = narrow(_mm_srli_epi32(r, 24));
            a[i] = narrow(_mm_and_si128(_mm_srli_epi32(r, 16), _mm_set1_epi32(0xff)));
            b[i] = lowBytes(pv);
        }
    }
    static constexpr bool kHasSse41 = true;
#else
    // Aliases under the same names let table() list these entries without a condition. Calls
    // through them do not pass through this struct's noteCall.
    static constexpr auto strokeOpacityMix = ScalarSpans::strokeOpacityMix;
    static constexpr auto paintMode23Span = ScalarSpans::paintMode23Span;
    static constexpr auto paintMode4Span = ScalarSpans::paintMode4Span;
    static constexpr bool kHasSse41 = false;
#endif

    static constexpr PaintSpanTable table(const char* name) {
        // The initialisers are positional, so their order must follow the members of
        // PaintSpanTable. Being constexpr, the function can initialise the constinit tables of the
        // variant files.
        return PaintSpanTable{
            name,
            weightedCopyPixels,
            weightedCopyPixelsUniform,
            ScalarSpans::weightedCopyBytes,
            ScalarSpans::weightedCopyBytesUniform,
            modulatePixels,
            modulatePixelsUniform,
            modulatePixelsByBytes,
            fillByTargetAlpha,
            ScalarSpans::eraseBytes,
            ScalarSpans::overBytes,
            ScalarSpans::overBytesUniform,
            ScalarSpans::outBytes,
            ScalarSpans::outBytesUniform,
            ScalarSpans::scaleBytes,
            ScalarSpans::scaleBytesUniform,
            strokeOpacityMix,
            paintMode1Span,
            paintMode23Span,
            paintMode4Span,
            callCount,
        };
    }
};

} // namespace
} // namespace Pixel
