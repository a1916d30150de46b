/*
 * Drives layer edits through their actions and commands, then reads the outcome back from the
 * paint manager. A test builds its canvas with newCanvas, puts the layers into a known state with
 * direct paint() calls and performs the edit. The undo manager is the second witness: an accepted
 * edit shows up as a named group, a refused one leaves groupCount as it was, and undo and redo
 * carry the layer between the two states.
 */
#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpChangeLayerCommand.h"
#include "Application/Actions/TpHideLayerCommand.h"
#include "Application/Actions/TpLayerTransparencyAction.h"
#include "Application/Actions/TpLayerTransparencyCommand.h"
#include "Application/Actions/TpRenameLayerAction.h"
#include "Application/Actions/tests/CanvasTestSupport.h"

#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace canvastest;

namespace {

constexpr int32_t kCurrent = PaintManager::kCurrent;

class TpLayerActionsTest : public CanvasTest {};

} // namespace

TEST_F(TpLayerActionsTest, ShowingALayerOverATransparentCurrentLayerRaisesItsOpacityUntilUndone) {
    newCanvas(32, 32, 2); // the layer at 2 is current
    paint().setLayerVisible(false, 1, kCurrent, 1);
    paint().setLayerOpacity(0.0f, 2, kCurrent);
    const int32_t groups = undoManager->groupCount(false);

    ASSERT_TRUE(hideLayer(false, 1));
    EXPECT_EQ(undoManager->groupCount(false), groups + 1);
    EXPECT_EQ(groupNames().back(), "HideLayer");
    EXPECT_TRUE(paint().isLayerVisible(1, kCurrent));
    // The raise from 0.0 to 1.0 belongs to the HideLayer group, since the count grew by just one;
    // that is why the single undo below reverts visibility and opacity together.
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(2, kCurrent), 1.0f);
    EXPECT_GT(modified, 0);

    undo();
    EXPECT_FALSE(paint().isLayerVisible(1, kCurrent));
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(2, kCurrent), 0.0f);

    // Hiding never touches the opacity.
    paint().setLayerVisible(true, 1, kCurrent, 1);
    // Layer 1 was shown with a direct call because hideLayer(false, 1) would raise layer 2 to 1.0
    // again, and the check for 0.0 could not hold.
    ASSERT_TRUE(hideLayer(true, 1));
    EXPECT_FALSE(paint().isLayerVisible(1, kCurrent));
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(2, kCurrent), 0.0f);
}

TEST_F(TpLayerActionsTest, TransparencyMakesOneGroupUnlessItIsUnchanged) {
    newCanvas(32, 32, 2);
    paint().setLayerOpacity(0.5f, 1, kCurrent);
    const int32_t groups = undoManager->groupCount(false);

    // New and old value are both 0.5, so the function answers false and opens no group; the action
    // given equal values further down answers true instead.
    EXPECT_FALSE(setLayerTransparency(0.5f, 0.5f, 1, nullptr, false));
    EXPECT_EQ(undoManager->groupCount(false), groups);

    // The new value comes first, the old one second: perform sets 1.0 and undo returns to 0.5.
    TpLayerTransparencyAction full(1.0f, 0.5f, 1);
    EXPECT_TRUE(full.perform());
    EXPECT_EQ(undoManager->groupCount(false), groups + 1);
    EXPECT_EQ(groupNames().back(), "LayerTransparency");
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(1, kCurrent), 1.0f);
    undo();
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(1, kCurrent), 0.5f);
    redo();
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(1, kCurrent), 1.0f);

    // Equal values: the action still answers true but records no step.
    TpLayerTransparencyAction same(1.0f, 1.0f, 1);
    EXPECT_TRUE(same.perform());
    EXPECT_EQ(undoManager->groupCount(false), groups + 1);
}

TEST_F(TpLayerActionsTest, TransparencyOutsideZeroToOneIsRefused) {
    newCanvas(32, 32);
    ktDynArrayOf<ktActionEvent*> none;
    std::unique_ptr<ktAction> fromFactory(makeCatalogueAction<TpLayerTransparencyAction>(nullptr, none));
    EXPECT_FALSE(fromFactory->perform()) << "the factory's -1 is no transparency";
    // 1.01 lies just past the upper limit, as -1 lies below the lower one; neither call may move
    // the layer from its starting opacity of 1.0.
    TpLayerTransparencyAction above(1.01f, 0.5f, 1);
    EXPECT_FALSE(above.perform());
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(1, kCurrent), 1.0f);
}

TEST_F(TpLayerActionsTest, UndoingARenameRestoresNameFlagsAndPicture) {
    newCanvas(32, 32);
    // Flags and attached picture are looked up by handle but the name by position, so the test
    // needs both keys to the same layer.
    const int32_t layer = paint().getLayerHandle(1, kCurrent);
    paint().setLayerName("Sky", 1, kCurrent);
    const uint32_t flagsBefore = paint().getLayerFlags(layer, kCurrent);
    // 0xA0 is 0x80 | 0x20. The rename passes false twice to clear both bits, which shows only if
    // they start set.
    ASSERT_EQ(flagsBefore & 0xA0u, 0xA0u) << "both bits start set";
    ASSERT_EQ(paint().getLayerAttachedImage(layer, kCurrent), nullptr);

    ilImageRef picture(new ilSmartImage(zeroPixelRGBA));
    TpRenameLayerAction rename(false, false, ktString::IString(u"Ground"), picture.get(), 1);
    ASSERT_TRUE(rename.perform());
    EXPECT_EQ(groupNames().back(), "RenameLayer");
    EXPECT_STREQ(paint().getLayerName(1, kCurrent), "Ground");
    EXPECT_EQ(paint().getLayerFlags(layer, kCurrent) & 0xA0u, 0u);
    EXPECT_EQ(paint().getLayerAttachedImage(layer, kCurrent), picture.get());

    undo();
    EXPECT_STREQ(paint().getLayerName(1, kCurrent), "Sky");
    EXPECT_EQ(paint().getLayerFlags(layer, kCurrent), flagsBefore);
    EXPECT_EQ(paint().getLayerAttachedImage(layer, kCurrent), nullptr);

    redo();
    EXPECT_STREQ(paint().getLayerName(1, kCurrent), "Ground");
    EXPECT_EQ(paint().getLayerAttachedImage(layer, kCurrent), picture.get());
}

TEST_F(TpLayerActionsTest, RenameWithoutAPictureOrLayerChangesNothing) {
    newCanvas(32, 32);
    const int32_t groups = undoManager->groupCount(false);
    TpRenameLayerAction noPicture(true, true, ktString::IString(u"A"), nullptr, 1);
    EXPECT_FALSE(noPicture.perform());
    ilImageRef picture(new ilSmartImage(zeroPixelRGBA));
    // 7 is past the canvas's layers. The picture is present this time, so the missing layer alone
    // causes the refusal.
    TpRenameLayerAction noLayer(true, true, ktString::IString(u"A"), picture.get(), 7);
    EXPECT_FALSE(noLayer.perform());
    EXPECT_EQ(undoManager->groupCount(false), groups);
}

TEST_F(TpLayerActionsTest, UndoingALayerChangeSelectsTheOldLayerAndTellsThePane) {
    newCanvas(32, 32, 3);
    // Static because a lambda without captures cannot reach an ordinary local; assigned separately
    // since a static initialiser runs once, even if the test is repeated.
    static int32_t paneCurrent;
    paneCurrent = 0;
    actionHooks().isPaneUIEnabled = [] { return true; };
    actionHooks().setLayerPaneCurrent = [](int32_t position) { paneCurrent = position; };
    ASSERT_EQ(paint().getCurrentLayerIndex(kCurrent), 3);

    // Old position first, new one second. Undo has to tell the pane as well, or it would go on
    // showing 1 while layer 3 is current.
    ASSERT_TRUE(changeLayer(3, 1, nullptr));
    EXPECT_EQ(groupNames().back(), "ChangeLayerCommand");
    EXPECT_EQ(paint().getCurrentLayerIndex(kCurrent), 1);
    EXPECT_EQ(paneCurrent, 1);
    undo();
    EXPECT_EQ(paint().getCurrentLayerIndex(kCurrent), 3);
    EXPECT_EQ(paneCurrent, 3);
}
