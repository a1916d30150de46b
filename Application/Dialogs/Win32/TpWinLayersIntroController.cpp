/*
 * Keeps a single introduction window and makes it anew when the main window that owned it has
 * gone. Windows destroys an owned window along with its owner, so a stored handle may be stale and
 * is tested with IsWindow() before use. show() first goes through createDialog(), while the other
 * operations act only on a live window.
 */
#include "Application/Dialogs/Win32/TpWinLayersIntroController.h"

#include "Application/Dialogs/Win32/TpWin32LayersIntroDialog.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"

TpLayersIntroController& TpLayersIntroController::instance() {
    static TpWinLayersIntroController intro;
    return intro;
}

TpWinLayersIntroController::TpWinLayersIntroController()
    : dialog_(std::make_unique<TpWin32LayersIntroDialog>(this)) {
    createDialog();
}

TpWinLayersIntroController::~TpWinLayersIntroController() {
    destroyWindow();
}

void TpWinLayersIntroController::createDialog() {
    // The window goes with the main window that owns it; a later main
    // window gets a new one.
    if (HWND window = dialog_->getHwnd(); window && IsWindow(window))
        return;
    // A handle that is no longer a window means this dialog object is used up and is replaced.
    // With a null handle the object has no window yet and is used as it is.
    if (dialog_->getHwnd())
        dialog_ = std::make_unique<TpWin32LayersIntroDialog>(this);
    auto* win = dynamic_cast<TpWinSketchWindowController*>(TpSketchWindowController::current());
    HWND parent = win ? win->mainWindow() : nullptr;
    if (!parent)
        return;
    if (dialog_->createModeless(TpWin32LayersIntroDialog::kTemplateId, parent))
        ShowWindow(dialog_->getHwnd(), SW_HIDE);
}

void TpWinLayersIntroController::show() {
    // The main window may have come after the controller.
    createDialog();
    if (HWND window = dialog_->getHwnd(); window && IsWindow(window)) {
        ShowWindow(window, SW_SHOW);
        // Posted, not sent, so the message is handled from the queue after show() has returned.
        PostMessageW(window, TpWin32LayersIntroDialog::kPlaceAgain, 0, 0);
    }
}

void TpWinLayersIntroController::hide() {
    if (HWND window = dialog_->getHwnd(); window && IsWindow(window))
        ShowWindow(window, SW_HIDE);
}

void TpWinLayersIntroController::destroyWindow() {
    if (HWND window = dialog_->getHwnd(); window && IsWindow(window))
        DestroyWindow(window);
}

bool TpWinLayersIntroController::isShown() const {
    HWND window = dialog_->getHwnd();
    return window && IsWindow(window) && IsWindowVisible(window);
}
