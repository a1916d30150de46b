#include "Components/PaintCore/Stores/ResampleFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Components/PaintCore/Stores/tests/TiledImageTestSupport.h"

namespace {

/// A source of w x h pixels in memory whose bounds start at (x0, y0).
struct MemorySource {
    MemorySource(int32_t w, int32_t h, int32_t bpp, int32_t ox = 0, int32_t oy = 0)
        : width(w), height(h), bytesPerPixel(bpp), x0(ox), y0(oy), bytes(size_t(w) * h * bpp, 0) {}
    ResampleSource source() const {
        // Pixel (x, y) of the bounds lies at (x - x0, y - y0) of the buffer.
        const uint8_t* origin = bytes.data() - (int64_t(y0) * width + x0) * bytesPerPixel;
        return ResampleSource::memory(origin, int64_t(width) * bytesPerPixel, bytesPerPixel);
    }
    uint8_t& at(int32_t x, int32_t y, int32_t channel = 0) {
        return bytes[(size_t(y - y0) * width + size_t(x - x0)) * bytesPerPixel + channel];
    }
    int32_t width, height, bytesPerPixel, x0, y0;
    std::vector<uint8_t> bytes;
};

struct HeldFilter {
    explicit HeldFilter(ResampleFilter* f) : filter(f) {}
    ~HeldFilter() {
        if (filter)
            filter->unref();
    }
    ResampleFilter* operator->() const { return filter; }
    ResampleFilter* filter;
};

uint8_t sample8(ResampleFilter* f, double u, double v) {
    uint8_t out = 0xEE;
    f->sample8(&out, u, v);
    return out;
}

uint32_t sample32(ResampleFilter* f, double u, double v) {
    uint32_t out = 0xEEEEEEEEu;
    f->sample32(&out, u, v);
    return out;
}

} // namespace

TEST(ResampleFilter, CasesOverASmallSource) {
    // A 10 x 4 ramp at (3, 2): pixel (x, y) holds 10 x (x - 3) + 100 x (y - 2) + 5.
    MemorySource src(10, 4, 1, 3, 2);
    for (int32_t y = 2; y < 6; ++y)
        for (int32_t x = 3; x < 13; ++x)
            src.at(x, y) = uint8_t(10 * (x - 3) + 50 * (y - 2) + 5);
    struct Case {
        const char* name;
        int32_t kind, edge;
        double u, v;
        int expected;
    };
    const Case cases[] = {
        {"nearest inside", 0, 0, 5.9, 3.2, 10 * 2 + 50 * 1 + 5},
        {"nearest outside reads 0", 0, 0, 2.5, 3.2, 0},
        {"nearest clamp left of x0", 0, 1, -40.0, 2.0, 5},
        {"nearest clamp below the last row", 0, 1, 4.5, 9.0, 10 + 150 + 5},
        {"nearest wrap left", 0, 2, 2.5, 2.5, 95},
        {"nearest wrap right", 0, 2, 13.2, 2.5, 5},
        {"bilinear at a pixel centre", 1, 0, 3.5, 2.5, 5},
        {"bilinear at the corner centre, clamp", 1, 1, 3.5, 2.5, 5},
        {"bilinear between two columns", 1, 0, 4.0, 2.5, (5 * 128 + 15 * 127) >> 8},
        {"bilinear quarter from the corner", 1, 0, 3.25, 2.5, (5 * 191) >> 8},
        {"bilinear clamp left of x0", 1, 1, 1.0, 2.5, 5},
        {"bicubic at a pixel centre", 2, 1, 6.5, 3.5, 30 + 50 + 5},
        {"bicubic on a ramp", 2, 1, 7.0, 3.5, 85 + 5},
        {"lanczos at a pixel centre", 3, 1, 6.5, 3.5, 30 + 50 + 5},
        {"solid", 4, 0, 6.5, 3.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldFilter f(makeResampleFilter(c.kind, c.edge));
        ASSERT_TRUE(f->begin(src.source(), 3, 2, 13, 6));
        EXPECT_EQ(sample8(f.filter, c.u, c.v), c.expected);
        EXPECT_TRUE(f->end());
    }
    // The corner-of-the-spec example: a corner of 255, a quarter pixel in.
    MemorySource white(4, 4, 1);
    white.at(0, 0) = 255;
    HeldFilter f(makeResampleFilter(1, 0));
    ASSERT_TRUE(f->begin(white.source(), 0, 0, 4, 4));
    EXPECT_EQ(sample8(f.filter, 0.25, 0.5), 190);
    EXPECT_EQ(sample8(f.filter, 0.5, 0.5), 255);
}

TEST(ResampleFilter, FourBytePixelsFilterEachChannel) {
    MemorySource src(2, 1, 4);
    const uint8_t left[4] = {0, 100, 255, 10}, right[4] = {255, 100, 0, 20};
    for (int c = 0; c < 4; ++c) {
        src.at(0, 0, c) = left[c];
        src.at(1, 0, c) = right[c];
    }
    HeldFilter f(makeResampleFilter(1, 1));
    ASSERT_TRUE(f->begin(src.source(), 0, 0, 2, 1));
    // Half way: fraction 127, two stages each truncating.
    const uint32_t p = sample32(f.filter, 1.0, 0.5);
    for (int c = 0; c < 4; ++c) {
        const uint32_t t0 = (uint32_t(left[c]) * 129 + uint32_t(right[c]) * 127) >> 8;
        EXPECT_EQ((p >> (8 * c)) & 0xFF, (t0 * 256) >> 8) << c;
    }
}

TEST(ResampleFilter, CubicResultsStayInTheByteRange) {
    // A hard step overshoots with a = -0.75; the results are clamped.
    MemorySource src(8, 1, 4);
    for (int32_t x = 4; x < 8; ++x)
        for (int c = 0; c < 4; ++c)
            src.at(x, 0, c) = 255;
    for (int32_t kind : {2, 3}) {
        SCOPED_TRACE(kind);
        HeldFilter f(makeResampleFilter(kind, 1));
        ASSERT_TRUE(f->begin(src.source(), 0, 0, 8, 1));
        bool sawLow = false, sawHigh = false;
        for (double u = 2.0; u <= 6.0; u += 0.05) {
            const uint32_t p = sample32(f.filter, u, 0.5);
            sawLow |= p == 0;
            sawHigh |= p == 0xFFFFFFFFu;
        }
        EXPECT_TRUE(sawLow);
        EXPECT_TRUE(sawHigh);
    }
    EXPECT_NEAR(cubicKernel(0.0), 1.0, 1e-12);
    EXPECT_NEAR(cubicKernel(1.0), 0.0, 1e-12);
    EXPECT_NEAR(cubicKernel(-1.5), -0.75 * (3.375 - 11.25 + 12 - 4), 1e-12);
    EXPECT_EQ(cubicKernel(2.0), 0.0);
}

TEST(ResampleFilter, LanczosAtFourTapsIsBicubicBitForBit) {
    std::mt19937 rng(7);
    for (int32_t bpp : {1, 4}) {
        MemorySource src(13, 9, bpp, -4, 5);
        for (uint8_t& b : src.bytes)
            b = uint8_t(rng());
        for (int32_t edge : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "bpp " << bpp << " edge " << edge);
            HeldFilter cubic(makeResampleFilter(2, edge)), lanczos(makeResampleFilter(3, edge));
            ASSERT_TRUE(cubic->begin(src.source(), -4, 5, 9, 14));
            ASSERT_TRUE(lanczos->begin(src.source(), -4, 5, 9, 14));
            std::uniform_real_distribution<double> ux(-7.0, 12.0), uy(2.0, 17.0);
            for (int i = 0; i < 2000; ++i) {
                const double u = ux(rng), v = uy(rng);
                if (bpp == 1)
                    ASSERT_EQ(sample8(cubic.filter, u, v), sample8(lanczos.filter, u, v));
                else
                    ASSERT_EQ(sample32(cubic.filter, u, v), sample32(lanczos.filter, u, v));
            }
        }
    }
}

TEST(ResampleFilter, LanczosTapsAndScales) {
    HeldFilter f(makeResampleFilter(3, 1));
    auto* lanczos = static_cast<LanczosFilter*>(f.filter);
    EXPECT_EQ(lanczos->startX, -1);
    EXPECT_EQ(lanczos->endX, 3);
    EXPECT_EQ(lanczos->scaleXY, 1.0);
    EXPECT_TRUE(f->setParams(6, 2));
    EXPECT_EQ(f->tapsX(), 6);
    EXPECT_EQ(f->tapsY(), 4);
    EXPECT_EQ(lanczos->startX, -2);
    EXPECT_EQ(lanczos->oddTapsX, 7);
    EXPECT_DOUBLE_EQ(lanczos->scaleX, 5.0 / 7.0);
    // Stretched taps: the 1-byte and the 4-byte samples of the same grey
    // agree (both scaled).
    MemorySource grey1(12, 12, 1), grey4(12, 12, 4);
    std::mt19937 rng(3);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const uint8_t g = uint8_t(rng());
            grey1.at(x, y) = g;
            for (int c = 0; c < 4; ++c)
                grey4.at(x, y, c) = g;
        }
    HeldFilter g(makeResampleFilter(3, 1));
    ASSERT_TRUE(g->setParams(6, 6));
    ASSERT_TRUE(f->setParams(6, 6));
    ASSERT_TRUE(f->begin(grey1.source(), 0, 0, 12, 12));
    ASSERT_TRUE(g->begin(grey4.source(), 0, 0, 12, 12));
    for (double u = 0.3; u < 12; u += 1.37)
        EXPECT_NEAR(double(sample8(f.filter, u, 6.1)), double(sample32(g.filter, u, 6.1) & 0xFF),
                    1.0)
            << u;
}

TEST(ResampleFilter, SolidBeginEndAndKinds) {
    MemorySource src(2, 2, 4);
    HeldFilter solid(makeResampleFilter(4, 2));
    ASSERT_TRUE(solid->begin(src.source(), 0, 0, 2, 2));
    EXPECT_EQ(sample32(solid.filter, 0.5, 0.5), 0xff00ff00u);
    EXPECT_EQ(sample8(solid.filter, 100.0, -3.0), 0);
    // A second begin keeps the first source.
    MemorySource other(5, 5, 4);
    EXPECT_FALSE(solid->begin(other.source(), 0, 0, 5, 5));
    EXPECT_EQ(solid->x1(), 2);
    EXPECT_TRUE(solid->end());
    EXPECT_FALSE(solid->end());
    EXPECT_TRUE(solid->begin(other.source(), 0, 0, 5, 5));
    EXPECT_EQ(solid->x1(), 5);

    EXPECT_EQ(makeResampleFilter(5, 0), nullptr);
    EXPECT_EQ(makeResampleFilter(-1, 0), nullptr);
    for (int32_t kind = 0; kind < 3; ++kind) {
        HeldFilter f(makeResampleFilter(kind, 0));
        EXPECT_EQ(f->kind(), kind);
        EXPECT_EQ(f->getRefCount(), 1);
        EXPECT_FALSE(f->setParams(9, 9));
    }
    HeldFilter f(makeResampleFilter(1, 0));
    f->setEdgeMode(7); // stored, the outside rule kept
    EXPECT_EQ(f->edgeMode(), 7);
    ASSERT_TRUE(f->begin(src.source(), 0, 0, 2, 2));
    EXPECT_EQ(sample32(f.filter, -5.0, -5.0), 0u);
}

TEST(ResampleFilter, EmptyBoundsReadNothing) {
    MemorySource src(2, 2, 1);
    src.at(0, 0) = 9;
    for (int32_t edge : {0, 1, 2}) {
        HeldFilter f(makeResampleFilter(0, edge));
        ASSERT_TRUE(f->begin(src.source(), 0, 0, 0, 0));
        EXPECT_EQ(sample8(f.filter, 0.5, 0.5), 0) << edge;
    }
}

TEST(ResampleFilter, ReadsTiledImages) {
    tiledtest::UnitSource units;
    tiledtest::Image4 image;
    const ktTiledImage::Rect rect{-130, 0, 300, 2};
    image.setBounds(rect);
    ktTiledImage::prepareTiles(image, rect, ktTiledImage::Tile::Filled, false);
    const auto bytes = tiledtest::randomBytes(size_t(rect.width) * rect.height * 4, 5);
    ktTiledImage::writeTiles(image, bytes.data(), rect);
    ktTiledImage::TypedPixelReader<unsigned int> reader(&image, rect);
    HeldFilter f(makeResampleFilter(0, 0));
    ASSERT_TRUE(f->begin(ResampleSource::tiled(&reader), -130, 0, 170, 2));
    for (int32_t x : {-130, -129, -1, 0, 127, 128, 169})
        EXPECT_EQ(sample32(f.filter, x + 0.5, 1.5), tiledtest::pixel4(bytes, rect, x, 1)) << x;
}

TEST(ResampleFilter, BilinearMatchesItsFormulaEverywhere) {
    std::mt19937 rng(9);
    MemorySource src(9, 7, 4, 2, -3);
    for (uint8_t& b : src.bytes)
        b = uint8_t(rng());
    for (int32_t edge : {0, 1}) {
        SCOPED_TRACE(edge);
        HeldFilter f(makeResampleFilter(1, edge));
        ASSERT_TRUE(f->begin(src.source(), 2, -3, 11, 4));
        auto tap = [&](int32_t x, int32_t y) -> uint32_t {
            if (edge == 1) {
                x = std::clamp(x, 2, 10);
                y = std::clamp(y, -3, 3);
            } else if (x < 2 || x >= 11 || y < -3 || y >= 4) {
                return 0;
            }
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c)
                p |= uint32_t(src.at(x, y, c)) << (8 * c);
            return p;
        };
        std::uniform_real_distribution<double> ux(-1.0, 13.0), uy(-5.0, 6.0);
        for (int i = 0; i < 3000; ++i) {
            const double u = ux(rng), v = uy(rng);
            const int32_t ix = int32_t(std::floor(u + 0.5)), iy = int32_t(std::floor(v + 0.5));
            const uint32_t fx = uint32_t((u + 0.5 - ix) * 255), fy = uint32_t((v + 0.5 - iy) * 255);
            const uint32_t s00 = tap(ix - 1, iy - 1), s01 = tap(ix, iy - 1);
            const uint32_t s10 = tap(ix - 1, iy), s11 = tap(ix, iy);
            uint32_t expected = 0;
            for (int c = 0; c < 4; ++c) {
                auto ch = [c](uint32_t p) { return (p >> (8 * c)) & 0xFF; };
                const uint32_t t0 = (ch(s00) * (256 - fx) + ch(s01) * fx) >> 8;
                const uint32_t t1 = (ch(s10) * (256 - fx) + ch(s11) * fx) >> 8;
                expected |= ((t0 * (256 - fy) + t1 * fy) >> 8) << (8 * c);
            }
            ASSERT_EQ(sample32(f.filter, u, v), expected) << u << "," << v;
        }
    }
}

TEST(ResampleFilter, BilinearRowSpansEqualSampleBySample) {
    // Spans along a source row take the row-pair path; every pixel must be
    // what a sample of its own gives, over a memory source and a tiled one
    // with filled, solid and missing tiles, inside and across the edges.
    tiledtest::UnitSource units;
    std::mt19937 rng(21);
    const ktTiledImage::Rect rect{-140, -3, 420, 9};
    tiledtest::Image4 image;
    image.setBounds(rect);
    ktTiledImage::prepareTiles(image, ktTiledImage::Rect{-140, -3, 266, 9},
                               ktTiledImage::Tile::Filled, false);
    const auto bytes = tiledtest::randomBytes(size_t(rect.width) * rect.height * 4, 8);
    ktTiledImage::writeTiles(image, bytes.data(), ktTiledImage::Rect{-140, -3, 266, 9});
    // Tiles from x 128 on are left alone: the image's fill reads there.
    ktTiledImage::TypedPixelReader<unsigned int> reader(&image, rect);
    MemorySource memory(300, 9, 4, -20, -3);
    for (uint8_t& b : memory.bytes)
        b = uint8_t(rng());
    struct Source {
        const char* name;
        ResampleSource source;
        int32_t x0, y0, x1, y1;
    };
    // The memory source's pixels again in 128 x 128 pages from (-148, -3),
    // the pages right of x 108 one block of a single value, as a smart
    // image's constant pages are read.
    std::vector<std::vector<uint8_t>> pageBytes = tiledtest::pagesOf(
        {-20, -3, 128, 9}, -148, -3, 3, 1, [&](int32_t x, int32_t y) { return &memory.at(x, y); });
    const uint32_t constant = 0x80402010u;
    for (size_t k = 0; k < 128 * 128; ++k)
        std::memcpy(&pageBytes[2][k * 4], &constant, 4);
    const uint8_t* pages[4] = {pageBytes[0].data(), pageBytes[1].data(), pageBytes[2].data(),
                               pageBytes[2].data()};
    const Source sources[] = {
        {"memory", memory.source(), -20, -3, 280, 6},
        {"tiled", ResampleSource::tiled(&reader), -140, -3, 280, 6},
        {"pages", ResampleSource::pages(pages, 4, -148, -3, 4), -20, -3, 300, 6},
    };
    struct Span {
        double u, du;
        int32_t n;
    };
    const Span spans[] = {
        {-10.3, 0.5, 120},       {-10.3, 2.0, 100},    {3.7, 1.0 / 1.3, 200}, {100.1, 0.7, 90},
        {-139.0, 0.5, 60},       {250.0, 1.0, 40},     {270.2, -0.5, 80},     {-30.0, 1.0, 30},
        {120.0, 1.0 / 1.3, 128}, {-5.0, 3.9e-3, 4096},
    };
    for (const Source& s : sources)
        for (int32_t edge : {0, 1}) {
            HeldFilter f(makeResampleFilter(1, edge));
            ASSERT_TRUE(f->begin(s.source, s.x0, s.y0, s.x1, s.y1));
            // Each span again at every row (the columns worked out once are
            // reused), and with rows that drift by a rounding's worth, by
            // enough to cross a row, or a turn's worth.
            for (const Span& span : spans)
                for (double v : {-3.2, -1.5, 0.25, 4.9, 5.7, 1.99999999999})
                    for (double dv : {0.0, 1e-13, -1e-13, 1e-9, 0.01}) {
                        std::vector<uint32_t> row(size_t(span.n), 0xEEEEEEEEu), single(row);
                        f->sampleSpan32(row.data(), span.n, span.u, v, span.du, dv);
                        double u = span.u, w = v;
                        for (int32_t i = 0; i < span.n; ++i, u += span.du, w += dv)
                            f->sample32(&single[size_t(i)], u, w);
                        ASSERT_EQ(row, single) << s.name << " edge " << edge << " u " << span.u
                                               << " du " << span.du << " v " << v << " dv " << dv;
                    }
        }
}

TEST(ResampleFilter, BilinearRowsKeptFromSpanToSpanFollowTheSource) {
    // Rows filtered for one span serve the next spans of the same source;
    // a new pass (the same buffer with new pixels), another edge rule, or
    // another filter sampling in between must each read what they sample.
    MemorySource memory(64, 12, 4);
    std::mt19937 rng(5);
    const auto refill = [&] {
        for (uint8_t& b : memory.bytes)
            b = uint8_t(rng());
    };
    const auto expectRowsAsSamples = [](ResampleFilter* f, const char* what) {
        // One start and step throughout, and the last rows first: each
        // pass begins where the one before it stopped.
        const int32_t n = 90;
        const double u = -1.3, du = 0.75;
        for (double v : {2.2, 0.7, 0.9, 1.3, 1.6, 11.8, 2.2, 2.2}) {
            std::vector<uint32_t> row(static_cast<size_t>(n)), single(row);
            f->sampleSpan32(row.data(), n, u, v, du, 0.0);
            double at = u;
            for (int32_t i = 0; i < n; ++i, at += du)
                f->sample32(&single[size_t(i)], at, v);
            ASSERT_EQ(row, single) << what << " v " << v;
        }
    };
    refill();
    HeldFilter a(makeResampleFilter(1, ResampleFilter::EdgeClamp));
    HeldFilter b(makeResampleFilter(1, ResampleFilter::EdgeOutside));
    ASSERT_TRUE(a->begin(memory.source(), 0, 0, 64, 12));
    expectRowsAsSamples(a.filter, "first pass");
    ASSERT_TRUE(a->end());
    refill();
    ASSERT_TRUE(a->begin(memory.source(), 0, 0, 64, 12));
    expectRowsAsSamples(a.filter, "new pixels");
    a->setEdgeMode(ResampleFilter::EdgeOutside);
    expectRowsAsSamples(a.filter, "another edge rule");
    MemorySource other(64, 12, 4);
    for (uint8_t& byte : other.bytes)
        byte = uint8_t(rng());
    ASSERT_TRUE(b->begin(other.source(), 0, 0, 64, 12));
    expectRowsAsSamples(b.filter, "another filter");
    expectRowsAsSamples(a.filter, "the first filter again");
}

TEST(ResampleFilter, BilinearSpansWhoseStartDriftsTakeTheirOwnTaps) {
    // Spans one after another whose start and step differ by a rounding or
    // by more, starting on, near and far from the places where a tap or
    // weight changes: each must sample exactly its own positions, whatever
    // the spans before it worked out.
    MemorySource memory(300, 6, 4);
    std::mt19937 rng(17);
    for (uint8_t& b : memory.bytes)
        b = uint8_t(rng());
    HeldFilter f(makeResampleFilter(1, ResampleFilter::EdgeClamp));
    ASSERT_TRUE(f->begin(memory.source(), 0, 0, 300, 6));
    const int32_t n = 120;
    for (double u0 : {3.0, 3.0 + 1.0 / 255.0, 3.0 + 1.0 / 510.0, 10.123456789, 2.5})
        for (double du0 : {1.0 / 1.3, 0.7, 0.5, 1.0 / 255.0, 1.0})
            for (double shift :
                 {0.0, 1e-15, -1e-13, 1e-11, 4e-10, -1e-9, 1e-7, 3e-6, 1.0 / 700.0, 0.0, 2e-16})
                for (double stepShift : {0.0, 1e-16, -1e-12, 1e-9}) {
                    const double u = u0 + shift, du = du0 + stepShift;
                    std::vector<uint32_t> row(static_cast<size_t>(n)), single(row);
                    f->sampleSpan32(row.data(), n, u, 2.3, du, 0.0);
                    double at = u;
                    for (int32_t i = 0; i < n; ++i, at += du)
                        f->sample32(&single[size_t(i)], at, 2.3);
                    ASSERT_EQ(row, single)
                        << "u " << u0 << " + " << shift << " du " << du0 << " + " << stepShift;
                }
}

TEST(ResampleFilter, BilinearRowsOfSpansEqualSampleBySample) {
    // Rows of spans as a zoom's triangles cut them: the row as one span, or
    // its tiles' spans handed over together, each start worked out for
    // itself (off by a rounding or more from where the columns before
    // reach); rows starting further in or ending further out on every row
    // as a slanted edge cuts them (also mirrored), steps that differ from
    // row to row by a rounding, rows that drift by a rounding or cross a
    // row, spans of one pixel and gaps between spans. Rows step down by
    // under one source row, or by more (zooming out: rows a steady walk
    // will not read again are not kept), now and then jumping back onto the
    // rows just read, back further or on elsewhere. Over a memory source
    // and the same pixels in pages (read piece by piece), every pixel must
    // be what a sample of its own gives.
    MemorySource memory(700, 40, 4);
    std::mt19937 rng(31);
    for (uint8_t& b : memory.bytes)
        b = uint8_t(rng());
    const std::vector<std::vector<uint8_t>> pageBytes = tiledtest::pagesOf(
        {0, 0, 700, 40}, 0, 0, 6, 1, [&](int32_t x, int32_t y) { return &memory.at(x, y); });
    const uint8_t* pages[6];
    for (size_t k = 0; k < 6; ++k)
        pages[k] = pageBytes[k].data();
    struct Case {
        double du;        // source step per pixel
        int32_t tile;     // pixels per span (0: the row as one span)
        int32_t width;    // pixels in the first row
        int32_t in;       // columns the start moves in per row
        int32_t out;      // columns the end moves out per row
        double nudge;     // how far a start lies off the run's, besides those below
        double stepDrift; // the step's change per row
        double dv;        // row drift along a span
        int32_t gap;      // pixels left out between spans
        double rowStep = 0.37; // source rows per output row
        int32_t jumpEvery = 0; // every so many rows the walk jumps (0: never)
        double jump = 0.0;     // source rows the walk moves by then, instead of rowStep
    };
    const Case cases[] = {
        {1.0 / 1.3, 0, 40, 1, 0, 0.0, 0.0, 0.0, 0},
        {1.0 / 1.3, 0, 40, 0, 1, 0.0, 0.0, 0.0, 0},
        {0.5, 0, 40, 2, 0, 0.0, 0.0, 1e-16, 0},
        {1.0 / 0.7, 0, 40, 0, 3, 0.0, 0.0, 0.0, 0},
        {2.0, 0, 40, 1, 0, 0.0, 0.0, 0.0, 0},
        {1.0 / 0.7, 0, 40, 1, 1, 0.0, 0.0, 0.0, 0},
        {-1.0 / 1.3, 0, 40, 1, 0, 0.0, 0.0, 0.0, 0},
        {-0.5, 0, 40, 0, 2, 0.0, 0.0, 0.0, 0},
        {0.5, 0, 40, 0, 1, 0.0, 0.0, 3e-3, 0},
        {1.0 / 1.3, 0, 40, 0, 1, 0.0, 0.0, -2e-16, 0},
        {0.5, 128, 200, 0, 3, 0.0, 0.0, 0.0, 0},
        {1.0 / 0.7, 128, 200, 0, 2, 1e-12, 1e-16, 0.0, 0},
        {1.0 / 1.3, 128, 200, 2, 0, -1e-12, 0.0, 1e-17, 0},
        {2.0, 64, 200, 0, 5, 3e-6, 0.0, 0.0, 0},
        {0.5, 128, 200, 0, 1, 0.0, 0.0, 0.02, 0},
        {1.0 / 1.3, 100, 200, 0, 4, 0.0, 0.0, 0.0, 3},
        {0.7, 1, 200, 0, 0, 0.0, 0.0, 0.0, 0},
        {1.0 / 0.7, 128, 200, 0, 9, 1.0 / 600.0, 0.0, 0.0, 0},
        {0.5, 0, 40, 1, 0, 0.0, 0.0, 0.0, 0, 2.0},
        {1.0 / 0.7, 0, 40, 0, 1, 0.0, 0.0, 0.0, 0, 1.43},
        {0.5, 0, 40, 0, 2, 0.0, 0.0, 0.0, 0, 2.5, 4, 0.0},
        {2.0, 0, 40, 1, 0, 0.0, 0.0, 0.0, 0, 1.5, 3, 0.0},
        {1.0 / 0.7, 0, 40, 0, 1, 0.0, 0.0, 0.0, 0, 3.1, 5, -6.2},
        {1.0 / 1.3, 0, 40, 1, 1, 0.0, 0.0, 0.0, 0, 2.25, 3, 13.0},
        {0.5, 128, 200, 0, 3, 0.0, 0.0, 0.0, 0, 2.25, 4, 0.0},
        {1.0 / 0.7, 128, 200, 0, 2, 0.0, 0.0, 0.0, 0, 1.7, 3, -1.7},
        {2.0, 64, 200, 0, 5, 0.0, 0.0, 0.0, 0, 2.6, 4, 11.0},
    };
    const struct {
        const char* name;
        ResampleSource source;
    } sources[] = {{"memory", memory.source()}, {"pages", ResampleSource::pages(pages, 6, 0, 0, 4)}};
    for (const auto& s : sources) {
        HeldFilter f(makeResampleFilter(1, ResampleFilter::EdgeOutside));
        ASSERT_TRUE(f->begin(s.source, 0, 0, 700, 40));
        for (const Case& c : cases)
            for (double nudge : {c.nudge, 1e-13, -3e-12, 1e-6}) {
                SCOPED_TRACE(testing::Message()
                             << s.name << " du " << c.du << " tile " << c.tile << " in " << c.in
                             << " out " << c.out << " nudge " << nudge << " step drift "
                             << c.stepDrift << " dv " << c.dv << " gap " << c.gap << " row step "
                             << c.rowStep << " jump " << c.jump << " every " << c.jumpEvery);
                const double origin = c.du > 0 ? 1.25 : 390.0;
                int32_t first = 0, width = c.width;
                double du = c.du;
                for (int32_t row = 0; row < 60; ++row) {
                    // The walk wraps within the source's rows (a jump back).
                    const int32_t jumps = c.jumpEvery > 0 ? (row + 1) / c.jumpEvery : 0;
                    const double v =
                        1.0 + std::fmod(row * c.rowStep + jumps * (c.jump - c.rowStep), 36.0);
                    std::vector<uint32_t> drawn(size_t(width + 8 * c.gap) + 16, 0xEEEEEEEEu);
                    std::vector<uint32_t> single(drawn);
                    std::vector<ResampleFilter::SampleSpan> spans;
                    const int32_t tile = c.tile > 0 ? c.tile : width;
                    int32_t placed = 0, outAt = 0;
                    for (int32_t k = 0; placed < width; ++k) {
                        // Each start as a rasteriser works it out: from the
                        // edge, with a rounding of its own on every other one.
                        const int32_t n = std::min(tile, width - placed);
                        const double u =
                            origin + double(first + placed) * du + ((row + k) % 2 ? nudge : 0.0);
                        const double atV = v + k * 1e-15;
                        spans.push_back({drawn.data() + outAt, n, u, atV, du, c.dv});
                        double at = u, at2 = atV;
                        for (int32_t i = 0; i < n; ++i, at += du, at2 += c.dv)
                            f->sample32(&single[size_t(outAt + i)], at, at2);
                        placed += n;
                        outAt += n + c.gap;
                    }
                    if (c.tile == 0)
                        f->sampleSpan32(spans[0].out, spans[0].n, spans[0].u, spans[0].v, du,
                                        c.dv);
                    else
                        f->sampleSpans32(spans.data(), int32_t(spans.size()));
                    ASSERT_EQ(drawn, single) << "row " << row;
                    du += c.stepDrift;
                    first += c.in;
                    width += c.out - c.in;
                    if (width < 9 || first + width > 400) {
                        first = 0;
                        width = c.width;
                    }
                }
            }
    }
}
