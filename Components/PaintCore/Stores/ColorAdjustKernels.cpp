/*
 * Runs the colour adjustments over premultiplied pixels, one function per kind. Apart from
 * inversion, each first returns false, with the result and the cache slot untouched, when its
 * parameters change nothing. Three of them then hand the leading multiple of eight pixels to an
 * AVX2 span, if the pixel library runs that variant, and a scalar loop finishes from that index.
 * Span and loop must agree to the byte, so a formula changed in one needs the same change in the
 * other. The converters remember a hue per thread for greys, which is why pixels are visited in
 * index order.
 */
#include "Components/PaintCore/Stores/ColorAdjustKernels.h"

#include <algorithm>
#include <cmath>

#include "Components/PaintCore/Memory/HsvConversion.h"
#include "Components/PaintCore/Pixel/PixelDispatch.h"
#include "Components/PaintCore/Stores/ColorAdjustCache.h"
#include "Components/PaintCore/Stores/ColorAdjustKernelsPrivate.h"
#include "Components/PaintCore/Stores/ColorAdjustParm.h"
#include "Components/PaintCore/Stores/ColorAdjustSpansPrivate.h"

using coloradjust::HeldCache;
using coloradjust::writeEachPixel;

namespace coloradjust {

HeldCache::~HeldCache() {
    // Runs on each way out of a kernel's scope, so the reference obtained from refresh is given
    // back without an explicit call. A null pointer has nothing to release.
    if (cache_)
        cache_->release();
}

void clampedHsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
    // The inputs are held first because tone factors can push them out of range: a saturation of
    // 0.8 times a factor of 2 is 1.6 and becomes 1, and a strong contrast can take a dark value
    // below 0.
    h = std::clamp(h, 0.0f, 360.0f);
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 255.0f);
    hsvToRgb(h, s, v, r, g, b);
    r = std::clamp(r, 0.0f, 255.0f);
    g = std::clamp(g, 0.0f, 255.0f);
    b = std::clamp(b, 0.0f, 255.0f);
}

const float* unpremultiplyFactors() {
    // A function-local static is built once, on the first call, and C++ makes that safe when
    // several threads arrive together.
    static const struct Factors {
        float k[256];
        Factors() : k() {
            // Starting at 1 leaves k[0] at the 0 set by k(), so a transparent pixel scales to 0
            // instead of dividing by zero. Dividing in double and then rounding to float repeats
            // unpremultiply, which keeps the spans and the scalar loop on identical factors.
            for (int a = 1; a < 256; ++a)
                k[a] = float(255.0 / double(a));
        }
    } factors;
    return factors.k;
}

} // namespace coloradjust

ColorAdjustPixel unpackPixel(uint32_t p) {
    return {float(p & 0xff), float((p >> 8) & 0xff), float((p >> 16) & 0xff), float(p >> 24)};
}

namespace {

uint32_t toByte(float v) {
    // Truncation toward zero, then the byte range; done in float first so
    // that no out-of-range value is ever converted to an integer.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    // The fraction is dropped, not rounded: 254.9 packs as 254.
    return uint32_t(v);
}

float clampByte(float v) {
    return std::clamp(v, 0.0f, 255.0f);
}

} // namespace

uint32_t packPixel(float r, float g, float b, float a) {
    return toByte(r) | toByte(g) << 8 | toByte(b) << 16 | toByte(a) << 24;
}

uint32_t packBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

void unpremultiply(ColorAdjustPixel& p) {
    // Alpha must not be 0, or the factor is infinite; the pixel loops let such pixels through
    // before they call this. With alpha 128 the factor is 1.9921875, so a stored 64 becomes 127.5.
    const float k = float(255.0 / double(p.a));
    p.r *= k;
    p.g *= k;
    p.b *= k;
}

void premultiply(ColorAdjustPixel& p) {
    // At alpha 255 this product rounds to exactly 1, so opaque colours are not scaled at all on
    // the way back.
    const float m = p.a * 0.003921569f;
    p.r *= m;
    p.g *= m;
    p.b *= m;
}

float ToneWeights::blend(const float v[3]) const {
    return highlight * v[0] + midtone * v[1] + shadow * v[2];
}

ToneWeights toneWeights(float r, float g, float b) {
    const float y = (0.299f * r + 0.587f * g + 0.114f * b) * (1.0f / 255.0f);
    // Both ramps reach 0 at y = 0.5, where the midtone weight is 1. A y of 0.75 gives highlight
    // 0.5, midtone 0.5, shadow 0; a y of 0.25 gives 0, 0.5 and 0.5.
    const float highlight = y >= 0.5f ? 2.0f * y - 1.0f : 0.0f;
    const float shadow = y <= 0.5f ? 1.0f - 2.0f * y : 0.0f;
    return {highlight, 1.0f - highlight - shadow, shadow};
}

void balanceColor(int32_t colour, float& r, float& g, float& b) {
    // Neighbouring entries lie 60 degrees of hue apart, starting from red at 0. adjustColorBalance
    // mixes these by weight to find a tone's target hue.
    static constexpr float kColours[6][3] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},
                                             {0, 255, 255}, {0, 0, 255},   {255, 0, 255}};
    if (colour < 0 || colour > 5) {
        r = g = b = 0.0f;
        return;
    }
    r = kColours[colour][0];
    g = kColours[colour][1];
    b = kColours[colour][2];
}

namespace {

// The common frame of the kernels: alpha-0 pixels pass, others are
// un-premultiplied, adjusted by f(pixel, index), re-premultiplied and packed.
template <typename F>
void adjustEachPixel(uint32_t* result, const uint32_t* pixels, int32_t width, int32_t height, F f) {
    writeEachPixel(result, pixels, width, height, [&](uint32_t raw, int64_t i) {
        ColorAdjustPixel p = unpackPixel(raw);
        // The test comes before unpremultiply, which cannot take alpha 0. Returning the raw word
        // also keeps whatever colour bytes it holds.
        if (p.a == 0.0f)
            return raw;
        unpremultiply(p);
        f(p, i);
        premultiply(p);
        return packPixel(p.r, p.g, p.b, p.a);
    });
}

bool allOnes(const float* v, int n) {
    // The comparison is exact, so a factor one rounding step away from 1 still runs the whole
    // kernel.
    return std::all_of(v, v + n, [](float x) { return x == 1.0f; });
}

// How many pixels of a run the eight-pixel spans take (a whole multiple of
// eight, from the start), when the pixel library runs its AVX2 variant.
int64_t spanPixels(int32_t width, int32_t height) {
    if (Pixel::activeIsa() != Pixel::Isa::Avx2)
        return 0;
    // Clearing the low three bits rounds down to a multiple of eight: 10 x 3 pixels give 24 for
    // the span and leave 6 to the loop. The factors are widened first so that a large image does
    // not overflow 32 bits.
    return (int64_t(width) * int64_t(height)) & ~int64_t(7);
}

// The hue the pixel loop leaves for the greys after `end`: the converter's
// hue of the last colourful pixel before it (greys, whose channels are
// equal, and transparent pixels leave it as it was).
template <typename Convert>
void leaveHueOfLastColour(const uint32_t* pixels, int64_t end, Convert convert) {
    // Searching backwards stops at the first colourful pixel, usually after a few steps. This
    // reads `pixels` after the span has written `result`, so it relies on the two buffers being
    // apart.
    for (int64_t i = end; i-- > 0;) {
        const uint32_t w = pixels[i];
        const uint32_t r = w & 0xff, g = (w >> 8) & 0xff, b = (w >> 16) & 0xff;
        if ((w >> 24) == 0 || (r == g && g == b))
            continue;
        ColorAdjustPixel p = unpackPixel(w);
        unpremultiply(p);
        float h, s, v;
        // The outputs are dropped; the call is made for the hue that the converter stores for
        // later greys. If the run holds no colourful pixel, no call is made and the earlier hue
        // stays.
        convert(p.r, p.g, p.b, h, s, v);
        return;
    }
}

// The scalar kernel's frame for pixels from..count - 1 (the spans did the
// ones before).
template <typename F>
void adjustPixelsFrom(int64_t from, uint32_t* result, const uint32_t* pixels, int32_t width,
                      int32_t height, F f) {
    const int64_t count = int64_t(width) * int64_t(height);
    // The index stays that of the whole image, not of the remainder, because f uses it to look up
    // the pixel's cached components.
    for (int64_t i = from; i < count; ++i) {
        const uint32_t raw = pixels[i];
        ColorAdjustPixel p = unpackPixel(raw);
        if (p.a == 0.0f) {
            result[i] = raw;
            continue;
        }
        unpremultiply(p);
        f(p, i);
        premultiply(p);
        result[i] = packPixel(p.r, p.g, p.b, p.a);
    }
}

} // namespace

bool adjustBrightnessContrast(uint32_t* result, const uint32_t* pixels, int32_t width,
                              int32_t height, const ColorAdjustParm& parm,
                              ColorAdjustCache** cache) {
    if (allOnes(parm.brightness, 3) && allOnes(parm.contrast, 3))
        return false;
    float offset[3];
    for (int t = 0; t < 3; ++t) {
        const float d = parm.brightness[t] - 1.0f;
        // The square makes small changes gentle while the sign is put back below: brightness 1.2
        // gives +5.1, 0.8 gives -5.1, and 2.0 gives +127.5.
        offset[t] = d * d * 127.5f;
        if (parm.brightness[t] < 1.0f)
            offset[t] = -offset[t];
    }
    // One value scale serves the whole image, with midtones counting double; the per-tone
    // contrasts act separately on saturation inside the loop.
    const float f =
        (0.25f * parm.contrast[0] + 0.5f * parm.contrast[1] + 0.25f * parm.contrast[2]) * 255.0f;
    // The shift keeps a value of 128 where it is. With every contrast at 1.2, f is 306 and g is
    // -25.6, so 128 maps to 153.6 - 25.6 = 128 and 200 maps to 214.4.
    const float g = 128.0f - f * 128.0f / 255.0f;
    // This kind does not read the cache, but keeps the slot's rule: the
    // slot afterwards holds a cache of these pixels' shape.
    HeldCache held(ColorAdjustCache::refresh(cache, pixels, width, height));
    const int64_t spanned = spanPixels(width, height);
    if (spanned > 0) {
        coloradjust::BrightnessContrastValues values{};
        for (int t = 0; t < 3; ++t) {
            values.contrast[t] = parm.contrast[t];
            values.offset[t] = offset[t];
        }
        values.scale = f;
        values.shift = g;
        coloradjust::brightnessContrastAvx2(result, pixels, spanned, values);
        // The span leaves the remembered hue alone, so it is set here, before the scalar loop can
        // meet a grey.
        leaveHueOfLastColour(pixels, spanned,
                             [](float r, float gr, float b, float& h, float& s, float& v) {
                                 rgbToHsv(r, gr, b, h, s, v);
                             });
    }
    adjustPixelsFrom(spanned, result, pixels, width, height, [&](ColorAdjustPixel& p, int64_t) {
        // The weights come from the colour before any change, and serve both the contrast here and
        // the offset added at the end.
        const ToneWeights w = toneWeights(p.r, p.g, p.b);
        float h, s, v;
        rgbToHsv(p.r, p.g, p.b, h, s, v);
        s *= w.blend(parm.contrast);
        v = f * v / 255.0f + g;
        coloradjust::clampedHsvToRgb(h, s, v, p.r, p.g, p.b);
        // The brightness offset is added to all three channels after the conversion back, so it
        // lightens evenly instead of scaling the value.
        const float add = w.blend(offset);
        p.r = clampByte(p.r + add);
        p.g = clampByte(p.g + add);
        p.b = clampByte(p.b + add);
    });
    return true;
}

bool adjustToneSaturationValue(uint32_t* result, const uint32_t* pixels, int32_t width,
                               int32_t height, const ColorAdjustParm& parm,
                               ColorAdjustCache** cache) {
    if (allOnes(parm.toneSaturation, 3) && allOnes(parm.toneValue, 3))
        return false;
    HeldCache held(ColorAdjustCache::refresh(cache, pixels, width, height));
    adjustEachPixel(result, pixels, width, height, [&](ColorAdjustPixel& p, int64_t i) {
        const ToneWeights w = toneWeights(p.r, p.g, p.b);
        float hsva[4];
        // The components come from the cache by pixel index, so this loop depends on the refresh
        // above having matched the cache to these pixels. The stored hue is used unchanged.
        held->getHsva(i, hsva);
        const float s = hsva[1] * w.blend(parm.toneSaturation);
        const float v = hsva[2] * w.blend(parm.toneValue);
        coloradjust::clampedHsvToRgb(hsva[0], s, v, p.r, p.g, p.b);
    });
    return true;
}

bool adjustColorBalance(uint32_t* result, const uint32_t* pixels, int32_t width, int32_t height,
                        const ColorAdjustParm& parm, ColorAdjustCache** cache) {
    float total = 0.0f;
    for (const auto& tone : parm.balanceWeights)
        for (float x : tone)
            total += x;
    if (total == 0.0f)
        return false;
    float targetHue[3], amount[3];
    for (int t = 0; t < 3; ++t) {
        float tr = 0.0f, tg = 0.0f, tb = 0.0f;
        amount[t] = 0.0f;
        for (int c = 0; c < 6; ++c) {
            float r, g, b;
            balanceColor(c, r, g, b);
            // The six colours are summed by weight and only the mixture's hue is kept. Red 0.5
            // with yellow 0.5 gives (255, 127.5, 0), a hue of 30, and an amount of 1.
            tr += r * parm.balanceWeights[t][c];
            tg += g * parm.balanceWeights[t][c];
            tb += b * parm.balanceWeights[t][c];
            amount[t] += parm.balanceWeights[t][c];
        }
        float h, s, v;
        rgbToHsv(clampByte(tr), clampByte(tg), clampByte(tb), h, s, v);
        targetHue[t] = std::clamp(h, 0.0f, 360.0f);
    }
    HeldCache held(ColorAdjustCache::refresh(cache, pixels, width, height));
    int64_t spanned = spanPixels(width, height);
    // The span reads the component array directly, four floats per pixel. If the cache holds fewer
    // than that, the whole run goes to the scalar loop, which asks getHsva instead.
    if (held->pixelCount < spanned || held->hsva.size() < size_t(spanned) * 4)
        spanned = 0;
    if (spanned > 0) {
        coloradjust::ColorBalanceValues values{};
        for (int t = 0; t < 3; ++t) {
            values.targetHue[t] = targetHue[t];
            values.amount[t] = amount[t];
        }
        values.tintGreys = parm.tintGreys;
        // No remembered hue needs setting after this span, since the scalar loop below takes its
        // components from the cache and calls no converter from RGB.
        coloradjust::colorBalanceAvx2(result, pixels, held->hsva.data(), spanned, values);
    }
    adjustPixelsFrom(spanned, result, pixels, width, height, [&](ColorAdjustPixel& p, int64_t i) {
        const ToneWeights w = toneWeights(p.r, p.g, p.b);
        float hsva[4];
        held->getHsva(i, hsva);
        float s = hsva[1], v = hsva[2];
        const float h = w.blend(targetHue);
        // Raising a weak saturation to 0.5 lets the target hue show on greys, and the value floor
        // of 75 does the same for dark ones. A pixel with s 0.2 and v 40 becomes 0.5 and 75; one
        // with s 0.7 keeps both.
        if (parm.tintGreys && s < 0.5f) {
            s = 0.5f;
            if (v < 75.0f)
                v = 75.0f;
        }
        float r2, g2, b2;
        coloradjust::clampedHsvToRgb(h, s, v, r2, g2, b2);
        const float mix = w.blend(amount);
        // A mix of 0 keeps the pixel and 1 replaces it. The result is not clamped here because
        // packPixel holds each channel to its range.
        p.r = (r2 - p.r) * mix + p.r;
        p.g = (g2 - p.g) * mix + p.g;
        p.b = (b2 - p.b) * mix + p.b;
    });
    return true;
}

namespace {

// Lighten toward white for l > 0, darken toward black for l < 0.
void applyLightness(float l, float& r, float& g, float& b) {
    if (l < 0.0f) {
        r *= l + 1.0f;
        g *= l + 1.0f;
        b *= l + 1.0f;
    } else if (l > 0.0f) {
        r += (255.0f - r) * l;
        g += (255.0f - g) * l;
        b += (255.0f - b) * l;
    }
}

void clampedHslToRgb(float h, float s, float l, float& r, float& g, float& b) {
    hslToRgb(h, s, l, r, g, b);
    r = clampByte(r);
    g = clampByte(g);
    b = clampByte(b);
}

} // namespace

void adjustPixelHsl(const ColorAdjustParm& parm, float& r, float& g, float& b) {
    float h, s, l;
    // Converts even when only the lightness changes, so the hue remembered for greys advances the
    // same way in every mode.
    rgbToHsl(r, g, b, h, s, l);
    h = std::clamp(h, 0.0f, 360.0f);
    s = std::clamp(s, 0.0f, 1.0f);
    l = clampByte(l);
    switch (parm.mode) {
    case HueAdjustMode::Shift:
        // Without a hue or saturation change the trip through HSL is skipped, and the channels
        // reach the lightness step free of its rounding.
        if (parm.huePair[1] != 0.0f || parm.saturationPair[1] != 0.0f) {
            h += parm.huePair[1];
            // A single correction is enough for shifts within one turn either way: 300 + 180 = 480
            // becomes 120, and 30 - 90 = -60 becomes 300.
            if (h >= 360.0f)
                h -= 360.0f;
            else if (h < 0.0f)
                h += 360.0f;
            s = std::clamp((parm.saturationPair[1] + 1.0f) * s, 0.0f, 1.0f);
            clampedHslToRgb(h, s, l, r, g, b);
        }
        applyLightness(parm.lightnessPair[1], r, g, b);
        break;
    case HueAdjustMode::Colorize:
    case HueAdjustMode::ColorizeVivid: {
        if (parm.saturationPair[0] != 0.0f) {
            s = std::clamp((parm.saturationPair[0] + 1.0f) * s, 0.0f, 1.0f);
            hslToRgb(h, s, l, r, g, b);
        }
        if (parm.colorizeAmount > 0.0f) {
            float hue = parm.huePair[0];
            if (hue >= 360.0f)
                hue -= 360.0f;
            else if (hue < 0.0f)
                hue += 360.0f;
            // The vivid mode lifts weak saturation to 0.5 so that greys take the colour too. The s
            // tested here already carries the saturation change made above.
            const float vivid = parm.mode == HueAdjustMode::ColorizeVivid && s < 0.5f ? 0.5f : s;
            float r2, g2, b2;
            hslToRgb(hue, vivid, l, r2, g2, b2);
            r = clampByte(r);
            g = clampByte(g);
            b = clampByte(b);
            r += (r2 - r) * parm.colorizeAmount;
            g += (g2 - g) * parm.colorizeAmount;
            b += (b2 - b) * parm.colorizeAmount;
        }
        applyLightness(parm.lightnessPair[0], r, g, b);
        break;
    }
    default:
        break;
    }
}

bool adjustHueSaturationLightness(uint32_t* result, const uint32_t* pixels, int32_t width,
                                  int32_t height, const ColorAdjustParm& parm, ColorAdjustCache**) {
    const bool colorize =
        parm.mode == HueAdjustMode::Colorize || parm.mode == HueAdjustMode::ColorizeVivid;
    // The hue is left out of this test because it has no effect while the colorize amount is 0.
    if (colorize && parm.colorizeAmount == 0.0f && parm.saturationPair[0] == 0.0f &&
        parm.lightnessPair[0] == 0.0f)
        return false;
    if (parm.mode == HueAdjustMode::Shift && parm.huePair[1] == 0.0f &&
        parm.saturationPair[1] == 0.0f && parm.lightnessPair[1] == 0.0f)
        return false;
    // hueShiftAvx2 covers only the Shift mode, so the colorize modes run entirely through
    // adjustPixelHsl.
    const int64_t spanned = parm.mode == HueAdjustMode::Shift ? spanPixels(width, height) : 0;
    if (spanned > 0) {
        coloradjust::HueShiftValues values{};
        values.hue = parm.huePair[1];
        values.saturation = parm.saturationPair[1];
        values.lightness = parm.lightnessPair[1];
        values.turn = parm.huePair[1] != 0.0f || parm.saturationPair[1] != 0.0f;
        coloradjust::hueShiftAvx2(result, pixels, spanned, values);
        leaveHueOfLastColour(pixels, spanned,
                             [](float r, float g, float b, float& h, float& s, float& l) {
                                 rgbToHsl(r, g, b, h, s, l);
                             });
    }
    adjustPixelsFrom(spanned, result, pixels, width, height,
                     [&](ColorAdjustPixel& p, int64_t) { adjustPixelHsl(parm, p.r, p.g, p.b); });
    return true;
}

bool invertColors(uint32_t* result, const uint32_t* pixels, int32_t width, int32_t height,
                  const ColorAdjustParm&, ColorAdjustCache**) {
    // Inversion works on un-premultiplied colour, so at alpha 128 a stored 64 stands for 127.5,
    // inverts to 127.5 and packs as 64 again.
    adjustEachPixel(result, pixels, width, height, [](ColorAdjustPixel& p, int64_t) {
        p.r = 255.0f - p.r;
        p.g = 255.0f - p.g;
        p.b = 255.0f - p.b;
    });
    return true;
}
