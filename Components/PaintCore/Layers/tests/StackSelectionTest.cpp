/*
 * Checks how the selection mask is edited and when changes to its display cause a redraw. The mask
 * reads 255 where pixels are protected and 0 where they are open, so filling a box with false cuts
 * a hole into it. Edit and redraw counters in the core are sampled beforehand, which tells a call
 * that took effect from one that changed nothing.
 */
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

class StackSelectionTest : public OneStackTest {
protected:
    void SetUp() override {
        OneStackTest::SetUp();
        stack->getCanvasBounds();
        layer = addLayer(*stack, makeLayer());
    }

    ilImage* mask() const { return stack->selectionLayer->colorImage.get(); }
    // The selection layer answers to the position just past the last layer. It is worked out on
    // each call, because adding a layer shifts it.
    LayerPosition selectionPosition() const { return stack->getLayerCount() + 1; }

    Layer* layer = nullptr;
};

} // namespace

TEST_F(StackSelectionTest, BoxesAndImagesMaskAndUnmask) {
    stack->maskAll();
    stack->fillSelectionBox(ImageBox(2, 2, 0, 4, 4, 1), false);
    EXPECT_EQ(pixelAt(mask(), 3, 3), 0u);
    EXPECT_EQ(pixelAt(mask(), 8, 3), 255u);
    stack->fillSelectionBox(ImageBox(3, 3, 0, 1, 1, 1), true);
    EXPECT_EQ(pixelAt(mask(), 3, 3), 255u);

    // An image's coverage protects what it covers, placed at the offset
    // rounded half away from zero.
    stack->resetSelection();
    ilImageRef dot(new ilSmartImage(zeroPixelGrey));
    fillBox(dot.get(), ImageBox(0, 0, 0, 2, 2, 1), 255);
    // The offset rounds to (5, -1), so the 2 by 2 dot covers columns 5 and 6 and rows -1 and 0;
    // column 4 and row 1 stay open.
    stack->maskUnderImage(dot.get(), 4.5f, -0.5f);
    EXPECT_EQ(pixelAt(mask(), 5, 0), 255u);
    EXPECT_EQ(pixelAt(mask(), 6, 0), 255u);
    EXPECT_EQ(pixelAt(mask(), 4, 0), 0u);
    EXPECT_EQ(pixelAt(mask(), 5, 1), 0u) << "-0.5 rounds to -1";
}

TEST_F(StackSelectionTest, MaskStateReportsTheDataBox) {
    bool empty = false;
    ImageBox bounds;
    stack->resetSelection();
    stack->getSelectionMaskState(&empty, &bounds);
    EXPECT_TRUE(empty);
    stack->fillSelectionBox(ImageBox(2, 3, 0, 4, 5, 1), true);
    stack->getSelectionMaskState(&empty, &bounds);
    EXPECT_FALSE(empty);
    EXPECT_EQ(bounds, ImageBox(2, 3, 0, 4, 5, 1));
}

TEST_F(StackSelectionTest, HidingTheSelectionRedrawsAndStopsItsRestriction) {
    stack->maskAll();
    stack->fillSelectionBox(ImageBox(0, 0, 0, 8, 8, 1), false);
    stack->updatePaintMask();
    ASSERT_TRUE(stack->selectionActive);
    // Sampled after the selection is set up, so that the checks below count just the effects of
    // hiding it.
    const int32_t edits = core.stackEdits, presented = core.presented;

    stack->setLayerMaskShown(false, selectionPosition());
    EXPECT_FALSE(stack->selectionLayer->maskShown);
    EXPECT_EQ(stack->selectionLayer->maskShownChanged, 1);
    EXPECT_FALSE(stack->selectionActive);
    EXPECT_EQ(core.stackEdits, edits + 1);
    EXPECT_EQ(core.presented, presented + 1);
    EXPECT_TRUE(stack->dirtyBox.isEmpty());

    // The same value again changes nothing.
    stack->setLayerMaskShown(false, selectionPosition());
    EXPECT_EQ(core.stackEdits, edits + 1);

    // Another mask layer: only its action changes.
    Layer* m = addLayer(*stack, makeLayer(true));
    // Adding the mask layer made it current, so the paint layer is put back before the mask is
    // hidden.
    stack->currentLayer = layer;
    stack->setLayerMaskShown(false, stack->positionOf(m));
    EXPECT_FALSE(m->maskShown);
    EXPECT_EQ(core.stackEdits, edits + 1);
}

TEST_F(StackSelectionTest, SelectionOpacityRedrawsAShownOverlay) {
    const int32_t presented = core.presented;
    stack->setSelectionOpacity(0.25f);
    EXPECT_EQ(stack->selectionLayer->overlayOpacity, 0.25f);
    EXPECT_EQ(core.presented, presented + 1);
    // With the overlay hidden, the new opacity is still stored for later, but there is nothing on
    // screen to redraw.
    stack->selectionLayer->visible = false;
    stack->setSelectionOpacity(0.75f);
    EXPECT_EQ(stack->selectionOpacity, 0.75f);
    EXPECT_EQ(core.presented, presented + 1);
}
