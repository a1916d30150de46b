/*
 * Tests the pane footer's blend control and its buttons against a real layer stack. The tests
 * change the stack directly or press a button, run a footer update where the footer has to catch
 * up, and then compare what the control shows with what the paint manager holds. The control's
 * selection and the paint manager's blend mode are numbered differently, so both are checked.
 */
#include "Application/PaneViews/LayerPane/tests/LayerPaneTestSupport.h"

#include "Application/Panes/TpPanLayoutItem.h"
#include "Application/Panes/TpPanTextItem.h"
#include "Application/PaneViews/LayerPane/TpLayerBlendControl.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

using layerpanetest::LayerPaneTest;

namespace {

constexpr int32_t kBlendStack = PaintManager::kCurrent;

class TpLayerBlendControlTest : public LayerPaneTest {
protected:
    TpLayerPaneFooterLayout* footer() { return getLayerPaneController()->pane()->footer(); }
    int32_t blendMode(int32_t position) {
        return paint().getLayerBlendMode(paint().getLayerHandle(position, kBlendStack),
                                         kBlendStack);
    }
    // Hands a left button press straight to the item, so no hit testing or window message is
    // involved.
    static void press(ktUI::WindowLayoutItem* item) {
        ktUI::MouseEvent down({5, 5}, {5, 5}, {5, 5}, ktUI::MouseButton::Left,
                              ktUI::MouseButton::Left, 1, 0);
        (void)item->handleMouse(down);
    }
    // Runs one update pass on the footer by hand, which is how it picks up changes made straight
    // on the paint manager.
    void updateFooter() {
        ktUI::WindowUpdateContext context(getLayerPaneController()->pane(), nullptr);
        (void)footer()->visitUpdate(context);
    }
};

} // namespace

TEST_F(TpLayerBlendControlTest, ArrowsWrapAroundAndSetTheLayersMode) {
    showPane(2);
    TpLayerBlendControl* blend = footer()->blendControl();
    ASSERT_EQ(blend->modeCount(), 4);
    updateFooter();
    EXPECT_EQ(blend->selected(), 4) << "Normal";
    // Selections run from 1 to 4, so next from 4 wraps to 1. They map to paint manager modes as 1
    // to 2 (add), 2 to 1 (multiply), 3 to 3 (screen) and 4 to 0 (normal).
    press(blend->nextButton());
    EXPECT_EQ(blend->selected(), 1);
    EXPECT_EQ(blendMode(2), 2) << "614: add";
    press(blend->previousButton());
    EXPECT_EQ(blend->selected(), 4);
    EXPECT_EQ(blendMode(2), 0) << "613: normal";
    press(blend->previousButton());
    EXPECT_EQ(blend->selected(), 3);
    EXPECT_EQ(blendMode(2), 3) << "616: screen";
    // Items count from 0 and selections from 1, so selection 3 shows item 2.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(blend->modeItem(i)->isVisible(), i == 2) << "only the shown mode's name";
}

TEST_F(TpLayerBlendControlTest, TheUpdateShowsTheCurrentLayersModeWithoutACommand) {
    showPane(2);
    paint().setLayerBlendMode(1, paint().getLayerHandle(2, kBlendStack));
    // Recording starts after the direct change, so a command sent by the update itself would show
    // up in the count.
    ktActionManager::instance().startRecording();
    updateFooter();
    EXPECT_EQ(footer()->blendControl()->selected(), 2) << "Multiply";
    EXPECT_EQ(ktActionManager::instance().recordedActions().size(), 0);
}

TEST_F(TpLayerBlendControlTest, ClearAndAddImageAreDisabledOnLayersThatCannotBePainted) {
    struct Case {
        const char* what;
        bool hidden, locked, text;
    } cases[] = {
        {"plain", false, false, false},
        {"hidden", true, false, false},
        {"locked", false, true, false},
        {"text", false, false, true},
    };
    showPane(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one layer, so visibility, lock and text flag are all set again on each
        // pass; otherwise "locked" would still be hidden from the case before.
        paint().setLayerVisible(!c.hidden, 1, kBlendStack, 1);
        paint().setLayerLocked(c.locked, 1, kBlendStack);
        const int32_t handle = paint().getLayerHandle(1, kBlendStack);
        // Bit 0x4 marks a text layer. It is cleared first and put back only for the text case,
        // leaving the other flags as they were.
        const uint32_t flags = paint().getLayerFlags(handle, kBlendStack) & ~0x4u;
        paint().setLayerFlags(c.text ? flags | 0x4u : flags, handle);
        updateFooter();
        const bool editable = !c.hidden && !c.locked && !c.text;
        EXPECT_EQ(footer()->clearButton()->isDisabled(), !editable);
        EXPECT_EQ(footer()->importButton()->isDisabled(), !editable);
        EXPECT_EQ(footer()->clearButton()->isInteractive(), editable);
        EXPECT_FALSE(footer()->addLayerButton()->isDisabled());
        EXPECT_FALSE(footer()->textButton()->isDisabled());
    }
}
