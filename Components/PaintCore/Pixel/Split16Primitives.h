#pragma once

#include <cstdint>

/// Span routines over split 16-bit pixels: paint paths that keep 16 bits per
/// channel hold the high byte of every channel in the target image and the low
/// byte in a second image of the same geometry (the low-byte plane; for the
/// software paint operations, the stroke image). Channel j of a pixel has the
/// value V = H * 256 + L; writing V stores V / 256 in the target and V modulo
/// 256 in the low-byte plane. Packed pixels as in PixelPrimitives.h; all
/// arithmetic is unsigned 32-bit with floor divisions.
///
/// The routines check nothing: spans hold n pixels (n of 0 or less writes
/// nothing) and rectangles lie inside both images.
/// Threads: no state; calls on different buffers may run at once.
namespace Pixel {

/// Paint mode 1 (darkening colour deposit) without SSE. The colour is the
/// first source pixel (the others are not read). Each covered pixel moves
/// toward the colour laid over it with a darkening rule, by
/// (mask * weight) / 65536 per call, the weight byte coming from strength
/// (6, 35 and 64 for 0, 0.5 and 1). Pixels with mask 0 are left alone.
/// dither is not used.
void darkenTowardColor16(uint32_t* target, uint32_t* low, const uint32_t* src, const uint8_t* mask,
                         float strength, int n, uint32_t dither);

/// One-byte 16-bit values mixed toward value (low byte) with the weight
/// mask * weight. Every pixel is recomputed, also where the mask is 0: there
/// the value drifts down by a fraction of a unit (0x8000 becomes 0x7FFF), a
/// property that stored documents depend on.
void mixMask8Split16(uint8_t* high, uint8_t* low, uint32_t value, const uint8_t* mask, int n,
                     uint32_t weight);

/// Preserve transparency: every pixel of the rectangle (x, y, width, rows)
/// of the target planes gets the 16-bit alpha of the saved planes and its
/// colour rescaled by saved alpha / target alpha, so that its straight colour
/// stays as blended. Target pixels with alpha 0 are left alone. Target pixel
/// (x + k, y + i) is at (y + i) * targetStride + x + k, the saved one at
/// (y + i) * savedStride + x + k. An absent low plane (null) reads as low
/// bytes of 0; low bytes computed for an absent target low plane are dropped.
void reapplySavedAlpha(int x, int y, int width, int rows, int savedStride, int targetStride,
                       uint32_t* targetHigh, uint32_t* targetLow, const uint32_t* savedHigh,
                       const uint32_t* savedLow);

} // namespace Pixel
