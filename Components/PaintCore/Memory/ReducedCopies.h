#pragma once

#include <cstdint>
#include <vector>

class ilImage;
class ilDKMemoryImg;

/// Smaller pictures of images of 8-bit pixels, for thumbnails and previews:
/// power-of-two box reductions of 4-channel pixels, a step-by-step
/// reduction of a memory image into any smaller image, and a 4 x 4 average
/// of 1-channel masks. A 4-channel pixel is four independent bytes here;
/// alpha is averaged like the colours, which keeps premultiplied pixels
/// premultiplied.
/// Threads: the UI thread, or the worker while the UI thread waits.

/// The box filter for a requested scale: the smallest of 1/2, 1/4, 1/8 and
/// 1/16 that is not below s. Answers the block's log2 (1 to 4) and its
/// scale, or 0 with scale 1 for s above 0.5 (no reduction).
int selectBoxFilter(float s, float* actualScale);

/// Reduce srcW x srcH pixels by blocks of B = 2^k pixels square: (srcW >> k)
/// pixels per output row, (srcH >> k) rows, each the floor of its block's
/// average per byte lane; output rows are dstW pixels apart. Columns and
/// rows beyond the last whole block are ignored.
void boxFilter2(const uint32_t* src, int32_t srcW, int32_t srcH, uint32_t* dst, int32_t dstW);
void boxFilter4(const uint32_t* src, int32_t srcW, int32_t srcH, uint32_t* dst, int32_t dstW);
void boxFilter8(const uint32_t* src, int32_t srcW, int32_t srcH, uint32_t* dst, int32_t dstW);
/// Also prints "Using ASM BoxFilter16 %d, %d, %d\n" (srcW, srcH, dstW).
void boxFilter16(const uint32_t* src, int32_t srcW, int32_t srcH, uint32_t* dst, int32_t dstW);

/// A new 4-channel memory image reduced from source by the box filter of s
/// (0.00001 < s <= 0.5), reference count 0. Null for any other scale, for a
/// source that is not a 4-channel memory image of bytes, for a source
/// smaller than one block, and when memory runs out.
ilDKMemoryImg* makeReducedCopy(ilImage* source, float s);

/// One step of reduceImageInto: a render of the current image at `scale`
/// with `filter` (1 bilinear, 2 cubic) into an image of width x height.
struct ReductionStep {
    int32_t width;
    int32_t height;
    int32_t filter;
    float scale;
};

/// The steps that take srcW x srcH to fit targetW x targetH: halvings while
/// both halves stay above the target (the first bilinear, the others
/// cubic), then one bilinear step at min(targetW / w, targetH / h) into the
/// target's size.
std::vector<ReductionStep> planReduction(int32_t srcW, int32_t srcH, int32_t targetW,
                                         int32_t targetH);

/// Renders the whole source into the target's pixels along planReduction.
/// The source keeps filters 1 and 1 and the zoom of its step; the first
/// step renders under the source's whole placement (offset, angle). False,
/// writing nothing, when the target is not a memory image with a buffer of
/// the source's channel count or either image fails validation.
bool reduceImageInto(ilDKMemoryImg* source, ilImage* target);

/// Averages a 1-channel image of bytes over 4 x 4 blocks into out: (x size
/// / 4) x (y size / 4) bytes, block row after block row. Nothing for other
/// images.
void reduceGrey4x4(ilDKMemoryImg* image, uint8_t* out);
