/*
 * Runs the modeless steady stroke dialog through one shared controller. The first request makes
 * and registers the controller and tries to create its window; later requests reuse it. Showing
 * goes through `refresh`, which enables the slider, before the window becomes visible.
 */
#include "Application/Dialogs/Win32/TpWinSteadyStrokeController.h"

#include "Application/Dialogs/Win32/TpWin32SteadyStrokeDialog.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"

TpWinSteadyStrokeController::TpWinSteadyStrokeController()
    : dialog_(std::make_unique<TpWin32SteadyStrokeDialog>()) {}

TpWinSteadyStrokeController::~TpWinSteadyStrokeController() = default;

bool TpWinSteadyStrokeController::create(TpSketchWindowController* windowController) {
    auto* win = dynamic_cast<TpWinSketchWindowController*>(windowController);
    HWND owner = win ? win->mainWindow() : nullptr;
    // Without a main window the answer is false and no window is attempted.
    return owner && dialog_->createModeless(TpWin32SteadyStrokeDialog::kTemplateId, owner);
}

void TpWinSteadyStrokeController::show() {
    refresh();
    if (dialog_->getHwnd())
        ShowWindow(dialog_->getHwnd(), SW_SHOW);
}

void TpWinSteadyStrokeController::refresh() {
    // The slider belongs to the window, so there is nothing to enable before `create` has
    // succeeded.
    if (dialog_->getHwnd())
        dialog_->enableSlider(true);
}

void showSteadyStrokeDialog(TpSketchWindowController* windowController) {
    // A registered controller is reused as it is, and `create` is not called for it again.
    if (!currentSteadyStrokeController()) {
        auto* controller = new TpWinSteadyStrokeController;
        setCurrentSteadyStrokeController(controller);
        (void)controller->create(windowController);
    }
    currentSteadyStrokeController()->show();
}
