/*
 * Fills the brush library, action, dialog and editor-window hooks with functions that work one
 * palette controller held at file level. The first request to show the palette makes the
 * controller; queries, refreshes and hide requests look at the pointer and do nothing when it is
 * null. The brush library hooks for naming, the editor, new brushes and the resize pad are filled
 * in either interface, the remaining ones when the palette interface is on. Closing withdraws the
 * published controller first and then destroys it.
 */
#include "Application/Shell/Program/TpBrushPaletteSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpDisplayEditorsAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Dialogs/TpNewCustomBrushController.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Editors/TpBrushEditorController.h"
#include "Application/Editors/Win32/TpWin32BrushSetNameEditor.h"
#include "Application/Editors/Win32/TpWin32BrushPaletteDialog.h"
#include "Application/Editors/Win32/TpWinBrushPaletteController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include <memory>

namespace {

// Null until the first showing and again after `closeBrushPalette`, so code that does not come
// through `brushPalette()` tests it before use.
std::unique_ptr<TpWinBrushPaletteController> gBrushPalette;

/// The palette window, made over the main window on first use.
TpWinBrushPaletteController& brushPalette() {
    if (!gBrushPalette) {
        gBrushPalette = std::make_unique<TpWinBrushPaletteController>(mainWindowHandle());
        // Publishes a borrowed pointer; ownership stays with `gBrushPalette`, which is why closing
        // must take it back.
        setBrushPaletteController(gBrushPalette.get());
    }
    return *gBrushPalette;
}

bool brushPaletteShown() {
    return gBrushPalette && gBrushPalette->isViewVisible();
}

void showBrushPalette() {
    TpWinBrushPaletteController& palette = brushPalette();
    palette.show(0, 0, 0, 0, false);
    // Brush changes are skipped while the palette is hidden, so each showing has to catch up with
    // the current brush here.
    palette.syncViewToCurrentBrush();
}

/// The palette marks the brush now chosen and its set.
void followCurrentBrush() {
    if (!brushPaletteShown())
        return;
    const int32_t id = currentBrushId();
    // The set is looked up from the same id, so the marked brush and the marked set belong
    // together.
    gBrushPalette->setCurrentBrush(id, TpBrushPresetLibrary::instance().groupIndexOf(id), false);
    gBrushPalette->syncViewToCurrentBrush();
}

} // namespace

void installBrushPalette() {
    // Both interfaces name brush sets with the same small dialog.
    TpBrushLibraryHooks& library = brushLibraryHooks();
    library.editBrushSetName = &editBrushSetName;
    library.isBrushEditorShown = &isBrushEditorShown;
    library.showBrushEditor = [](bool show) {
        if (show)
            showBrushEditor(nullptr);
        else
            hideBrushEditor();
    };
    library.runNewBrushDialog = [](bool& basedOnCurrent, int32_t& kind, ktString::IString& file) {
        TpApplication* application = TpApplication::existing();
        return runNewCustomBrushDialog(application ? application->getWindowController() : nullptr,
                                       basedOnCurrent, kind, file);
    };
    // The palette's resize button and its first showing work the brush
    // puck through the main window's own toggle.
    library.isBrushResizePadShown = [] {
        // The hook is read at the time of the call, so it may be filled after this set-up has run;
        // an unset hook counts as not shown.
        auto shown = sketchWindowHooks().isBrushPuckShown;
        return shown && shown();
    };
    library.toggleBrushResizePad = [] {
        if (auto toggle = sketchWindowHooks().toggleBrushPuck)
            toggle();
    };
    if (!TpModelessDialogManager::isPaletteUIEnabled())
        return;
    // The record is copied, changed in one entry and stored back, which keeps the entries other
    // set-ups have put there.
    TpModelessDialogManager::DialogShows shows = TpModelessDialogManager::dialogShows();
    shows.brushPalette = &showBrushPalette;
    TpModelessDialogManager::setDialogShows(shows);

    TpActionHooks& hooks = actionHooks();
    hooks.refreshBrushPalette = &followCurrentBrush;
    const auto showOrHideBrushPalette = [](bool show) {
        if (show)
            showBrushPalette();
        else if (gBrushPalette)
            gBrushPalette->hide();
    };
    registerEditorWindow(TpEditorWindow::BrushPalette,
                         {&brushPaletteShown, showOrHideBrushPalette});
    brushLibraryHooks().toggleBrushViews = [] {
        ktActionManager::instance().perform(new TpDisplayEditorsAction(2), true);
    };
}

HWND brushPaletteWindow() {
    return brushPaletteShown() ? gBrushPalette->dialog()->getHwnd() : nullptr;
}

void closeBrushPalette() {
    // The published pointer is cleared before the object dies, so nobody can fetch a dangling
    // controller.
    setBrushPaletteController(nullptr);
    gBrushPalette.reset();
}
