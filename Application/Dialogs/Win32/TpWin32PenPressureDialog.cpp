/*
 * Connects the shared stylus slider dialog to the pen pressure multiplier: the base class gets one
 * function that reads the slider position, one that stores a moved position, and one for deleting
 * the dialog.
 */
#include "Application/Dialogs/Win32/TpWin32PenPressureDialog.h"

#include "Application/Dialogs/TpPenPressureController.h"

namespace {

int32_t penPressurePositionNow() {
    return TpPenPressureController::sliderPositionFor(penPressureMultiplier());
}

void penPressureMoved(int32_t position) {
    setPenPressureMultiplier(TpPenPressureController::multiplierFor(position));
}

} // namespace

TpWin32PenPressureDialog::TpWin32PenPressureDialog()
    : TpWin32StylusSliderDialog(&penPressurePositionNow, &penPressureMoved,
                                &deletePenPressureDialog) {}

TpWin32PenPressureDialog::~TpWin32PenPressureDialog() = default;
