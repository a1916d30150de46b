/*
 * Compares the rectangle and mapped blend kernels with a per-pixel model, then with results worked
 * out by hand. The two family checkers fill buffers from a seeded generator, set the global dither
 * state, compute the wanted buffer through Family and BlendModel, call the kernel once and compare
 * whole buffers, so stray writes show too. The model must read the dither value after the state is
 * prepared and before the kernel runs. The later tests blend one or a few pixels and cover empty
 * rectangles, closed channel gates, walk positions, mask addressing and unknown factor codes. The
 * dither state is shared by all tests, so each test that blends resets it on entry and exit.
 */
#include "Components/PaintCore/Pixel/BlendKernels.h"

#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/PaintCore/Pixel/PixelKernelTable.h"
#include "Components/PaintCore/Pixel/tests/BlendModel.h"
#include "Components/PaintCore/Pixel/tests/PixelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace Pixel;
using BlendModel::Random;

namespace {

// Arguments in order: pair, target x and y, width, rows, target with stride, write mask, source
// with stride and start, mask with stride and start. A source stride of 0 means one source pixel
// serves the whole rectangle.
template <class TP, class SP>
using RectFn = void (*)(BlendFactorPair, int, int, int, int, TP*, int, uint32_t, const SP*, int,
                        int, int, const uint8_t*, int, int, int);
// The two int pointers carry the column and row in and out, and the next two ints are the last
// column and row, inclusive. The maps are indexed by target position and give source positions,
// which are tested against the source stride and row count.
template <class TP, class SP>
using MappedFn = void (*)(BlendFactorPair, int*, int*, int, int, TP*, int, uint32_t, const SP*, int,
                          int, const int*, const int*, const uint8_t*, int, int, int);

// What differs between the four families, for the model.
template <class TP, class SP> struct Family {
    // Pixel kinds are told apart by element size alone, so the template is meant for uint32_t and
    // uint8_t.
    static constexpr bool kWordTarget = sizeof(TP) == 4;
    static constexpr bool kWordSource = sizeof(SP) == 4;

    // The source as the target kind sees it: an 8-bit sample is the black
    // pixel of that alpha; a 32-bit pixel blended into a byte is its alpha.
    static uint32_t source(SP v) {
        // A byte sample 0x80 becomes 0x80000000: alpha 128 with zero colour channels.
        if (kWordTarget)
            return kWordSource ? uint32_t(v) : uint32_t(v) << 24;
        return kWordSource ? uint32_t(v) >> 24 : uint32_t(v);
    }
    // The coverage used when no mask is given. Its argument is already in target form, as source()
    // returns it, so a byte target takes the value as it is.
    static uint32_t coverage(uint32_t s) { return kWordTarget ? s >> 24 : s; }
    // An empty result means the target pixel stays as it is. D changes the result for the pair (6,
    // 7) only.
    static std::optional<uint32_t> pixel(BlendFactorPair p, uint32_t s, uint32_t d, uint32_t m,
                                         int D) {
        return kWordTarget ? BlendModel::wordPixel(p.srcFactor, p.dstFactor, s, d, m, D)
                           : BlendModel::bytePixel(p.srcFactor, p.dstFactor, s, d, m, D);
    }
    // Merges bit by bit: target 0x11223344, result 0xaabbccdd and mask 0x00ffffff give 0x11bbccdd.
    // A byte target ignores the mask here because gateOpen has already settled the whole call.
    static TP write(TP d, uint32_t r, uint32_t writeMask) {
        if (kWordTarget)
            return TP((uint32_t(d) & ~writeMask) | (r & writeMask));
        return TP(r);
    }
    // A byte target is written only if the top eight mask bits are all set, so 0xfeffffff closes
    // the gate although a single bit is missing. Word targets have no gate; their mask works per
    // bit in write().
    static bool gateOpen(uint32_t writeMask) { return kWordTarget || (writeMask >> 24) == 0xff; }
    // A word or a byte drawn for each pixel, in one call of the generator.
    static std::vector<TP> pixels(Random& rnd, std::size_t n) {
        // The branches return different vector types, so this has to be if constexpr: with a plain
        // if, both would have to convert to the return type.
        if constexpr (kWordTarget)
            return rnd.words(n);
        else
            return rnd.bytes(n);
    }
    static std::vector<SP> sources(Random& rnd, std::size_t n) {
        if constexpr (kWordSource)
            return rnd.words(n);
        else
            return rnd.bytes(n);
    }
    static std::vector<uint32_t> writeMasks() {
        // The last mask cuts through the middle of channels, which shows that the merge works on
        // bits and not on whole bytes.
        if (kWordTarget)
            return {0xffffffffu, 0x00ffffffu, 0xff00ffffu, 0xff000000u, 0x0f0ff0f0u};
        // The first three masks open the gate of a byte target and the last three leave it closed.
        // The low 24 bits must make no difference, hence 0xff123456.
        return {0xffffffffu, 0xff000000u, 0xff123456u, 0x00ffffffu, 0x7fffffffu, 0xfeffffffu};
    }
};

// Gives 36 pairs of known codes and 6 with at least one unknown code. Both checkers walk the whole
// list, so each pair added here multiplies the number of cases.
std::vector<BlendFactorPair> allPairs() {
    std::vector<BlendFactorPair> pairs;
    const int codes[] = {0, 1, 6, 7, 8, 9};
    for (int s : codes)
        for (int d : codes)
            pairs.push_back({s, d});
    // Pairs with unknown codes, which must never change a pixel.
    for (BlendFactorPair p :
         {BlendFactorPair{2, 3}, BlendFactorPair{1, 3}, BlendFactorPair{3, 1},
          BlendFactorPair{-1, 7}, BlendFactorPair{7, 10}, BlendFactorPair{5, 5}})
        pairs.push_back(p);
    return pairs;
}

// Counter values and the dither they give: 0 -> 0, 5 -> 160, 255 -> 255.
const uint32_t kCounters[] = {0, 5, 255};

// Marks a bias table entry the kernel has not touched. Dither values used here stay within a byte,
// so the mark cannot be mistaken for a refreshed byte bias.
constexpr uint32_t kSentinel = 0xdeadbeefu;

// The reset comes first so that the counter and the marks set after it are what the kernel meets.
// Only entry 3 of each table is marked, and only that entry is checked later.
void prepareDither(uint32_t counter) {
    resetPixelDitherState();
    pixelDither.ditherCounter = counter;
    pixelDither.scaleBiasTable[3] = kSentinel;
    pixelDither.mixBiasTable[3] = kSentinel;
    pixelDither.byteBiasTable[3] = kSentinel;
}

// Which bias tables the kernel of this family refreshes at entry, and
// whether it marked the dither used.
template <class TP, class SP>
void checkDitherState(BlendFactorPair pair, uint32_t writeMask, const std::string& where) {
    using F = Family<TP, SP>;
    // Read again after the kernel has run, so the expected entries hold only if the kernel leaves
    // the counter where it was.
    const int D = currentDitherValue();
    const bool open = F::gateOpen(writeMask);
    // The scale and mix tables belong to word targets. The byte table is refreshed for byte
    // targets and also for a word target with a byte source, so that family refreshes all three.
    // The pair plays no part in this.
    const bool words = open && F::kWordTarget;
    const bool bytes = open && (!F::kWordTarget || !F::kWordSource);
    EXPECT_EQ(pixelDither.scaleBiasTable[3], words ? scaleBiasForDither(D) : kSentinel) << where;
    EXPECT_EQ(pixelDither.mixBiasTable[3], words ? mixBiasForDither(D) : kSentinel) << where;
    EXPECT_EQ(pixelDither.byteBiasTable[3], bytes ? uint32_t(D) : kSentinel) << where;
    // Depends on the gate and the pair alone. Coverage, width and row count do not matter, so a
    // dithered call that draws nothing still counts.
    const bool dithered = open && pair.srcFactor == 6 && pair.dstFactor == 7;
    EXPECT_EQ(pixelDither.ditherUsed, dithered ? 1 : 0) << where;
}

template <class T>
bool sameBuffers(const std::vector<T>& got, const std::vector<T>& want, const std::string& where) {
    if (got.size() == want.size() &&
        std::memcmp(got.data(), want.data(), got.size() * sizeof(T)) == 0)
        return true;
    // Reached only when the quick comparison fails; it finds the first differing element for the
    // message. It indexes got up to the length of want, so got must not be shorter. The callers
    // copy want from the target, which keeps the sizes equal.
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (got[i] != want[i]) {
            ADD_FAILURE() << where << ": first difference at element " << i << ": got 0x"
                          << std::hex << uint32_t(got[i]) << ", want 0x" << uint32_t(want[i]);
            return false;
        }
    }
    return true;
}

// Single passes a stride of 0 and one source pixel, PerPixel takes coverage from each source
// pixel, and PerPixelMasked takes it from a separate mask.
enum class SourceMode { Single, PerPixel, PerPixelMasked };

// Rectangle form: every pair, every source mode, every write mask, every
// width that breaks loops, at unaligned starts inside larger buffers.
template <class TP, class SP> void checkRectFamily(RectFn<TP, SP> fn, uint32_t seed) {
    using F = Family<TP, SP>;
    // A fixed seed makes a failure repeatable, and since the generator is built anew on each call,
    // every kernel variant sees the same data.
    Random rnd(seed);
    const int rows = 3;
    for (BlendFactorPair pair : allPairs()) {
        for (SourceMode mode :
             {SourceMode::Single, SourceMode::PerPixel, SourceMode::PerPixelMasked}) {
            for (uint32_t writeMask : F::writeMasks()) {
                for (int wi = 0; wi < int(std::size(BlendModel::kWidths)); ++wi) {
                    const int w = BlendModel::kWidths[wi];
                    // The start column follows the width index. Target, source and mask starts
                    // always differ from one another: x = 3 gives source 0 and mask 1, so a kernel
                    // cannot rely on a shared alignment.
                    const int x = wi % 4, y = 1;
                    // Leaves three spare pixels to the right of each row. With the spare row above
                    // and below, a write past the rectangle lands in the buffer and fails the
                    // comparison.
                    const int ts = x + w + 3;
                    const int sx = (x + 1) % 4, sy = 2,
                              ss = mode == SourceMode::Single ? 0 : sx + w + 2;
                    const int mx = (x + 2) % 4, my = 1, ms = mx + w + 1;
                    std::vector<TP> target = F::pixels(rnd, std::size_t(ts) * (y + rows + 1));
                    std::vector<SP> source = F::sources(
                        rnd, mode == SourceMode::Single ? 1 : std::size_t(ss) * (sy + rows));
                    std::vector<uint8_t> mask = rnd.bytes(std::size_t(ms) * (my + rows));
                    const uint8_t* maskPtr =
                        mode == SourceMode::PerPixelMasked ? mask.data() : nullptr;
                    // Counters repeat every 3 widths and start columns every 4, so the two do not
                    // stay locked together.
                    const uint32_t counter = kCounters[wi % 3];

                    std::ostringstream where;
                    where << "pair (" << pair.srcFactor << ", " << pair.dstFactor << ") mode "
                          << int(mode) << " writeMask 0x" << std::hex << writeMask << std::dec
                          << " width " << w << " dither counter " << counter << " variant "
                          << pixelKernels().name;

                    // Must come before D is read: the model and the kernel have to work from the
                    // same counter.
                    prepareDither(counter);
                    const int D = currentDitherValue();
                    std::vector<TP> want = target;
                    const bool single = mode == SourceMode::Single;
                    const uint32_t singleM = F::coverage(F::source(source[0]));
                    // Some calls with a single source pixel are dropped as a whole, where the
                    // per-pixel formula would still change the target. With (0, 6) and coverage
                    // 255 the formula turns 200 into 199, but the single-source call keeps 200.
                    const bool noop = !F::gateOpen(writeMask) ||
                                      (single && BlendModel::singleSourceCallIsNoop(
                                                     pair.srcFactor, pair.dstFactor, singleM));
                    for (int r = 0; r < rows && !noop; ++r) {
                        for (int i = 0; i < w; ++i) {
                            TP& d = want[std::size_t(y + r) * ts + x + i];
                            const uint32_t s = F::source(
                                single ? source[0] : source[std::size_t(sy + r) * ss + sx + i]);
                            // A mask byte replaces the source's own alpha as coverage; the two are
                            // not multiplied.
                            const uint32_t m = maskPtr ? maskPtr[std::size_t(my + r) * ms + mx + i]
                                                       : F::coverage(s);
                            // The wanted buffer starts as a copy of the target, so skipped pixels
                            // need no action.
                            if (auto res = F::pixel(pair, s, uint32_t(d), m, D))
                                d = F::write(d, *res, writeMask);
                        }
                    }

                    fn(pair, x, y, w, rows, target.data(), ts, writeMask, source.data(), ss, sx, sy,
                       maskPtr, ms, mx, my);
                    // Stops at the first mismatch, since one wrong kernel would otherwise report
                    // thousands of cases.
                    if (!sameBuffers(target, want, where.str()))
                        return;
                    checkDitherState<TP, SP>(pair, writeMask, where.str());
                    if (testing::Test::HasFailure())
                        return;
                }
            }
        }
    }
}

// Mapped form: the same pairs and write masks over column and row maps that
// repeat and skip source pixels and that leave the source page part way.
template <class TP, class SP> void checkMappedFamily(MappedFn<TP, SP> fn, uint32_t seed) {
    using F = Family<TP, SP>;
    Random rnd(seed);
    // The source page either holds all mapped positions, ends part way along the columns, ends
    // part way down the rows, or ends before the first mapped row.
    enum Scenario { Fits, ColumnsLeave, RowsLeave, NoRow };
    // Source steps per target pixel. 1/2 repeats pixels (0, 0, 1, 1), and 7/3 skips some (0, 2, 4,
    // 7).
    const struct { int num, den; } scales[] = {{1, 1}, {1, 2}, {7, 3}};
    for (BlendFactorPair pair : allPairs()) {
        for (bool masked : {false, true}) {
            for (uint32_t writeMask : F::writeMasks()) {
                for (int wi = 0; wi < int(std::size(BlendModel::kWidths)); ++wi) {
                    for (Scenario sc : {Fits, ColumnsLeave, RowsLeave, NoRow}) {
                        const int w = BlendModel::kWidths[wi];
                        const int c0 = wi % 5, r0 = 1, rowCount = 6;
                        const int lastCol = c0 + w - 1, lastRow = r0 + rowCount - 1;
                        // Leaves three spare columns after the last one and one spare row below.
                        // Row 0 and the columns before c0 are also outside the walk, so they must
                        // come back unchanged.
                        const int ts = lastCol + 4, targetRows = lastRow + 2;
                        const auto& scale = scales[wi % 3];
                        const int colBase = int(rnd.pick(3)), rowBase = int(rnd.pick(2));
                        // One entry more than the walk needs: the entry after the last column
                        // sizes the source page below. Entries before c0 stay 0.
                        std::vector<int> colMap(std::size_t(lastCol) + 2, 0);
                        std::vector<int> rowMap(std::size_t(lastRow) + 1, 0);
                        for (int c = c0; c <= lastCol + 1; ++c)
                            colMap[c] = colBase + (c - c0) * scale.num / scale.den;
                        for (int r = r0; r <= lastRow; ++r)
                            rowMap[r] = rowBase + (r - r0) * scale.num / scale.den;
                        // The maps never decrease, so a page reaching past their last entries
                        // holds every mapped position.
                        int sourceStride = colMap[lastCol + 1] + 2;
                        int sourceRows = rowMap[lastRow] + 1;
                        // The page now ends at the position of the middle column, so the walk
                        // stops there or earlier: with the 1/2 scale, neighbouring columns can
                        // share that position. For width 1 even the first column is off the page,
                        // and the stride may be 0.
                        if (sc == ColumnsLeave)
                            sourceStride = w >= 2 ? colMap[c0 + w / 2] : colBase;
                        // At scale 1/1 this leaves three drawable rows. At 1/2 the first four
                        // offsets are 0, 0, 1, 1, so the walk ends after two.
                        if (sc == RowsLeave)
                            sourceRows = rowMap[r0 + 3];
                        // The test is strictly less than, so a page that ends at the first mapped
                        // row draws nothing.
                        if (sc == NoRow)
                            sourceRows = rowMap[r0];
                        // The mask is laid out like the source page, not like the target. Its
                        // nonzero start catches a kernel that forgets the offsets, and the wider
                        // stride one that reuses the source stride.
                        const int maskX = 2, maskY = 1, maskStride = sourceStride + 3;
                        std::vector<TP> target = F::pixels(rnd, std::size_t(ts) * targetRows);
                        // The extra element keeps the buffer from being empty when the page has no
                        // rows, and a stride of 0 is counted as 1 for the same reason.
                        std::vector<SP> source = F::sources(
                            rnd, std::size_t(sourceStride > 0 ? sourceStride : 1) * sourceRows + 1);
                        std::vector<uint8_t> mask =
                            rnd.bytes(std::size_t(maskStride) * (sourceRows + maskY) + 1);
                        const uint8_t* maskPtr = masked ? mask.data() : nullptr;
                        // Shifting by the scenario lets each width meet all three counters.
                        const uint32_t counter = kCounters[(wi + int(sc)) % 3];

                        std::ostringstream where;
                        where << "mapped pair (" << pair.srcFactor << ", " << pair.dstFactor
                              << ") masked " << masked << " writeMask 0x" << std::hex << writeMask
                              << std::dec << " width " << w << " scenario " << int(sc);

                        prepareDither(counter);
                        const int D = currentDitherValue();
                        std::vector<TP> want = target;
                        // With the gate closed the walk never starts, so the positions must come
                        // back as they went in.
                        int wantCol = c0, wantRow = r0;
                        if (F::gateOpen(writeMask)) {
                            int col = c0;
                            int row = r0;
                            // The row is tested before the column is reset. A row off the page
                            // therefore leaves the column where the last drawn row ended, or at c0
                            // if none was drawn. A complete walk ends at lastCol + 1 and lastRow +
                            // 1.
                            while (row <= lastRow && rowMap[row] < sourceRows) {
                                col = c0;
                                // Leaving the page by column ends only this row. The next row
                                // starts again at c0, so the final column tells where the last row
                                // stopped.
                                while (col <= lastCol && colMap[col] < sourceStride) {
                                    const int sr = rowMap[row], scol = colMap[col];
                                    TP& d = want[std::size_t(row) * ts + col];
                                    const uint32_t s =
                                        F::source(source[std::size_t(sr) * sourceStride + scol]);
                                    const uint32_t m =
                                        maskPtr ? maskPtr[std::size_t(maskY + sr) * maskStride +
                                                          maskX + scol]
                                                : F::coverage(s);
                                    if (auto res = F::pixel(pair, s, uint32_t(d), m, D))
                                        d = F::write(d, *res, writeMask);
                                    ++col;
                                }
                                ++row;
                            }
                            wantCol = col;
                            wantRow = row;
                        }

                        int colPos = c0, rowPos = r0;
                        // The kernel receives the inclusive last column and row rather than a
                        // width and a height, and moves both positions through the pointers.
                        fn(pair, &colPos, &rowPos, lastCol, lastRow, target.data(), ts, writeMask,
                           source.data(), sourceStride, sourceRows, colMap.data(), rowMap.data(),
                           maskPtr, maskStride, maskX, maskY);
                        EXPECT_EQ(colPos, wantCol) << where.str();
                        EXPECT_EQ(rowPos, wantRow) << where.str();
                        if (!sameBuffers(target, want, where.str()))
                            return;
                        checkDitherState<TP, SP>(pair, writeMask, where.str());
                        if (testing::Test::HasFailure())
                            return;
                    }
                }
            }
        }
    }
}

// Runs f once with each variant of the pixel kernel table this processor
// has, up to the first that fails (the case tables are large), then
// restores the start-up choice.
template <class F> void forEachVariant(F f) {
    PixelTest::forEachKernelVariant(f, true);
}

// Clears the shared dither state on both sides of a test. The destructor also runs when a test
// returns early, so a counter set in one test cannot reach the next.
struct DitherReset {
    DitherReset() { resetPixelDitherState(); }
    ~DitherReset() { resetPixelDitherState(); }
};

} // namespace

TEST(BlendKernels, Rect32x32MatchesTheCaseTables) {
    DitherReset reset;
    // Runs once for each kernel variant, with the same seed; the remaining families below run once
    // with the current choice.
    forEachVariant([] { checkRectFamily<uint32_t, uint32_t>(blendRect32x32, 1); });
}
TEST(BlendKernels, Rect32x8MatchesTheCaseTables) {
    DitherReset reset;
    checkRectFamily<uint32_t, uint8_t>(blendRect32x8, 2);
}
TEST(BlendKernels, Rect8x32MatchesTheCaseTables) {
    DitherReset reset;
    checkRectFamily<uint8_t, uint32_t>(blendRect8x32, 3);
}
TEST(BlendKernels, Rect8x8MatchesTheCaseTables) {
    DitherReset reset;
    checkRectFamily<uint8_t, uint8_t>(blendRect8x8, 4);
}
TEST(BlendKernels, Mapped32x32MatchesTheCaseTables) {
    DitherReset reset;
    checkMappedFamily<uint32_t, uint32_t>(blendMapped32x32, 5);
}
TEST(BlendKernels, Mapped32x8MatchesTheCaseTables) {
    DitherReset reset;
    checkMappedFamily<uint32_t, uint8_t>(blendMapped32x8, 6);
}
TEST(BlendKernels, Mapped8x32MatchesTheCaseTables) {
    DitherReset reset;
    checkMappedFamily<uint8_t, uint32_t>(blendMapped8x32, 7);
}
TEST(BlendKernels, Mapped8x8MatchesTheCaseTables) {
    DitherReset reset;
    checkMappedFamily<uint8_t, uint8_t>(blendMapped8x8, 8);
}

// ---------------------------------------------------------------------------
// Worked values, one pixel each. Pixels of the 32-bit cases are written as
// words; the 8-bit-source cases as (alpha; c2, c1, c0).

namespace {

// Each argument must fit in 8 bits: nothing is masked, so a larger value would spill into the
// channel above.
constexpr uint32_t px(uint32_t a, uint32_t c2, uint32_t c1, uint32_t c0) {
    return (a << 24) | (c2 << 16) | (c1 << 8) | c0;
}

// Blends one pixel over a by-value copy of the target and returns it. A negative m means no mask,
// so coverage comes from the source alpha; 0 to 255 is passed as the mask byte. With single set
// the source stride is 0, which selects the single-source path.
uint32_t rect32x32(BlendFactorPair pair, uint32_t d, uint32_t s, int m = -1,
                   uint32_t writeMask = 0xffffffffu, bool single = false) {
    // For m = -1 this holds 255, but it is not used because a null mask is passed then.
    const uint8_t mb = uint8_t(m);
    blendRect32x32(pair, 0, 0, 1, 1, &d, 1, writeMask, &s, single ? 0 : 1, 0, 0,
                   m < 0 ? nullptr : &mb, 1, 0, 0);
    return d;
}
uint32_t rect32x8(BlendFactorPair pair, uint32_t d, uint8_t s, int m = -1,
                  uint32_t writeMask = 0xffffffffu, bool single = false) {
    const uint8_t mb = uint8_t(m);
    blendRect32x8(pair, 0, 0, 1, 1, &d, 1, writeMask, &s, single ? 0 : 1, 0, 0,
                  m < 0 ? nullptr : &mb, 1, 0, 0);
    return d;
}
// The write mask is fixed at all ones, which keeps the channel gate open. The byte is widened on
// return so it compares with unsigned values.
uint32_t rect8x8(BlendFactorPair pair, uint8_t d, uint8_t s, int m = -1, bool single = false) {
    const uint8_t mb = uint8_t(m);
    blendRect8x8(pair, 0, 0, 1, 1, &d, 1, 0xffffffffu, &s, single ? 0 : 1, 0, 0,
                 m < 0 ? nullptr : &mb, 1, 0, 0);
    return d;
}
uint32_t rect8x32(BlendFactorPair pair, uint8_t d, uint32_t s, int m = -1, bool single = false) {
    const uint8_t mb = uint8_t(m);
    blendRect8x32(pair, 0, 0, 1, 1, &d, 1, 0xffffffffu, &s, single ? 0 : 1, 0, 0,
                  m < 0 ? nullptr : &mb, 1, 0, 0);
    return d;
}

} // namespace

TEST(BlendKernels, WorkedValues32x32) {
    DitherReset reset;
    forEachVariant([] {
        // Over: an alpha-128 black over opaque white halves the white.
        EXPECT_EQ(rect32x32({1, 7}, 0xffffffffu, 0x80000000u), 0xff7f7f7fu);
        // The single-source path must agree with the per-pixel one. Colour: 255 * 128 >> 8 = 127,
        // or 0x7f; alpha: 128 + 127 = 255.
        EXPECT_EQ(rect32x32({1, 7}, 0xffffffffu, 0x80000000u, -1, 0xffffffffu, true), 0xff7f7f7fu);
        // Alpha 0 leaves the target; alpha 255 replaces it.
        EXPECT_EQ(rect32x32({1, 7}, 0x12345678u, 0x00000000u), 0x12345678u);
        // Replacement is exact although the weight left to the target is 1, not 0: 0x78 * 1 >> 8
        // is 0.
        EXPECT_EQ(rect32x32({1, 7}, 0x12345678u, 0xff0a0b0cu), 0xff0a0b0cu);
        // A mask byte of 128 adds the whole source to the halved target.
        EXPECT_EQ(rect32x32({1, 7}, 0xc8c8c8c8u, 0x0a0a0a0au, 128), 0x6e6e6e6eu);
        // The dithered mix: 255 over 0 gives 254, 255 only with D = 255.
        EXPECT_EQ(rect32x32({6, 7}, 0u, 0xffffffffu), 0xfefefefeu);
    });
}

TEST(BlendKernels, WorkedValuesKeepEraseCopy32x32) {
    DitherReset reset;
    // (0, 6): one source of coverage 255 changes nothing; per-pixel coverage
    // 255 scales by 255/256.
    EXPECT_EQ(rect32x32({0, 6}, 0xffc8ff01u, 0xff000000u, -1, 0xffffffffu, true), 0xffc8ff01u);
    // The channels become 255 * 255 >> 8 = 254, 200 * 255 >> 8 = 199, 254 again, and 1 * 255 >> 8
    // = 0.
    EXPECT_EQ(rect32x32({0, 6}, 0xffc8ff01u, 0xff000000u), 0xfec7fe00u);
    // (1, 0) copies whatever the mask says; a write mask keeps the target's
    // alpha.
    EXPECT_EQ(rect32x32({1, 0}, 0x11223344u, 0xaabbccddu, 0), 0xaabbccddu);
    EXPECT_EQ(rect32x32({1, 0}, 0x11223344u, 0xaabbccddu, -1, 0x00ffffffu), 0x11bbccddu);
    // (1, 1) saturates.
    EXPECT_EQ(rect32x32({1, 1}, 0x80808080u, 0x90109010u), 0xff90ff90u);
}

TEST(BlendKernels, WorkedValues32x8) {
    DitherReset reset;
    // The byte source is black, so colour only fades: 128 * 128 >> 8 = 64. Alpha gains the sample:
    // 127 + 128 = 255.
    EXPECT_EQ(rect32x8({1, 7}, px(255, 128, 64, 32), 128), px(255, 64, 32, 16));
    EXPECT_EQ(rect32x8({1, 7}, px(128, 64, 32, 16), 255), px(255, 0, 0, 0));
    EXPECT_EQ(rect32x8({1, 7}, px(128, 64, 32, 16), 0), px(128, 64, 32, 16));
    EXPECT_EQ(rect32x8({1, 7}, px(0, 0, 0, 0), 200, 128), px(200, 0, 0, 0));
    // The mask sets the fade, so the target is halved although the sample is 200. Alpha would be
    // 200 + 127 = 327 and saturates at 255.
    EXPECT_EQ(rect32x8({1, 7}, px(255, 128, 64, 32), 200, 128), px(255, 64, 32, 16));
    // Alpha: 128 * 128 / 4 + 255 * 128 / 4 = 4096 + 8160 = 12256, and 12256 >> 6 = 191.
    EXPECT_EQ(rect32x8({6, 7}, px(255, 128, 64, 32), 128), px(191, 64, 32, 16));
    // Set only after the case with D = 0. It adds 255 / 4 = 63, giving 12319 >> 6 = 192 for alpha,
    // while the colours stay below their next step.
    pixelDither.ditherCounter = 0xff; // D = 255
    EXPECT_EQ(rect32x8({6, 7}, px(255, 128, 64, 32), 128), px(192, 64, 32, 16));
    // Alpha: 200 * (256 - 64) >> 8 = 150, plus 64 gives 214. The black source adds nothing to the
    // colours.
    EXPECT_EQ(rect32x8({9, 1}, px(64, 16, 32, 48), 200), px(214, 16, 32, 48));
    EXPECT_EQ(rect32x8({8, 0}, px(64, 16, 32, 48), 200), px(50, 0, 0, 0));
    EXPECT_EQ(rect32x8({1, 0}, px(64, 16, 32, 48), 200, 0), px(200, 0, 0, 0));
    EXPECT_EQ(rect32x8({1, 0}, px(64, 16, 32, 48), 200, -1, 0xff000000u), px(200, 16, 32, 48));
    EXPECT_EQ(rect32x8({0, 6}, px(255, 128, 64, 1), 255, -1, 0xffffffffu, true),
              px(255, 128, 64, 1));
    EXPECT_EQ(rect32x8({0, 6}, px(255, 128, 64, 1), 255), px(254, 127, 63, 0));
    // Without a mask the coverage is the sample, 100. Alpha: (100 * 128 / 4 + 128 * 100 / 4) >> 6
    // = 100; first colour: 64 * 100 / 4 >> 6 = 25.
    EXPECT_EQ(rect32x8({9, 6}, px(128, 64, 32, 16), 100), px(100, 25, 12, 6));
    // At coverage 0 both factors keep their full operand, so alpha is 50 + 100 = 150.
    EXPECT_EQ(rect32x8({7, 7}, px(100, 1, 2, 3), 50, 0), px(150, 1, 2, 3));
}

TEST(BlendKernels, WorkedValues8Bit) {
    DitherReset reset;
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not share one initializer list.
    for (auto fn : {+[](BlendFactorPair p, uint8_t d, uint8_t s, int m, bool single) {
                        return rect8x8(p, d, s, m, single);
                    },
                    +[](BlendFactorPair p, uint8_t d, uint8_t s, int m, bool single) {
                        // The 32-bit source gives up all but its alpha.
                        return rect8x32(p, d, (uint32_t(s) << 24) | 0x00a5c3e1u, m, single);
                    }}) {
        EXPECT_EQ(fn({1, 7}, 77, 255, -1, false), 255u);
        EXPECT_EQ(fn({1, 7}, 77, 40, 0, false), 77u);
        // The target keeps 200 * 128 >> 8 = 100 and the whole source, 10, is added: the mask does
        // not scale the source in this pair.
        EXPECT_EQ(fn({1, 7}, 200, 10, 128, false), 110u);
        // 255 * 255 = 65025, and 65025 >> 8 = 254. Under a mask of 128 the product is 32640, which
        // gives 127.
        EXPECT_EQ(fn({6, 7}, 0, 255, -1, false), 254u);
        EXPECT_EQ(fn({6, 7}, 0, 255, 128, false), 127u);
        EXPECT_EQ(fn({9, 6}, 90, 33, -1, false), 33u) << "m = s gives 256 * s";
        EXPECT_EQ(fn({0, 6}, 200, 255, -1, true), 200u);
        EXPECT_EQ(fn({0, 6}, 255, 255, -1, false), 254u);
        EXPECT_EQ(fn({0, 6}, 200, 255, -1, false), 199u);
        EXPECT_EQ(fn({0, 0}, 200, 12, -1, false), 0u);
        EXPECT_EQ(fn({0, 1}, 200, 12, -1, false), 200u);
        EXPECT_EQ(fn({7, 7}, 100, 50, 0, false), 150u);
    }
    pixelDither.ditherCounter = 0xff; // D = 255
    // The dither lifts the sum to 65025 + 255 = 65280, which is exactly 255 * 256.
    EXPECT_EQ(rect8x8({6, 7}, 0, 255), 255u);
}

// (6, 7) marks the dither used as soon as it is chosen, even when it then
// draws nothing; no other pair does.
TEST(BlendKernels, OnlyTheDitheredPairMarksTheDitherUsed) {
    DitherReset reset;
    uint32_t d = 0x11223344u;
    const uint32_t transparent = 0u;
    // Stride 0 with a transparent source pixel: the call has nothing to draw, yet it must set the
    // flag.
    blendRect32x32({6, 7}, 0, 0, 1, 1, &d, 1, 0xffffffffu, &transparent, 0, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(pixelDither.ditherUsed, 1);
    EXPECT_EQ(d, 0x11223344u);
    resetPixelDitherState();
    uint8_t b = 9;
    // The byte serves as both source and target, which does no harm here because no row is
    // processed.
    blendRect8x8({6, 7}, 0, 0, 1, 0, &b, 1, 0xffffffffu, &b, 1, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(pixelDither.ditherUsed, 1) << "zero rows";
    resetPixelDitherState();
    int col = 0, row = 0;
    const int colMap[] = {0, 0}, rowMap[] = {5};
    // The row map points at source row 5 of a page with one row, so the walk ends before its first
    // pixel.
    blendMapped8x32({6, 7}, &col, &row, 0, 0, &b, 1, 0xffffffffu, &d, 1, 1, colMap, rowMap, nullptr,
                    0, 0, 0);
    EXPECT_EQ(pixelDither.ditherUsed, 1) << "no row on the page";
    resetPixelDitherState();
    blendRect32x32({1, 7}, 0, 0, 1, 1, &d, 1, 0xffffffffu, &d, 1, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(pixelDither.ditherUsed, 0);
}

TEST(BlendKernels, EmptyRectanglesChangeNothing) {
    DitherReset reset;
    // Negative sizes must act like zero. Each dimension is tried both ways while the other stays
    // valid.
    const struct { int width, rows; } cases[] = {{0, 2}, {-3, 2}, {2, 0}, {2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.rows);
        for (BlendFactorPair pair : {BlendFactorPair{1, 0}, BlendFactorPair{1, 7},
                                     BlendFactorPair{6, 7}, BlendFactorPair{0, 0}}) {
            uint32_t t[4] = {1, 2, 3, 4};
            const uint32_t s[4] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
            blendRect32x32(pair, 0, 0, c.width, c.rows, t, 2, 0xffffffffu, s, 2, 0, 0, nullptr, 0,
                           0, 0);
            // The same call with source stride 0, since the single-source path needs its own
            // handling of empty sizes.
            blendRect32x32(pair, 0, 0, c.width, c.rows, t, 2, 0xffffffffu, s, 0, 0, 0, nullptr, 0,
                           0, 0);
            EXPECT_EQ(t[0] + t[1] + t[2] + t[3], 10u);
            uint8_t b[4] = {1, 2, 3, 4};
            blendRect8x8(pair, 0, 0, c.width, c.rows, b, 2, 0xffffffffu, b, 2, 0, 0, nullptr, 0, 0,
                         0);
            EXPECT_EQ(b[0] + b[1] + b[2] + b[3], 10);
        }
    }
}

// The one-channel targets refuse a write mask that does not enable their
// channel fully: nothing changes, not the walk positions nor the dither.
TEST(BlendKernels, ByteTargetsHonourTheChannelGate) {
    DitherReset reset;
    // No alpha bits at all, then alpha without its highest bit, then alpha without its lowest: the
    // gate needs all eight.
    for (uint32_t writeMask : {0x00ffffffu, 0x7fffffffu, 0xfeffffffu}) {
        SCOPED_TRACE(writeMask);
        // Repeated for each mask so that the sentinel and the cleared flag are in place before
        // both calls.
        prepareDither(3);
        uint8_t t[2] = {10, 20};
        const uint8_t s[2] = {255, 255};
        int col = 0, row = 0;
        const int colMap[] = {0, 1, 2}, rowMap[] = {0};
        blendMapped8x8({6, 7}, &col, &row, 1, 0, t, 2, writeMask, s, 2, 1, colMap, rowMap, nullptr,
                       0, 0, 0);
        blendRect8x8({1, 0}, 0, 0, 2, 1, t, 2, writeMask, s, 2, 0, 0, nullptr, 0, 0, 0);
        EXPECT_EQ(t[0], 10);
        EXPECT_EQ(t[1], 20);
        EXPECT_EQ(col, 0);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(pixelDither.byteBiasTable[3], kSentinel);
        EXPECT_EQ(pixelDither.ditherUsed, 0);
    }
}

// The walk of the mapped form: where the maps leave the source page the
// kernel stops and tells the caller where to go on.
TEST(BlendKernels, MappedWalkStopsAtThePageEdge) {
    DitherReset reset;
    uint32_t target[3 * 4] = {};
    const uint32_t source[2 * 2] = {0xff000001u, 0xff000002u, 0xff000003u, 0xff000004u};
    const int colMap[] = {0, 0, 1, 2, 3};
    const int rowMap[] = {0, 1, 2};
    int col = 0, row = 0;
    // Last column 3 and last row 2 are inclusive, while the source page is only 2 by 2, so the
    // maps lead off it both ways.
    blendMapped32x32({1, 0}, &col, &row, 3, 2, target, 4, 0xffffffffu, source, 2, 2, colMap, rowMap,
                     nullptr, 0, 0, 0);
    EXPECT_EQ(col, 3) << "colMap reaches the page width at column 3";
    EXPECT_EQ(row, 2) << "rowMap reaches the page height at row 2";
    // Column 3 and row 2 map off the page and keep their initial 0. Columns 0 and 1 both map to
    // source column 0, so that pixel appears twice.
    const uint32_t want[3 * 4] = {0xff000001u, 0xff000001u, 0xff000002u, 0,
                                  0xff000003u, 0xff000003u, 0xff000004u, 0,
                                  0,           0,           0,           0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(target[i], want[i]) << i;

    // A first row already beyond the page: nothing, positions as they came.
    col = 1;
    row = 2;
    // The row is tested before the column is touched, so the column stays at 1 instead of going
    // back to a row start.
    blendMapped32x32({1, 0}, &col, &row, 3, 2, target, 4, 0xffffffffu, source, 2, 2, colMap, rowMap,
                     nullptr, 0, 0, 0);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 2);
}

// The mapped form reads the mask in source coordinates.
TEST(BlendKernels, MappedMaskIsAddressedLikeTheSource) {
    DitherReset reset;
    uint32_t target[2] = {0xffffffffu, 0xffffffffu};
    const uint32_t source[2] = {0, 0};
    // The map swaps the two columns. A kernel that read the mask by target column would give the
    // two results the wrong way round.
    const int colMap[] = {1, 0, 9};
    const int rowMap[] = {0};
    // Mask column maskX + colMap[c]: target column 0 reads mask[2 + 1] = 0,
    // target column 1 reads mask[2 + 0] = 255.
    const uint8_t mask[4] = {7, 7, 255, 0};
    int col = 0, row = 0;
    // The pair (0, 7) only fades the target: mask 0 leaves it alone, and mask 255 gives 255 * 1 >>
    // 8 = 0 in each channel.
    blendMapped32x32({0, 7}, &col, &row, 1, 0, target, 2, 0xffffffffu, source, 2, 1, colMap, rowMap,
                     mask, 4, 2, 0);
    EXPECT_EQ(target[0], 0xffffffffu);
    EXPECT_EQ(target[1], 0u);
}

// Faults mended: (ONE_MINUS_DST_ALPHA, SRC_ALPHA) with coverage 0 gives the
// source weighed by the target's transparency instead of clearing the
// pixel, and a pair with an unknown code changes nothing instead of writing
// 0 (or the source) over the whole call.
TEST(BlendKernels, AtopWithZeroCoverageKeepsItsFormula) {
    DitherReset reset;
    const uint32_t s = px(200, 100, 80, 60);
    // Transparent target: the whole source; half-opaque target: half.
    EXPECT_EQ(rect32x32({9, 6}, 0u, s, 0), s);
    // Target alpha 128 leaves the source a weight of 256 - 128 = 128, so 200, 100, 80, 60 are
    // halved. Coverage 0 removes the target's own share.
    EXPECT_EQ(rect32x32({9, 6}, px(128, 9, 9, 9), s, 0), px(100, 50, 40, 30));
    EXPECT_EQ(rect32x32({9, 6}, px(128, 9, 9, 9), s, 0, 0x00ffffffu), px(128, 50, 40, 30));
    EXPECT_EQ(rect8x8({9, 6}, 0, 200, 0), 200u);
    EXPECT_EQ(rect8x8({9, 6}, 128, 200, 0), 100u);
    // Weight 256 - 64 = 192: 200 * 192 / 4 >> 6 = 150. The colours fall to 0 because the source is
    // black and the target's share is 0.
    EXPECT_EQ(rect32x8({9, 6}, px(64, 9, 9, 9), 200, 0), px(150, 0, 0, 0));
}

TEST(BlendKernels, UnknownFactorCodesChangeNothing) {
    DitherReset reset;
    for (BlendFactorPair pair : {BlendFactorPair{2, 3}, BlendFactorPair{1, 3},
                                 BlendFactorPair{3, 1}, BlendFactorPair{0, 42}}) {
        SCOPED_TRACE(testing::Message() << pair.srcFactor << "," << pair.dstFactor);
        EXPECT_FALSE(isSupportedBlendPair(pair));
        EXPECT_EQ(rect32x32(pair, 0x11223344u, 0xffffffffu), 0x11223344u);
        EXPECT_EQ(rect32x32(pair, 0x11223344u, 0xffffffffu, -1, 0xffffffffu, true), 0x11223344u);
        EXPECT_EQ(rect32x8(pair, 0x11223344u, 77, 9), 0x11223344u);
        EXPECT_EQ(rect8x8(pair, 44, 77), 44u);
        EXPECT_EQ(rect8x32(pair, 44, 0x77000000u, 3), 44u);
        // The mapped walk still moves past the page, so a scaled copy ends.
        uint32_t t[2] = {5, 6};
        const uint32_t s[2] = {0xffffffffu, 0xffffffffu};
        const int colMap[] = {0, 1, 2}, rowMap[] = {0};
        int col = 0, row = 0;
        // Both positions must end one past the last column and row, even though no pixel is
        // written.
        blendMapped32x32(pair, &col, &row, 1, 0, t, 2, 0xffffffffu, s, 2, 1, colMap, rowMap,
                         nullptr, 0, 0, 0);
        EXPECT_EQ(t[0], 5u);
        EXPECT_EQ(t[1], 6u);
        EXPECT_EQ(col, 2);
        EXPECT_EQ(row, 1);
    }
}

TEST(BlendKernels, SupportedPairsAreThePairsOfKnownCodes) {
    const int known[] = {0, 1, 6, 7, 8, 9};
    // The range reaches below 0 and above 9 and takes in the gap from 2 to 5, so each kind of
    // unknown code is tried on both sides.
    for (int s = -2; s < 12; ++s) {
        for (int d = -2; d < 12; ++d) {
            const bool sk = std::find(std::begin(known), std::end(known), s) != std::end(known);
            const bool dk = std::find(std::begin(known), std::end(known), d) != std::end(known);
            EXPECT_EQ(isSupportedBlendPair(s, d), sk && dk) << s << "," << d;
        }
    }
    // Checked while compiling, which also requires the function to stay usable in constant
    // expressions.
    static_assert(isSupportedBlendPair(BlendFactorPair{}), "the default pair (1, 0)");
    static_assert(isSupportedBlendPair(kBlendOne, kBlendOneMinusSrcAlpha));
    static_assert(!isSupportedBlendPair(2, 3));
}
