/*
 * Checks the pixels a layer shows once opacity, its own stencil and the stencil layers above it
 * are applied, and the masks and baked images made from the same inputs. getEffectiveImage()
 * returns either the layer's own colour image or Layer::effectiveScratch, one image shared by all
 * layers, so a result has to be read before the next render. The stencil layers above are merged
 * into a combinedStencil kept on the layer and rebuilt when combinedStencilDirty is set. Layers
 * are added at the top, so the order of the helper calls in a test is the stacking order.
 */
#include "Components/PaintCore/Layers/Layer.h"

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

constexpr uint32_t kColour = 0xC8643210u; // alpha c8, blue 64, green 32, red 10
// Covers 0 to 127 both ways, so 127 is the last pixel with content and 128 the first without.
const ImageBox kTile(0, 0, 0, 128, 128, 1);

class LayerEffectiveImageTest : public LayersTest {
protected:
    // The base set-up runs first, as the stack is created through core.
    void SetUp() override {
        LayersTest::SetUp();
        stack = core.createStack(2);
    }

    /// A paint layer at the top of the stack holding kColour over kTile.
    Layer* paintLayer() {
        Layer* layer = addLayer(*stack, makeLayer());
        fillBox(layer->colorImage.get(), kTile, kColour);
        return layer;
    }

    /// A mask or stencil layer at the top whose coverage is value over box.
    Layer* coverageLayer(bool mask, const ImageBox& box, uint8_t value = 255) {
        // Coverage on a stencil layer works the opposite way to a layer's own stencilImage: here
        // 255 hides what lies below, while in stencilImage 255 lets it through.
        Layer* layer = addLayer(*stack, makeLayer(mask, !mask));
        fillBox(layer->colorImage.get(), box, value);
        return layer;
    }

    LayerStack* stack = nullptr;
};

} // namespace

TEST_F(LayerEffectiveImageTest, OpaqueLayerWithoutStencilsIsItsOwnImage) {
    Layer* layer = paintLayer();
    // A render leaves a scratch behind; the plain answer releases it.
    layer->renderDisplayImage(nullptr);
    // Makes sure there is a scratch to release; otherwise the check after the next call would
    // prove nothing.
    ASSERT_TRUE(Layer::effectiveScratch);

    EXPECT_EQ(layer->getEffectiveImage(nullptr, false, true), layer->colorImage.get());
    EXPECT_FALSE(Layer::effectiveScratch);
    // No image together with a clean flag means there is nothing to apply, so later calls need not
    // look through the stack again.
    EXPECT_FALSE(layer->combinedStencil);
    EXPECT_FALSE(layer->combinedStencilDirty);
}

TEST_F(LayerEffectiveImageTest, OpacityAndOwnStencilScaleThePixels) {
    Layer* layer = paintLayer();
    layer->setOpacity(0.5f);
    ilImage* shown = layer->getEffectiveImage(nullptr, false, true);
    ASSERT_EQ(shown, Layer::effectiveScratch.get());
    ASSERT_NE(shown, layer->colorImage.get());
    // 0.5 x 255 = 127.5 rounds half away to 128.
    EXPECT_EQ(pixelAt(shown, 5, 5), scaledPixel(kColour, 128));
    EXPECT_EQ(pixelAt(shown, 127, 127), scaledPixel(kColour, 128));
    EXPECT_EQ(pixelAt(shown, 128, 5), 0u);
    EXPECT_EQ(dataBox(layer->colorImage.get()), kTile) << "the layer itself is left alone";

    // Back to opaque, with a stencil hiding the left half and letting 128
    // through over a stripe of the right half.
    layer->setOpacity(1.0f);
    fillBox(layer->stencilImage.get(), ImageBox(0, 0, 0, 64, 128, 1), 0);
    fillBox(layer->stencilImage.get(), ImageBox(64, 0, 0, 64, 128, 1), 255);
    // Has to come after the 255 fill, since it overwrites the top eight rows of that half. Pixel
    // (70, 3) is in the stripe and (70, 50) below it.
    fillBox(layer->stencilImage.get(), ImageBox(64, 0, 0, 64, 8, 1), 128);
    shown = layer->getEffectiveImage(nullptr, false, true);
    ASSERT_EQ(shown, Layer::effectiveScratch.get());
    EXPECT_EQ(pixelAt(shown, 10, 50), 0u);
    EXPECT_EQ(pixelAt(shown, 70, 50), kColour) << "255 lets everything through";
    EXPECT_EQ(pixelAt(shown, 70, 3), scaledPixel(kColour, 128));
}

TEST_F(LayerEffectiveImageTest, CombinedStencilOfTheStencilLayersAbove) {
    Layer* layer = paintLayer();
    // The first stencil covers the left half, the second the upper right quarter. Only the lower
    // right quarter, probed at (100, 100), stays visible.
    coverageLayer(false, ImageBox(0, 0, 0, 64, 128, 1));
    coverageLayer(false, ImageBox(64, 0, 0, 64, 64, 1));

    ilImage* shown = layer->getEffectiveImage(nullptr, false, true);
    ASSERT_TRUE(layer->combinedStencil);
    ASSERT_EQ(shown, Layer::effectiveScratch.get());
    ilImage* combined = layer->combinedStencil.get();
    // Coverage is turned round in the combined image: 255 on a stencil layer becomes 0 here, ready
    // to multiply pixels with.
    EXPECT_EQ(pixelAt(combined, 10, 100), 0u);
    EXPECT_EQ(pixelAt(combined, 100, 10), 0u);
    EXPECT_EQ(pixelAt(combined, 100, 100), 255u);
    EXPECT_EQ(pixelAt(combined, 500, -300), 255u) << "open outside its data";
    EXPECT_EQ(pixelAt(shown, 10, 100), 0u);
    EXPECT_EQ(pixelAt(shown, 100, 10), 0u);
    EXPECT_EQ(pixelAt(shown, 100, 100), kColour);

    // Cached until something marks it dirty.
    EXPECT_FALSE(layer->combinedStencilDirty);
    ilImage* before = layer->combinedStencil.get();
    layer->getEffectiveImage(nullptr, false, true);
    EXPECT_EQ(layer->combinedStencil.get(), before);
}

TEST_F(LayerEffectiveImageTest, RenderWithAStrokeStencilShowsTheLayerItself) {
    // The stroke's stencil lets everything through; the combined stencil,
    // out of date when the render starts, hides the left half.
    for (bool dirty : {true, false}) {
        SCOPED_TRACE(dirty ? "combined stencil out of date" : "combined stencil kept");
        core.dropStacks();
        stack = core.createStack(2);
        Layer* layer = paintLayer();
        coverageLayer(false, ImageBox(0, 0, 0, 64, 128, 1));
        // Both passes start out of date. In the second, the extra getEffectiveImage() call brings
        // the combined stencil up to date, so the render finds it ready; in the first the render
        // has to rebuild it itself.
        layer->combinedStencilDirty = true;
        if (!dirty)
            layer->getEffectiveImage(nullptr, false, true);
        ilImageRef stroke(new ilSmartImage(PixelValue(DataType::UChar, 1)));
        // An all-open stroke stencil changes nothing, so what is missing from the result was
        // hidden by the combined stencil.
        fillBox(stroke.get(), kTile, 255);
        ilImage* shown = layer->renderWithStencil(&kTile, stroke.get());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown, Layer::effectiveScratch.get());
        EXPECT_EQ(pixelAt(shown, 10, 100), 0u);
        EXPECT_EQ(pixelAt(shown, 100, 100), kColour);
        EXPECT_FALSE(layer->combinedStencilDirty);
    }
}

TEST_F(LayerEffectiveImageTest, LeftOutStencilLayers) {
    struct Case {
        const char* name;
        void (*change)(Layer*);
    };
    // Each change alone makes the only stencil layer count for nothing, so the layer must hand
    // back its own image and keep no combined stencil. An opacity of 0.002 is still treated as
    // none.
    const Case cases[] = {
        {"hidden", [](Layer* l) { l->visible = false; }},
        {"disabled", [](Layer* l) { l->stencilEnabled = false; }},
        {"opacity 0.002", [](Layer* l) { l->setOpacity(0.002f); }},
        {"opacity 0", [](Layer* l) { l->setOpacity(0.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.dropStacks();
        stack = core.createStack(2);
        Layer* layer = paintLayer();
        Layer* stencil = coverageLayer(false, kTile);
        c.change(stencil);
        // Two of the cases write fields directly, so the flag is set by hand to have the stencil
        // worked out with the change in place.
        layer->combinedStencilDirty = true;
        EXPECT_EQ(layer->getEffectiveImage(nullptr, false, true), layer->colorImage.get());
        EXPECT_FALSE(layer->combinedStencil);
    }
    // Opacity just above the threshold counts, and scales the coverage.
    core.dropStacks();
    stack = core.createStack(2);
    Layer* layer = paintLayer();
    Layer* stencil = coverageLayer(false, kTile);
    stencil->setOpacity(0.5f);
    layer->getEffectiveImage(nullptr, false, true);
    ASSERT_TRUE(layer->combinedStencil);
    // Half of full coverage leaves about 255 - 128 = 127. The range of 126 to 128 allows for
    // rounding.
    const uint32_t left = pixelAt(layer->combinedStencil.get(), 30, 30);
    EXPECT_GE(left, 126u);
    EXPECT_LE(left, 128u);
}

TEST_F(LayerEffectiveImageTest, MaskAndStencilLayersShowTheirOverlays) {
    paintLayer();
    // Half coverage over the box: the overlay is scaled by the coverage,
    // the opacity (stencils: 0.5 in place of it) and the overlay opacity.
    Layer* stencil = coverageLayer(false, kTile, 128);
    stencil->setOpacity(0.3f);
    ilImage* shown = stencil->getEffectiveImage(nullptr, false, true);
    ASSERT_EQ(shown, Layer::effectiveScratch.get());
    // One step for each factor: coverage 128, the fixed 0.5 and the overlay opacity. They are
    // applied in turn because each step rounds by itself. The 0.3 set above appears in none of
    // them.
    const uint32_t yellow = scaledPixel(scaledPixel(scaledPixel(0xff00ffffu, 128), 128), 128);
    EXPECT_EQ(pixelAt(shown, 9, 9), yellow);
    EXPECT_EQ(pixelAt(shown, 200, 9), 0u);

    Layer* mask = coverageLayer(true, kTile, 255);
    mask->overlayColor = ktColor(1, 0, 0, 1);
    mask->setOpacity(0.5f);
    mask->overlayOpacity = 1.0f;
    // Coverage and overlay opacity are both full, so only the layer opacity of 0.5 is left to
    // scale the red. The stencil layer lies below the mask and does not cut it.
    shown = mask->getEffectiveImage(nullptr, false, true);
    EXPECT_EQ(pixelAt(shown, 9, 9), scaledPixel(0xff0000ffu, 128));
}

TEST_F(LayerEffectiveImageTest, RenderIntoRedrawsTheTargetThroughTheLayer) {
    Layer* layer = paintLayer();
    layer->setOpacity(0.5f);
    ilImageRef target(new ilSmartImage(zeroPixelRGBA));
    fillBox(target.get(), kTile, 0xff808080u);
    ResourceRef<PaintOps> ops(new PaintOps(target.get(), 1));
    // The layer acts as a filter on the target: the grey already there is scaled by the layer's
    // opacity, and the layer's own colour does not appear.
    layer->renderInto(&kTile, ops.get());
    EXPECT_EQ(pixelAt(target.get(), 3, 3), scaledPixel(0xff808080u, 128));
}

TEST_F(LayerEffectiveImageTest, PaintMaskOfTheAttachedMasks) {
    Layer* layer = paintLayer();
    // A stencil layer between the paint layer and the mask does not end the
    // run.
    coverageLayer(false, ImageBox(0, 0, 0, 16, 16, 1));
    coverageLayer(true, ImageBox(0, 0, 0, 32, 32, 1));
    const ImageBox canvas(0, 0, 0, 64, 64, 1);

    ilImageRef mask;
    layer->buildPaintMask(mask, canvas, false);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->getChannels(), 1);
    // The mask covers 0 to 31 both ways, so (20, 20) is masked and (40, 40) is not. The stencil's
    // 16 x 16 block adds nothing.
    EXPECT_EQ(pixelAt(mask.get(), 20, 20), 255u);
    EXPECT_EQ(pixelAt(mask.get(), 40, 40), 0u);

    // A paint layer ends the run: a mask above it is not this layer's.
    core.dropStacks();
    stack = core.createStack(2);
    layer = paintLayer();
    paintLayer();
    coverageLayer(true, kTile);
    // The reference still holds the mask built above. The call has to clear it, since callers take
    // null to mean that there is no mask.
    layer->buildPaintMask(mask, canvas, false);
    EXPECT_FALSE(mask);

    // A mask layer gives none of its own without useSelf; hidden masks and
    // masks of opacity 0.002 draw nothing.
    Layer* own = stack->topLayer;
    own->buildPaintMask(mask, canvas, false);
    EXPECT_FALSE(mask);
    own->buildPaintMask(mask, canvas, true);
    EXPECT_TRUE(mask);
    own->maskShown = false;
    own->buildPaintMask(mask, canvas, true);
    EXPECT_FALSE(mask);
    // Shown again, so that the next check depends on the opacity alone.
    own->maskShown = true;
    own->setOpacity(0.002f);
    own->buildPaintMask(mask, canvas, true);
    EXPECT_FALSE(mask);
}

TEST_F(LayerEffectiveImageTest, PaintMaskCarriesTheMaskFillAndItsOpacity) {
    Layer* layer = paintLayer();
    Layer* mask = addLayer(*stack, makeLayer(true));
    const uint8_t full = 255;
    // A fill of 255 masks everything without stored data; the block written next is the only
    // opening.
    mask->colorImage->setFillValue(PixelValue(DataType::UChar, 1, &full));
    fillBox(mask->colorImage.get(), ImageBox(0, 0, 0, 8, 8, 1), 0);
    ASSERT_EQ(pixelAt(mask->colorImage.get(), 3, 3), 0u);
    mask->setOpacity(0.5f);
    ilImageRef paintMask;
    layer->buildPaintMask(paintMask, ImageBox(0, 0, 0, 64, 64, 1), false);
    ASSERT_TRUE(paintMask);
    // The fill keeps its full 255 although the mask is at half opacity. Inside the canvas the
    // opacity does count: 255 x 128 >> 8 = 127 at (30, 30).
    EXPECT_EQ(paintMask->getFillValue().getChannel(0), 255.0) << "masked far outside";
    EXPECT_EQ(pixelAt(paintMask.get(), 3, 3), 0u);
    EXPECT_EQ(pixelAt(paintMask.get(), 30, 30), (255u * 128u) >> 8);
}

TEST_F(LayerEffectiveImageTest, BakeOpacitySetsFullOpacityInEveryCase) {
    struct Case {
        float opacity;
        uint32_t expected;
    };
    // 0.5 x 255 truncates to 127; 0.999 changes no pixel.
    const Case cases[] = {{0.5f, scaledPixel(kColour, 127)}, {0.999f, kColour}, {1.0f, kColour}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        Layer* layer = paintLayer();
        // Writes the field directly and then clears the flag, so a dirty thumbnail afterwards can
        // only come from bakeOpacity(). It is expected even at 1.0, where no pixel changes.
        layer->opacity = c.opacity;
        layer->thumbnailDirty = false;
        layer->bakeOpacity();
        EXPECT_EQ(layer->opacity, 1.0f);
        EXPECT_TRUE(layer->thumbnailDirty);
        EXPECT_EQ(pixelAt(layer->colorImage.get(), 50, 50), c.expected);
    }
    // Without pixels the opacity is still set.
    Layer* empty = addLayer(*stack, makeLayer());
    empty->opacity = 0.3f;
    empty->bakeOpacity();
    EXPECT_EQ(empty->opacity, 1.0f);
}

TEST_F(LayerEffectiveImageTest, BakeStencilMultipliesAndOpens) {
    Layer* layer = paintLayer();
    fillBox(layer->stencilImage.get(), ImageBox(0, 0, 0, 64, 128, 1), 0);
    // Multiplies the stencil into the colour and then opens it. Left closed, it would be applied a
    // second time whenever the layer is shown.
    layer->bakeStencil();
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 10, 10), 0u);
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 100, 10), kColour) << "outside the stencil data";
    // The stencil is open again, inside its pages and outside.
    EXPECT_EQ(pixelAt(layer->stencilImage.get(), 10, 10), 255u);
    EXPECT_EQ(pixelAt(layer->stencilImage.get(), -500, 10), 255u);
    EXPECT_TRUE(layer->thumbnailDirty);
}

TEST_F(LayerEffectiveImageTest, MaskedFillOnlyForMaskLayers) {
    const uint8_t full = 255;
    const PixelValue grey255(DataType::UChar, 1, &full);
    // The stored pixels are all 0, so the answer changes with the fill value alone.
    Layer* mask = coverageLayer(true, kTile, 0);
    EXPECT_FALSE(mask->hasMaskedFill());
    mask->colorImage->setFillValue(grey255);
    EXPECT_TRUE(mask->hasMaskedFill());

    Layer* paint = addLayer(*stack, makeLayer());
    const uint8_t all[4] = {255, 255, 255, 255};
    paint->colorImage->setFillValue(PixelValue(DataType::UChar, 4, all));
    // The fill is just as full here, and on the stencil layer below, but only a mask can have a
    // masked fill.
    EXPECT_FALSE(paint->hasMaskedFill());
    Layer* stencil = coverageLayer(false, kTile, 0);
    stencil->colorImage->setFillValue(grey255);
    EXPECT_FALSE(stencil->hasMaskedFill());
}

TEST_F(LayerEffectiveImageTest, CombinedStencilFollowsMovedLayers) {
    // The owner and its stencil moved together: the stencil still covers
    // the same pixels of the owner.
    Layer* layer = paintLayer();
    Layer* stencil = coverageLayer(false, ImageBox(0, 0, 0, 32, 32, 1));
    layer->setOffset(10, 4);
    stencil->setOffset(10, 4);
    layer->getEffectiveImage(nullptr, false, true);
    ASSERT_TRUE(layer->combinedStencil);
    // The combined stencil uses the owner's own pixel coordinates. Equal offsets cancel out, so it
    // still hides 0 to 31 and x 40 is open; in canvas coordinates the hidden part would be 10 to
    // 41 and would include it.
    EXPECT_EQ(pixelAt(layer->combinedStencil.get(), 25, 25), 0u);
    EXPECT_EQ(pixelAt(layer->combinedStencil.get(), 40, 25), 255u);

    // A stencil moved on its own covers the owner where it now lies.
    stencil->setOffset(30, 4);
    layer->getEffectiveImage(nullptr, false, true);
    ASSERT_TRUE(layer->combinedStencil);
    EXPECT_EQ(pixelAt(layer->combinedStencil.get(), 5, 25), 255u);
    EXPECT_EQ(pixelAt(layer->combinedStencil.get(), 25, 25), 0u);
    EXPECT_EQ(pixelAt(layer->combinedStencil.get(), 45, 25), 0u);
    EXPECT_EQ(pixelAt(layer->combinedStencil.get(), 55, 25), 255u);
}
