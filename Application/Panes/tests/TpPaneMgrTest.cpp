#include "Application/Panes/TpPaneMgr.h"

#include "Application/Panes/tests/PaneTestSupport.h"

#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>

using PaneTest::GripPane;
using PaneTest::PaneScene;
using PaneTest::RecordingController;

namespace {

class OtherPane : public GripPane {};

} // namespace

// A slot answers the same pane on every request and makes it without
// opening it; the panes go with destroyAllPanes, their windows closed.
TEST(TpPaneMgr, SlotsAreMadeOnceAndDestroyedTogether) {
    PaneScene scene;
    TpPaneMgr* manager = getPaneManager();
    EXPECT_EQ(manager, getPaneManager());
    GripPane* first = manager->pane<GripPane>(TpPaneMgr::LayerPane);
    EXPECT_EQ(manager->pane<GripPane>(TpPaneMgr::LayerPane), first);
    EXPECT_FALSE(first->isCreated());
    EXPECT_EQ(manager->paneAt(TpPaneMgr::BrushPane), nullptr);
    OtherPane* other = manager->pane<OtherPane>(TpPaneMgr::BrushPane);
    EXPECT_NE(static_cast<TpPane*>(other), static_cast<TpPane*>(first));

    RecordingController controller(first);
    ASSERT_TRUE(controller.show());
    HWND window = PaneScene::hwndOf(first);
    ASSERT_TRUE(IsWindow(window));
    manager->destroyAllPanes();
    PaneScene::pump();
    EXPECT_FALSE(IsWindow(window));
    for (int slot = 0; slot < TpPaneMgr::SlotCount; ++slot)
        EXPECT_EQ(manager->paneAt(slot), nullptr);
}

// The switches are read on every call, whatever the value.
TEST(TpPaneMgr, TheEnvironmentSwitchesThePaneInterface) {
    unsetenv("KLV_HIDE_PANE_UI");
    unsetenv("KLV_SHOW_PALETTE_UI");
    EXPECT_TRUE(isPaneUIEnabled());
    EXPECT_FALSE(isPaletteUIEnabled());
    for (const char* value : {"1", "0", ""}) {
        SCOPED_TRACE(value);
        setenv("KLV_HIDE_PANE_UI", value, 1);
        setenv("KLV_SHOW_PALETTE_UI", value, 1);
        EXPECT_FALSE(isPaneUIEnabled());
        EXPECT_TRUE(isPaletteUIEnabled());
    }
    unsetenv("KLV_HIDE_PANE_UI");
    unsetenv("KLV_SHOW_PALETTE_UI");
    EXPECT_TRUE(isPaneUIEnabled());
}

// Show opens the pane once (placing it), hide hides it; moves need the
// window; a reset puts a moved pane back at its default place.
TEST(TpPaneController, ShowHideMoveAndResetPosition) {
    PaneScene scene;
    kt::RefPtr<GripPane> pane(new GripPane);
    RecordingController controller(pane.get());
    EXPECT_FALSE(controller.moveBy(5, 5));
    EXPECT_EQ(controller.moves, 0);
    EXPECT_FALSE(controller.isVisible());
    ASSERT_TRUE(controller.show());
    EXPECT_TRUE(controller.isVisible());
    EXPECT_TRUE(IsWindowVisible(PaneScene::hwndOf(pane.get())));
    EXPECT_EQ(controller.paneGeometry(), ktUI::Rectangle(300, 400, 120, 90));
    EXPECT_TRUE(controller.moveBy(25, -10));
    EXPECT_EQ(controller.moves, 1);
    EXPECT_EQ(controller.paneGeometry(), ktUI::Rectangle(325, 390, 120, 90));
    controller.hide();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_FALSE(IsWindowVisible(PaneScene::hwndOf(pane.get())));

    resetPanePosition(&controller, pane.get(), false);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_FALSE(pane->isRepositioning());
    EXPECT_EQ(controller.paneGeometry(), ktUI::Rectangle(300, 400, 120, 90));
    EXPECT_TRUE(controller.moveBy(10, 0));
    resetPanePosition(&controller, pane.get(), true);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.paneGeometry(), ktUI::Rectangle(300, 400, 120, 90));
    pane->close();
}

// A modal run opens the pane layered and answers what ended it.
TEST(TpPaneController, RunModalAnswersTheEndResult) {
    PaneScene scene;
    kt::RefPtr<GripPane> pane(new GripPane);
    pane->setLayered(false);
    RecordingController controller(pane.get());
    // The pane's loop is ended from inside by a timer of the host.
    static RecordingController* running = nullptr;
    running = &controller;
    SetTimer(scene.host(), 1, 0, [](HWND w, UINT, UINT_PTR id, DWORD) {
        KillTimer(w, id);
        running->endModal(7);
    });
    EXPECT_EQ(controller.runModal(), 7);
    EXPECT_TRUE(pane->isLayered());
    EXPECT_TRUE(pane->isCreated());
    pane->close();
}
