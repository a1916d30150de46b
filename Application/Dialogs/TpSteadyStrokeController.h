#pragma once

class TpSketchWindowController;

/// The "Steady Stroke" dialog's portable side: the "Steady Stroke
/// Smoothness" preference its slider edits (the brush trails the pen on a
/// rope of 200 x smoothness pixels).
///
/// At most one controller exists; the process-wide functions below make,
/// show and delete it.
/// Ownership: process-wide, through those functions.
/// Threads: UI thread.
class TpSteadyStrokeController {
public:
    TpSteadyStrokeController();
    /// Clears the process-wide pointer when it is this controller.
    virtual ~TpSteadyStrokeController();
    TpSteadyStrokeController(const TpSteadyStrokeController&) = delete;
    TpSteadyStrokeController& operator=(const TpSteadyStrokeController&) = delete;

    virtual bool create(TpSketchWindowController* windowController) = 0;
    virtual void show() = 0;
    /// Enables the slider and its labels.
    virtual void refresh() = 0;

    /// Slider 0..100 and smoothness: p = int(v x 100), v = p x 0.01 in
    /// single precision.
    static int sliderPositionFor(float smoothness);
    static float smoothnessFor(int position);
};

TpSteadyStrokeController* currentSteadyStrokeController();
void setCurrentSteadyStrokeController(TpSteadyStrokeController* controller);

/// Makes the controller and its window on first use, then shows it.
void showSteadyStrokeDialog(TpSketchWindowController* windowController);
void deleteSteadyStrokeDialog();
void refreshSteadyStrokeDialog();
float steadyStrokeSmoothness();
/// Stores the preference and prints "Smoothness: %.2f\n" with it.
void setSteadyStrokeSmoothness(float smoothness);
