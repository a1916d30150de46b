/*
 * Draws triangles through a PolygonShader and checks the pixels against a coverage rule, or
 * against a second run that reaches the same picture by another route, such as bands, a caller's
 * buffer or worker threads. The usual path binds source and target, sets threading and the
 * processor count, sets the offset and filter, draws, finishes and reads the target back. Small
 * filters defined here turn the target into a record of how often, or from where, a pixel was
 * sampled. The band splitter and the crossing sort are called directly, without a shader.
 */
#include "Components/PaintCore/Stores/PolygonShader.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Components/Base/Utility/ktUtilWorkerTaskQueue.h"
#include "Components/Base/Utility/tests/InstalledThreadPool.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilKTTiledImage.h"
#include "Components/PaintCore/Stores/tests/TiledImageTestSupport.h"

namespace {

/// Adds 1 to every pixel it is asked for: after drawing, each pixel holds
/// the number of times it was drawn.
class CountingFilter final : public ResampleFilter {
public:
    CountingFilter() : ResampleFilter(BareKind, 1, 1, EdgeOutside) {}
    // The count builds on what the pixel already holds, so it equals the number of draws only when
    // the target starts at zero.
    void sample8(uint8_t* out, double, double) const override { ++*out; }
    void sample32(uint32_t* out, double, double) const override { ++*out; }
};

/// Writes the source position it is asked for: u in the low and v in the
/// high 16 bits.
class PositionFilter final : public ResampleFilter {
public:
    PositionFilter() : ResampleFilter(BareKind, 1, 1, EdgeOutside) {}
    void sample8(uint8_t* out, double u, double) const override { *out = uint8_t(u); }
    // Both positions are cut to whole numbers by the cast. The mask keeps a negative u out of the
    // half that belongs to v: u = -1 fills only the low 16 bits.
    void sample32(uint32_t* out, double u, double v) const override {
        *out = (uint32_t(int32_t(u)) & 0xFFFFu) | uint32_t(int32_t(v)) << 16;
    }
};

// Takes a reference on construction and returns it on destruction. An object that arrives with a
// reference already counted for the caller, as from makeResampleFilter, needs one unref after it
// is wrapped, or its count would stay one too high.
template <class T> struct HeldRef {
    explicit HeldRef(T* p) : ptr(p) { ptr->ref(); }
    ~HeldRef() { ptr->unref(); }
    T* operator->() const { return ptr; }
    T* ptr;
};

TexVertex vertex(double x, double y, double u, double v) {
    TexVertex t;
    t.x = x;
    t.y = y;
    t.u = u;
    t.v = v;
    return t;
}

// Splits the rectangle along the diagonal from (x0, y0) to (x1, y1), with both halves wound the
// same way, so pixels along that diagonal show whether a shared edge is drawn twice or missed.
// Each corner's source position equals its target position, which makes the mapping an identity.
TexTriangleList quadTriangles(double x0, double y0, double x1, double y1) {
    TexTriangleList list;
    list.pushBack({{vertex(x0, y0, x0, y0), vertex(x1, y0, x1, y0), vertex(x1, y1, x1, y1)}});
    list.pushBack({{vertex(x1, y1, x1, y1), vertex(x0, y1, x0, y1), vertex(x0, y0, x0, y0)}});
    return list;
}

/// The pixels of a tiled image's box, as 32-bit words.
std::vector<uint32_t> wordsOf(ilKTTiledImage& image, int32_t w, int32_t h) {
    // The words start at a value other than zero so that a pixel the read failed to fill is not
    // mistaken for an empty one.
    std::vector<uint32_t> words(size_t(w) * h, 0xDEADBEEFu);
    EXPECT_EQ(image.readRegion(0, 0, 0, w, h, 1, words.data(), 0, 0, 0, w, h, 1, nullptr), 0);
    return words;
}

/// A shader from a tiled source to a tiled target of 4-byte pixels.
struct TiledPass {
    // Source and target get the same size and 4-byte pixels, and the offset is zero, so target
    // coordinates in a test are also pixel positions. Threading is off unless a test asks for it,
    // which keeps the coverage tests on the calling thread.
    TiledPass(int32_t w, int32_t h, ResampleFilter* filter, bool threaded = false,
              int32_t processors = 1)
        : width(w), height(h), source(new ilKTTiledImage(w, h, 1, 4, PixelValue())),
          target(new ilKTTiledImage(w, h, 1, 4, PixelValue())), shader(new PolygonShader) {
        EXPECT_TRUE(shader->setImages(source.ptr, ImageBox(0, 0, 0, w, h, 1), target.ptr,
                                      ImageBox(0, 0, 0, w, h, 1)));
        shader->setThreaded(threaded);
        shader->setProcessorCount(processors);
        shader->setTarget(0, 0, false, filter);
    }
    // The body runs before the members are released, so the shader finishes while its source and
    // target are still referenced. The filter belongs to the test, which has to declare it ahead
    // of the pass so that it lives longer.
    ~TiledPass() { shader->finish(); }
    int32_t width, height;
    HeldRef<ilKTTiledImage> source;
    HeldRef<ilKTTiledImage> target;
    HeldRef<PolygonShader> shader;
};

} // namespace

TEST(PolygonShader, QuadHalvesDrawEachPixelOnce) {
    // Declared ahead of the images and the shader so that it is destroyed after them.
    tiledtest::UnitSource units;
    struct Case {
        double x0, y0, x1, y1;
    };
    // The cases go from whole-pixel edges to rectangles that cover almost nothing. The second
    // starts at column 10, whose centre 10.5 lies exactly on the left edge, and the third begins
    // outside the target. The fourth holds just pixel (127, 127), since centre 128.5 lies on the
    // excluded edge. The last covers column 50 but no row, as neither 60.5 nor 61.5 falls between
    // 60.7 and 61.2, so nothing may be drawn.
    const Case cases[] = {{0, 0, 300, 200},
                          {10.5, 3.25, 200.75, 150.5},
                          {-20, -7.3, 129.6, 127.5},
                          {127.5, 127.5, 128.5, 128.5},
                          {50.2, 60.7, 50.8, 61.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        HeldRef<CountingFilter> counter(new CountingFilter);
        // A new target for each case keeps the counts of one rectangle out of the next.
        TiledPass pass(300, 200, counter.ptr);
        pass.shader->drawTriangles(quadTriangles(c.x0, c.y0, c.x1, c.y1));
        const std::vector<uint32_t> counts = wordsOf(*pass.target.ptr, 300, 200);
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 300; ++x) {
                // A pixel belongs to the rectangle when its centre does. Left and top edges are
                // included, right and bottom ones are not, so two rectangles that meet at an edge
                // never both claim a pixel.
                const bool inside =
                    x + 0.5 >= c.x0 && x + 0.5 < c.x1 && y + 0.5 >= c.y0 && y + 0.5 < c.y1;
                ASSERT_EQ(counts[size_t(y) * 300 + x], inside ? 1u : 0u) << x << "," << y;
            }
    }
}

TEST(PolygonShader, MeshOfTurnedQuadsSharesNoPixel) {
    tiledtest::UnitSource units;
    HeldRef<CountingFilter> counter(new CountingFilter);
    TiledPass pass(260, 260, counter.ptr);
    // A fan of triangles around an off-grid centre.
    const double cx = 130.3, cy = 127.9;
    TexTriangleList fan;
    const int n = 11;
    for (int k = 0; k < n; ++k) {
        // Neighbouring triangles compute their common corner from the same expression, k + 1 in
        // one and k in the next, so the shared spokes match bit for bit. The last corner returns
        // to the start at a full turn, where sine and cosine agree with those of angle 0 only up
        // to rounding.
        const double a0 = 6.283185307179586 * k / n, a1 = 6.283185307179586 * (k + 1) / n;
        fan.pushBack(
            {{vertex(cx, cy, 0, 0), vertex(cx + 120 * std::cos(a0), cy + 120 * std::sin(a0), 0, 0),
              vertex(cx + 120 * std::cos(a1), cy + 120 * std::sin(a1), 0, 0)}});
    }
    pass.shader->drawTriangles(fan);
    const std::vector<uint32_t> counts = wordsOf(*pass.target.ptr, 260, 260);
    // Zero is allowed here because the target's corners lie outside the fan. The stricter check
    // below stays within about 42 pixels of the centre, while the fan's flat sides are still about
    // 115 away (120 x cos(pi / 11)).
    for (size_t i = 0; i < counts.size(); ++i)
        ASSERT_LE(counts[i], 1u) << i;
    // Well inside the fan every pixel is drawn.
    for (int32_t y = 100; y < 150; ++y)
        for (int32_t x = 100; x < 160; ++x)
            ASSERT_EQ(counts[size_t(y) * 260 + x], 1u) << x << "," << y;
}

TEST(PolygonShader, FlatAndOutsideTrianglesDrawNothing) {
    tiledtest::UnitSource units;
    HeldRef<CountingFilter> counter(new CountingFilter);
    // Threading is on with four processors, so a band thread count of zero comes from the
    // triangles themselves and not from a setting that rules helpers out.
    TiledPass pass(700, 700, counter.ptr, true, 4);
    // All three corners share y = 5, so the triangle is 599 pixels wide but has no area.
    pass.shader->drawCoordTriangles(vertex(1, 5, 0, 0), vertex(600, 5, 0, 0), vertex(300, 5, 0, 0));
    // Far outside the grid, large enough to be split if it were inside.
    pass.shader->drawCoordTriangles(vertex(2000, 2000, 0, 0), vertex(2900, 2000, 0, 0),
                                    vertex(2000, 2900, 0, 0));
    // The same size of triangle on the other side: its largest coordinate is -10, so it ends
    // before the target's first row and column.
    pass.shader->drawCoordTriangles(vertex(-900, -900, 0, 0), vertex(-10, -900, 0, 0),
                                    vertex(-900, -10, 0, 0));
    EXPECT_EQ(pass.shader->bandThreadsStarted(), 0);
    for (uint32_t v : wordsOf(*pass.target.ptr, 700, 700))
        ASSERT_EQ(v, 0u);
}

TEST(PolygonShader, LargeTrianglesAreSplitIntoBands) {
    tiledtest::UnitSource units;
    HeldRef<CountingFilter> counter(new CountingFilter);
    TiledPass pass(700, 700, counter.ptr, true, 2);
    // Four tiles as the walk counts them (tile coordinates 0..1 both ways):
    // drawn here.
    pass.shader->drawCoordTriangles(vertex(1, 1, 0, 0), vertex(128, 1, 0, 0), vertex(1, 128, 0, 0));
    // The count is read after each draw. It has to be still zero here and after the next triangle,
    // so that the rise at the end can only come from the third one.
    EXPECT_EQ(pass.shader->bandThreadsStarted(), 0);
    // Six tiles, but too few pixels to be worth waking helpers for.
    pass.shader->drawCoordTriangles(vertex(1, 200, 0, 0), vertex(690, 200, 0, 0),
                                    vertex(1, 260, 0, 0));
    // The areas are about 8,000 pixels for the first triangle, 20,700 for this one (689 x 60 / 2)
    // and 237,000 for the next (689 x 689 / 2). This one spans the full width like the next, so
    // the pixel count is what tells them apart.
    EXPECT_EQ(pass.shader->bandThreadsStarted(), 0);
    // Five or more tiles and enough pixels: split.
    pass.shader->drawCoordTriangles(vertex(1, 1, 0, 0), vertex(690, 1, 0, 0),
                                    vertex(1, 690, 0, 0));
    EXPECT_GT(pass.shader->bandThreadsStarted(), 0);
}

TEST(PolygonShader, AThreadHeldToOneProcessorStartsNoBandThreads) {
    // Helpers sharing the one processor the drawing may use only take turns
    // with it: the large triangle that is split on a free machine is drawn
    // by the caller alone.
    tiledtest::UnitSource units;
    // A failed ASSERT inside the lambda leaves only the lambda. The value then stays -1 and the
    // check after the join fails too, instead of passing on a zero that was never measured.
    int64_t started = -1;
    // The affinity call with id 0 changes the calling thread alone, so the restriction is put on a
    // thread of its own and ends with it; the tests that follow keep their processors.
    std::thread held([&] {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
        int first = 0;
        // Takes the lowest processor the thread is allowed to use instead of assuming number 0,
        // which may be excluded: with processors 2 and 3 allowed, first becomes 2. The loop ends
        // because a successful query returns at least one set bit.
        while (!CPU_ISSET(first, &mask))
            ++first;
        CPU_ZERO(&mask);
        CPU_SET(first, &mask);
        ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
        HeldRef<CountingFilter> counter(new CountingFilter);
        // The processor count passed is 0, not the fixed 2 or 4 of the other threaded tests, so
        // the limit under test is the affinity mask set just above.
        TiledPass pass(700, 700, counter.ptr, true, 0);
        pass.shader->drawCoordTriangles(vertex(1, 1, 0, 0), vertex(690, 1, 0, 0),
                                        vertex(1, 690, 0, 0));
        started = pass.shader->bandThreadsStarted();
    });
    // The join has to come before the read of started, which the other thread writes without a
    // lock.
    held.join();
    EXPECT_EQ(started, 0);
}

TEST(PolygonShader, BandedOutputEqualsUnbanded) {
    tiledtest::UnitSource units;
    const int32_t w = 600, h = 520;
    const auto bytes = tiledtest::randomBytes(size_t(w) * h * 4, 11);
    std::vector<uint32_t> results[2];
    // Both runs use the same source bytes and filter settings but new images and a new shader, so
    // threading is the only thing that differs.
    for (int banded = 0; banded < 2; ++banded) {
        HeldRef<ResampleFilter> filter(makeResampleFilter(2, 1));
        filter->unref(); // the holder keeps the one reference
        HeldRef<ilKTTiledImage> source(new ilKTTiledImage(w, h, 1, 4, bytes.data()));
        HeldRef<ilKTTiledImage> target(new ilKTTiledImage(w, h, 1, 4, PixelValue()));
        HeldRef<PolygonShader> shader(new PolygonShader);
        ASSERT_TRUE(shader->setImages(source.ptr, ImageBox(0, 0, 0, w, h, 1), target.ptr,
                                      ImageBox(0, 0, 0, w, h, 1)));
        shader->setThreaded(banded == 1);
        shader->setProcessorCount(4);
        shader->setTarget(0, 0, false, filter.ptr);
        // A turned, zoomed quad over most of the target.
        const double c = std::cos(0.5), s = std::sin(0.5);
        // Turns by 0.5 radians and scales by 0.9 about the target's centre (300, 260), which maps
        // to itself. Source corner (0, 0) lands near (175, -75), above the target, so the
        // comparison also covers edges that are cut off by the target's border.
        auto at = [&](double u, double v) {
            return vertex(300 + (u - 300) * c * 0.9 - (v - 260) * s * 0.9,
                          260 + (u - 300) * s * 0.9 + (v - 260) * c * 0.9, u, v);
        };
        shader->drawCoordTriangles(at(0, 0), at(w, 0), at(w, h));
        shader->drawCoordTriangles(at(w, h), at(0, h), at(0, 0));
        // Without this check the test could pass by comparing two unbanded pictures.
        if (banded == 1) {
            EXPECT_GT(shader->bandThreadsStarted(), 0);
        }
        shader->finish();
        results[banded] = wordsOf(*target.ptr, w, h);
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(PolygonShader, BandSplit) {
    struct Case {
        int32_t n, first, last;
        // The expected first and last row of each band, both inclusive.
        std::vector<std::pair<int32_t, int32_t>> bands;
    };
    // Bands get no larger as the rows run out: ten rows for n = 2 give bands of 5, 3 and 2 rows,
    // and for n = 4 bands of 3, 2, 2, 2 and 1. With n = 1 there is a single band, and a range
    // whose last row lies before its first gives none.
    const Case cases[] = {
        {1, 0, 9, {{0, 9}}},
        {2, 0, 9, {{0, 4}, {5, 7}, {8, 9}}},
        {4, 0, 9, {{0, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 9}}},
        {4, 3, 3, {{3, 3}}},
        {2, 2, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "N " << c.n << " rows " << c.first << ".." << c.last);
        const std::vector<ShaderBand> bands = splitIntoBands(c.n, c.first, c.last);
        // The sizes must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(bands.size(), c.bands.size());
        for (size_t i = 0; i < bands.size(); ++i) {
            EXPECT_EQ(bands[i].firstRow, c.bands[i].first);
            EXPECT_EQ(bands[i].lastRow, c.bands[i].second);
        }
    }
    // Every row in exactly one band, never more than 2N bands.
    for (int32_t n = 1; n <= 8; ++n)
        for (int32_t rows = 1; rows <= 40; ++rows) {
            const std::vector<ShaderBand> bands = splitIntoBands(n, 0, rows - 1);
            ASSERT_LE(int32_t(bands.size()), 2 * n);
            // Holds the first row no band has covered yet. A gap or an overlap makes the next band
            // start elsewhere, and rows left over at the end show up as next being smaller than
            // rows.
            int32_t next = 0;
            for (const ShaderBand& b : bands) {
                ASSERT_EQ(b.firstRow, next);
                next = b.lastRow + 1;
            }
            ASSERT_EQ(next, rows);
        }
}

TEST(PolygonShader, SortCrossings) {
    float v[] = {5, 1, 4, 1};
    sortCrossings(v, 4);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1, 1, 4, 5}));
    std::mt19937 rng(2);
    // Size 0 checks that an empty list is accepted; its data pointer may be null. The generator
    // has a fixed seed, so a failure at one size comes back with the same values.
    for (int32_t n : {0, 1, 2, 7, 16, 17, 100}) {
        std::vector<float> values{};
        values.resize(size_t(n));
        for (float& f : values)
            f = float(rng() % 1000) / 7.0f;
        std::vector<float> expected = values;
        std::sort(expected.begin(), expected.end());
        sortCrossings(values.data(), n);
        EXPECT_EQ(values, expected) << n;
    }
}

TEST(PolygonShader, NormalizedSourcePositions) {
    tiledtest::UnitSource units;
    HeldRef<ilKTTiledImage> source(new ilKTTiledImage(200, 100, 1, 4, PixelValue()));
    HeldRef<ilKTTiledImage> target(new ilKTTiledImage(20, 20, 1, 4, PixelValue()));
    HeldRef<PositionFilter> filter(new PositionFilter);
    HeldRef<PolygonShader> shader(new PolygonShader);
    ASSERT_TRUE(shader->setImages(source.ptr, ImageBox(10, 20, 0, 100, 50, 1), target.ptr,
                                  ImageBox(0, 0, 0, 20, 20, 1)));
    // The third argument makes u and v fractions of the source box, measured from the box's own
    // origin and not from that of the image.
    shader->setTarget(0, 0, true, filter.ptr);
    // All three corners carry the same source position, so interpolation cannot change it and
    // every covered pixel gets one value. With the box at (10, 20) and 100 x 50 in size, (1, 1)
    // becomes u = 10 + 100 = 110 and v = 20 + 50 = 70.
    shader->drawCoordTriangles(vertex(0, 0, 1, 1), vertex(20, 0, 1, 1), vertex(0, 20, 1, 1));
    shader->finish();
    EXPECT_EQ(wordsOf(*target.ptr, 20, 20)[0], 110u | 70u << 16);
}

TEST(PolygonShader, OneAndFourBytePixels) {
    tiledtest::UnitSource units;
    const int32_t w = 150, h = 140;
    const auto grey = tiledtest::randomBytes(size_t(w) * h, 4);
    std::vector<uint8_t> wide(grey.size() * 4);
    // Each grey byte is repeated in all four channels, so any one channel of the wide picture can
    // stand for the grey one.
    for (size_t i = 0; i < grey.size(); ++i)
        for (int c = 0; c < 4; ++c)
            wide[i * 4 + c] = grey[i];
    std::vector<uint8_t> results[2];
    for (int32_t bpp : {1, 4}) {
        HeldRef<ilKTTiledImage> source(
            new ilKTTiledImage(w, h, 1, bpp, bpp == 1 ? grey.data() : wide.data()));
        // Four zero bytes are enough for the fill value of either pixel size.
        uint32_t zero = 0;
        HeldRef<ilKTTiledImage> target(
            new ilKTTiledImage(w, h, 1, bpp, PixelValue(DataType::UChar, bpp, &zero)));
        // Nearest: the same pixel either way (the bilinear blends of the
        // two sizes round differently).
        HeldRef<ResampleFilter> filter(makeResampleFilter(0, 1));
        filter->unref();
        HeldRef<PolygonShader> shader(new PolygonShader);
        ASSERT_TRUE(shader->setImages(source.ptr, ImageBox(0, 0, 0, w, h, 1), target.ptr,
                                      ImageBox(0, 0, 0, w, h, 1)));
        EXPECT_EQ(shader->bytesPerPixel(), bpp);
        shader->setTarget(0, 0, false, filter.ptr);
        shader->drawCoordTriangles(vertex(3, 2, 10.3, 4.2), vertex(140, 9, 120.7, 20),
                                   vertex(20, 135, 15, 130.1));
        shader->finish();
        std::vector<uint8_t> out(size_t(w) * h * bpp);
        ASSERT_EQ(target->readRegion(0, 0, 0, w, h, 1, out.data(), 0, 0, 0, w, h, 1, nullptr), 0);
        // Keeps the first channel of each wide pixel, packing it into the front of the same
        // vector. Going upwards works in place, because the byte read at i * 4 never lies before
        // the one written at i.
        if (bpp == 4)
            for (size_t i = 0; i < out.size() / 4; ++i)
                out[i] = out[i * 4];
        out.resize(size_t(w) * h);
        results[bpp == 4] = out;
    }
    EXPECT_EQ(results[0], results[1]);
    // Two blank pictures would also be equal, so at least one pixel must have been drawn.
    EXPECT_NE(std::count(results[0].begin(), results[0].end(), 0), long(w) * h);
}

TEST(PolygonShader, MemoryImagesBindTheSource) {
    // Source 20 wide, target 12 wide: each side keeps its own row length.
    std::vector<uint32_t> src(20 * 10), dst(12 * 8, 7u);
    // The multiplier is odd, so the products stay distinct modulo 2^32 and a pixel taken from the
    // wrong place cannot match by chance.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint32_t(i) * 2654435761u;
    HeldRef<ilDKMemoryImg> source(new ilDKMemoryImg(src.data(), ilSize(20, 10, 1, 4),
                                                    DataType::UChar, DimensionOrder::Interleaved));
    HeldRef<ilDKMemoryImg> target(new ilDKMemoryImg(dst.data(), ilSize(12, 8, 1, 4),
                                                    DataType::UChar, DimensionOrder::Interleaved));
    HeldRef<ResampleFilter> nearest(makeResampleFilter(0, 0));
    nearest->unref();
    HeldRef<PolygonShader> shader(new PolygonShader);
    ASSERT_TRUE(shader->setImages(source.ptr, ImageBox(0, 0, 0, 20, 10, 1), target.ptr,
                                  ImageBox(0, 0, 0, 12, 8, 1)));
    EXPECT_FALSE(shader->isTiled());
    shader->setTarget(0, 0, false, nearest.ptr);
    // Identity from source (3, 1) on: target pixel (x, y) = source (x + 3, y + 1).
    shader->drawCoordTriangles(vertex(0, 0, 3, 1), vertex(12, 0, 15, 1), vertex(12, 8, 15, 9));
    shader->drawCoordTriangles(vertex(12, 8, 15, 9), vertex(0, 8, 3, 9), vertex(0, 0, 3, 1));
    shader->finish();
    // The two row lengths appear in the indices: target pixel (0, 0) is compared with src[1 * 20 +
    // 3], which is src[23]. Mixing up 12 and 20 would still fit the first row but fail from the
    // second on.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 12; ++x)
            ASSERT_EQ(dst[size_t(y) * 12 + x], src[size_t(y + 1) * 20 + x + 3]) << x << "," << y;
    // A tiled source with a memory target is refused.
    tiledtest::UnitSource units;
    HeldRef<ilKTTiledImage> tiled(new ilKTTiledImage(4, 4, 1, 4, PixelValue()));
    EXPECT_FALSE(shader->setImages(tiled.ptr, ImageBox(0, 0, 0, 4, 4, 1), target.ptr,
                                   ImageBox(0, 0, 0, 4, 4, 1)));
}

TEST(PolygonShader, OffsetsStayInsideTheirTiles) {
    tiledtest::UnitSource units;
    HeldRef<CountingFilter> counter(new CountingFilter);
    HeldRef<ilKTTiledImage> source(new ilKTTiledImage(256, 256, 1, 4, PixelValue()));
    HeldRef<ilKTTiledImage> target(new ilKTTiledImage(256, 256, 1, 4, PixelValue()));
    HeldRef<PolygonShader> shader(new PolygonShader);
    for (const auto& offset : {std::pair{-40, 17}, std::pair{200, -300}, std::pair{5, 5}}) {
        // The same shader is bound again for each offset, after the finish that ended the previous
        // round, so clips left from an earlier offset would show up here.
        ASSERT_TRUE(shader->setImages(source.ptr, ImageBox(0, 0, 0, 256, 256, 1), target.ptr,
                                      ImageBox(0, 0, 0, 256, 256, 1)));
        shader->setTarget(offset.first, offset.second, false, counter.ptr);
        // Each clip's box must lie within the tile that starts at its origin, rowLength pixels
        // wide and 128 rows high. At 4 bytes a pixel, 128 x 128 pixels come to 65,536 bytes, the
        // whole of a unit.
        for (const TileClip& clip : shader->clips()) {
            EXPECT_GE(clip.box.x, clip.originX);
            EXPECT_LE(clip.box.x + clip.box.nx, clip.originX + clip.rowLength);
            EXPECT_GE(clip.box.y, clip.originY);
            EXPECT_LE(clip.box.y + clip.box.ny, clip.originY + 128);
        }
        // Writes past a tile would land outside its 64 KB unit.
        shader->drawTriangles(quadTriangles(-10, -10, 270, 270));
        shader->finish();
    }
}

TEST(PolygonShader, BufferTargetEqualsATiledTarget) {
    // Drawing into a caller's buffer must give every pixel the value a tiled
    // target of the buffer's size gets, and leave uncovered pixels alone.
    tiledtest::UnitSource units;
    const int32_t sw = 700, sh = 530;
    const auto bytes = tiledtest::randomBytes(size_t(sw) * sh * 4, 3);
    struct Case {
        double zoom;
        int32_t filter;
        bool threaded;
    };
    for (const Case& c : {Case{0.5, 1, false}, Case{0.7, 1, true}, Case{1.3, 1, false},
                          Case{2.0, 1, true}, Case{2.0, 2, false}, Case{0.77, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " filter " << c.filter);
        const int32_t w = int32_t(sw * c.zoom) + 3, h = int32_t(sh * c.zoom) + 5;
        // A rectangle of the source, placed zoomed with an offset, leaving
        // a border of the target uncovered.
        const double u0 = 7.0, v0 = 11.0, u1 = sw - 9.0, v1 = sh - 4.0;
        // Maps source (7, 11) to target (1, 2), so the first row and column stay uncovered. At
        // zoom 0.5 the target is 353 x 270 and the far corner (691, 526) lands at (343, 259.5),
        // which leaves a border on the other two sides as well.
        auto at = [&](double u, double v) {
            return vertex((u - u0) * c.zoom + 1.0, (v - v0) * c.zoom + 2.0, u, v);
        };
        TexTriangleList triangles;
        triangles.pushBack({{at(u0, v0), at(u1, v0), at(u1, v1)}});
        triangles.pushBack({{at(u1, v1), at(u0, v1), at(u0, v0)}});
        std::vector<uint32_t> before(size_t(w) * h);
        // Both kinds of target start from this same varied pattern, so a stray write to an
        // uncovered pixel shows up in the comparison.
        for (size_t i = 0; i < before.size(); ++i)
            before[i] = uint32_t(i * 2654435761u);
        // The source's 128 x 128 pages, as a smart image's pinned pages give
        // them to the shader: the same pixels read in place.
        const int32_t across = (sw + 127) / 128, down = (sh + 127) / 128;
        // 700 x 530 pixels need 6 x 5 pages, and the last column and row of pages are only partly
        // covered by the source. These vectors own the bytes; the pointer list made from them is
        // valid only while they live.
        const std::vector<std::vector<uint8_t>> pageBytes =
            tiledtest::pagesOf({0, 0, sw, sh}, 0, 0, across, down, [&](int32_t x, int32_t y) {
                return &bytes[(size_t(y) * size_t(sw) + size_t(x)) * 4];
            });
        std::vector<const uint8_t*> pages;
        for (const std::vector<uint8_t>& page : pageBytes)
            pages.push_back(page.data());
        std::vector<uint32_t> results[3];
        // Run 0 goes from tiles to tiles and is the reference, run 1 goes from tiles to the
        // caller's buffer, and run 2 reads the pages in place and writes to the buffer.
        for (int buffer = 0; buffer < 3; ++buffer) {
            HeldRef<ResampleFilter> filter(makeResampleFilter(c.filter, 0));
            filter->unref();
            HeldRef<ilKTTiledImage> source(new ilKTTiledImage(sw, sh, 1, 4, bytes.data()));
            HeldRef<ilKTTiledImage> target(new ilKTTiledImage(w, h, 1, 4, before.data()));
            HeldRef<PolygonShader> shader(new PolygonShader);
            std::vector<uint32_t> out = before;
            const ImageBox sourceBox(0, 0, 0, sw, sh, 1);
            if (buffer == 2)
                ASSERT_TRUE(shader->setSourceToBuffer(
                    ResampleSource::pages(pages.data(), across, 0, 0, 4), sourceBox,
                    reinterpret_cast<uint8_t*>(out.data()), w, h));
            else if (buffer == 1)
                ASSERT_TRUE(shader->setImagesToBuffer(source.ptr, sourceBox,
                                                      reinterpret_cast<uint8_t*>(out.data()), w, h));
            else
                ASSERT_TRUE(shader->setImages(source.ptr, sourceBox, target.ptr,
                                              ImageBox(0, 0, 0, w, h, 1)));
            shader->setThreaded(c.threaded);
            shader->setProcessorCount(4);
            shader->setTarget(0, 0, false, filter.ptr);
            shader->drawTriangles(triangles);
            shader->finish();
            results[buffer] = buffer ? out : wordsOf(*target.ptr, w, h);
        }
        ASSERT_EQ(results[0], results[1]);
        ASSERT_EQ(results[0], results[2]) << "read in place from pages";
        EXPECT_EQ(results[1][0], before[0]) << "an uncovered pixel was written";
        EXPECT_NE(results[1][size_t(h / 2) * w + size_t(w / 2)], before[size_t(h / 2) * w + size_t(w / 2)]);
    }
}

TEST(PolygonShader, PairIntoAnOffsetBufferEqualsTrianglesOneByOne) {
    // A rectangle's two triangles drawn together into a caller's buffer that
    // is offset on the tile grid give the pixels of drawing them one by one,
    // also where a tile row lies wholly outside the buffer's rows.
    const int32_t size = 768;
    const auto bytes = tiledtest::randomBytes(size_t(size) * size * 4, 9);
    struct Case {
        int32_t x, y;
        bool threaded;
    };
    for (const Case& c : {Case{0, 200, false}, Case{0, 200, true}, Case{-40, 17, false},
                          Case{-40, 17, true}}) {
        SCOPED_TRACE(testing::Message() << "offset " << c.x << "," << c.y << " threaded "
                                        << c.threaded);
        const TexTriangleList triangles = quadTriangles(0, 0, size, size);
        std::vector<uint32_t> results[2];
        for (int together = 0; together < 2; ++together) {
            HeldRef<ResampleFilter> filter(makeResampleFilter(1, 0));
            filter->unref();
            std::vector<uint32_t> out(size_t(size) * size, 7u);
            HeldRef<PolygonShader> shader(new PolygonShader);
            // The source is plain memory with rows of 768 x 4 = 3072 bytes, so no tiled image
            // takes part in this test.
            ASSERT_TRUE(shader->setSourceToBuffer(
                ResampleSource::memory(bytes.data(), size * 4, 4), ImageBox(0, 0, 0, size, size, 1),
                reinterpret_cast<uint8_t*>(out.data()), size, size));
            shader->setThreaded(c.threaded);
            shader->setProcessorCount(4);
            shader->setTarget(c.x, c.y, false, filter.ptr);
            if (together)
                shader->drawTriangles(triangles);
            else
                for (const TexTriangle& t : triangles)
                    shader->drawCoordTriangles(t.v[0], t.v[1], t.v[2]);
            shader->finish();
            results[together] = out;
        }
        ASSERT_EQ(results[0], results[1]);
        // Some pixels must have lost the starting value 7, or the equality above would hold for
        // two untouched buffers.
        EXPECT_NE(std::count(results[1].begin(), results[1].end(), 7u), long(size) * size);
    }
}

// A large target's fresh tiles are made on the threaded-task queue's workers
// when it has any: the drawn picture, and the target's fill around the
// triangle, are the same as when the calling thread makes them all.
TEST(PolygonShader, TargetTilesMadeOnWorkersHoldTheSamePicture) {
    tiledtest::UnitSource units;
    const int32_t w = 1030, h = 700; // 9 x 6 tiles, the last ones partial
    const auto bytes = tiledtest::randomBytes(size_t(w) * h * 4, 5);
    const uint32_t fill = 0x11223344u;
    std::vector<uint32_t> results[2];
    for (int workers = 0; workers < 2; ++workers) {
        ktUtil::WorkerTaskQueue queue(ktUtil::ThreadPool::instance());
        // The queue is built in both rounds but installed only in the second, so the first gives
        // the picture made without workers.
        if (workers == 1)
            ktUtil::ThreadedTaskQueue::install(&queue);
        HeldRef<ResampleFilter> filter(makeResampleFilter(1, 0));
        filter->unref();
        HeldRef<ilKTTiledImage> source(new ilKTTiledImage(w, h, 1, 4, bytes.data()));
        HeldRef<ilKTTiledImage> target(
            new ilKTTiledImage(w, h, 1, 4, PixelValue(DataType::UChar, 4, &fill)));
        HeldRef<PolygonShader> shader(new PolygonShader);
        ASSERT_TRUE(shader->setImages(source.ptr, ImageBox(0, 0, 0, w, h, 1), target.ptr,
                                      ImageBox(0, 0, 0, w, h, 1)));
        // Bands stay off in both rounds, which leaves the installed queue as the only difference
        // between them.
        shader->setThreaded(false);
        shader->setTarget(0, 0, false, filter.ptr);
        shader->drawCoordTriangles(vertex(100, 50, 0, 0), vertex(900, 120, w, 0),
                                   vertex(400, 650, w, h));
        shader->finish();
        // The queue is local to this round, so it is taken out before it is destroyed; otherwise
        // the installed pointer would outlive it.
        ktUtil::ThreadedTaskQueue::install(nullptr);
        results[workers] = wordsOf(*target.ptr, w, h);
    }
    EXPECT_EQ(results[0], results[1]);
    // Corners far from the triangle keep the fill.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{w - 3, 2}, std::pair{2, h - 3},
                               std::pair{w - 3, h - 3}})
        EXPECT_EQ(results[1][size_t(y) * w + x], fill) << x << ", " << y;
    // Pixel (450, 200) lies well inside: on row 200 the triangle runs from about x = 175 to x =
    // 825.
    EXPECT_NE(results[1][size_t(200) * w + 450], fill) << "the triangle is drawn";
}
