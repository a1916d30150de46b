/*
 * Runs one image colour adjustment from opening the dialog to performing its result.
 * runImageColorCommand() makes a controller for the mode, commits pending tool edits, runs the
 * dialog and performs the result only after OK. In between, the show and read methods reach the
 * dialog through dialog_.
 */
#include "Application/Dialogs/Win32/TpWinImageColorController.h"

#include "Application/Dialogs/Win32/TpWin32ImageColorDialog.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Tools/TpSketchToolManager.h"

#include <memory>
#include <new>

TpWinImageColorController::TpWinImageColorController(int32_t mode) : TpImageColorController(mode) {}

TpWinImageColorController::~TpWinImageColorController() = default;

bool TpWinImageColorController::runDialog(TpSketchWindowController* windowController) {
    // A null controller fails the cast as well, so the result of current() can be passed in
    // unchecked.
    auto* win = dynamic_cast<TpWinSketchWindowController*>(windowController);
    if (!win)
        return false;
    auto dialog = std::make_unique<TpWin32ImageColorDialog>(this);
    // This must be set before run(), or show and read calls made while the dialog is open would
    // find no dialog.
    dialog_ = dialog.get();
    const bool ok = dialog->run(win->mainWindow());
    dialog.reset();
    dialog_ = nullptr;
    return ok;
}

void TpWinImageColorController::showRange(int32_t index, int32_t min, int32_t max) {
    if (dialog_)
        dialog_->setRange(index, min, max);
}

void TpWinImageColorController::showValue(int32_t index, int32_t value) {
    if (dialog_)
        dialog_->showValue(index, value);
}

float TpWinImageColorController::readValue(int32_t index) {
    return dialog_ ? convertedValue(index, dialog_->fieldValue(index)) : 0.0f;
}

bool TpWinImageColorController::isPreviewOn() {
    return dialog_ && dialog_->isBoxChecked(TpWin32ImageColorDialog::kPreviewBox);
}
bool TpWinImageColorController::isApplyHueToGrayOn() {
    return dialog_ && dialog_->isBoxChecked(TpWin32ImageColorDialog::kHueToGrayBox);
}
bool TpWinImageColorController::isShowAllOn() {
    return dialog_ && dialog_->isBoxChecked(TpWin32ImageColorDialog::kShowAllBox);
}

TpWinImageColorController* createImageColorController(int32_t mode) {
    // When memory runs out this gives null instead of throwing, hence the test in
    // runImageColorCommand().
    return new (std::nothrow) TpWinImageColorController(mode);
}

void runImageColorCommand(int32_t mode) {
    std::unique_ptr<TpWinImageColorController> controller(createImageColorController(mode));
    if (!controller)
        return;
    // Edits are committed before the dialog opens, so they stay committed even if it is cancelled.
    TpSketchToolManager::instance().commitPendingEdits(true);
    if (!controller->runDialog(TpSketchWindowController::current()))
        return;
    (void)controller->performResult();
}
