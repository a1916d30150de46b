/*
 * Checks the small picture a layer keeps of its content on the canvas: where it lies, when it is
 * rebuilt and what format it has. Each test adds layers to the fixture's stack, fills known boxes
 * and asks for the thumbnail, either from the layer with a canvas box and origin or through the
 * stack. The layer stores the image, the box and the dirty mark between calls, so the order of
 * requests within a test decides what is rebuilt.
 */
#include "Components/PaintCore/Layers/Layer.h"

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

class LayerThumbnailTest : public OneStackTest {};

} // namespace

TEST_F(LayerThumbnailTest, ContentOnTheCanvasMiniature) {
    Layer* layer = build("P")[0];
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 200, 200, 1), kRed);
    // 2000 x 1000: s = min(110 / 2000, 58 / 1000) = 0.055; the miniature is
    // 110.5 x 55.5, centred: content at the canvas origin lands at (1, 3).
    const ImageBox canvas(0, 0, 0, 2000, 1000, 1);
    ilImageRef thumbnail;
    layer->getThumbnail(thumbnail, canvas, 0, 0, 1.0f);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->getWidth(), 110);
    EXPECT_EQ(thumbnail->getHeight(), 62);
    EXPECT_EQ(thumbnail->getChannels(), 4);
    EXPECT_EQ(pixelAt(thumbnail.get(), 0, 3), 0u);
    EXPECT_EQ(pixelAt(thumbnail.get(), 1, 2), 0u);
    EXPECT_EQ(pixelAt(thumbnail.get(), 5, 8), kRed);
    // This pixel lies on the edge of the content and may be blended, so it only has to be
    // something other than empty.
    EXPECT_NE(pixelAt(thumbnail.get(), 1, 3), 0u);
    EXPECT_EQ(pixelAt(thumbnail.get(), 20, 8), 0u) << "200 pixels are 11 across";
    EXPECT_TRUE(layer->isThumbnailCurrent(canvas, 0, 0));
    EXPECT_EQ(layer->thumbnailBox, canvas);
}

TEST_F(LayerThumbnailTest, RebuiltOnlyWhenOutOfDate) {
    Layer* layer = build("P")[0];
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 24, 16, 1), kRed);
    const ImageBox canvas(0, 0, 0, 24, 16, 1);
    ilImageRef first;
    stack->getLayerThumbnail(first, 1, 1.0f);
    ASSERT_TRUE(first);
    EXPECT_EQ(stack->countLayersNeedingThumbnail(), 0);
    // The scale is min(110 / 24, 58 / 16) = 3.625, so the miniature is 87 x 58 and the middle of
    // the 110 x 62 thumbnail lies well inside it.
    const uint32_t middle = pixelAt(first.get(), 55, 31);
    EXPECT_EQ(middle, kRed);

    // Pixels changed without marking: the thumbnail stays as it was.
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 24, 16, 1), kGreen);
    ilImageRef again;
    stack->getLayerThumbnail(again, 1, 1.0f);
    EXPECT_EQ(again.get(), first.get());
    EXPECT_EQ(pixelAt(again.get(), 55, 31), kRed);

    // Another origin, another box, or a change that marks it: rebuilt in
    // the same image.
    layer->getThumbnail(again, canvas, 1, 0, 1.0f);
    EXPECT_EQ(again.get(), first.get());
    EXPECT_EQ(pixelAt(again.get(), 55, 31), kGreen);
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 24, 16, 1), kRed);
    // Box and origin match the last request and nothing is marked, so the red just painted must
    // not show yet.
    layer->getThumbnail(again, canvas, 1, 0, 1.0f);
    EXPECT_EQ(pixelAt(again.get(), 55, 31), kGreen);
    layer->thumbnailDirty = true;
    layer->getThumbnail(again, canvas, 1, 0, 1.0f);
    EXPECT_EQ(pixelAt(again.get(), 55, 31), kRed);

    // A box narrower than 16 is kept as 16 wide: asked again, it rebuilds.
    const ImageBox narrow(0, 0, 0, 10, 16, 1);
    layer->getThumbnail(again, narrow, 0, 0, 1.0f);
    EXPECT_EQ(layer->thumbnailBox.nx, 16);
    EXPECT_FALSE(layer->isThumbnailCurrent(narrow, 0, 0));

    ilImageRef none;
    stack->getLayerThumbnail(none, 7, 1.0f);
    EXPECT_FALSE(none);
}

TEST_F(LayerThumbnailTest, ContentLeftOfTheCanvasIsCut) {
    // 440 x 240: s = min(110 / 440, 58 / 240) = 0.2417; the miniature
    // starts at x = 2.
    const ImageBox canvas(0, 0, 0, 440, 240, 1);
    Layer* layer = build("P")[0];
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 200, 100, 1), kRed);
    // Of the 200 columns, 100 stay on the canvas. They shrink to 100 x 0.2417, about 24 columns,
    // and cover roughly 2 to 26: column 22 is red and column 30 is empty.
    layer->setOffset(-100, 0);
    ilImageRef thumbnail;
    layer->getThumbnail(thumbnail, canvas, 0, 0, 1.0f);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(pixelAt(thumbnail.get(), 1, 20), 0u) << "nothing left of the canvas";
    EXPECT_EQ(pixelAt(thumbnail.get(), 3, 20), kRed);
    EXPECT_EQ(pixelAt(thumbnail.get(), 22, 20), kRed);
    EXPECT_EQ(pixelAt(thumbnail.get(), 30, 20), 0u) << "the visible 100 columns are 24 across";
}

TEST_F(LayerThumbnailTest, EmptyAndMaskLayers) {
    Layer* empty = build("P")[0];
    const ImageBox canvas(0, 0, 0, 24, 16, 1);
    ilImageRef thumbnail;
    // A layer without content still gets a thumbnail, only a blank one.
    empty->getThumbnail(thumbnail, canvas, 0, 0, 1.0f);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(pixelAt(thumbnail.get(), 55, 31), 0u);

    // The second build adds to the same stack, and [0] is the first layer of that call. Its
    // one-channel thumbnail replaces the four-channel one held in the same reference.
    Layer* mask = build("M")[0];
    fillBox(mask->colorImage.get(), ImageBox(0, 0, 0, 24, 16, 1), 200);
    mask->getThumbnail(thumbnail, canvas, 0, 0, 1.0f);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->getChannels(), 1);
    EXPECT_NE(pixelAt(thumbnail.get(), 55, 31), 0u);
}
