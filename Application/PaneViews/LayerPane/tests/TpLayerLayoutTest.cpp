/*
 * Tests the rows of the layer list: the opacity slider, the lock, the move handle, the eye, the
 * colour label and the choice of the current layer. Most tests set the state on the paint manager,
 * call showLayer(true) to bring the rows up to date, and then read the row's items. The others
 * press an item and check the stack, the recorded commands and the undo. Positions count from 1 at
 * the bottom of the stack.
 */
#include "Application/PaneViews/LayerPane/tests/LayerPaneTestSupport.h"

#include "Application/Panes/TpPaneGenericItemRep.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerLayoutItem.h"
#include "Components/UI/ktUIMouseEvent.h"

#include <string>

using layerpanetest::LayerPaneTest;

namespace {

constexpr int32_t kRowStack = PaintManager::kCurrent;

class TpLayerLayoutTest : public LayerPaneTest {
protected:
    TpLayerLayout* row(int32_t position) {
        return getLayerPaneController()->pane()->layerList()->rowFor(position);
    }
    // The picture's name is read from the item's representation; an item with another kind of
    // representation gives an empty string, which fails the comparison instead of crashing.
    static std::string imageOf(ktUI::WindowLayoutItem* item, int state = 0) {
        auto* rep = dynamic_cast<TpPaneGenericItemRep*>(item->rep());
        return rep ? std::string(ktString::CString(rep->stateImageName(state).asUTF8()).asChar())
                   : std::string();
    }
    static std::string text(const ktString::IString& s) { return s.asUTF8(); }
    // Sends the press alone, with no release, so the eye and the row must act on the button going
    // down.
    static void press(ktUI::WindowLayoutItem* item) {
        ktUI::MouseEvent down({5, 5}, {5, 5}, {5, 5}, ktUI::MouseButton::Left,
                              ktUI::MouseButton::Left, 1, 0);
        (void)item->handleMouse(down);
    }
};

} // namespace

TEST_F(TpLayerLayoutTest, TheOpacitySliderFillsToTheOpacity) {
    showPane(1);
    TpLayerLayout* current = row(1);
    ASSERT_NE(current, nullptr);
    struct Case {
        float opacity;
        int fill, mark;
    } cases[] = {{0.5f, 32, 29}, {1.0f, 64, 59}, {0.0f, 0, 0}, {0.26f, 16, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        current->showOpacity(c.opacity, false);
        EXPECT_EQ(int(current->opacityFill()->size().y), c.fill);
        EXPECT_EQ(int(current->opacityFill()->size().x), 15);
        EXPECT_EQ(int(current->opacityMark()->position().y), c.mark);
    }
}

TEST_F(TpLayerLayoutTest, TheCurrentRowShowsItsToolsAsTheLayerAllows) {
    struct Case {
        const char* what;
        int layers;
        bool hidden, locked;
        // Hiding or locking the layer turns the slider off, but only locking takes the lock item
        // away; the move handle needs a second layer in the stack.
        bool sliderEnabled, lockShown, handleShown;
    } cases[] = {
        {"plain", 2, false, false, true, true, true},
        {"hidden", 2, true, false, false, true, true},
        {"locked", 2, false, true, false, false, true},
        {"only layer", 1, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new canvas has its top layer current, so c.layers is both the layer count and the
        // position of the row under test.
        newCanvas(32, 32, c.layers);
        paint().setLayerVisible(!c.hidden, c.layers, kRowStack, 1);
        paint().setLayerLocked(c.locked, c.layers, kRowStack);
        TpLayerPaneController* controller = getLayerPaneController();
        controller->show();
        // Called after the layer's state was set on the paint manager, so the row is checked
        // against that state.
        controller->showLayer(true);
        TpLayerLayout* current = row(c.layers);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->state(), 1);
        EXPECT_EQ(current->opacitySlider()->isInteractive(), c.sliderEnabled);
        // The drawn state must agree with the interactive one: a slider that takes no presses also
        // has to look disabled.
        EXPECT_EQ(current->opacitySlider()->rep()->state(),
                  c.sliderEnabled ? 0 : int(ktUI::WindowLayoutItemRep::Disabled));
        EXPECT_EQ(current->opacityFill()->isVisible(), c.sliderEnabled);
        EXPECT_EQ(current->lock()->isVisible(), c.lockShown);
        EXPECT_EQ(current->moveHandle()->isVisible(), c.handleShown);
        if (c.layers > 1) {
            TpLayerLayout* other = row(1);
            EXPECT_EQ(other->state(), 0);
            EXPECT_FALSE(other->opacitySlider()->isVisible()) << "tools show on the current row";
        }
        // Closes the pane so that the next case opens it afresh on its own canvas.
        controller->hide();
    }
}

TEST_F(TpLayerLayoutTest, TheEyeAndTheColourLabelShowTheLayersState) {
    showPane(2);
    paint().setLayerVisible(false, 1, kRowStack, 1);
    paint().setLayerColorLabel(9, 2, kRowStack);
    paint().setLayerColorLabel(4, 1, kRowStack);
    // The visibility and labels above went straight to the paint manager; this carries them to the
    // rows before their pictures are read.
    getLayerPaneController()->showLayer(true);
    EXPECT_EQ(imageOf(row(1)->eye()), "LayerEyeClose.png");
    EXPECT_EQ(text(row(1)->eye()->label()), "Show Layer");
    EXPECT_EQ(imageOf(row(2)->eye()), "LayerEye.png");
    EXPECT_EQ(text(row(2)->eye()->label()), "Hide Layer");
    EXPECT_EQ(imageOf(row(1)->colorLabel()), "layer_mm_label_green.png");
    EXPECT_EQ(imageOf(row(2)->colorLabel()), "layer_mm_label_nocolor.png") << "9: no colour";
}

TEST_F(TpLayerLayoutTest, TheEyeRecordsHideThenShowAndFollowsUndo) {
    showPane(2);
    ktActionManager::instance().startRecording();
    // The pointer is kept across both presses and the undo, so the test also relies on the row
    // object surviving those updates.
    TpLayerLayout* bottom = row(1);
    press(bottom->eye());
    EXPECT_FALSE(paint().isLayerVisible(1, kRowStack));
    EXPECT_EQ(bottom->eye()->state(), 1);
    press(bottom->eye());
    EXPECT_TRUE(paint().isLayerVisible(1, kRowStack));
    EXPECT_EQ(bottom->eye()->state(), 0);
    const ktDynArrayOf<ktAction*>& recorded = ktActionManager::instance().recordedActions();
    ASSERT_EQ(recorded.size(), 2);
    // A press records the command for the opposite of the current state: 597 hides the visible
    // layer, then 598 shows it again.
    EXPECT_EQ(dynamic_cast<TpLayersEditorOperationAction*>(recorded[0])->operation, 597);
    EXPECT_EQ(dynamic_cast<TpLayersEditorOperationAction*>(recorded[1])->operation, 598);
    // Takes back only the last step, the show, so the layer ends up hidden.
    undo();
    getLayerPaneController()->showLayer(true);
    EXPECT_FALSE(paint().isLayerVisible(1, kRowStack));
    EXPECT_EQ(bottom->eye()->state(), 1) << "the eye follows the undone step";
}

TEST_F(TpLayerLayoutTest, APressOnARowMakesItsLayerCurrent) {
    showPane(3);
    press(row(1));
    EXPECT_EQ(paint().getCurrentLayerIndex(kRowStack), 1);
    // The press has already changed the stack's current layer; selecting the row then moves the
    // highlight from row 3, which was current when the pane opened.
    getLayerPaneController()->selectRow(1);
    EXPECT_EQ(row(1)->state(), 1);
    EXPECT_EQ(row(3)->state(), 0);
    EXPECT_EQ(getLayerPaneController()->pane()->layerList()->currentPosition(), 1);
}
