/*
 * Keeps the process-wide pointer to the steady stroke dialog's controller, converts between slider
 * position and smoothness, and reads and writes the smoothness preference.
 */
#include "Application/Dialogs/TpSteadyStrokeController.h"

#include "Components/Base/Values/ktUserPreference.h"

#include <cstdio>

namespace {

TpSteadyStrokeController* gSteadyStrokeController = nullptr;

} // namespace

TpSteadyStrokeController::TpSteadyStrokeController() = default;

TpSteadyStrokeController::~TpSteadyStrokeController() {
    // Another controller may have been installed since, and its pointer must survive this one's
    // end.
    if (gSteadyStrokeController == this)
        gSteadyStrokeController = nullptr;
}

int TpSteadyStrokeController::sliderPositionFor(float smoothness) {
    // The cast cuts the fraction off instead of rounding: 0.255 gives position 25.
    return static_cast<int>(smoothness * 100.0f);
}

float TpSteadyStrokeController::smoothnessFor(int position) {
    return static_cast<float>(position) * 0.01f;
}

TpSteadyStrokeController* currentSteadyStrokeController() {
    return gSteadyStrokeController;
}

void setCurrentSteadyStrokeController(TpSteadyStrokeController* controller) {
    gSteadyStrokeController = controller;
}

void deleteSteadyStrokeDialog() {
    delete gSteadyStrokeController;
    gSteadyStrokeController = nullptr;
}

void refreshSteadyStrokeDialog() {
    if (gSteadyStrokeController)
        gSteadyStrokeController->refresh();
}

float steadyStrokeSmoothness() {
    return userPreferenceFloat(u"Steady Stroke Smoothness", 0.2f);
}

void setSteadyStrokeSmoothness(float smoothness) {
    // The call yields the stored value itself, so assigning to it changes the preference; 0.2 is
    // the same default that the reader passes.
    userPreferenceFloat(u"Steady Stroke Smoothness", 0.2f) = smoothness;
    std::printf("Smoothness: %.2f\n", static_cast<double>(smoothness));
    std::fflush(stdout);
}
