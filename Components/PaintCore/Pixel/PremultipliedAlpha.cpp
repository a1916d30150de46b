/*
 * Judges whether a buffer of 32-bit pixels, alpha in the top byte, can be premultiplied colour,
 * and repairs it in place if not. The scan reduces the whole buffer to one verdict, and the repair
 * applies the matching conversion to every pixel, including those that passed. An empty buffer
 * counts as valid and is left alone.
 */
#include "Components/PaintCore/Pixel/PremultipliedAlpha.h"

namespace Pixel {

int scanPremultipliedAlpha(const uint32_t* pixels, int count) {
    int invalid = 0;
    int largestExcess = 0;
    uint32_t largestAlpha = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t a = p >> 24;
        if (a > largestAlpha)
            largestAlpha = a;
        uint32_t top = p & 0xffu;
        if (((p >> 8) & 0xffu) > top)
            top = (p >> 8) & 0xffu;
        if (((p >> 16) & 0xffu) > top)
            top = (p >> 16) & 0xffu;
        // A premultiplied channel cannot exceed its alpha: 0x80FF0000 has top 255 over alpha 128,
        // an excess of 127.
        if (top > a) {
            ++invalid;
            const int excess = static_cast<int>(top - a);
            if (excess > largestExcess)
                largestExcess = excess;
        }
    }
    if (invalid == 0)
        return PremultipliedValid;
    // Tested before alpha, so a buffer with zero alpha throughout and channels of at most 2 is
    // still a slight excess.
    if (largestExcess <= 2)
        return PremultipliedSlightExcess;
    return largestAlpha > 0 ? PremultipliedUnmultiplied : PremultipliedNoAlpha;
}

int repairPremultipliedAlpha(uint32_t* pixels, int count) {
    const int problem = scanPremultipliedAlpha(pixels, count);
    switch (problem) {
    case PremultipliedSlightExcess:
        raiseAlphaToMax(pixels, count);
        break;
    case PremultipliedUnmultiplied:
        premultiplyByAlpha(pixels, count);
        break;
    case PremultipliedNoAlpha:
        makeOpaque(pixels, count);
        break;
    default:
        break;
    }
    // The verdict from before the repair, not the state after it.
    return problem;
}

uint32_t premultiplyByAlpha(uint32_t p) {
    // Each step is rounded to float on purpose: the results must match the
    // pixels that files and undo records already hold.
    constexpr float kInv255 = 0.003921569f;
    const uint32_t alpha = p >> 24;
    const float a = static_cast<float>(alpha) * kInv255;
    uint32_t out = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const float c = static_cast<float>((p >> shift) & 0xffu) * kInv255;
        const float product = a * c;
        const float scaled = product * 255.0f;
        // The cast truncates: channel 99 at alpha 128 gives about 49.7 and is stored as 49.
        out |= (static_cast<uint32_t>(scaled) & 0xffu) << shift;
    }
    return out;
}

void makeOpaque(uint32_t* pixels, int count) {
    for (int i = 0; i < count; ++i)
        pixels[i] = makeOpaque(pixels[i]);
}

void raiseAlphaToMax(uint32_t* pixels, int count) {
    for (int i = 0; i < count; ++i)
        pixels[i] = raiseAlphaToMax(pixels[i]);
}

void premultiplyByAlpha(uint32_t* pixels, int count) {
    for (int i = 0; i < count; ++i)
        pixels[i] = premultiplyByAlpha(pixels[i]);
}

} // namespace Pixel
