/*
 * Connects the shared slider dialog to the stroke smoothness: the controller converts between
 * slider position and smoothness in both directions, and closing leads to
 * deleteSteadyStrokeDialog, called by the base after its close handler.
 */
#include "Application/Dialogs/Win32/TpWin32SteadyStrokeDialog.h"

#include "Application/Dialogs/TpSteadyStrokeController.h"

namespace {

int32_t steadyStrokePositionNow() {
    return TpSteadyStrokeController::sliderPositionFor(steadyStrokeSmoothness());
}

void steadyStrokeMoved(int32_t position) {
    setSteadyStrokeSmoothness(TpSteadyStrokeController::smoothnessFor(position));
}

} // namespace

TpWin32SteadyStrokeDialog::TpWin32SteadyStrokeDialog()
    : TpWin32StylusSliderDialog(&steadyStrokePositionNow, &steadyStrokeMoved,
                                &deleteSteadyStrokeDialog) {}

TpWin32SteadyStrokeDialog::~TpWin32SteadyStrokeDialog() = default;
