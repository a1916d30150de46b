// The layers editor's two marking menus follow the current layer (which
// items show and which are enabled), a chosen item runs its command on the
// stack, and the recorded layer choice replays onto any current layer.
#include "Application/PaneViews/LayerPane/tests/LayerPaneTestSupport.h"

#include "Application/PaneViews/LayerPane/TpLayersEditorControllerProxy.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktNumberValue.h"

#include <string>

using layerpanetest::LayerPaneTest;

namespace {

constexpr int32_t kMenuStack = PaintManager::kCurrent;
using Menu = TpLayersEditorController::Menu;

class TpLayersEditorMenuTest : public LayerPaneTest {
protected:
    TpLayersEditorController* editor() { return getLayerPaneController()->editor(); }
    void addFlags(int32_t position, uint32_t bits) {
        const int32_t handle = paint().getLayerHandle(position, kMenuStack);
        paint().setLayerFlags(paint().getLayerFlags(handle, kMenuStack) | bits, handle);
    }
    // The eight items of a menu as "command" or "command-" when disabled,
    // ring places 0, 2, ..., 14.
    std::string itemsOf(Menu menu) {
        editor()->updateMenu(menu);
        std::string all;
        for (int item = 0; item < 16; item += 2) {
            all += std::to_string(editor()->menuCommand(menu, item));
            all += editor()->menuEnabled(menu, item) ? " " : "- ";
        }
        return all;
    }
};

int gChosenPlace = -1;
int32_t chooseMenuPlace(const int32_t commands[16], const bool enabled[16], float, float, bool) {
    return gChosenPlace >= 0 && enabled[gChosenPlace] ? commands[gChosenPlace] : -1;
}

} // namespace

TEST_F(TpLayersEditorMenuTest, TheLayerCommandsMenuEnablesWhatTheStackAllows) {
    struct Case {
        const char* what;
        int layers;
        int32_t current;
        int32_t lockedAt, hiddenAt, textAt;
        const char* items; // rename delete add duplicate hide lock merge-down merge-all
    } cases[] = {
        {"one layer", 1, 1, 0, 0, 0, "591 592- 590 599 597 595 593- 594- "},
        {"top of three", 3, 3, 0, 0, 0, "591 592 590 599 597 595 593 594 "},
        {"bottom of three", 3, 1, 0, 0, 0, "591 592 590 599 597 595 593- 594 "},
        {"locked current", 3, 3, 3, 0, 0, "591 592- 590 599 597 596 593- 594 "},
        {"hidden current", 3, 3, 0, 3, 0, "591 592 590 599 598 595 593 594 "},
        {"locked below", 3, 3, 2, 0, 0, "591 592 590 599 597 595 593- 594 "},
        {"text below", 3, 3, 0, 0, 2, "591 592 590 599 597 595 593- 594 "},
        {"text current", 3, 3, 0, 0, 3, "591 592 590 599 597 595 593 594 "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        newCanvas(32, 32, k.layers);
        if (k.lockedAt)
            paint().setLayerLocked(true, k.lockedAt, kMenuStack);
        if (k.hiddenAt)
            paint().setLayerVisible(false, k.hiddenAt, kMenuStack, 1);
        if (k.textAt)
            addFlags(k.textAt, 0x4);
        paint().setCurrentLayer(k.current, kMenuStack, false, true);
        EXPECT_EQ(itemsOf(TpLayersEditorController::kLayerCommandsMenu), k.items);
    }
}

TEST_F(TpLayersEditorMenuTest, TheLayerPropertiesMenuFollowsTextTransparencyAndBlendMode) {
    struct Case {
        const char* what;
        bool text, locked, hidden, transparencyLocked;
        int32_t blendMode;
        // text-layer rasterize transparency screen multiply add normal edit-text
        const char* items;
    } cases[] = {
        {"paint layer", false, false, false, false, 0, "602 621- 600 620 619 618 613 603- "},
        {"transparency locked", false, false, false, true, 0, "602 621- 601 620 619 618 613 603- "},
        {"text layer", true, false, false, false, 0, "602 621 600- 620 619 618 613 603 "},
        {"locked text layer", true, true, false, false, 0, "602 621- 600- 620 619 618 613 603- "},
        {"hidden text layer", true, false, true, false, 0, "602 621 600- 620 619 618 613 603- "},
        {"multiply", false, false, false, false, 1, "602 621- 600 620 615 618 617 603- "},
        {"add", false, false, false, false, 2, "602 621- 600 620 619 614 617 603- "},
        {"screen", false, false, false, false, 3, "602 621- 600 616 619 618 617 603- "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        newCanvas(32, 32, 2);
        if (k.text)
            addFlags(2, 0x4);
        paint().setLayerLocked(k.locked, 2, kMenuStack);
        paint().setLayerVisible(!k.hidden, 2, kMenuStack, 1);
        if (k.transparencyLocked)
            paint().setLayerPreserveTransparency(1, 2, kMenuStack);
        paint().setLayerBlendMode(k.blendMode, paint().getLayerHandle(2, kMenuStack));
        EXPECT_EQ(itemsOf(TpLayersEditorController::kLayerPropertiesMenu), k.items);
    }
}

TEST_F(TpLayersEditorMenuTest, AChosenItemRunsItsCommandAndANotSelectedBlendModeReportsItsOwn) {
    showPane(2);
    layerPaneHooks().runMarkingMenu = &chooseMenuPlace;
    paint().setLayerBlendMode(1, paint().getLayerHandle(2, kMenuStack));
    // Place 12 shows "Normal" in its not-selected look (617) on a multiply
    // layer; choosing it reports 613 and the layer goes back to normal.
    gChosenPlace = 12;
    EXPECT_EQ(editor()->runMenu(TpLayersEditorController::kLayerPropertiesMenu, 5, 5), 613);
    EXPECT_EQ(paint().getLayerBlendMode(paint().getLayerHandle(2, kMenuStack), kMenuStack), 0);

    gChosenPlace = 4; // add layer
    EXPECT_EQ(editor()->runMenu(TpLayersEditorController::kLayerCommandsMenu, 5, 5), 590);
    EXPECT_EQ(paint().getLayerCount(kMenuStack), 3);
    gChosenPlace = 10; // lock
    EXPECT_EQ(editor()->runMenu(TpLayersEditorController::kLayerCommandsMenu, 5, 5), 595);
    EXPECT_TRUE(paint().isLayerLocked(3, kMenuStack));
    gChosenPlace = 2; // delete: disabled on the locked layer
    EXPECT_EQ(editor()->runMenu(TpLayersEditorController::kLayerCommandsMenu, 5, 5), -1);
    EXPECT_EQ(paint().getLayerCount(kMenuStack), 3);

    layerPaneHooks().runMarkingMenu = nullptr;
    EXPECT_EQ(editor()->runMenu(TpLayersEditorController::kLayerCommandsMenu, 5, 5), -1)
        << "no marking menu: nothing runs";
}

TEST_F(TpLayersEditorMenuTest, AReorderMovesUpPastTheDestinationAndEqualPositionsStay) {
    struct Case {
        int32_t from, to;
        const char* order; // layer names bottom to top after the move
    } cases[] = {{2, 4, "ACDBE"}, {4, 2, "ADBCE"}, {3, 3, "ABCDE"}, {1, 5, "BCDEA"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.from) + " to " + std::to_string(k.to));
        newCanvas(16, 16, 5);
        const char* names[5] = {"A", "B", "C", "D", "E"};
        for (int32_t p = 1; p <= 5; ++p)
            paint().setLayerName(names[p - 1], p, kMenuStack);
        editor()->requestReorder(k.from, k.to);
        std::string order;
        for (int32_t p = 1; p <= 5; ++p)
            order += paint().getLayerName(p, kMenuStack);
        EXPECT_EQ(order, k.order);
    }
}

// The layer that was current when a layer choice replays is the one undo
// goes back to, whatever the recording says or lacks.
TEST_F(TpLayersEditorMenuTest, AReplayedLayerChoiceUndoesToTheLayerCurrentAtReplay) {
    struct Case {
        const char* what;
        bool withOldIndex;
        int32_t recordedOld;
    } cases[] = {{"old position missing", false, 0},
                 {"old position from another session", true, 1},
                 {"old position out of the stack", true, 9}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        newCanvas(16, 16, 4);
        paint().setCurrentLayer(3, kMenuStack, false, true);
        ktDictionary* recorded = new ktDictionary;
        recorded->ref();
        recorded->set(u"layerIndex", new ktNumberValue(int32_t{2}));
        if (k.withOldIndex)
            recorded->set(u"oldLayerIndex", new ktNumberValue(k.recordedOld));
        TpChangeLayerAction replayed;
        replayed.setParameters(recorded);
        recorded->unref();
        ASSERT_TRUE(replayed.perform());
        EXPECT_EQ(paint().getCurrentLayerIndex(kMenuStack), 2);
        undo();
        EXPECT_EQ(paint().getCurrentLayerIndex(kMenuStack), 3);
    }
    // A choice of a layer the stack does not have is refused and changes
    // nothing; one that does not make current performs without a change.
    newCanvas(16, 16, 2);
    TpChangeLayerAction beyond(true, 5, 1);
    EXPECT_FALSE(beyond.perform());
    EXPECT_EQ(paint().getCurrentLayerIndex(kMenuStack), 2);
    TpChangeLayerAction notCurrent(false, 1, 2);
    EXPECT_TRUE(notCurrent.perform());
    EXPECT_EQ(paint().getCurrentLayerIndex(kMenuStack), 2);
}
