/*
 * Converts colours between RGB and HSV or HSL by finding which sixth of the hue circle they lie
 * in. Each conversion from RGB stores the hue of a coloured input in a per-thread variable and
 * reads it back for a grey, so its result can depend on earlier calls on that thread. The HSV and
 * HSL pairs keep separate variables. The conversions back to RGB do not touch them.
 */
#include "Components/PaintCore/Memory/HsvConversion.h"

#include <algorithm>
#include <cmath>

namespace {
thread_local float lastHue = 0.0f;
thread_local float lastHslHueValue = 0.0f;
} // namespace

float lastHsvHue() {
    return lastHue;
}

void setLastHsvHue(float hue) {
    lastHue = hue;
}

void rgbToHsv(float r, float g, float b, float& h, float& s, float& v) {
    const float largest = std::max(r, std::max(g, b));
    const float smallest = std::min(r, std::min(g, b));
    const float delta = largest - smallest;
    s = largest > 0.0f ? delta / largest : 0.0f;
    v = largest;
    // Leaves before the division by delta and before lastHue is written, so a grey does not
    // replace the remembered hue.
    if (delta == 0.0f) {
        h = lastHue;
        return;
    }
    // Distances of each channel from the largest, in units of the spread;
    // which sextant of the hexcone the colour lies in follows from which
    // channels are the largest and the smallest.
    const float w = 1.0f / delta;
    const float cr = (largest - r) * w;
    const float cg = (largest - g) * w;
    const float cb = (largest - b) * w;
    float sextant;
    // For (1, 0.5, 0) red is largest and blue smallest, cg is 0.5, and the sextant 1 - 0.5 = 0.5
    // gives 30 degrees.
    if (largest == r)
        sextant = smallest == g ? 5.0f + cb : 1.0f - cg;
    else if (largest == g)
        sextant = smallest == b ? 1.0f + cr : 3.0f - cb;
    else
        sextant = smallest == r ? 3.0f + cg : 5.0f - cr;
    // Pure red gets here: green counts as the smallest and cb is 1, so 5 + 1 = 6, which is hue 0
    // again.
    if (sextant == 6.0f)
        sextant = 0.0f;
    h = sextant * 60.0f;
    lastHue = h;
}

void hsvToRgb(float& h, float& s, float& v, float& r, float& g, float& b) {
    // The hue plays no part in a grey, so h is left as it came, even when out of range.
    if (s == 0.0f) {
        r = g = b = v;
        return;
    }
    if (h == 360.0f)
        h = 0.0f;
    if (s > 1.0f)
        s = 1.0f;
    // The wrapped hue stays local; the caller's h is not changed by it.
    const float hue = wrapHueDegrees(h);
    const float hf = hue * 0.016666668f;
    float fi = std::floor(hf);
    // Just below 360 the product can round up to 6: that is still the last
    // sextant.
    if (fi > 5.0f)
        fi = 5.0f;
    // Where fi was held at 5 for a product of 6, f is 1 and q equals p, which gives the same
    // colour as hue 0.
    const float f = hf - fi;
    const float p = (1.0f - s) * v;
    const float q = v * (1.0f - f * s);
    const float t = (1.0f - (1.0f - f) * s) * v;
    // Hue 90 with s = v = 1 gives hf of about 1.5, so sextant 1 with f and q about 0.5: (0.5, 1,
    // 0).
    switch (int(fi)) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
}

float wrapHueDegrees(float hue) {
    if (!std::isfinite(hue))
        return 0.0f;
    if (hue >= 0.0f && hue < 360.0f)
        return hue;
    // fmod keeps the sign of the hue: -390 becomes -30, and adding 360 makes it 330.
    float wrapped = std::fmod(hue, 360.0f);
    if (wrapped < 0.0f)
        wrapped += 360.0f;
    // fmod of a tiny negative hue plus 360 can round to 360 itself.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

float lastHslHue() {
    return lastHslHueValue;
}

void setLastHslHue(float hue) {
    lastHslHueValue = hue;
}

void rgbToHsl(float r, float g, float b, float& h, float& s, float& l) {
    // The saturation formulas below, with their limits 0.5 and 2, hold only for channels as
    // fractions of 1.
    r *= 1.0f / 255.0f;
    g *= 1.0f / 255.0f;
    b *= 1.0f / 255.0f;
    const float largest = std::max(r >= g ? r : g, b);
    const float smallest = std::min(r <= g ? r : g, b);
    const float half = (largest + smallest) / 2.0f;
    if (largest == smallest) {
        s = 0.0f;
        h = lastHslHueValue;
    } else {
        const float d = largest - smallest;
        s = half <= 0.5f ? d / (largest + smallest) : d / (2.0f - largest - smallest);
        float sextant;
        if (r == largest)
            sextant = (g - b) / d;
        else if (g == largest)
            sextant = (b - r) / d + 2.0f;
        else
            sextant = (r - g) / d + 4.0f;
        sextant *= 0.16666667f;
        // Red largest with more blue than green gives a negative value: (255, 0, 255) yields -1,
        // then about -0.167, then 0.833, which is hue 300.
        if (sextant < 0.0f)
            sextant += 1.0f;
        h = sextant * 360.0f;
        lastHslHueValue = h;
    }
    l = half * 255.0f;
}

void hslToRgb(float h, float s, float l, float& r, float& g, float& b) {
    if (s == 0.0f) {
        r = g = b = l;
        return;
    }
    const float lf = l * (1.0f / 255.0f);
    const float hf = h * 0.0027777778f;
    // v is the largest channel and m below the smallest, so the rest works as in HSV, with v * sv
    // as the spread between them.
    const float v = lf <= 0.5f ? lf * (1.0f + s) : lf + s - lf * s;
    // Black leaves here, since the saturation below divides by v.
    if (v <= 0.0f) {
        r = g = b = 0.0f;
        return;
    }
    const float m = 2.0f * lf - v;
    const float sv = (v - m) / v;
    const float hs = hf * 6.0f;
    // Callers pass hues in 0..360; anything else (a NaN included) is read in
    // the first sextant rather than converted with an undefined integer.
    const int sextant = hs >= 0.0f && hs < 1.0e6f ? int(hs) : 0;
    const float f = hs - float(sextant);
    const float vsf = v * sv * f;
    const float mid1 = m + vsf;
    const float mid2 = v - vsf;
    // f was taken against the unreduced sextant, so hues past the full circle still work: 390
    // gives 6.5, read as sextant 0 with f = 0.5, like hue 30.
    switch (sextant % 6) {
    case 0:
        r = v, g = mid1, b = m;
        break;
    case 1:
        r = mid2, g = v, b = m;
        break;
    case 2:
        r = m, g = v, b = mid1;
        break;
    case 3:
        r = m, g = mid2, b = v;
        break;
    case 4:
        r = mid1, g = m, b = v;
        break;
    default:
        r = v, g = m, b = mid2;
        break;
    }
    r *= 255.0f;
    g *= 255.0f;
    b *= 255.0f;
}
