/*
 * Runs the preferences property sheet modally and applies or cancels the changes by how it ended.
 * The free function allows one controller at a time, lets it remember the state, shows the sheet
 * and refreshes the main window afterwards.
 */
#include "Application/Dialogs/Win32/TpWinPreferencesController.h"

#include "Application/Dialogs/Win32/TpWin32PreferencesSheet.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"

// The base class is built before `sheet_`, so `bindings_` already exists when the sheet receives
// it.
TpWinPreferencesController::TpWinPreferencesController()
    : sheet_(std::make_unique<TpWin32PreferencesSheet>(*this, bindings_)) {}

// The sheet goes first: its windows call back into this controller.
TpWinPreferencesController::~TpWinPreferencesController() {
    sheet_.reset();
}

void TpWinPreferencesController::show(TpSketchWindowController* windowController,
                                      int32_t startPage) {
    auto* platform = dynamic_cast<TpWinSketchWindowController*>(windowController);
    HWND main = platform ? platform->mainWindow() : nullptr;
    if (!main)
        return;
    sheet_->setRequestedStartPage(startPage);
    // Only an answer of 1 applies; an error value counts as a cancel too.
    if (sheet_->show(main) == 1)
        apply();
    else
        cancel();
}

void TpWinPreferencesController::onPreferencesResetDone(int32_t flags) {
    // The base class handles the reset first, so the sheet reloads after that work is done.
    TpPreferencesController::onPreferencesResetDone(flags);
    if (!(flags & kResetLayout))
        sheet_->reloadAfterReset(flags);
}

void showPreferences(TpSketchWindowController* windowController, int32_t startPage) {
    if (TpPreferencesController::current())
        return;
    auto controller = std::make_unique<TpWinPreferencesController>();
    // Has to precede `show`, which returns only after the sheet has ended and its changes were
    // applied or cancelled.
    controller->rememberBeforeShow();
    controller->show(windowController, startPage);
    if (windowController)
        windowController->refreshMainWindow();
}
