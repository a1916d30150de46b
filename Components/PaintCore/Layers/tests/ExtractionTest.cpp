/*
 * Checks how a LayerStack copies pixels out of its layers: whole or selected extraction, square
 * grabs, and paint sources for brushes. The fixture gives each test one red 10 x 10 layer at
 * offset (3, 2), so most expectations come from converting between stack coordinates and those of
 * the layer or the copy. Extraction returns the image through a reference together with its stack
 * position, and the selection or paint mask decides which pixels survive.
 */
#include "Components/PaintCore/Layers/LayerStack.h"

#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

class ExtractionTest : public LayersTest {
protected:
    void SetUp() override {
        LayersTest::SetUp();
        stack = core.createStack(2);
        layer = addLayer(*stack, makeLayer());
        fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 10, 10, 1), kRed);
        // The offset makes stack and layer coordinates differ: layer pixel (0, 0) lies at stack
        // (3, 2), and the content covers columns 3..12 and rows 2..11.
        layer->setOffset(3, 2);
    }

    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
};

} // namespace

TEST_F(ExtractionTest, WholeLayerWithItsOffset) {
    ilImageRef out;
    int32_t x = -1, y = -1;
    stack->extractLayerImage(out, &x, &y, -2, true); // no selection: the whole layer
    ASSERT_TRUE(out);
    EXPECT_NE(out.get(), layer->colorImage.get());
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(dataBox(out.get()), ImageBox(0, 0, 0, 10, 10, 1));
    EXPECT_EQ(pixelAt(out.get(), 9, 9), kRed);

    // The copy is independent of the layer.
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 1, 1, 1), 0);
    EXPECT_EQ(pixelAt(out.get(), 0, 0), kRed);

    // No such layer: null, the position untouched.
    x = y = 77;
    stack->extractLayerImage(out, &x, &y, 424242, false);
    EXPECT_FALSE(out);
    EXPECT_EQ(x, 77);
}

TEST_F(ExtractionTest, SelectedPartAtTheUnitedBox) {
    selectOnly(*stack, ImageBox(5, 4, 0, 4, 3, 1));
    ilImageRef out;
    int32_t x = 0, y = 0;
    stack->extractLayerImage(out, &x, &y, -2, true);
    ASSERT_TRUE(out);
    // The selection's box united with the layer's content (3..13, 2..12).
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
    // R's (0, 0) is stack (3, 2): the selected stack pixel (6, 5) is R's
    // (3, 3); the masked ones are gone, and the copy ends with the
    // selection.
    EXPECT_EQ(pixelAt(out.get(), 3, 3), kRed);
    EXPECT_EQ(pixelAt(out.get(), 1, 1), 0u);
    EXPECT_EQ(pixelAt(out.get(), 8, 8), 0u);
    // Only the selected pixels hold data: stack (5, 4) less the copy's origin (3, 2) gives (2, 2),
    // with the selection's 4 x 3 size.
    EXPECT_EQ(dataBox(out.get()), ImageBox(2, 2, 0, 4, 3, 1));

    // Not asked for the selected part: the whole layer less what the paint
    // mask protects.
    stack->updatePaintMask();
    stack->extractLayerImage(out, &x, &y, -2, false);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(pixelAt(out.get(), 3, 3), kRed) << "stack (6, 5): selected";
    EXPECT_EQ(pixelAt(out.get(), 8, 8), 0u) << "stack (11, 10): protected";
}

TEST_F(ExtractionTest, TheSelectionLayerItself) {
    selectOnly(*stack, ImageBox(5, 4, 0, 4, 3, 1));
    ilImageRef out;
    int32_t x = -1, y = -1;
    stack->extractLayerImage(out, &x, &y, stack->selectionLayer->handle, false);
    ASSERT_TRUE(out);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(out->getChannels(), 1);
    // The selection is stored as a mask with 0 inside and 255 outside. That is why the data box
    // spans the whole canvas and not just the selected box.
    EXPECT_EQ(pixelAt(out.get(), 6, 5), 0u);
    EXPECT_EQ(pixelAt(out.get(), 1, 1), 255u);
    EXPECT_EQ(dataBox(out.get()), stack->getCanvasBounds()) << "masked outside: the canvas";
}

TEST_F(ExtractionTest, GrabLayerSquareTruncatesTheSide) {
    ilImageRef out;
    stack->grabLayerSquare(out, 8.0f, 7.0f, 7.9f);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->getWidth(), 7);
    EXPECT_EQ(out->getHeight(), 7);
    // Centre (8, 7) in view is layer (5, 5); half the side 3.95: from
    // layer (1, 1).
    EXPECT_EQ(pixelAt(out.get(), 0, 0), kRed);

    // The new one-channel layer becomes current, and the grab works on the current layer. The
    // reference is still filled from the first grab, so null shows that it was cleared.
    Layer* mask = addLayer(*stack, makeLayer(true));
    (void)mask;
    stack->grabLayerSquare(out, 8.0f, 7.0f, 4.0f);
    EXPECT_FALSE(out) << "a one-channel layer gives nothing";
    stack->currentLayer = nullptr;
    stack->grabLayerSquare(out, 8.0f, 7.0f, 4.0f);
    EXPECT_FALSE(out);
}

TEST_F(ExtractionTest, PaintSourcesOfTheCurrentLayer) {
    // With no offset, stack and layer coordinates are the same. The source starts at (8, 8), so
    // its pixel (1, 1) is the last content pixel (9, 9), and (4, 4) is (12, 12), beyond the
    // content.
    layer->setOffset(0, 0);
    fillBox(layer->colorImage.get(), ImageBox(8, 8, 0, 1, 1, 1), 0x80102030u);
    // Radius 2.3 at (10, 10): 5 x 5 pixels from (8, 8).
    PaintSourceRequest request;
    request.x = request.y = 10.0f;
    request.radius = 2.3f;
    ResourceRef<ImagePaintObj> colors(stack->makeColorPaintSource(request));
    ASSERT_TRUE(colors);
    ilImage* image = colors->image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_EQ(image->getChannels(), 4);
    EXPECT_EQ(pixelAt(image, 0, 0), 0x80102030u);
    EXPECT_EQ(pixelAt(image, 1, 1), kRed);
    EXPECT_EQ(pixelAt(image, 4, 4), 0u) << "past the layer's content";

    ResourceRef<ImagePaintObj> alpha(stack->makeAlphaPaintSource(request));
    ASSERT_TRUE(alpha);
    image = alpha->image();
    EXPECT_EQ(image->getChannels(), 1);
    EXPECT_EQ(image->getWidth(), 5);
    // The alpha source takes the top byte of each pixel: 0x80 from 0x80102030, and 0xff from
    // opaque red.
    EXPECT_EQ(pixelAt(image, 0, 0), 0x80u);
    EXPECT_EQ(pixelAt(image, 1, 1), 0xffu);

    // A one-channel layer: its coverage, but no colours.
    Layer* mask = addLayer(*stack, makeLayer(true));
    // On a one-channel layer the stored value itself is the coverage, so 77 comes through
    // unchanged, while the colour source is null.
    fillBox(mask->colorImage.get(), ImageBox(8, 8, 0, 2, 2, 1), 77);
    EXPECT_EQ(ResourceRef<ImagePaintObj>(stack->makeColorPaintSource(request)).get(), nullptr);
    alpha = ResourceRef<ImagePaintObj>(stack->makeAlphaPaintSource(request));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(pixelAt(alpha->image(), 1, 1), 77u);

    stack->currentLayer = nullptr;
    EXPECT_EQ(stack->makeAlphaPaintSource(request), nullptr);
}

TEST_F(ExtractionTest, AMovedSelectionIsBroughtToOffsetZeroFirst) {
    selectOnly(*stack, ImageBox(5, 4, 0, 4, 3, 1));
    Layer* selection = stack->selectionLayer.get();
    // Only the offset moves here; the mask pixels still describe columns 5..8.
    selection->setOffset(2, 0); // now over stack (7..11, 4..7)
    ilImageRef out;
    int32_t x = 0, y = 0;
    stack->extractLayerImage(out, &x, &y, -2, true);
    ASSERT_TRUE(out);
    EXPECT_EQ(selection->getOffsetX(), 0);
    EXPECT_EQ(pixelAt(selection->colorImage.get(), 8, 5), 0u) << "the mask moved into place";
    // Column 5 was selected before the move only, so 255 here proves that the pixels were shifted.
    // Column 8 is selected both before (5..8) and after (7..10).
    EXPECT_EQ(pixelAt(selection->colorImage.get(), 5, 5), 255u);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
    // Subtracting the copy's origin (3, 2) turns stack positions into copy pixels: stack (8, 5) is
    // kept, and stack (5, 5) is now outside the selection.
    EXPECT_EQ(pixelAt(out.get(), 8 - 3, 5 - 2), kRed);
    EXPECT_EQ(pixelAt(out.get(), 5 - 3, 5 - 2), 0u);
}
