// The layer commands the pane records, performed on a real paint manager
// and undone through the program's undo manager.
#include "Application/PaneViews/LayerPane/tests/LayerPaneTestSupport.h"

#include "Application/PaneViews/LayerPane/TpLayersEditorControllerProxy.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Memory/ImageBox.h"

using layerpanetest::LayerPaneTest;

namespace {

constexpr int32_t kOpStack = PaintManager::kCurrent;

// Blend modes are looked up by layer handle, so the position is turned into a handle first. It is
// a free function because the lambdas in the case table capture nothing and cannot reach the
// fixture.
int32_t blendAt(PaintManager& p, int32_t position) {
    return p.getLayerBlendMode(p.getLayerHandle(position, kOpStack), kOpStack);
}

class TpLayerOperationsTest : public LayerPaneTest {
protected:
    // Goes through the same controller entry point for every command here. The answer tells
    // whether the command was accepted; the merge and rasterize tests pass -1 as the position and
    // so act on the current layer.
    bool perform(int32_t command, int32_t position) {
        return getLayerPaneController()->performOperation(command, position, "");
    }
    uint32_t flagsOf(int32_t position) {
        return paint().getLayerFlags(paint().getLayerHandle(position, kOpStack), kOpStack);
    }
    // Fills the colour image over the full 32 x 32 canvas these tests use, so the point (8, 8)
    // read by pixel() lies inside the fill.
    void fill(int32_t position, uint32_t value) {
        canvastest::fillBox(layerAt(position)->colorImage.get(), ImageBox(0, 0, 0, 32, 32, 1),
                            value);
    }
    uint32_t pixel(int32_t position) { return canvastest::stackPixel(layerAt(position), 8, 8); }
};

} // namespace

TEST_F(TpLayerOperationsTest, EachCommandChangesTheLayerAsItsNameSays) {
    // The check is a plain function pointer, which is why the lambdas take the paint manager as an
    // argument instead of capturing it.
    struct Case {
        int32_t command;
        const char* what;
        bool (*holds)(PaintManager&);
    } cases[] = {
        {590, "a layer added", [](PaintManager& p) { return p.getLayerCount(kOpStack) == 3; }},
        {592, "the current layer deleted",
         [](PaintManager& p) { return p.getLayerCount(kOpStack) == 1; }},
        {595, "locked", [](PaintManager& p) { return p.isLayerLocked(1, kOpStack); }},
        {597, "hidden", [](PaintManager& p) { return !p.isLayerVisible(1, kOpStack); }},
        {599, "duplicated", [](PaintManager& p) { return p.getLayerCount(kOpStack) == 3; }},
        {600, "transparency locked",
         [](PaintManager& p) { return p.getLayerPreserveTransparency(1, kOpStack) != 0; }},
        {613, "normal", [](PaintManager& p) { return blendAt(p, 1) == 0; }},
        {614, "add", [](PaintManager& p) { return blendAt(p, 1) == 2; }},
        {615, "multiply", [](PaintManager& p) { return blendAt(p, 1) == 1; }},
        {616, "screen", [](PaintManager& p) { return blendAt(p, 1) == 3; }},
        {639, "no colour", [](PaintManager& p) { return p.getLayerColorLabel(1, kOpStack) == 0; }},
        {643, "green", [](PaintManager& p) { return p.getLayerColorLabel(1, kOpStack) == 4; }},
        {646, "gray", [](PaintManager& p) { return p.getLayerColorLabel(1, kOpStack) == 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh canvas for each case keeps one command's result out of the next; from two
        // layers, adding or duplicating gives 3 and deleting gives 1.
        newCanvas(32, 32, 2);
        // Label 2 and blend mode 1 are set beforehand so that the commands for "no colour" and
        // "normal", which both end at 0, have something to change.
        paint().setLayerColorLabel(2, 1, kOpStack);
        paint().setLayerBlendMode(1, paint().getLayerHandle(1, kOpStack));
        EXPECT_TRUE(perform(c.command, 1));
        EXPECT_TRUE(c.holds(paint()));
    }
    newCanvas(32, 32, 2);
    // 740 lies outside the commands tried above and must be refused, not ignored with a success.
    EXPECT_FALSE(perform(640 + 100, 1)) << "not a layer command";
}

TEST_F(TpLayerOperationsTest, LockHideAndTransparencyCommandsUndoOneStepEach) {
    // Pairs the command that turns a state on with the one that turns it off; "on" for 597 means
    // hidden, hence the negated check.
    struct Case {
        int32_t on, off;
        const char* group;
        bool (*state)(PaintManager&);
    } cases[] = {
        {595, 596, "LockLayer", [](PaintManager& p) { return p.isLayerLocked(1, kOpStack); }},
        {597, 598, "HideLayer", [](PaintManager& p) { return !p.isLayerVisible(1, kOpStack); }},
        {600, 601, "PreserveTransparency",
         [](PaintManager& p) { return p.getLayerPreserveTransparency(1, kOpStack) != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        newCanvas(32, 32, 2);
        ASSERT_TRUE(perform(c.on, 1));
        EXPECT_TRUE(c.state(paint()));
        // Read before the off command runs, so the last undo group is the one made by the on
        // command.
        EXPECT_EQ(groupNames().back(), c.group);
        ASSERT_TRUE(perform(c.off, 1));
        EXPECT_FALSE(c.state(paint()));
        // The first undo takes back the off command, so the state is on again; the second takes
        // back the on command. Had the two shared a step, the first undo would already have
        // cleared the state.
        undo();
        EXPECT_TRUE(c.state(paint()));
        undo();
        EXPECT_FALSE(c.state(paint()));
    }
}

TEST_F(TpLayerOperationsTest, MergingDownAHiddenLayerLeavesTheLayerBelow) {
    newCanvas(32, 32, 2);
    // The two layers get different colours so that the pixel left after the merge tells which one
    // it came from.
    fill(1, 0xFF0000FFu);
    fill(2, 0xFFFF0000u);
    paint().setLayerVisible(false, 2, kOpStack, 1);
    ASSERT_TRUE(perform(593, -1));
    ASSERT_EQ(paint().getLayerCount(kOpStack), 1);
    EXPECT_EQ(pixel(1), 0xFF0000FFu) << "the hidden layer gave nothing";
    EXPECT_EQ(groupNames().back(), "Merge Layers");
    undo();
    EXPECT_EQ(paint().getLayerCount(kOpStack), 2);
}

TEST_F(TpLayerOperationsTest, MergingAllDeletesHiddenLayersAndOneUndoRestoresAll) {
    newCanvas(32, 32, 5);
    // Hidden layers at 2 and 4 and a locked one at 3 cover both special states: neither may stop
    // the merge or pass its state on to the merged layer.
    paint().setLayerVisible(false, 2, kOpStack, 1);
    paint().setLayerVisible(false, 4, kOpStack, 1);
    paint().setLayerLocked(true, 3, kOpStack);
    // Taken after the set-up, so the later comparison counts only the groups made by the merge;
    // one group for five layers means one undo is enough.
    const int32_t groups = undoManager->groupCount(false);
    ASSERT_TRUE(perform(594, -1));
    EXPECT_EQ(paint().getLayerCount(kOpStack), 1);
    EXPECT_TRUE(paint().isLayerVisible(1, kOpStack));
    EXPECT_FALSE(paint().isLayerLocked(1, kOpStack));
    EXPECT_EQ(undoManager->groupCount(false), groups + 1);
    EXPECT_EQ(groupNames().back(), "Merge Layers");
    undo();
    EXPECT_EQ(paint().getLayerCount(kOpStack), 5);
    // The restored layers must also get back their hidden state, not just their place in the
    // stack.
    EXPECT_FALSE(paint().isLayerVisible(2, kOpStack));
    EXPECT_FALSE(paint().isLayerVisible(4, kOpStack));
}

TEST_F(TpLayerOperationsTest, MergingATextLayerDownLeavesAPaintLayer) {
    newCanvas(32, 32, 2);
    const int32_t top = paint().getLayerHandle(2, kOpStack);
    // Setting bit 0x4 alone makes the layer count as text; the other flags are kept.
    paint().setLayerFlags(paint().getLayerFlags(top, kOpStack) | 0x4, top);
    ASSERT_TRUE(perform(593, -1));
    // 0xA1 is binary 1010 0001, so bit 0x4 is clear and the merged layer is no longer text.
    EXPECT_EQ(flagsOf(1), 0xA1u);
    // Rasterizing on its own does the same.
    newCanvas(32, 32, 1);
    const int32_t only = paint().getLayerHandle(1, kOpStack);
    paint().setLayerFlags(paint().getLayerFlags(only, kOpStack) | 0x4, only);
    ASSERT_TRUE(perform(621, -1));
    EXPECT_EQ(flagsOf(1), 0xA1u);
}

TEST_F(TpLayerOperationsTest, RasterizingATextLayerIsUndoneToTheTextLayer) {
    newCanvas(32, 32, 2);
    const int32_t top = paint().getLayerHandle(2, kOpStack);
    paint().setLayerFlags(paint().getLayerFlags(top, kOpStack) | 0x4, top);
    ASSERT_NE(flagsOf(2) & 0x4, 0u);
    // Takes the editor's own request instead of performOperation; the result and the undo must be
    // the same kind of step.
    getLayerPaneController()->editor()->requestRasterizeTextLayer();
    EXPECT_EQ(flagsOf(2), 0xA1u);
    undo();
    EXPECT_NE(flagsOf(2) & 0x4, 0u) << "the text layer is back";
    // A paint layer is not rasterized: nothing is recorded.
    ktActionManager::instance().startRecording();
    // The undo made the top layer text again, so this request records one action. The next one
    // comes with the paint layer at 1 current and must add none, which leaves the count at 1.
    getLayerPaneController()->editor()->requestRasterizeTextLayer();
    paint().setCurrentLayer(1, kOpStack, false, true);
    getLayerPaneController()->editor()->requestRasterizeTextLayer();
    EXPECT_EQ(ktActionManager::instance().recordedActions().size(), 1);
}
