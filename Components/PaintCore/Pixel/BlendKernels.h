#pragma once

#include <cstdint>

namespace Pixel {

/// The eight general blend kernels of the paint engine: a 32-bit or an 8-bit
/// target, times a 32-bit or an 8-bit source, times two forms.
///
/// - The rectangle form (`blendRect...`) blends a rectangle of the target with
///   an equally large rectangle of the source, pixel by pixel.
/// - The mapped form (`blendMapped...`) picks the source pixel of every target
///   pixel through a column map and a row map; a scaled copy walks the source
///   page by page through it.
///
/// The blend dispatcher hands a rectangle to the kernel of its pixel sizes
/// whenever none of its fast span routines serves the request; the kernels
/// are the general path, so they handle every supported factor pair, with or
/// without a coverage mask, with a one-value or a per-pixel source and under
/// any channel-write mask.
///
/// Conventions shared by all eight:
/// - Factor codes follow the OpenGL blend factors (see `BlendFactor`); the
///   source factor weighs the source pixel, the destination factor the target
///   pixel, and the two products are added with saturation. "Source alpha"
///   is the coverage m of the pixel: the mask byte when a coverage mask is
///   given, otherwise the source pixel's alpha (an 8-bit source sample S
///   stands for the black pixel of alpha S, that is S << 24; a 32-bit source
///   blended into an 8-bit target gives up everything but its alpha).
///   "Target alpha" is the target pixel's alpha before the blend (an 8-bit
///   target byte is its own alpha).
/// - Products divide by 256 with floor; only the pair (SRC_ALPHA,
///   ONE_MINUS_SRC_ALPHA) rounds with the ordered dither of `PixelDitherState`
///   and marks it used. Every kernel first stores the current dither value
///   into slot 3 of its bias tables, also when it changes no pixel.
/// - Strides and offsets count pixels of their own buffer (bytes for masks
///   and 8-bit images). A source stride below 1 means one source pixel,
///   source[0], for the whole rectangle; such a call never has a coverage
///   mask (a mask passed with it is ignored).
/// - `writeMask` is the channel-write mask: 0xffffffff writes whole pixels;
///   any other value writes a result r into a pixel d as
///   (d AND NOT writeMask) OR (r AND writeMask). An 8-bit target has one
///   channel, governed by bits 24-31: unless they are all set, the call
///   changes nothing at all (not even the bias tables or the walk positions).
/// - A pixel that its case leaves untouched is not written.
/// - A pair with a code outside the six known ones changes no pixel; such a
///   pair must be refused where the blend function is set
///   (isSupportedBlendPair).
///
/// Nothing is validated: callers pass clipped rectangles and buffers large
/// enough for them. Source and target may be the same pixels but must not
/// overlap otherwise (the vector paths read several pixels ahead). Threads: any thread, one at a
/// time (the dither state is process-wide and unguarded). The (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) and
/// (ONE, ONE_MINUS_SRC_ALPHA) cases of the 32-bit kernels with a full write
/// mask run on the instruction set chosen by the pixel kernel table.

/// Blend factor codes, in the numbering of the OpenGL blend factors.
enum BlendFactor : int {
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendSrcAlpha = 6,
    kBlendOneMinusSrcAlpha = 7,
    kBlendDstAlpha = 8,
    kBlendOneMinusDstAlpha = 9,
};

/// The blend function: how the source and the target pixel are weighed.
/// (ONE, ZERO) replaces, (ONE, ONE_MINUS_SRC_ALPHA) is the premultiplied
/// "over" of all layer compositing.
struct BlendFactorPair {
    int srcFactor = kBlendOne;
    int dstFactor = kBlendZero;
};

/// True for the six factor codes the kernels know.
constexpr bool isSupportedBlendFactor(int code) {
    return code == kBlendZero || code == kBlendOne || code == kBlendSrcAlpha ||
           code == kBlendOneMinusSrcAlpha || code == kBlendDstAlpha ||
           code == kBlendOneMinusDstAlpha;
}

/// True when both codes are known. Setting a blend function must refuse any
/// other pair, so that no kernel is ever asked to blend with it.
constexpr bool isSupportedBlendPair(int srcFactor, int dstFactor) {
    return isSupportedBlendFactor(srcFactor) && isSupportedBlendFactor(dstFactor);
}
constexpr bool isSupportedBlendPair(BlendFactorPair pair) {
    return isSupportedBlendPair(pair.srcFactor, pair.dstFactor);
}

// Rectangle form. For row r (0..rows-1) and column i (0..width-1) the pixels
// are target[(y + r) * targetStride + x + i],
// source[(sourceY + r) * sourceStride + sourceX + i] and
// mask[(maskY + r) * maskStride + maskX + i]. A null mask means none. A width
// or row count of 0 or less changes no pixel.

void blendRect32x32(BlendFactorPair pair, int x, int y, int width, int rows, uint32_t* target,
                    int targetStride, uint32_t writeMask, const uint32_t* source, int sourceStride,
                    int sourceX, int sourceY, const uint8_t* mask, int maskStride, int maskX,
                    int maskY);
void blendRect32x8(BlendFactorPair pair, int x, int y, int width, int rows, uint32_t* target,
                   int targetStride, uint32_t writeMask, const uint8_t* source, int sourceStride,
                   int sourceX, int sourceY, const uint8_t* mask, int maskStride, int maskX,
                   int maskY);
void blendRect8x32(BlendFactorPair pair, int x, int y, int width, int rows, uint8_t* target,
                   int targetStride, uint32_t writeMask, const uint32_t* source, int sourceStride,
                   int sourceX, int sourceY, const uint8_t* mask, int maskStride, int maskX,
                   int maskY);
void blendRect8x8(BlendFactorPair pair, int x, int y, int width, int rows, uint8_t* target,
                  int targetStride, uint32_t writeMask, const uint8_t* source, int sourceStride,
                  int sourceX, int sourceY, const uint8_t* mask, int maskStride, int maskX,
                  int maskY);

// Mapped form. *colPos and *rowPos give the first target column and row; the
// kernel blends rows from *rowPos on while rowMap[row] < sourceRows and, in
// each, columns from *colPos on while colMap[col] < sourceStride (the source
// page's width). Target pixel (c, r) is target[r * targetStride + c], its
// source source[rowMap[r] * sourceStride + colMap[c]] and its mask byte
// mask[(maskY + rowMap[r]) * maskStride + maskX + colMap[c]]: the mask is laid
// out like the source. On return *rowPos is the first row not done and
// *colPos the first column not done (both unchanged when no row ran), so the
// caller continues with the next source page from there. The source is
// always per pixel; with a stride below 1 no pixel changes.

void blendMapped32x32(BlendFactorPair pair, int* colPos, int* rowPos, int lastCol, int lastRow,
                      uint32_t* target, int targetStride, uint32_t writeMask,
                      const uint32_t* source, int sourceStride, int sourceRows, const int* colMap,
                      const int* rowMap, const uint8_t* mask, int maskStride, int maskX, int maskY);
void blendMapped32x8(BlendFactorPair pair, int* colPos, int* rowPos, int lastCol, int lastRow,
                     uint32_t* target, int targetStride, uint32_t writeMask, const uint8_t* source,
                     int sourceStride, int sourceRows, const int* colMap, const int* rowMap,
                     const uint8_t* mask, int maskStride, int maskX, int maskY);
void blendMapped8x32(BlendFactorPair pair, int* colPos, int* rowPos, int lastCol, int lastRow,
                     uint8_t* target, int targetStride, uint32_t writeMask, const uint32_t* source,
                     int sourceStride, int sourceRows, const int* colMap, const int* rowMap,
                     const uint8_t* mask, int maskStride, int maskX, int maskY);
void blendMapped8x8(BlendFactorPair pair, int* colPos, int* rowPos, int lastCol, int lastRow,
                    uint8_t* target, int targetStride, uint32_t writeMask, const uint8_t* source,
                    int sourceStride, int sourceRows, const int* colMap, const int* rowMap,
                    const uint8_t* mask, int maskStride, int maskX, int maskY);

} // namespace Pixel
