/*
 * Converts colours by choosing a formula from the largest channel, or from the part of the hue
 * circle on the way back. The two converters to a hue model each write a file-level hue for
 * coloured input and read it for greys, so their results depend on earlier calls; the converters
 * back keep no state.
 */
#include "Components/Base/Utility/ktColorConversion.h"

#include <cmath>

namespace {

constexpr float caseTolerance = 1e-6f;

// The hues given to greys: the last hue each converter computed for a colour
// that had one.
float lastHSVHue = 0.0f;
float lastHSLHue = 0.0f;

bool same(float a, float b) {
    return std::fabs(a - b) <= caseTolerance;
}

float max3(float a, float b, float c) {
    float m = a;
    if (b > m)
        m = b;
    if (c > m)
        m = c;
    return m;
}

float min3(float a, float b, float c) {
    float m = a;
    if (b < m)
        m = b;
    if (c < m)
        m = c;
    return m;
}

} // namespace

ktLinear::Point3f colorToHSV(const ktColor& color) {
    const float r = color.red;
    const float g = color.green;
    const float b = color.blue;
    const float max = max3(r, g, b);
    const float min = min3(r, g, b);
    const float value = max;
    const float d = max - min;
    const float saturation = max > 0.0f ? d / max : 0.0f;
    // Greys leave here before the divisions by d, and leave the remembered hue unchanged.
    if (same(d, 0.0f))
        return ktLinear::Point3f(lastHSVHue, saturation, value);

    const float rd = (max - r) / d;
    const float gd = (max - g) / d;
    const float bd = (max - b) / d;
    float hue;
    // Hue is counted in sixths of the circle from red. For (1, 0.5, 0) red is max and blue is min,
    // so hue is 1 - 0.5 = 0.5, or 30 degrees. Pure red takes the other branch and gives 5 + 1 = 6,
    // which wraps to 0 below.
    if (same(r, max))
        hue = same(g, min) ? 5.0f + bd : 1.0f - gd;
    else if (same(g, max))
        hue = same(b, min) ? 1.0f + rd : 3.0f - bd;
    else
        hue = same(r, min) ? 3.0f + gd : 5.0f - rd;
    if (same(hue, 6.0f))
        hue = 0.0f;
    hue = hue * 60.0f;
    lastHSVHue = hue;
    return ktLinear::Point3f(hue, saturation, value);
}

ktColor colorFromHSV(const ktLinear::Point3f& hsv) {
    float hue = hsv.x;
    const float s = hsv.y;
    const float v = hsv.z;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    if (same(s, 0.0f)) {
        r = v;
        g = v;
        b = v;
    } else {
        if (same(hue, 360.0f))
            hue = 0.0f;
        const float h = hue * 0.016666668f;
        // Only a sector 0..5 gives a colour; a hue too large (or NaN) to
        // truncate to an int is outside every sector too.
        const bool inRange = h > -2147483648.0f && h < 2147483648.0f;
        const int i = inRange ? static_cast<int>(h) : -1;
        const float f = h - static_cast<float>(i);
        // p is the lowest channel; q falls and t rises across the sector. Hue 90 with s and v 1
        // gives i = 1 and f = 0.5, so q = 0.5 and the colour is (0.5, 1, 0).
        const float p = (1.0f - s) * v;
        const float q = (1.0f - s * f) * v;
        const float t = (1.0f - s * (1.0f - f)) * v;
        const auto rgb = [&](float cr, float cg, float cb) {
            r = cr;
            g = cg;
            b = cb;
        };
        switch (i) {
        case 0:
            rgb(v, t, p);
            break;
        case 1:
            rgb(q, v, p);
            break;
        case 2:
            rgb(p, v, t);
            break;
        case 3:
            rgb(p, q, v);
            break;
        case 4:
            rgb(t, p, v);
            break;
        case 5:
            rgb(v, p, q);
            break;
        default:
            break; // outside every sector: black
        }
    }
    return ktColor(r, g, b, 1.0f);
}

ktLinear::Point3f colorToHSL(const ktLinear::Point3f& rgb) {
    const float r = rgb.x;
    const float g = rgb.y;
    const float b = rgb.z;
    const float max = max3(r, g, b);
    const float min = min3(r, g, b);
    const float lightness = (max + min) * 0.5f;
    const float d = max - min;
    if (same(d, 0.0f))
        return ktLinear::Point3f(lastHSLHue, 0.0f, lightness);

    // The divisor is the largest spread possible at this lightness, which keeps saturation within
    // 0..1 for channels in that range.
    const float saturation = lightness < 0.500001f ? d / (max + min) : d / (2.0f - max - min);
    const float rd = (d * 0.5f + (max - r) / 6.0f) / d;
    const float gd = (d * 0.5f + (max - g) / 6.0f) / d;
    const float bd = (d * 0.5f + (max - b) / 6.0f) / d;
    float hue;
    if (same(r, max))
        hue = bd - gd;
    else if (same(g, max))
        hue = rd + 0.33333334f - bd;
    else
        hue = gd + 0.6666667f - rd;
    // Magenta (1, 0, 1) gives 0.5 - 0.6667 = -0.1667, wrapped to 0.8333 or 300 degrees. Pure red
    // gives 0, becomes 1 and is brought back to 0 by the second test, so both must run.
    if (hue < 0.000001f)
        hue += 1.0f;
    if (hue > 0.999999f)
        hue -= 1.0f;
    hue = hue * 360.0f;
    lastHSLHue = hue;
    return ktLinear::Point3f(hue, saturation, lightness);
}

float hslHueToChannel(float m1, float m2, float x) {
    if (x < 0.000001f)
        x = x + 1.0f;
    else if (x > 0.999999f)
        x = x - 1.0f;
    // Over one turn the channel climbs from m1 to m2 in the first sixth, stays at m2 up to a half,
    // falls back by two thirds and then rests at m1.
    const float x6 = 6.0f * x;
    if (x6 < 1.000001f)
        return m1 + (m2 - m1) * x6;
    if (2.0f * x < 1.000001f)
        return m2;
    if (3.0f * x < 2.000001f)
        return m1 + (m2 - m1) * (0.6666667f - x) * 6.0f;
    return m1;
}

ktLinear::Point3f hslToRgbTriple(const ktLinear::Point3f& hsl) {
    const float hue = hsl.x;
    const float s = hsl.y;
    const float l = hsl.z;
    if (same(s, 0.0f) || same(hue, -1.0f))
        return ktLinear::Point3f(l, l, l);
    // m2 is the highest channel and m1 the lowest, with mean l. Hue 30, s 1, l 0.5 gives m2 = 1
    // and m1 = 0; the channels at 0.4167, 0.0833 and -0.25 become 1, 0.5 and 0.
    const float m2 = l < 0.500001f ? l * (1.0f + s) : l + s - l * s;
    const float m1 = 2.0f * l - m2;
    const float x = hue / 360.0f;
    return ktLinear::Point3f(hslHueToChannel(m1, m2, x + 0.33333334f), hslHueToChannel(m1, m2, x),
                             hslHueToChannel(m1, m2, x - 0.33333334f));
}

void resetColorConversionHues() {
    lastHSVHue = 0.0f;
    lastHSLHue = 0.0f;
}
