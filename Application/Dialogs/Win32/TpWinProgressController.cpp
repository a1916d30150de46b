/*
 * Drives a modal progress dialog through a controller that owns the dialog object. `runModal`
 * finds the main window and blocks until the dialog ends, so progress updates and `close` have to
 * come from work that runs while it is up.
 */
#include "Application/Dialogs/Win32/TpWinProgressController.h"

#include "Application/Dialogs/Win32/TpWin32ProgressDialog.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"

#include <new>

TpWinProgressController* createProgressController() {
    // Gives null when the controller's memory can't be had; the caller owns the result.
    return new (std::nothrow) TpWinProgressController();
}

TpWinProgressController::TpWinProgressController()
    : dialog_(std::make_unique<TpWin32ProgressDialog>(this)) {}

TpWinProgressController::~TpWinProgressController() = default;

bool TpWinProgressController::runModal(TpSketchWindowController* window) {
    auto* win = dynamic_cast<TpWinSketchWindowController*>(window);
    // The checks run left to right, so the dialog is never started without a parent.
    return win && win->mainWindow() && runModalUnder(win->mainWindow());
}

bool TpWinProgressController::runModalUnder(HWND parent) {
    // The dialog always ends with 0; only a dialog that could not be shown
    // answers -1.
    return dialog_->doModal(TpWin32ProgressDialog::kTemplateId, parent) != -1;
}

void TpWinProgressController::close() {
    dialog_->close();
}

void TpWinProgressController::enableCancel(bool enable) {
    dialog_->enableCancel(enable);
}

void TpWinProgressController::setProgress(float value) {
    dialog_->setProgress(value);
}
