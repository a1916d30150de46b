#include "Components/PaintCore/Pixel/BilinearResample.h"

#include "Components/PaintCore/Pixel/tests/PixelTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Pixel;
using PixelTest::hex;

namespace {

constexpr uint32_t kUntouched = 0x5a5a5a5au;

constexpr uint32_t splat(uint32_t v) {
    return v * 0x01010101u;
}

// An output buffer with a marker in every pixel, to see what was written.
struct Output {
    int width;
    int height;
    std::vector<uint32_t> px;
    Output(int w, int h) : width(w), height(h), px(static_cast<size_t>(w * h), kUntouched) {}
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y * width + x)]; }
    int written() const {
        int n = 0;
        for (uint32_t p : px) {
            n += p != kUntouched;
        }
        return n;
    }
};

} // namespace

TEST(BilinearResample, SampleTruncatesAfterEachStage) {
    const uint32_t p[2] = {splat(195), splat(110)};
    const uint32_t q[2] = {splat(216), splat(14)};
    uint32_t out = 0;
    bilinearSample(p, q, 113, 224, &out);
    EXPECT_EQ(hex(out), hex(splat(129)));
    const uint32_t p2[2] = {splat(10), splat(20)};
    const uint32_t q2[2] = {splat(30), splat(40)};
    bilinearSample(p2, q2, 128, 128, &out);
    EXPECT_EQ(hex(out), hex(splat(25)));
    // Weight 0 returns the first pixel exactly; 255 never all of the other.
    bilinearSample(p, q, 0, 0, &out);
    EXPECT_EQ(out, p[0]);
    bilinearSample(p, q, 0x1ff, 0, &out); // only the low byte counts
    EXPECT_EQ(hex(out), hex(splat((195 * 1 + 110 * 255) / 256)));
}

TEST(BilinearResample, HorizontalStageAllPairs) {
    for (uint32_t wx : {1u, 64u, 128u, 255u}) {
        for (uint32_t a = 0; a < 256; ++a) {
            for (uint32_t b = 0; b < 256; ++b) {
                const uint32_t p[2] = {splat(a), splat(b)};
                uint32_t out = 0;
                bilinearSample(p, nullptr, wx, 0, &out); // wy 0: the row below is not read
                ASSERT_EQ(out, splat((a * (256 - wx) + b * wx) / 256))
                    << wx << " " << a << " " << b;
            }
        }
    }
}

TEST(BilinearResample, MapsTheRectangleLikeTheOtherZoomKernels) {
    const ZoomSource src{nullptr, 100, 50, 100, 2.5f, 0.5f};
    // 2.5 x 3 = 7.5 rounds away from zero to 8; 0.5 x 5 = 2.5 to 3.
    ZoomBlock b = mapZoomRect(src, 3.0f, 5.0f, 10.0f, 7.0f, 0, 0, 1000, 1000);
    EXPECT_EQ(b.startX, 8);
    EXPECT_EQ(b.startY, 3);
    EXPECT_EQ(b.countX, 25);
    EXPECT_EQ(b.countY, 4); // ceil(3.5)
    // Clamped to the image, then cut to the buffer after the start.
    b = mapZoomRect(src, -4.0f, 49.5f, 500.0f, 9.0f, 990, 0, 1000, 1000);
    EXPECT_EQ(b.startX, 0);
    EXPECT_EQ(b.countX, 10);
    EXPECT_EQ(b.countY, 1); // h cut to 0.5, ceil(0.25)
    // A start at or past the edge of the buffer leaves nothing to write.
    b = mapZoomRect(src, 0, 0, 10, 10, 1200, 0, 1000, 1000);
    EXPECT_EQ(b.countX, 0);
    b = mapZoomRect(src, 0, 0, -3, 10, 0, 0, 1000, 1000);
    EXPECT_EQ(b.countX, 0);
}

TEST(BilinearResample, ZoomOneCopiesTheClampedRectangle) {
    PixelTest::forEachIsa([] {
        std::mt19937 rng(5);
        const int w = 23;
        const int h = 9;
        const std::vector<uint32_t> pixels = PixelTest::randomPixels(rng, w * h);
        const ZoomSource src{pixels.data(), w, h, w, 1.0f, 1.0f};
        Output out(30, 12);
        // The rectangle reaches past the right and bottom edges: clamped.
        EXPECT_EQ(resampleBilinear(src, 4.0f, 3.0f, 40.0f, 40.0f, out.px.data(), 2, 1, 30, 12), 0);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 30; ++x) {
                const bool inside = x >= 2 && x < 2 + 19 && y >= 1 && y < 1 + 6;
                const uint32_t expect = inside ? pixels[(y - 1 + 3) * w + (x - 2 + 4)] : kUntouched;
                ASSERT_EQ(hex(out.at(x, y)), hex(expect)) << x << "," << y;
            }
        }
    });
}

TEST(BilinearResample, ZoomTwoAlternatesPixelsAndMidpointsAndRepeatsTheEdge) {
    PixelTest::forEachIsa([] {
        // Columns 0 and 255, alternating, three rows.
        std::vector<uint32_t> pixels;
        const int w = 8;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels.push_back(splat(x % 2 == 0 ? 0 : 255));
            }
        }
        const ZoomSource src{pixels.data(), w, 3, w, 2.0f, 2.0f};
        Output out(16, 6);
        resampleBilinear(src, 0, 0, 8, 3, out.px.data(), 0, 0, 16, 6);
        for (int y = 0; y < 6; ++y) {
            SCOPED_TRACE(y);
            for (int x = 0; x < 14; ++x) {
                const uint32_t expect = x % 2 == 1 ? splat(127) : splat(x % 4 == 0 ? 0 : 255);
                ASSERT_EQ(hex(out.at(x, y)), hex(expect)) << x;
            }
            // Positions 7.0 and 7.5: the last column, repeated.
            EXPECT_EQ(out.at(14, y), splat(255));
            EXPECT_EQ(out.at(15, y), splat(255));
        }
    });
}

TEST(BilinearResample, RowsBeyondTheLastUseItWithoutVerticalMixing) {
    PixelTest::forEachIsa([] {
        const int w = 6;
        const int h = 3;
        std::vector<uint32_t> pixels(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels[static_cast<size_t>(y * w + x)] = splat(static_cast<uint32_t>(40 * y + 10));
            }
        }
        const ZoomSource src{pixels.data(), w, h, w, 1.0f, 2.0f};
        Output out(6, 8);
        resampleBilinear(src, 0, 0, 6, 3, out.px.data(), 0, 0, 6, 8);
        // Rows at 0, 0.5, 1, 1.5, 2, then 2 again (the last row, clamped).
        const uint32_t rowValue[6] = {10, 30, 50, 70, 90, 90};
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 5; ++x) {
                ASSERT_EQ(hex(out.at(x, y)), hex(splat(rowValue[y]))) << x << "," << y;
            }
        }
        EXPECT_EQ(out.at(0, 6), kUntouched);
    });
}

TEST(BilinearResample, EdgeRunStopsVerticalMixingFromTheSecondLastRow) {
    // At the last column the edge run drops the horizontal weight, and from
    // row height - 2 on also the vertical one, while the sampled part of the
    // same output row still mixes the rows.
    PixelTest::forEachIsa([] {
        const int w = 2;
        const int h = 4;
        const std::vector<uint32_t> pixels = {splat(0),  splat(100), splat(40),  splat(140),
                                              splat(80), splat(180), splat(120), splat(220)};
        const ZoomSource src{pixels.data(), w, h, w, 2.0f, 2.0f};
        Output out(4, 8);
        resampleBilinear(src, 0, 0, 2, 4, out.px.data(), 0, 0, 4, 8);
        // Output row 1 samples y = 0.5 (row 0, above the second-last row).
        EXPECT_EQ(hex(out.at(0, 1)), hex(splat(20)));
        EXPECT_EQ(hex(out.at(2, 1)), hex(splat(120))); // edge: column 1, rows 0 and 1 mixed
        EXPECT_EQ(hex(out.at(3, 1)), hex(splat(120)));
        // Output row 5 samples y = 2.5 (row 2 = height - 2).
        EXPECT_EQ(hex(out.at(0, 5)), hex(splat(100)));
        EXPECT_EQ(hex(out.at(1, 5)), hex(splat(150)));
        EXPECT_EQ(hex(out.at(2, 5)), hex(splat(180))); // edge: row 2 only
        EXPECT_EQ(hex(out.at(3, 5)), hex(splat(180)));
    });
}

TEST(BilinearResample, ReadsNothingPastTheLastSourcePixel) {
    // The source vector holds exactly width x height pixels, so a read past
    // the last one is reported by the address sanitizer.
    PixelTest::forEachIsa([] {
        std::mt19937 rng(11);
        for (float zoom : {0.3f, 1.0f, 1.7f, 2.0f, 3.0f, 8.0f}) {
            for (int w : {1, 2, 3, 9}) {
                for (int h : {1, 2, 5}) {
                    SCOPED_TRACE(testing::Message() << zoom << " " << w << "x" << h);
                    const std::vector<uint32_t> pixels = PixelTest::randomPixels(rng, w * h);
                    const ZoomSource src{pixels.data(), w, h, w, zoom, zoom};
                    Output out(80, 50);
                    resampleBilinear(src, 0.3f, 0.6f, 100, 100, out.px.data(), 0, 0, 80, 50);
                    Output fromCorner(80, 50);
                    resampleBilinear(src, 0, 0, 100, 100, fromCorner.px.data(), 0, 0, 80, 50);
                    // Whole powers of two step exactly onto the last source
                    // pixel, which the last output pixel then repeats.
                    const int cx = std::min(80, static_cast<int>(w * zoom));
                    const int cy = std::min(50, static_cast<int>(h * zoom));
                    if (zoom == 1.0f || zoom == 2.0f || zoom == 8.0f) {
                        if (cx == static_cast<int>(w * zoom) && cy == static_cast<int>(h * zoom)) {
                            EXPECT_EQ(hex(fromCorner.at(cx - 1, cy - 1)), hex(pixels.back()));
                        }
                    }
                }
            }
        }
    });
}

TEST(BilinearResample, WritesNothingForBadPlacements) {
    const std::vector<uint32_t> pixels(16, splat(9));
    const ZoomSource src{pixels.data(), 4, 4, 4, 2.0f, 2.0f};
    struct Case {
        const char* name;
        int outX;
        int outY;
        ZoomSource source;
    };
    const Case cases[] = {
        {"start row below the buffer", 0, 11, src},
        {"start row at the buffer's end", 0, 10, src},
        {"start column past the buffer", 12, 0, src},
        {"start column at the buffer's edge", 10, 0, src},
        {"negative start column", -1, 0, src},
        {"negative start row", 0, -2, src},
        {"zoom of 0", 0, 0, {pixels.data(), 4, 4, 4, 0.0f, 2.0f}},
        {"negative zoom", 0, 0, {pixels.data(), 4, 4, 4, 2.0f, -1.0f}},
        {"empty source", 0, 0, {pixels.data(), 0, 4, 4, 2.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output out(10, 10);
        EXPECT_EQ(resampleBilinear(c.source, 0, 0, 4, 4, out.px.data(), c.outX, c.outY, 10, 10), 0);
        EXPECT_EQ(out.written(), 0);
        EXPECT_EQ(zoomBilinear4(c.source, 0, 0, 4, 4, out.px.data(), c.outX, c.outY, 10, 10), 0);
        EXPECT_EQ(out.written(), 0);
    }
    Output out(10, 10);
    resampleBilinear(src, 0, 0, 0, 4, out.px.data(), 0, 0, 10, 10);
    EXPECT_EQ(out.written(), 0);
}

TEST(BilinearResample, BlockIsCutToTheBuffer) {
    PixelTest::forEachIsa([] {
        const std::vector<uint32_t> pixels(100, splat(33));
        const ZoomSource src{pixels.data(), 10, 10, 10, 3.0f, 3.0f};
        Output out(20, 15);
        resampleBilinear(src, 0, 0, 10, 10, out.px.data(), 5, 4, 20, 15);
        EXPECT_EQ(out.written(), 15 * 11);
        EXPECT_EQ(out.at(4, 4), kUntouched);
        EXPECT_EQ(out.at(5, 4), splat(33));
        EXPECT_EQ(out.at(19, 14), splat(33));
    });
}

TEST(BilinearResample, SourceStrideWiderThanTheImage) {
    PixelTest::forEachIsa([] {
        // A 3 x 2 image inside rows of 5 pixels; the padding must never show.
        const std::vector<uint32_t> pixels = {splat(10),   splat(20),  splat(30), 0xdeadbeefu,
                                              0xdeadbeefu, splat(50),  splat(60), splat(70),
                                              0xdeadbeefu, 0xdeadbeefu};
        const ZoomSource src{pixels.data(), 3, 2, 5, 4.0f, 4.0f};
        Output out(12, 8);
        resampleBilinear(src, 0, 0, 3, 2, out.px.data(), 0, 0, 12, 8);
        for (uint32_t p : out.px) {
            EXPECT_EQ(p & 0xff, (p >> 8) & 0xff);
            EXPECT_LE(p & 0xff, 70u);
            EXPECT_GE(p & 0xff, 10u);
        }
        EXPECT_EQ(out.at(11, 7), splat(70));
    });
}
