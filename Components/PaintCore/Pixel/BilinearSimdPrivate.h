#pragma once

// The vector bilinear zoom shared by the SSE2, SSE4.1 and AVX2 variant files
// (SSE2 instructions only; the AVX2 file adds its own wider horizontal and
// vertical stages on top of the same row walk). Included only by the variant
// files; everything in an anonymous namespace (see PixelSimdKernelsPrivate.h).
//
// A block is filtered in the two stages of the per-pixel sampler, in the
// same order and with the same truncations, so the bits are the sampler's:
// each source row the block reads is filtered horizontally once into a kept
// row of output columns, and each output row mixes two kept rows vertically.
// Zooming in, several output rows share one pair of kept rows; zooming out,
// each kept row serves as the lower row of one output row and the upper row
// of the next.
//
// Both stages compute, per channel, (a (256 - w) + b w) / 256 on 16-bit
// lanes that each hold one channel of a pixel: the even channels masked in
// place, the odd ones shifted down. The sum is at most 255 x 256, so it fits
// the lane, and its quotient is the lane's high byte; no byte shuffle is
// needed to split or rejoin the channels.

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace Pixel {
namespace {

/// Per channel (a (256 - w) + b w) / 256 of four pixel pairs; wa holds
/// 256 - w and wb holds w in both 16-bit halves of each pixel's lane.
inline __m128i lerpChannels128(__m128i a, __m128i b, __m128i wa, __m128i wb) {
    const __m128i low = _mm_set1_epi16(0x00ff);
    const __m128i even = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(a, low), wa),
                                       _mm_mullo_epi16(_mm_and_si128(b, low), wb));
    const __m128i odd = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(a, 8), wa),
                                      _mm_mullo_epi16(_mm_srli_epi16(b, 8), wb));
    return _mm_or_si128(_mm_srli_epi16(even, 8), _mm_andnot_si128(low, odd));
}

/// The same for one pixel pair, w in 0 .. 255.
inline uint32_t lerpChannels(uint32_t a, uint32_t b, uint32_t w) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ac = (a >> shift) & 0xff;
        const uint32_t bc = (b >> shift) & 0xff;
        result |= ((ac * (256 - w) + bc * w) >> 8) << shift;
    }
    return result;
}

// The 128-bit per-pixel sampler, for blocks too small to be worth the kept
// rows: the two source pixels of each row interleaved byte by byte, so that
// one multiply-add per row gives a(256 - w) + b w for all four channels.
inline __m128i bilinearPixel128(const uint32_t* p, const uint32_t* q, __m128i wxw, __m128i wyw) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ab = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i cd = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q));
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(ab, _mm_srli_si128(ab, 4)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi8(cd, _mm_srli_si128(cd, 4)), zero);
    const __m128i t = _mm_srli_epi32(_mm_madd_epi16(top, wxw), 8);
    const __m128i b = _mm_srli_epi32(_mm_madd_epi16(bottom, wxw), 8);
    return _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(t, _mm_slli_epi32(b, 16)), wyw), 8);
}

inline __m128i weightPair(uint32_t w) {
    return _mm_set1_epi32(static_cast<int>((w << 16) | (256 - w)));
}

void bilinearRow128(const BilinearPlan& plan, const uint32_t* row, int32_t next, uint32_t wy,
                    uint32_t* out) {
    if (plan.stepX == 0) {
        // Every position is the same: the reference avoids reading the weight-0
        // neighbour, which may lie past the last pixel.
        Scalar::bilinearRow(plan, row, next, wy, out);
        return;
    }
    const __m128i wyw = weightPair(wy);
    uint32_t x = plan.posX;
    int32_t k = 0;
    for (; k + 2 <= plan.mainCount; k += 2) {
        const uint32_t x1 = x + plan.stepX;
        const uint32_t* p0 = row + (x >> 16);
        const uint32_t* p1 = row + (x1 >> 16);
        const __m128i r0 = bilinearPixel128(p0, p0 + next, weightPair((x >> 8) & 0xff), wyw);
        const __m128i r1 = bilinearPixel128(p1, p1 + next, weightPair((x1 >> 8) & 0xff), wyw);
        const __m128i packed = _mm_packs_epi32(r0, r1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(packed, packed));
        x = x1 + plan.stepX;
    }
    if (k < plan.mainCount) {
        const uint32_t* p = row + (x >> 16);
        const __m128i r = bilinearPixel128(p, p + next, weightPair((x >> 8) & 0xff), wyw);
        const __m128i packed = _mm_packs_epi32(r, r);
        out[k] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
    }
}

/// One allocation carved into arrays of 32-bit words, each on a 64-byte
/// boundary. Owned by one block call.
class BilinearArena {
public:
    /// Words an array of n words takes, its padding included.
    static size_t footprint(size_t n) { return (n + 15) & ~size_t{15}; }

    explicit BilinearArena(size_t words) : storage_(new (std::nothrow) uint32_t[words + 16]) {
        if (storage_) {
            const auto address = reinterpret_cast<uintptr_t>(storage_.get());
            next_ = storage_.get() + (((address + 63) & ~uintptr_t{63}) - address) / 4;
        }
    }
    bool ok() const { return next_ != nullptr; }
    uint32_t* take(size_t n) {
        uint32_t* p = next_;
        next_ += footprint(n);
        return p;
    }

private:
    std::unique_ptr<uint32_t[]> storage_;
    uint32_t* next_ = nullptr;
};

/// Each output column of a block's main run: the source column of its left
/// tap and the weights of its two taps, 256 - wx and wx, each in both 16-bit
/// halves of a 32-bit word. Entries from count to the end of the arrays
/// repeat the last column.
struct BilinearColumns {
    int32_t count;
    int32_t pairCount; ///< leading columns whose right neighbour is in the row
    int32_t* left;
    uint32_t* leftWeight;
    uint32_t* rightWeight;
};

/// Fills columns for plan's main run; the arrays hold padded >= count entries.
inline void fillBilinearColumns(const BilinearPlan& plan, int32_t padded, BilinearColumns& c) {
    c.count = plan.mainCount;
    c.pairCount = -1;
    uint32_t x = plan.posX;
    for (int32_t k = 0; k < padded; ++k) {
        if (k < c.count) {
            const uint32_t wx = (x >> 8) & 0xff;
            c.left[k] = static_cast<int32_t>(x >> 16);
            c.leftWeight[k] = (256 - wx) * 0x10001u;
            c.rightWeight[k] = wx * 0x10001u;
            // A pair load reads the right neighbour even at weight 0 (it
            // then adds nothing), so it needs one in the row.
            if (c.pairCount < 0 && c.left[k] > plan.width - 2) {
                c.pairCount = k;
            }
            x += plan.stepX;
        } else {
            c.left[k] = c.left[k - 1];
            c.leftWeight[k] = c.leftWeight[k - 1];
            c.rightWeight[k] = c.rightWeight[k - 1];
        }
    }
    if (c.pairCount < 0) {
        c.pairCount = c.count;
    }
}

/// The horizontal stage of columns from..count of one source row, one pixel
/// at a time.
inline void bilinearHorizontalTail(const uint32_t* row, const BilinearColumns& c, int32_t from,
                                   uint32_t* out) {
    for (int32_t k = from; k < c.count; ++k) {
        const uint32_t wx = c.rightWeight[k] & 0xffff;
        const uint32_t a = row[c.left[k]];
        out[k] = wx == 0 ? a : lerpChannels(a, row[c.left[k] + 1], wx);
    }
}

/// The taps of two columns whose left taps are row[first] and row[second],
/// as left, right, left, right: the two taps of a column are next to each
/// other, so one 64-bit load brings both.
inline __m128 bilinearTapPairs128(const uint32_t* row, int32_t first, int32_t second) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first));
    return _mm_castpd_ps(
        _mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(row + second)));
}

/// The horizontal stage of one source row, four output columns per step:
/// each column's tap pair by one load, and two shuffles part the left taps
/// from the right ones.
inline void bilinearHorizontal128(const uint32_t* row, const BilinearColumns& c, uint32_t* out) {
    int32_t k = 0;
    for (; k + 4 <= c.pairCount; k += 4) {
        const __m128 p01 = bilinearTapPairs128(row, c.left[k], c.left[k + 1]);
        const __m128 p23 = bilinearTapPairs128(row, c.left[k + 2], c.left[k + 3]);
        const __m128i a = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i b = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i wa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.leftWeight + k));
        const __m128i wb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.rightWeight + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), lerpChannels128(a, b, wa, wb));
    }
    bilinearHorizontalTail(row, c, k, out);
}

/// The vertical stage of one output row from n columns of two kept rows, from
/// column from on.
inline void bilinearVerticalTail(const uint32_t* top, const uint32_t* bottom, uint32_t wy,
                                 int32_t from, int32_t n, uint32_t* out) {
    for (int32_t k = from; k < n; ++k) {
        out[k] = lerpChannels(top[k], bottom[k], wy);
    }
}

inline void bilinearVertical128(const uint32_t* top, const uint32_t* bottom, uint32_t wy, int32_t n,
                                uint32_t* out) {
    const __m128i wt = _mm_set1_epi16(static_cast<int16_t>(256 - wy));
    const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(wy));
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), lerpChannels128(t, b, wt, wb));
    }
    bilinearVerticalTail(top, bottom, wy, k, n, out);
}

/// The stages of the 128-bit variants.
struct BilinearStages128 {
    const BilinearColumns* columns;

    void horizontal(const uint32_t* row, uint32_t* out) const {
        bilinearHorizontal128(row, *columns, out);
    }
    void vertical(const uint32_t* top, const uint32_t* bottom, uint32_t wy, uint32_t* out) const {
        bilinearVertical128(top, bottom, wy, columns->count, out);
    }
};

/// The row walk over kept rows: stages.horizontal(row, kept) filters one
/// source row into a kept row, stages.vertical(top, bottom, wy, out) mixes two
/// kept rows into plan.mainCount output pixels. kept0 and kept1 each hold a
/// kept row.
template <class Stages>
void bilinearKeptRows(const BilinearPlan& plan, const Stages& stages, uint32_t* kept0,
                      uint32_t* kept1) {
    uint32_t* kept[2] = {kept0, kept1};
    int32_t held[2] = {-1, -1};
    auto filter = [&](int32_t rowIndex, int slot) {
        if (held[slot] != rowIndex) {
            stages.horizontal(plan.src + static_cast<intptr_t>(rowIndex) * plan.srcStride,
                              kept[slot]);
            held[slot] = rowIndex;
        }
    };
    const size_t rowBytes = static_cast<size_t>(plan.mainCount) * sizeof(uint32_t);
    uint32_t posY = plan.posY;
    uint32_t* out = plan.out;
    for (int32_t i = 0; i < plan.rows; ++i) {
        const Scalar::BilinearRowStep step = Scalar::bilinearRowStep(plan, posY);
        const int32_t upper = step.rowIndex;
        const bool mixes = step.wy != 0;
        // The upper row keeps its slot when it has one; the lower row takes
        // the other.
        int slot = held[0] == upper ? 0 : held[1] == upper ? 1 : -1;
        if (slot < 0) {
            slot = mixes && held[0] == upper + 1 ? 1 : 0;
            filter(upper, slot);
        }
        if (mixes) {
            filter(upper + 1, 1 - slot);
            stages.vertical(kept[slot], kept[1 - slot], step.wy, out);
        } else {
            std::memcpy(out, kept[slot], rowBytes);
        }
        Scalar::bilinearEdge(plan, step, out);
        posY = Scalar::bilinearNextY(plan, posY);
        out += plan.outStride;
    }
}

/// Whether a block goes through the kept rows; the others are sampled pixel
/// by pixel (every position the same, or too few columns to gain).
inline bool bilinearKeepsRows(const BilinearPlan& plan) {
    return plan.stepX != 0 && plan.mainCount >= 4;
}

/// The frame of a block through kept rows: the column table and two kept
/// rows, each of the main run rounded up to whole groups of group columns,
/// in one arena with extraWords more that run(columns, arena, kept0, kept1)
/// may take for itself before it walks the rows. Blocks that keep no rows,
/// or that find no memory, are sampled pixel by pixel.
template <class Run>
void bilinearBlockKept(const BilinearPlan& plan, int32_t group, size_t extraWords, Run run) {
    if (!bilinearKeepsRows(plan)) {
        Scalar::bilinearBlockWith(plan, bilinearRow128);
        return;
    }
    const auto padded = static_cast<size_t>((plan.mainCount + group - 1) / group * group);
    BilinearArena arena(5 * BilinearArena::footprint(padded) + extraWords);
    if (!arena.ok()) {
        Scalar::bilinearBlockWith(plan, bilinearRow128);
        return;
    }
    BilinearColumns columns{};
    columns.left = reinterpret_cast<int32_t*>(arena.take(padded));
    columns.leftWeight = arena.take(padded);
    columns.rightWeight = arena.take(padded);
    fillBilinearColumns(plan, static_cast<int32_t>(padded), columns);
    uint32_t* kept0 = arena.take(padded);
    uint32_t* kept1 = arena.take(padded);
    run(columns, arena, kept0, kept1);
}

/// The 128-bit block once its variant is noted.
inline void bilinearBlock128Body(const BilinearPlan& plan) {
    bilinearBlockKept(
        plan, 1, 0,
        [&](const BilinearColumns& columns, BilinearArena&, uint32_t* kept0, uint32_t* kept1) {
            bilinearKeptRows(plan, BilinearStages128{&columns}, kept0, kept1);
        });
}

template <Isa kIsa> void bilinearBlock128(const BilinearPlan& plan) {
    noteIsaRun(kIsa);
    bilinearBlock128Body(plan);
}

} // namespace
} // namespace Pixel
