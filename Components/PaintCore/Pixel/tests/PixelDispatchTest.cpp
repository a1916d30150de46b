/*
 * Checks that the instruction-set variants of the pixel primitives give bit for bit the results of
 * the scalar code. The comparing tests build input from a fixed seed or a pattern, run the same
 * call on copies of one buffer, first with the scalar code pinned and then with the variant, and
 * compare the whole buffers. A PinnedIsa holds the choice of variant for the length of a block,
 * and lastIsaRun tells which variant the latest dispatched call used, so it is read while the pin
 * still holds. Two further tests cover the switch itself, which the blend kernels share.
 */
#include "Components/PaintCore/Pixel/PixelDispatch.h"

#include "Components/PaintCore/Pixel/BilinearResample.h"
#include "Components/PaintCore/Pixel/PixelKernelTable.h"
#include "Components/PaintCore/Pixel/PixelPrimitives.h"
#include "Components/PaintCore/Pixel/TileFill.h"
#include "Components/PaintCore/Pixel/tests/PixelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <vector>

using namespace Pixel;
using PixelTest::PinnedIsa;

namespace {

// Fixture that runs a test once for each Isa in the instantiation below. Skipping in SetUp keeps
// the body from running, so a processor without the instructions reports a skip and never executes
// them.
class PixelVariant : public testing::TestWithParam<Isa> {
protected:
    void SetUp() override {
        if (!cpuSupportsIsa(GetParam())) {
            GTEST_SKIP() << "the processor lacks " << isaName(GetParam());
        }
    }
};

// The text becomes the end of the test's name, so isaName must give only letters, digits or
// underscores, and a different name for each Isa.
std::string isaParamName(const testing::TestParamInfo<Isa>& info) {
    return isaName(info.param);
}

// Runs op with the scalar reference and with the variant on copies of the
// same destination; both must end bit for bit the same.
template <class T>
void expectSameAsScalar(Isa isa, const std::vector<T>& start,
                        const std::function<void(std::vector<T>&)>& op, bool dispatched = true) {
    // Callers name T because it cannot be deduced from a lambda passed as a std::function. The
    // whole buffer is compared, so a write outside the intended span fails just like a wrong value
    // inside it. An ASSERT here leaves only this function; the calling test goes on.
    std::vector<T> expect = start;
    {
        PinnedIsa pin(Isa::Scalar);
        op(expect);
    }
    std::vector<T> actual = start;
    {
        PinnedIsa pin(isa);
        op(actual);
        // Without this check a call that fell back to the scalar code would match the reference
        // and pass unnoticed. Callers pass false for the bilinear row stages, which are compared
        // by output alone.
        if (dispatched) {
            ASSERT_EQ(lastIsaRun(), isa);
        }
    }
    for (size_t i = 0; i < expect.size(); ++i) {
        ASSERT_EQ(actual[i], expect[i]) << "at " << i;
    }
}

// The horizontal bilinear stage over one row, with its windows worked out
// on the spot and beforehand: both give the scalar reference's bits. So
// does the row pair of that row over the same row reversed: both kept rows
// and the mix of all columns, of a part cut inside groups, or of none.
void expectHorizontalStagesSameAsScalar(Isa isa, const std::vector<uint32_t>& row,
                                        const BilinearTaps& taps,
                                        const std::vector<uint32_t>& start) {
    BilinearWindowStore windows;
    windows.prepare(taps);
    for (bool windowed : {false, true})
        expectSameAsScalar<uint32_t>(
            isa, start,
            [&](std::vector<uint32_t>& out) {
                if (windowed)
                    bilinearRowHorizontal(row.data(), taps, windows.view(), out.data());
                else
                    bilinearRowHorizontal(row.data(), taps, out.data());
            },
            false);
    const std::vector<uint32_t> lower(row.rbegin(), row.rend());
    const int32_t n = taps.count;
    struct MixedColumns {
        int32_t from, to;
        uint32_t wy;
    };
    // For 17 columns the second entry mixes columns 5 to 12, since 17 / 3 = 5 and the end is 17 -
    // 17 / 4 = 13; neither edge is a multiple of four. The third range is empty, and stays within
    // the row because n is at least 1.
    for (const MixedColumns& mixed : {MixedColumns{0, n, 77}, MixedColumns{n / 3, n - n / 4, 255},
                                      MixedColumns{1, 1, 128}, MixedColumns{0, n, 0}}) {
        SCOPED_TRACE(testing::Message() << "pair from " << mixed.from << " to " << mixed.to);
        // The upper kept row, the lower one, then the mixed columns.
        const std::vector<uint32_t> pairStart(3 * size_t(n), 0x11111111u);
        expectSameAsScalar<uint32_t>(
            isa, pairStart,
            [&](std::vector<uint32_t>& out) {
                bilinearRowPair(row.data(), lower.data(), taps, windows.view(), mixed.wy,
                                out.data(), out.data() + n, mixed.from, mixed.to,
                                out.data() + 2 * n);
            },
            false);
        // With a row or both not kept: the same mix, a kept row the same, and
        // nothing written where a row is not kept.
        std::vector<uint32_t> expect = pairStart;
        {
            PinnedIsa pin(Isa::Scalar);
            bilinearRowPair(row.data(), lower.data(), taps, windows.view(), mixed.wy, expect.data(),
                            expect.data() + n, mixed.from, mixed.to, expect.data() + 2 * n);
        }
        // Both rows kept is the case checked above, so only the other three are run. A row that is
        // not kept is passed as a null pointer.
        for (const auto& [keepTop, keepBottom] : {std::pair{false, false}, std::pair{true, false},
                                                  std::pair{false, true}}) {
            SCOPED_TRACE(testing::Message() << "keep top " << keepTop << " bottom " << keepBottom);
            // The scalar result with both rows kept, with the filler 0x11111111 put back over a
            // row that is not: [0, n) is the upper row, [n, 2n) the lower one and [2n, 3n) the
            // mix.
            std::vector<uint32_t> want = expect;
            if (!keepTop)
                std::fill(want.begin(), want.begin() + n, 0x11111111u);
            if (!keepBottom)
                std::fill(want.begin() + n, want.begin() + 2 * n, 0x11111111u);
            std::vector<uint32_t> actual = pairStart;
            {
                PinnedIsa pin(isa);
                bilinearRowPair(row.data(), lower.data(), taps, windows.view(), mixed.wy,
                                keepTop ? actual.data() : nullptr,
                                keepBottom ? actual.data() + n : nullptr, mixed.from, mixed.to,
                                actual.data() + 2 * n);
            }
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(actual[i], want[i]) << "at " << i;
        }
    }
}

} // namespace

TEST_P(PixelVariant, EveryDispatchedPrimitiveRunsThePinnedVariant) {
    const Isa isa = GetParam();
    PinnedIsa pin(isa);
    ASSERT_TRUE(pin.ok());
    EXPECT_EQ(activeIsa(), isa);

    // The zoom below reads the first 16 * 16 = 256 pixels and writes 64 * 64 pixels from index
    // 4096 on, so source and destination do not overlap although both lie in page.
    std::vector<uint32_t> page(kTilePixels + 64, 0x80402010u);
    std::vector<uint8_t> page8(kTilePixels, 7);
    std::vector<uint32_t> src(64, 0x80808080u);
    const TileRect box{3, 5, 40, 20};
    const ZoomSource zs{page.data(), 16, 16, 16, 2.0f, 2.0f};

    // The spans are 40 or 64 pixels long and the colours are not 0, since overlayBlendColor with 0
    // need not reach a variant. The output is not looked at here; a new dispatched primitive
    // belongs in this list.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"fillPixels", [&] { fillPixels(page.data(), 5, 40); }},
        {"fillPixelsForBlend", [&] { fillPixelsForBlend(page.data(), 5, 40); }},
        {"fillTile", [&] { fillTile(page.data(), 9); }},
        {"isUniformTile32", [&] { (void)isUniformTile32(page.data()); }},
        {"isUniformTile32 box", [&] { (void)isUniformTile32(page.data(), &box); }},
        {"isUniformTile8", [&] { (void)isUniformTile8(page8.data()); }},
        {"isUniformTile8 box", [&] { (void)isUniformTile8(page8.data(), &box); }},
        {"addBlendSpan", [&] { addBlendSpan(page.data(), src.data(), 64); }},
        {"addBlendColor", [&] { addBlendColor(page.data(), 0x80808080u, 64); }},
        {"overlayBlendSpan", [&] { overlayBlendSpan(page.data(), src.data(), 64); }},
        {"overlayBlendColor", [&] { overlayBlendColor(page.data(), 0x80808080u, 64); }},
        {"resampleBilinear",
         [&] { resampleBilinear(zs, 0, 0, 16, 16, page.data() + 4096, 0, 0, 64, 64); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        call();
        EXPECT_EQ(lastIsaRun(), isa);
    }
}

TEST_P(PixelVariant, AddAndOverlayMatchTheReference) {
    const Isa isa = GetParam();
    std::mt19937 rng(1234);
    for (int width : PixelTest::spanWidths()) {
        for (int offset = 0; offset <= PixelTest::kMaxOffset; ++offset) {
            SCOPED_TRACE(testing::Message() << "width " << width << " offset " << offset);
            // The offset pixels before the span and the 3 after it are guards: width 5 at offset 2
            // gives 10 pixels, of which only 2 to 6 may change.
            const size_t total = static_cast<size_t>(width + offset + 3);
            const std::vector<uint32_t> dst = PixelTest::randomPixels(rng, total);
            const std::vector<uint32_t> src = PixelTest::randomPixels(rng, total);
            const uint32_t colour = PixelTest::randomPixel(rng);
            expectSameAsScalar<uint32_t>(isa, dst, [&](std::vector<uint32_t>& d) {
                addBlendSpan(d.data() + offset, src.data() + offset, width);
            });
            expectSameAsScalar<uint32_t>(isa, dst, [&](std::vector<uint32_t>& d) {
                addBlendColor(d.data() + offset, colour, width);
            });
            expectSameAsScalar<uint32_t>(isa, dst, [&](std::vector<uint32_t>& d) {
                overlayBlendSpan(d.data() + offset, src.data() + offset, width);
            });
            // A random colour of 0 need not reach a variant, so the check of lastIsaRun is dropped
            // for it; the pixels are still compared.
            expectSameAsScalar<uint32_t>(
                isa, dst,
                [&](std::vector<uint32_t>& d) {
                    overlayBlendColor(d.data() + offset, colour, width);
                },
                colour != 0);
        }
    }
}

TEST_P(PixelVariant, AddAndOverlayMatchTheReferenceOverAllAlphaPairs) {
    // Every (destination alpha, source alpha) pair with random colour bytes
    // below each alpha, plus colour above alpha on every eighth pixel.
    const Isa isa = GetParam();
    std::mt19937 rng(99);
    std::vector<uint32_t> dst;
    std::vector<uint32_t> src;
    for (uint32_t ad = 0; ad < 256; ++ad) {
        for (uint32_t as = 0; as < 256; ++as) {
            uint32_t d = ad << 24;
            uint32_t s = as << 24;
            // Here dst.size() is ad * 256 + as, so the flagged pixels are those with as = 7, 15
            // and so on up to 255. Each follows seven regular ones, so a vector loop meets both
            // kinds side by side.
            const bool malformed = (dst.size() % 8) == 7;
            for (int j = 0; j < 3; ++j) {
                // In a regular pixel a colour byte is drawn from 0 to its alpha, as in
                // premultiplied colour: alpha 0 leaves only 0, alpha 255 allows any byte.
                d |= (malformed ? rng() % 256 : rng() % (ad + 1)) << (8 * j);
                s |= (malformed ? rng() % 256 : rng() % (as + 1)) << (8 * j);
            }
            dst.push_back(d);
            src.push_back(s);
        }
    }
    const int n = static_cast<int>(dst.size());
    expectSameAsScalar<uint32_t>(
        isa, dst, [&](std::vector<uint32_t>& d) { addBlendSpan(d.data(), src.data(), n); });
    expectSameAsScalar<uint32_t>(
        isa, dst, [&](std::vector<uint32_t>& d) { overlayBlendSpan(d.data(), src.data(), n); });
}

TEST_P(PixelVariant, FillsMatchTheReference) {
    const Isa isa = GetParam();
    for (uint32_t value : {0u, 0xff000000u, 0x12345678u}) {
        for (int width : PixelTest::spanWidths()) {
            for (int offset = 0; offset <= PixelTest::kMaxOffset; ++offset) {
                SCOPED_TRACE(testing::Message() << "value " << PixelTest::hex(value) << " width "
                                                << width << " offset " << offset);
                // The filler equals none of the fill values, and 9 pixels are left after the span
                // to show a fill that runs too far.
                const std::vector<uint32_t> start(static_cast<size_t>(width + offset + 9),
                                                  0xdeadbeefu);
                expectSameAsScalar<uint32_t>(isa, start, [&](std::vector<uint32_t>& d) {
                    fillPixels(d.data() + offset, value, width);
                });
                expectSameAsScalar<uint32_t>(isa, start, [&](std::vector<uint32_t>& d) {
                    fillPixelsForBlend(d.data() + offset, value, width);
                });
            }
        }
        for (int offset : {0, 1, 2}) {
            const std::vector<uint32_t> start(kTilePixels + 4, 0xdeadbeefu);
            expectSameAsScalar<uint32_t>(
                isa, start, [&](std::vector<uint32_t>& d) { fillTile(d.data() + offset, value); });
        }
    }
}

TEST_P(PixelVariant, UniformTestsMatchTheReference) {
    const Isa isa = GetParam();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(0, kTilePixels - 1);
    // The four numbers are drawn independently, so a box may be inverted, empty or partly outside
    // the tile; the variant and the scalar code have to treat such boxes alike.
    std::uniform_int_distribution<int> coord(-4, 131);
    std::vector<uint32_t> page(kTilePixels + 8);
    std::vector<uint8_t> page8(kTilePixels + 32);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Unaligned page starts as well as aligned ones.
        const int off32 = round % 3;
        const int off8 = round % 5;
        uint32_t* p32 = page.data() + off32;
        uint8_t* p8 = page8.data() + off8;
        std::fill(p32, p32 + kTilePixels, 0xabcdef01u);
        std::fill(p8, p8 + kTilePixels, 0x5a);
        // Three rounds in four flip one single bit at a random place in each page; every fourth
        // round stays uniform, so both answers come up.
        if (round % 4 != 0) {
            const int at = pos(rng);
            p32[at] ^= 1u << (rng() % 32);
            p8[pos(rng)] ^= static_cast<uint8_t>(1u << (rng() % 8));
        }
        TileRect box{coord(rng), coord(rng), coord(rng), coord(rng)};
        if (round % 7 == 0) {
            box = TileRect{0, 0, kTileSize, kTileSize};
        }
        int expect32;
        int expect8;
        int expectBox32;
        int expectBox8;
        {
            PinnedIsa pin(Isa::Scalar);
            expect32 = isUniformTile32(p32);
            expect8 = isUniformTile8(p8);
            expectBox32 = isUniformTile32(p32, &box);
            expectBox8 = isUniformTile8(p8, &box);
        }
        PinnedIsa pin(isa);
        EXPECT_EQ(isUniformTile32(p32), expect32);
        EXPECT_EQ(isUniformTile8(p8), expect8);
        EXPECT_EQ(isUniformTile32(p32, &box), expectBox32);
        EXPECT_EQ(isUniformTile8(p8, &box), expectBox8);
        EXPECT_EQ(lastIsaRun(), isa);
    }
}

TEST_P(PixelVariant, BilinearZoomMatchesTheReference) {
    const Isa isa = GetParam();
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> zoom(0.2f, 5.0f);
    for (int width : PixelTest::spanWidths()) {
        for (int offset = 0; offset <= 3; ++offset) {
            SCOPED_TRACE(testing::Message() << "width " << width << " offset " << offset);
            const int sw = 3 + static_cast<int>(rng() % 40);
            const int sh = 2 + static_cast<int>(rng() % 20);
            // Exactly the source pixels: any read past them is caught.
            const std::vector<uint32_t> source = PixelTest::randomPixels(rng, sw * sh);
            const ZoomSource zs{source.data(), sw, sh, sw, zoom(rng), zoom(rng)};
            const int outW = offset + width;
            const int outH = 24;
            const float x = static_cast<float>(rng() % sw) * 0.5f;
            const float y = static_cast<float>(rng() % sh) * 0.5f;
            const std::vector<uint32_t> start(static_cast<size_t>(outW * outH + 1), 0x11111111u);
            // With width 0, outW equals offset and no column is left to draw, so no variant is
            // required to have run.
            expectSameAsScalar<uint32_t>(
                isa, start,
                [&](std::vector<uint32_t>& out) {
                    resampleBilinear(zs, x, y, 1000.0f, 1000.0f, out.data(), offset, 1, outW, outH);
                },
                width > 0);
        }
    }
}

// The vector zoom reads the two taps of a column in different ways by how
// far apart the columns' taps lie (zooming in, zooming out to a half and
// beyond) and by how the row's width compares with what one read takes:
// every way must give the reference's bits and read nothing past the
// source (which holds exactly its rows; the padding of a wider stride
// never shows).
TEST_P(PixelVariant, BilinearZoomMatchesTheReferenceForEveryTapSpacing) {
    const Isa isa = GetParam();
    std::mt19937 rng(7);
    // The taps of neighbouring columns lie 1 / zoom source pixels apart: about 3.3 at zoom 0.3, 2
    // at 0.5, 1 at 1.0 and a seventh at 7.0. The values next to 0.5 and 1.0 cover both sides of
    // those spacings.
    for (float zoom : {0.3f, 0.45f, 0.5f, 0.55f, 0.7f, 0.9f, 1.0f, 1.3f, 2.5f, 7.0f}) {
        for (int width : {2, 5, 8, 9, 15, 16, 17, 40, 150}) {
            for (int pad : {0, 3}) {
                SCOPED_TRACE(testing::Message()
                             << "zoom " << zoom << " width " << width << " pad " << pad);
                const int height = 5;
                const int stride = width + pad;
                // The last row has no padding: width 5 with pad 3 gives 8 * 4 + 5 = 37 pixels, not
                // 40.
                const std::vector<uint32_t> source = PixelTest::randomPixels(
                    rng, static_cast<size_t>(stride * (height - 1) + width));
                const ZoomSource zs{source.data(), width, height, stride, zoom, zoom * 1.1f};
                const int outW = static_cast<int>(width * zoom) + 3;
                const int outH = static_cast<int>(height * zoom * 1.1f) + 3;
                const float x = width > 2 ? 0.6f : 0.0f;
                const std::vector<uint32_t> start(static_cast<size_t>(outW * outH), 0x11111111u);
                expectSameAsScalar<uint32_t>(isa, start, [&](std::vector<uint32_t>& out) {
                    resampleBilinear(zs, x, 0.3f, 1000.0f, 1000.0f, out.data(), 1, 0, outW, outH);
                });
            }
        }
    }
}

// The two stages samplers with their own column placement call: every
// count that breaks a vector loop, taps anywhere in the row (repeated,
// backwards, at its very end) and every weight, each bit for bit the
// reference's; nothing past the row (which holds exactly its pixels) read.
TEST_P(PixelVariant, BilinearRowStagesMatchTheReference) {
    const Isa isa = GetParam();
    std::mt19937 rng(99);
    for (int count : {1, 3, 4, 5, 7, 8, 9, 16, 17, 33, 130}) {
        SCOPED_TRACE(testing::Message() << "count " << count);
        const int rowLength = 2 + static_cast<int>(rng() % 50);
        const std::vector<uint32_t> row = PixelTest::randomPixels(rng, size_t(rowLength));
        std::vector<int32_t> left(static_cast<size_t>(count));
        std::vector<uint32_t> leftWeight(left.size()), rightWeight(left.size());
        for (size_t k = 0; k < left.size(); ++k) {
            // A column reads pixel left and the one after it, so left may be at most rowLength -
            // 2. Column 0 is put exactly there to reach the row's last pixel; the others fall
            // anywhere from 0 to that limit, in no order.
            left[k] =
                k == 0 ? rowLength - 2 : static_cast<int32_t>(rng() % uint32_t(rowLength - 1));
            const uint32_t w = k < 256 ? uint32_t(k * 37 % 256) : uint32_t(rng() % 256);
            // Each weight stands in both 16-bit halves, and a column's two weights add up to 256:
            // w = 3 gives 0x00fd00fd on the left and 0x00030003 on the right.
            leftWeight[k] = (256 - w) * 0x10001u;
            rightWeight[k] = w * 0x10001u;
        }
        // Holds pointers into the three vectors, so they must outlive taps and not be resized
        // while it is in use.
        const BilinearTaps taps{count, left.data(), leftWeight.data(), rightWeight.data()};
        const std::vector<uint32_t> start(left.size(), 0x11111111u);
        expectHorizontalStagesSameAsScalar(isa, row, taps, start);
        const std::vector<uint32_t> top = PixelTest::randomPixels(rng, left.size());
        const std::vector<uint32_t> bottom = PixelTest::randomPixels(rng, left.size());
        for (uint32_t wy : {0u, 1u, 77u, 128u, 254u, 255u})
            expectSameAsScalar<uint32_t>(
                isa, start,
                [&](std::vector<uint32_t>& out) {
                    bilinearRowsVertical(top.data(), bottom.data(), wy, count, out.data());
                },
                false);
    }
}

// Columns as a zoom places them: taps in order (or in reverse order, for a
// mirrored zoom) a step apart, so that groups of them share a few source
// pixels; the row ends at the rightmost tap read, so a window reaching past
// it would be caught reading outside the row. Windows worked out once for
// the columns give the same bits.
TEST_P(PixelVariant, BilinearHorizontalStageOverZoomedColumns) {
    const Isa isa = GetParam();
    std::mt19937 rng(7);
    for (double step : {0.3, 0.5, 0.7, 0.99, 1.0, 1.3, 1.9, 2.0, 2.2, 3.0, -0.7, -2.0})
        for (int count : {8, 15, 16, 24, 64, 131})
            for (double start : {0.0, 0.49, 3.75}) {
                SCOPED_TRACE(testing::Message()
                             << "step " << step << " count " << count << " start " << start);
                std::vector<int32_t> left(static_cast<size_t>(count));
                // For a negative step the first column starts far enough right that the last one
                // lands on start, which keeps every tap at 0 or above. Step -2 with 8 columns and
                // start 0 gives from = 14 and taps 14, 12 and so on down to 0.
                const double from = step < 0 ? start - step * (count - 1) : start;
                for (size_t k = 0; k < left.size(); ++k)
                    left[k] = static_cast<int32_t>(std::floor(from + step * double(k)));
                // The largest tap is searched for because it stands first with a negative step and
                // last with a positive one. The row gets most + 2 pixels because that tap also
                // reads the pixel after it: a largest tap of 14 needs indices 0 to 15.
                const int32_t most = *std::max_element(left.begin(), left.end());
                const std::vector<uint32_t> row =
                    PixelTest::randomPixels(rng, static_cast<size_t>(most) + 2);
                std::vector<uint32_t> leftWeight(left.size()), rightWeight(left.size());
                for (size_t k = 0; k < left.size(); ++k) {
                    const uint32_t w = uint32_t(rng() % 256);
                    leftWeight[k] = (256 - w) * 0x10001u;
                    rightWeight[k] = w * 0x10001u;
                }
                const BilinearTaps taps{count, left.data(), leftWeight.data(), rightWeight.data()};
                const std::vector<uint32_t> outStart(left.size(), 0x11111111u);
                expectHorizontalStagesSameAsScalar(isa, row, taps, outStart);
            }
}

// Each Isa listed here runs all the PixelVariant tests; one that is not listed is never compared
// with the scalar code by them.
INSTANTIATE_TEST_SUITE_P(AllVariants, PixelVariant,
                         testing::Values(Isa::Scalar, Isa::Sse2, Isa::Sse41, Isa::Avx2),
                         isaParamName);

TEST(PixelDispatch, OneSwitchForPrimitivesAndBlendKernels) {
    for (Isa isa : PixelTest::allIsas()) {
        if (!cpuSupportsIsa(isa)) {
            continue;
        }
        SCOPED_TRACE(isaName(isa));
        {
            PinnedIsa pin(isa);
            // The link is checked both ways: pinning an Isa must pick the blend kernels of that
            // name, and pinning the kernels by name further down must switch the primitives too.
            EXPECT_STREQ(pixelKernels().name, isaName(isa));
            EXPECT_EQ(activeIsa(), isa);
        }
        ASSERT_TRUE(pinPixelKernels(isaName(isa)));
        EXPECT_EQ(activeIsa(), isa);
        std::vector<uint32_t> px(40, 0x80402010u);
        addBlendColor(px.data(), 0x40302010u, 40);
        EXPECT_EQ(lastIsaRun(), isa);
        // This pin is not tied to a block, so it has to be taken off by hand or it would carry
        // over into the next round and later tests.
        unpinPixelKernels();
    }
}

TEST(PixelDispatch, NamesAndPinning) {
    EXPECT_STREQ(isaName(Isa::Scalar), "scalar");
    EXPECT_STREQ(isaName(Isa::Sse41), "sse41");
    EXPECT_TRUE(cpuSupportsIsa(Isa::Sse2)); // the x86-64 baseline
    {
        PinnedIsa pin(Isa::Scalar);
        EXPECT_EQ(activeIsa(), Isa::Scalar);
    }
    // Runs only on a processor without AVX2, where a refused pin must return false and leave the
    // current choice as it was.
    if (!cpuSupportsIsa(Isa::Avx2)) {
        const Isa before = activeIsa();
        EXPECT_FALSE(pinIsa(Isa::Avx2));
        EXPECT_EQ(activeIsa(), before);
    }
}
