#include "Application/Shell/Program/TpNuvexLibrarySetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/ColorLibrary/NuvexColorLibrary.h"
#include "Application/ColorLibrary/TpNuvexLibraryHooks.h"
#include "Application/ColorLibrary/Win32/TpWinNuvexLibraryController.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/TpModelessDialogManager.h"

namespace {

using NuvexEditorHas = bool (*)(TpEditorWindow);
using NuvexEditorShow = void (*)(TpEditorWindow, bool);

NuvexEditorHas gNuvexPreviousHas = nullptr;
NuvexEditorHas gNuvexPreviousShown = nullptr;
NuvexEditorShow gNuvexPreviousShow = nullptr;

bool nuvexLibraryHas(TpEditorWindow editor) {
    return editor == TpEditorWindow::MarkerLibrary ||
           (gNuvexPreviousHas && gNuvexPreviousHas(editor));
}

bool nuvexLibraryShown(TpEditorWindow editor) {
    if (editor != TpEditorWindow::MarkerLibrary)
        return gNuvexPreviousShown && gNuvexPreviousShown(editor);
    TpNuvexLibraryController* controller = existingNuvexLibraryController();
    return controller && controller->isVisible();
}

void nuvexLibraryShow(TpEditorWindow editor, bool show) {
    if (editor != TpEditorWindow::MarkerLibrary) {
        if (gNuvexPreviousShow)
            gNuvexPreviousShow(editor, show);
        return;
    }
    // The panel is made on first use, over the main window.
    TpNuvexLibraryController* controller = getNuvexLibraryController();
    if (show)
        controller->show();
    else
        controller->hide();
}

} // namespace

void installNuvexLibrary() {
    setNuvexLibraryControllerFactory([]() -> TpNuvexLibraryController* {
        return new TpWinNuvexLibraryController(NuvexColorLibrary::instance(), mainWindowHandle());
    });
    TpNuvexLibraryHooks& library = nuvexLibraryHooks();
    library.brushColor = [](ktColor& color) {
        color = currentPaintColor();
        return true;
    };
    library.isFloodFillBrush = [] {
        return TpBrushPresetLibrary::instance().isFloodFill(currentBrushId());
    };
    library.isFloodFillAllBrush = [] {
        return TpBrushPresetLibrary::instance().isFloodFillAll(currentBrushId());
    };

    TpActionHooks& hooks = actionHooks();
    if (hooks.hasEditor != &nuvexLibraryHas) {
        gNuvexPreviousHas = hooks.hasEditor;
        gNuvexPreviousShown = hooks.isEditorShown;
        gNuvexPreviousShow = hooks.showEditor;
        hooks.hasEditor = &nuvexLibraryHas;
        hooks.isEditorShown = &nuvexLibraryShown;
        hooks.showEditor = &nuvexLibraryShow;
    }

    TpModelessDialogManager::DialogShows shows = TpModelessDialogManager::dialogShows();
    shows.nuvexLibrary = [] { getNuvexLibraryController()->show(); };
    TpModelessDialogManager::setDialogShows(shows);
}

void closeNuvexLibrary() {
    if (TpNuvexLibraryController* controller = existingNuvexLibraryController())
        controller->closeWindow();
}
