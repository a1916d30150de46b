/*
 * Converts single colours between RGB and hue, chroma and luma, and runs of packed pixels to grey
 * bytes. The two colour functions are a pair: a grey leaves the first with hue -1, which the
 * second reads back as no hue.
 */
#include "Components/PaintCore/Memory/ColorConversions.h"

#include <algorithm>
#include <cmath>

#include "Components/PaintCore/Memory/HsvConversion.h"

void rgbToHueChromaLuma(float r, float g, float b, float& hue, float& chroma, float& luma) {
    luma = 0.587f * g + 0.299f * r + 0.114f * b;
    const float largest = std::max(r, std::max(g, b));
    const float smallest = std::min(r, std::min(g, b));
    if (largest == smallest) {
        chroma = 0.0f;
        hue = -1.0f;
        return;
    }
    chroma = largest - smallest;
    float h;
    if (largest == r)
        h = (g - b) / chroma;
    else if (largest == g)
        h = (b - r) / chroma + 2.0f;
    else
        h = (r - g) / chroma + 4.0f;
    h = h / 6.0f;
    // Negative only when red is largest and blue exceeds green: (1, 0, 0.5) gives -0.5 / 6,
    // wrapped to 0.9167, so hue 330.
    if (h < 0.0f)
        h += 1.0f;
    hue = h * 360.0f;
}

void hueChromaLumaToRgb(float hue, float chroma, float luma, float& r, float& g, float& b) {
    // The mark for a grey is matched exactly, so a hue of 359 degrees must not be passed as -1.
    if (std::fabs(chroma) <= 1e-6f || hue == -1.0f) {
        r = g = b = luma;
        return;
    }
    const float hh = wrapHueDegrees(hue) / 360.0f * 6.0f;
    // A hue just below 360 may round up to the end of the last sextant.
    const int sextant = std::min(int(hh), 5);
    const float f = hh - float(sextant);
    const float d = f - 1.0f;

    // The luma weight of the component that rises or falls in this sextant;
    // the chroma is limited so that no component leaves [0, 1].
    float k;
    // k is the luma of the pure hue, with smallest component 0 and largest 1. It stays within
    // 0.114 to 0.886, so neither division below meets zero.
    switch (sextant) {
    case 0:
        k = 0.299f + 0.587f * f;
        break;
    case 1:
        k = 0.587f - 0.299f * d;
        break;
    case 2:
        k = 0.587f + 0.114f * f;
        break;
    case 3:
        k = 0.114f - 0.587f * d;
        break;
    case 4:
        k = 0.114f + 0.299f * f;
        break;
    default:
        k = 0.299f - 0.114f * d;
        break;
    }
    // The smallest component will be luma - k c and the largest luma + (1 - k) c; the tighter
    // bound applies. Hue 0 at luma 0.5 has k = 0.299, so c is at most 0.5 / 0.701 = 0.713.
    const float limit = luma < k ? luma / k : (1.0f - luma) / (1.0f - k);
    const float c = std::min(chroma, limit);
    switch (sextant) {
    case 0:
        b = luma - k * c;
        g = b + f * c;
        r = b + c;
        break;
    case 1:
        b = luma - k * c;
        g = b + c;
        r = b - d * c;
        break;
    case 2:
        r = luma - k * c;
        b = r + f * c;
        g = r + c;
        break;
    case 3:
        r = luma - k * c;
        b = r + c;
        g = r - d * c;
        break;
    case 4:
        g = luma - k * c;
        b = g + c;
        r = g + f * c;
        break;
    default:
        g = luma - k * c;
        b = g - d * c;
        r = g + c;
        break;
    }
}

void packedToGrey(const uint32_t* pixels, uint8_t* grey, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        if (p == 0xffffffffu) {
            grey[i] = 255;
            continue;
        }
        const uint32_t b0 = p & 0xff, b1 = (p >> 8) & 0xff, b2 = (p >> 16) & 0xff;
        // The weights add up to 256, so the sum fits a byte.
        grey[i] = uint8_t(((b2 * 28) >> 8) + ((b1 * 151) >> 8) + ((b0 * 77) >> 8));
    }
}
