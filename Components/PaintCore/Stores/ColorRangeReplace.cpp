/*
 * Moves pixels whose hue, saturation and value lie in source ranges toward destination ranges, or
 * paints a mask of how strongly each is selected. replaceColorRange builds the ranges once, then
 * weighs each pixel, maps its enabled components and blends by the weight. The weight comes either
 * from cached HSV values, tested by inColorRanges and weighted while mapping, or from HSL computed
 * from the pixel and passed to rangeWeight. Blending works on unpremultiplied colour, which is
 * premultiplied again before packing.
 */
#include "Components/PaintCore/Stores/ColorRangeReplace.h"

#include <algorithm>

#include "Components/PaintCore/Memory/HsvConversion.h"
#include "Components/PaintCore/Stores/ColorAdjustCache.h"
#include "Components/PaintCore/Stores/ColorAdjustKernels.h"
#include "Components/PaintCore/Stores/ColorAdjustKernelsPrivate.h"
#include "Components/PaintCore/Stores/ColorAdjustParm.h"

ColorRange ColorRange::make(const float points[4], float scale, bool hue) {
    ColorRange r{};
    for (int k = 0; k < 4; ++k)
        r.p[k] = points[k] * scale;
    // Lifting points below p0 by a full turn keeps a range that crosses 0 degrees ascending:
    // fractions 0.9, 0.95, 0.05, 0.1 scale to 324, 342, 18, 36 and end as 324, 342, 378, 396.
    if (hue)
        for (int k = 1; k < 4; ++k)
            if (r.p[k] < r.p[0])
                r.p[k] += 360.0f;
    for (int k = 0; k < 3; ++k) {
        r.width[k] = r.p[k + 1] - r.p[k];
        // A zero-width edge gets inverse 0 instead of a division by zero; with p2 == p3,
        // membership then gives 1 at that point.
        r.inverse[k] = r.width[k] > 0.0f ? 1.0f / r.width[k] : 0.0f;
    }
    return r;
}

namespace {

bool inRange(float x, const ColorRange& r) {
    return r.p[0] <= x && x <= r.p[3];
}

bool hueInRange(float hue, const ColorRange& r) {
    return inRange(hue, r) || inRange(hue + 360.0f, r);
}

// The membership weight: a linear rise over the first edge, 1 on the
// plateau, a linear fall over the last edge, 0 outside.
float membership(float x, const ColorRange& r) {
    if (!inRange(x, r))
        return 0.0f;
    if (x < r.p[1])
        return (x - r.p[0]) * r.inverse[0];
    if (x < r.p[2])
        return 1.0f;
    return 1.0f - (x - r.p[2]) * r.inverse[2];
}

} // namespace

bool inColorRanges(bool hueOn, bool saturationOn, bool lightnessOn, float hue, float saturation,
                   float value, const ColorRange& hueRange, const ColorRange& saturationRange,
                   const ColorRange& valueRange) {
    // Without this check the last return would answer true when nothing is enabled.
    if (!hueOn && !saturationOn && !lightnessOn)
        return false;
    if (hueOn && !hueInRange(hue, hueRange))
        return false;
    if (saturationOn && !inRange(saturation, saturationRange))
        return false;
    return !lightnessOn || inRange(value, valueRange);
}

float mapThroughRange(float x, const ColorRange& s, const ColorRange& d, float& weight) {
    if (x < s.p[0] || x > s.p[3]) {
        weight = 0.0f;
        return x;
    }
    if (x < s.p[1]) {
        const float t = (x - s.p[0]) * s.inverse[0];
        weight = t;
        return d.p[0] + t * d.width[0];
    }
    if (x < s.p[2]) {
        weight = 1.0f;
        return d.p[1] + (x - s.p[1]) * s.inverse[1] * d.width[1];
    }
    // The weight falls back to 0 over the last edge as it rose over the
    // first, so a pixel near either end of the range is moved only a little.
    const float t = (x - s.p[2]) * s.inverse[2];
    weight = 1.0f - t;
    return d.p[2] + t * d.width[2];
}

float rangeWeight(bool hueOn, bool saturationOn, bool lightnessOn, float hue, float saturation,
                  float lightness, const ColorRange& hueRange, const ColorRange& saturationRange,
                  const ColorRange& lightnessRange) {
    float hueWeight = 1.0f;
    if (hueOn)
        hueWeight = std::max(membership(hue, hueRange), membership(hue + 360.0f, hueRange));
    float saturationWeight = 1.0f;
    if (saturationOn) {
        saturationWeight = membership(saturation, saturationRange);
        // On a range that starts at 0, the rising edge would give pure grey a weight of 0, so
        // saturations under 1/255 count fully there.
        if (saturation < 1.0f / 255.0f && inRange(saturation, saturationRange) &&
            saturation < saturationRange.p[1])
            saturationWeight = 1.0f;
    }
    float lightnessWeight = 1.0f;
    if (lightnessOn) {
        const ColorRange& r = lightnessRange;
        // Leaving here keeps the override below from giving full weight to a lightness under p0.
        if (!inRange(lightness, r))
            return 0.0f;
        lightnessWeight = membership(lightness, r);
        if ((lightness < r.p[1] && lightness < 1.0f) || (lightness >= r.p[2] && lightness <= 1.0f))
            lightnessWeight = 1.0f;
    }
    // The hue of a nearly grey pixel says little, so its weight is pulled toward 1: at saturation
    // 0.1, f is 0.5 and f2 is 0.25, and a hue outside its range still contributes 0.25.
    const float f = saturation < 0.2f ? (0.2f - saturation) / 0.2f : 0.0f;
    const float f2 = f * f;
    return ((1.0f - f2) * hueWeight + f2) * saturationWeight * lightnessWeight;
}

namespace {

constexpr uint32_t kMaskUnselected = 0xFF7D7DFFu; // opaque (255, 125, 125)

struct Ranges {
    ColorRange hueFrom, hueTo, satFrom, satTo, valueFrom, valueTo;
};

// Maps the enabled components through their ranges; weights of the
// components stay 0 when not enabled.
void mapComponents(const ColorAdjustParm& parm, const Ranges& r, float& h, float& s, float& v,
                   float w[3]) {
    w[0] = w[1] = w[2] = 0.0f;
    if (parm.hueOn) {
        // Wrapped ranges reach past 360, so a hue below p0 is tried a turn higher. With hueFrom
        // 324, 342, 378, 396 and hueTo 90, 108, 144, 162, hue 10 becomes 370 and maps to 108 + 28
        // / 36 * 36 = 136. A lifted hue that still misses comes back unchanged and drops the turn
        // below.
        if (h < r.hueFrom.p[0])
            h += 360.0f;
        h = mapThroughRange(h, r.hueFrom, r.hueTo, w[0]);
        if (h > 360.0f)
            h -= 360.0f;
    }
    if (parm.saturationOn)
        s = mapThroughRange(s, r.satFrom, r.satTo, w[1]);
    if (parm.lightnessOn)
        v = mapThroughRange(v, r.valueFrom, r.valueTo, w[2]);
    h = std::clamp(h, 0.0f, 360.0f);
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 255.0f);
}

uint32_t maskPixel(float weight) {
    // Weight 0 gives 125, the same colour as kMaskUnselected; 0.5 gives 190, and 1 gives 255,
    // which is white.
    const float c = weight * 130.0f + 125.0f;
    return packPixel(255.0f, c, c, 255.0f);
}

// The replaced colour: the pixel moved toward (r2, g2, b2) by the weight.
uint32_t mixedPixel(ColorAdjustPixel p, float r2, float g2, float b2, float weight) {
    // p must be unpremultiplied here; its alpha is not blended, so the pixel keeps its opacity.
    p.r = (r2 - p.r) * weight + p.r;
    p.g = (g2 - p.g) * weight + p.g;
    p.b = (b2 - p.b) * weight + p.b;
    premultiply(p);
    return packPixel(p.r, p.g, p.b, p.a);
}

} // namespace

bool replaceColorRange(uint32_t* result, const uint32_t* pixels, int32_t width, int32_t height,
                       const ColorAdjustParm& parm, ColorAdjustCache** cache, bool mask) {
    const int count = int(parm.hueOn) + int(parm.saturationOn) + int(parm.lightnessOn);
    if (count == 0)
        return mask;
    const float invCount = 1.0f / float(count);
    const Ranges r{ColorRange::make(parm.hueFrom, 360.0f, true),
                   ColorRange::make(parm.hueTo, 360.0f, true),
                   ColorRange::make(parm.saturationFrom, 1.0f, false),
                   ColorRange::make(parm.saturationTo, 1.0f, false),
                   ColorRange::make(parm.lightnessFrom, 255.0f, false),
                   ColorRange::make(parm.lightnessTo, 255.0f, false)};
    coloradjust::HeldCache held(ColorAdjustCache::refresh(cache, pixels, width, height));

    coloradjust::writeEachPixel(result, pixels, width, height, [&](uint32_t raw, int64_t i) {
        ColorAdjustPixel p = unpackPixel(raw);
        // Tested before unpremultiply, since alpha 0 leaves no colour to recover; the mask shows
        // such pixels as transparent, not as unselected.
        if (p.a == 0.0f)
            return mask ? 0u : raw;
        float weight = 0.0f;
        float r2 = 0.0f, g2 = 0.0f, b2 = 0.0f;
        if (parm.useCachedHsv) {
            float hsva[4];
            held->getHsva(i, hsva);
            float h = hsva[0], s = hsva[1], v = hsva[2];
            if (!inColorRanges(parm.hueOn, parm.saturationOn, parm.lightnessOn, h, s, v, r.hueFrom,
                               r.satFrom, r.valueFrom))
                return mask ? kMaskUnselected : raw;
            unpremultiply(p);
            float w[3];
            mapComponents(parm, r, h, s, v, w);
            coloradjust::clampedHsvToRgb(h, s, v, r2, g2, b2);
            // With hue enabled, its weight alone decides. Otherwise w[0] is 0 and the enabled
            // weights are averaged: saturation 0.5 and lightness 1 give 1.5 / 2 = 0.75.
            weight = parm.hueOn ? w[0] : (w[0] + w[1] + w[2]) * invCount;
        } else {
            // Without the cache the pixel's own lightness is what the value
            // range measures.
            unpremultiply(p);
            float h, s, l;
            rgbToHsl(std::clamp(p.r, 0.0f, 255.0f), std::clamp(p.g, 0.0f, 255.0f),
                     std::clamp(p.b, 0.0f, 255.0f), h, s, l);
            h = std::clamp(h, 0.0f, 360.0f);
            s = std::clamp(s, 0.0f, 1.0f);
            l = std::clamp(l, 0.0f, 255.0f);
            weight = rangeWeight(parm.hueOn, parm.saturationOn, parm.lightnessOn, h, s, l,
                                 r.hueFrom, r.satFrom, r.valueFrom);
            if (!(weight > 0.0f))
                return mask ? kMaskUnselected : raw;
            float w[3];
            // Only the mapped components are used; the weights in w are ignored in favour of
            // rangeWeight's result, which can select a greyish pixel outside the hue range, whose
            // hue then stays unchanged.
            mapComponents(parm, r, h, s, l, w);
            hslToRgb(h, s, l, r2, g2, b2);
            r2 = std::clamp(r2, 0.0f, 255.0f);
            g2 = std::clamp(g2, 0.0f, 255.0f);
            b2 = std::clamp(b2, 0.0f, 255.0f);
        }
        return mask ? maskPixel(weight) : mixedPixel(p, r2, g2, b2, weight);
    });
    return true;
}
