#include "Application/Shell/Program/TpBrushEditorSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Editors/TpBrushEditorController.h"
#include "Application/Shell/TpModelessDialogManager.h"

void installBrushEditor() {
    TpModelessDialogManager::DialogShows shows = TpModelessDialogManager::dialogShows();
    shows.brushEditor = [] { showBrushEditor(nullptr); };
    TpModelessDialogManager::setDialogShows(shows);

    TpSketchWindowHooks& window = sketchWindowHooks();
    window.toggleBrushEditor = [] {
        if (isBrushEditorShown())
            hideBrushEditor();
        else
            showBrushEditor(nullptr);
    };
    window.isBrushEditorShown = &isBrushEditorShown;

    TpActionHooks& hooks = actionHooks();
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
