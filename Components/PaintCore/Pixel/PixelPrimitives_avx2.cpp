// AVX2 variants of the dispatched pixel primitives: sixteen pixels per step
// in the 16-bit lane forms and 32-byte fills and compares.

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"
#include "Components/PaintCore/Pixel/BilinearSimdPrivate.h"

#include <immintrin.h>

#include <cstdint>

namespace Pixel {
namespace {

struct OpsAvx2 {
    using V = __m256i;
    static constexpr Isa kIsa = Isa::Avx2;
    static constexpr int kStep = 16;
    static constexpr int kBytes = 32;

    static V load(const void* p) { return _mm256_loadu_si256(static_cast<const V*>(p)); }
    static void storeAligned(void* p, V v) { _mm256_store_si256(static_cast<V*>(p), v); }
    static V set16(int16_t v) { return _mm256_set1_epi16(v); }
    static V set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static V set8(uint8_t v) { return _mm256_set1_epi8(static_cast<char>(v)); }
    static V add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V subSat(V a, V b) { return _mm256_subs_epu16(a, b); }
    static V mullo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V srl8(V a) { return _mm256_srli_epi16(a, 8); }
    static V srl7(V a) { return _mm256_srli_epi16(a, 7); }
    static V cmpeq(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V cmpgt(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    static V bitOr(V a, V b) { return _mm256_or_si256(a, b); }
    static V xorBits(V a, V b) { return _mm256_xor_si256(a, b); }
    static V min(V a, V b) { return _mm256_min_epu16(a, b); }
    static V select(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
    static bool allZero(V a) { return _mm256_testz_si256(a, a) != 0; }

    // The packs work within 128-bit halves, so the lanes come out in the
    // order p0[0..3], p1[0..3] | p0[4..7], p1[4..7]; join undoes exactly that.
    static void split(const uint32_t* p, V& c0, V& c1, V& c2, V& a) {
        const V p0 = load(p);
        const V p1 = load(p + 8);
        const V ff = _mm256_set1_epi32(0xff);
        c0 = _mm256_packs_epi32(_mm256_and_si256(p0, ff), _mm256_and_si256(p1, ff));
        c1 = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(p0, 8), ff),
                                _mm256_and_si256(_mm256_srli_epi32(p1, 8), ff));
        c2 = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(p0, 16), ff),
                                _mm256_and_si256(_mm256_srli_epi32(p1, 16), ff));
        a = _mm256_packs_epi32(_mm256_srli_epi32(p0, 24), _mm256_srli_epi32(p1, 24));
    }

    static void join(uint32_t* p, V c0, V c1, V c2, V a) {
        const V c01 = _mm256_or_si256(c0, _mm256_slli_epi16(c1, 8));
        const V c23 = _mm256_or_si256(c2, _mm256_slli_epi16(a, 8));
        _mm256_storeu_si256(reinterpret_cast<V*>(p), _mm256_unpacklo_epi16(c01, c23));
        _mm256_storeu_si256(reinterpret_cast<V*>(p + 8), _mm256_unpackhi_epi16(c01, c23));
    }

    static V factor32(V alpha32) {
        const __m256 f = _mm256_cvtepi32_ps(_mm256_max_epi32(alpha32, _mm256_set1_epi32(1)));
        const __m256 x = _mm256_mul_ps(f, _mm256_set1_ps(0.003921568859368563f));
        const __m256 y = _mm256_div_ps(_mm256_set1_ps(1.0f), x);
        const __m256 z = _mm256_mul_ps(y, _mm256_set1_ps(255.0f));
        return _mm256_cvttps_epi32(z);
    }

    static V unpremultiplyFactor(V a) {
        const V zero = _mm256_setzero_si256();
        return _mm256_packus_epi32(factor32(_mm256_unpacklo_epi16(a, zero)),
                                   factor32(_mm256_unpackhi_epi16(a, zero)));
    }
};

// The bilinear zoom's stages eight output columns at a time. The taps of a
// group of eight columns lie within a few source pixels of each other: a
// group whose taps lie within 8 pixels loads that window whole and picks
// each column's two taps out of it with a lane permute; one whose taps
// spread over 16 reads each column's tap pair with one 64-bit load (the
// block path still picks those out of two windows), and one whose taps are
// 16 pixels in pairs splits them into left and right taps by two shuffles.
// low is the 0x00ff word mask: the zoom-only stages' loops (the windowed
// horizontal stage, the vertical stage and the row pair) pass the one
// bilinearLowBytes made before them; the other callers take the default.
inline __m256i lerpChannels256(__m256i a, __m256i b, __m256i wa, __m256i wb,
                               __m256i low = _mm256_set1_epi16(0x00ff)) {
    const __m256i even = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, low), wa),
                                          _mm256_mullo_epi16(_mm256_and_si256(b, low), wb));
    const __m256i odd = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(a, 8), wa),
                                         _mm256_mullo_epi16(_mm256_srli_epi16(b, 8), wb));
    return _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(low, odd));
}

/// The 0x00ff word mask of lerpChannels256 for a loop over groups, opaque to
/// the compiler, so that it keeps the mask in a register across the loop:
/// left to itself, GCC builds the constant anew in every group, twice (a
/// 64-bit immediate broadcast, and a broadcast load), with spills around it.
inline __m256i bilinearLowBytes() {
    __m256i low = _mm256_set1_epi16(0x00ff);
    __asm__("" : "+x"(low));
    return low;
}

/// Where each group of eight output columns finds its taps: the first source
/// column of its window, and per column the place of the left and right tap
/// in the window (0 .. window - 1).
struct BilinearBlockWindows {
    int32_t groups;
    int32_t* base;
    uint32_t* tapLeft;
    uint32_t* tapRight;
};

/// Fills windows of kWindow source pixels for columns (padded to whole
/// groups); false when some group's taps do not fit one window or the row is
/// narrower than a window.
bool fillBilinearWindows(const BilinearColumns& c, int32_t width, int32_t window,
                         BilinearBlockWindows& w) {
    if (width < window) {
        return false;
    }
    for (int32_t g = 0; g < w.groups; ++g) {
        const int32_t first = c.left[8 * g];
        const int32_t base = first < width - window ? first : width - window;
        w.base[g] = base;
        for (int32_t k = 8 * g; k < 8 * g + 8; ++k) {
            const int32_t left = c.left[k] - base;
            // At weight 0 the right tap is the left one (it adds nothing and
            // may lie past the row).
            const int32_t right = (c.rightWeight[k] & 0xffff) != 0 ? left + 1 : left;
            if (left < 0 || right >= window) {
                return false;
            }
            w.tapLeft[k] = static_cast<uint32_t>(left);
            w.tapRight[k] = static_cast<uint32_t>(right);
        }
    }
    return true;
}

inline __m256i load256(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

/// One group of eight columns from the window of kWindow pixels at `from`:
/// each column's left and right tap picked out of it by its place, mixed
/// by the columns' weights into out[0 .. 7].
template <int kWindow>
inline __m256i bilinearWindowGroupValue(const uint32_t* from, __m256i placeLeft, __m256i placeRight,
                                        const uint32_t* leftWeight, const uint32_t* rightWeight,
                                        __m256i low = _mm256_set1_epi16(0x00ff)) {
    const __m256i lo = load256(from);
    __m256i a;
    __m256i b;
    if constexpr (kWindow == 8) {
        a = _mm256_permutevar8x32_epi32(lo, placeLeft);
        b = _mm256_permutevar8x32_epi32(lo, placeRight);
    } else {
        // The permute reads bits 0-2 of a place; bit 3 (shifted up to the
        // sign, which the blend reads) says which half.
        const __m256i hi = load256(from + 8);
        auto pick = [lo, hi](__m256i place) {
            return _mm256_castps_si256(
                _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(lo, place)),
                                 _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(hi, place)),
                                 _mm256_castsi256_ps(_mm256_slli_epi32(place, 28))));
        };
        a = pick(placeLeft);
        b = pick(placeRight);
    }
    return lerpChannels256(a, b, load256(leftWeight), load256(rightWeight), low);
}

template <int kWindow>
inline void bilinearWindowGroup(const uint32_t* from, __m256i placeLeft, __m256i placeRight,
                                const uint32_t* leftWeight, const uint32_t* rightWeight,
                                uint32_t* out) {
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(out),
        bilinearWindowGroupValue<kWindow>(from, placeLeft, placeRight, leftWeight, rightWeight));
}

/// Eight columns from their tap pairs (left, right), two in each half of lo
/// and of hi: two shuffles part the left taps from the right ones, each
/// half of the result taking lo's two columns of that half, then hi's: lo
/// holding columns 0 1 | 4 5 and hi 2 3 | 6 7, they come out in order.
inline __m256i bilinearSplitPairsValue(__m256 lo, __m256 hi, __m256i wa, __m256i wb, __m256i low) {
    const __m256i a = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i b = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
    return lerpChannels256(a, b, wa, wb, low);
}

/// One group of eight columns whose taps are the 16 pixels at `from` in
/// pairs: the even pixels are the left taps, the odd ones the right. Each
/// half of the register is loaded with its own four columns' eight pixels
/// (pixels 0-3 and 8-11 in one register, 4-7 and 12-15 in the other), so
/// the split within the halves leaves the columns in order: no lane
/// permute for the weights or the result. The left weights are 256 less
/// the right ones (the taps' rule), so only the right ones are read.
inline __m256i bilinearEvenPairsGroupValue(const uint32_t* from, const uint32_t* rightWeight,
                                           __m256i low) {
    const __m256i wb = load256(rightWeight);
    const __m256i wa = _mm256_sub_epi16(_mm256_set1_epi16(256), wb);
    const auto halves = [from](int32_t first) {
        const auto* at = reinterpret_cast<const float*>(from + first);
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(at)), _mm_loadu_ps(at + 8),
                                    1);
    };
    return bilinearSplitPairsValue(halves(0), halves(4), wa, wb, low);
}

/// One group of eight columns whose taps spread over up to 16 pixels from
/// `from`: each column's tap pair by one 64-bit load, as the 128-bit stage
/// reads them, put in the order the split leaves the columns in (so the
/// columns come out in order). On processors that split 256-bit work in
/// two, this costs less than picking the taps out of two 8-pixel windows by
/// lane permutes and blends.
inline __m256i bilinearPairLoadsGroupValue(const uint32_t* from, const int32_t* place,
                                           const uint32_t* leftWeight, const uint32_t* rightWeight,
                                           __m256i low) {
    const auto pairs = [from, place](int32_t k) {
        return bilinearTapPairs128(from, place[k], place[k + 1]);
    };
    // Columns 0 1 | 4 5 and 2 3 | 6 7, each as left, right.
    const __m256 lowColumns = _mm256_insertf128_ps(_mm256_castps128_ps256(pairs(0)), pairs(4), 1);
    const __m256 high = _mm256_insertf128_ps(_mm256_castps128_ps256(pairs(2)), pairs(6), 1);
    return bilinearSplitPairsValue(lowColumns, high, load256(leftWeight), load256(rightWeight),
                                   low);
}

/// A group of eight columns of a caller's taps from its window: base, kind
/// and places as bilinearGroupWindow gives them.
inline __m256i bilinearTapsGroupValue(const uint32_t* row, int32_t base, BilinearWindowKind kind,
                                      const int32_t* place, const uint32_t* leftWeight,
                                      const uint32_t* rightWeight,
                                      __m256i low = _mm256_set1_epi16(0x00ff)) {
    if (kind == BilinearWindowKind::EvenPairs)
        return bilinearEvenPairsGroupValue(row + base, rightWeight, low);
    if (kind == BilinearWindowKind::Wide)
        return bilinearPairLoadsGroupValue(row + base, place, leftWeight, rightWeight, low);
    const __m256i left = load256(place);
    const __m256i right = _mm256_add_epi32(left, _mm256_set1_epi32(1));
    return bilinearWindowGroupValue<8>(row + base, left, right, leftWeight, rightWeight, low);
}

inline void bilinearTapsGroup(const uint32_t* row, int32_t base, BilinearWindowKind kind,
                              const int32_t* place, const uint32_t* leftWeight,
                              const uint32_t* rightWeight, uint32_t* out,
                              __m256i low = _mm256_set1_epi16(0x00ff)) {
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(out),
        bilinearTapsGroupValue(row, base, kind, place, leftWeight, rightWeight, low));
}

template <int kWindow> struct BilinearStagesAvx2 {
    const BilinearColumns* columns;
    const BilinearBlockWindows* windows;

    // Writes whole groups: the kept rows hold the padded columns.
    void horizontal(const uint32_t* row, uint32_t* out) const {
        const BilinearColumns& c = *columns;
        const BilinearBlockWindows& w = *windows;
        for (int32_t g = 0; g < w.groups; ++g) {
            const int32_t k = 8 * g;
            bilinearWindowGroup<kWindow>(row + w.base[g], load256(w.tapLeft + k),
                                         load256(w.tapRight + k), c.leftWeight + k,
                                         c.rightWeight + k, out + k);
        }
    }

    void vertical(const uint32_t* top, const uint32_t* bottom, uint32_t wy, uint32_t* out) const {
        const int32_t n = columns->count;
        const __m256i wt = _mm256_set1_epi16(static_cast<int16_t>(256 - wy));
        const __m256i wb = _mm256_set1_epi16(static_cast<int16_t>(wy));
        int32_t k = 0;
        for (; k + 8 <= n; k += 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                                lerpChannels256(load256(top + k), load256(bottom + k), wt, wb));
        }
        bilinearVertical128(top + k, bottom + k, wy, n - k, out + k);
    }
};

void bilinearBlockAvx2(const BilinearPlan& plan) {
    noteIsaRun(Isa::Avx2);
    const int32_t groups = (plan.mainCount + 7) / 8;
    const auto padded = static_cast<size_t>(groups) * 8;
    const size_t windowWords = BilinearArena::footprint(static_cast<size_t>(groups)) +
                               2 * BilinearArena::footprint(padded);
    bilinearBlockKept(
        plan, 8, windowWords,
        [&](const BilinearColumns& columns, BilinearArena& arena, uint32_t* kept0,
            uint32_t* kept1) {
            BilinearBlockWindows windows{};
            windows.groups = groups;
            windows.base = reinterpret_cast<int32_t*>(arena.take(static_cast<size_t>(groups)));
            windows.tapLeft = arena.take(padded);
            windows.tapRight = arena.take(padded);
            if (fillBilinearWindows(columns, plan.width, 8, windows)) {
                bilinearKeptRows(plan, BilinearStagesAvx2<8>{&columns, &windows}, kept0, kept1);
            } else if (fillBilinearWindows(columns, plan.width, 16, windows)) {
                bilinearKeptRows(plan, BilinearStagesAvx2<16>{&columns, &windows}, kept0, kept1);
            } else {
                // Zooming out past a half: the taps of eight columns spread
                // wider than two windows.
                bilinearKeptRows(plan, BilinearStages128{&columns}, kept0, kept1);
            }
        });
}

// The 128-bit horizontal stage of a caller's columns from..from + count - 1
// into out[0 .. count - 1].
void bilinearHorizontalNarrowAvx2(const uint32_t* row, const BilinearTaps& taps, int32_t from,
                                  int32_t count, uint32_t* out) {
    const BilinearColumns columns{count, count, const_cast<int32_t*>(taps.left + from),
                                  const_cast<uint32_t*>(taps.leftWeight + from),
                                  const_cast<uint32_t*>(taps.rightWeight + from)};
    bilinearHorizontal128(row, columns, out);
}

// Eight columns from `at` on of one row, tap by tap.
inline __m256i bilinearNarrowGroupAvx2(const uint32_t* row, const BilinearTaps& taps, int32_t at) {
    alignas(32) uint32_t group[8];
    bilinearHorizontalNarrowAvx2(row, taps, at, 8, group);
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(group));
}

// The horizontal stage of a caller's columns, eight at a time: a group whose
// taps lie within 16 source pixels reads them as its window's kind says
// (bilinearGroupWindow: picked out of an 8-pixel window, split out of 16
// pixels in pairs, or each column's pair by one load). A group whose taps
// spread wider (zooming out past a half) or that the row is too short for
// takes the 128-bit stage. The same arithmetic as every variant: the same
// bits.
void bilinearHorizontalAvx2(const uint32_t* row, const BilinearTaps& taps, uint32_t* out) {
    const int32_t n = taps.count;
    if (n < 8) {
        bilinearHorizontalNarrowAvx2(row, taps, 0, n, out);
        return;
    }
    // No window reaches past the rightmost tap of the first or last column:
    // the row holds that pixel whatever the order of the rest.
    const int32_t last = (taps.left[0] > taps.left[n - 1] ? taps.left[0] : taps.left[n - 1]) + 1;
    // Columns at .. at + 7.
    const auto group = [&](int32_t at) {
        BilinearWindowKind kind;
        int32_t place[8];
        const int32_t base = bilinearGroupWindow(taps.left + at, last, kind, place);
        if (base < 0)
            bilinearHorizontalNarrowAvx2(row, taps, at, 8, out + at);
        else
            bilinearTapsGroup(row, base, kind, place, taps.leftWeight + at, taps.rightWeight + at,
                              out + at);
    };
    // The last few columns as the last eight: those it shares with the
    // group before come out the same again.
    for (int32_t g = 0; g < (n + 7) / 8; ++g)
        group(bilinearGroupStart(g, n));
}

// Groups firstGroup .. endGroup - 1 of n columns: those read through
// windows, windowed(g, at, base) for group g at its first column, then those
// read tap by tap, tapByTap(at). The first loop makes no calls, so it keeps
// its constants in registers.
template <typename Windowed, typename TapByTap>
inline __attribute__((always_inline)) void
eachBilinearGroupAvx2(const BilinearWindows& windows, int32_t n, int32_t firstGroup,
                      int32_t endGroup, const Windowed& windowed, const TapByTap& tapByTap) {
    // Copied out: a store through the callers' pixel pointers could
    // otherwise be taken to change them.
    const int32_t* const bases = windows.base;
    bool anyTapByTap = false;
    for (int32_t g = firstGroup; g < endGroup; ++g) {
        const int32_t base = bases[g];
        if (base < 0) {
            anyTapByTap = true;
            continue;
        }
        windowed(g, bilinearGroupStart(g, n), base);
    }
    for (int32_t g = firstGroup; anyTapByTap && g < endGroup; ++g)
        if (bases[g] < 0)
            tapByTap(bilinearGroupStart(g, n));
}

// The horizontal stage where every group is Wide: one loop of pair loads.
// The general walk asks each group its kind and keeps a second pass for
// groups read tap by tap; GCC then keeps the loop's pointers on the stack.
__attribute__((noinline)) void bilinearHorizontalWideAvx2(const uint32_t* row,
                                                          const BilinearTaps& taps,
                                                          const BilinearWindows& windows,
                                                          uint32_t* out) {
    const int32_t n = taps.count;
    const int32_t* const bases = windows.base;
    const int32_t* const places = windows.place;
    const uint32_t* const leftWeight = taps.leftWeight;
    const uint32_t* const rightWeight = taps.rightWeight;
    const __m256i low = bilinearLowBytes();
    for (int32_t g = 0; g < windows.groups; ++g) {
        const int32_t at = bilinearGroupStart(g, n);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at),
                            bilinearPairLoadsGroupValue(row + bases[g], places + 8 * g,
                                                        leftWeight + at, rightWeight + at, low));
    }
}

// The same with the windows worked out beforehand for these taps.
void bilinearHorizontalWindowedAvx2(const uint32_t* row, const BilinearTaps& taps,
                                    const BilinearWindows& windows, uint32_t* out) {
    const int32_t n = taps.count;
    const int32_t groups = windows.groups;
    if (groups == 0 || windows.count != n) {
        bilinearHorizontalAvx2(row, taps, out);
        return;
    }
    if (windows.allWide) {
        bilinearHorizontalWideAvx2(row, taps, windows, out);
        return;
    }
    const __m256i low = bilinearLowBytes();
    eachBilinearGroupAvx2(
        windows, n, 0, groups,
        [&](int32_t g, int32_t at, int32_t base) {
            bilinearTapsGroup(row, base, windows.kind[g], windows.place + 8 * g,
                              taps.leftWeight + at, taps.rightWeight + at, out + at, low);
        },
        [&](int32_t at) { bilinearHorizontalNarrowAvx2(row, taps, at, 8, out + at); });
}

void bilinearVerticalAvx2(const uint32_t* top, const uint32_t* bottom, uint32_t wy, int32_t n,
                          uint32_t* out) {
    const __m256i wt = _mm256_set1_epi16(static_cast<int16_t>(256 - wy));
    const __m256i wb = _mm256_set1_epi16(static_cast<int16_t>(wy));
    const __m256i low = bilinearLowBytes();
    int32_t k = 0;
    for (; k + 8 <= n; k += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            lerpChannels256(load256(top + k), load256(bottom + k), wt, wb, low));
    bilinearVertical128(top + k, bottom + k, wy, n - k, out + k);
}

// The groups a row pair walks, firstGroup .. endGroup - 1: all of them, or
// where neither row is kept (mixOnly), from the one holding column from to
// the one holding column to - 1 (the last group, the last eight columns,
// holds every column past the one before it).
struct BilinearPairGroups {
    int32_t firstGroup, endGroup;
};
inline BilinearPairGroups bilinearPairGroups(const BilinearWindows& windows, bool mixOnly,
                                             int32_t from, int32_t to) {
    if (!mixOnly)
        return {0, windows.groups};
    return {from / 8, (to + 7) / 8 < windows.groups ? (to + 7) / 8 : windows.groups};
}

// The mix of the columns at .. at + 7 into out (out[0] is column from), only
// those from .. to - 1.
inline void bilinearMixGroupAvx2(uint32_t* out, int32_t from, int32_t to, int32_t at,
                                 __m256i mixed) {
    if (at >= from && at + 8 <= to) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (at - from)), mixed);
        return;
    }
    alignas(32) uint32_t group[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(group), mixed);
    const int32_t first = at > from ? at : from, end = at + 8 < to ? at + 8 : to;
    for (int32_t k = first; k < end; ++k)
        out[k - from] = group[k - at];
}

// Both stages of a row pair group by group: each group's filtered pixels of
// the rows asked for are kept in memory for the next pair and mixed straight
// from the registers, so the vertical stage reads nothing back. Where
// neither row is kept (kMixOnly), only the groups holding columns
// from .. to - 1 are filtered. Where every group is Wide (kAllWide), one
// loop of pair loads without asking each group its kind, the kept rows
// given by kKeepTop and kKeepBottom.
template <bool kMixOnly, bool kAllWide = false, bool kKeepTop = false, bool kKeepBottom = false>
inline __attribute__((always_inline)) void
bilinearRowPairGroupsAvx2(const uint32_t* topRow, const uint32_t* bottomRow,
                          const BilinearTaps& taps, const BilinearWindows& windows, uint32_t wy,
                          uint32_t* keptTop, uint32_t* keptBottom, int32_t from, int32_t to,
                          uint32_t* out) {
    const int32_t n = taps.count;
    const __m256i wt = _mm256_set1_epi16(static_cast<int16_t>(256 - wy));
    const __m256i wb = _mm256_set1_epi16(static_cast<int16_t>(wy));
    const BilinearWindowKind* const kinds = windows.kind;
    const int32_t* const places = windows.place;
    const uint32_t* const leftWeight = taps.leftWeight;
    const uint32_t* const rightWeight = taps.rightWeight;
    const __m256i low = bilinearLowBytes();
    // Stores group `at` of the rows that are kept, and mixes it where the
    // span takes it.
    const auto keepAndMix = [=](int32_t at, __m256i top, __m256i bottom) {
        if constexpr (!kMixOnly) {
            if (kAllWide ? kKeepTop : keptTop != nullptr)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(keptTop + at), top);
            if (kAllWide ? kKeepBottom : keptBottom != nullptr)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(keptBottom + at), bottom);
        }
        if (at + 8 > from && at < to)
            bilinearMixGroupAvx2(out, from, to, at, lerpChannels256(top, bottom, wt, wb, low));
    };
    const BilinearPairGroups walked = bilinearPairGroups(windows, kMixOnly, from, to);
    if constexpr (kAllWide) {
        const int32_t* const bases = windows.base;
        for (int32_t g = walked.firstGroup; g < walked.endGroup; ++g) {
            const int32_t at = bilinearGroupStart(g, n);
            const int32_t* const place = places + 8 * g;
            const __m256i bottom = bilinearPairLoadsGroupValue(
                bottomRow + bases[g], place, leftWeight + at, rightWeight + at, low);
            const __m256i top = bilinearPairLoadsGroupValue(topRow + bases[g], place,
                                                            leftWeight + at, rightWeight + at, low);
            keepAndMix(at, top, bottom);
        }
        return;
    }
    eachBilinearGroupAvx2(
        windows, n, walked.firstGroup, walked.endGroup,
        [&](int32_t g, int32_t at, int32_t base) {
            // Both rows' groups before any store: they share the weights
            // (and a store could otherwise be taken to change them).
            const __m256i bottom = bilinearTapsGroupValue(bottomRow, base, kinds[g], places + 8 * g,
                                                          leftWeight + at, rightWeight + at, low);
            const __m256i top = bilinearTapsGroupValue(topRow, base, kinds[g], places + 8 * g,
                                                       leftWeight + at, rightWeight + at, low);
            keepAndMix(at, top, bottom);
        },
        [&](int32_t at) {
            keepAndMix(at, bilinearNarrowGroupAvx2(topRow, taps, at),
                       bilinearNarrowGroupAvx2(bottomRow, taps, at));
        });
}

// The row pair where every group is Wide, the kept rows chosen at compile
// time. Kept out of line, so that the general walk's registers stay as they
// were.
template <bool kKeepTop, bool kKeepBottom>
__attribute__((noinline)) void
bilinearRowPairWideAvx2(const uint32_t* topRow, const uint32_t* bottomRow, const BilinearTaps& taps,
                        const BilinearWindows& windows, uint32_t wy, uint32_t* keptTop,
                        uint32_t* keptBottom, int32_t from, int32_t to, uint32_t* out) {
    bilinearRowPairGroupsAvx2<!kKeepTop && !kKeepBottom, true, kKeepTop, kKeepBottom>(
        topRow, bottomRow, taps, windows, wy, keptTop, keptBottom, from, to, out);
}

void bilinearRowPairAvx2(const uint32_t* topRow, const uint32_t* bottomRow,
                         const BilinearTaps& taps, const BilinearWindows& windows, uint32_t wy,
                         uint32_t* keptTop, uint32_t* keptBottom, int32_t from, int32_t to,
                         uint32_t* out) {
    if (windows.groups == 0 || windows.count != taps.count) {
        Scalar::bilinearRowPair(topRow, bottomRow, taps, windows, wy, keptTop, keptBottom, from, to,
                                out);
        return;
    }
    if (windows.allWide) {
        if (keptTop != nullptr && keptBottom != nullptr)
            bilinearRowPairWideAvx2<true, true>(topRow, bottomRow, taps, windows, wy, keptTop,
                                                keptBottom, from, to, out);
        else if (keptBottom != nullptr)
            bilinearRowPairWideAvx2<false, true>(topRow, bottomRow, taps, windows, wy, nullptr,
                                                 keptBottom, from, to, out);
        else if (keptTop != nullptr)
            bilinearRowPairWideAvx2<true, false>(topRow, bottomRow, taps, windows, wy, keptTop,
                                                 nullptr, from, to, out);
        else if (from < to)
            bilinearRowPairWideAvx2<false, false>(topRow, bottomRow, taps, windows, wy, nullptr,
                                                  nullptr, from, to, out);
        return;
    }
    if (keptTop == nullptr && keptBottom == nullptr) {
        if (from < to)
            bilinearRowPairGroupsAvx2<true>(topRow, bottomRow, taps, windows, wy, nullptr, nullptr,
                                            from, to, out);
        return;
    }
    bilinearRowPairGroupsAvx2<false>(topRow, bottomRow, taps, windows, wy, keptTop, keptBottom,
                                     from, to, out);
}

} // namespace
} // namespace Pixel

#include "Components/PaintCore/Pixel/PixelSimdKernelsPrivate.h"

namespace Pixel {

void installAvx2(PrimitiveTable& table) {
    installCommon<OpsAvx2>(table);
    table.bilinearBlock = bilinearBlockAvx2;
    table.bilinearVertical = bilinearVerticalAvx2;
    table.bilinearHorizontal = bilinearHorizontalAvx2;
    table.bilinearHorizontalWindowed = bilinearHorizontalWindowedAvx2;
    table.bilinearRowPair = bilinearRowPairAvx2;
}

} // namespace Pixel
