/*
 * Runs the mail options dialog modally over the main window and reports whether it ended with OK.
 */
#include "Application/Dialogs/Win32/TpWinSendMailOptionsController.h"

#include "Application/Dialogs/Win32/TpWin32SendMailOptionsDialog.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"

#include <new>

bool TpWinSendMailOptionsController::run() {
    auto* controller = dynamic_cast<TpWinSketchWindowController*>(windowController_);
    // A missing main window gives a null parent, which is passed on and not treated as a failure.
    HWND parent = controller ? controller->mainWindow() : nullptr;
    TpWin32SendMailOptionsDialog dialog(this);
    // Any result other than `IDOK`, a dialog that failed to open included, comes back as false.
    return dialog.doModal(TpWin32SendMailOptionsDialog::kTemplateId, parent) == IDOK;
}

TpSendMailOptionsController*
createSendMailOptionsController(TpSketchWindowController* windowController) {
    return new (std::nothrow) TpWinSendMailOptionsController(windowController);
}
