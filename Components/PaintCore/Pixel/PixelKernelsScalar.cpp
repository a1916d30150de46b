// Portable reference of the pixel kernel table: plain C++ on the packed
// arithmetic, written to read like the per-channel rules. Every other variant
// is tested against this one.

#include "Components/PaintCore/Pixel/PixelKernelVariantsPrivate.h"

#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/PaintCore/Pixel/PixelCallCounterPrivate.h"

#include <cstddef>

namespace Pixel {

namespace {

// Blends rectangles of packed 32-bit pixels one pixel at a time and publishes the routines as one
// constant table. A table routine counts its call, then steps through rows by stride and through
// pixels by index, handing each pixel to packed helpers or to a function that works channel by
// channel. The span templates take that pixel function as a template argument, so over, multiply
// and screen share the same loops. The call counter is the only state kept between calls.
struct ScalarKernelCalls;
using Calls = CallCounter<ScalarKernelCalls>;

// Runs before any early return or loop, so an empty rectangle or a fully transparent colour still
// counts as one call.
void noteCall() {
    Calls::note();
}

// Applies f(t_j, s_j) -> new channel to each of the four channels.
template <class F> uint32_t perChannel(uint32_t t, uint32_t s, F f) {
    uint32_t r = 0;
    // Alpha, at j = 3, goes through f like the colours. The mask stops a result above 255 from
    // spilling into the next channel but wraps it, so f must clamp where saturation is wanted.
    for (int j = 0; j < 4; ++j)
        r |= (f(channelOf(t, j), channelOf(s, j)) & 0xffu) << (8 * j);
    return r;
}

uint32_t minByte(uint32_t v) {
    return v > 255 ? 255 : v;
}

void kernelOver(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                const uint8_t* mask, int maskStride, int width, int rows) {
    noteCall();
    for (int r = 0; r < rows; ++r) {
        // Widened before multiplying, so that row times stride cannot overflow int in a large
        // buffer.
        uint32_t* t = target + std::ptrdiff_t(r) * targetStride;
        const uint32_t* s = source + std::ptrdiff_t(r) * sourceStride;
        const uint8_t* m = mask ? mask + std::ptrdiff_t(r) * maskStride : nullptr;
        for (int i = 0; i < width; ++i) {
            const uint32_t k = m ? m[i] : alphaOf(s[i]);
            // The skip matters: at k = 0 the source would still be added in full, because the mask
            // weights only the target and never the source.
            if (k != 0)
                t[i] = addSaturatePacked(s[i], scalePacked(t[i], 256 - int(k), 0));
        }
    }
}

void kernelMix(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
               const uint8_t* mask, int maskStride, int width, int rows, uint32_t bias) {
    noteCall();
    for (int r = 0; r < rows; ++r) {
        uint32_t* t = target + std::ptrdiff_t(r) * targetStride;
        const uint32_t* s = source + std::ptrdiff_t(r) * sourceStride;
        const uint8_t* m = mask ? mask + std::ptrdiff_t(r) * maskStride : nullptr;
        for (int i = 0; i < width; ++i) {
            const int k = int(m ? m[i] : alphaOf(s[i]));
            // The weights add up to 256. The bias is passed on whole here, while maskedMixPixels
            // keeps only its low byte.
            if (k != 0)
                t[i] = mixPacked(s[i], k, t[i], 256 - k, bias);
        }
    }
}

void kernelMixUniform(uint32_t* target, int targetStride, uint32_t color, int width, int rows,
                      uint32_t bias) {
    noteCall();
    const int k = int(alphaOf(color));
    if (k == 0)
        return;
    for (int r = 0; r < rows; ++r) {
        uint32_t* t = target + std::ptrdiff_t(r) * targetStride;
        for (int i = 0; i < width; ++i)
            t[i] = mixPacked(color, k, t[i], 256 - k, bias);
    }
}

// Unlike kernelOver, there is no skip at alpha 0: colour bits in such a source are still added.
uint32_t over(uint32_t t, uint32_t s) {
    return addSaturatePacked(s, scalePacked(t, 256 - int(alphaOf(s)), 0));
}

uint32_t multiply(uint32_t t, uint32_t s) {
    const uint32_t ia = 256 - alphaOf(t);
    const uint32_t isa = 256 - alphaOf(s);
    return perChannel(t, s, [&](uint32_t tc, uint32_t sc) {
        // Two opaque pixels with channels 200 and 100 give (20000 + 100 + 200) >> 8 = 79. Channels
        // of 255 under zero alphas reach 764, hence the clamp.
        return minByte((tc * sc + sc * ia + tc * isa) >> 8);
    });
}

// The clamp is needed at the top: 255 + 255 - 254 = 256, which perChannel would otherwise wrap to
// 0.
uint32_t screen(uint32_t t, uint32_t s) {
    return perChannel(t, s,
                      [](uint32_t tc, uint32_t sc) { return minByte(tc + sc - ((sc * tc) >> 8)); });
}

// With b at most 255, m = 0 returns the target unchanged and the largest sum, 65535, shifts to
// 255, so neither a skip nor a clamp is needed.
uint32_t maskedMix(uint32_t t, uint32_t s, uint32_t m, uint32_t b) {
    return perChannel(t, s,
                      [&](uint32_t tc, uint32_t sc) { return (tc * (256 - m) + sc * m + b) >> 8; });
}

template <uint32_t (*Op)(uint32_t, uint32_t)>
void spanRows(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
              int width, int rows) {
    noteCall();
    for (int r = 0; r < rows; ++r) {
        uint32_t* t = target + std::ptrdiff_t(r) * targetStride;
        const uint32_t* s = source + std::ptrdiff_t(r) * sourceStride;
        for (int i = 0; i < width; ++i)
            t[i] = Op(t[i], s[i]);
    }
}

template <uint32_t (*Op)(uint32_t, uint32_t)>
void spanRowsUniform(uint32_t* target, int targetStride, uint32_t color, int width, int rows) {
    noteCall();
    for (int r = 0; r < rows; ++r) {
        uint32_t* t = target + std::ptrdiff_t(r) * targetStride;
        for (int i = 0; i < width; ++i)
            t[i] = Op(t[i], color);
    }
}

// Each channel (s_j * k) >> 8 first, as modulatePixelsUniform scales it.
template <uint32_t (*Op)(uint32_t, uint32_t)>
void spanRowsScaled(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                    uint32_t k, int width, int rows) {
    noteCall();
    // Only the low byte counts, so 256 acts as 0. Even 255 darkens slightly: (255 * 255) >> 8 =
    // 254.
    const uint32_t kb = k & 0xffu;
    for (int r = 0; r < rows; ++r) {
        uint32_t* t = target + std::ptrdiff_t(r) * targetStride;
        const uint32_t* s = source + std::ptrdiff_t(r) * sourceStride;
        for (int i = 0; i < width; ++i) {
            // Alpha is scaled too, so Op weights the target by the reduced alpha. The second
            // argument is an ignored filler.
            const uint32_t scaled =
                perChannel(s[i], 0, [kb](uint32_t sc, uint32_t) { return (sc * kb) >> 8; });
            t[i] = Op(t[i], scaled);
        }
    }
}

void maskedMixPixels(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                     const uint8_t* mask, int maskStride, int width, int rows, uint32_t bias) {
    noteCall();
    const uint32_t b = bias & 0xffu;
    for (int r = 0; r < rows; ++r) {
        uint32_t* t = target + std::ptrdiff_t(r) * targetStride;
        const uint32_t* s = source + std::ptrdiff_t(r) * sourceStride;
        // The mask is required here; there is no fall back to the source alpha as in kernelMix.
        const uint8_t* m = mask + std::ptrdiff_t(r) * maskStride;
        for (int i = 0; i < width; ++i)
            t[i] = maskedMix(t[i], s[i], m[i], b);
    }
}

void maskedMixPixelsUniform(uint32_t* target, int targetStride, uint32_t color, const uint8_t* mask,
                            int maskStride, int width, int rows, uint32_t bias) {
    noteCall();
    const uint32_t b = bias & 0xffu;
    for (int r = 0; r < rows; ++r) {
        uint32_t* t = target + std::ptrdiff_t(r) * targetStride;
        const uint8_t* m = mask + std::ptrdiff_t(r) * maskStride;
        for (int i = 0; i < width; ++i)
            t[i] = maskedMix(t[i], color, m[i], b);
    }
}

} // namespace

// Entries match the fields of PixelKernelTable by position. Several neighbours share a signature,
// so swapping multiply and screen would still compile.
const PixelKernelTable pixelKernelsScalar = {
    "scalar",           kernelOver,
    kernelMix,          kernelMixUniform,
    spanRows<over>,     spanRowsUniform<over>,
    spanRows<multiply>, spanRowsUniform<multiply>,
    spanRows<screen>,   spanRowsUniform<screen>,
    maskedMixPixels,    maskedMixPixelsUniform,
    spanRowsScaled<over>, spanRowsScaled<multiply>,
    spanRowsScaled<screen>,
    Calls::count,
};

} // namespace Pixel
