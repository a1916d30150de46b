/*
 * Asks the new-brush question in a modal dialog and hands the answer back through the caller's
 * references. The free function makes a controller for one call and drops it on return. Inside
 * `run`, the caller's values seed the dialog, and the three results are copied out together once
 * the dialog has ended with an accepting result.
 */
#include "Application/Dialogs/Win32/TpWinNewCustomBrushController.h"

#include "Application/Dialogs/Win32/TpWin32NewCustomBrushDialog.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"

#include <memory>
#include <new>

bool TpWinNewCustomBrushController::run(TpSketchWindowController* windowController,
                                        bool& basedOnCurrent, int32_t& kind,
                                        ktString::IString& path) {
    // A null pointer casts to null, so a missing window controller and one of another type end in
    // the same false.
    auto* controller = dynamic_cast<TpWinSketchWindowController*>(windowController);
    HWND owner = controller ? controller->mainWindow() : nullptr;
    if (!owner)
        return false;
    TpWin32NewCustomBrushDialog dialog(basedOnCurrent, kind);
    // OK or a chosen file is an answer; Cancel and a dialog that could not
    // be shown leave the caller's values alone.
    const INT_PTR result = dialog.doModal(TpWin32NewCustomBrushDialog::kTemplateId, owner);
    if (result != IDOK && result != TpWin32NewCustomBrushDialog::kFileChosen)
        return false;
    basedOnCurrent = dialog.basedOnCurrent;
    kind = dialog.kind;
    path = dialog.path;
    return true;
}

bool runNewCustomBrushDialog(TpSketchWindowController* windowController, bool& basedOnCurrent,
                             int32_t& kind, ktString::IString& path) {
    std::unique_ptr<TpNewCustomBrushController> controller(new (std::nothrow)
                                                               TpWinNewCustomBrushController);
    // When the allocation fails the pointer is null and the short circuit answers false, which a
    // caller can't tell from a cancel.
    return controller && controller->run(windowController, basedOnCurrent, kind, path);
}
