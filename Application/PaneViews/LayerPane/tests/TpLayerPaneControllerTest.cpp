/*
 * Tests the layer pane's controller and the editor logic behind it: held updates, the opacity edit
 * and its label, colour labels, merge rules, listed rows, recorded commands and the marking menus.
 * An opacity edit runs from beginOpacityChange through live values to a final one that is
 * recorded, and a reset closes it. The label and menu tests install program-wide hooks that read
 * variables of this file, so they have to clear them again before they end. Commands are checked
 * both by their effect on the stack and by what the action manager recorded.
 */
#include "Application/PaneViews/LayerPane/tests/LayerPaneTestSupport.h"

#include "Application/Document/TpLayerStackView.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorControllerProxy.h"
#include "Components/Base/Utility/ktUndoManager.h"

#include <string>

using layerpanetest::LayerPaneTest;

namespace {

constexpr int32_t kLayerPaneControllerStack = PaintManager::kCurrent;

class TpLayerPaneControllerTest : public LayerPaneTest {
protected:
    // Adds the bits to the layer's flags and keeps the rest; the tests use 0x4 for a text layer
    // and 0x40 for an auxiliary one.
    void setFlagBits(int32_t position, uint32_t bits) {
        const int32_t handle = paint().getLayerHandle(position, kLayerPaneControllerStack);
        paint().setLayerFlags(paint().getLayerFlags(handle, kLayerPaneControllerStack) | bits,
                              handle);
    }
    // Names of the recorded actions in the order they were made, so that tests can compare the
    // whole recording at once.
    std::vector<std::string> recordedNames() {
        std::vector<std::string> names;
        const ktDynArrayOf<ktAction*>& recorded = ktActionManager::instance().recordedActions();
        for (int i = 0; i < recorded.size(); ++i)
            names.push_back(recorded[i]->getName());
        return names;
    }
};

} // namespace

TEST_F(TpLayerPaneControllerTest, OnlyTheLastOfNestedUnblocksRefreshesThePane) {
    TpLayerPane* pane = showPane(3);
    TpLayerPaneController* c = getLayerPaneController();
    // Blocks are counted: two calls make the count 2, the first unblock leaves 1 and still holds
    // the pane, and the second reaches 0 and refreshes it.
    c->blockUpdate(true, true);
    c->blockUpdate(true, true);
    // Added straight to the stack, so the pane's row count of 3 is now behind the stack's 4 until
    // a refresh gets through.
    ASSERT_TRUE(paint().addEmptyLayer(kLayerPaneControllerStack, false));
    c->showLayer(false);
    EXPECT_EQ(pane->layerList()->builtCount(), 3) << "blocked: no rebuild";
    c->blockUpdate(false, true);
    EXPECT_TRUE(c->isUpdateBlocked());
    EXPECT_EQ(pane->layerList()->builtCount(), 3);
    c->blockUpdate(false, true);
    EXPECT_FALSE(c->isUpdateBlocked());
    EXPECT_EQ(pane->layerList()->builtCount(), 4) << "the last unblock refreshes";
    // Never below zero.
    c->blockUpdate(false, false);
    // An unblock without a matching block leaves the count at 0; if it went to -1, the next block
    // would only bring it to 0 and hold nothing.
    EXPECT_EQ(c->editor()->blockCount(), 0);
}

TEST_F(TpLayerPaneControllerTest, AFinalOpacityIsClampedAndRecordedOnlyWhenItChanged) {
    showPane(2);
    TpLayerPaneController* c = getLayerPaneController();
    paint().setLayerOpacity(0.4f, 2, kLayerPaneControllerStack);
    // The edit has to be open before values are set: it fixes the starting opacity that a final
    // value is compared with.
    ASSERT_EQ(c->beginOpacityChange(), TpLayersEditorController::kOpacityStarted);
    const int32_t groups = undoManager->groupCount(false);

    c->setOpacity(0.7f, false);
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(2, kLayerPaneControllerStack), 0.7f)
        << "live, without undo";
    EXPECT_EQ(undoManager->groupCount(false), groups);

    ktActionManager::instance().startRecording();
    // 1.3 is clamped to 1.0, which differs from the start, so it makes one undo group and one
    // recorded action.
    c->setOpacity(1.3f, true);
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(2, kLayerPaneControllerStack), 1.0f);
    EXPECT_EQ(undoManager->groupCount(false), groups + 1);
    c->setOpacity(1.0f, true);
    EXPECT_EQ(undoManager->groupCount(false), groups + 1) << "equal to the start: nothing";
    EXPECT_EQ(recordedNames(), std::vector<std::string>{"LayerTransparency"});
    // Undo returns to 0.4, where the edit began, and not to the live 0.7, which left no undo step.
    undo();
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(2, kLayerPaneControllerStack), 0.4f);
    // The change ends as the slider's drag does: the pane outlives the test,
    // and an open change would leave its opacity label to the next one.
    c->resetLayersEditor();
    EXPECT_FALSE(c->editor()->isOpacityEditing());
}

namespace {

// Kept at file scope because the hook lambdas capture nothing; set and released by the label test.
TpLayerStackView* gLabelView = nullptr;
bool gLabelNearBottom = false;

} // namespace

TEST_F(TpLayerPaneControllerTest, TheOpacityLabelTextAndPlace) {
    struct TextCase {
        float opacity;
        // Percentages are rounded to the nearest whole number: 0.254 is 25.4 and gives 25, while
        // 0.996 is 99.6 and gives 100.
        const char* text;
    } texts[] = {{0.0f, "0% (Opacity)"},
                 {1.0f, "100% (Opacity)"},
                 {0.254f, "25% (Opacity)"},
                 {0.996f, "100% (Opacity)"},
                 {0.5f, "50% (Opacity)"}};
    for (const TextCase& k : texts)
        EXPECT_EQ(std::string(TpLayersEditorController::opacityLabelText(k.opacity).asUTF8()), k.text)
            << k.opacity;

    // Centred; its top 20 pixels inside the view's upper edge (y upward), or
    // its foot 20 pixels above the lower edge.
    struct PlaceCase {
        // The numbers read the box as an origin and a size. For the third case x is 10 + (301 -
        // 101) / 2 - 1 = 109 and y is 40 + 200 - 20 - 31 - 1 = 188; near the bottom y is 40 + 20 -
        // 1 = 59.
        ImageBox view;
        int32_t w, h;
        bool nearBottom;
        int32_t x, y;
    } places[] = {
        {ImageBox(0, 0, 0, 800, 600, 1), 150, 30, false, 324, 549},
        {ImageBox(0, 0, 0, 800, 600, 1), 150, 30, true, 324, 19},
        {ImageBox(10, 40, 0, 301, 200, 1), 101, 31, false, 109, 188},
        {ImageBox(10, 40, 0, 301, 200, 1), 101, 31, true, 109, 59},
    };
    for (const PlaceCase& k : places) {
        const TpOverlayPosition at =
            TpLayersEditorController::placeOpacityLabel(k.view, k.w, k.h, k.nearBottom);
        EXPECT_EQ(at.x, k.x);
        EXPECT_EQ(at.y, k.y);
    }
}

TEST_F(TpLayerPaneControllerTest, TheOpacityLabelShowsFromTheDragStartUntilTheReset) {
    showPane(2);
    TpLayerPaneController* c = getLayerPaneController();
    TpLayersEditorController* e = c->editor();
    gLabelView = new TpLayerStackView(3);
    // The test holds its own reference for as long as the hook hands the view out, and gives it up
    // at the end.
    gLabelView->retain();
    // The hooks are static members and outlive the test, so they are cleared below before the view
    // is released.
    TpLayersEditorController::opacityLabelView = [] { return gLabelView; };
    TpLayersEditorController::opacityLabelNearBottom = [] { return gLabelNearBottom; };
    paint().setLayerOpacity(0.4f, 2, kLayerPaneControllerStack);

    // A refused start shows nothing.
    paint().setLayerLocked(true, 2, kLayerPaneControllerStack);
    // A locked layer refuses the edit, and the label must not appear for an edit that never
    // started.
    EXPECT_EQ(c->beginOpacityChange(), TpLayersEditorController::kOpacityRefused);
    EXPECT_EQ(e->opacityLabel(), nullptr);
    paint().setLayerLocked(false, 2, kLayerPaneControllerStack);

    ASSERT_EQ(c->beginOpacityChange(), TpLayersEditorController::kOpacityStarted);
    ilImage* label = e->opacityLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(gLabelView->hasOverlay(label));
    TpOverlayPosition at;
    ASSERT_TRUE(gLabelView->overlayInfoOfImage(label, &at, nullptr, nullptr, nullptr));
    // The expected place is worked out from the label's real size, since the drawn text decides
    // its width.
    EXPECT_EQ(at, TpLayersEditorController::placeOpacityLabel(
                      gLabelView->viewBox(), label->getWidth(), label->getHeight(), false));

    // Each value redraws the one label; the place follows the tool pane.
    gLabelNearBottom = true;
    c->setOpacity(0.7f, false);
    EXPECT_EQ(e->opacityLabel(), label);
    ASSERT_TRUE(gLabelView->overlayInfoOfImage(label, &at, nullptr, nullptr, nullptr));
    EXPECT_EQ(at, TpLayersEditorController::placeOpacityLabel(
                      gLabelView->viewBox(), label->getWidth(), label->getHeight(), true));
    // A final value does not take the label away; that is left to the reset.
    c->setOpacity(0.9f, true);
    EXPECT_EQ(e->opacityLabel(), label);

    c->resetLayersEditor();
    EXPECT_EQ(e->opacityLabel(), nullptr);
    EXPECT_FALSE(gLabelView->hasOverlay(label));
    EXPECT_FALSE(e->isOpacityEditing());

    // Cleared first, so no later call can reach the view through a hook once it is released.
    TpLayersEditorController::opacityLabelView = nullptr;
    TpLayersEditorController::opacityLabelNearBottom = nullptr;
    gLabelNearBottom = false;
    gLabelView->release();
    gLabelView = nullptr;
}

TEST_F(TpLayerPaneControllerTest, AnOpacityEditIsRefusedOnLockedHiddenOrTransparencyLockedLayers) {
    showPane(1);
    TpLayerPaneController* c = getLayerPaneController();
    struct Case {
        const char* what;
        void (*apply)(PaintManager&);
        // Locked and hidden share one answer, but a transparency lock has its own, so a caller can
        // tell the two situations apart.
        uint32_t answer;
    } cases[] = {
        {"locked", [](PaintManager& p) { p.setLayerLocked(true, 1, kLayerPaneControllerStack); },
         TpLayersEditorController::kOpacityRefused},
        {"hidden",
         [](PaintManager& p) { p.setLayerVisible(false, 1, kLayerPaneControllerStack, 1); },
         TpLayersEditorController::kOpacityRefused},
        {"transparency locked",
         [](PaintManager& p) { p.setLayerPreserveTransparency(1, 1, kLayerPaneControllerStack); },
         TpLayersEditorController::kTransparencyLocked},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The cases share one layer, so whatever the one before applied is taken back first;
        // otherwise "hidden" would be refused because of the lock.
        c->resetLayersEditor();
        paint().setLayerLocked(false, 1, kLayerPaneControllerStack);
        paint().setLayerVisible(true, 1, kLayerPaneControllerStack, 1);
        paint().setLayerPreserveTransparency(0, 1, kLayerPaneControllerStack);
        k.apply(paint());
        EXPECT_EQ(c->beginOpacityChange(), k.answer);
        EXPECT_FALSE(c->editor()->isOpacityEditing());
    }
}

TEST_F(TpLayerPaneControllerTest, TheSameColourLabelChangesNothing) {
    showPane(2);
    TpLayerPaneController* c = getLayerPaneController();
    paint().setLayerColorLabel(3, 1, kLayerPaneControllerStack);
    // Taken after the label was set directly, so the difference counts only what setColorLabel
    // reports.
    const int32_t before = modified;
    c->setColorLabel(1, 3);
    EXPECT_EQ(modified, before);
    // A different label does go through, and it marks the document as modified exactly once.
    c->setColorLabel(1, 5);
    EXPECT_EQ(paint().getLayerColorLabel(1, kLayerPaneControllerStack), 5);
    EXPECT_EQ(modified, before + 1);
}

TEST_F(TpLayerPaneControllerTest, MergingDownNeedsAnUnlockedNonTextLayerBelow) {
    struct Case {
        const char* what;
        int layers;
        int32_t current;
        // Positions start at 1, so 0 means that no layer is locked or text in that case.
        int32_t lockedAt, textAt;
        bool canMerge;
    } cases[] = {
        {"middle layer", 3, 2, 0, 0, true},          {"bottom layer", 3, 1, 0, 0, false},
        {"single layer", 1, 1, 0, 0, false},         {"above a text layer", 3, 3, 0, 2, false},
        {"above a locked layer", 3, 3, 2, 0, false}, {"locked itself", 3, 3, 3, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        newCanvas(32, 32, k.layers);
        if (k.lockedAt)
            paint().setLayerLocked(true, k.lockedAt, kLayerPaneControllerStack);
        if (k.textAt)
            setFlagBits(k.textAt, 0x4);
        // Set last, so the current layer is the case's one whatever the new canvas started with.
        paint().setCurrentLayer(k.current, kLayerPaneControllerStack, false, true);
        EXPECT_EQ(getLayerPaneController()->canMergeDown(), k.canMerge);
        // In these cases merging all depends on the layer count alone: it stays possible with a
        // locked or text layer in the stack, where merging down is not.
        EXPECT_EQ(getLayerPaneController()->canMergeAll(), k.layers > 1);
    }
}

TEST_F(TpLayerPaneControllerTest, ATemporarySelectionLayerIsNotListedAndShiftsTheCurrentRow) {
    newCanvas(32, 32, 4);
    // The temporary layer is recognised by its name alone, with no flag set.
    paint().setLayerName("tempSelectionLayerName", 3, kLayerPaneControllerStack);
    paint().setCurrentLayer(4, kLayerPaneControllerStack, false, true);
    TpLayerPaneController* c = getLayerPaneController();
    EXPECT_EQ(c->tempSelectionIndex(), 3);
    EXPECT_EQ(c->listedLayerCount(), 3);
    // The list leaves out stack position 3, so the current layer at stack position 4 is row 3, and
    // row 4 does not exist.
    EXPECT_TRUE(c->isCurrentLayer(3));
    EXPECT_FALSE(c->isCurrentLayer(4));
    // An auxiliary layer is not listed either.
    setFlagBits(1, 0x40);
    EXPECT_EQ(c->listedLayerCount(), 2);
}

TEST_F(TpLayerPaneControllerTest, RecordedLayerCommandsReplayOnTheStack) {
    showPane(2);
    TpLayerPaneController* c = getLayerPaneController();
    ktActionManager::instance().startRecording();
    // The new layer goes on top and becomes current, so the blend command below, which names no
    // layer, lands on position 3.
    c->addLayer();
    // True asks for the hidden state: it is recorded as 597 and layer 1 goes invisible.
    c->recordVisibility(true, 1);
    c->setBlendOperation(615);
    ktActionManager::instance().stopRecording();
    EXPECT_EQ(paint().getLayerCount(kLayerPaneControllerStack), 3);
    EXPECT_FALSE(paint().isLayerVisible(1, kLayerPaneControllerStack));
    EXPECT_EQ(paint().getLayerBlendMode(paint().getLayerHandle(3, kLayerPaneControllerStack),
                                        kLayerPaneControllerStack),
              1);
    EXPECT_EQ(c->pane()->layerList()->builtCount(), 3) << "the pane follows";
    const std::vector<std::string> names(3, "LayersEditorOperation");
    EXPECT_EQ(recordedNames(), names);

    // Each recorded command carries what replays it.
    struct Want {
        int32_t operation, layerIndex;
    } wants[] = {{590, -1}, {597, 1}, {615, 3}};
    // Adding names no layer and carries -1. The blend command carries 3, the layer that was
    // current when it was made, so a replay does not depend on the current layer at that time.
    const ktDynArrayOf<ktAction*>& recorded = ktActionManager::instance().recordedActions();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* op = dynamic_cast<TpLayersEditorOperationAction*>(recorded[i]);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->operation, wants[i].operation);
        EXPECT_EQ(op->layerIndex, wants[i].layerIndex);
    }
    // An action that was never given an operation must report failure instead of doing something
    // by default.
    TpLayersEditorOperationAction none;
    EXPECT_FALSE(none.perform()) << "no operation: refused";
}

namespace {

int gMenuRuns = 0;
// Menu item the next run picks; -1 picks nothing.
int gChosenItem = -1;
// Takes the place of the marking menu on screen: it answers at once with the command of
// gChosenItem, or with -1 if nothing is chosen or that item is disabled, as when a user leaves the
// menu without a choice.
int32_t chooseItem(const int32_t commands[16], const bool enabled[16], float, float, bool) {
    ++gMenuRuns;
    return gChosenItem >= 0 && enabled[gChosenItem] ? commands[gChosenItem] : -1;
}

} // namespace

TEST_F(TpLayerPaneControllerTest, TheLayerMenuOffersWhatTheLayerAllows) {
    newCanvas(32, 32, 2);
    TpLayerPaneController* c = getLayerPaneController();
    struct Item {
        int item;
        int32_t command;
    } order[] = {{6, 599}, {4, 590}, {2, 592}, {8, 597}, {0, 591}, {10, 595}, {12, 621}, {14, 603}};
    c->prepareLayerMenu(2);
    for (const Item& i : order) {
        SCOPED_TRACE(i.item);
        EXPECT_EQ(c->layerMenuCommand(i.item), i.command);
    }
    EXPECT_TRUE(c->layerMenuEnabled(2)) << "delete";
    EXPECT_FALSE(c->layerMenuEnabled(14)) << "edit text: not a text layer";

    paint().setLayerLocked(true, 2, kLayerPaneControllerStack);
    paint().setLayerVisible(false, 2, kLayerPaneControllerStack, 1);
    // The menu's commands are worked out by prepareLayerMenu, so it has to run again after the
    // layer's state changed. Items 10 and 8 then swap to the opposite commands, 595 to 596 and 597
    // to 598.
    c->prepareLayerMenu(2);
    EXPECT_EQ(c->layerMenuCommand(10), 596) << "Unlock Layer";
    EXPECT_EQ(c->layerMenuCommand(8), 598) << "Show Layer";
    EXPECT_FALSE(c->layerMenuEnabled(2)) << "Delete Layer disabled";

    // Choosing "Unlock Layer" in the menu unlocks it.
    layerPaneHooks().runMarkingMenu = &chooseItem;
    gChosenItem = 10;
    // The return value is the chosen command, and it has already been carried out by then, as the
    // next check on the lock shows.
    EXPECT_EQ(c->showRowMenu(2, 10, 10, false), 596);
    EXPECT_FALSE(paint().isLayerLocked(2, kLayerPaneControllerStack));
    // The hooks are shared by the whole program, so the menu function must not stay behind for
    // other tests.
    layerPaneHooks().runMarkingMenu = nullptr;
}

TEST_F(TpLayerPaneControllerTest, TheColourLabelMenuMarksTheLabelAndRecordsTheChoice) {
    showPane(2);
    TpLayerPaneController* c = getLayerPaneController();
    paint().setLayerColorLabel(3, 1, kLayerPaneControllerStack);
    c->prepareColorLabelMenu(1);
    // The selected label uses 639 + label, here 642, and the unselected ones 647 + label: item 12
    // stands for label 4 and has 651.
    EXPECT_EQ(c->colorMenuCommand(14), 642) << "label 3, selected";
    const int unselected[7][2] = {{4, 647},  {2, 648}, {0, 649}, {12, 651},
                                  {10, 652}, {8, 653}, {6, 654}};
    for (const auto& u : unselected)
        EXPECT_EQ(c->colorMenuCommand(u[0]), u[1]) << "item " << u[0];

    layerPaneHooks().runMarkingMenu = &chooseItem;
    gChosenItem = 0;
    ktActionManager::instance().startRecording();
    // Item 0 was offered as 649, the unselected form of label 2, but the choice comes back and is
    // recorded as 641, the command that sets the label.
    EXPECT_EQ(c->showColorLabelMenu(1, 5, 5), 641);
    EXPECT_EQ(paint().getLayerColorLabel(1, kLayerPaneControllerStack), 2);
    ASSERT_EQ(recordedNames(), std::vector<std::string>{"LayersEditorOperation"});
    EXPECT_EQ(dynamic_cast<TpLayersEditorOperationAction*>(
                  ktActionManager::instance().recordedActions()[0])
                  ->operation,
              641);
    layerPaneHooks().runMarkingMenu = nullptr;
}

// The editor's opacity dialog starts an opacity edit from the current
// layer's opacity; without a main window no dialog runs and the layer keeps
// its opacity until the edit records a change.
TEST_F(TpLayerPaneControllerTest, TheOpacityDialogStartsAnEditFromTheCurrentOpacity) {
    showPane(2);
    paint().setLayerOpacity(0.4f, 2, kLayerPaneControllerStack);
    TpLayersEditorController* editor = getLayerPaneController()->editor();
    ktActionManager::instance().startRecording();
    // Recording is already on, so the later check also proves that opening the dialog records
    // nothing by itself.
    editor->openOpacityDialog();
    EXPECT_TRUE(editor->isOpacityEditing());
    EXPECT_FLOAT_EQ(editor->opacityStart(), 0.4f);
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(2, kLayerPaneControllerStack), 0.4f);
    // 0.7 differs from the start of 0.4 and is final, so it makes the one recorded action; the
    // reset then closes the edit without adding another.
    editor->setOpacity(0.7f, true);
    editor->reset();
    ktActionManager::instance().stopRecording();
    EXPECT_EQ(recordedNames(), std::vector<std::string>{"LayerTransparency"});
    EXPECT_FALSE(editor->isOpacityEditing());
}
