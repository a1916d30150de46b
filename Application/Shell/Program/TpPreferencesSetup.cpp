/*
 * Fills the preferences dialog's hook table and the main window's entry that opens the dialog.
 * Each hook looks up its target when it is called, so nothing here holds a pointer to the
 * application, lagoon or palette, and a missing one is tolerated.
 */
#include "Application/Shell/Program/TpPreferencesSetup.h"

#include "Application/Dialogs/TpPreferencesController.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Editors/Win32/TpWinBrushPaletteController.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpLagoonSetup.h"

#include <mutex>

void installPreferences() {
    TpPreferencesHooks& hooks = preferencesHooks();
    hooks.savePreferences = [] {
        TpApplication* application = TpApplication::existing();
        if (!application)
            return false;
        // Held until writePreferences has returned; installProgramHooks hands this same mutex to
        // TpAutoUpdate.
        std::lock_guard<std::mutex> hold(application->preferencesLock());
        return application->writePreferences();
    };
    hooks.rebuildLagoon = [] {
        TpSketchLagoon* lagoon = programLagoon();
        if (lagoon)
            lagoon->reloadMarkingMenus();
        // True says only that a lagoon was there to reload.
        return lagoon != nullptr;
    };
    // Without a palette, columns keeps the caller's value and the result is false.
    hooks.brushPaletteColumns = [](int32_t& columns) {
        TpBrushPaletteController* palette = getBrushPaletteController();
        if (palette)
            columns = palette->columnCount();
        return palette != nullptr;
    };
    hooks.layOutBrushPalette = [] {
        if (TpBrushPaletteController* palette = getBrushPaletteController()) {
            // Refreshed first, so that the sizing works from the new layout.
            palette->refreshView(true);
            palette->sizeViewToContent();
        }
    };
    sketchWindowHooks().showPreferences = [](int32_t startPage) {
        showPreferences(TpSketchWindowController::current(), startPage);
    };
}
