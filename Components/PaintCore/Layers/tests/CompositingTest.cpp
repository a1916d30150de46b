#include "Components/PaintCore/Layers/LayerStack.h"

#include "Components/Base/Utility/tests/InstalledThreadPool.h"

#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Memory/PaintCoreRandom.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

// The canvas spans two pages across and two down.
constexpr int32_t kWidth = 200, kHeight = 150;

uint32_t channel(uint32_t p, int c) {
    return (p >> (8 * c)) & 0xffu;
}

// Premultiplied noise: a random alpha, each colour at most that alpha.
void fillNoise(ilImage* image, const ImageBox& box, uint32_t seed) {
    PaintCoreRandom random(seed);
    std::vector<uint32_t> pixels(size_t(box.nx) * size_t(box.ny));
    for (uint32_t& p : pixels) {
        const uint32_t a = uint32_t(random.next()) & 0xffu;
        uint32_t v = a << 24;
        for (int c = 0; c < 3; ++c)
            v |= (a ? uint32_t(random.next()) % (a + 1) : 0u) << (8 * c);
        p = v;
    }
    image->writeRegion(box.x, box.y, 0, box.nx, box.ny, 1, pixels.data(), box.x, box.y, 0, box.nx,
                       box.ny, 1, nullptr);
}

class CompositingTest : public LayersTest {
protected:
    void SetUp() override {
        LayersTest::SetUp();
        core.resizeView(kWidth, kHeight);
        stack = core.createStack(4);
    }

    Layer* layerAt(LayerPosition p) { return stack->findLayer(p); }

    /// A paint layer of noise over box at the top (not current).
    Layer* noiseLayer(const ImageBox& box, uint32_t seed) {
        Layer* current = stack->currentLayer;
        Layer* layer = addLayer(*stack, makeLayer());
        fillNoise(layer->colorImage.get(), box, seed);
        if (current)
            stack->currentLayer = current;
        return layer;
    }

    /// An empty paint layer on top, made current.
    Layer* emptyCurrentLayer() { return addLayer(*stack, makeLayer()); }

    LayerStack* stack = nullptr;
};

} // namespace

TEST_F(CompositingTest, BelowCompositeMatchesPlainBlendsAndPixman) {
    struct Placed {
        ImageBox box;
        int32_t dx, dy;
    };
    const Placed placed[] = {
        {ImageBox(0, 0, 0, kWidth, kHeight, 1), 0, 0}, {ImageBox(-20, 10, 0, 150, 90, 1), 0, 0},
        {ImageBox(60, -5, 0, 130, 160, 1), 7, 3},      {ImageBox(0, 0, 0, 40, 40, 1), 100, 90},
        {ImageBox(100, 20, 0, 99, 130, 1), -30, 0},
    };
    std::vector<Layer*> layers;
    for (size_t i = 0; i < std::size(placed); ++i) {
        Layer* l = noiseLayer(placed[i].box, uint32_t(1000 + i));
        l->setOffset(float(placed[i].dx), float(placed[i].dy));
        layers.push_back(l);
    }
    emptyCurrentLayer();

    ilImageRef below;
    stack->compositeBelow(below);
    ASSERT_TRUE(below);
    const uint32_t paper = stack->getBackgroundColor().toRGBA32();

    // The same layers blended one after another onto a memory image.
    ilImageRef reference(new ilDKMemoryImg(ilSize(kWidth, kHeight, 1, 4), DataType::UChar,
                                           DimensionOrder::Interleaved));
    fillBox(reference.get(), ImageBox(0, 0, 0, kWidth, kHeight, 1), paper);
    ResourceRef<PaintOps> ops(new PaintOps(reference.get(), 1));
    ops->setBlendFunc(1, 7);
    for (size_t i = 0; i < layers.size(); ++i) {
        const ImageBox& b = placed[i].box;
        ops->rect_copy(b.x + placed[i].dx, b.y + placed[i].dy, b.nx, b.ny,
                       layers[i]->colorImage.get(), b.x, b.y, nullptr, 1.0f, 1.0f);
    }

    // pixman OVER of the same layers onto the paper.
    std::vector<uint32_t> expect(size_t(kWidth) * kHeight, paper);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, expect.data(), kWidth * 4);
    for (size_t i = 0; i < layers.size(); ++i) {
        const ImageBox& b = placed[i].box;
        std::vector<uint32_t> src(size_t(b.nx) * size_t(b.ny));
        layers[i]->colorImage->readRegion(b.x, b.y, 0, b.nx, b.ny, 1, src.data(), b.x, b.y, 0, b.nx,
                                          b.ny, 1, nullptr);
        pixman_image_t* s =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, b.nx, b.ny, src.data(), b.nx * 4);
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, dst, 0, 0, 0, 0, b.x + placed[i].dx,
                                 b.y + placed[i].dy, b.nx, b.ny);
        pixman_image_unref(s);
    }
    pixman_image_unref(dst);

    // Our products divide by 256 where pixman divides by 255 and rounds:
    // each blend may lose a level a channel, so 5 layers stay within 5.
    const int tolerance = int(layers.size());
    int worst = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t got = pixelAt(below.get(), x, y);
            ASSERT_EQ(got, pixelAt(reference.get(), x, y)) << x << ", " << y;
            const uint32_t want = expect[size_t(y) * kWidth + size_t(x)];
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(channel(got, c)) - int(channel(want, c))));
        }
    }
    EXPECT_LE(worst, tolerance);
}

TEST_F(CompositingTest, OpacityThresholdAndCoveringFill) {
    struct Case {
        float opacity;
        bool drawn;
    };
    const ImageBox box(0, 0, 0, 16, 16, 1);
    for (const Case c : {Case{0.002f, false}, Case{0.0021f, true}, Case{0.0f, false}}) {
        SCOPED_TRACE(c.opacity);
        core.dropStacks();
        stack = core.createStack(4);
        Layer* layer = addLayer(*stack, makeLayer());
        fillBox(layer->colorImage.get(), box, 0xffffffffu);
        layer->setOpacity(c.opacity);
        emptyCurrentLayer();
        EXPECT_EQ(LayerStack::contributesToComposite(layer), c.drawn);
        ilImageRef below;
        stack->compositeBelow(below);
        EXPECT_EQ(bool(below), c.drawn) << "no contributing layer: no composite";
    }

    // A layer filled with a colour covers the canvas without any page.
    core.dropStacks();
    stack = core.createStack(4);
    Layer* filled = addLayer(*stack, makeLayer());
    const uint8_t red[4] = {255, 0, 0, 255};
    filled->colorImage->setFillValue(PixelValue(DataType::UChar, 4, red));
    filled->setOffset(37, -12);
    emptyCurrentLayer();
    ilImageRef below;
    stack->compositeBelow(below);
    ASSERT_TRUE(below);
    EXPECT_EQ(pixelAt(below.get(), 0, 0), 0xff0000ffu);
    EXPECT_EQ(pixelAt(below.get(), kWidth - 1, kHeight - 1), 0xff0000ffu);
}

TEST_F(CompositingTest, CurrentLayerAtTheBottomHasNoBelowComposite) {
    Layer* bottom = addLayer(*stack, makeLayer());
    noiseLayer(ImageBox(0, 0, 0, 10, 10, 1), 5);
    stack->currentLayer = bottom;
    EXPECT_TRUE(stack->getLayerIdsBelowCurrent().empty());
    stack->belowComposite = ilImageRef(new ilSmartImage(zeroPixelRGBA));
    stack->rebuildBelowComposite();
    EXPECT_FALSE(stack->belowComposite);

    // A held display builds nothing and keeps what it has.
    stack->currentLayer = stack->topLayer;
    stack->displayHold = 1;
    EXPECT_TRUE(stack->getLayerIdsBelowCurrent().empty());
    ilImageRef kept(new ilSmartImage(zeroPixelRGBA));
    ilImageRef slot = kept;
    stack->compositeBelow(slot);
    EXPECT_EQ(slot.get(), kept.get());
}

TEST_F(CompositingTest, PrefixCacheResumesFromTheLongestSnapshot) {
    std::vector<Layer*> layers;
    for (int i = 0; i < 7; ++i)
        layers.push_back(noiseLayer(ImageBox(i * 20, 0, 0, 30, 30, 1), uint32_t(i + 1)));
    emptyCurrentLayer();

    ilImageRef first;
    stack->compositeBelow(first);
    ASSERT_TRUE(first);
    // Snapshots after the 3rd and the 6th layer only.
    ASSERT_EQ(stack->compositeCache.entryCount(), 2);
    EXPECT_EQ(stack->compositeCache.entry(0).ids.size(), 3u);
    EXPECT_EQ(stack->compositeCache.entry(1).ids.size(), 6u);

    // Pixels of the 2nd layer changed behind the cache's back do not show:
    // the second build copies the 6-layer snapshot and draws the 7th.
    fillBox(layers[1]->colorImage.get(), ImageBox(25, 5, 0, 2, 2, 1), 0xff00ff00u);
    fillBox(layers[6]->colorImage.get(), ImageBox(125, 5, 0, 2, 2, 1), 0xff00ff00u);
    ilImageRef second;
    stack->compositeBelow(second);
    ASSERT_TRUE(second);
    EXPECT_EQ(pixelAt(second.get(), 25, 5), pixelAt(first.get(), 25, 5));
    EXPECT_EQ(pixelAt(second.get(), 125, 5), 0xff00ff00u);

    // Marked as changed, the 2nd layer is drawn again.
    stack->markLayerChanged(layers[1]);
    ilImageRef third;
    stack->compositeBelow(third);
    EXPECT_EQ(pixelAt(third.get(), 25, 5), 0xff00ff00u);
}

TEST_F(CompositingTest, AboveCompositeOverlayRules) {
    Layer* current = addLayer(*stack, makeLayer());
    Layer* mask = addLayer(*stack, makeLayer(true));
    fillBox(mask->colorImage.get(), ImageBox(0, 0, 0, 8, 8, 1), 255);
    Layer* stencil = addLayer(*stack, makeLayer(false, true));
    fillBox(stencil->colorImage.get(), ImageBox(20, 0, 0, 8, 8, 1), 255);
    Layer* paint = addLayer(*stack, makeLayer());
    fillBox(paint->colorImage.get(), ImageBox(40, 0, 0, 8, 8, 1), 0xff00ff00u);
    Layer* farMask = addLayer(*stack, makeLayer(true));
    fillBox(farMask->colorImage.get(), ImageBox(60, 0, 0, 8, 8, 1), 255);
    stack->currentLayer = current;

    stack->rebuildAboveComposite();
    ASSERT_TRUE(stack->aboveCompositeUsable);
    ilImage* above = stack->aboveComposite.get();
    ASSERT_NE(above, nullptr);
    EXPECT_NE(pixelAt(above, 3, 3), 0u) << "the attached mask shows";
    EXPECT_EQ(pixelAt(above, 23, 3), 0u) << "stencils never show";
    EXPECT_EQ(pixelAt(above, 43, 3), 0xff00ff00u);
    EXPECT_EQ(pixelAt(above, 63, 3), 0u) << "a mask above another paint layer does not";

    // Without mask overlays, or over a hidden current layer, no mask shows.
    ilImageRef plain;
    stack->compositeAbove(plain, false);
    EXPECT_EQ(pixelAt(plain.get(), 3, 3), 0u);
    current->visible = false;
    stack->compositeAbove(plain, true);
    EXPECT_EQ(pixelAt(plain.get(), 3, 3), 0u);
    current->visible = true;

    // An active selection: no mask layer, the selection overlay on top.
    selectOnly(*stack, ImageBox(40, 0, 0, 4, 8, 1));
    ASSERT_TRUE(stack->selectionActive);
    above = stack->aboveComposite.get();
    ASSERT_NE(above, nullptr);
    const uint32_t overlay = pixelAt(above, 100, 100);
    EXPECT_NE(overlay, 0u) << "the masked part is under the overlay";
    EXPECT_EQ(pixelAt(above, 3, 3), overlay) << "no mask layer, only the overlay";
    EXPECT_EQ(pixelAt(above, 41, 3), 0xff00ff00u) << "selected: the layer as it is";
    EXPECT_NE(pixelAt(above, 45, 3), 0xff00ff00u) << "the overlay is drawn last";

    // A layer above blending otherwise: no above composite.
    paint->setBlendMode(1);
    stack->rebuildAboveComposite();
    EXPECT_FALSE(stack->aboveCompositeUsable);
    EXPECT_FALSE(stack->aboveComposite);
}

TEST_F(CompositingTest, FlattenByFlagMask) {
    Layer* a = addLayer(*stack, makeLayer());
    Layer* b = addLayer(*stack, makeLayer());
    a->setFlags(0x1);
    b->setFlags(0x4);
    fillBox(a->colorImage.get(), ImageBox(0, 0, 0, 10, 10, 1), 0xff0000ffu);
    fillBox(b->colorImage.get(), ImageBox(5, 0, 0, 5, 10, 1), 0xff00ff00u);
    const uint32_t paper = stack->getBackgroundColor().toRGBA32();

    ilImageRef flat;
    EXPECT_EQ(&stack->flattenLayers(flat, 0x8000), &flat);
    ASSERT_TRUE(flat);
    EXPECT_EQ(pixelAt(flat.get(), 2, 2), paper);
    EXPECT_EQ(pixelAt(flat.get(), kWidth - 1, 0), paper);

    stack->flattenLayers(flat, -1);
    EXPECT_EQ(pixelAt(flat.get(), 2, 2), 0xff0000ffu);
    EXPECT_EQ(pixelAt(flat.get(), 7, 2), 0xff00ff00u);
    EXPECT_EQ(pixelAt(flat.get(), 50, 50), paper);

    // Only layers sharing a bit, without the paper.
    stack->flattenLayers(flat, 0x4);
    EXPECT_EQ(pixelAt(flat.get(), 2, 2), 0u);
    EXPECT_EQ(pixelAt(flat.get(), 7, 2), 0xff00ff00u);
}

TEST_F(CompositingTest, DirtyBoxTakesTheStrokeBox) {
    Layer* layer = emptyCurrentLayer();
    layer->setOffset(10, 5);
    PaintOps* ops = stack->getPaintOps();
    ASSERT_NE(ops, nullptr);
    const uint32_t pixel = 0xffffffffu;
    ops->writePixels(2, 3, 4, 5, &pixel, nullptr);
    stack->addDirtyRegion(ImageBox(100, 100, 0, 2, 2, 1));

    // (2, 3) + (10, 5), grown by one pixel, united with the earlier box.
    const ImageBox& dirty = stack->updateDirtyBox();
    EXPECT_EQ(&dirty, &stack->dirtyBox);
    EXPECT_EQ(dirty, ImageBox(11, 7, 0, 91, 95, 1));
    EXPECT_EQ(stack->lastDirtyBox, dirty);

    // Clipped to the canvas while a display image exists.
    ops->writePixels(-50, 0, 10, 10, &pixel, nullptr);
    stack->updateDirtyBox();
    EXPECT_EQ(stack->dirtyBox.x, 0);
    EXPECT_LT(stack->lastDirtyBox.x, 0);

    // In display coordinates: the origin moves the canvas to x = -3 in
    // stack coordinates and the box back to 0; cut to the display (the
    // 40 x 30 screen) and a pixel of margin.
    stack->originX = 3;
    EXPECT_EQ(stack->getDisplayDirtyBox(), ImageBox(-1, 3, 0, 42, 28, 1));
    EXPECT_EQ(stack->dirtyBox, ImageBox(-3, 4, 0, 105, 98, 1));
}

TEST_F(CompositingTest, BlockCompositeEqualsLayerByLayerBlendsOfTheEffectiveImages) {
    // A canvas of several blocks of pages across and down, layers inside it
    // in every blend mode, translucent and opaque, one filled over the whole
    // plane: the below composite and its cache entries against the layers'
    // effective images blended one after another over the paper.
    core.dropStacks();
    constexpr int32_t width = 700, height = 300;
    core.resizeView(width, height);
    stack = core.createStack(4);
    struct Spec {
        ImageBox box;
        int32_t dx, dy;
        float opacity;
        int32_t mode;
        bool masked = false; // a layer mask letting part of it through
    };
    const Spec specs[] = {
        {ImageBox(0, 0, 0, width, height, 1), 0, 0, 0.5f, 0},
        {ImageBox(10, 20, 0, 600, 200, 1), 5, 7, 1.0f, 1},
        {ImageBox(100, 0, 0, 450, 300, 1), 0, 0, 0.3f, 2},
        {ImageBox(0, 130, 0, 690, 40, 1), 3, 0, 0.75f, 3},
        {ImageBox(300, 50, 0, 200, 250, 1), 0, -50, 0.6f, 4},
        {ImageBox(0, 0, 0, 0, 0, 1), 0, 0, 0.4f, 0}, // filled, no pages
        {ImageBox(520, 200, 0, 180, 100, 1), 0, 0, 0.9f, 0},
        {ImageBox(0, 0, 0, 650, 280, 1), 11, 3, 0.5f, 1},
        {ImageBox(40, 10, 0, 600, 270, 1), -9, 0, 0.2f, 3},
        {ImageBox(20, 30, 0, 500, 200, 1), 0, 4, 0.7f, 0, true},
        {ImageBox(60, 0, 0, 560, 300, 1), 2, 0, 1.0f, 1, true},
        {ImageBox(0, 60, 0, 700, 140, 1), 0, 0, 0.05f, 0},
    };
    std::vector<Layer*> layers;
    for (size_t i = 0; i < std::size(specs); ++i) {
        const Spec& s = specs[i];
        Layer* l;
        if (s.box.nx > 0) {
            l = noiseLayer(s.box, uint32_t(300 + i));
        } else {
            l = noiseLayer(ImageBox(0, 0, 0, 1, 1, 1), uint32_t(300 + i));
            const uint8_t teal[4] = {0, 90, 90, 128};
            l->colorImage->setFillValue(PixelValue(DataType::UChar, 4, teal));
        }
        if (s.masked) {
            fillBox(l->stencilImage.get(), ImageBox(0, 0, 0, width, height, 1), 0);
            fillBox(l->stencilImage.get(), ImageBox(100, 40, 0, 300, 150, 1), 255);
            fillBox(l->stencilImage.get(), ImageBox(250, 90, 0, 250, 100, 1), 77);
        }
        l->setOffset(float(s.dx), float(s.dy));
        l->setOpacity(s.opacity);
        l->setBlendMode(s.mode);
        layers.push_back(l);
    }
    emptyCurrentLayer();

    ilImageRef below;
    stack->compositeBelow(below);
    ASSERT_TRUE(below);

    // Layer by layer, through each layer's effective image (its opacity
    // already in its pixels), onto a memory image of the paper.
    ilImageRef reference(new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                           DimensionOrder::Interleaved));
    fillBox(reference.get(), ImageBox(0, 0, 0, width, height, 1),
            stack->getBackgroundColor().toRGBA32());
    ResourceRef<PaintOps> ops(new PaintOps(reference.get(), 1));
    ops->setBlendFunc(1, 7);
    std::vector<std::vector<uint32_t>> after;
    for (size_t i = 0; i < layers.size(); ++i) {
        const Spec& s = specs[i];
        const bool filled = s.box.nx == 0;
        const ImageBox from = filled ? ImageBox(-s.dx, -s.dy, 0, width, height, 1) : s.box;
        ilImage* effective = layers[i]->getEffectiveImage(&from, false, true);
        ops->setBlendMode(s.mode);
        ops->rect_copy(filled ? 0 : from.x + s.dx, filled ? 0 : from.y + s.dy, from.nx, from.ny,
                       effective, from.x, from.y, nullptr, 1.0f, 1.0f);
        std::vector<uint32_t> pixels(size_t(width) * height);
        reference->readRegion(0, 0, 0, width, height, 1, pixels.data(), 0, 0, 0, width, height, 1,
                              nullptr);
        after.push_back(std::move(pixels));
    }

    // The whole canvas read at once, as the reference was, and compared row
    // by row; the first pixel that differs is named.
    auto expectSame = [&](ilImage* got, const std::vector<uint32_t>& want) {
        ASSERT_EQ(got->getChannels(), 4);
        std::vector<uint32_t> pixels(size_t(width) * height);
        got->readRegion(0, 0, 0, width, height, 1, pixels.data(), 0, 0, 0, width, height, 1,
                        nullptr);
        for (int32_t y = 0; y < height; ++y) {
            const uint32_t* row = pixels.data() + size_t(y) * width;
            const uint32_t* wantRow = want.data() + size_t(y) * width;
            if (std::memcmp(row, wantRow, size_t(width) * sizeof(uint32_t)) == 0)
                continue;
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(row[x], wantRow[x]) << x << ", " << y;
        }
    };
    {
        SCOPED_TRACE("composite");
        expectSame(below.get(), after.back());
    }
    // Snapshots after 3, 6, 9 and 12 layers.
    ASSERT_EQ(stack->compositeCache.entryCount(), 4);
    for (int32_t e = 0; e < 4; ++e) {
        const LayerPrefixCacheEntry& entry = stack->compositeCache.entry(e);
        SCOPED_TRACE("cache entry of " + std::to_string(entry.ids.size()) + " layers");
        expectSame(entry.image.get(), after[entry.ids.size() - 1]);
    }
}

TEST_F(CompositingTest, RebuildIntoKeptSnapshotsEqualsRebuildIntoNewOnes) {
    // Translucent layers inside the canvas; a change to the 2nd drops both
    // snapshots, and the next full rebuild writes into their pages. The
    // composite and the snapshots (over and beyond the canvas) must be
    // those of a rebuild into new images.
    std::vector<Layer*> layers;
    for (int i = 0; i < 7; ++i) {
        layers.push_back(noiseLayer(ImageBox(i * 20, i * 12, 0, 70, 60, 1), uint32_t(40 + i)));
        layers.back()->setOpacity(0.5f);
    }
    emptyCurrentLayer();
    ilImageRef first;
    stack->compositeBelow(first);
    ASSERT_EQ(stack->compositeCache.entryCount(), 2);

    fillNoise(layers[1]->colorImage.get(), ImageBox(20, 12, 0, 70, 60, 1), 99);
    stack->markLayerChanged(layers[1]);
    const ImageBox around(-10, -10, 0, kWidth + 20, kHeight + 20, 1);
    auto pixelsOf = [&around](ilImage* image) {
        std::vector<uint32_t> pixels;
        for (int32_t y = around.y; y < around.y + around.ny; ++y)
            for (int32_t x = around.x; x < around.x + around.nx; ++x)
                pixels.push_back(pixelAt(image, x, y));
        return pixels;
    };
    std::vector<std::vector<uint32_t>> builds[2];
    for (int fresh = 0; fresh < 2; ++fresh) {
        SCOPED_TRACE(fresh ? "into new images" : "into kept snapshots");
        if (fresh) {
            stack->compositeCache.clear();
            stack->compositeCache.releaseSpares();
        }
        const int64_t reusedBefore = stack->compositeCache.sparesReused();
        ilImageRef below;
        stack->compositeBelow(below);
        ASSERT_TRUE(below);
        ASSERT_EQ(stack->compositeCache.entryCount(), 2);
        EXPECT_EQ(stack->compositeCache.sparesReused() - reusedBefore, fresh ? 0 : 2);
        builds[fresh].push_back(pixelsOf(below.get()));
        for (int32_t e = 0; e < 2; ++e)
            builds[fresh].push_back(pixelsOf(stack->compositeCache.entry(e).image.get()));
    }
    ASSERT_EQ(builds[0].size(), builds[1].size());
    for (size_t i = 0; i < builds[0].size(); ++i) {
        SCOPED_TRACE(i == 0 ? "composite" : "snapshot");
        EXPECT_TRUE(builds[0][i] == builds[1][i]);
    }
    // Removing every layer lets the kept snapshots go as well.
    stack->markLayerChanged(layers[1]);
    ASSERT_GT(stack->compositeCache.spareCount(), 0);
    stack->removeAllLayers();
    EXPECT_EQ(stack->compositeCache.entryCount(), 0);
    EXPECT_EQ(stack->compositeCache.spareCount(), 0);
}

TEST_F(CompositingTest, PinnedBlockPassEqualsTheBlendThroughPaintOps) {
    // Stacks of several blocks of pages: the below composite and every
    // cache snapshot (over and beyond the canvas) built on page leases with
    // one, three and eight threads against the same built through PaintOps,
    // from scratch, then again after a change that leaves a prefix cached.
    core.dropStacks();
    constexpr int32_t width = 700, height = 400;
    core.resizeView(width, height);
    struct Spec {
        ImageBox box;
        int32_t dx, dy;
        float opacity;
        int32_t mode;
        bool masked = false;
        bool hidden = false;
        bool filled = false; // a fill value over the whole plane
    };
    const std::vector<std::vector<Spec>> stacks = {
        // Every blend mode, translucent and opaque, masks, a filled layer.
        {{ImageBox(0, 0, 0, width, height, 1), 0, 0, 0.5f, 0},
         {ImageBox(10, 20, 0, 600, 200, 1), 5, 7, 1.0f, 1},
         {ImageBox(100, 0, 0, 450, 300, 1), 0, 0, 0.3f, 2},
         {ImageBox(0, 130, 0, 690, 40, 1), 3, 0, 0.75f, 3},
         {ImageBox(300, 50, 0, 200, 250, 1), 0, -50, 0.6f, 4},
         {ImageBox(0, 0, 0, 1, 1, 1), 0, 0, 0.4f, 0, false, false, true},
         {ImageBox(20, 30, 0, 500, 200, 1), 0, 4, 0.7f, 0, true},
         {ImageBox(60, 0, 0, 560, 300, 1), 2, 0, 1.0f, 1, true},
         {ImageBox(0, 60, 0, 700, 140, 1), 0, 0, 0.05f, 0}},
        // Layers reaching past the canvas on every side, hidden ones, a
        // filled multiply layer, odd offsets that cut pages anywhere.
        {{ImageBox(-90, -70, 0, 300, 200, 1), -13, -5, 0.5f, 0},
         {ImageBox(500, 300, 0, 400, 250, 1), 17, 9, 0.5f, 3},
         {ImageBox(0, 0, 0, width, height, 1), 0, 0, 1.0f, 0, false, true},
         {ImageBox(0, 0, 0, 1, 1, 1), 0, 0, 0.8f, 1, false, false, true},
         {ImageBox(129, 127, 0, 257, 130, 1), -1, 1, 0.9f, 0},
         {ImageBox(-200, 100, 0, 1200, 60, 1), 0, 0, 0.5f, 4, false, true},
         {ImageBox(333, -40, 0, 90, 600, 1), 0, 0, 0.35f, 2}},
        // One small layer inside one block.
        {{ImageBox(3, 5, 0, 40, 30, 1), 0, 0, 0.5f, 0}},
    };
    // The composites are compared over and beyond the canvas, the
    // snapshots over the canvas: beyond it (where nothing shows them) a
    // snapshot of the PaintOps pass can read transparent where the
    // composite it was taken from reads the paper; this pass keeps the
    // composite's pixels there.
    const ImageBox around(-140, -140, 0, width + 280, height + 280, 1);
    const ImageBox canvas(0, 0, 0, width, height, 1);
    auto pixelsOf = [](ilImage* image, const ImageBox& box) {
        std::vector<uint32_t> pixels(size_t(box.nx) * size_t(box.ny));
        image->readRegion(box.x, box.y, 0, box.nx, box.ny, 1, pixels.data(), box.x, box.y, 0,
                          box.nx, box.ny, 1, nullptr);
        return pixels;
    };
    for (size_t which = 0; which < stacks.size(); ++which) {
        core.dropStacks();
        stack = core.createStack(4);
        std::vector<Layer*> layers;
        for (size_t i = 0; i < stacks[which].size(); ++i) {
            const Spec& s = stacks[which][i];
            Layer* l = noiseLayer(s.box, uint32_t(700 + 31 * which + i));
            if (s.filled) {
                const uint8_t teal[4] = {0, 90, 90, 128};
                l->colorImage->setFillValue(PixelValue(DataType::UChar, 4, teal));
            }
            if (s.masked) {
                fillBox(l->stencilImage.get(), ImageBox(0, 0, 0, width, height, 1), 0);
                fillBox(l->stencilImage.get(), ImageBox(100, 40, 0, 300, 150, 1), 255);
                fillBox(l->stencilImage.get(), ImageBox(250, 90, 0, 250, 100, 1), 77);
            }
            l->setOffset(float(s.dx), float(s.dy));
            l->setOpacity(s.opacity);
            l->setBlendMode(s.mode);
            l->visible = !s.hidden;
            layers.push_back(l);
        }
        emptyCurrentLayer();
        Layer* changed = layers[layers.size() / 2];

        // The composite, then the snapshots by prefix length, after a build
        // from scratch and after a rebuild past the changed layer.
        auto build = [&](int32_t threads) {
            layerpaint::setBlockCompositeThreads(threads);
            std::vector<std::vector<uint32_t>> shots;
            stack->compositeCache.clear();
            stack->compositeCache.releaseSpares();
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 1)
                    stack->markLayerChanged(changed);
                ilImageRef below;
                stack->compositeBelow(below);
                EXPECT_TRUE(below);
                if (!below)
                    break;
                shots.push_back(pixelsOf(below.get(), around));
                std::vector<std::pair<size_t, ilImage*>> entries;
                for (int32_t e = 0; e < stack->compositeCache.entryCount(); ++e)
                    entries.emplace_back(stack->compositeCache.entry(e).ids.size(),
                                         stack->compositeCache.entry(e).image.get());
                std::sort(entries.begin(), entries.end());
                for (const auto& [length, image] : entries)
                    shots.push_back(pixelsOf(image, canvas));
            }
            layerpaint::setBlockCompositeThreads(0);
            return shots;
        };
        const std::vector<std::vector<uint32_t>> want = build(-1);
        for (int32_t threads : {1, 3, 8}) {
            SCOPED_TRACE("stack " + std::to_string(which) + ", " + std::to_string(threads) +
                         " threads");
            const std::vector<std::vector<uint32_t>> got = build(threads);
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_TRUE(got[i] == want[i]) << "image " << i;
        }
    }
}

// Each layer blend mode gives, over an opaque layer below, the colour its
// formula gives: Normal the layer's own, Multiply s x d, Add s + d clamped,
// Screen s + d - s x d, Overlay 2 s d where the colour below is dark and
// 1 - 2 (1 - s)(1 - d) where it is light (channels as fractions of 255).
// The kernels round with floors of /256, so a few levels either way hold.
TEST_F(CompositingTest, EveryLayerBlendModeGivesItsFormulasColour) {
    auto f = [](uint32_t v) { return double(v) / 255.0; };
    using Formula = double (*)(double s, double d);
    struct Mode {
        const char* name;
        int32_t mode;
        Formula formula;
        int tolerance;
    };
    const Mode modes[] = {
        {"normal", 0, [](double s, double) { return s; }, 1},
        {"multiply", 1, [](double s, double d) { return s * d; }, 3},
        {"add", 2, [](double s, double d) { return std::min(1.0, s + d); }, 6},
        {"screen", 3, [](double s, double d) { return s + d - s * d; }, 3},
        {"overlay", 4,
         [](double s, double d) { return d < 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d); }, 4},
    };
    // Opaque colours (0xAABBGGRR in memory order: red in the low byte),
    // with channels on both sides of the middle.
    const uint32_t below = 0xff30a0e0u, above = 0xffc05028u;
    Layer* bottom = noiseLayer(ImageBox(0, 0, 0, 1, 1, 1), 1);
    fillBox(bottom->colorImage.get(), ImageBox(0, 0, 0, kWidth, kHeight, 1), below);
    Layer* top = noiseLayer(ImageBox(0, 0, 0, 1, 1, 1), 2);
    fillBox(top->colorImage.get(), ImageBox(0, 0, 0, kWidth, kHeight, 1), above);
    emptyCurrentLayer();
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        top->setBlendMode(m.mode);
        stack->compositeCache.clear();
        ilImageRef composite;
        stack->compositeBelow(composite);
        ASSERT_TRUE(composite);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kWidth / 2, kHeight / 2},
                                   std::pair{kWidth - 1, kHeight - 1}}) {
            const uint32_t got = pixelAt(composite.get(), x, y);
            EXPECT_EQ(channel(got, 3), 255u) << "opaque";
            for (int c = 0; c < 3; ++c) {
                const double want = 255.0 * m.formula(f(channel(above, c)), f(channel(below, c)));
                EXPECT_NEAR(double(channel(got, c)), want, m.tolerance)
                    << "channel " << c << " at " << x << ", " << y;
            }
        }
    }
}

TEST_F(CompositingTest, AFullBuildStoresTheSnapshotsItsMemoryIsMadeReadyFor) {
    // The memory made ready for a picture's first composite counts what the
    // cache stores over an empty cache: one snapshot every third layer.
    for (int32_t n = 0; n <= 10; ++n) {
        SCOPED_TRACE(n);
        core.dropStacks();
        stack = core.createStack(5);
        for (int32_t i = 0; i < n; ++i)
            noiseLayer(ImageBox(0, 0, 0, kWidth, kHeight, 1), uint32_t(500 + i));
        emptyCurrentLayer();
        ilImageRef below;
        stack->compositeBelow(below);
        EXPECT_EQ(stack->compositeCache.entryCount(), LayerPrefixCache::snapshotsOfFullBuild(n));
    }
}
