// The preview kernels eight pixels at a time. Every step is the scalar
// kernel's single precision operation in its order (no fused multiply-add:
// the build keeps contraction off); where the scalar code branches, both
// sides are worked out and the lane takes the side its condition picks.
// Lanes whose values are not used (a grey's hue, a transparent pixel) may
// hold anything meanwhile: they are never selected.
#include "Components/PaintCore/Stores/ColorAdjustSpansPrivate.h"

#include <immintrin.h>

namespace coloradjust {

namespace {

// Eight pixels stored by channel: lane j of every register belongs to pixel i + j of the current
// step.
struct Lanes {
    __m256 r, g, b, a;
};

__m256 splat(float v) {
    return _mm256_set1_ps(v);
}

// std::clamp for values that are not NaN.
__m256 clampTo(__m256 x, float lo, float hi) {
    // The operand order matters for NaN: the max instruction returns its second operand then, so a
    // NaN lane comes out as `lo`. That turns the undefined hue of a grey into 0.
    return _mm256_min_ps(_mm256_max_ps(x, splat(lo)), splat(hi));
}

// a where the mask is set, else b.
__m256 pick(__m256 mask, __m256 a, __m256 b) {
    // The blend instruction takes its second operand where the mask is set, hence the swapped
    // arguments. It looks only at each lane's sign bit, which the comparison masks set or clear
    // along with the rest.
    return _mm256_blendv_ps(b, a, mask);
}

__m256 equal(__m256 a, __m256 b) {
    // An ordered comparison is false for NaN, so a lane with an undefined value matches no case.
    return _mm256_cmp_ps(a, b, _CMP_EQ_OQ);
}

// The four bytes of each pixel as floats, colours un-premultiplied.
Lanes unpremultiplied(__m256i words, const float* factors) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i ai = _mm256_srli_epi32(words, 24);
    // The alpha, 0..255 after the unsigned shift, indexes the table; the 4 is the size of a float
    // in bytes. Alpha 0 fetches 0, so transparent lanes carry zero colours until packed puts their
    // word back.
    const __m256 k = _mm256_i32gather_ps(factors, ai, 4);
    Lanes p;
    p.r = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(words, byte)), k);
    p.g = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(words, 8), byte)), k);
    p.b =
        _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(words, 16), byte)), k);
    p.a = _mm256_cvtepi32_ps(ai);
    return p;
}

// Truncated toward zero and held to 0..255 (NaN gives 0), as packPixel.
__m256i toBytes(__m256 v) {
    const __m256 positive = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ);
    // The upper limit is applied before the conversion, because a float too large for an integer
    // would convert to a negative number. 300 becomes 255 and 254.9 becomes 254.
    const __m256i t = _mm256_cvttps_epi32(_mm256_min_ps(v, splat(255.0f)));
    // Lanes that were negative or NaN are cleared here, whatever integer they converted to.
    return _mm256_and_si256(t, _mm256_castps_si256(positive));
}

// Re-premultiplied and packed; transparent pixels keep their word.
__m256i packed(const Lanes& p, __m256i words) {
    const __m256 m = _mm256_mul_ps(p.a, splat(0.003921569f));
    const __m256i r = toBytes(_mm256_mul_ps(p.r, m));
    const __m256i g = toBytes(_mm256_mul_ps(p.g, m));
    const __m256i b = toBytes(_mm256_mul_ps(p.b, m));
    // The alpha bits are copied from the source word. The scalar path gets the same byte, since a
    // whole number of 0..255 survives the trip through float.
    const __m256i out = _mm256_or_si256(
        _mm256_or_si256(r, _mm256_slli_epi32(g, 8)),
        _mm256_or_si256(_mm256_slli_epi32(b, 16),
                        _mm256_and_si256(words, _mm256_set1_epi32(int(0xFF000000u)))));
    const __m256i clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(words, 24), _mm256_setzero_si256());
    // The mask is all ones or all zeros across each 32-bit lane, so the byte-wise blend takes
    // whole words.
    return _mm256_blendv_epi8(out, words, clear);
}

struct Tones {
    __m256 highlight, midtone, shadow;
    __m256 blend(const float v[3]) const {
        // The sums are grouped as in ToneWeights::blend, highlight plus midtone and then shadow;
        // another grouping could round differently and change a byte.
        return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(highlight, splat(v[0])),
                                           _mm256_mul_ps(midtone, splat(v[1]))),
                             _mm256_mul_ps(shadow, splat(v[2])));
    }
};

Tones toneWeightsOf(const Lanes& p) {
    const __m256 y = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(splat(0.299f), p.r),
                                                               _mm256_mul_ps(splat(0.587f), p.g)),
                                                 _mm256_mul_ps(splat(0.114f), p.b)),
                                   splat(1.0f / 255.0f));
    const __m256 twice = _mm256_mul_ps(splat(2.0f), y);
    Tones t;
    // Anding with the comparison mask yields 0 in the lanes where the scalar code takes its zero
    // branch. At y = 0.5 both masks are set and both ramps are 0.
    t.highlight =
        _mm256_and_ps(_mm256_sub_ps(twice, splat(1.0f)), _mm256_cmp_ps(y, splat(0.5f), _CMP_GE_OQ));
    t.shadow =
        _mm256_and_ps(_mm256_sub_ps(splat(1.0f), twice), _mm256_cmp_ps(y, splat(0.5f), _CMP_LE_OQ));
    t.midtone = _mm256_sub_ps(_mm256_sub_ps(splat(1.0f), t.highlight), t.shadow);
    return t;
}

// rgbToHsv of colourful lanes (a grey's hue is left to the caller).
void toHsv(const Lanes& p, __m256& h, __m256& s, __m256& v) {
    const __m256 largest = _mm256_max_ps(p.r, _mm256_max_ps(p.g, p.b));
    const __m256 smallest = _mm256_min_ps(p.r, _mm256_min_ps(p.g, p.b));
    const __m256 delta = _mm256_sub_ps(largest, smallest);
    // A black lane divides 0 by 0; the mask turns that NaN into a saturation of 0.
    s = _mm256_and_ps(_mm256_div_ps(delta, largest),
                      _mm256_cmp_ps(largest, _mm256_setzero_ps(), _CMP_GT_OQ));
    v = largest;
    // In a grey lane delta is 0, so w is infinite and the hue ends up NaN. This does no harm, as
    // the saturation is 0 and fromHsvClamped then picks the value for every channel.
    const __m256 w = _mm256_div_ps(splat(1.0f), delta);
    const __m256 cr = _mm256_mul_ps(_mm256_sub_ps(largest, p.r), w);
    const __m256 cg = _mm256_mul_ps(_mm256_sub_ps(largest, p.g), w);
    const __m256 cb = _mm256_mul_ps(_mm256_sub_ps(largest, p.b), w);
    // The largest channel picks the pair of sextants and the smallest picks the one within it. For
    // (255, 127.5, 0) red is largest and blue smallest, so the result is 1 - 0.5 = 0.5, or 30
    // degrees.
    const __m256 ofRed =
        pick(equal(smallest, p.g), _mm256_add_ps(splat(5.0f), cb), _mm256_sub_ps(splat(1.0f), cg));
    const __m256 ofGreen =
        pick(equal(smallest, p.b), _mm256_add_ps(splat(1.0f), cr), _mm256_sub_ps(splat(3.0f), cb));
    const __m256 ofBlue =
        pick(equal(smallest, p.r), _mm256_add_ps(splat(3.0f), cg), _mm256_sub_ps(splat(5.0f), cr));
    // On ties red wins over green and green over blue, so yellow is worked out from red: 1 - 0 =
    // 1, or 60 degrees.
    __m256 sextant = pick(equal(largest, p.r), ofRed, pick(equal(largest, p.g), ofGreen, ofBlue));
    // Pure red has green as its smallest channel and reaches 5 + 1 = 6, which is folded to 0.
    sextant = _mm256_andnot_ps(equal(sextant, splat(6.0f)), sextant);
    h = _mm256_mul_ps(sextant, splat(60.0f));
}

// clampedHsvToRgb: the triple held to its ranges, converted, each channel
// held to 0..255.
Lanes fromHsvClamped(__m256 h, __m256 s, __m256 v) {
    h = clampTo(h, 0.0f, 360.0f);
    s = clampTo(s, 0.0f, 1.0f);
    v = clampTo(v, 0.0f, 255.0f);
    // 360 is the same hue as 0 and would otherwise fall past the last sextant.
    h = _mm256_andnot_ps(equal(h, splat(360.0f)), h);
    const __m256 hf = _mm256_mul_ps(h, splat(0.016666668f));
    // A hue just under 360 can round up to 6 in the product above; the limit keeps it in sextant 5
    // with f = 1.
    const __m256 fi = _mm256_min_ps(_mm256_floor_ps(hf), splat(5.0f));
    const __m256 f = _mm256_sub_ps(hf, fi);
    const __m256 one = splat(1.0f);
    // The falling and rising channel levels of the sextant. For h 30, s 1, v 255, f is 0.5 in
    // sextant 0, so p is 0 and t is 127.5, giving (255, 127.5, 0).
    const __m256 p = _mm256_mul_ps(_mm256_sub_ps(one, s), v);
    const __m256 q = _mm256_mul_ps(v, _mm256_sub_ps(one, _mm256_mul_ps(f, s)));
    const __m256 t = _mm256_mul_ps(_mm256_sub_ps(one, _mm256_mul_ps(_mm256_sub_ps(one, f), s)), v);
    const __m256 is0 = equal(fi, _mm256_setzero_ps()), is1 = equal(fi, splat(1.0f)),
                 is2 = equal(fi, splat(2.0f)), is3 = equal(fi, splat(3.0f)),
                 is4 = equal(fi, splat(4.0f));
    // 0: v t p, 1: q v p, 2: p v t, 3: p q v, 4: t p v, 5: v p q.
    Lanes c;
    // Each channel tests only the sextants where it differs from its last choice, so sextant 5 is
    // what remains when no test holds.
    c.r = pick(_mm256_or_ps(is2, is3), p, pick(is1, q, pick(is4, t, v)));
    c.g = pick(is0, t, pick(_mm256_or_ps(is1, is2), v, pick(is3, q, p)));
    c.b = pick(_mm256_or_ps(is0, is1), p, pick(is2, t, pick(_mm256_or_ps(is3, is4), v, q)));
    // With no saturation the hue means nothing, so the value goes to all channels and the lane's
    // sextant result is discarded.
    const __m256 grey = equal(s, _mm256_setzero_ps());
    c.r = clampTo(pick(grey, v, c.r), 0.0f, 255.0f);
    c.g = clampTo(pick(grey, v, c.g), 0.0f, 255.0f);
    c.b = clampTo(pick(grey, v, c.b), 0.0f, 255.0f);
    return c;
}

// hslToRgb followed by each channel held to 0..255.
Lanes fromHslClamped(__m256 h, __m256 s, __m256 l) {
    const __m256 one = splat(1.0f);
    const __m256 lf = _mm256_mul_ps(l, splat(1.0f / 255.0f));
    const __m256 hf = _mm256_mul_ps(h, splat(0.0027777778f));
    // v is the largest channel on a 0..1 scale and m the smallest. With l 127.5 and s 1, lf is
    // 0.5, so v is 1 and m is 0.
    const __m256 v =
        pick(_mm256_cmp_ps(lf, splat(0.5f), _CMP_LE_OQ), _mm256_mul_ps(lf, _mm256_add_ps(one, s)),
             _mm256_sub_ps(_mm256_add_ps(lf, s), _mm256_mul_ps(lf, s)));
    const __m256 m = _mm256_sub_ps(_mm256_mul_ps(splat(2.0f), lf), v);
    // A black lane divides 0 by 0 here, and the `dark` mask below clears what comes of it.
    const __m256 sv = _mm256_div_ps(_mm256_sub_ps(v, m), v);
    const __m256 hs = _mm256_mul_ps(hf, splat(6.0f));
    const __m256 inRange = _mm256_and_ps(_mm256_cmp_ps(hs, _mm256_setzero_ps(), _CMP_GE_OQ),
                                         _mm256_cmp_ps(hs, splat(1.0e6f), _CMP_LT_OQ));
    // The whole part is the sextant and f the position within it. A lane outside the range, or
    // NaN, gets a whole part of 0.
    const __m256 whole =
        _mm256_and_ps(_mm256_round_ps(hs, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), inRange);
    const __m256 f = _mm256_sub_ps(hs, whole);
    const __m256 vsf = _mm256_mul_ps(_mm256_mul_ps(v, sv), f);
    // mid1 rises from m to v across a sextant and mid2 falls from v to m. Hue 90 lies halfway
    // through sextant 1, so with v 1 and m 0 the colour is about (127.5, 255, 0).
    const __m256 mid1 = _mm256_add_ps(m, vsf);
    const __m256 mid2 = _mm256_sub_ps(v, vsf);
    // The sextant modulo 6 (hs reaches 6 at most here).
    const __m256 sextant = _mm256_andnot_ps(equal(whole, splat(6.0f)), whole);
    const __m256 is0 = equal(sextant, _mm256_setzero_ps()), is1 = equal(sextant, splat(1.0f)),
                 is2 = equal(sextant, splat(2.0f)), is3 = equal(sextant, splat(3.0f)),
                 is4 = equal(sextant, splat(4.0f));
    // 0: v mid1 m, 1: mid2 v m, 2: m v mid1, 3: m mid2 v, 4: mid1 m v, 5: v m mid2.
    Lanes c;
    c.r = pick(_mm256_or_ps(is2, is3), m, pick(is1, mid2, pick(is4, mid1, v)));
    c.g = pick(is0, mid1, pick(_mm256_or_ps(is1, is2), v, pick(is3, mid2, m)));
    c.b = pick(_mm256_or_ps(is0, is1), m, pick(is2, mid1, pick(_mm256_or_ps(is3, is4), v, mid2)));
    const __m256 k255 = splat(255.0f);
    c.r = _mm256_mul_ps(c.r, k255);
    c.g = _mm256_mul_ps(c.g, k255);
    c.b = _mm256_mul_ps(c.b, k255);
    // No value: black; no saturation: the lightness itself.
    const __m256 dark = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_LE_OQ);
    c.r = _mm256_andnot_ps(dark, c.r);
    c.g = _mm256_andnot_ps(dark, c.g);
    c.b = _mm256_andnot_ps(dark, c.b);
    const __m256 grey = equal(s, _mm256_setzero_ps());
    // A grey takes l as it came, without the rounding of dividing by 255 and multiplying back. The
    // final clamp stands for the one clampedHslToRgb applies in the scalar code.
    c.r = clampTo(pick(grey, l, c.r), 0.0f, 255.0f);
    c.g = clampTo(pick(grey, l, c.g), 0.0f, 255.0f);
    c.b = clampTo(pick(grey, l, c.b), 0.0f, 255.0f);
    return c;
}

} // namespace

void brightnessContrastAvx2(uint32_t* result, const uint32_t* pixels, int64_t count,
                            const BrightnessContrastValues& values) {
    const float* factors = unpremultiplyFactors();
    // Each step reads and writes eight whole pixels, so a count that is not a multiple of eight
    // would run past the end of both buffers. The unaligned loads and stores put no demand on the
    // addresses.
    for (int64_t i = 0; i < count; i += 8) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
        Lanes p = unpremultiplied(words, factors);
        // Taken from the unchanged colour, as in the scalar loop, and used again for the offset
        // after the conversion.
        const Tones w = toneWeightsOf(p);
        __m256 h, s, v;
        toHsv(p, h, s, v);
        s = _mm256_mul_ps(s, w.blend(values.contrast));
        // Multiplies, then divides by 255, then shifts. Folding the scale and the division into
        // one factor would round differently from the scalar loop.
        v = _mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(splat(values.scale), v), splat(255.0f)),
                          splat(values.shift));
        const Lanes c = fromHsvClamped(h, s, v);
        const __m256 add = w.blend(values.offset);
        p.r = clampTo(_mm256_add_ps(c.r, add), 0.0f, 255.0f);
        p.g = clampTo(_mm256_add_ps(c.g, add), 0.0f, 255.0f);
        p.b = clampTo(_mm256_add_ps(c.b, add), 0.0f, 255.0f);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(result + i), packed(p, words));
    }
}

void hueShiftAvx2(uint32_t* result, const uint32_t* pixels, int64_t count,
                  const HueShiftValues& values) {
    const float* factors = unpremultiplyFactors();
    const __m256 one = splat(1.0f);
    for (int64_t i = 0; i < count; i += 8) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
        Lanes p = unpremultiplied(words, factors);
        // The condition is the same for the whole run, so it is a plain branch. Without a turn the
        // colours skip HSL and go straight to the lightness step.
        if (values.turn) {
            // rgbToHsl of colourful lanes.
            const __m256 k = splat(1.0f / 255.0f);
            const __m256 r = _mm256_mul_ps(p.r, k), g = _mm256_mul_ps(p.g, k),
                         b = _mm256_mul_ps(p.b, k);
            const __m256 largest = _mm256_max_ps(pick(_mm256_cmp_ps(r, g, _CMP_GE_OQ), r, g), b);
            const __m256 smallest = _mm256_min_ps(pick(_mm256_cmp_ps(r, g, _CMP_LE_OQ), r, g), b);
            const __m256 half = _mm256_div_ps(_mm256_add_ps(largest, smallest), splat(2.0f));
            const __m256 d = _mm256_sub_ps(largest, smallest);
            // Marks the greys, whose divisions by d below give NaN; the mask resets their
            // saturation and hue to 0.
            const __m256 flat = equal(largest, smallest);
            // The two divisors keep the saturation within 0..1 for dark and light colours. White
            // would divide by 2 - 1 - 1 = 0, but it is flat and so is cleared on the next step.
            __m256 s = pick(
                _mm256_cmp_ps(half, splat(0.5f), _CMP_LE_OQ),
                _mm256_div_ps(d, _mm256_add_ps(largest, smallest)),
                _mm256_div_ps(d, _mm256_sub_ps(_mm256_sub_ps(splat(2.0f), largest), smallest)));
            s = _mm256_andnot_ps(flat, s);
            __m256 sextant =
                pick(equal(r, largest), _mm256_div_ps(_mm256_sub_ps(g, b), d),
                     pick(equal(g, largest),
                          _mm256_add_ps(_mm256_div_ps(_mm256_sub_ps(b, r), d), splat(2.0f)),
                          _mm256_add_ps(_mm256_div_ps(_mm256_sub_ps(r, g), d), splat(4.0f))));
            sextant = _mm256_mul_ps(sextant, splat(0.16666667f));
            // Reds that lean to blue come out negative and are moved up by one turn. For (255, 0,
            // 127.5) the value is -0.5 / 6, about -0.083, which becomes 0.917, or 330 degrees.
            sextant = pick(_mm256_cmp_ps(sextant, _mm256_setzero_ps(), _CMP_LT_OQ),
                           _mm256_add_ps(sextant, one), sextant);
            // A grey's hue does not show: it keeps no saturation.
            __m256 h = _mm256_andnot_ps(flat, _mm256_mul_ps(sextant, splat(360.0f)));
            const __m256 l = clampTo(_mm256_mul_ps(half, splat(255.0f)), 0.0f, 255.0f);
            h = clampTo(h, 0.0f, 360.0f);
            s = clampTo(s, 0.0f, 1.0f);
            h = _mm256_add_ps(h, splat(values.hue));
            // Both corrections are chosen from the shifted hue, so at most one applies. A tiny
            // negative hue plus 360 can round to 360 itself, which fromHslClamped folds back to
            // sextant 0.
            h = pick(_mm256_cmp_ps(h, splat(360.0f), _CMP_GE_OQ), _mm256_sub_ps(h, splat(360.0f)),
                     pick(_mm256_cmp_ps(h, _mm256_setzero_ps(), _CMP_LT_OQ),
                          _mm256_add_ps(h, splat(360.0f)), h));
            // A change of -1 removes the saturation altogether, and the lane then takes the grey
            // path; a change of 1 doubles it, up to the limit of 1.
            s = clampTo(_mm256_mul_ps(_mm256_add_ps(splat(values.saturation), one), s), 0.0f, 1.0f);
            const Lanes c = fromHslClamped(h, s, l);
            p.r = c.r;
            p.g = c.g;
            p.b = c.b;
        }
        // Darkening scales toward 0 and lightening closes part of the gap to 255: with -0.25 a
        // channel of 200 becomes 150, and with 0.5 it becomes 227.5. At 0 neither branch runs.
        if (values.lightness < 0.0f) {
            const __m256 f = splat(values.lightness + 1.0f);
            p.r = _mm256_mul_ps(p.r, f);
            p.g = _mm256_mul_ps(p.g, f);
            p.b = _mm256_mul_ps(p.b, f);
        } else if (values.lightness > 0.0f) {
            const __m256 l = splat(values.lightness), white = splat(255.0f);
            p.r = _mm256_add_ps(p.r, _mm256_mul_ps(_mm256_sub_ps(white, p.r), l));
            p.g = _mm256_add_ps(p.g, _mm256_mul_ps(_mm256_sub_ps(white, p.g), l));
            p.b = _mm256_add_ps(p.b, _mm256_mul_ps(_mm256_sub_ps(white, p.b), l));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(result + i), packed(p, words));
    }
}

void colorBalanceAvx2(uint32_t* result, const uint32_t* pixels, const float* hsva, int64_t count,
                      const ColorBalanceValues& values) {
    const float* factors = unpremultiplyFactors();
    // Saturation and value of pixel j lie at 4j + 1 and 4j + 2.
    const __m256i sAt = _mm256_setr_epi32(1, 5, 9, 13, 17, 21, 25, 29);
    // The value sits one float after the saturation. The hue at 4j is not fetched, since the
    // target hue replaces it.
    const __m256i vAt = _mm256_add_epi32(sAt, _mm256_set1_epi32(1));
    for (int64_t i = 0; i < count; i += 8) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
        Lanes p = unpremultiplied(words, factors);
        const Tones w = toneWeightsOf(p);
        // The base moves by four floats per pixel, so `hsva` must hold 4 x count floats;
        // adjustColorBalance checks that before calling.
        __m256 s = _mm256_i32gather_ps(hsva + 4 * i, sAt, 4);
        __m256 v = _mm256_i32gather_ps(hsva + 4 * i, vAt, 4);
        const __m256 h = w.blend(values.targetHue);
        if (values.tintGreys) {
            // The mask is kept from the saturation as cached. Testing again after the lift to 0.5
            // would find no pale lane, and the value floor would never apply.
            const __m256 pale = _mm256_cmp_ps(s, splat(0.5f), _CMP_LT_OQ);
            s = pick(pale, splat(0.5f), s);
            v = pick(_mm256_and_ps(pale, _mm256_cmp_ps(v, splat(75.0f), _CMP_LT_OQ)), splat(75.0f),
                     v);
        }
        const Lanes c = fromHsvClamped(h, s, v);
        const __m256 mix = w.blend(values.amount);
        // Written as difference times mix plus original, in the scalar order. From 100 toward 200
        // with a mix of 0.25 this gives 125.
        p.r = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(c.r, p.r), mix), p.r);
        p.g = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(c.g, p.g), mix), p.g);
        p.b = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(c.b, p.b), mix), p.b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(result + i), packed(p, words));
    }
}

} // namespace coloradjust
