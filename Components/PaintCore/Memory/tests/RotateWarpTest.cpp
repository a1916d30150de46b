/*
 * Checks rotated drawing and the warping of an image onto a quadrilateral. Rotation tests ask the
 * image for its transformed bounds first, size the buffer from them and then look at which pixels
 * were written and which got the fill. Warp solvers turn an output point into coordinates of the
 * unit square, which the warp kernels scale to source pixels. The solvers are tested alone on
 * known corners and degenerate shapes, and then through warpQuad with small images whose pixels
 * encode their own position.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/QuadSolver.h"
#include "Components/PaintCore/Memory/RenderKernels.h"
#include "Components/PaintCore/Memory/WarpKernels.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/Memory/tests/RenderTestSupport.h"

using rendertest::Held;
using rendertest::makeImage;

namespace {

void expectMaps(const QuadSolver& solver, float x, float y, float p, float q) {
    // map overwrites its arguments, so copies go in and the failure messages can still name the
    // original point.
    float u = x, v = y;
    ASSERT_TRUE(solver.map(u, v)) << x << "," << y;
    EXPECT_NEAR(u, p, 1e-4) << x << "," << y;
    EXPECT_NEAR(v, q, 1e-4) << x << "," << y;
}

} // namespace

TEST(ilDKMemoryImgRotate, BlockHasTheTransformedBoundsSize) {
    Held img(makeImage(30, 20, 4,
                       [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x + 64 * y); }));
    // The top byte of the source pixels is 0xFF and that of the sentinel 0xDE, so neither an
    // opaque source pixel nor the zero fill can pass for an untouched pixel.
    const uint32_t sentinel = 0xDEADBEEFu;
    for (float angle : {30.0f, 90.0f, 200.0f}) {
        for (int filter : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "angle " << angle << ", filter " << filter);
            img->setRotZoom(1.5f, 1.5f, angle, 3.0f, 4.0f);
            img->setMinFilter(filter);
            img->setMagFilter(filter);
            int32_t w = 0, h = 0, left = 0, top = 0;
            img->getTransformedBounds(0, 0, 30, 20, &w, &h, &left, &top);
            // The extra three columns and two rows catch a block drawn larger than its reported
            // bounds.
            const int32_t bufW = w + 3, bufH = h + 2;
            std::vector<uint32_t> out(size_t(bufW) * bufH, sentinel);
            ASSERT_EQ(img->resampleRect(0, 0, 30, 20, out.data(), 0, 0, bufW, bufH), 0);
            for (int32_t y = 0; y < bufH; ++y)
                for (int32_t x = 0; x < bufW; ++x) {
                    // The test runs both ways: each pixel of the bounds must be written, including
                    // corners outside the turned picture, and none beyond them may be.
                    const bool inBlock = x < w && y < h;
                    ASSERT_EQ(out[size_t(y) * bufW + x] != sentinel, inBlock) << x << "," << y;
                }
        }
    }
}

TEST(ilDKMemoryImgRotate, QuarterTurnBoundsMayGrowByOne) {
    // The bounds follow from the rectangle and the transform alone, so an image without size or
    // pixels will do.
    ilDKMemoryImg img;
    img.setRotZoom(1.0f, 1.0f, 90.0f, 0, 0);
    int32_t w = 0, h = 0, left = 0, top = 0;
    img.getTransformedBounds(0, 0, 100, 50, &w, &h, &left, &top);
    // The cosine of 90 degrees is not exactly 0 in floating point, so a tiny excess over 50 or 100
    // can round up to one more pixel. What matters below is that the inverse corners arrive at the
    // same size.
    EXPECT_TRUE(w == 50 || w == 51) << w;
    EXPECT_TRUE(h == 100 || h == 101) << h;
    const RenderSource src = [] {
        RenderSource s;
        s.width = 100;
        s.height = 50;
        s.angle = 90.0f;
        return s;
    }();
    const InverseCorners c = inverseQuadCorners(src, 0, 0, 100, 50);
    EXPECT_EQ(c.outW, w);
    EXPECT_EQ(c.outH, h);
}

TEST(ilDKMemoryImgRotate, OutsideTheImageIsTheFill) {
    Held img(makeImage(6, 6, 4, [](int32_t, int32_t) { return 0xFF112233u; }));
    img->setRotZoom(1.0f, 1.0f, 45.0f, 0, 0);
    img->setMinFilter(0);
    int32_t w = 0, h = 0, l = 0, t = 0;
    img->getTransformedBounds(0, 0, 6, 6, &w, &h, &l, &t);
    // The prefill of 7 differs from the fill, so a 0 in a corner proves that the corner was
    // written and not just left out.
    std::vector<uint32_t> out(size_t(w) * h, 7);
    ASSERT_EQ(img->resampleRect(0, 0, 6, 6, out.data(), 0, 0, w, h), 0);
    // The corners of a block turned by 45 degrees lie outside the picture.
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[size_t(w) * h - 1], 0u);
    EXPECT_EQ(out[size_t(h / 2) * w + w / 2], 0xFF112233u);
}

TEST(QuadSolver, CornersMapToTheUnitSquare) {
    // The corners run down the left edge first: top left, bottom left, bottom right, top right.
    // The unit square coordinates expected below follow the same order.
    const ktQuad rect(10, 20, 10, 70, 110, 70, 110, 20);
    const ktQuad general(5, 3, 12, 60, 95, 80, 70, 10);
    for (const ktQuad* q : {&rect, &general}) {
        const CornerWarpSolver corner(100, 50, 1, 1, *q);
        const PerspectiveWarpSolver perspective(100, 50, 1, 1, *q);
        for (const QuadSolver* s : {static_cast<const QuadSolver*>(&corner),
                                    static_cast<const QuadSolver*>(&perspective)}) {
            SCOPED_TRACE(q == &rect ? "rectangle" : "general quad");
            expectMaps(*s, q->p[0].x, q->p[0].y, 0, 0);
            expectMaps(*s, q->p[1].x, q->p[1].y, 0, 1);
            expectMaps(*s, q->p[2].x, q->p[2].y, 1, 1);
            expectMaps(*s, q->p[3].x, q->p[3].y, 1, 0);
        }
    }
    const CornerWarpSolver corner(100, 50, 1, 1, rect);
    // On a rectangle the mapping is linear: (60 - 10) / 100 and (45 - 20) / 50 are both 0.5.
    expectMaps(corner, 60, 45, 0.5f, 0.5f);
}

TEST(QuadSolver, CornerModelWithoutSolutionLeavesThePoint) {
    // A bow-tie quad has points with no real solution.
    const ktQuad bowTie(0, 0, 10, 10, 0, 10, 10, 0);
    const CornerWarpSolver solver(1, 1, 1, 1, bowTie);
    // Counting the misses makes sure that the checks inside the branch ran at all. A solver that
    // always succeeded would otherwise pass unnoticed.
    int misses = 0;
    for (float x = -20; x <= 30; x += 2.5f)
        for (float y = -20; y <= 30; y += 2.5f) {
            float u = x, v = y;
            if (!solver.map(u, v)) {
                ++misses;
                // Exact equality is meant here: on failure the point must come back untouched, not
                // merely close.
                EXPECT_EQ(u, x);
                EXPECT_EQ(v, y);
            }
        }
    EXPECT_GT(misses, 0);
}

TEST(QuadSolver, PerspectiveModelHoldsItsDenominator) {
    // Strong perspective: the line where the projective denominator
    // vanishes crosses the plane.
    const ktQuad q(0, 0, 0, 10, 100, 60, 100, -50);
    const PerspectiveWarpSolver solver(10, 10, 1, 1, q);
    // A point of that line: m2 x + m5 y + m8 = 0.
    ASSERT_TRUE(solver.m[2] != 0.0f || solver.m[5] != 0.0f);
    // The point is taken on an axis: y = 0 and x = -m8 / m2, or, if m2 is 0, x = 0 and y = -m8 /
    // m5. The assertion above rules out a division by zero in either case.
    float u = solver.m[2] != 0.0f ? -solver.m[8] / solver.m[2] : 0.0f;
    float v = solver.m[2] != 0.0f ? 0.0f : -solver.m[8] / solver.m[5];
    ASSERT_TRUE(solver.map(u, v));
    EXPECT_TRUE(std::isfinite(u) && std::isfinite(v));
    // 11 marks a coordinate that has no usable value. It lies outside the accepted range of -5 to
    // 10, so it cannot be confused with a result.
    EXPECT_TRUE(u == 11.0f || v == 11.0f) << u << ", " << v;
    for (float x = -400; x <= 400; x += 7.0f) {
        for (float y = -400; y <= 400; y += 7.0f) {
            float a = x, b = y;
            ASSERT_TRUE(solver.map(a, b));
            EXPECT_TRUE((a >= -5.0f && a <= 10.0f) || a == 11.0f) << a;
            EXPECT_TRUE((b >= -5.0f && b <= 10.0f) || b == 11.0f) << b;
        }
    }
}

TEST(QuadSolver, WarpChoosesTheModelByShape) {
    const ktQuad rect(0, 0, 0, 10, 20, 10, 20, 0);
    const ktQuad general(0, 0, 2, 10, 20, 12, 18, 1);
    // The bool asks for perspective. A rectangle gets that model even without it, while a general
    // quad gets the corner model unless it is set.
    EXPECT_NE(dynamic_cast<PerspectiveWarpSolver*>(makeWarpSolver(rect, 4, 4, false, 1, 1).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CornerWarpSolver*>(makeWarpSolver(general, 4, 4, false, 1, 1).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<PerspectiveWarpSolver*>(makeWarpSolver(general, 4, 4, true, 1, 1).get()),
              nullptr);
}

TEST(ilDKMemoryImgWarp, RectangleOntoItselfCopiesAndExponentsCrowdTowardZero) {
    // Values start at 1 and a row step of 32 exceeds the width of 16, so each pixel is unique and
    // 0 means not drawn.
    Held img(makeImage(16, 8, 4, [](int32_t x, int32_t y) { return uint32_t(1 + x + 32 * y); }));
    img->setMinFilter(0);
    const ktQuad quad(0, 0, 0, 8, 16, 8, 16, 0);
    std::vector<uint32_t> out(16 * 8, 0);
    ASSERT_EQ(img->warpQuad(&quad, out.data(), 16, 8, false, 1.0, 1.0), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(out[size_t(y * 16 + x)], uint32_t(1 + x + 32 * y)) << x << "," << y;

    std::fill(out.begin(), out.end(), 0u);
    ASSERT_EQ(img->warpQuad(&quad, out.data(), 16, 8, false, 2.0, 1.0), 0);
    for (int x = 0; x < 16; ++x) {
        // The exponent acts on the unit coordinate before it is scaled to pixels. For x = 8, 0.5
        // squared is 0.25, times 16 is 4, so the output shows source column 4, whose value is 5.
        const float p = float(x) / 16.0f;
        const int sx = int(p * p * 16.0f + 0.5f);
        EXPECT_EQ(out[size_t(x)], uint32_t(1 + sx)) << x;
    }
}

TEST(ilDKMemoryImgWarp, LeavesUncoveredPixelsAndBadFiltersAlone) {
    Held img(makeImage(8, 8, 1, [](int32_t, int32_t) { return 200u; }));
    const ktQuad quad(4, 4, 4, 8, 8, 8, 8, 4);
    for (int filter : {0, 1, 2, 5}) {
        SCOPED_TRACE(filter);
        img->setMinFilter(filter);
        std::vector<uint8_t> out(12 * 12, 9);
        ASSERT_EQ(img->warpQuad(&quad, out.data(), 12, 12, false, 1.0, 1.0), 0);
        EXPECT_EQ(out[0], 9);
        EXPECT_EQ(out[11 * 12 + 11], 9);
        // Pixel (5, 5) lies inside the quad from (4, 4) to (8, 8). An unknown filter value draws
        // nothing there, yet the call still returns 0.
        EXPECT_EQ(out[5 * 12 + 5], filter == 5 ? 9 : 200);
    }
}

TEST(ilDKMemoryImgWarp, BilinearLastColumnBlendsAgainstZero) {
    RenderSource src;
    const std::vector<uint32_t> px = {0x10101010u, 0x80808080u, 0x10101010u, 0x80808080u};
    src.pixels = reinterpret_cast<const uint8_t*>(px.data());
    src.width = 2;
    src.height = 2;
    // Every output point maps to (0.75, 0) of the unit square: the source
    // point (1.5, 0) on the last column of a 2 x 2 image.
    struct Scaled : QuadSolver {
        Scaled() : QuadSolver(2, 2, 1, 1, ktQuad()) {}
        bool map(float& x, float& y) const override {
            x = 0.75f;
            y = 0.0f;
            return true;
        }
    };
    uint32_t out = 0;
    ASSERT_EQ(warpBilinear4(src, Scaled(), &out, 1, 1), 0);
    // Source x is 0.75 * 2 = 1.5, so the fraction 0.5 becomes int(127.5) = 127. The right
    // neighbour of the last column counts as 0; reading on in memory would pick up 0x10101010 from
    // the next row instead.
    const uint32_t fx = uint32_t(int(0.5f * 255.0f));
    EXPECT_EQ(out, bilinear4(0x80808080u, 0, 0x80808080u, 0, fx, 0));
}

TEST(ilDKMemoryImgRotate, OverBackgroundUsesTheStackColour) {
    Held img(makeImage(10, 10, 4,
                       [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x + 16 * y); }));
    img->setRotZoom(1.0f, 1.0f, 45.0f, 0, 0);
    int32_t w = 0, h = 0, l = 0, t = 0;
    img->getTransformedBounds(0, 0, 6, 6, &w, &h, &l, &t);
    std::vector<uint32_t> out(size_t(w) * h, 7);
    ASSERT_EQ(img->resampleRectOverBackground(0, 0, 6, 6, out.data(), 0, 0, w, h, false), 0);
    // The first pixel lies in a corner of the turned block, outside the picture, so it shows the
    // background and nothing else.
    EXPECT_EQ(out[0], 0u); // no current stack: 0

    // Static storage lets the lambda name the colour without a capture and keeps the returned
    // pointer valid for as long as the query is installed.
    static ktColor paper(1.0f, 0.5f, 0.0f, 1.0f);
    setBackgroundColorQuery([]() -> const ktColor* { return &paper; });
    ASSERT_EQ(img->resampleRectOverBackground(0, 0, 6, 6, out.data(), 0, 0, w, h, false), 0);
    // The query is shared state outside the image, so it is removed before the next checks and
    // tests.
    setBackgroundColorQuery(nullptr);
    EXPECT_EQ(out[0], paper.toRGBA32());

    // At zoom 1 and angle 0 the pixels come from the rectangle's position.
    img->setRotZoom(1.0f, 1.0f, 0.0f, 0, 0);
    img->angle = 0.0f;
    std::vector<uint32_t> flat(16, 7);
    RenderSource src;
    src.pixels = img.bytes();
    src.width = 10;
    src.height = 10;
    ASSERT_EQ(
        rotateOverBackground(src, 3, 2, 4, 4, RenderTarget{flat.data(), 0, 0, 4, 4}, false, 0xABu),
        0);
    // Inside, the samples are the image's own opaque pixels.
    EXPECT_NE(flat[5], 0xABu);
    // The background 0xAB has a top byte of 0, so 0xFF there can only come from the image.
    EXPECT_EQ(flat[5] & 0xFF000000u, 0xFF000000u);
}
