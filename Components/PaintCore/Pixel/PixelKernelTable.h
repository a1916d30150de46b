#pragma once

#include <cstdint>

namespace Pixel {

/// The instruction-set variants of the hot pixel routines, and the switch
/// that chooses among them.
///
/// Each variant is one table of function pointers over rectangles (one call
/// per rectangle, with row strides, never one per pixel). The variants are
/// "scalar" (portable C++, the reference), "sse2" (the x86-64 baseline),
/// "sse41" and "avx2". All give the same results bit for bit; only their speed
/// differs. The best variant the processor supports is chosen once, at the
/// first use; the environment variable KT_PIXEL_ISA (one of the names
/// above, or "auto") pins another one at that moment, and pinPixelKernels()
/// pins one at run time (tests use it to run every variant). The choice is the
/// one of the pixel primitives (PixelDispatch.h): pinning either pins both.
///
/// Every routine takes the pixel pointer of its first row and the stride of
/// each buffer in its own units (pixels, or bytes for masks). A width or a
/// row count below 1 writes nothing, in every variant. All pixels are 32-bit words, alpha in bits
/// 24-31. Threads: the table pointer may be read from any thread; pin from one thread while no
/// blend runs.
struct PixelKernelTable {
    const char* name;

    // The (ONE, ONE_MINUS_SRC_ALPHA) case of the 32-bit kernels:
    // addSaturatePacked(s, scalePacked(d, 256 - m, 0)), the pixel left
    // untouched where m = 0; m is the mask byte, or the source alpha when
    // mask is null.
    void (*kernelOver)(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                       const uint8_t* mask, int maskStride, int width, int rows);
    // The (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) case of the 32-bit kernels:
    // mixPacked(s, m, d, 256 - m, bias), untouched where m = 0.
    void (*kernelMix)(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                      const uint8_t* mask, int maskStride, int width, int rows, uint32_t bias);
    // The same with one colour c for every pixel (m = its alpha, not 0).
    void (*kernelMixUniform)(uint32_t* target, int targetStride, uint32_t color, int width,
                             int rows, uint32_t bias);

    // Span routines of the blend dispatcher (see BlendSpans.h for the rules).
    void (*overPixels)(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                       int width, int rows);
    void (*overPixelsUniform)(uint32_t* target, int targetStride, uint32_t color, int width,
                              int rows);
    void (*multiplyPixels)(uint32_t* target, int targetStride, const uint32_t* source,
                           int sourceStride, int width, int rows);
    void (*multiplyPixelsUniform)(uint32_t* target, int targetStride, uint32_t color, int width,
                                  int rows);
    void (*screenPixels)(uint32_t* target, int targetStride, const uint32_t* source,
                         int sourceStride, int width, int rows);
    void (*screenPixelsUniform)(uint32_t* target, int targetStride, uint32_t color, int width,
                                int rows);
    void (*maskedMixPixels)(uint32_t* target, int targetStride, const uint32_t* source,
                            int sourceStride, const uint8_t* mask, int maskStride, int width,
                            int rows, uint32_t bias);
    void (*maskedMixPixelsUniform)(uint32_t* target, int targetStride, uint32_t color,
                                   const uint8_t* mask, int maskStride, int width, int rows,
                                   uint32_t bias);

    // over, multiply and screen with each source channel first scaled by
    // the byte k, (s_j * k) >> 8 (a translucent layer's opacity): the same
    // bits as modulatePixelsUniform on a copy of the source, then the span
    // routine, without that copy.
    void (*overScaledPixels)(uint32_t* target, int targetStride, const uint32_t* source,
                             int sourceStride, uint32_t k, int width, int rows);
    void (*multiplyScaledPixels)(uint32_t* target, int targetStride, const uint32_t* source,
                                 int sourceStride, uint32_t k, int width, int rows);
    void (*screenScaledPixels)(uint32_t* target, int targetStride, const uint32_t* source,
                               int sourceStride, uint32_t k, int width, int rows);

    // How many rectangles this variant has blended (every entry above counts
    // one per call): proof for tests that the variant really ran.
    uint64_t (*callCount)();
};

/// The active table. The first call chooses it.
const PixelKernelTable& pixelKernels();

/// Pins the named variant ("scalar", "sse2", "sse41", "avx2"; "auto" for the
/// best one the processor supports). Answers false, and keeps the active
/// table, for an unknown name or a variant the processor lacks.
bool pinPixelKernels(const char* variant);

/// Back to the variant chosen at start-up (the environment's pin, if any,
/// else the best one).
void unpinPixelKernels();

/// The table of a variant, or null for an unknown name or one the processor
/// lacks. For tests and benchmarks that compare variants directly.
const PixelKernelTable* findPixelKernels(const char* variant);

/// The variant names in order of preference, worst first ("scalar" ...
/// "avx2"), and whether this processor can run each.
int pixelKernelVariantCount();
const char* pixelKernelVariantName(int index);
bool pixelKernelVariantSupported(const char* variant);

} // namespace Pixel
