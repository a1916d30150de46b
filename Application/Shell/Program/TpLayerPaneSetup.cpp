#include "Application/Shell/Program/TpLayerPaneSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/MarkingMenu/TpMMHooks.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorOperationAction.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/TpPaintHostCallbacks.h"

namespace {

bool layerPaneShown() {
    TpLayerPaneController* controller = existingLayerPaneController();
    return controller && controller->isVisible();
}

void refreshLayerPane() {
    if (TpLayerPaneController* controller = existingLayerPaneController())
        controller->showLayer(false);
}

} // namespace

void installLayerPane() {
    registerLayerPaneActions();

    TpActionHooks& hooks = actionHooks();
    hooks.blockLayerPaneUpdate = [](bool block, bool refresh) {
        if (TpLayerPaneController* controller = existingLayerPaneController())
            controller->blockUpdate(block, refresh);
    };
    hooks.isLayerPaneShown = &layerPaneShown;
    hooks.refreshLayerPane = &refreshLayerPane;
    hooks.setLayerPaneCurrent = [](int32_t position) {
        if (TpLayerPaneController* controller = existingLayerPaneController())
            controller->selectRow(position);
    };
    // "DisplayEditors" with the layer pane: other editors answer elsewhere.
    static bool (*const previousHas)(TpEditorWindow) = hooks.hasEditor;
    static bool (*const previousShown)(TpEditorWindow) = hooks.isEditorShown;
    static void (*const previousShow)(TpEditorWindow, bool) = hooks.showEditor;
    hooks.hasEditor = [](TpEditorWindow editor) {
        return editor == TpEditorWindow::LayerPane || (previousHas && previousHas(editor));
    };
    hooks.isEditorShown = [](TpEditorWindow editor) {
        if (editor == TpEditorWindow::LayerPane)
            return layerPaneShown();
        return previousShown && previousShown(editor);
    };
    hooks.showEditor = [](TpEditorWindow editor, bool show) {
        if (editor != TpEditorWindow::LayerPane) {
            if (previousShow)
                previousShow(editor, show);
            return;
        }
        if (show)
            (void)getLayerPaneController()->show();
        else
            getLayerPaneController()->hide();
    };

    paintHostHooks().refreshLayerPane = &refreshLayerPane;

    TpModelessDialogManager::DialogShows shows = TpModelessDialogManager::dialogShows();
    shows.layerPane = [] { (void)getLayerPaneController()->show(); };
    TpModelessDialogManager::setDialogShows(shows);

    markingMenuHooks().layerPaneCommand = [](int32_t command) {
        getLayerPaneController()->executeOperation(command);
    };

    TpLayerPaneHooks& pane = layerPaneHooks();
    pane.executeCommand = &TpMM::executeCommandOfTool;
    pane.isViewUpdateHeld = [] {
        bool (*held)() = paintHostHooks().areViewUpdatesHeld;
        return held && held();
    };
}
