#include "Application/Shell/Program/TpBrushEditorSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Editors/TpBrushEditorController.h"
#include "Application/PaneViews/BrushPane/TpBrushPane.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/Shell/TpModelessDialogManager.h"

namespace {

// The brush pane's properties toggle says what a press on it will do.
void followBrushEditorState() {
    if (!getPaneManager()->paneAt(TpPaneMgr::BrushPane))
        return;
    if (TpBrushPane* pane = getBrushPaneController().pane())
        pane->refreshPropertiesToggle();
}

void showOrHideBrushEditor(bool show) {
    if (show)
        showBrushEditor(nullptr);
    else
        hideBrushEditor();
    followBrushEditorState();
}

} // namespace

void installBrushEditor() {
    TpModelessDialogManager::DialogShows shows = TpModelessDialogManager::dialogShows();
    shows.brushEditor = [] { showBrushEditor(nullptr); };
    TpModelessDialogManager::setDialogShows(shows);

    TpSketchWindowHooks& window = sketchWindowHooks();
    window.toggleBrushEditor = [] { showOrHideBrushEditor(!isBrushEditorShown()); };
    window.isBrushEditorShown = &isBrushEditorShown;

    TpActionHooks& hooks = actionHooks();
    hooks.isBrushEditorShown = &isBrushEditorShown;
    hooks.setBrushEditorShown = &showOrHideBrushEditor;
    hooks.refreshBrushEditor = &refreshBrushEditor;
    hooks.isBrushInputSuspended = [] { return isBrushInputSuspended() != 0; };
    hooks.showCaptureModeWarning = [] {
        if (TpBrushEditorController* editor = existingBrushEditorController())
            editor->showCaptureModeMessage(TpBrushEditorController::SwitchBrush);
    };
}

void releaseBrushEditor() {
    destroyBrushEditor();
}
