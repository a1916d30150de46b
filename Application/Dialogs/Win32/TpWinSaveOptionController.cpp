/*
 * Shows the save options dialog for a format and reports whether it was accepted. `hasOptions`
 * tells which formats have such options, and `showOptions` picks the parent window, hands over the
 * format name and runs the dialog. One dialog object serves every call on the same controller.
 */
#include "Application/Dialogs/Win32/TpWinSaveOptionController.h"

#include "Application/Dialogs/Win32/TpWin32SaveOptionsDialog.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Components/UI/Win32/ktUIWinToolkitImpl.h"
#include "Components/UI/ktUIToolkitImpl.h"
#include "Components/UI/ktUIWindow.h"

#include <new>

using ktString::IString;

TpWinSaveOptionController::TpWinSaveOptionController(TpSketchWindowController* windowController)
    : TpSaveOptionController(windowController),
      dialog_(std::make_unique<TpWin32SaveOptionsDialog>()) {}

TpWinSaveOptionController::~TpWinSaveOptionController() = default;

bool TpWinSaveOptionController::showOptions(const IString& formatName, ktUI::Window* over) {
    HWND parent = nullptr;
    // A given window decides alone: if it has no native handle, the answer is false and the main
    // window is not tried instead. The main window is used only when `over` is null.
    if (over) {
        // A window of another toolkit binding has no handle to own a dialog.
        auto* native = dynamic_cast<ktUI::WinToolkitImpl*>(over->implementation());
        parent = native ? native->nativeHandle() : nullptr;
    } else {
        auto* controller = dynamic_cast<TpWinSketchWindowController*>(windowController_);
        parent = controller ? controller->mainWindow() : nullptr;
    }
    if (!parent)
        return false;
    // Set before `run`, because the dialog object is reused and may still hold the name from an
    // earlier call.
    dialog_->formatName = formatName;
    return dialog_->run(parent);
}

bool TpWinSaveOptionController::hasOptions(const IString& formatName) {
    return isJpeg(formatName);
}

TpSaveOptionController* createSaveOptionController(TpSketchWindowController* windowController) {
    return new (std::nothrow) TpWinSaveOptionController(windowController);
}
