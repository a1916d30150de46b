/*
 * Blends source pixels into 32-bit or 8-bit targets, weighing both by a pair of factor codes, over
 * a plain rectangle or through column and row maps. An entry point first refreshes the dither bias
 * tables, then packs its parameters into an argument struct and passes it to a case switch. The
 * switch picks an operation object, and the loops call that object with source, target and
 * coverage for each pixel they blend. The target kind supplies the conversions, so the same loops
 * serve word and byte pixels. Dither state is shared between calls, and the mapped form also hands
 * its walk position back through the caller's pointers.
 */
#include "Components/PaintCore/Pixel/BlendKernels.h"

#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/PaintCore/Pixel/PixelKernelTable.h"

#include <cstddef>

namespace Pixel {

// One set of loops serves all eight kernels. A kernel picks its case once per
// call from the factor pair; each case is an operation object whose loops are
// instantiated for a one-value or per-pixel source, with or without a mask,
// and for a full or partial channel-write mask, so nothing but the generic
// case looks at the factor codes per pixel.

namespace {

constexpr uint32_t kAllChannels = 0xffffffffu;

// ---------------------------------------------------------------------------
// Cases, in the order in which pairs are tested. The order matters only for
// reading: no pair matches two cases.

enum class BlendCase {
    Over,        // (ONE, ONE_MINUS_SRC_ALPHA)
    Mix,         // (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), the only dithered case
    Under,       // (ONE_MINUS_DST_ALPHA, ONE)
    Copy,        // (ONE, ZERO)
    DstAlpha,    // (DST_ALPHA, ZERO)
    Keep,        // (ZERO, SRC_ALPHA)
    Out,         // (ONE_MINUS_DST_ALPHA, ZERO)
    Erase,       // (ZERO, ONE_MINUS_SRC_ALPHA)
    Atop,        // (ONE_MINUS_DST_ALPHA, SRC_ALPHA)
    Add,         // (ONE, ONE)
    Generic,     // any other pair of known codes
    Unsupported, // a pair with an unknown code: nothing is written
};

// Rejects unknown codes first, so Generic can only mean two known codes without a case of their
// own. For example (6, 7) gives Mix, (8, 7) gives Generic and (2, 7) gives Unsupported.
constexpr BlendCase selectCase(BlendFactorPair p) {
    if (!isSupportedBlendPair(p))
        return BlendCase::Unsupported;
    // The numbers are BlendFactor values: 0 ZERO, 1 ONE, 6 SRC_ALPHA, 7 ONE_MINUS_SRC_ALPHA, 8
    // DST_ALPHA, 9 ONE_MINUS_DST_ALPHA. A pair added here also needs its own label in both case
    // switches.
    const struct {
        int src;
        int dst;
        BlendCase c;
    } named[] = {
        {1, 7, BlendCase::Over}, {6, 7, BlendCase::Mix},      {9, 1, BlendCase::Under},
        {1, 0, BlendCase::Copy}, {8, 0, BlendCase::DstAlpha}, {0, 6, BlendCase::Keep},
        {9, 0, BlendCase::Out},  {0, 7, BlendCase::Erase},    {9, 6, BlendCase::Atop},
        {1, 1, BlendCase::Add},
    };
    for (const auto& n : named)
        if (n.src == p.srcFactor && n.dst == p.dstFactor)
            return n.c;
    return BlendCase::Generic;
}

// Whether an operation leaves pixels of coverage 0 untouched, and whether it
// writes at all.
struct SkipsUncovered {
    // For Over the skip affects the result, not just speed: the source is added unweighed, so
    // under a mask byte of 0 a visible source pixel would otherwise still be added to the target.
    static constexpr bool kSkipUncovered = true;
    static constexpr bool kWrites = true;
};
struct WritesEveryPixel {
    // Coverage 0 must still reach these operations: Keep clears the pixel there, while Copy and
    // Add do not look at coverage at all.
    static constexpr bool kSkipUncovered = false;
    static constexpr bool kWrites = true;
};
struct WritesNothing {
    static constexpr bool kSkipUncovered = false;
    // Makes mappedLoop drop its pixel work at compile time while the row and column counting
    // stays.
    static constexpr bool kWrites = false;
    uint32_t operator()(uint32_t, uint32_t d, uint32_t) const { return d; }
};

// ---------------------------------------------------------------------------
// 32-bit targets. s is the source pixel word (an 8-bit sample S arrives as
// S << 24), d the target pixel, m the coverage 0..255.

struct WordOps {
    // The weight k runs from 0 to 256, where 256 means unchanged. A weight of 255 is slightly less
    // than one: a channel of 255 becomes 255 * 255 / 256 = 254 after the floor.
    static uint32_t scale(uint32_t p, uint32_t k) { return scalePacked(p, int(k), 0); }

    // The source is not weighed by m, so its colours must already be multiplied by their coverage.
    // With m = 128, a target channel of 200 drops to 200 * 128 / 256 = 100, and a source channel
    // of 50 makes it 150. At m = 255 the target weight is 1, which floors any channel to 0.
    struct Over : SkipsUncovered {
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t m) const {
            return addSaturatePacked(s, scale(d, 256 - m));
        }
    };
    // Here the source is weighed too, so its colours are expected unmultiplied. The two weights
    // always sum to 256.
    struct Mix : SkipsUncovered {
        // Read once per call and carried in the object, so all pixels of a call share it. The
        // object is built as Mix{{}, bias}, where the empty braces initialise the base struct.
        uint32_t bias;
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t m) const {
            return mixPacked(s, int(m), d, 256 - int(m), bias);
        }
    };
    // The source fills only what the target leaves transparent. A target alpha of 0 gives weight
    // 256, the whole source; an alpha of 255 gives weight 1, which floors to nothing, so opaque
    // pixels keep their value.
    struct Under : WritesEveryPixel {
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t) const {
            return addSaturatePacked(scale(s, 256 - alphaOf(d)), d);
        }
    };
    // Coverage plays no part, so a mask does not limit a copy: pixels under a mask byte of 0 are
    // replaced as well.
    struct Copy : WritesEveryPixel {
        uint32_t operator()(uint32_t s, uint32_t, uint32_t) const { return s; }
    };
    // The weight is at most 255, so even over an opaque target a source channel of 255 is stored
    // as 254.
    struct DstAlpha : WritesEveryPixel {
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t) const { return scale(s, alphaOf(d)); }
    };
    // Coverage 0 clears the pixel, which is why uncovered pixels may not be skipped here.
    struct Keep : WritesEveryPixel {
        uint32_t operator()(uint32_t, uint32_t d, uint32_t m) const { return scale(d, m); }
    };
    struct Out : WritesEveryPixel {
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t) const {
            return scale(s, 256 - alphaOf(d));
        }
    };
    // Coverage 255 leaves weight 1 and so clears every channel. Coverage 0 would give weight 256,
    // the unchanged pixel, so skipping it loses nothing.
    struct Erase : SkipsUncovered {
        uint32_t operator()(uint32_t, uint32_t d, uint32_t m) const { return scale(d, 256 - m); }
    };
    // s * (1 - target alpha) + d * m. A coverage of 0 gives the same formula
    // (the source weighed by the target's transparency), not a cleared pixel.
    struct Atop : WritesEveryPixel {
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t m) const {
            return mixPacked(s, 256 - int(alphaOf(d)), d, int(m), 0);
        }
    };
    struct Add : WritesEveryPixel {
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t) const {
            return addSaturatePacked(s, d);
        }
    };
    // Each operand is weighed and floored separately before the saturating add, unlike the mix
    // operations, which combine both products in one step. For (DST_ALPHA, ONE) with a target
    // alpha of 128, a source channel of 100 and a target channel of 60 give 50 + 60 = 110.
    struct Generic : WritesEveryPixel {
        int src;
        int dst;
        // The operand p weighed by a factor code; d is the target pixel.
        static uint32_t term(int code, uint32_t p, uint32_t d, uint32_t m) {
            switch (code) {
            case kBlendOne:
                return p;
            case kBlendSrcAlpha:
                return scale(p, m);
            case kBlendOneMinusSrcAlpha:
                // At coverage 0 the weight would be 256, which is p itself, so the multiplication
                // is left out.
                return m != 0 ? scale(p, 256 - m) : p;
            case kBlendDstAlpha:
                return scale(p, alphaOf(d));
            case kBlendOneMinusDstAlpha:
                return scale(p, 256 - alphaOf(d));
            // Only kBlendZero ends up here, because selectCase has turned away pairs with unknown
            // codes before a Generic object is built.
            default:
                return 0;
            }
        }
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t m) const {
            // In the second term the target pixel is both the operand and the provider of the
            // target alpha. Both terms see d as it was before the blend.
            return addSaturatePacked(term(src, s, d, m), term(dst, d, d, m));
        }
    };

    // Reads the bias tables, so the entry point must have stored the current dither value before
    // this runs.
    static uint32_t ditherBias() { return mixBias(kBiasDither); }
};

// ---------------------------------------------------------------------------
// 8-bit targets. s is the source byte (the alpha of a 32-bit source pixel),
// d the target byte, which is its own alpha, m the coverage.

struct ByteOps {
    // With p up to 255 and k up to 256 the product is at most 65280 and the result always fits a
    // byte, which makes the uint8_t casts below lossless.
    static uint32_t scale(uint32_t p, uint32_t k) { return (p * k) >> 8; }

    // Without a mask the source byte is its own coverage. For s = 100 and d = 200 the target keeps
    // 200 * 156 / 256 = 121, and the sum is 221.
    struct Over : SkipsUncovered {
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t m) const {
            return addSaturateByte(uint8_t(s), uint8_t(scale(d, 256 - m)));
        }
    };
    struct Mix : SkipsUncovered {
        uint32_t bias;
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t m) const {
            // The weighted sum without the bias is at most 255 * 256 = 65280. With m = 128, d =
            // 100 and s = 200 it is 38400, which is 150 * 256. Without a mask m equals s, so the
            // source byte is weighed by itself: s = 128 over d = 0 comes to 64 before dithering.
            return narrowSaturate16((256 - m) * d + m * s + bias);
        }
    };
    // For s = 100 and d = 200 the source adds 100 * 56 / 256 = 21, giving 221.
    struct Under : WritesEveryPixel {
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t) const {
            return addSaturateByte(uint8_t(scale(s, 256 - d)), uint8_t(d));
        }
    };
    struct Copy : WritesEveryPixel {
        uint32_t operator()(uint32_t s, uint32_t, uint32_t) const { return s; }
    };
    struct DstAlpha : WritesEveryPixel {
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t) const { return scale(s, d); }
    };
    struct Keep : WritesEveryPixel {
        uint32_t operator()(uint32_t, uint32_t d, uint32_t m) const { return scale(d, m); }
    };
    struct Out : WritesEveryPixel {
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t) const { return scale(s, 256 - d); }
    };
    struct Erase : SkipsUncovered {
        uint32_t operator()(uint32_t, uint32_t d, uint32_t m) const { return scale(d, 256 - m); }
    };
    struct Atop : WritesEveryPixel {
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t m) const {
            // With all operands at most 255 the sum peaks at 65280, although the two weights
            // together can exceed 256: a larger d raises the first product by no more than it
            // lowers the second.
            return narrowSaturate16(m * d + (256 - d) * s);
        }
    };
    struct Add : WritesEveryPixel {
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t) const {
            return addSaturateByte(uint8_t(s), uint8_t(d));
        }
    };
    struct Generic : WritesEveryPixel {
        int src;
        int dst;
        static uint32_t term(int code, uint32_t p, uint32_t d, uint32_t m) {
            switch (code) {
            case kBlendOne:
                return p;
            case kBlendSrcAlpha:
                return scale(p, m);
            case kBlendOneMinusSrcAlpha:
                // Needs no special case for coverage 0, since (p * 256) >> 8 gives back p exactly.
                return scale(p, 256 - m);
            case kBlendDstAlpha:
                return scale(p, d);
            case kBlendOneMinusDstAlpha:
                return scale(p, 256 - d);
            default:
                return 0;
            }
        }
        uint32_t operator()(uint32_t s, uint32_t d, uint32_t m) const {
            return addSaturateByte(uint8_t(term(src, s, d, m)), uint8_t(term(dst, d, d, m)));
        }
    };

    static uint32_t ditherBias() { return byteBias(kBiasDither); }
};

// ---------------------------------------------------------------------------
// Target kinds: how a source element reads, what coverage a source without a
// mask gives, and how a result is written.

struct WordTarget {
    using Pixel = uint32_t;
    using Ops = WordOps;
    // Selects at compile time whether blendPixel merges under the write mask and whether runRect
    // and runMapped look at the mask at all.
    static constexpr bool kHasChannelMask = true;
    static uint32_t source(uint32_t v) { return v; }
    static uint32_t source(uint8_t v) { return toTopByte(v); }
    // Expects the value returned by source(), not the raw element. An 8-bit sample S has become S
    // << 24 by then, so its alpha reads back as S.
    static uint32_t coverage(uint32_t s) { return alphaOf(s); }
};

struct ByteTarget {
    using Pixel = uint8_t;
    using Ops = ByteOps;
    // The one channel is either writable (the call runs) or not (the call
    // returns at once), so results are always written whole.
    static constexpr bool kHasChannelMask = false;
    // The colour channels are dropped here, before the operation runs, so byte operations see
    // nothing but alpha.
    static uint32_t source(uint32_t v) { return alphaOf(v); }
    static uint32_t source(uint8_t v) { return v; }
    static uint32_t coverage(uint32_t s) { return s; }
};

// The entry points fill this by position, in the order of their own parameters. Many neighbouring
// fields are plain ints, so a reordered field would still compile and silently swap values.
template <class T, class SrcT> struct RectArgs {
    int x, y, width, rows;
    typename T::Pixel* target;
    int targetStride;
    uint32_t writeMask;
    const SrcT* source;
    int sourceStride, sourceX, sourceY;
    const uint8_t* mask;
    int maskStride, maskX, maskY;

    // The row is widened to ptrdiff_t before the multiplication, so that where that type has 64
    // bits a large offset does not overflow int: row 50000 at a stride of 50000 is already 2.5
    // billion.
    typename T::Pixel* targetRow(int r) const {
        return target + (std::ptrdiff_t(y) + r) * targetStride + x;
    }
    const SrcT* sourceRow(int r) const {
        return source + (std::ptrdiff_t(sourceY) + r) * sourceStride + sourceX;
    }
    const uint8_t* maskRow(int r) const {
        return mask + (std::ptrdiff_t(maskY) + r) * maskStride + maskX;
    }
};

// Also filled by position from the entry points' parameters, so the field order must follow
// theirs.
template <class T, class SrcT> struct MappedArgs {
    // Both positions belong to the caller and are read and advanced through these pointers. They
    // are absolute target coordinates and also index the maps.
    int* colPos;
    int* rowPos;
    // Inclusive bounds: the last column and row are still blended.
    int lastCol, lastRow;
    typename T::Pixel* target;
    int targetStride;
    uint32_t writeMask;
    const SrcT* source;
    // The stride doubles as the width of the source page, and so it decides where a row stops.
    int sourceStride, sourceRows;
    const int* colMap;
    const int* rowMap;
    const uint8_t* mask;
    int maskStride, maskX, maskY;
};

template <class T, class Op>
inline void blendPixel(const Op& op, typename T::Pixel& t, uint32_t s, uint32_t m, bool full,
                       uint32_t writeMask) {
    // Returns before the target is read, so a skipped pixel is neither loaded nor stored.
    if (Op::kSkipUncovered && m == 0)
        return;
    // Taken once before the write, because the operation needs the old target alpha and the merge
    // needs the old channels.
    const uint32_t d = t;
    const uint32_t r = op(s, d, m);
    if constexpr (T::kHasChannelMask)
        t = full ? r : mergeUnderWriteMask(d, r, writeMask);
    else
        t = static_cast<typename T::Pixel>(r);
}

// The flags are template parameters, so each combination becomes its own loop and the choices
// below are settled at compile time.
template <class T, bool kSingle, bool kMask, bool kFull, class Op, class SrcT>
void rectLoop(const Op& op, const RectArgs<T, SrcT>& a) {
    // Always element 0: sourceX and sourceY do not apply to a one-value source.
    const uint32_t single = kSingle ? T::source(a.source[0]) : 0;
    for (int r = 0; r < a.rows; ++r) {
        typename T::Pixel* t = a.targetRow(r);
        const SrcT* s = kSingle ? nullptr : a.sourceRow(r);
        const uint8_t* m = kMask ? a.maskRow(r) : nullptr;
        for (int i = 0; i < a.width; ++i) {
            const uint32_t sv = kSingle ? single : T::source(s[i]);
            // A mask byte replaces the source's own alpha as coverage; the two are not multiplied.
            const uint32_t cov = kMask ? m[i] : T::coverage(sv);
            blendPixel<T>(op, t[i], sv, cov, kFull, a.writeMask);
        }
    }
}

template <class T, bool kFull, class Op, class SrcT>
void runRectLoops(const Op& op, const RectArgs<T, SrcT>& a) {
    // One source value never comes with a mask; its coverage is its alpha.
    if (a.sourceStride < 1)
        rectLoop<T, true, false, kFull>(op, a);
    else if (a.mask)
        rectLoop<T, false, true, kFull>(op, a);
    else
        rectLoop<T, false, false, kFull>(op, a);
}

// Byte targets always take the full-write loops, since the entry point has already returned if
// their channel is locked.
template <class T, class Op, class SrcT> void runRect(const Op& op, const RectArgs<T, SrcT>& a) {
    if constexpr (T::kHasChannelMask) {
        if (a.writeMask != kAllChannels) {
            runRectLoops<T, false>(op, a);
            return;
        }
    }
    runRectLoops<T, true>(op, a);
}

// Walks one source page and leaves the position where the next one begins. With colMap {0, 0, 1,
// 1, 2, 2}, a stride of 2 and a start at column 0, columns 0 to 3 are blended and *colPos ends as
// 4.
template <class T, bool kMask, bool kFull, class Op, class SrcT>
void mappedLoop(const Op& op, const MappedArgs<T, SrcT>& a) {
    // Starts from the caller's value so that the final store leaves *colPos unchanged when no row
    // runs.
    int col = *a.colPos;
    // The bound is tested before the map is read, so rowMap is not accessed beyond lastRow. The
    // walk ends at the first row outside the page, so later rows that map back into it are not
    // looked for.
    while (*a.rowPos <= a.lastRow && a.rowMap[*a.rowPos] < a.sourceRows) {
        const int row = *a.rowPos;
        const int sourceRow = a.rowMap[row];
        typename T::Pixel* t = a.target + std::ptrdiff_t(row) * a.targetStride;
        const SrcT* s = a.source + std::ptrdiff_t(sourceRow) * a.sourceStride;
        const uint8_t* m =
            kMask ? a.mask + (std::ptrdiff_t(a.maskY) + sourceRow) * a.maskStride + a.maskX
                  : nullptr;
        // Every row restarts at the same column. For that reason *colPos may be updated only after
        // the last row; storing it earlier would make the next row start where this one stopped.
        col = *a.colPos;
        while (col <= a.lastCol && a.colMap[col] < a.sourceStride) {
            if constexpr (Op::kWrites) {
                const int sc = a.colMap[col];
                // The mapped column indexes both source and mask, because the mask is laid out
                // like the source page and not like the target.
                const uint32_t sv = T::source(s[sc]);
                const uint32_t cov = kMask ? m[sc] : T::coverage(sv);
                blendPixel<T>(op, t[col], sv, cov, kFull, a.writeMask);
            }
            ++col;
        }
        *a.rowPos = row + 1;
    }
    *a.colPos = col;
}

template <class T, class Op, class SrcT>
void runMapped(const Op& op, const MappedArgs<T, SrcT>& a) {
    // Settled once per call; a byte target counts as full whatever its write mask holds.
    const bool full = !T::kHasChannelMask || a.writeMask == kAllChannels;
    if (a.mask)
        full ? mappedLoop<T, true, true>(op, a) : mappedLoop<T, true, false>(op, a);
    else
        full ? mappedLoop<T, false, true>(op, a) : mappedLoop<T, false, false>(op, a);
}

// The hot cases of the 32-bit kernels with a 32-bit source and a full write
// mask run on the instruction set of the pixel kernel table.
bool tableOver(const RectArgs<WordTarget, uint32_t>& a) {
    // False tells the caller that nothing was drawn and that it must run the general loops itself.
    if (a.writeMask != kAllChannels)
        return false;
    const PixelKernelTable& k = pixelKernels();
    // The stride is tested before the mask, as in runRectLoops, so a mask given with a one-value
    // source is ignored here too.
    if (a.sourceStride < 1)
        k.overPixelsUniform(a.targetRow(0), a.targetStride, a.source[0], a.width, a.rows);
    else
        k.kernelOver(a.targetRow(0), a.targetStride, a.sourceRow(0), a.sourceStride,
                     a.mask ? a.maskRow(0) : nullptr, a.maskStride, a.width, a.rows);
    return true;
}

// Takes the bias as an argument because the caller has already read it for this call; both paths
// therefore dither with the same value.
bool tableMix(const RectArgs<WordTarget, uint32_t>& a, uint32_t bias) {
    if (a.writeMask != kAllChannels)
        return false;
    const PixelKernelTable& k = pixelKernels();
    if (a.sourceStride < 1)
        k.kernelMixUniform(a.targetRow(0), a.targetStride, a.source[0], a.width, a.rows, bias);
    else
        k.kernelMix(a.targetRow(0), a.targetStride, a.sourceRow(0), a.sourceStride,
                    a.mask ? a.maskRow(0) : nullptr, a.maskStride, a.width, a.rows, bias);
    return true;
}

// Overloads for the other pixel combinations. For a word target with a 32-bit source the
// non-template functions above are the better match; everything else lands here and goes on to the
// general loops.
template <class T, class SrcT> bool tableOver(const RectArgs<T, SrcT>&) {
    return false;
}
template <class T, class SrcT> bool tableMix(const RectArgs<T, SrcT>&, uint32_t) {
    return false;
}

template <class T, class SrcT>
void blendRectCases(BlendFactorPair pair, const RectArgs<T, SrcT>& a) {
    using Ops = typename T::Ops;
    const BlendCase c = selectCase(pair);
    // The dithered case takes its bias (marking the dither used) before
    // anything can end the call.
    const uint32_t bias = c == BlendCase::Mix ? Ops::ditherBias() : 0;
    // Must stay ahead of the read of source[0] below, so that an empty rectangle does not touch
    // the source.
    if (a.width <= 0 || a.rows <= 0 || c == BlendCase::Unsupported)
        return;
    const bool single = a.sourceStride < 1;
    // Serves only the whole-call shortcuts below. For a per-pixel source it is a placeholder,
    // which is why each shortcut tests single first.
    const uint32_t m = single ? T::coverage(T::source(a.source[0])) : 0;

    switch (c) {
    case BlendCase::Over:
        // The coverage is the same for the whole rectangle, so this does in one test what
        // blendPixel would decide for each pixel.
        if (single && m == 0)
            return;
        if (!tableOver(a))
            runRect(typename Ops::Over{}, a);
        return;
    case BlendCase::Mix:
        if (single && m == 0)
            return;
        if (!tableMix(a, bias))
            runRect(typename Ops::Mix{{}, bias}, a);
        return;
    case BlendCase::Under:
        return runRect(typename Ops::Under{}, a);
    case BlendCase::Copy:
        return runRect(typename Ops::Copy{}, a);
    case BlendCase::DstAlpha:
        return runRect(typename Ops::DstAlpha{}, a);
    case BlendCase::Keep:
        // More than a shortcut: the loop would weigh the target by 255 / 256 and turn a channel of
        // 255 into 254, while returning here keeps it exact.
        if (single && m == 255)
            return;
        return runRect(typename Ops::Keep{}, a);
    case BlendCase::Out:
        return runRect(typename Ops::Out{}, a);
    case BlendCase::Erase:
        if (single && m == 0)
            return;
        return runRect(typename Ops::Erase{}, a);
    case BlendCase::Atop:
        return runRect(typename Ops::Atop{}, a);
    case BlendCase::Add:
        return runRect(typename Ops::Add{}, a);
    case BlendCase::Generic:
        // Of the pairs with this target factor only those with DST_ALPHA or ONE_MINUS_DST_ALPHA
        // for the source get here. Coverage 0 keeps the target whole, and the source is taken to
        // add nothing. The loop would still add the weighed colours of a pixel that has alpha 0
        // but non-zero channels.
        if (single && m == 0 && pair.dstFactor == kBlendOneMinusSrcAlpha)
            return;
        return runRect(typename Ops::Generic{{}, pair.srcFactor, pair.dstFactor}, a);
    case BlendCase::Unsupported:
        return;
    }
}

// Has no early exit for empty ranges, because the loop conditions of mappedLoop cover them. The
// bias is read only when the Mix case is taken.
template <class T, class SrcT>
void blendMappedCases(BlendFactorPair pair, const MappedArgs<T, SrcT>& a) {
    using Ops = typename T::Ops;
    switch (selectCase(pair)) {
    case BlendCase::Over:
        return runMapped(typename Ops::Over{}, a);
    case BlendCase::Mix:
        return runMapped(typename Ops::Mix{{}, Ops::ditherBias()}, a);
    case BlendCase::Under:
        return runMapped(typename Ops::Under{}, a);
    case BlendCase::Copy:
        return runMapped(typename Ops::Copy{}, a);
    case BlendCase::DstAlpha:
        return runMapped(typename Ops::DstAlpha{}, a);
    case BlendCase::Keep:
        return runMapped(typename Ops::Keep{}, a);
    case BlendCase::Out:
        return runMapped(typename Ops::Out{}, a);
    case BlendCase::Erase:
        return runMapped(typename Ops::Erase{}, a);
    case BlendCase::Atop:
        return runMapped(typename Ops::Atop{}, a);
    case BlendCase::Add:
        return runMapped(typename Ops::Add{}, a);
    case BlendCase::Generic:
        return runMapped(typename Ops::Generic{{}, pair.srcFactor, pair.dstFactor}, a);
    case BlendCase::Unsupported:
        // Walk the page without writing, so that a scaled copy still moves on.
        return runMapped(WritesNothing{}, a);
    }
}

// An 8-bit target has one channel, enabled by bits 24-31 of the write mask.
bool byteChannelWritable(uint32_t writeMask) {
    // All eight bits must be set: 0xff000000 passes, whereas 0x7f000000 counts as locked and is
    // not applied as a partial mask.
    return (writeMask >> 24) == 0xffu;
}

} // namespace

void blendRect32x32(BlendFactorPair pair, int x, int y, int width, int rows, uint32_t* target,
                    int targetStride, uint32_t writeMask, const uint32_t* source, int sourceStride,
                    int sourceX, int sourceY, const uint8_t* mask, int maskStride, int maskX,
                    int maskY) {
    // Has to come before the blend, which may read its bias from these tables.
    storeDitherWordBiases();
    blendRectCases(pair, RectArgs<WordTarget, uint32_t>{x, y, width, rows, target, targetStride,
                                                        writeMask, source, sourceStride, sourceX,
                                                        sourceY, mask, maskStride, maskX, maskY});
}

void blendRect32x8(BlendFactorPair pair, int x, int y, int width, int rows, uint32_t* target,
                   int targetStride, uint32_t writeMask, const uint8_t* source, int sourceStride,
                   int sourceX, int sourceY, const uint8_t* mask, int maskStride, int maskX,
                   int maskY) {
    storeDitherAllBiases();
    blendRectCases(pair, RectArgs<WordTarget, uint8_t>{x, y, width, rows, target, targetStride,
                                                       writeMask, source, sourceStride, sourceX,
                                                       sourceY, mask, maskStride, maskX, maskY});
}

void blendRect8x32(BlendFactorPair pair, int x, int y, int width, int rows, uint8_t* target,
                   int targetStride, uint32_t writeMask, const uint32_t* source, int sourceStride,
                   int sourceX, int sourceY, const uint8_t* mask, int maskStride, int maskX,
                   int maskY) {
    // Tested before the bias store, so a locked target leaves the dither tables untouched as well.
    if (!byteChannelWritable(writeMask))
        return;
    storeDitherByteBias();
    blendRectCases(pair, RectArgs<ByteTarget, uint32_t>{x, y, width, rows, target, targetStride,
                                                        writeMask, source, sourceStride, sourceX,
                                                        sourceY, mask, maskStride, maskX, maskY});
}

void blendRect8x8(BlendFactorPair pair, int x, int y, int width, int rows, uint8_t* target,
                  int targetStride, uint32_t writeMask, const uint8_t* source, int sourceStride,
                  int sourceX, int sourceY, const uint8_t* mask, int maskStride, int maskX,
                  int maskY) {
    if (!byteChannelWritable(writeMask))
        return;
    storeDitherByteBias();
    // Byte targets never reach the kernel table; their Over and Mix cases run in the general
    // loops.
    blendRectCases(pair, RectArgs<ByteTarget, uint8_t>{x, y, width, rows, target, targetStride,
                                                       writeMask, source, sourceStride, sourceX,
                                                       sourceY, mask, maskStride, maskX, maskY});
}

void blendMapped32x32(BlendFactorPair pair, int* colPos, int* rowPos, int lastCol, int lastRow,
                      uint32_t* target, int targetStride, uint32_t writeMask,
                      const uint32_t* source, int sourceStride, int sourceRows, const int* colMap,
                      const int* rowMap, const uint8_t* mask, int maskStride, int maskX,
                      int maskY) {
    storeDitherWordBiases();
    blendMappedCases(pair,
                     MappedArgs<WordTarget, uint32_t>{
                         colPos, rowPos, lastCol, lastRow, target, targetStride, writeMask, source,
                         sourceStride, sourceRows, colMap, rowMap, mask, maskStride, maskX, maskY});
}

void blendMapped32x8(BlendFactorPair pair, int* colPos, int* rowPos, int lastCol, int lastRow,
                     uint32_t* target, int targetStride, uint32_t writeMask, const uint8_t* source,
                     int sourceStride, int sourceRows, const int* colMap, const int* rowMap,
                     const uint8_t* mask, int maskStride, int maskX, int maskY) {
    storeDitherAllBiases();
    blendMappedCases(pair, MappedArgs<WordTarget, uint8_t>{colPos, rowPos, lastCol, lastRow, target,
                                                           targetStride, writeMask, source,
                                                           sourceStride, sourceRows, colMap, rowMap,
                                                           mask, maskStride, maskX, maskY});
}

void blendMapped8x32(BlendFactorPair pair, int* colPos, int* rowPos, int lastCol, int lastRow,
                     uint8_t* target, int targetStride, uint32_t writeMask, const uint32_t* source,
                     int sourceStride, int sourceRows, const int* colMap, const int* rowMap,
                     const uint8_t* mask, int maskStride, int maskX, int maskY) {
    // Returns with *colPos and *rowPos unchanged, so a caller looping over pages cannot count on
    // the walk advancing when the channel is locked.
    if (!byteChannelWritable(writeMask))
        return;
    storeDitherByteBias();
    blendMappedCases(pair,
                     MappedArgs<ByteTarget, uint32_t>{
                         colPos, rowPos, lastCol, lastRow, target, targetStride, writeMask, source,
                         sourceStride, sourceRows, colMap, rowMap, mask, maskStride, maskX, maskY});
}

void blendMapped8x8(BlendFactorPair pair, int* colPos, int* rowPos, int lastCol, int lastRow,
                    uint8_t* target, int targetStride, uint32_t writeMask, const uint8_t* source,
                    int sourceStride, int sourceRows, const int* colMap, const int* rowMap,
                    const uint8_t* mask, int maskStride, int maskX, int maskY) {
    if (!byteChannelWritable(writeMask))
        return;
    storeDitherByteBias();
    blendMappedCases(pair, MappedArgs<ByteTarget, uint8_t>{colPos, rowPos, lastCol, lastRow, target,
                                                           targetStride, writeMask, source,
                                                           sourceStride, sourceRows, colMap, rowMap,
                                                           mask, maskStride, maskX, maskY});
}

} // namespace Pixel
