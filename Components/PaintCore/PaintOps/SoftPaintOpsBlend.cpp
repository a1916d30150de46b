// The blend dispatcher of SoftPaintOps: every rectangle or scaled piece of a
// rectangle copy goes to a fast span routine where the request is a frequent
// one, and to the blend kernel of its pixel sizes otherwise.

#include "Components/PaintCore/PaintOps/SoftPaintOps.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"
#include "Components/PaintCore/Pixel/BlendKernels.h"
#include "Components/PaintCore/Pixel/BlendSpans.h"
#include "Components/PaintCore/Pixel/MappedRows.h"
#include "Components/PaintCore/Pixel/PaintSpans.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/PaintCore/Pixel/PixelPrimitives.h"
#include "Components/PaintCore/Pixel/Split16Primitives.h"
#include "Components/PaintCore/Pixel/TileFill.h"

namespace {

// The dispatcher chooses its routines by comparing the two blend factors as a pair. The pairs
// tested within one helper exclude each other, so the order of those tests does not change which
// one matches.
bool isPair(int src, int dst, int a, int b) {
    return src == a && dst == b;
}

// Row r of a buffer laid out from (x, y) with stride elements per row.
template <class T> T* rowAt(T* base, int stride, int x, int y, int r) {
    // Offsets count elements of T, not bytes. The row number is widened to ptrdiff_t before the
    // multiplication, so a tall page with a long stride does not overflow int. With stride 100, x
    // 5, y 2 and r 3 the result is base + 505.
    return base + (std::ptrdiff_t(y) + r) * stride + x;
}

// A source row, or the one value for a stride of 0.
template <class T> T* sourceRowAt(T* base, int stride, int x, int y, int r) {
    return stride == 0 ? base : rowAt(base, stride, x, y, r);
}

// The byte of a stroke opacity: opacity * 255 + 0.5 truncated, low byte.
uint8_t opacityByte(float opacity) {
    // Adding 0.5 before the truncation rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128,
    // and 1.0 gives 255.5, which truncates to 255.
    const float v = opacity * 255.0f + 0.5f;
    // Converting a float outside the int range is undefined, so such values answer 0. The test is
    // written as a negated range check because comparisons with NaN are false, which sends NaN
    // here too.
    if (!(v > -2147483520.0f && v < 2147483520.0f))
        return 0;
    // The low byte is taken without clamping, so an opacity above 1 wraps around: 1.01 becomes 258
    // and then 2. Callers have to keep the opacity within 0..1 for a meaningful result.
    return uint8_t(int32_t(v) & 0xff);
}

// The builtin query reads processor data that __builtin_cpu_init fills in. Calling the init first
// keeps the answer valid even if a blend runs before the static constructors have.
bool cpuHasSse() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse");
}

// The clearing goes row by row because the rectangle is usually narrower than the page: one memset
// over the whole span would also wipe the pixels between the end of one row and the start of the
// next.
void clearRows32(uint32_t* targetPixels, int stride, int x, int y, int width, int rows) {
    for (int r = 0; r < rows; ++r)
        std::memset(rowAt(targetPixels, stride, x, y, r), 0, std::size_t(width) * 4);
}

void fillRows8(uint8_t* targetPixels, int stride, int x, int y, int width, int rows,
               uint8_t value) {
    for (int r = 0; r < rows; ++r)
        std::memset(rowAt(targetPixels, stride, x, y, r), value, std::size_t(width));
}

// The layer blend of the mode over the rectangle, a uniform source for a
// stride of 0. False when nothing was blended (a transparent uniform source
// in normal mode, or an unknown mode).
bool blendLayerModeRect(int mode, int x, int y, int width, int rows, uint32_t* targetPixels,
                        int targetStride, const uint32_t* source, int sourceStride, int sourceX,
                        int sourceY) {
    // The Rect routines take this first pixel and step through the rows themselves by the stride.
    // The modes that have just a span routine compute the address of each row in a loop instead.
    uint32_t* t0 = rowAt(targetPixels, targetStride, x, y, 0);
    if (sourceStride == 0) {
        const uint32_t c = source[0];
        switch (mode) {
        case 0:
            // A colour of 0 leaves the target as it is in normal mode. Answering false also tells
            // blendLayerMode to skip the colour modulation, so the rectangle stays wholly
            // untouched. The test is on the full pixel, not on its alpha alone.
            if (c == 0)
                return false;
            // An opaque colour hides the target completely, so the blend reduces to a fill and the
            // target need not be mixed in.
            if (Pixel::alphaOf(c) == 255) {
                for (int r = 0; r < rows; ++r)
                    Pixel::fillPixelsForBlend(rowAt(targetPixels, targetStride, x, y, r), c, width);
            } else {
                Pixel::overPixelsUniformRect(t0, targetStride, c, width, rows);
            }
            break;
        // From here on a colour of 0 gets no shortcut: the blend runs and the function answers
        // true, so the modulation that follows is applied as well.
        case 1:
            Pixel::multiplyPixelsUniformRect(t0, targetStride, c, width, rows);
            break;
        case 2:
            for (int r = 0; r < rows; ++r)
                Pixel::addBlendColor(rowAt(targetPixels, targetStride, x, y, r), c, width);
            break;
        case 3:
            Pixel::screenPixelsUniformRect(t0, targetStride, c, width, rows);
            break;
        case 4:
            for (int r = 0; r < rows; ++r)
                Pixel::overlayBlendColor(rowAt(targetPixels, targetStride, x, y, r), c, width);
            break;
        default:
            // An unknown mode leaves the target untouched and, through the false answer,
            // unmodulated.
            return false;
        }
    } else {
        // With a source page the pixels are not examined beforehand, so a known mode answers true
        // even if the source rectangle is entirely transparent.
        const uint32_t* s0 = rowAt(source, sourceStride, sourceX, sourceY, 0);
        switch (mode) {
        case 0:
            Pixel::overPixelsRect(t0, targetStride, s0, sourceStride, width, rows);
            break;
        case 1:
            Pixel::multiplyPixelsRect(t0, targetStride, s0, sourceStride, width, rows);
            break;
        case 2:
            for (int r = 0; r < rows; ++r)
                Pixel::addBlendSpan(rowAt(targetPixels, targetStride, x, y, r),
                                    rowAt(source, sourceStride, sourceX, sourceY, r), width);
            break;
        case 3:
            Pixel::screenPixelsRect(t0, targetStride, s0, sourceStride, width, rows);
            break;
        case 4:
            for (int r = 0; r < rows; ++r)
                Pixel::overlayBlendSpan(rowAt(targetPixels, targetStride, x, y, r),
                                        rowAt(source, sourceStride, sourceX, sourceY, r), width);
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

// Applies the inherited packedColor and packedColor2 to target pixels that are already blended. It
// works in place, so it must run after the blend and just once for a rectangle; a second call
// would modulate the result of the first.
void SoftPaintOps::modulateRows(int x, int y, int width, int rows, uint32_t* targetPixels,
                                int targetStride) {
    Pixel::scaleOffsetRect(x, y, width, rows, targetPixels, targetStride, packedColor,
                           packedColor2);
}

// The buffer is addressed in source coordinates, because it accompanies the source colour pixel by
// pixel. The result points to the buffer's origin, not to the rectangle: the caller still has to
// add x and y, using the buffer's own width as the stride.
uint32_t* SoftPaintOps::stampBufferCovering(int x, int y, int width, int rows) {
    // The cast answers null both for no buffer and for an image of another kind, so either case
    // ends as not covered.
    ilMemoryImg* buffer = dynamic_cast<ilMemoryImg*>(stampBuffer.get());
    if (!buffer || buffer->validate() != 0)
        return nullptr;
    // The rectangle may touch the far edge but not cross it. In a buffer 100 wide, x 90 with width
    // 10 is accepted, and x 90 with width 11 is refused. Four channels are required because the
    // pixels are handed out as 32-bit words.
    if (x < 0 || y < 0 || x + width > buffer->sizeX || y + rows > buffer->sizeY ||
        buffer->channels != 4)
        return nullptr;
    return static_cast<uint32_t*>(buffer->getBuffer());
}

// The buffer grows but does not shrink here, and each dimension grows by itself: a 64 x 32 buffer
// asked for 40 x 50 becomes 64 x 50. Old contents are not carried over, since the buffer is
// emptied in either case. Pointers from stampBufferCovering must not be kept across this call,
// which may replace the image.
void SoftPaintOps::resetStampBuffer(int width, int height) {
    ilMemoryImg* buffer = dynamic_cast<ilMemoryImg*>(stampBuffer.get());
    // An invalid buffer, one with another channel count or one without memory counts as absent. It
    // is then replaced, and its size does not enter the new dimensions.
    if (buffer && (buffer->validate() != 0 || buffer->channels != 4 || !buffer->getBuffer()))
        buffer = nullptr;
    if (!buffer || width > buffer->sizeX || height > buffer->sizeY) {
        const int w = std::max(buffer ? buffer->sizeX : 0, width);
        const int h = std::max(buffer ? buffer->sizeY : 0, height);
        ilImageRef grown(new (std::nothrow) ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::Char,
                                                          DimensionOrder::Interleaved));
        buffer = dynamic_cast<ilMemoryImg*>(grown.get());
        // The new image becomes the stamp buffer once it is known to be usable. On failure the
        // member keeps what it had, and stampBufferCovering goes on checking each rectangle
        // against that.
        if (!buffer || buffer->validate() != 0 || !buffer->getBuffer())
            return;
        stampBuffer = grown;
    }
    // The whole buffer is cleared, not just the requested width and height, so no carried colour
    // remains outside them. The sizes are widened first so that the byte count is not computed in
    // int.
    std::memset(buffer->getBuffer(), 0,
                std::size_t(buffer->sizeX) * std::size_t(buffer->sizeY) * 4);
}

// Runs paint modes 1 to 4 on one rectangle between a beginSnapshot and endSnapshot pair, which
// restores the alpha when transparency is preserved. The target and stroke pages share one index
// and stride, the mask has its own, and modes 2 to 4 also need the stamp buffer at the source's
// coordinates. The source is writable because the spans of modes 2 to 4 receive it as such.
void SoftPaintOps::blendPaintMode(int mode, int x, int y, int width, int rows,
                                  uint32_t* targetPixels, int targetStride, uint32_t* source,
                                  int sourceStride, int sourceX, int sourceY, const uint8_t* mask,
                                  int maskStride, int maskX, int maskY, uint32_t* strokePixels) {
    beginSnapshot(x, y, width, rows, targetPixels, strokePixels, targetStride, 4);
    // One dither value is drawn per rectangle, before the coverage test. Moving this inside the
    // test would change how many values are drawn and so which value later blends receive.
    const int d = Pixel::takeDitherValue();
    // Without coverage there is nothing to deposit; the walk hands the parts
    // outside the source's data without a mask.
    if (mask && strokePixels) {
        if (mode == 1) {
            for (int r = 0; r < rows; ++r) {
                uint32_t* t = rowAt(targetPixels, targetStride, x, y, r);
                // The stroke page has no stride or origin of its own: its pixel lies at the same
                // index as the target pixel it belongs to.
                uint32_t* a = rowAt(strokePixels, targetStride, x, y, r);
                const uint32_t* s = sourceRowAt(source, sourceStride, sourceX, sourceY, r);
                const uint8_t* m = rowAt(mask, maskStride, maskX, maskY, r);
                // Both routines get the same rows and strength, but the dither value goes to the
                // integer one alone. Any value of sseAvailable other than 1 selects the integer
                // path; blendRect has replaced the initial -1 before control arrives here.
                if (sseAvailable == 1)
                    Pixel::paintMode1Span(t, a, s, m, modeParam1, width);
                else
                    Pixel::darkenTowardColor16(t, a, s, m, modeParam1, width, uint32_t(d));
            }
        } else if (uint32_t* carriedLow = stampBufferCovering(sourceX, sourceY, width, rows)) {
            // Modes 2 to 4 get here only if the stamp buffer covers the source rectangle;
            // otherwise no pixel is blended. The rate is derived from modeParam2 once for the
            // whole rectangle, and mode 4 has its own conversion.
            const int k =
                mode == 4 ? Pixel::paintMode4Rate(modeParam2) : Pixel::paintMode23Rate(modeParam2);
            // The buffer can be wider than the source page, because resetStampBuffer keeps the
            // larger size. Stepping it by the source's stride would therefore drift from row to
            // row.
            const int bufferWidth = stampBuffer->sizeX;
            // One carried colour for the whole rectangle: each row works on a
            // copy of it.
            std::vector<uint32_t> uniform;
            // Sized once, outside the row loop, and left empty when a source page supplies the
            // rows, so that case allocates nothing.
            if (sourceStride == 0)
                uniform.resize(std::size_t(width));
            for (int r = 0; r < rows; ++r) {
                uint32_t* t = rowAt(targetPixels, targetStride, x, y, r);
                uint32_t* a = rowAt(strokePixels, targetStride, x, y, r);
                uint32_t* s = rowAt(source, sourceStride, sourceX, sourceY, r);
                if (sourceStride == 0) {
                    // Refilled for each row because the span gets this memory as writable. Without
                    // the refill, a change made in one row could become the starting colour of the
                    // next.
                    std::fill(uniform.begin(), uniform.end(), source[0]);
                    s = uniform.data();
                }
                // The low bytes are taken at the same source coordinates as the colour in s, so
                // that the two parts of one carried colour stay together. This holds for the
                // uniform colour too, which still uses sourceX and sourceY here.
                uint32_t* b = rowAt(carriedLow, bufferWidth, sourceX, sourceY, r);
                const uint8_t* m = rowAt(mask, maskStride, maskX, maskY, r);
                if (mode == 4)
                    Pixel::paintMode4Span(t, a, s, b, m, k, width);
                else
                    Pixel::paintMode23Span(t, a, s, b, m, k, width);
            }
        }
    }
    // The arguments must match those of beginSnapshot, since the saved rows are looked up by the
    // same rectangle and stride. The call also frees the copies, so the function has no exit
    // between the two.
    endSnapshot(x, y, width, rows, targetPixels, strokePixels, targetStride, 4);
}

// Mixes colour into the target by the mask in one of three ways: a colour per source pixel, a
// single colour limited by the stamp's pending opacity, or a single colour alone. The snapshot
// pair encloses all three. The colour modulation is not applied on this path.
void SoftPaintOps::blendMaskedColour(int x, int y, int width, int rows, uint32_t* targetPixels,
                                     int targetStride, const uint32_t* source, int sourceStride,
                                     int sourceX, int sourceY, const uint8_t* mask, int maskStride,
                                     int maskX, int maskY, uint32_t* strokePixels) {
    beginSnapshot(x, y, width, rows, targetPixels, strokePixels, targetStride, 4);
    const int d = Pixel::takeDitherValue();
    // Repeats the dither byte in each of the four channels: 0x12 becomes 0x12121212. This relies
    // on the value fitting into a byte, as a larger one would carry into the neighbouring channel.
    const uint32_t bias = uint32_t(d) * 0x01010101u;
    // A source page is read pixel by pixel only while stampSourceIsConstant is 0. When that is
    // set, the page is treated as one colour although it has a stride.
    if (sourceStride != 0 && stampSourceIsConstant == 0) {
        Pixel::maskedMixPixelsRect(rowAt(targetPixels, targetStride, x, y, 0), targetStride,
                                   rowAt(source, sourceStride, sourceX, sourceY, 0), sourceStride,
                                   rowAt(mask, maskStride, maskX, maskY, 0), maskStride, width,
                                   rows, bias);
    } else {
        // The single colour is the first element of the source, whatever sourceX and sourceY say.
        const uint32_t c = source[0];
        // The opacity variant also needs the stroke page, so without one the plain mask mix is
        // used even if the stamp has an opacity pending. The stroke page is tested first, and the
        // stamp is asked only when there is one.
        if (strokePixels && stampHasPendingOpacity(stamp)) {
            const uint8_t k = opacityByte(stampPendingOpacity(stamp));
            for (int r = 0; r < rows; ++r)
                Pixel::strokeOpacityMix(rowAt(targetPixels, targetStride, x, y, r),
                                        rowAt(strokePixels, targetStride, x, y, r), c,
                                        rowAt(mask, maskStride, maskX, maskY, r), width, k,
                                        uint8_t(d));
        } else {
            Pixel::maskedMixPixelsUniformRect(
                rowAt(targetPixels, targetStride, x, y, 0), targetStride, c,
                rowAt(mask, maskStride, maskX, maskY, 0), maskStride, width, rows, bias);
        }
    }
    endSnapshot(x, y, width, rows, targetPixels, strokePixels, targetStride, 4);
}

bool SoftPaintOps::blendLayerPixels(int mode, int opacity, int x, int y, int width, int rows,
                                    uint32_t* targetPixels, int targetStride,
                                    const uint32_t* source, int sourceStride, int sourceX,
                                    int sourceY) {
    bool blended = false;
    // At full opacity the source is used as it stands, which saves the scaling and keeps its exact
    // values.
    if (opacity >= 255) {
        blended = blendLayerModeRect(mode, x, y, width, rows, targetPixels, targetStride, source,
                                     sourceStride, sourceX, sourceY);
    } else if (sourceStride == 0) {
        // The colour is scaled in a local copy, so the caller's source stays unchanged and can
        // serve further rectangles at its full value.
        uint32_t c = source[0];
        // The multiplication puts the opacity into all four bytes, 128 becoming 0x80808080, so
        // that alpha and colour shrink alike. A colour that ends up as 0 then counts as
        // transparent in mode 0, and nothing is blended.
        Pixel::modulatePixelsUniform(&c, uint32_t(opacity) * 0x01010101u, 1);
        blended =
            blendLayerModeRect(mode, x, y, width, rows, targetPixels, targetStride, &c, 0, 0, 0);
    } else if (mode == 0 || mode == 1 || mode == 3) {
        // The opacity folded into the blend: each source channel scaled in
        // the kernel's registers, as the scaled copy below would hold it.
        const uint32_t* s0 = rowAt(source, sourceStride, sourceX, sourceY, 0);
        uint32_t* t0 = rowAt(targetPixels, targetStride, x, y, 0);
        // Here the opacity is passed as a plain number, not repeated in four bytes as in the other
        // two branches.
        const uint32_t k = uint32_t(opacity);
        if (mode == 0)
            Pixel::overScaledPixelsRect(t0, targetStride, s0, sourceStride, k, width, rows);
        else if (mode == 1)
            Pixel::multiplyScaledPixelsRect(t0, targetStride, s0, sourceStride, k, width, rows);
        else
            Pixel::screenScaledPixelsRect(t0, targetStride, s0, sourceStride, k, width, rows);
        blended = true;
    } else {
        // The source is scaled a piece of a row at a time in a buffer that
        // stays in the first-level cache, then blended from there: the same
        // pixels a scaled copy of the whole source would give, without
        // writing that copy.
        constexpr int kPiece = 256;
        // Modes 2 and 4 come here, having no kernel that scales the source itself. An unknown mode
        // runs through the loop as well, but blended stays false and the target is not changed.
        uint32_t scaled[kPiece];
        const uint32_t k = uint32_t(opacity) * 0x01010101u;
        for (int r = 0; r < rows; ++r) {
            const uint32_t* s = rowAt(source, sourceStride, sourceX, sourceY, r);
            for (int done = 0; done < width; done += kPiece) {
                // The last piece takes what is left: a width of 600 is done as 256, 256 and 88
                // pixels.
                const int n = std::min(kPiece, width - done);
                std::memcpy(scaled, s + done, std::size_t(n) * 4);
                Pixel::modulatePixelsUniform(scaled, k, n);
                // Each piece is a one-row rectangle whose source starts at the buffer's beginning.
                // The stride passed is n, which is at least 1 here; a 0 would make the buffer's
                // first pixel a uniform colour. The answers are gathered with |=, which does not
                // skip the call once blended is true.
                blended |= blendLayerModeRect(mode, x + done, y + r, n, 1, targetPixels,
                                              targetStride, scaled, n, 0, 0);
            }
        }
    }
    return blended;
}

// Adds the state of this object, meaning its mode, opacity and modulation, to the static
// blendLayerPixels. The modulation depends on the answer: where nothing was blended, the target
// must not be modulated either.
void SoftPaintOps::blendLayerMode(int x, int y, int width, int rows, uint32_t* targetPixels,
                                  int targetStride, const uint32_t* source, int sourceStride,
                                  int sourceX, int sourceY) {
    if (blendLayerPixels(getBlendMode(), getSourceOpacity(), x, y, width, rows, targetPixels,
                         targetStride, source, sourceStride, sourceX, sourceY))
        modulateRows(x, y, width, rows, targetPixels, targetStride);
}

// Both pixel sizes 4. False: the rectangle goes to the kernel.
bool SoftPaintOps::blendWordFromWord(int x, int y, int width, int rows, uint32_t* targetPixels,
                                     int targetStride, uint32_t* source, int sourceStride,
                                     int sourceX, int sourceY, const uint8_t* mask, int maskStride,
                                     int maskX, int maskY, uint32_t* strokePixels) {
    // A paint mode takes precedence over the blend factors, but only while a coverage mask is set.
    // The test reads the member, not the mask argument: a piece handed over without mask bytes
    // still belongs to the paint mode, which deposits nothing there, and the true answer keeps the
    // kernel from blending it by the factors.
    if (coverageMask && paintMode >= 1 && paintMode <= 4) {
        blendPaintMode(paintMode, x, y, width, rows, targetPixels, targetStride, source,
                       sourceStride, sourceX, sourceY, mask, maskStride, maskX, maskY,
                       strokePixels);
        return true;
    }
    if (mask && isPair(srcFactor, dstFactor, 6, 7)) {
        blendMaskedColour(x, y, width, rows, targetPixels, targetStride, source, sourceStride,
                          sourceX, sourceY, mask, maskStride, maskX, maskY, strokePixels);
        return true;
    }
    if (isPair(srcFactor, dstFactor, 1, 0)) {
        // A uniform or masked replacement goes to the kernel; the plain case is a copy of rows. As
        // memcpy is used, source and target rows must not overlap.
        if (sourceStride == 0 || mask)
            return false;
        for (int r = 0; r < rows; ++r)
            std::memcpy(rowAt(targetPixels, targetStride, x, y, r),
                        rowAt(source, sourceStride, sourceX, sourceY, r), std::size_t(width) * 4);
        modulateRows(x, y, width, rows, targetPixels, targetStride);
        return true;
    }
    if (isPair(srcFactor, dstFactor, 1, 7)) {
        // A masked request is left to the kernel. blendRect then puts the snapshot pair around
        // that call itself, so the alpha is preserved on both routes and the pair runs once.
        if (mask)
            return false;
        // The modulation happens inside blendLayerMode and thus between the two snapshot calls, so
        // endSnapshot restores the alpha after the modulation too.
        beginSnapshot(x, y, width, rows, targetPixels, strokePixels, targetStride, 4);
        blendLayerMode(x, y, width, rows, targetPixels, targetStride, source, sourceStride, sourceX,
                       sourceY);
        endSnapshot(x, y, width, rows, targetPixels, strokePixels, targetStride, 4);
        return true;
    }
    if (isPair(srcFactor, dstFactor, 9, 1)) {
        if (mask)
            return false;
        if (sourceStride == 0) {
            // A colour of 0 adds nothing beneath the target. The answer is still true, because the
            // request is finished and the kernel must not take it up; the modulation is left out.
            if (source[0] == 0)
                return true;
            for (int r = 0; r < rows; ++r)
                Pixel::underColor(rowAt(targetPixels, targetStride, x, y, r), source[0], width);
        } else {
            for (int r = 0; r < rows; ++r)
                Pixel::underSpan(rowAt(targetPixels, targetStride, x, y, r),
                                 rowAt(source, sourceStride, sourceX, sourceY, r), width);
        }
        modulateRows(x, y, width, rows, targetPixels, targetStride);
        return true;
    }
    if (isPair(srcFactor, dstFactor, 8, 0)) {
        // Just the single colour without a mask has a fast routine here; a source page or a mask
        // goes to the kernel.
        if (sourceStride != 0 || mask)
            return false;
        for (int r = 0; r < rows; ++r)
            Pixel::fillByTargetAlpha(rowAt(targetPixels, targetStride, x, y, r), source[0], width);
        modulateRows(x, y, width, rows, targetPixels, targetStride);
        return true;
    }
    if (isPair(srcFactor, dstFactor, 0, 6)) {
        if (sourceStride == 0) {
            // The target is multiplied by the source's alpha, and the source's colour channels
            // play no part. An alpha of 0 is therefore a clear, and 128 scales all four target
            // bytes by the factor 0x80.
            const uint32_t a = Pixel::alphaOf(source[0]);
            if (a == 255)
                return false;
            // Alpha 0 is handled as a memset of the rows. The modulation below still runs over the
            // cleared pixels, as it does for the other values.
            if (a == 0) {
                clearRows32(targetPixels, targetStride, x, y, width, rows);
            } else {
                for (int r = 0; r < rows; ++r)
                    Pixel::modulatePixelsUniform(rowAt(targetPixels, targetStride, x, y, r),
                                                 a * 0x01010101u, width);
            }
        } else {
            for (int r = 0; r < rows; ++r)
                Pixel::modulatePixels(rowAt(targetPixels, targetStride, x, y, r),
                                      rowAt(source, sourceStride, sourceX, sourceY, r), width);
        }
        modulateRows(x, y, width, rows, targetPixels, targetStride);
        return true;
    }
    return false;
}

// 32-bit targetPixels, 8-bit source; the mask is not consulted.
bool SoftPaintOps::blendWordFromByte(int x, int y, int width, int rows, uint32_t* targetPixels,
                                     int targetStride, const uint8_t* source, int sourceStride,
                                     int sourceX, int sourceY) {
    // The source byte says how much of the target is removed. The two ends need no arithmetic: 0
    // removes nothing and returns at once without modulation, 255 clears the rows, which are then
    // modulated like any other result.
    if (isPair(srcFactor, dstFactor, 0, 7)) {
        if (sourceStride == 0) {
            const uint8_t g = source[0];
            if (g == 0)
                return true;
            if (g == 255) {
                clearRows32(targetPixels, targetStride, x, y, width, rows);
            } else {
                for (int r = 0; r < rows; ++r)
                    Pixel::eraseByValue(rowAt(targetPixels, targetStride, x, y, r), g, width);
            }
        } else {
            for (int r = 0; r < rows; ++r)
                Pixel::eraseByMask(rowAt(targetPixels, targetStride, x, y, r),
                                   rowAt(source, sourceStride, sourceX, sourceY, r), width);
        }
        modulateRows(x, y, width, rows, targetPixels, targetStride);
        return true;
    }
    // The reverse of the case above: the byte says how much of the target is kept, so here 255 is
    // the value that changes nothing and 0 the one that clears.
    if (isPair(srcFactor, dstFactor, 0, 6)) {
        if (sourceStride == 0) {
            const uint8_t g = source[0];
            if (g == 255)
                return true;
            // This branch modulates and returns by itself, because the loop below handles the
            // modulation row by row and there is no shared call after it.
            if (g == 0) {
                clearRows32(targetPixels, targetStride, x, y, width, rows);
                modulateRows(x, y, width, rows, targetPixels, targetStride);
                return true;
            }
            for (int r = 0; r < rows; ++r) {
                uint32_t* t = rowAt(targetPixels, targetStride, x, y, r);
                if (source[0] < 255)
                    Pixel::modulatePixelsUniform(t, uint32_t(g) * 0x01010101u, width);
                // The modulation is part of this loop, so modulateRows must not follow it; the row
                // would otherwise be modulated twice.
                Pixel::scaleOffsetSpan(t, width, packedColor, packedColor2);
            }
            return true;
        }
        for (int r = 0; r < rows; ++r)
            Pixel::modulatePixelsByBytes(rowAt(targetPixels, targetStride, x, y, r),
                                         rowAt(source, sourceStride, sourceX, sourceY, r), width);
        modulateRows(x, y, width, rows, targetPixels, targetStride);
        return true;
    }
    return false;
}

// 8-bit targetPixels, 32-bit source: only the masked (6, 7) of one colour.
bool SoftPaintOps::blendByteFromWord(int x, int y, int width, int rows, uint8_t* targetPixels,
                                     int targetStride, const uint32_t* source, int sourceStride,
                                     const uint8_t* mask, int maskStride, int maskX, int maskY,
                                     uint8_t* strokePixels) {
    // Without a mask, or with other factors, the kernel does the work. There is no snapshot pair
    // on this path, as the preserve-transparency rule applies to targets of 4 bytes per pixel.
    if (!mask || !isPair(srcFactor, dstFactor, 6, 7))
        return false;
    // Different colours per pixel go to the kernel. A source page is accepted here if
    // stampSourceIsConstant marks it as one colour, which is then read from its first element.
    if (sourceStride != 0 && stampSourceIsConstant == 0)
        return false;
    // An 8-bit target has one channel, so the colour contributes its alpha alone and its other
    // three channels are dropped.
    const uint32_t a = Pixel::alphaOf(source[0]);
    // The same choice as in blendMaskedColour: a pending opacity takes effect only with a stroke
    // page, which here holds one byte per pixel like the target.
    if (strokePixels && stampHasPendingOpacity(stamp)) {
        const uint8_t k = opacityByte(stampPendingOpacity(stamp));
        for (int r = 0; r < rows; ++r)
            Pixel::mixMask8Split16(rowAt(targetPixels, targetStride, x, y, r),
                                   rowAt(strokePixels, targetStride, x, y, r), a,
                                   rowAt(mask, maskStride, maskX, maskY, r), width, k);
    } else {
        for (int r = 0; r < rows; ++r)
            Pixel::mixMask8(rowAt(targetPixels, targetStride, x, y, r), a,
                            rowAt(mask, maskStride, maskX, maskY, r), width);
    }
    return true;
}

// Both pixel sizes 1; the mask is not consulted.
bool SoftPaintOps::blendByteFromByte(int x, int y, int width, int rows, uint8_t* targetPixels,
                                     int targetStride, const uint8_t* source, int sourceStride,
                                     int sourceX, int sourceY) {
    // A stride of 0 means that source[0] stands for the whole rectangle, which allows shortcuts at
    // the ends of the byte range. As on the other path to 8-bit targets, no colour modulation
    // follows the blend.
    const bool uniform = sourceStride == 0;
    if (isPair(srcFactor, dstFactor, 0, 6)) {
        if (uniform) {
            const uint8_t g = source[0];
            // Scaling by 255 keeps every byte, so the work is finished without touching the
            // target. The answer has to be true, or the kernel would repeat the request.
            if (g == 255)
                return true;
            if (g == 0) {
                fillRows8(targetPixels, targetStride, x, y, width, rows, 0);
                return true;
            }
            for (int r = 0; r < rows; ++r)
                Pixel::scaleBytesUniform(rowAt(targetPixels, targetStride, x, y, r), source[0],
                                         width);
        } else {
            for (int r = 0; r < rows; ++r)
                Pixel::scaleBytes(rowAt(targetPixels, targetStride, x, y, r),
                                  rowAt(source, sourceStride, sourceX, sourceY, r), width);
        }
        return true;
    }
    if (isPair(srcFactor, dstFactor, 1, 7)) {
        if (uniform) {
            const uint8_t g = source[0];
            // For this pair the ends have the opposite meaning to the scaling above: 0 leaves the
            // target as it is, and 255 covers it completely, which makes it a fill.
            if (g == 0)
                return true;
            if (g == 255) {
                fillRows8(targetPixels, targetStride, x, y, width, rows, 255);
                return true;
            }
            for (int r = 0; r < rows; ++r)
                Pixel::overBytesUniform(rowAt(targetPixels, targetStride, x, y, r), g, width);
        } else {
            for (int r = 0; r < rows; ++r)
                Pixel::overBytes(rowAt(targetPixels, targetStride, x, y, r),
                                 rowAt(source, sourceStride, sourceX, sourceY, r), width);
        }
        return true;
    }
    // No source value is singled out here. Since the destination factor is 0, the old target is
    // not added to the result, and so even a source of 0 has to be written.
    if (isPair(srcFactor, dstFactor, 9, 0)) {
        for (int r = 0; r < rows; ++r) {
            uint8_t* t = rowAt(targetPixels, targetStride, x, y, r);
            if (uniform)
                Pixel::outBytesUniform(t, source[0], width);
            else
                Pixel::outBytes(t, rowAt(source, sourceStride, sourceX, sourceY, r), width);
        }
        return true;
    }
    if (isPair(srcFactor, dstFactor, 0, 7)) {
        // A single erasing value goes to the kernel; only a source page has a fast routine in this
        // function.
        if (uniform)
            return false;
        for (int r = 0; r < rows; ++r)
            Pixel::eraseBytes(rowAt(targetPixels, targetStride, x, y, r),
                              rowAt(source, sourceStride, sourceX, sourceY, r), width);
        return true;
    }
    return false;
}

// Control passes through three stages: restore mode, which ends the call by itself, then the
// helper for the pixel sizes, then the kernel. A helper answers true when the rectangle is
// finished, even if no pixel had to change, and false only before it has altered anything, so the
// kernel starts from an untouched target.
void SoftPaintOps::blendRect(int x, int y, int width, int rows, void* targetPixels,
                             int targetStride, int targetBytes, uint32_t writeMask, void* source,
                             int sourceStride, int sourceBytes, int sourceX, int sourceY,
                             const uint8_t* mask, int maskStride, int maskX, int maskY,
                             void* strokePixels, void* restorePixels) {
    // Detected once, on the first blend. Only -1 triggers the detection, so a value set beforehand
    // to choose a path is kept.
    if (sseAvailable == -1)
        sseAvailable = cpuHasSse() ? 1 : 0;
    // Empty rectangles and missing pages end here, before a dither value is drawn or a snapshot is
    // made.
    if (width < 1 || rows < 1 || !targetPixels || !source)
        return;

    bool done = false;
    // The fast routines receive no write mask and write whole pixels, so a request that protects
    // any channel must go to the kernel, which is given the mask.
    if (writeMask == 0xFFFFFFFFu && targetStride != 0) {
        if (restoreMode) {
            // The source bytes are the weights that move the targetPixels towards
            // the restore image; nothing else is consulted.
            const uint8_t* w = static_cast<const uint8_t*>(source);
            if (restorePixels && sourceBytes == 1 && targetBytes == 4) {
                uint32_t* t = static_cast<uint32_t*>(targetPixels);
                const uint32_t* rp = static_cast<const uint32_t*>(restorePixels);
                for (int r = 0; r < rows; ++r) {
                    // The restore page is read at the target's own index and stride, so it has to
                    // be laid out exactly like the target page.
                    uint32_t* tr = rowAt(t, targetStride, x, y, r);
                    const uint32_t* rr = rowAt(rp, targetStride, x, y, r);
                    // With a stride of 0 one weight holds for the whole rectangle; otherwise the
                    // weights follow the source page pixel by pixel.
                    if (sourceStride == 0)
                        Pixel::weightedCopyPixelsUniform(tr, rr, w[0], width);
                    else
                        Pixel::weightedCopyPixels(
                            tr, rr, rowAt(w, sourceStride, sourceX, sourceY, r), width);
                }
            } else if (restorePixels && sourceBytes == 1 && targetBytes == 1) {
                uint8_t* t = static_cast<uint8_t*>(targetPixels);
                const uint8_t* rp = static_cast<const uint8_t*>(restorePixels);
                for (int r = 0; r < rows; ++r) {
                    uint8_t* tr = rowAt(t, targetStride, x, y, r);
                    const uint8_t* rr = rowAt(rp, targetStride, x, y, r);
                    if (sourceStride == 0)
                        Pixel::weightedCopyBytesUniform(tr, rr, w[0], width);
                    else
                        Pixel::weightedCopyBytes(
                            tr, rr, rowAt(w, sourceStride, sourceX, sourceY, r), width);
                }
            } else {
                // Without restore pixels, or with a colour source, there is
                // nothing sound to restore: the piece stays as it is rather
                // than taking the weights as colour.
                std::fputs("OXR:Invalid parms for mask blend\n", stdout);
            }
            return;
        }
        // The casts below depend on these byte sizes, so each helper sees pages of the type it
        // expects. Sizes other than 4 and 1 match neither a helper nor a kernel, and the target
        // then stays unchanged.
        if (targetBytes == 4 && sourceBytes == 4) {
            done = blendWordFromWord(x, y, width, rows, static_cast<uint32_t*>(targetPixels),
                                     targetStride, static_cast<uint32_t*>(source), sourceStride,
                                     sourceX, sourceY, mask, maskStride, maskX, maskY,
                                     static_cast<uint32_t*>(strokePixels));
        } else if (targetBytes == 4 && sourceBytes == 1) {
            done = blendWordFromByte(x, y, width, rows, static_cast<uint32_t*>(targetPixels),
                                     targetStride, static_cast<const uint8_t*>(source),
                                     sourceStride, sourceX, sourceY);
        } else if (targetBytes == 1 && sourceBytes == 4) {
            done = blendByteFromWord(x, y, width, rows, static_cast<uint8_t*>(targetPixels),
                                     targetStride, static_cast<const uint32_t*>(source),
                                     sourceStride, mask, maskStride, maskX, maskY,
                                     static_cast<uint8_t*>(strokePixels));
        } else if (targetBytes == 1 && sourceBytes == 1) {
            done = blendByteFromByte(x, y, width, rows, static_cast<uint8_t*>(targetPixels),
                                     targetStride, static_cast<const uint8_t*>(source),
                                     sourceStride, sourceX, sourceY);
        }
    }
    if (done)
        return;

    // The kernel of the pixel sizes. A masked (1, 7) keeps its blend inside
    // the preserve-transparency pair like every other path.
    const bool snapshot = writeMask == 0xFFFFFFFFu && targetStride != 0 && targetBytes == 4 &&
                          sourceBytes == 4 && mask && isPair(srcFactor, dstFactor, 1, 7);
    // The condition covers the case that blendWordFromWord turns down because of its mask. Paint
    // modes and the unmasked pair have run their own snapshots and returned by now, so two pairs
    // are not nested.
    if (snapshot)
        beginSnapshot(x, y, width, rows, static_cast<uint32_t*>(targetPixels),
                      static_cast<uint32_t*>(strokePixels), targetStride, 4);
    const Pixel::BlendFactorPair pair{srcFactor, dstFactor};
    // The kernel gets the factors as a pair along with the write mask and the coverage. It does
    // not receive the stroke page, so on this route the stroke page is at most touched by the
    // snapshot calls.
    if (targetBytes == 4 && sourceBytes == 4)
        Pixel::blendRect32x32(pair, x, y, width, rows, static_cast<uint32_t*>(targetPixels),
                              targetStride, writeMask, static_cast<const uint32_t*>(source),
                              sourceStride, sourceX, sourceY, mask, maskStride, maskX, maskY);
    else if (targetBytes == 4 && sourceBytes == 1)
        Pixel::blendRect32x8(pair, x, y, width, rows, static_cast<uint32_t*>(targetPixels),
                             targetStride, writeMask, static_cast<const uint8_t*>(source),
                             sourceStride, sourceX, sourceY, mask, maskStride, maskX, maskY);
    else if (targetBytes == 1 && sourceBytes == 4)
        Pixel::blendRect8x32(pair, x, y, width, rows, static_cast<uint8_t*>(targetPixels),
                             targetStride, writeMask, static_cast<const uint32_t*>(source),
                             sourceStride, sourceX, sourceY, mask, maskStride, maskX, maskY);
    else if (targetBytes == 1 && sourceBytes == 1)
        Pixel::blendRect8x8(pair, x, y, width, rows, static_cast<uint8_t*>(targetPixels),
                            targetStride, writeMask, static_cast<const uint8_t*>(source),
                            sourceStride, sourceX, sourceY, mask, maskStride, maskX, maskY);
    if (snapshot)
        endSnapshot(x, y, width, rows, static_cast<uint32_t*>(targetPixels),
                    static_cast<uint32_t*>(strokePixels), targetStride, 4);
}

// Works on the part of a scaled rectangle that one source page can supply. colPos and rowPos are
// both input and output, so the caller can continue with the next page from where this one ended.
// There are no stroke or restore pages among the arguments, and paint modes, restore mode and the
// snapshot pair are not used here.
void SoftPaintOps::blendMapped(int* colPos, int* rowPos, int lastCol, int lastRow,
                               void* targetPixels, int targetStride, int targetBytes,
                               uint32_t writeMask, const void* source, int sourceStride,
                               int sourceRows, int sourceBytes, const int* colMap,
                               const int* rowMap, const uint8_t* mask, int maskStride, int maskX,
                               int maskY) {
    // Plain replacement with all channels writable needs no blending, only a mapped copy. A source
    // stride or row count of 0 does not describe a page that the maps could index, so it goes to
    // the kernel.
    if (isPair(srcFactor, dstFactor, 1, 0) && writeMask == 0xFFFFFFFFu && sourceStride != 0 &&
        sourceRows != 0) {
        if (targetBytes == 4 && sourceBytes == 4) {
            uint32_t* t = static_cast<uint32_t*>(targetPixels);
            const uint32_t* s = static_cast<const uint32_t*>(source);
            int last = 0;
            // The loop ends at the last row or where the map leaves this source page. With 64
            // source rows and a map of 62, 62, 63, 63, 64, four rows are done and *rowPos stops at
            // the fifth. The range test comes first so that the map is not read beyond lastRow.
            while (*rowPos <= lastRow && rowMap[*rowPos] < sourceRows) {
                uint32_t* row = t + std::ptrdiff_t(*rowPos) * targetStride;
                // Each row starts again from the same *colPos, so the column reached is kept in
                // last and stored only after the loop. Storing it here would make the second row
                // begin where the first one ended.
                last =
                    Pixel::copyMappedRow32(row, s + std::ptrdiff_t(rowMap[*rowPos]) * sourceStride,
                                           *colPos, lastCol, sourceStride, colMap);
                Pixel::scaleOffsetSpan(row + *colPos, lastCol - *colPos + 1, packedColor,
                                       packedColor2);
                ++*rowPos;
            }
            *colPos = last;
            return;
        }
        if (targetBytes == 1 && sourceBytes == 1) {
            uint8_t* t = static_cast<uint8_t*>(targetPixels);
            const uint8_t* s = static_cast<const uint8_t*>(source);
            int last = 0;
            // Stops by the same rule as the 32-bit copy and reports its position the same way, but
            // the bytes are not modulated.
            while (*rowPos <= lastRow && rowMap[*rowPos] < sourceRows) {
                last = Pixel::copyMappedRow8(t + std::ptrdiff_t(*rowPos) * targetStride,
                                             s + std::ptrdiff_t(rowMap[*rowPos]) * sourceStride,
                                             *colPos, lastCol, sourceStride, colMap);
                ++*rowPos;
            }
            *colPos = last;
            return;
        }
    }
    // The mapped kernels receive the two position pointers themselves and are responsible for
    // moving them, so nothing is left to update after the call.
    const Pixel::BlendFactorPair pair{srcFactor, dstFactor};
    if (targetBytes == 4 && sourceBytes == 4)
        Pixel::blendMapped32x32(pair, colPos, rowPos, lastCol, lastRow,
                                static_cast<uint32_t*>(targetPixels), targetStride, writeMask,
                                static_cast<const uint32_t*>(source), sourceStride, sourceRows,
                                colMap, rowMap, mask, maskStride, maskX, maskY);
    else if (targetBytes == 4 && sourceBytes == 1)
        Pixel::blendMapped32x8(pair, colPos, rowPos, lastCol, lastRow,
                               static_cast<uint32_t*>(targetPixels), targetStride, writeMask,
                               static_cast<const uint8_t*>(source), sourceStride, sourceRows,
                               colMap, rowMap, mask, maskStride, maskX, maskY);
    else if (targetBytes == 1 && sourceBytes == 4)
        Pixel::blendMapped8x32(pair, colPos, rowPos, lastCol, lastRow,
                               static_cast<uint8_t*>(targetPixels), targetStride, writeMask,
                               static_cast<const uint32_t*>(source), sourceStride, sourceRows,
                               colMap, rowMap, mask, maskStride, maskX, maskY);
    else if (targetBytes == 1 && sourceBytes == 1)
        Pixel::blendMapped8x8(pair, colPos, rowPos, lastCol, lastRow,
                              static_cast<uint8_t*>(targetPixels), targetStride, writeMask,
                              static_cast<const uint8_t*>(source), sourceStride, sourceRows, colMap,
                              rowMap, mask, maskStride, maskX, maskY);
}
