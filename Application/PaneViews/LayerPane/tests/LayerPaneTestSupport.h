#pragma once

// What the layer pane tests share: the headless screen with the program's
// main window and pack (the pane framework's scene) over a real paint
// manager whose stacks the tests build, and the layer pane controller
// bound to that scene.

#include "Application/Actions/tests/CanvasTestSupport.h"
#include "Application/Panes/tests/PaneTestSupport.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorOperationAction.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

namespace layerpanetest {

class LayerPaneTest : public canvastest::CanvasTest {
protected:
    void SetUp() override {
        canvastest::CanvasTest::SetUp();
        registerLayerPaneActions();
        actionHooks().isPaneUIEnabled = [] { return true; };
        TpModelessDialogManager::instance().setLayersEditorPosition(32767, 32767);
    }
    void TearDown() override {
        if (TpLayerPaneController* c = existingLayerPaneController())
            c->hide();
        ktActionManager::instance().stopRecording();
        ktActionManager::instance().clearRecording();
        canvastest::CanvasTest::TearDown();
    }

    /// A canvas of `layers` layers (the top one current) and the pane shown
    /// for it.
    TpLayerPane* showPane(int layers) {
        newCanvas(64, 64, layers);
        TpLayerPaneController* c = getLayerPaneController();
        c->show();
        PaneTest::PaneScene::pump();
        return c->pane();
    }
    ktUI::Rectangle paneFrame() {
        ktUI::Rectangle r;
        getLayerPaneController()->pane()->frame(r);
        return r;
    }

    PaneTest::PaneScene scene;
};

} // namespace layerpanetest
