/*
 * Runs a sequence of splash pages in one modal dialog. The controller hands itself to the dialog,
 * which displays a page when `showPage` passes one on, and `close` ends the modal loop.
 * `showSplash` wraps this in a controller that lives for one call.
 */
#include "Application/Dialogs/Win32/TpWinSplashController.h"

#include "Application/Dialogs/Win32/TpWin32SplashDialog.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"

#include <new>

TpWinSplashController::TpWinSplashController(std::vector<int32_t> pages)
    : TpSplashController(std::move(pages)), dialog_(std::make_unique<TpWin32SplashDialog>(this)) {}

TpWinSplashController::~TpWinSplashController() = default;

bool TpWinSplashController::showPage(int32_t kind, const ktString::IString& pictureName) {
    return dialog_->setPage(kind, pictureName);
}

bool TpWinSplashController::run(TpSketchWindowController* windowController) {
    // A window controller of another type leads to a null owner; the dialog is still asked to run.
    auto* win = dynamic_cast<TpWinSketchWindowController*>(windowController);
    return dialog_->runModal(win ? win->mainWindow() : nullptr) != 0;
}

void TpWinSplashController::close() {
    // `EndDialog` only marks the dialog to end; the window goes once the modal loop regains
    // control.
    if (dialog_->getHwnd())
        EndDialog(dialog_->getHwnd(), IDOK);
}

TpWinSplashController* createWinSplashController(const std::vector<int32_t>& pages) {
    return new (std::nothrow) TpWinSplashController(pages);
}

int showSplash(TpSketchWindowController* windowController, const std::vector<int32_t>& pages) {
    std::unique_ptr<TpWinSplashController> controller(createWinSplashController(pages));
    // An answer of 0 covers both a failed allocation and a run that returned false.
    if (!controller)
        return 0;
    return controller->run(windowController) ? 1 : 0;
}
