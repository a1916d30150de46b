#include "Application/Shell/Program/TpBrushEditorSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/BrushTool/TpBrush.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/ColorLibrary/TpNuvexLibraryController.h"
#include "Application/Editors/TpBrushEditorLivePort.h"
#include "Application/Editors/TpBrushPreviewPainter.h"
#include "Application/Editors/TpTextureIconMaker.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Components/Base/OS/ktOSFilename.h"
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

// A preset's texture copied for a copy of the preset: its icons are made
// with the copy, so the new brush shows its texture at once.
bool importPresetTexture(const ktString::IString& name, const ktString::IString& type,
                         ktString::IString& newName) {
    TpCustomBrushManager* textures = TpCustomBrushManager::instance();
    ktString::IString path;
    if (!textures || !textures->findTextureFile(name, path))
        return false;
    newName = importCustomTexture(ktOS::Filename(path).directory(), name, type);
    ktString::IString copied;
    return textures->findTextureFile(newName, copied);
}

void brushCaptureTaken() {
    if (existingBrushEditorController())
        brushCaptureFinished();
    else
        setBrushInputSuspended(0);
}

void colorlessBlenderChanged(bool on) {
    // The library hears it only once it exists: making it here would load
    // the whole catalogue for a brush change.
    if (TpNuvexLibraryController* library = existingNuvexLibraryController())
        library->setColorlessBlender(on);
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

    // The brush pane's previews paint the current brush's sample stroke.
    installBrushPreviewPainter();
    brushCaptureListener().taken = &brushCaptureTaken;
    setCapturedTextureSaver(&saveCustomTexture);
    TpBrushPresetLibrary::setTextureImporter(&importPresetTexture);
    brushEditorLivePort().setColorlessBlenderListener(&colorlessBlenderChanged);
}

void releaseBrushEditor() {
    destroyBrushEditor();
}
