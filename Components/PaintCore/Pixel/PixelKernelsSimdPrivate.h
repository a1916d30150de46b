#pragma once

// The vector form of the pixel kernel table, written once over an
// instruction-set traits type `Lanes` that each variant file defines before it
// includes this header. Everything here sits in an anonymous namespace and is
// a template over the file's own traits type, so every variant file gets its
// own copies compiled with its own instruction set; no inline function is
// shared between files built with different flags (the linker could
// otherwise keep a copy that uses instructions the processor lacks). For the
// same reason nothing here calls the inline helpers of PixelArithmetic.h or
// the standard library's templates.
//
// Pixels are widened to 16-bit lanes, four lanes per pixel (c0, c1, c2, a),
// two pixels per 128-bit half. Every product of two bytes, or of a byte with
// 256 - byte, fits 16 bits exactly; each rule below is the per-channel rule of
// the scalar reference worked in those lanes, so the results are the same
// bits. The last partial group of a row is copied into a small local block,
// run through the same vector code and copied back.
//
// `Lanes` provides: type V; kPixels (pixels per vector); load, store, zero,
// set1_32, set1_64, set1_16, expandMask (N mask bytes, each repeated over its
// pixel's four bytes), maskAllZero, lo16/hi16 (bytes to 16-bit lanes),
// pack16 (unsigned saturation), mullo16, add16, sub16, srli16<n>, srli32<n>,
// and_, min16s (signed minimum), alpha16 (alpha lane copied over its pixel's
// four lanes), eqZero32, cmpeq32, allSet32 (every lane of a comparison set)
// and select(cond, a, b).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Components/PaintCore/Pixel/PixelCallCounterPrivate.h"

namespace Pixel {
namespace {

template <class Lanes> struct SimdKernels {
    using V = typename Lanes::V;
    static constexpr int N = Lanes::kPixels;

    using Calls = CallCounter<SimdKernels>;
    static void noteCall() { Calls::note(); }
    static uint64_t callCount() { return Calls::count(); }

    // The bias word's low field serves channels 0 and 1, its high field
    // channels 2 and 3.
    static V biasLanes(uint32_t bias) {
        const uint64_t lo = bias & 0xffffu;
        const uint64_t hi = bias >> 16;
        return Lanes::set1_64(lo | (lo << 16) | (hi << 32) | (hi << 48));
    }

    // Runs body(t, s, m) over a row in groups of N pixels. s and m may be
    // null; the body then ignores them.
    template <class Body>
    static void row(uint32_t* t, const uint32_t* s, const uint8_t* m, int width, Body& body) {
        const int full = width - width % N;
        for (int i = 0; i < full; i += N)
            body(t + i, s ? s + i : nullptr, m ? m + i : nullptr);
        const int rest = width - full;
        if (rest == 0)
            return;
        uint32_t tb[N];
        uint32_t sb[N];
        uint8_t mb[N];
        std::memset(tb, 0, sizeof tb);
        std::memset(sb, 0, sizeof sb);
        std::memset(mb, 0, sizeof mb);
        std::memcpy(tb, t + full, std::size_t(rest) * 4);
        if (s)
            std::memcpy(sb, s + full, std::size_t(rest) * 4);
        if (m)
            std::memcpy(mb, m + full, std::size_t(rest));
        body(tb, s ? sb : nullptr, m ? mb : nullptr);
        std::memcpy(t + full, tb, std::size_t(rest) * 4);
    }

    template <class Body>
    static void rect(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                     const uint8_t* mask, int maskStride, int width, int rows, Body& body) {
        // As in the scalar reference, a width below 1 writes nothing (the
        // partial group's copies would take it as a huge size).
        if (width < 1)
            return;
        for (int r = 0; r < rows; ++r)
            row(target + std::ptrdiff_t(r) * targetStride,
                source ? source + std::ptrdiff_t(r) * sourceStride : nullptr,
                mask ? mask + std::ptrdiff_t(r) * maskStride : nullptr, width, body);
    }

    static V k256() { return Lanes::set1_16(256); }

    // The weight m of each pixel of a group: its mask byte (kMask) or its
    // source alpha; mw holds it once per pixel word (zero where the pixel stays
    // untouched), ml and mh over the 16-bit lanes of the low and high halves.
    template <bool kMask>
    static void weightLanes(const uint8_t* m, V sv, V sl, V sh, V& mw, V& ml, V& mh) {
        if (kMask) {
            mw = Lanes::expandMask(m);
            ml = Lanes::lo16(mw);
            mh = Lanes::hi16(mw);
        } else {
            mw = Lanes::template srli32<24>(sv);
            ml = Lanes::alpha16(sl);
            mh = Lanes::alpha16(sh);
        }
    }

    // addSaturatePacked(s, scalePacked(d, 256 - m, 0)), kept where m = 0.
    template <bool kMask> struct OverBody {
        void operator()(uint32_t* t, const uint32_t* s, const uint8_t* m) const {
            if (kMask && Lanes::maskAllZero(m))
                return;
            const V d = Lanes::load(t);
            const V sv = Lanes::load(s);
            const V dl = Lanes::lo16(d), dh = Lanes::hi16(d);
            const V sl = Lanes::lo16(sv), sh = Lanes::hi16(sv);
            V ml, mh, mw;
            weightLanes<kMask>(m, sv, sl, sh, mw, ml, mh);
            const V rl = Lanes::add16(
                sl, Lanes::template srli16<8>(Lanes::mullo16(dl, Lanes::sub16(k256(), ml))));
            const V rh = Lanes::add16(
                sh, Lanes::template srli16<8>(Lanes::mullo16(dh, Lanes::sub16(k256(), mh))));
            Lanes::store(t, Lanes::select(Lanes::eqZero32(mw), d, Lanes::pack16(rl, rh)));
        }
    };

    static void kernelOver(uint32_t* target, int targetStride, const uint32_t* source,
                           int sourceStride, const uint8_t* mask, int maskStride, int width,
                           int rows) {
        noteCall();
        if (mask) {
            OverBody<true> body;
            rect(target, targetStride, source, sourceStride, mask, maskStride, width, rows, body);
        } else {
            OverBody<false> body;
            rect(target, targetStride, source, sourceStride, nullptr, 0, width, rows, body);
        }
    }

    // min(16383, floor(s * m / 4) + floor(d * (256 - m) / 4) + bias) >> 6.
    static V mixLanes(V sm4, V d, V inv, V bias) {
        const V sum = Lanes::add16(
            Lanes::add16(sm4, Lanes::template srli16<2>(Lanes::mullo16(d, inv))), bias);
        return Lanes::template srli16<6>(Lanes::min16s(sum, Lanes::set1_16(16383)));
    }

    template <bool kMask> struct MixBody {
        V bias;
        void operator()(uint32_t* t, const uint32_t* s, const uint8_t* m) const {
            if (kMask && Lanes::maskAllZero(m))
                return;
            const V d = Lanes::load(t);
            const V sv = Lanes::load(s);
            const V dl = Lanes::lo16(d), dh = Lanes::hi16(d);
            const V sl = Lanes::lo16(sv), sh = Lanes::hi16(sv);
            V ml, mh, mw;
            weightLanes<kMask>(m, sv, sl, sh, mw, ml, mh);
            const V rl = mixLanes(Lanes::template srli16<2>(Lanes::mullo16(sl, ml)), dl,
                                  Lanes::sub16(k256(), ml), bias);
            const V rh = mixLanes(Lanes::template srli16<2>(Lanes::mullo16(sh, mh)), dh,
                                  Lanes::sub16(k256(), mh), bias);
            Lanes::store(t, Lanes::select(Lanes::eqZero32(mw), d, Lanes::pack16(rl, rh)));
        }
    };

    static void kernelMix(uint32_t* target, int targetStride, const uint32_t* source,
                          int sourceStride, const uint8_t* mask, int maskStride, int width,
                          int rows, uint32_t bias) {
        noteCall();
        if (mask) {
            MixBody<true> body{biasLanes(bias)};
            rect(target, targetStride, source, sourceStride, mask, maskStride, width, rows, body);
        } else {
            MixBody<false> body{biasLanes(bias)};
            rect(target, targetStride, source, sourceStride, nullptr, 0, width, rows, body);
        }
    }

    struct MixUniformBody {
        V cm4; // floor(c_j * m / 4) per lane
        V inv; // 256 - m
        V bias;
        void operator()(uint32_t* t, const uint32_t*, const uint8_t*) const {
            const V d = Lanes::load(t);
            Lanes::store(t, Lanes::pack16(mixLanes(cm4, Lanes::lo16(d), inv, bias),
                                          mixLanes(cm4, Lanes::hi16(d), inv, bias)));
        }
    };

    static void kernelMixUniform(uint32_t* target, int targetStride, uint32_t color, int width,
                                 int rows, uint32_t bias) {
        noteCall();
        const uint32_t m = color >> 24;
        if (m == 0)
            return;
        const V c = Lanes::lo16(Lanes::set1_32(color));
        const V mv = Lanes::set1_16(uint16_t(m));
        MixUniformBody body{Lanes::template srli16<2>(Lanes::mullo16(c, mv)),
                            Lanes::set1_16(uint16_t(256 - m)), biasLanes(bias)};
        rect(target, targetStride, nullptr, 0, nullptr, 0, width, rows, body);
    }

    // Span rules over 16-bit lanes of one half (two pixels per 128 bits).
    struct OverRule {
        static V apply(V t, V s) {
            return Lanes::add16(s, Lanes::template srli16<8>(
                                       Lanes::mullo16(t, Lanes::sub16(k256(), Lanes::alpha16(s)))));
        }
    };
    // (t*s + s*(256 - A(t)) + t*(256 - A(s))) >> 8 exceeds 16 bits before the
    // shift, so each product is split into its high and low byte: the sum of
    // the high bytes plus the carry out of the sum of the low bytes.
    struct MultiplyRule {
        static V apply(V t, V s) {
            const V p1 = Lanes::mullo16(t, s);
            const V p2 = Lanes::mullo16(s, Lanes::sub16(k256(), Lanes::alpha16(t)));
            const V p3 = Lanes::mullo16(t, Lanes::sub16(k256(), Lanes::alpha16(s)));
            const V lowByte = Lanes::set1_16(0xff);
            const V hi = Lanes::add16(
                Lanes::add16(Lanes::template srli16<8>(p1), Lanes::template srli16<8>(p2)),
                Lanes::template srli16<8>(p3));
            const V lo =
                Lanes::add16(Lanes::add16(Lanes::and_(p1, lowByte), Lanes::and_(p2, lowByte)),
                             Lanes::and_(p3, lowByte));
            return Lanes::add16(hi, Lanes::template srli16<8>(lo));
        }
    };
    struct ScreenRule {
        static V apply(V t, V s) {
            return Lanes::sub16(Lanes::add16(t, s),
                                Lanes::template srli16<8>(Lanes::mullo16(s, t)));
        }
    };

    // How far ahead of the group being blended a layer's pixels are asked
    // for: a layer is read once, straight through, so its next 4 KB are on
    // their way from memory while this group is worked (the processor's own
    // prefetch stops at every 4 KB page). A kilobyte ahead was less than the
    // memory's latency at the rate one processor blends (about 9 GB/s): the
    // full recomposite of ten canvas-sized layers waited on most of its
    // lines; 2 KB and 8 KB were both slower than 4 KB. The bytes are a hint
    // and change nothing; beyond the end of the source they are not touched.
    static constexpr int kSourceAheadBytes = 4096;

    template <class Rule> struct SpanBody {
        void operator()(uint32_t* t, const uint32_t* s, const uint8_t*) const {
            __builtin_prefetch(reinterpret_cast<const char*>(s) + kSourceAheadBytes);
            const V sv = Lanes::load(s);
            if constexpr (std::is_same_v<Rule, OverRule>) {
                // An opaque pixel replaces the target's (t * (256 - 255) >> 8
                // is 0 for every byte t); a clear one (all four bytes 0)
                // leaves it as it is (t * 256 >> 8 = t). Pictures drawn over
                // others are mostly made of the two.
                const V opaque =
                    Lanes::cmpeq32(Lanes::template srli32<24>(sv), Lanes::set1_32(255));
                if (Lanes::allSet32(opaque)) {
                    Lanes::store(t, sv);
                    return;
                }
                const V clear = Lanes::eqZero32(sv);
                if (Lanes::allSet32(clear))
                    return;
                if (Lanes::allSet32(Lanes::select(opaque, opaque, clear))) {
                    Lanes::store(t, Lanes::select(opaque, sv, Lanes::load(t)));
                    return;
                }
            }
            const V d = Lanes::load(t);
            Lanes::store(t, Lanes::pack16(Rule::apply(Lanes::lo16(d), Lanes::lo16(sv)),
                                          Rule::apply(Lanes::hi16(d), Lanes::hi16(sv))));
        }
    };
    template <class Rule> struct SpanUniformBody {
        V c; // the colour widened; both halves alike
        void operator()(uint32_t* t, const uint32_t*, const uint8_t*) const {
            const V d = Lanes::load(t);
            Lanes::store(
                t, Lanes::pack16(Rule::apply(Lanes::lo16(d), c), Rule::apply(Lanes::hi16(d), c)));
        }
    };

    // The source's channels scaled by the byte in every lane of k first:
    // (s_j * k) >> 8 stays below 256, so the rule sees the very lanes a
    // scaled copy of the source would widen to.
    template <class Rule> struct SpanScaledBody {
        V k;
        void operator()(uint32_t* t, const uint32_t* s, const uint8_t*) const {
            __builtin_prefetch(reinterpret_cast<const char*>(s) + kSourceAheadBytes);
            const V d = Lanes::load(t);
            const V sv = Lanes::load(s);
            const V sl = Lanes::template srli16<8>(Lanes::mullo16(Lanes::lo16(sv), k));
            const V sh = Lanes::template srli16<8>(Lanes::mullo16(Lanes::hi16(sv), k));
            Lanes::store(
                t, Lanes::pack16(Rule::apply(Lanes::lo16(d), sl), Rule::apply(Lanes::hi16(d), sh)));
        }
    };

    template <class Rule>
    static void spanScaled(uint32_t* target, int targetStride, const uint32_t* source,
                           int sourceStride, uint32_t k, int width, int rows) {
        noteCall();
        SpanScaledBody<Rule> body{Lanes::set1_16(uint16_t(k & 0xffu))};
        rect(target, targetStride, source, sourceStride, nullptr, 0, width, rows, body);
    }

    template <class Rule>
    static void span(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                     int width, int rows) {
        noteCall();
        SpanBody<Rule> body;
        rect(target, targetStride, source, sourceStride, nullptr, 0, width, rows, body);
    }
    template <class Rule>
    static void spanUniform(uint32_t* target, int targetStride, uint32_t color, int width,
                            int rows) {
        noteCall();
        SpanUniformBody<Rule> body{Lanes::lo16(Lanes::set1_32(color))};
        rect(target, targetStride, nullptr, 0, nullptr, 0, width, rows, body);
    }

    // (t * (256 - m) + s * m + b) >> 8: at most 255 * 256 + 255, exact in 16
    // bits. A group whose mask is all 0 keeps its pixels (the rule gives t).
    static V maskedMixLanes(V t, V s, V m, V b) {
        return Lanes::template srli16<8>(Lanes::add16(
            Lanes::add16(Lanes::mullo16(t, Lanes::sub16(k256(), m)), Lanes::mullo16(s, m)), b));
    }

    struct MaskedMixBody {
        V b;
        void operator()(uint32_t* t, const uint32_t* s, const uint8_t* m) const {
            if (Lanes::maskAllZero(m))
                return;
            const V d = Lanes::load(t);
            const V sv = Lanes::load(s);
            const V mw = Lanes::expandMask(m);
            Lanes::store(
                t,
                Lanes::pack16(maskedMixLanes(Lanes::lo16(d), Lanes::lo16(sv), Lanes::lo16(mw), b),
                              maskedMixLanes(Lanes::hi16(d), Lanes::hi16(sv), Lanes::hi16(mw), b)));
        }
    };
    struct MaskedMixUniformBody {
        V c;
        V b;
        void operator()(uint32_t* t, const uint32_t*, const uint8_t* m) const {
            if (Lanes::maskAllZero(m))
                return;
            const V d = Lanes::load(t);
            const V mw = Lanes::expandMask(m);
            Lanes::store(t, Lanes::pack16(maskedMixLanes(Lanes::lo16(d), c, Lanes::lo16(mw), b),
                                          maskedMixLanes(Lanes::hi16(d), c, Lanes::hi16(mw), b)));
        }
    };

    static void maskedMixPixels(uint32_t* target, int targetStride, const uint32_t* source,
                                int sourceStride, const uint8_t* mask, int maskStride, int width,
                                int rows, uint32_t bias) {
        noteCall();
        MaskedMixBody body{Lanes::set1_16(uint16_t(bias & 0xffu))};
        rect(target, targetStride, source, sourceStride, mask, maskStride, width, rows, body);
    }
    static void maskedMixPixelsUniform(uint32_t* target, int targetStride, uint32_t color,
                                       const uint8_t* mask, int maskStride, int width, int rows,
                                       uint32_t bias) {
        noteCall();
        MaskedMixUniformBody body{Lanes::lo16(Lanes::set1_32(color)),
                                  Lanes::set1_16(uint16_t(bias & 0xffu))};
        rect(target, targetStride, nullptr, 0, mask, maskStride, width, rows, body);
    }

    static constexpr PixelKernelTable table(const char* name) {
        return PixelKernelTable{
            name,
            kernelOver,
            kernelMix,
            kernelMixUniform,
            span<OverRule>,
            spanUniform<OverRule>,
            span<MultiplyRule>,
            spanUniform<MultiplyRule>,
            span<ScreenRule>,
            spanUniform<ScreenRule>,
            maskedMixPixels,
            maskedMixPixelsUniform,
            spanScaled<OverRule>,
            spanScaled<MultiplyRule>,
            spanScaled<ScreenRule>,
            callCount,
        };
    }
};

} // namespace
} // namespace Pixel
