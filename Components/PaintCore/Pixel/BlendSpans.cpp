/*
 * Forwards the blend and masked-mix calls to the kernel table that pixelKernels() returns; the
 * pixel arithmetic itself is done by the kernels. Row calls and rectangle calls end in the same
 * table entries, a row going in as a rectangle of height 1 with strides of 0. The table is fetched
 * anew on each call. Nothing is stored or checked here, so callers must pass counts and rows of at
 * least 1 and buffers that cover the whole area.
 */
#include "Components/PaintCore/Pixel/BlendSpans.h"

#include "Components/PaintCore/Pixel/PixelKernelTable.h"

namespace Pixel {

void overPixels(uint32_t* target, const uint32_t* source, int count) {
    // Strides of 0 work because a single row needs no step to a next one; with more rows, each
    // would land on the first.
    pixelKernels().overPixels(target, 0, source, 0, count, 1);
}
void overPixelsUniform(uint32_t* target, uint32_t color, int count) {
    pixelKernels().overPixelsUniform(target, 0, color, count, 1);
}
void multiplyPixels(uint32_t* target, const uint32_t* source, int count) {
    // Opaque white on opaque white gives (65025 + 255 + 255) >> 8 = 255, so white leaves white
    // unchanged.
    pixelKernels().multiplyPixels(target, 0, source, 0, count, 1);
}
void multiplyPixelsUniform(uint32_t* target, uint32_t color, int count) {
    pixelKernels().multiplyPixelsUniform(target, 0, color, count, 1);
}
void screenPixels(uint32_t* target, const uint32_t* source, int count) {
    // Screening 255 with 255 gives 510 - 254 = 256, which is why the rule needs its upper limit of
    // 255.
    pixelKernels().screenPixels(target, 0, source, 0, count, 1);
}
void screenPixelsUniform(uint32_t* target, uint32_t color, int count) {
    pixelKernels().screenPixelsUniform(target, 0, color, count, 1);
}
void maskedMixPixels(uint32_t* target, const uint32_t* source, const uint8_t* mask, int count,
                     uint32_t bias) {
    // A mask byte of 255 still keeps 1/256 of the target: source 255 on target 0 gives 65025 >> 8
    // = 254 with bias 0, and 255 with bias 255.
    pixelKernels().maskedMixPixels(target, 0, source, 0, mask, 0, count, 1, bias);
}
void maskedMixPixelsUniform(uint32_t* target, uint32_t color, const uint8_t* mask, int count,
                            uint32_t bias) {
    pixelKernels().maskedMixPixelsUniform(target, 0, color, mask, 0, count, 1, bias);
}

void overPixelsRect(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                    int width, int rows) {
    pixelKernels().overPixels(target, targetStride, source, sourceStride, width, rows);
}
void overPixelsUniformRect(uint32_t* target, int targetStride, uint32_t color, int width,
                           int rows) {
    pixelKernels().overPixelsUniform(target, targetStride, color, width, rows);
}
void multiplyPixelsRect(uint32_t* target, int targetStride, const uint32_t* source,
                        int sourceStride, int width, int rows) {
    pixelKernels().multiplyPixels(target, targetStride, source, sourceStride, width, rows);
}
void multiplyPixelsUniformRect(uint32_t* target, int targetStride, uint32_t color, int width,
                               int rows) {
    pixelKernels().multiplyPixelsUniform(target, targetStride, color, width, rows);
}
void screenPixelsRect(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                      int width, int rows) {
    pixelKernels().screenPixels(target, targetStride, source, sourceStride, width, rows);
}
void screenPixelsUniformRect(uint32_t* target, int targetStride, uint32_t color, int width,
                             int rows) {
    pixelKernels().screenPixelsUniform(target, targetStride, color, width, rows);
}
void maskedMixPixelsRect(uint32_t* target, int targetStride, const uint32_t* source,
                         int sourceStride, const uint8_t* mask, int maskStride, int width, int rows,
                         uint32_t bias) {
    pixelKernels().maskedMixPixels(target, targetStride, source, sourceStride, mask, maskStride,
                                   width, rows, bias);
}
void maskedMixPixelsUniformRect(uint32_t* target, int targetStride, uint32_t color,
                                const uint8_t* mask, int maskStride, int width, int rows,
                                uint32_t bias) {
    pixelKernels().maskedMixPixelsUniform(target, targetStride, color, mask, maskStride, width,
                                          rows, bias);
}

void overScaledPixelsRect(uint32_t* target, int targetStride, const uint32_t* source,
                          int sourceStride, uint32_t k, int width, int rows) {
    // k scales the source alpha together with the colours, so more of the target shows through.
    // With s_j and A(s) both 200 and k = 128, both become 100; a target channel of 200 then gives
    // 100 + ((200 * 156) >> 8) = 221.
    pixelKernels().overScaledPixels(target, targetStride, source, sourceStride, k, width, rows);
}
void multiplyScaledPixelsRect(uint32_t* target, int targetStride, const uint32_t* source,
                              int sourceStride, uint32_t k, int width, int rows) {
    pixelKernels().multiplyScaledPixels(target, targetStride, source, sourceStride, k, width,
                                        rows);
}
void screenScaledPixelsRect(uint32_t* target, int targetStride, const uint32_t* source,
                            int sourceStride, uint32_t k, int width, int rows) {
    pixelKernels().screenScaledPixels(target, targetStride, source, sourceStride, k, width, rows);
}

} // namespace Pixel
