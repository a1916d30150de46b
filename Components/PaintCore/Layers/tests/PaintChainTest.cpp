/*
 * Paints through a layer stack's paint chain and reads pixels back to see which layer was hit and
 * how far a mask held the paint off. The fixture gives a stack one current layer filled with a
 * known colour, and paint() sends a box through whatever getPaintOps returns. The tests vary the
 * selection, the mask layers, the current layer and stencil mode. Most then call updatePaintMask,
 * which derives paintMaskImage. The next getPaintOps decides from that image whether maskingOps
 * heads the chain or layerOps stands alone, so a test that sets currentLayer directly has to
 * update the mask before it paints.
 */
#include "Components/PaintCore/Layers/LayerStack.h"

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

// Colours that differ in blue, green and red, so a half mix shows in three channels: red goes from
// 96 towards 255 and ends near 175, green from 64 to 32, blue from 32 to 16. Alpha is 255 in both.
constexpr uint32_t kOld = 0xff204060u;
constexpr uint32_t kPaint = 0xff0000ffu;

class PaintChainTest : public LayersTest {
protected:
    void SetUp() override {
        LayersTest::SetUp();
        stack = core.createStack(1);
        layer = addLayer(*stack, makeLayer());
        fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 24, 16, 1), kOld);
    }

    /// Writes kPaint over the box through the stack's chain.
    void paint(const ImageBox& box) {
        // Fetched anew for every write, because this call is what brings the chain in line with
        // the current mask and layer.
        PaintOps* ops = stack->getPaintOps();
        // A fatal assertion in a helper leaves just the helper; the calling test goes on and fails
        // at its pixel checks.
        ASSERT_NE(ops, nullptr);
        // With these arguments the tests expect an unmasked pixel to come out as exactly kPaint,
        // with nothing of kOld left.
        ops->setBlendFunc(1, 0);
        const uint32_t pixel = kPaint;
        // One source pixel serves the whole box, whose coordinates are those of the layer, not of
        // the stack.
        ops->writePixels(box.x, box.y, box.nx, box.ny, &pixel, nullptr);
    }

    uint32_t at(int32_t x, int32_t y) { return pixelAt(layer->colorImage.get(), x, y); }

    // Plain pointers: the slot in core holds the stack's reference and the stack holds the
    // layer's, so both are good for no longer than the slot is filled.
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
};

} // namespace

TEST_F(PaintChainTest, ChainOnTheCurrentLayer) {
    PaintOps* ops = stack->getPaintOps();
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops, stack->layerOps.get());
    EXPECT_EQ(ops->getTarget(), layer->colorImage.get());
    EXPECT_FALSE(stack->maskingOps);

    // Another current layer: the same stage, retargeted.
    Layer* other = addLayer(*stack, makeLayer());
    EXPECT_EQ(stack->getPaintOps(), ops);
    EXPECT_EQ(ops->getTarget(), other->colorImage.get());

    // Without a current layer no chain can be built.
    core.dropStacks();
    // The layer member still names a layer of the dropped stack, so at() and paint() are of no use
    // from here on.
    stack = core.createStack(1);
    EXPECT_EQ(stack->getPaintOps(), nullptr);
}

// Mask values count the opposite way to selection: 255 blocks paint and 0 lets it through. After
// the two unmask calls columns 0 to 7 hold 0, columns 8 to 15 hold 127, and the rest keep 255.
TEST_F(PaintChainTest, SelectionHoldsPaintBack) {
    // Nothing selected, then the left 8 columns fully and the next 8 half.
    stack->maskAll();
    ilImageRef full = filledImage(1, ImageBox(0, 0, 0, 8, 16, 1), 255);
    ilImageRef half = filledImage(1, ImageBox(8, 0, 0, 8, 16, 1), 128);
    stack->unmaskUnderImage(full.get(), 0, 0);
    stack->unmaskUnderImage(half.get(), 0, 0);
    stack->updatePaintMask();
    ASSERT_TRUE(stack->selectionActive);
    ASSERT_TRUE(stack->paintMaskImage);

    paint(ImageBox(0, 0, 0, 24, 16, 1));
    EXPECT_EQ(stack->paintOps.get(), stack->maskingOps.get());
    EXPECT_EQ(at(3, 3), kPaint) << "selected";
    EXPECT_EQ(at(20, 3), kOld) << "masked (255)";
    const uint32_t mixed = at(12, 3);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const int got = int((mixed >> (8 * c)) & 0xff);
        const int from = int((kOld >> (8 * c)) & 0xff), to = int((kPaint >> (8 * c)) & 0xff);
        // The tolerance of 2 leaves room for the mask being 127 rather than an exact half, and for
        // rounding in the blend.
        EXPECT_NEAR(got, (from + to) / 2, 2) << "half masked: half the paint";
    }

    // The selection layer itself, when current, is painted directly.
    stack->currentLayer = stack->selectionLayer.get();
    // currentLayer was assigned directly, so the restriction from the earlier update stays in
    // force until this call drops it.
    stack->updatePaintMask();
    EXPECT_FALSE(stack->selectionActive);
    EXPECT_EQ(stack->getPaintOps(), stack->layerOps.get());
    EXPECT_EQ(stack->layerOps->getTarget(), stack->selectionLayer->colorImage.get());
}

// The mask must have no edge: what lies outside its stored data reads the fill value 255, so a box
// thousands of pixels away is blocked as well. The point (5003, -3997) lies inside the painted box
// and still reads 0, the value of a pixel that was never written.
TEST_F(PaintChainTest, MaskAllMasksFarOutsideTheCanvas) {
    stack->maskAll();
    ilImageRef hole = filledImage(1, ImageBox(0, 0, 0, 4, 4, 1), 255);
    stack->unmaskUnderImage(hole.get(), 0, 0);
    stack->updatePaintMask();
    ASSERT_TRUE(stack->paintMaskImage);
    EXPECT_EQ(stack->paintMaskImage->getFillValue().getChannel(0), 255.0);

    paint(ImageBox(5000, -4000, 0, 10, 10, 1));
    EXPECT_EQ(at(5003, -3997), 0u);
    paint(ImageBox(0, 0, 0, 2, 2, 1));
    EXPECT_EQ(at(1, 1), kPaint);
}

TEST_F(PaintChainTest, ResetSelectionClearsAndUnrestricts) {
    stack->maskAll();
    ilImageRef hole = filledImage(1, ImageBox(0, 0, 0, 4, 4, 1), 255);
    stack->unmaskUnderImage(hole.get(), 0, 0);
    stack->updatePaintMask();
    ASSERT_TRUE(stack->selectionActive);

    stack->resetSelection();
    // Resetting keeps the selection layer and turns its fill value to 0, so both stored and
    // unstored pixels read as unmasked.
    ilImage* mask = stack->selectionLayer->colorImage.get();
    EXPECT_EQ(mask->getFillValue().getChannel(0), 0.0);
    EXPECT_EQ(pixelAt(mask, 10, 10), 0u);
    EXPECT_FALSE(stack->selectionActive);
    EXPECT_FALSE(stack->paintMaskImage);

    // The masking stage goes with the next chain update.
    paint(ImageBox(10, 10, 0, 2, 2, 1));
    EXPECT_FALSE(stack->maskingOps);
    EXPECT_EQ(at(10, 10), kPaint);

    // maskAll right after a reset changes only the fill value: every pixel
    // reads 255, also those of pages that were written before.
    stack->maskAll();
    mask = stack->selectionLayer->colorImage.get();
    EXPECT_EQ(mask->getFillValue().getChannel(0), 255.0);
    EXPECT_TRUE(dataBox(mask).isEmpty());
    // The dot forces real data into the mask again. Its neighbour (21, 20) must then read 255,
    // which shows that newly stored pixels start from the fill value, and (2, 2) shows that the
    // earlier hole is gone.
    ilImageRef dot = filledImage(1, ImageBox(20, 20, 0, 1, 1, 1), 255);
    stack->unmaskUnderImage(dot.get(), 0, 0);
    EXPECT_EQ(pixelAt(mask, 20, 20), 0u);
    EXPECT_EQ(pixelAt(mask, 2, 2), 255u);
    EXPECT_EQ(pixelAt(mask, 21, 20), 255u);
}

// The offset is rounded before it is added to the image's column: -2.5 becomes -3 and column 10
// lands on 7, while 2.4 becomes 2 and gives 12. Truncating, or rounding halves upwards, would put
// the first case on column 8.
TEST_F(PaintChainTest, UnmaskPlacesTheImageRoundedHalfAway) {
    struct Case {
        float x;
        int32_t cleared; ///< the column the image's pixel 10 lands on
    };
    for (const Case c : {Case{-2.5f, 7}, Case{2.5f, 13}, Case{2.4f, 12}, Case{0.0f, 10}}) {
        SCOPED_TRACE(c.x);
        stack->resetSelection();
        stack->maskAll();
        ilImageRef dot = filledImage(1, ImageBox(10, 5, 0, 1, 1, 1), 255);
        stack->unmaskUnderImage(dot.get(), c.x, 0);
        ilImage* mask = stack->selectionLayer->colorImage.get();
        EXPECT_EQ(pixelAt(mask, c.cleared, 5), 0u);
        // Both neighbours must stay masked, otherwise a dot smeared over two columns would pass.
        EXPECT_EQ(pixelAt(mask, c.cleared - 1, 5), 255u);
        EXPECT_EQ(pixelAt(mask, c.cleared + 1, 5), 255u);
    }
    // Half coverage halves the mask.
    stack->resetSelection();
    stack->maskAll();
    ilImageRef half = filledImage(1, ImageBox(0, 0, 0, 2, 2, 1), 128);
    stack->unmaskUnderImage(half.get(), 0, 0);
    // Coverage is taken off the mask: 255 less 128 leaves 127.
    EXPECT_EQ(pixelAt(stack->selectionLayer->colorImage.get(), 1, 1), 127u);
}

TEST_F(PaintChainTest, SelectionLayerColours) {
    ilImageRef dot = filledImage(1, ImageBox(0, 0, 0, 1, 1, 1), 255);
    const ktColor colour(0.1f, 0.2f, 0.3f, 1);
    stack->selectionColor = colour;
    stack->selectionOpacity = 0.25f;
    // An existing selection layer keeps its colour through a reset.
    stack->resetSelection();
    EXPECT_NE(stack->selectionLayer->overlayColor, colour);
    EXPECT_EQ(stack->selectionLayer->overlayOpacity, 0.5f);
    // A new one takes the stack's.
    stack->selectionLayer.reset();
    stack->unmaskUnderImage(dot.get(), 0, 0);
    ASSERT_TRUE(stack->selectionLayer);
    EXPECT_EQ(stack->selectionLayer->overlayColor, colour);
    EXPECT_EQ(stack->selectionLayer->overlayOpacity, 0.25f);
}

// While a stroke is active the chain, its target and its mask must not change, or one stroke would
// end up spread over two layers.
TEST_F(PaintChainTest, StrokeFreezesTheChain) {
    Layer* lower = layer;
    Layer* upper = addLayer(*stack, makeLayer());
    addLayer(*stack, makeLayer(true)); // a mask attached above upper
    // The mask needs data, since an empty one would give no masking stage to freeze.
    fillBox(stack->topLayer->colorImage.get(), ImageBox(0, 0, 0, 8, 8, 1), 255);
    // addLayer made the mask current; the stroke is meant for the layer beneath it.
    stack->currentLayer = upper;
    stack->updatePaintMask();
    PaintOps* head = stack->getPaintOps();
    ASSERT_EQ(head, stack->maskingOps.get());
    ilImage* mask = stack->paintMaskImage.get();

    core.strokeActive = true;
    stack->currentLayer = lower;
    stack->updatePaintMask();
    // This request is dropped, not put off: after the stroke the chain aims at the lower layer's
    // colour image, not at a stencil.
    stack->setPaintToStencil(true);
    EXPECT_EQ(stack->getPaintOps(), head);
    EXPECT_EQ(head->getTarget(), upper->colorImage.get());
    EXPECT_EQ(stack->paintMaskImage.get(), mask);
    EXPECT_FALSE(stack->paintToStencil);

    // After the stroke the chain follows the current layer, whose attached
    // layers hold no mask.
    core.strokeActive = false;
    stack->updatePaintMask();
    EXPECT_FALSE(stack->paintMaskImage);
    EXPECT_EQ(stack->getPaintOps(), stack->layerOps.get());
    EXPECT_EQ(stack->layerOps->getTarget(), lower->colorImage.get());
    EXPECT_FALSE(stack->maskingOps);
}

TEST_F(PaintChainTest, StencilPaintingCreatesTheStencilAndRetargets) {
    stack->getPaintOps();
    layer->stencilImage.reset();
    stack->setPaintToStencil(true);
    ASSERT_TRUE(layer->stencilImage);
    EXPECT_EQ(layer->stencilImage->getChannels(), 1);
    ASSERT_NE(stack->paintOps.get(), nullptr);
    // Read from the member and not through getPaintOps, to show that the switch itself retargets
    // the chain.
    EXPECT_EQ(stack->paintOps->getTarget(), layer->stencilImage.get());

    // Another layer without a stencil gets one when it becomes current.
    Layer* other = addLayer(*stack, makeLayer());
    other->stencilImage.reset();
    // Here the stencil mode is already on, so it is the chain update that has to create the
    // missing stencil.
    stack->getPaintOps();
    ASSERT_TRUE(other->stencilImage);
    EXPECT_EQ(stack->paintOps->getTarget(), other->stencilImage.get());

    stack->setPaintToStencil(false);
    EXPECT_EQ(stack->paintOps->getTarget(), other->colorImage.get());
}

TEST_F(PaintChainTest, EmptyMaskBlocksNothing) {
    // A mask layer with nothing in it gives no paint mask.
    addLayer(*stack, makeLayer(true));
    stack->currentLayer = layer;
    stack->updatePaintMask();
    EXPECT_FALSE(stack->paintMaskImage);
    paint(ImageBox(0, 0, 0, 24, 16, 1));
    EXPECT_FALSE(stack->maskingOps);
    EXPECT_EQ(at(5, 5), kPaint);

    // A mask image whose data bounds are empty counts as none.
    stack->paintMaskImage = ilImageRef(new ilSmartImage(zeroPixelGrey));
    // The image was assigned behind updatePaintMask's back, so getPaintOps must test for empty
    // bounds itself.
    EXPECT_EQ(stack->getPaintOps(), stack->layerOps.get());
}

// The mask lies in stack coordinates and the paint in layer coordinates, so the masking stage has
// to add the layer's offset before it looks up the mask. The mask blocks stack columns 0 to 9.
TEST_F(PaintChainTest, MaskLinesUpWithAMovedLayer) {
    addLayer(*stack, makeLayer(true));
    fillBox(stack->topLayer->colorImage.get(), ImageBox(0, 0, 0, 10, 16, 1), 255);
    stack->currentLayer = layer;
    layer->setOffset(4, 0);
    stack->updatePaintMask();
    paint(ImageBox(0, 0, 0, 16, 4, 1));
    ASSERT_TRUE(stack->maskingOps);
    EXPECT_EQ(stack->maskingOps->getMaskOffsetX(), 4);
    // Layer pixel 5 lies at stack 9 (masked), layer pixel 6 at stack 10.
    EXPECT_EQ(at(5, 1), kOld);
    EXPECT_EQ(at(6, 1), kPaint);
}
