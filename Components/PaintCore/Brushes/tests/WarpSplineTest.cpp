#include "Components/PaintCore/Brushes/WarpSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Components/PaintCore/Brushes/Shape.h"
#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Brushes/ShapeWarpRenderer.h"
#include "Components/PaintCore/Brushes/tests/ShapeTestSupport.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"

namespace {

/// A lattice of 12 x 12 nodes at spacing 10 from the origin (-20, -20),
/// fitted to the pairs.
std::unique_ptr<WarpSpline> lattice(const std::vector<float>& p, const std::vector<float>& q) {
    return std::make_unique<WarpSpline>(10.0f, 12, 12, -20.0f, -20.0f, q.data(), p.data(),
                                        int32_t(p.size() / 2));
}

/// A 4-channel memory image whose pixel (x, y) has distinct bytes.
ilDKMemoryImg* patterned(int32_t w, int32_t h) {
    return makeImage(w, h, 4, [](int x, int y, int k) { return (x * 7 + y * 13 + k * 61) & 0xff; });
}

uint32_t pixelOf(ilImage* image, int32_t x, int32_t y) {
    const auto* words =
        static_cast<const uint32_t*>(static_cast<ilDKMemoryImg*>(image)->getBuffer());
    return words[size_t(y) * size_t(image->sizeX) + size_t(x)];
}

int32_t channelDistance(uint32_t a, uint32_t b) {
    int32_t worst = 0;
    for (int k = 0; k < 4; ++k)
        worst = std::max(worst,
                         std::abs(int32_t((a >> (8 * k)) & 0xff) - int32_t((b >> (8 * k)) & 0xff)));
    return worst;
}

} // namespace

TEST(WarpSpline, WeightsSumToOne) {
    for (float t : {0.0f, 0.25f, 0.5f, 0.999f}) {
        SCOPED_TRACE(t);
        float w[4];
        WarpSpline::weights(t, w);
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-6f);
    }
    float w[4];
    WarpSpline::weights(0.0f, w);
    EXPECT_NEAR(w[0], 1.0f / 6, 1e-6f);
    EXPECT_NEAR(w[1], 4.0f / 6, 1e-6f);
    EXPECT_NEAR(w[3], 0.0f, 1e-7f);
}

TEST(WarpSpline, SpacingFollowsDensityAndCanvasWithAFloorOfFive) {
    EXPECT_FLOAT_EQ(ShapeWarpRenderer::latticeSpacing(40, 2000, 1000), 200.0f);
    EXPECT_FLOAT_EQ(ShapeWarpRenderer::latticeSpacing(40, 1000, 2000), 200.0f);
    EXPECT_FLOAT_EQ(ShapeWarpRenderer::latticeSpacing(40, 100, 100), 10.0f);
    EXPECT_EQ(ShapeWarpRenderer::latticeSpacing(40, 40, 40), 5.0f);
    EXPECT_EQ(ShapeWarpRenderer::latticeSpacing(40, 30, 10), 5.0f);
}

TEST(WarpSpline, PairsInTheOuterRingDoNotCount) {
    // Cells run from 0 to 10; only 1..9 have all 4 x 4 nodes. Points in
    // cell 0 (x < -10) and beyond cell 9 (x >= 80) are ignored.
    for (float x : {-15.0f, 85.0f, 95.0f}) {
        SCOPED_TRACE(x);
        auto spline = lattice({x, 30}, {x + 5, 35});
        for (int32_t j = 0; j < 12; ++j)
            for (int32_t i = 0; i < 12; ++i) {
                EXPECT_EQ(spline->nodeX(i, j), float(i) * 10 - 20);
                EXPECT_EQ(spline->nodeY(i, j), float(j) * 10 - 20);
            }
    }
    // One inside moves the nodes around it toward its target.
    auto inside = lattice({30, 30}, {35, 30});
    float x, y;
    inside->map(30, 30, &x, &y);
    EXPECT_GT(x, 31.0f);
    EXPECT_NEAR(y, 30.0f, 1e-4f);
    // Points in the outer ring map to themselves.
    inside->map(-15, 30, &x, &y);
    EXPECT_EQ(x, -15.0f);
    EXPECT_EQ(y, 30.0f);
}

TEST(WarpSpline, ZeroDisplacementCopiesTheRegion) {
    std::vector<float> p;
    for (float v = 0; v < 60; v += 7)
        p.insert(p.end(), {v, 60 - v});
    auto spline = lattice(p, p);
    float x, y;
    spline->map(23.5f, 41.25f, &x, &y);
    EXPECT_NEAR(x, 23.5f, 1e-4f);
    EXPECT_NEAR(y, 41.25f, 1e-4f);
    ilImageRef source(patterned(80, 80));
    const ImageBox box(3, 5, 0, 50, 40, 1);
    ilImageRef output(new ilDKMemoryImg(ilSize(box.nx, box.ny, 1, 4), DataType::UChar,
                                        DimensionOrder::Interleaved));
    output->validate();
    spline->resample(source.get(), output.get(), box);
    int32_t worst = 0;
    for (int32_t j = 0; j < box.ny; ++j)
        for (int32_t i = 0; i < box.nx; ++i)
            worst = std::max(worst, channelDistance(pixelOf(output.get(), i, j),
                                                    pixelOf(source.get(), box.x + i, box.y + j)));
    // A mapped position a hair below a whole pixel blends in 1/256 of its
    // neighbour, in each axis.
    EXPECT_LE(worst, 2);
    EXPECT_EQ(spline->sampleBox(), box);
}

TEST(WarpSpline, PositionsOutsideTheSourceAreTransparent) {
    // Everything pulled up and left: the first output columns and rows read
    // from left of and above the source.
    std::vector<float> p, q;
    for (float y = -5; y < 80; y += 2.5f)
        for (float x = -5; x < 80; x += 2.5f) {
            p.insert(p.end(), {x, y});
            q.insert(q.end(), {x - 2.5f, y - 2.5f});
        }
    auto spline = std::make_unique<WarpSpline>(10.0f, 14, 14, -30.0f, -30.0f, q.data(), p.data(),
                                               int32_t(p.size() / 2));
    ilImageRef source(patterned(40, 40));
    const ImageBox box(0, 0, 0, 20, 20, 1);
    ilImageRef output(
        new ilDKMemoryImg(ilSize(20, 20, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    output->validate();
    spline->resample(source.get(), output.get(), box);
    int32_t betweenMinusOneAndZero = 0, inside = 0;
    for (int32_t j = 0; j < box.ny; ++j)
        for (int32_t i = 0; i < box.nx; ++i) {
            float x, y;
            spline->map(float(i), float(j), &x, &y);
            SCOPED_TRACE(testing::Message() << i << ", " << j << " -> " << x << ", " << y);
            const uint32_t pixel = pixelOf(output.get(), i, j);
            if ((x > -0.99f && x < -0.01f && y > 0.01f) ||
                (y > -0.99f && y < -0.01f && x > 0.01f)) {
                // These truncate to 0 and would blend with a wrapped weight.
                ++betweenMinusOneAndZero;
                EXPECT_EQ(pixel, 0u);
            } else if (x < -0.01f || y < -0.01f) {
                EXPECT_EQ(pixel, 0u);
            } else if (x > 0.01f && y > 0.01f && x < 38.99f && y < 38.99f) {
                ++inside;
                EXPECT_NE(pixel, 0u);
            }
        }
    EXPECT_GT(betweenMinusOneAndZero, 0);
    EXPECT_GT(inside, 100);
}

TEST(WarpSpline, RefineKeepsTheMapping) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> inside(0.0f, 60.0f), shift(-4.0f, 4.0f);
    std::vector<float> p, q;
    for (int k = 0; k < 40; ++k) {
        const float x = inside(random), y = inside(random);
        p.insert(p.end(), {x, y});
        q.insert(q.end(), {x + shift(random), y + shift(random)});
    }
    auto spline = lattice(p, q);
    std::vector<float> before;
    std::vector<float> probes;
    for (float y = -25; y < 110; y += 3.7f)
        for (float x = -25; x < 110; x += 4.1f)
            probes.insert(probes.end(), {x, y});
    for (size_t k = 0; k < probes.size(); k += 2) {
        float mx, my;
        spline->map(probes[k], probes[k + 1], &mx, &my);
        before.insert(before.end(), {mx, my});
    }
    spline->refine();
    EXPECT_EQ(spline->columns(), 21);
    EXPECT_EQ(spline->rows(), 21);
    EXPECT_EQ(spline->spacing(), 5.0f);
    EXPECT_EQ(spline->originX(), -15.0f);
    for (size_t k = 0; k < probes.size(); k += 2) {
        SCOPED_TRACE(testing::Message() << probes[k] << ", " << probes[k + 1]);
        float mx, my;
        spline->map(probes[k], probes[k + 1], &mx, &my);
        EXPECT_NEAR(mx, before[k], 1e-3f);
        EXPECT_NEAR(my, before[k + 1], 1e-3f);
    }
}

TEST(WarpSpline, TheFitStopsWhenCloseEnoughOrFineEnough) {
    // Small smooth displacements fit at once: one level, spacing kept.
    std::vector<float> p, q;
    for (float v = 10; v < 50; v += 10) {
        p.insert(p.end(), {v, 30});
        q.insert(q.end(), {v + 1, 30});
    }
    float s = 10, ox = -20, oy = -20;
    int32_t nx = 12, ny = 12;
    std::unique_ptr<WarpSpline> one(
        WarpSpline::fitSpline(p.data(), q.data(), int32_t(p.size() / 2), s, nx, ny, ox, oy));
    EXPECT_EQ(s, 10.0f);
    EXPECT_EQ(nx, 12);
    EXPECT_EQ(one->spacing(), 10.0f);

    // Neighbouring points pulled apart cannot be fitted: from 5 the
    // spacings run 5 and 2.5, and the next (1.25) is not used.
    p = {20, 20, 21, 20, 22, 20};
    q = {20, 0, 21, 40, 22, 0};
    s = 5;
    ox = oy = -10;
    nx = ny = 14;
    std::unique_ptr<WarpSpline> fine(
        WarpSpline::fitSpline(p.data(), q.data(), 3, s, nx, ny, ox, oy));
    EXPECT_EQ(fine->spacing(), 2.5f);
    EXPECT_EQ(fine->columns(), 25);
    EXPECT_EQ(s, 1.25f);
    EXPECT_EQ(nx, 2 * 25 - 3);
    EXPECT_EQ(ox, -10.0f + 2.5f + 1.25f);
}

TEST(ShapeWarpRenderer, TheBoxStaysOnTheCanvas) {
    ShapeHost host;
    host.canvas = ImageBox(0, 0, 0, 100, 80, 1);
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapeWarp));
    Hold<Shape> shape(
        new Shape(nullptr, nullptr, host.makeCurve({{5, 5, 50, 40, 95, 75}}), parms.p));
    ShapeWarpRenderer renderer;
    ImageBox box;
    renderer.getBounds(&box, shape.p);
    // Spacing 10: the lattice starts at -40 and reaches past both sides.
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.nx, 100);
    EXPECT_EQ(box.ny, 80);

    // A curve inside: the box is the lattice's inner part. Spacing 10 (in
    // single precision, a hair below): origin x 0, y -10, 11 x 11 nodes; x
    // from 10 to 90, y from 0 to 80.
    Hold<Shape> small(new Shape(nullptr, nullptr, host.makeCurve({{45, 35, 55, 45}}), parms.p));
    renderer.getBounds(&box, small.p);
    EXPECT_EQ(box.x, 10);
    EXPECT_EQ(box.y, 0);
    EXPECT_NEAR(box.nx, 80, 1);
    EXPECT_NEAR(box.ny, 80, 1);
    EXPECT_LE(box.ny, 80);

    // Without matched points: the zero box; with the grid: the canvas.
    host.withoutMatching();
    renderer.getBounds(&box, small.p);
    EXPECT_EQ(box, ImageBox(0, 0, 0, 0, 0, 0));
    parms->setShowWarpGrid(true);
    renderer.getBounds(&box, small.p);
    EXPECT_EQ(box, ImageBox(0, 0, 0, 100, 80, 1));
}

TEST(ShapeWarpRenderer, AnEditedCurveDragsThePixels) {
    ShapeHost host;
    host.canvas = ImageBox(0, 0, 0, 64, 64, 1);
    // Rows of 4 x y: an output value / 4 tells which row it was read from.
    ilImageRef image(makeImage(64, 64, 4, [](int, int y, int) { return 4 * y; }));
    auto* ops = new PaintOps(image.get(), 1);
    ops->ref();
    FakeShapeOwner owner(ops);
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapeWarp));
    // Rest and edited curve alike: nothing moves.
    Hold<Shape> shape(
        new Shape(&owner, nullptr, host.makeCurve({{20, 30, 30, 30, 40, 30}}), parms.p));
    shape->refresh(false, false);
    int32_t worst = 0;
    for (int32_t y = 0; y < 63; ++y)
        for (int32_t x = 0; x < 63; ++x)
            worst = std::max(worst, std::abs(int32_t(pixelOf(image.get(), x, y) & 0xff) - 4 * y));
    EXPECT_LE(worst, 1);

    // The middle point dragged 3 pixels down: the pixel there now shows
    // (within the fit's tolerance, a squared distance of 5) what lay 3
    // pixels above it; far from the curve nothing moves.
    shape->setStrokeCurve(host.makeCurve({{20, 30, 30, 33, 40, 30}}), true);
    shape->refresh(false, false);
    const float row = float(pixelOf(image.get(), 30, 33) & 0xff) / 4.0f;
    EXPECT_NEAR(row, 30.0f, 2.3f);
    EXPECT_NEAR(float(pixelOf(image.get(), 30, 5) & 0xff) / 4.0f, 5.0f, 0.5f);
    EXPECT_NEAR(float(pixelOf(image.get(), 60, 33) & 0xff) / 4.0f, 33.0f, 0.5f);
    ops->unref();
}

TEST(ShapeWarpRenderer, TheGridIsDrawnBeforeTheWarp) {
    ShapeHost host;
    host.canvas = ImageBox(0, 0, 0, 200, 120, 1);
    host.gridColor[0] = 1.0f;
    host.gridColor[3] = 1.0f;
    host.gridOpacity = 0.5f;
    std::vector<uint32_t> pixels(200 * 120, 0u);
    ilImageRef image(new ilDKMemoryImg(pixels.data(), ilSize(200, 120, 1, 4), DataType::UChar,
                                       DimensionOrder::Interleaved));
    auto* ops = new PaintOps(image.get(), 1);
    ops->ref();
    FakeShapeOwner owner(ops);
    Hold<ShapeImageParms> parms(new ShapeImageParms(ShapeWarp));
    parms->setShowWarpGrid(true);
    Hold<Shape> shape(new Shape(&owner, nullptr, host.makeCurve({{40, 30, 50, 30}}), parms.p));
    shape->refresh(false, false);
    // Shorter side 120: minor lines every 2 pixels in half the colour
    // (63), then major lines every 10 in the full colour (255 x 0.5 = 127)
    // over them: 127 + 63 x (255 - 127) / 255 = 158.
    EXPECT_LE(channelDistance(pixels[11 * 200 + 10], 0x9E00009Eu), 1);
    EXPECT_LE(channelDistance(pixels[11 * 200 + 12], 0x3F00003Fu), 1);
    EXPECT_LE(channelDistance(pixels[11 * 200 + 13], 0u), 1);
    // Where minor lines cross, the horizontal one lies over the vertical:
    // 63 + 63 x 192 / 255 = 110.
    EXPECT_LE(channelDistance(pixels[12 * 200 + 12], 0x6E00006Eu), 1);
    ops->unref();
}
