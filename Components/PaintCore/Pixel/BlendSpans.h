#pragma once

#include <cstdint>

namespace Pixel {

/// The hot span routines of the blend dispatcher: premultiplied "over", the
/// Multiply and Screen layer blend modes, and the coverage-masked colour mix
/// that paints brush stamps. Each has a one-row form (the span routine
/// proper, `count` pixels from the given addresses) and a rectangle form (one
/// call for `rows` rows, each pointer advanced by its stride in its own units:
/// pixels, or bytes for masks). The Uniform members take one source value for
/// every pixel; their partners a source row.
///
/// Per channel j of every target pixel t, with s the source pixel, m the mask
/// byte and A(p) the alpha of p (products on full values, each shift
/// truncating):
/// - over:       min(255, s_j + ((t_j * (256 - A(s))) >> 8))
/// - multiply:   min(255, (t_j*s_j + s_j*(256 - A(t)) + t_j*(256 - A(s))) >> 8)
/// - screen:     min(255, t_j + s_j - ((s_j * t_j) >> 8))
/// - masked mix: (t_j * (256 - m) + s_j * m + b) >> 8, b = bias AND 0xff (the
///               dispatcher passes the dither value)
///
/// Every pixel is rewritten; no pixel depends on another. Counts and rows are
/// at least 1. The rectangle forms run on the instruction set of the pixel
/// kernel table and give the same bits on every one of them.
/// Threads: any; no state.

void overPixels(uint32_t* target, const uint32_t* source, int count);
void overPixelsUniform(uint32_t* target, uint32_t color, int count);
void multiplyPixels(uint32_t* target, const uint32_t* source, int count);
void multiplyPixelsUniform(uint32_t* target, uint32_t color, int count);
void screenPixels(uint32_t* target, const uint32_t* source, int count);
void screenPixelsUniform(uint32_t* target, uint32_t color, int count);
void maskedMixPixels(uint32_t* target, const uint32_t* source, const uint8_t* mask, int count,
                     uint32_t bias);
void maskedMixPixelsUniform(uint32_t* target, uint32_t color, const uint8_t* mask, int count,
                            uint32_t bias);

void overPixelsRect(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                    int width, int rows);
void overPixelsUniformRect(uint32_t* target, int targetStride, uint32_t color, int width, int rows);
void multiplyPixelsRect(uint32_t* target, int targetStride, const uint32_t* source,
                        int sourceStride, int width, int rows);
void multiplyPixelsUniformRect(uint32_t* target, int targetStride, uint32_t color, int width,
                               int rows);
void screenPixelsRect(uint32_t* target, int targetStride, const uint32_t* source, int sourceStride,
                      int width, int rows);
void screenPixelsUniformRect(uint32_t* target, int targetStride, uint32_t color, int width,
                             int rows);
void maskedMixPixelsRect(uint32_t* target, int targetStride, const uint32_t* source,
                         int sourceStride, const uint8_t* mask, int maskStride, int width, int rows,
                         uint32_t bias);
void maskedMixPixelsUniformRect(uint32_t* target, int targetStride, uint32_t color,
                                const uint8_t* mask, int maskStride, int width, int rows,
                                uint32_t bias);

/// over, multiply and screen of a source whose every channel is first
/// scaled by the byte k: s_j becomes (s_j * k) >> 8 (a translucent layer at
/// opacity byte k). The same bits as modulatePixelsUniform(k * 0x01010101)
/// on a copy of the source rows, then the rectangle form above.
void overScaledPixelsRect(uint32_t* target, int targetStride, const uint32_t* source,
                          int sourceStride, uint32_t k, int width, int rows);
void multiplyScaledPixelsRect(uint32_t* target, int targetStride, const uint32_t* source,
                              int sourceStride, uint32_t k, int width, int rows);
void screenScaledPixelsRect(uint32_t* target, int targetStride, const uint32_t* source,
                            int sourceStride, uint32_t k, int width, int rows);

} // namespace Pixel
