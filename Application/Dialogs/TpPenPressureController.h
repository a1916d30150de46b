#pragma once

class TpSketchWindowController;

/// The "Stylus Responsiveness" dialog's portable side: whether the current
/// brush reacts to pressure, and the "Pen Pressure Multiplier" preference
/// the slider edits (the pen input divides the device's raw maximum by it,
/// so a larger multiplier reaches full pressure with less force).
///
/// At most one controller exists; the process-wide functions below make,
/// show, refresh and delete it.
/// Ownership: process-wide, through those functions.
/// Threads: UI thread.
class TpPenPressureController {
public:
    TpPenPressureController();
    /// Clears the process-wide pointer when it is this controller.
    virtual ~TpPenPressureController();
    TpPenPressureController(const TpPenPressureController&) = delete;
    TpPenPressureController& operator=(const TpPenPressureController&) = delete;

    /// Makes the dialog window over the window controller's main window;
    /// false without one.
    virtual bool create(TpSketchWindowController* windowController) = 0;
    /// `refresh`, then the window shows.
    virtual void show() = 0;
    /// The texts and the slider's enabled state for the current brush.
    virtual void refresh() = 0;

    bool pressureSensitive() const { return pressureSensitive_; }
    void setPressureSensitive(bool on) { pressureSensitive_ = on; }

    /// Slider 0..100 and multiplier: the left end ("Less") is 2, the right
    /// end ("More") 1, the default: p = int((2 - m) x 100), m = 2 - p x 0.01
    /// in single precision.
    static int sliderPositionFor(float multiplier);
    static float multiplierFor(int position);

private:
    bool pressureSensitive_ = false;
};

/// The current controller, null when none.
TpPenPressureController* currentPenPressureController();
void setCurrentPenPressureController(TpPenPressureController* controller);

/// Makes the controller and its window on first use, then shows it.
void showPenPressureDialog(TpSketchWindowController* windowController);
/// Deletes the controller when one exists (at shutdown).
void deletePenPressureDialog();
/// Refreshes the dialog when the brush's pressure sensitivity changed.
void refreshPenPressureDialog();
/// Whether the current brush has a radius or opacity range.
bool isPressureSensitiveBrush();
float penPressureMultiplier();
/// Stores the preference and has the canvas rebuild its pen curves.
void setPenPressureMultiplier(float multiplier);
