/*
 * Blends paint and mask values into pixels whose 16-bit channels are split over a high-byte and a
 * low-byte buffer, and gives blended pixels a saved alpha back. Each routine joins the bytes as H
 * * 256 + L, computes in unsigned 32-bit integers with truncating divisions, and splits the result
 * again in place. Blend weights are products of two bytes, at most 65025, so 65535 minus a weight
 * cannot go below zero.
 */
#include "Components/PaintCore/Pixel/Split16Primitives.h"

#include "Components/PaintCore/Pixel/PixelArithmetic.h"

#include <cstdint>

namespace Pixel {

namespace {

// The weight byte of paint mode 1 in the single-precision steps the mode has
// always used: t = (x * 0.9 + 0.1) * 0.25, a = truncate(t * 255 + 0.5), low 8
// bits.
uint32_t darkenWeightByte(float strength) {
    float t = strength * 0.8999999761581421f + 0.10000000149011612f;
    t = t * 0.25f;
    const float v = t * 255.0f + 0.5f;
    // Only the low byte counts; values outside int64 (absurd strengths) give 0
    // rather than an undefined conversion.
    if (!(v > -9.2e18f && v < 9.2e18f)) {
        return 0;
    }
    // Going through a signed type keeps negative values defined: strength -1 gives v = -50.5,
    // truncated to -50, and the low byte is 206.
    return static_cast<uint32_t>(static_cast<int64_t>(v)) & 0xff;
}

} // namespace

void darkenTowardColor16(uint32_t* target, uint32_t* low, const uint32_t* src, const uint8_t* mask,
                         float strength, int n, uint32_t /*dither*/) {
    const uint32_t a = darkenWeightByte(strength);
    int i = 0;
    while (i < n && mask[i] == 0) {
        ++i;
    }
    if (i >= n) {
        return;
    }
    // Read only once a covered pixel is found, so a span whose mask is all 0 never touches src.
    const uint32_t color = src[0];
    for (; i < n; ++i) {
        const uint32_t c = mask[i];
        if (c == 0) {
            continue;
        }
        const uint32_t h = target[i];
        const uint32_t l = low[i];
        const uint32_t alpha = (h >> 24) * 256 + (l >> 24);
        const uint32_t m = c * a;
        const uint32_t o = 65535 - m;
        uint32_t outH = 0;
        uint32_t outL = 0;
        for (int j = 0; j < 4; ++j) {
            const uint32_t v = channelOf(h, j) * 256 + channelOf(l, j);
            const uint32_t cj = channelOf(color, j);
            const uint32_t covered = cj * alpha;
            const uint32_t own = v * 256;
            // On an opaque pixel the second term is 0 and x is the smaller of the colour and the
            // pixel's own value; at alpha 0 the first term is 0 and x is the colour alone.
            const uint32_t x = ((covered < own ? covered : own) + (65535 - alpha) * cj) / 256;
            // m + o is 65535, so the sum fits 32 bits; dividing by 65536 turns equal x and v of
            // 32768 into 32767.
            const uint32_t result = (x * m + o * v) / 65536;
            outH |= ((result >> 8) & 0xff) << (8 * j);
            outL |= (result & 0xff) << (8 * j);
        }
        target[i] = outH;
        low[i] = outL;
    }
}

void mixMask8Split16(uint8_t* high, uint8_t* low, uint32_t value, const uint8_t* mask, int n,
                     uint32_t weight) {
    const uint32_t v8 = value & 0xff;
    const uint32_t k = weight & 0xff;
    for (int i = 0; i < n; ++i) {
        const uint32_t v = high[i] * 256u + low[i];
        const uint32_t w = mask[i] * k;
        const uint32_t q = (65535 - w) / 2;
        uint32_t r = v * q / 32768;
        // Value 255 adds the whole weight: with mask and weight 255, a pixel of 0 becomes 65025,
        // where 255 * w / 256 would give 64770.
        r += v8 == 255 ? w : v8 * w / 256;
        high[i] = static_cast<uint8_t>(r / 256);
        low[i] = static_cast<uint8_t>(r % 256);
    }
}

void reapplySavedAlpha(int x, int y, int width, int rows, int savedStride, int targetStride,
                       uint32_t* targetHigh, uint32_t* targetLow, const uint32_t* savedHigh,
                       const uint32_t* savedLow) {
    for (int i = 0; i < rows; ++i) {
        const intptr_t tRow = static_cast<intptr_t>(y + i) * targetStride + x;
        const intptr_t sRow = static_cast<intptr_t>(y + i) * savedStride + x;
        for (int k = 0; k < width; ++k) {
            const uint32_t th = targetHigh[tRow + k];
            const uint32_t tl = targetLow != nullptr ? targetLow[tRow + k] : 0;
            const uint32_t alpha = (th >> 24) * 256 + (tl >> 24);
            if (alpha == 0) {
                continue;
            }
            const uint32_t sh = savedHigh[sRow + k];
            const uint32_t sl = savedLow != nullptr ? savedLow[sRow + k] : 0;
            const uint32_t saved = (sh >> 24) * 256 + (sl >> 24);
            // A ratio with 16 fraction bits: saved 0x4000 over alpha 0x8000 gives 32768, so a
            // colour of 0x6000 becomes 0x3000. The test for alpha 0 above keeps this division
            // defined.
            const uint32_t r = saved * 65536u / alpha;
            uint32_t outH = sh & 0xff000000;
            uint32_t outL = sl & 0xff000000;
            for (int j = 0; j < 3; ++j) {
                const uint32_t v = channelOf(th, j) * 256 + channelOf(tl, j);
                // A 32-bit product: it fits for well-formed pixels (colour at most
                // alpha), the only ones the paint paths produce.
                const uint32_t result = r * v / 65536;
                outH |= ((result >> 8) & 0xff) << (8 * j);
                outL |= (result & 0xff) << (8 * j);
            }
            targetHigh[tRow + k] = outH;
            if (targetLow != nullptr) {
                targetLow[tRow + k] = outL;
            }
        }
    }
}

} // namespace Pixel
