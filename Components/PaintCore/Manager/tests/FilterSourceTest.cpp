/*
 * Checks the source image a stack holds while blur or sharpen mode is on: how far it extends, when
 * it is reused or rebuilt, and how an undo makes the next stroke rebuild it. A last test checks
 * that the preview renderers refuse to work while a stroke is active. The tests share one layer
 * with an opaque square and drive everything through the manager.
 */
#include "Components/PaintCore/Manager/PaintManager.h"

#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "UndoTestSupport.h"

using namespace managertest;

namespace {

class FilterSource : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        host.resizeView(200, 200);
        stack = manager.getStack(newStack());
        layer = addLayer(stack, makeLayer(0x1));
        // The content covers 100 to 149 on both axes; the boxes and the edge pixel the tests look
        // at follow from this.
        fillBox(layer->colorImage.get(), ImageBox(100, 100, 0, 50, 50, 1), 0xff00ff00u);
    }
    // Borrowed pointers, set anew for each test; the fixture never deletes them.
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
};

} // namespace

TEST_F(FilterSource, ABlurReachesAKernelWidthBeyondTheContent) {
    manager.setBlurMode(true, true);
    ASSERT_TRUE(stack->paintSourceImage);
    // Seven pixels are added on every side: 100 - 7 = 93 and 50 + 2 * 7 = 64.
    EXPECT_EQ(imageDataBounds(stack->paintSourceImage.get()), ImageBox(93, 93, 0, 64, 64, 1));
    // The blur spreads the edge: half-covered just outside the content.
    const uint32_t edge = pixelAt(stack->paintSourceImage.get(), 99, 125);
    EXPECT_GT(edge >> 24, 0u);
    EXPECT_LT(edge >> 24, 255u);
    EXPECT_GT(host.busyCalls, 0);
}

TEST_F(FilterSource, SwitchingOnTwiceBuildsOnce) {
    manager.setBlurMode(true, true);
    ilImage* built = stack->paintSourceImage.get();
    manager.setBlurMode(true, true);
    EXPECT_EQ(stack->paintSourceImage.get(), built);
    manager.setSharpenMode(true, true);
    EXPECT_FALSE(manager.getBlurMode());
    EXPECT_TRUE(manager.getSharpenMode());
    EXPECT_NE(stack->paintSourceImage.get(), built);
    // The sharpened copy keeps the content's own box.
    EXPECT_EQ(imageDataBounds(stack->paintSourceImage.get()), ImageBox(100, 100, 0, 50, 50, 1));
}

TEST_F(FilterSource, AStrokeAfterAnUndoRebuildsFromTheRestoredLayer) {
    manager.setBlurMode(true, true);
    StrokeSettings settings;
    settings.interpolation = 0;
    manager.setStrokeSettings(settings);
    PaintParams params;
    params.color = ktColor(1, 0, 0, 1);
    params.radiusMin = params.radiusMax = 4;
    params.opacityMin = params.opacityMax = 1;
    manager.setPaintParams(params, true);

    // Cleared by hand so that the first beginStroke keeps the image already built; with the flag
    // set, beginStroke rebuilds it, as the second half shows.
    manager.firstStrokeSinceInit = false;
    ilImage* first = stack->paintSourceImage.get();
    manager.beginStroke();
    manager.addStrokePoint(20, 20, 4, 1, 1, 0);
    manager.endStroke();
    EXPECT_EQ(stack->paintSourceImage.get(), first) << "no rebuild needed yet";
    ASSERT_EQ(handed.size(), 1u);

    // The undo sets the flag again, and the next beginStroke both acts on it and clears it.
    list->undo(handed[0], nullptr);
    EXPECT_TRUE(manager.firstStrokeSinceInit);
    manager.beginStroke();
    EXPECT_NE(stack->paintSourceImage.get(), first) << "rebuilt from the restored layer";
    EXPECT_FALSE(manager.firstStrokeSinceInit);
    manager.endStroke();
}

TEST_F(FilterSource, PreviewsRefuseDuringAStroke) {
    ilImageRef image(
        new ilDKMemoryImg(ilSize(60, 40, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    StrokeSettings settings;
    PaintParams params;
    params.color = ktColor(0, 0, 1, 1);
    params.radiusMin = 2;
    params.radiusMax = 5;
    params.opacityMin = params.opacityMax = 1;
    manager.setPaintParams(params, true);
    manager.beginStroke();
    ASSERT_TRUE(manager.isStrokeActive());
    // Both previews answer -1 during the stroke; the same calls answer 0 once endStroke has run.
    EXPECT_EQ(manager.renderStrokePreview(image.get(), settings, params, 1, 0), -1);
    EXPECT_EQ(manager.renderDabPreview(image.get(), settings, params, 1, 0, 0, 0, 9, 9, 9), -1);
    manager.endStroke();

    EXPECT_EQ(manager.renderDabPreview(image.get(), settings, params, 1, 0, 0, 0, 9, 9, 9), 0);
    // The three 9s passed as background give 0x09 in each colour channel under full alpha. The
    // corner lies far from the dab, which is looked for at (30, 20), the middle of the 60 x 40
    // image.
    EXPECT_EQ(pixelAt(image.get(), 0, 0), 0xff090909u) << "the background";
    EXPECT_NE(pixelAt(image.get(), 30, 20), 0xff090909u) << "the dab";
    EXPECT_EQ(manager.renderStrokePreview(image.get(), settings, params, 1, 0), 0);
    EXPECT_NE(pixelAt(image.get(), 30, 20), 0xffffffffu) << "the stroke crosses the middle";
    EXPECT_FALSE(manager.isStrokeActive());
}
