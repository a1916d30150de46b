/*
 * Registers how the marker-colour panel is made, shown, hidden and closed. Installation only
 * stores functions; the controller comes from the factory when the panel is first needed, with the
 * main window as its owner. The panel in turn asks the brush side, through hooks, for the current
 * colour and for the kind of brush.
 */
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

bool nuvexLibraryShown() {
    // Asking whether the panel is shown must not make it, so a missing controller simply counts as
    // hidden.
    TpNuvexLibraryController* controller = existingNuvexLibraryController();
    return controller && controller->isVisible();
}

void nuvexLibraryShow(bool show) {
    // The panel is made on first use, over the main window.
    TpNuvexLibraryController* controller = getNuvexLibraryController();
    if (show)
        controller->show();
    else
        controller->hide();
}

} // namespace

void installNuvexLibrary() {
    // The main window's handle is read when the factory runs, not at installation, so that window
    // must exist by the time the panel is first asked for.
    setNuvexLibraryControllerFactory([]() -> TpNuvexLibraryController* {
        return new TpWinNuvexLibraryController(NuvexColorLibrary::instance(), mainWindowHandle());
    });
    TpNuvexLibraryHooks& library = nuvexLibraryHooks();
    // The colour is handed back through the reference; true tells the caller that it has been
    // filled in.
    library.brushColor = [](ktColor& color) {
        color = currentPaintColor();
        return true;
    };
    // This test and the next look up the brush that is current at the moment of the call, so a
    // change of brush needs no notification.
    library.isFloodFillBrush = [] {
        return TpBrushPresetLibrary::instance().isFloodFill(currentBrushId());
    };
    library.isFloodFillAllBrush = [] {
        return TpBrushPresetLibrary::instance().isFloodFillAll(currentBrushId());
    };

    registerEditorWindow(TpEditorWindow::MarkerLibrary, {&nuvexLibraryShown, &nuvexLibraryShow});

    // Only one entry of the fetched set is changed before it is stored, which keeps the other
    // dialogs' entries.
    TpModelessDialogManager::DialogShows shows = TpModelessDialogManager::dialogShows();
    shows.nuvexLibrary = [] { getNuvexLibraryController()->show(); };
    TpModelessDialogManager::setDialogShows(shows);
}

void closeNuvexLibrary() {
    if (TpNuvexLibraryController* controller = existingNuvexLibraryController())
        controller->closeWindow();
}
