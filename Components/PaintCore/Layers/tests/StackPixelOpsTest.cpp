/*
 * Runs the stack operations that rewrite a layer's pixels: checkerboard, clears, fill, colour
 * adjustment, image replacement and flip. The fixture supplies a current layer painted red over
 * the canvas; a test sets up a selection, paint mask or offset as needed, calls the operation on
 * the stack and reads back single pixels or the box holding data. Two kinds of coordinates meet
 * here: boxes passed to the stack are in stack coordinates, while pixels are read in layer
 * coordinates, which differ by the layer's offset. Mask coverage protects pixels, so a selection
 * is a hole in a mask that otherwise covers everything.
 */
#include <functional>
#include <string>

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ColorAdjustParm.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"
#include "TransformTestSupport.h"

using namespace layertest;

namespace {

// A stack of canvas (0, 0, 24, 16) with one red paint layer over the whole
// canvas, current.
class StackPixelOpsTest : public OneStackTest {
protected:
    void SetUp() override {
        OneStackTest::SetUp();
        stack->getCanvasBounds();
        layer = addLayer(*stack, makeLayer());
        fillBox(color(), canvas, kRed);
    }

    // Fetched from the layer on each call, because setColorImage and setLayerImage exchange the
    // image; a pointer kept from before such a call would still name the old one.
    ilImage* color() const { return layer->colorImage.get(); }

    /// Selects exactly the box (stack coordinates) at the coverage.
    void select(const ImageBox& box, uint8_t coverage = 255) {
        // Protection goes over everything first, which also wipes out an earlier selection, and
        // the box is then taken out of it. At 255 the box opens fully; at 128 about half of the
        // protection remains. updatePaintMask comes last, so that the state derived from the mask
        // matches the finished selection.
        stack->maskAll();
        ilImageRef hole(new ilSmartImage(zeroPixelGrey));
        fillBox(hole.get(), box, coverage);
        stack->unmaskUnderImage(hole.get(), 0, 0);
        stack->updatePaintMask();
    }

    // A box gives its origin in the first three numbers and its extent in the last three; the
    // third axis stays at origin 0 and extent 1.
    const ImageBox canvas{0, 0, 0, 24, 16, 1};
    Layer* layer = nullptr;
};

} // namespace

TEST_F(StackPixelOpsTest, CheckerboardCoversTheCanvasWithWholeSquares) {
    struct Case {
        // The counts are the canvas extent divided by the square size, rounded up: for size 5, 24
        // / 5 gives 5 columns and 16 / 5 gives 4 rows, so the data reaches 25 by 20.
        int32_t size, columns, rows;
    };
    for (const Case& c : {Case{10, 3, 2}, Case{8, 3, 2}, Case{5, 5, 4}, Case{30, 1, 1}}) {
        SCOPED_TRACE(c.size);
        // Each size gets an empty image, since squares left from a larger board would spoil the
        // data box: size 10 writes 30 by 20, size 8 just 24 by 16.
        layer->setColorImage(ilImageRef(new ilSmartImage(zeroPixelRGBA)).get());
        stack->fillCheckerboard(c.size);
        layer->shrinkWrap(false, true); // the display pass leases whole pages
        EXPECT_EQ(dataBox(color()), ImageBox(0, 0, 0, c.columns * c.size, c.rows * c.size, 1));
        for (int32_t i = 0; i < c.rows; ++i)
            for (int32_t j = 0; j < c.columns; ++j) {
                // Each square's far corner too, past the canvas at the edges.
                const uint32_t want = (i + j) % 2 == 0 ? kBlack : kWhite;
                EXPECT_EQ(pixelAt(color(), j * c.size, i * c.size), want);
                EXPECT_EQ(pixelAt(color(), j * c.size + c.size - 1, i * c.size + c.size - 1), want);
            }
    }
    EXPECT_GT(core.stackEdits, 0);
    // Nothing is left waiting to be redrawn once the operation returns.
    EXPECT_TRUE(stack->dirtyBox.isEmpty());
}

// A square size of 0 gives no number of columns or rows to divide the canvas into, so the call has
// to leave the red pixels as they are.
TEST_F(StackPixelOpsTest, CheckerboardOfNoSizeDoesNothing) {
    stack->fillCheckerboard(0);
    EXPECT_EQ(pixelAt(color(), 0, 0), kRed);
}

// Adding the shape layer makes it current, so the operations that take no handle reach it just
// like those that are given h.
TEST_F(StackPixelOpsTest, ShapeLayersAreLeftAlone) {
    Layer* shape = addLayer(*stack, makeShapeLayer());
    ilImage* pixels = shape->colorImage.get();
    const float blue[4] = {0, 0, 1, 1};
    ColorAdjustParm invert;
    invert.reset(ColorAdjustKind::Invert);
    ilImageRef other(new ilSmartImage(zeroPixelRGBA));
    const int32_t h = shape->handle;
    struct Case {
        const char* name;
        std::function<void(LayerStack&)> op;
    };
    const Case cases[] = {
        {"checkerboard", [](LayerStack& s) { s.fillCheckerboard(4); }},
        {"rect", [h](LayerStack& s) { s.clearLayerRect(ImageBox(0, 0, 0, 1, 1, 1), h); }},
        {"box", [h](LayerStack& s) { s.clearLayerBox(ImageBox(0, 0, 0, 8, 8, 1), h); }},
        {"selected", [h](LayerStack& s) { s.clearSelectedPixels(h); }},
        {"in selection", [h](LayerStack& s) { s.clearLayerInSelection(h); }},
        {"quiet", [](LayerStack& s) { s.clearCurrentLayerQuiet(); }},
        {"clear", [](LayerStack& s) { s.clearCurrentLayer(); }},
        {"fill", [&blue](LayerStack& s) { s.fillCurrentLayer(blue, 1, 0); }},
        {"adjust", [&invert, h](LayerStack& s) { s.adjustLayerColors(h, &invert); }},
        {"image", [&other, h](LayerStack& s) { s.setLayerImage(other.get(), h); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Painted again for each case, so that pixels changed by one operation don't make the
        // following cases fail as well.
        fillBox(pixels, canvas, kRed);
        c.op(*stack);
        // The pointer check catches an operation that exchanges the image, the pixel check one
        // that writes into it.
        EXPECT_EQ(shape->colorImage.get(), pixels);
        EXPECT_EQ(pixelAt(pixels, 3, 3), kRed);
    }
}

// The box is given in stack coordinates and has to be shifted by the layer's offset (2, 1): stack
// box (5, 3, 4, 4) becomes (3, 2, 4, 4) in the layer. A box larger than the layer keeps all 24 by
// 16 pixels, and an empty box keeps nothing.
TEST_F(StackPixelOpsTest, ClearLayerRectKeepsOnlyItsBox) {
    layer->setOffset(2, 1);
    struct Case {
        const char* name;
        ImageBox box;         // stack coordinates
        ImageBox keptInLayer; // what stays, layer coordinates
    };
    const Case cases[] = {
        {"inner box", ImageBox(5, 3, 0, 4, 4, 1), ImageBox(3, 2, 0, 4, 4, 1)},
        {"covers all", ImageBox(-10, -10, 0, 100, 100, 1), ImageBox(0, 0, 0, 24, 16, 1)},
        {"empty box", ImageBox(5, 3, 0, 0, 0, 1), ImageBox(0, 0, 0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillBox(color(), canvas, kRed);
        stack->clearLayerRect(c.box, layer->handle);
        layer->shrinkWrap(false, true);
        const ImageBox left = dataBox(color());
        // For the empty case just the emptiness is compared, because an empty box's origin has no
        // meaning and there is no pixel to sample.
        if (c.keptInLayer.isEmpty()) {
            EXPECT_TRUE(left.isEmpty());
            continue;
        }
        EXPECT_EQ(left, c.keptInLayer);
        EXPECT_EQ(pixelAt(color(), c.keptInLayer.x, c.keptInLayer.y), kRed);
    }
}

TEST_F(StackPixelOpsTest, ClearLayerBoxClearsInsideOnly) {
    // The -2 stands for the current layer where a handle is expected. The box covers columns 4 to
    // 7, so the samples at 3 and 8 are its direct neighbours on either side.
    EXPECT_EQ(stack->clearLayerBox(ImageBox(4, 4, 0, 4, 4, 1), -2), 0);
    EXPECT_EQ(pixelAt(color(), 5, 5), 0u);
    EXPECT_EQ(pixelAt(color(), 3, 5), kRed);
    EXPECT_EQ(pixelAt(color(), 8, 5), kRed);
}

TEST_F(StackPixelOpsTest, SelectedPixelsGoMaskedOnesStay) {
    select(ImageBox(0, 0, 0, 8, 16, 1));
    ilImageRef half(new ilSmartImage(zeroPixelGrey));
    // Three bands result: columns 0 to 7 fully selected, 8 to 15 selected at 128 of 255, and 16 to
    // 23 still protected.
    fillBox(half.get(), ImageBox(8, 0, 0, 8, 16, 1), 128);
    stack->unmaskUnderImage(half.get(), 0, 0);
    stack->clearSelectedPixels(-2);
    EXPECT_EQ(pixelAt(color(), 3, 3), 0u);
    EXPECT_EQ(pixelAt(color(), 20, 3), kRed);
    // Half selected: about half of the pixel is left.
    const uint32_t partly = pixelAt(color(), 12, 3);
    // Selected at 128, the red pixel keeps 255 - 128 = 127. Alpha and red fall together because
    // the colour is stored multiplied by alpha; the tolerance of 2 leaves room for rounding.
    EXPECT_NEAR(double(partly >> 24), 127.0, 2.0);
    EXPECT_NEAR(double(partly & 0xff), 127.0, 2.0);
}

TEST_F(StackPixelOpsTest, WithoutAShownSelectionEverythingIsCleared) {
    // The fill value is what an image returns where nothing was stored. Pixel (100, 100) lies
    // outside the painted canvas, so reading it there shows whether the clear reset that value
    // too.
    color()->setFillValue(PixelValue(DataType::UChar, 4, "\x10\x10\x10\x10"));
    stack->clearSelectedPixels(-2);
    EXPECT_EQ(pixelAt(color(), 3, 3), 0u);
    EXPECT_EQ(pixelAt(color(), 100, 100), 0u) << "the fill value is reset too";
}

// A paint mask without an active selection makes the quiet clear keep its hands off the stored
// pixels, both under the mask at (3, 3) and beside it at (20, 3). The clear is seen just in the
// fill value read at (100, 100).
TEST_F(StackPixelOpsTest, QuietClearUnderAPaintMaskOnlyResetsTheFillValue) {
    stack->selectionActive = false;
    stack->paintMaskImage = ilImageRef(new ilSmartImage(zeroPixelGrey));
    fillBox(stack->paintMaskImage.get(), ImageBox(0, 0, 0, 4, 4, 1), 255);
    color()->setFillValue(PixelValue(DataType::UChar, 4, "\x10\x10\x10\x10"));
    stack->clearCurrentLayerQuiet();
    EXPECT_EQ(pixelAt(color(), 3, 3), kRed);
    EXPECT_EQ(pixelAt(color(), 20, 3), kRed);
    EXPECT_EQ(pixelAt(color(), 100, 100), 0u);
}

TEST_F(StackPixelOpsTest, QuietClearWithoutMaskOrSelectionClearsEverything) {
    stack->resetSelection();
    // Has to follow resetSelection: the branch tested here needs selectionActive to be false, and
    // the assertion stops the test if it isn't.
    stack->updatePaintMask();
    ASSERT_FALSE(stack->selectionActive);
    stack->clearCurrentLayerQuiet();
    EXPECT_EQ(pixelAt(color(), 3, 3), 0u);
    EXPECT_TRUE(dataBox(color()).isEmpty());
}

TEST_F(StackPixelOpsTest, ClearKeepsWhatThePaintMaskProtects) {
    stack->resetSelection();
    stack->selectionActive = false;
    stack->paintMaskImage = ilImageRef(new ilSmartImage(zeroPixelGrey));
    // Coverage 255 protects columns 0 to 7. Unlike the quiet clear, clearCurrentLayer goes on to
    // clear what lies beside the mask, so column 12 becomes empty.
    fillBox(stack->paintMaskImage.get(), ImageBox(0, 0, 0, 8, 16, 1), 255);
    stack->clearDirty();
    stack->clearCurrentLayer();
    EXPECT_EQ(pixelAt(color(), 3, 3), kRed);
    EXPECT_EQ(pixelAt(color(), 12, 3), 0u);
}

// While the selection is shown, the three operations agree: selected column 3 is cleared and
// protected column 12 stays. They part once the selection is hidden, which is tested after the
// loop.
TEST_F(StackPixelOpsTest, ClearInsideTheSelectionAndEraseFollowTheSelection) {
    struct Case {
        const char* name;
        std::function<void(LayerStack&, Layer*)> op;
    };
    const Case cases[] = {
        {"clear", [](LayerStack& s, Layer*) { s.clearCurrentLayer(); }},
        {"erase", [](LayerStack& s, Layer*) { s.eraseCurrentLayer(); }},
        {"clear in selection", [](LayerStack& s, Layer* l) { s.clearLayerInSelection(l->handle); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillBox(color(), canvas, kRed);
        select(ImageBox(0, 0, 0, 8, 16, 1));
        c.op(*stack, layer);
        EXPECT_EQ(pixelAt(color(), 3, 3), 0u);
        EXPECT_EQ(pixelAt(color(), 12, 3), kRed);
    }
    // Hidden selection: erase clears everything, the clear in the selection
    // nothing.
    stack->setLayerMaskShown(false, stack->getLayerCount() + 1);
    fillBox(color(), canvas, kRed);
    // Goes before the erase, because it has to leave the red in place and the erase then removes
    // it.
    stack->clearLayerInSelection(layer->handle);
    EXPECT_EQ(pixelAt(color(), 3, 3), kRed);
    stack->eraseCurrentLayer();
    EXPECT_EQ(pixelAt(color(), 12, 3), 0u);
}

TEST_F(StackPixelOpsTest, ClearLayerBelowEmptiesTheLayerUnderTheCurrentOne) {
    Layer* top = addLayer(*stack, makeLayer());
    fillBox(top->colorImage.get(), canvas, kWhite);
    // Lowered by hand, so that the true value read afterwards can come from nothing but the clear.
    layer->thumbnailDirty = false;
    stack->clearLayerBelow();
    EXPECT_EQ(pixelAt(color(), 5, 5), 0u);
    EXPECT_EQ(pixelAt(top->colorImage.get(), 5, 5), kWhite);
    EXPECT_TRUE(layer->thumbnailDirty);
    // The bottom layer has nothing below.
    stack->currentLayer = layer;
    fillBox(color(), canvas, kRed);
    stack->clearLayerBelow();
    EXPECT_EQ(pixelAt(color(), 5, 5), kRed);
}

TEST_F(StackPixelOpsTest, FillCurrentLayerBlendsTheColourAtTheOpacity) {
    layer->setColorImage(ilImageRef(new ilSmartImage(zeroPixelRGBA)).get());
    // With offset 3 the canvas columns 0 to 23 are layer columns -3 to 20, so 21 is the first one
    // the fill must not touch. Opaque blue at opacity 0.5 is stored as 0x80 in both alpha and
    // blue.
    layer->setOffset(3, 0);
    const float blue[4] = {0, 0, 1, 1};
    stack->fillCurrentLayer(blue, 0.5f, 0);
    // Over the canvas in layer coordinates.
    EXPECT_EQ(pixelAt(color(), -3, 0), 0x80800000u);
    EXPECT_EQ(pixelAt(color(), 20, 15), 0x80800000u);
    EXPECT_EQ(pixelAt(color(), 21, 15), 0u);
    EXPECT_EQ(stack->paintOps->getBlendMode(), 0);
}

TEST_F(StackPixelOpsTest, ColourAdjustmentIsLimitedByTheSelection) {
    select(ImageBox(0, 0, 0, 8, 16, 1));
    ColorAdjustParm invert;
    invert.reset(ColorAdjustKind::Invert);
    stack->adjustLayerColors(-2, &invert);
    EXPECT_TRUE(stack->hostDraws);
    // Inverting red leaves alpha at ff and turns the colours over: red becomes 0, green and blue
    // become ff.
    EXPECT_EQ(pixelAt(color(), 3, 3), 0xffffff00u);
    EXPECT_EQ(pixelAt(color(), 12, 3), kRed);
}

TEST_F(StackPixelOpsTest, ColourAdjustmentOfAnEmptyLayerDoesNothing) {
    layer->setColorImage(ilImageRef(new ilSmartImage(zeroPixelRGBA)).get());
    ColorAdjustParm invert;
    invert.reset(ColorAdjustKind::Invert);
    // An adjustment that runs leaves hostDraws set, as the previous test checks. Lowering it first
    // shows that the call on an empty layer returns before that point.
    stack->hostDraws = false;
    stack->adjustLayerColors(-2, &invert);
    EXPECT_FALSE(stack->hostDraws);
    EXPECT_TRUE(dataBox(color()).isEmpty());
}

TEST_F(StackPixelOpsTest, SetLayerImageLeavesTheCurrentLayerCurrent) {
    Layer* top = addLayer(*stack, makeLayer());
    ASSERT_EQ(stack->currentLayer, top);
    ilImageRef replacement(new ilSmartImage(zeroPixelRGBA));
    fillBox(replacement.get(), ImageBox(2, 2, 0, 3, 3, 1), 0xff00ff00u);
    stack->setLayerImage(replacement.get(), layer->handle);
    EXPECT_EQ(stack->currentLayer, top);
    // A copy of the image's data, not the image itself.
    EXPECT_NE(color(), replacement.get());
    EXPECT_NE(asSmartImage(color()), nullptr);
    EXPECT_EQ(pixelAt(color(), 3, 3), 0xff00ff00u);
    EXPECT_EQ(pixelAt(color(), 10, 10), 0u);
    // Painting the source afterwards must not show in the layer, as it would if both used the same
    // pixels.
    fillBox(replacement.get(), ImageBox(2, 2, 0, 3, 3, 1), kRed);
    EXPECT_EQ(pixelAt(color(), 3, 3), 0xff00ff00u);

    // A mask layer takes a one-channel image.
    Layer* mask = addLayer(*stack, makeLayer(true));
    ilImageRef coverage(new ilSmartImage(zeroPixelGrey));
    fillBox(coverage.get(), ImageBox(0, 0, 0, 2, 2, 1), 200);
    // Here -2 reaches the mask layer, which became current when it was added.
    stack->setLayerImage(coverage.get(), -2);
    EXPECT_EQ(mask->colorImage->getChannels(), 1);
    EXPECT_EQ(pixelAt(mask->colorImage.get(), 1, 1), 200u);
}

TEST_F(StackPixelOpsTest, FlipLayerMirrorsThePixelsAndThePlaceInTheCanvas) {
    // Content (1, 2, 3, 4) of the canvas (0, 0, 24, 16): mirrored in x it
    // lies at (20, 2, 3, 4), its columns reversed.
    layer->setColorImage(ilImageRef(new ilSmartImage(zeroPixelRGBA)).get());
    fillBox(color(), ImageBox(1, 2, 0, 3, 4, 1), kRed);
    fillBox(color(), ImageBox(1, 2, 0, 1, 4, 1), kWhite);
    stack->flipLayer(true, false, layer->handle);
    layer->shrinkWrap(false, true); // the display pass leases whole pages
    ImageBox b;
    layer->getBounds(&b);
    EXPECT_EQ(b.nx, 3);
    EXPECT_EQ(b.ny, 4);
    // The bounds are in layer coordinates, so the offset is added to get the place in the canvas;
    // the test thus holds whether the flip moves the pixels or the offset. The expected x is 24 -
    // (1 + 3) = 20, while y stays at 2.
    EXPECT_EQ(b.x + layer->getOffsetX(), 20);
    EXPECT_EQ(b.y + layer->getOffsetY(), 2);
    EXPECT_EQ(pixelAt(color(), b.x + 2, b.y), kWhite);
    EXPECT_EQ(pixelAt(color(), b.x, b.y), kRed);
    // Neither direction: nothing.
    stack->flipLayer(false, false, layer->handle);
    EXPECT_EQ(pixelAt(color(), b.x + 2, b.y), kWhite);
}
