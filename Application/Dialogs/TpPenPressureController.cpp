/*
 * Converts between slider and multiplier, and tracks the one current controller through a
 * file-wide pointer that the destructor also clears.
 */
#include "Application/Dialogs/TpPenPressureController.h"

#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchViewController.h"

#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/Base/Values/ktUserPreference.h"

namespace {

TpPenPressureController* gPenPressureController = nullptr;

} // namespace

TpPenPressureController::TpPenPressureController() = default;

TpPenPressureController::~TpPenPressureController() {
    // Deleting a controller that is no longer the current one must not clear its successor's
    // pointer.
    if (gPenPressureController == this)
        gPenPressureController = nullptr;
}

int TpPenPressureController::sliderPositionFor(float multiplier) {
    // The cast truncates: 1.5 gives 50, while 1.255 gives 74.5 and so 74. Nothing is clamped, so
    // 0.5 would give 150.
    return static_cast<int>((2.0f - multiplier) * 100.0f);
}

float TpPenPressureController::multiplierFor(int position) {
    return 2.0f - static_cast<float>(position) * 0.01f;
}

TpPenPressureController* currentPenPressureController() {
    return gPenPressureController;
}

void setCurrentPenPressureController(TpPenPressureController* controller) {
    // Only the pointer changes; an earlier controller is not deleted here.
    gPenPressureController = controller;
}

void deletePenPressureDialog() {
    delete gPenPressureController;
    gPenPressureController = nullptr;
}

void refreshPenPressureDialog() {
    TpPenPressureController* controller = gPenPressureController;
    if (!controller)
        return;
    const bool now = isPressureSensitiveBrush();
    if (now == controller->pressureSensitive())
        return;
    // The flag is stored first, so it is already current when refresh runs and the next call can
    // return early.
    controller->setPressureSensitive(now);
    controller->refresh();
}

bool isPressureSensitiveBrush() {
    return currentBrushParameters().hasSizeOrOpacityRange();
}

float penPressureMultiplier() {
    return userPreferenceFloat(u"Pen Pressure Multiplier", 1.0f);
}

void setPenPressureMultiplier(float multiplier) {
    // The lookup yields a reference, so this assignment changes the stored value before the pen
    // devices are refreshed.
    userPreferenceFloat(u"Pen Pressure Multiplier", 1.0f) = multiplier;
    if (TpSketchViewController* view = TpSketchViewController::current())
        view->refreshPenDevices();
}
