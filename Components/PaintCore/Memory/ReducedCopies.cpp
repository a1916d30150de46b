/*
 * Shrinks 8-bit images in three independent ways. makeReducedCopy checks a 4-channel source, lets
 * selectBoxFilter pick a block size, and fills a new image through one of the boxFilter wrappers,
 * which go to the kernel table in use. reduceImageInto instead follows the list from
 * planReduction, rendering each halving into a temporary image that becomes the source of the next
 * step; only the last step writes to the target. reduceGrey4x4 averages single-channel pixels
 * directly, without the kernel table.
 */
#include "Components/PaintCore/Memory/ReducedCopies.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "Components/PaintCore/Memory/RenderKernelsPrivate.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

namespace RenderKernelsScalar {

// The portable reference kernel. Each byte lane is summed over the block and divided by its 4^k
// pixels with a shift, so fractions are dropped: for k = 1, lane values 10, 11, 12 and 12 sum to
// 45, and 45 >> 2 gives 11.
void boxFilter(int k, const uint32_t* src, int32_t srcW, int32_t srcH, uint32_t* dst,
               int32_t dstW) {
    const int32_t block = 1 << k;
    const int32_t rows = srcH >> k, cols = srcW >> k;
    for (int32_t i = 0; i < rows; ++i) {
        // Offsets are widened to 64 bits before multiplying, so large images do not overflow a
        // 32-bit index.
        const uint32_t* top = src + int64_t(i) * block * srcW;
        for (int32_t j = 0; j < cols; ++j) {
            // The 65535 cap matches the 16-bit saturating lanes of the SSE2 variant. For k up to 4
            // it is not reached: 256 pixels of 255 sum to 65280.
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int32_t r = 0; r < block; ++r) {
                const uint32_t* p = top + int64_t(r) * srcW + int64_t(j) * block;
                for (int32_t c = 0; c < block; ++c)
                    for (int b = 0; b < 4; ++b)
                        sum[b] = std::min<uint32_t>(65535, sum[b] + ((p[c] >> (8 * b)) & 0xFF));
            }
            uint32_t out = 0;
            for (int b = 0; b < 4; ++b)
                out |= std::min<uint32_t>(255, sum[b] >> (2 * k)) << (8 * b);
            dst[int64_t(i) * dstW + j] = out;
        }
    }
}

} // namespace RenderKernelsScalar

// The thresholds are tested from the smallest up, so the first match is the strongest reduction
// that does not go below s. For example, 0.3 fails the 0.25 test and gets k = 1 with scale 0.5. A
// NaN fails every test and yields k = 0.
int selectBoxFilter(float s, float* actualScale) {
    int k = 0;
    float scale = 1.0f;
    if (s <= 0.0625f)
        k = 4, scale = 0.0625f;
    else if (s <= 0.125f)
        k = 3, scale = 0.125f;
    else if (s <= 0.25f)
        k = 2, scale = 0.25f;
    else if (s <= 0.5f)
        k = 1, scale = 0.5f;
    if (actualScale)
        *actualScale = scale;
    return k;
}

void boxFilter2(const uint32_t* src, int32_t srcW, int32_t srcH, uint32_t* dst, int32_t dstW) {
    renderKernels().boxFilter(1, src, srcW, srcH, dst, dstW);
}

void boxFilter4(const uint32_t* src, int32_t srcW, int32_t srcH, uint32_t* dst, int32_t dstW) {
    renderKernels().boxFilter(2, src, srcW, srcH, dst, dstW);
}

void boxFilter8(const uint32_t* src, int32_t srcW, int32_t srcH, uint32_t* dst, int32_t dstW) {
    renderKernels().boxFilter(3, src, srcW, srcH, dst, dstW);
}

void boxFilter16(const uint32_t* src, int32_t srcW, int32_t srcH, uint32_t* dst, int32_t dstW) {
    std::printf("Using ASM BoxFilter16 %d, %d, %d\n", srcW, srcH, dstW);
    renderKernels().boxFilter(4, src, srcW, srcH, dst, dstW);
}

namespace {

// The image as a memory image of bytes with its pixel buffer, or null.
ilDKMemoryImg* validDKImage(ilImage* image) {
    // The type check must come before the cast, and null has to be ruled out before either.
    if (!image || !image->isKindOf(&ilDKMemoryImg::typeNode))
        return nullptr;
    auto* dk = static_cast<ilDKMemoryImg*>(image);
    if (dk->validate() != 0 || !dk->getBuffer() || dk->dataType != DataType::UChar)
        return nullptr;
    return dk;
}

} // namespace

ilDKMemoryImg* makeReducedCopy(ilImage* source, float s) {
    // Written as a negated range so that a NaN scale is refused as well.
    if (!(s > 0.00001f && s < 1.0f))
        return nullptr;
    float actual = 1.0f;
    const int k = selectBoxFilter(s, &actual);
    // Scales between 0.5 and 1 pass the range check above but have no box filter, so they end
    // here.
    if (k == 0 || actual == 1.0f)
        return nullptr;
    ilImage* src = source;
    if (!src || !src->isKindOf(&ilMemoryImg::typeNode) || src->validate() != 0)
        return nullptr;
    auto* mem = static_cast<ilMemoryImg*>(src);
    // The filters read 4-channel words; anything else would be misread.
    if (!mem->getBuffer() || mem->channels != 4 || mem->dataType != DataType::UChar ||
        mem->order != DimensionOrder::Interleaved || mem->sizeZ != 1)
        return nullptr;
    const int32_t srcW = mem->sizeX, srcH = mem->sizeY;
    // The scale is an exact power of two, so truncation gives the same size as the kernel's srcW
    // >> k: 101 pixels at 0.5 become 50 both ways. That lets dstW serve as the row distance with
    // no gap between output rows.
    const int32_t dstW = int32_t(double(actual) * double(srcW));
    const int32_t dstH = int32_t(double(actual) * double(srcH));
    if ((srcW >> k) < 1 || (srcH >> k) < 1 || dstW < 1 || dstH < 1)
        return nullptr;
    auto* copy = new (std::nothrow)
        ilDKMemoryImg(ilSize(dstW, dstH, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    if (!copy)
        return nullptr;
    // No reference has been taken on the new image yet, so a failed one is deleted directly.
    if (copy->validate() != 0 || !copy->getBuffer()) {
        delete copy;
        return nullptr;
    }
    const auto* in = static_cast<const uint32_t*>(mem->getBuffer());
    auto* out = static_cast<uint32_t*>(copy->getBuffer());
    switch (k) {
    case 1:
        boxFilter2(in, srcW, srcH, out, dstW);
        break;
    case 2:
        boxFilter4(in, srcW, srcH, out, dstW);
        break;
    case 3:
        boxFilter8(in, srcW, srcH, out, dstW);
        break;
    // Only k = 4 arrives here, since 0 was refused earlier and selectBoxFilter answers nothing
    // above 4.
    default:
        boxFilter16(in, srcW, srcH, out, dstW);
        break;
    }
    return copy;
}

// For 1000 x 800 into 100 x 100 the steps are 500 x 400 (filter 1), 250 x 200 (filter 2), then the
// target. The next halving would be 125 x 100, and 100 is not above 100, so the loop stops; the
// last scale is min(0.4, 0.5) = 0.4. The list has at least that final step, which reduceImageInto
// relies on when it reads steps.back().
std::vector<ReductionStep> planReduction(int32_t srcW, int32_t srcH, int32_t targetW,
                                         int32_t targetH) {
    std::vector<ReductionStep> steps;
    int32_t w = srcW, h = srcH;
    int32_t filter = 1;
    while ((w >> 1) > targetW && (h >> 1) > targetH) {
        w >>= 1;
        h >>= 1;
        steps.push_back({w, h, filter, 0.5f});
        filter = 2; // every halving after the first is cubic
    }
    // The smaller ratio keeps the scaled picture within the target on both axes.
    const float s = std::min(float(targetW) / float(w), float(targetH) / float(h));
    steps.push_back({targetW, targetH, 1, s});
    return steps;
}

bool reduceImageInto(ilDKMemoryImg* source, ilImage* target) {
    if (!source || !validDKImage(source) || !target || !target->isKindOf(&ilMemoryImg::typeNode) ||
        target->validate() != 0)
        return false;
    auto* out = static_cast<ilMemoryImg*>(target);
    if (!out->getBuffer() || out->channels != source->channels ||
        out->dataType != DataType::UChar || (source->channels != 1 && source->channels != 4))
        return false;
    source->setMagFilter(1);
    source->setMinFilter(1);
    const std::vector<ReductionStep> steps =
        planReduction(source->sizeX, source->sizeY, out->sizeX, out->sizeY);
    // The caller's hold keeps the source alive; the halves are held here.
    ilDKMemoryImg* cur = source;
    ilImageRef held;
    // Covers all steps but the last. When no halving is planned the loop is skipped and the source
    // renders straight into the target.
    for (size_t n = 0; n + 1 < steps.size(); ++n) {
        const ReductionStep& step = steps[n];
        ilImageRef half(new (std::nothrow)
                            ilDKMemoryImg(ilSize(step.width, step.height, 1, cur->channels),
                                          DataType::UChar, DimensionOrder::Interleaved));
        auto* next = static_cast<ilDKMemoryImg*>(half.get());
        // Giving up here leaves the target's pixels untouched, though the source already has its
        // filters changed.
        if (!next || next->validate() != 0 || !next->getBuffer())
            return false;
        cur->resampleX.setScale(step.scale);
        cur->resampleY.setScale(step.scale);
        cur->zoomOnly = true;
        cur->resampleRectAtOffset(0, 0, float(cur->sizeX), float(cur->sizeY), next->getBuffer(),
                                  next->sizeX, next->sizeY);
        // The new half is the source of the following step, so it takes that step's filter, not
        // the current one.
        next->setMagFilter(steps[n + 1].filter);
        next->setMinFilter(steps[n + 1].filter);
        // Replacing the held reference must wait until the render above has finished, because cur
        // may be the half that was held until now.
        held = half;
        cur = next;
    }
    const ReductionStep& last = steps.back();
    cur->resampleX.setScale(last.scale);
    cur->resampleY.setScale(last.scale);
    cur->zoomOnly = true;
    cur->setMagFilter(last.filter);
    cur->setMinFilter(last.filter);
    cur->resampleRectAtOffset(0, 0, float(cur->sizeX), float(cur->sizeY), out->getBuffer(),
                              out->sizeX, out->sizeY);
    return true;
}

// The caller provides room for (sizeX >> 2) * (sizeY >> 2) bytes, written without row gaps.
// Columns and rows past the last whole block are ignored: a width of 10 gives 2 blocks. Sixteen
// samples sum to at most 4080, so the shifted result fits a byte.
void reduceGrey4x4(ilDKMemoryImg* image, uint8_t* out) {
    if (!out || !validDKImage(image) || image->channels != 1)
        return;
    const auto* px = static_cast<const uint8_t*>(image->getBuffer());
    const int32_t w = image->sizeX;
    for (int32_t i = 0; i < image->sizeY >> 2; ++i) {
        for (int32_t j = 0; j < w >> 2; ++j) {
            uint32_t sum = 0;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    sum += px[(int64_t(i) * 4 + r) * w + int64_t(j) * 4 + c];
            *out++ = uint8_t(sum >> 4);
        }
    }
}
