/*
 * Manages the modeless color editor dialog: creates it under the main window, shows, hides and
 * destroys it, and passes it colors and the eye dropper state. The dialog object can outlive its
 * window, so most methods ask `hasDialog` before they touch it.
 */
#include "Application/Editors/Win32/TpWinColorEditorController.h"

#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Editors/Win32/TpWin32ColorEditorDialog.h"
#include "Application/Shell/TpModelessDialogManager.h"

TpWinColorEditorController::TpWinColorEditorController() = default;

// The window itself goes with the process (or with `destroyDialog`); only
// the object is deleted here.
TpWinColorEditorController::~TpWinColorEditorController() = default;

// The window goes with the main window that owns it; the dialog object
// stays behind with a stale handle until the next `show` replaces it.
bool TpWinColorEditorController::hasDialog() const {
    return dialog_ && dialog_->getHwnd() && IsWindow(dialog_->getHwnd());
}

bool TpWinColorEditorController::dialogLost() const {
    // False when no dialog was ever created; true when the object is there but its window is gone.
    return dialog_ && !hasDialog();
}

bool TpWinColorEditorController::isShown() const {
    return hasDialog() && IsWindowVisible(dialog_->getHwnd());
}

void TpWinColorEditorController::displayColor(const ktColor& color) {
    // `createDialog` must have set `dialog_` before this call.
    dialog_->setColor(color);
}

void TpWinColorEditorController::previewColor(const ktColor& color) {
    if (hasDialog())
        dialog_->setPreviewColor(color);
}

void TpWinColorEditorController::eyeDropperOn() {
    if (hasDialog())
        dialog_->setEyeDropperOn(true);
}

void TpWinColorEditorController::eyeDropperOff() {
    if (hasDialog())
        dialog_->setEyeDropperOn(false);
}

bool TpWinColorEditorController::createDialog(TpSketchWindowController* windowController) {
    auto* controller = dynamic_cast<TpWinSketchWindowController*>(windowController);
    HWND owner = controller ? controller->mainWindow() : nullptr;
    if (!owner)
        return false;
    // Replaces and deletes an earlier dialog object. The owner is checked first, so a failed call
    // without a main window leaves the old object in place.
    dialog_ = std::make_unique<TpWin32ColorEditorDialog>(this);
    return dialog_->createModeless(TpWin32ColorEditorDialog::kTemplateId, owner);
}

void TpWinColorEditorController::showDialog() {
    if (hasDialog())
        ShowWindow(dialog_->getHwnd(), SW_SHOW);
}

void TpWinColorEditorController::hideDialog() {
    if (hasDialog())
        ShowWindow(dialog_->getHwnd(), SW_HIDE);
}

void TpWinColorEditorController::destroyDialog() {
    // Just the window goes; the object stays, so `dialogLost()` is true from then on until
    // `createDialog` succeeds.
    if (hasDialog())
        DestroyWindow(dialog_->getHwnd());
}

void TpWinColorEditorController::onPreferencesResetDone(int32_t kinds) {
    // `kinds` is a bit mask and either bit is enough: 3 passes because it contains 2, while 4 is
    // ignored.
    if (!(kinds & (2 | 16)) || !hasDialog())
        return;
    // The dialog manager decides the visibility, so the window is brought into line with it before
    // the new layout.
    if (TpModelessDialogManager::instance().isColorEditorVisible())
        showDialog();
    else
        hideDialog();
    dialog_->relayout();
}
