#pragma once

#include "Components/Base/Utility/ktString.h"

class TpProgressSource;
class TpSketchWindowController;

/// The modal progress dialog's rules: it shows how far a background job
/// is, lets the user cancel it while the job allows, and closes itself once
/// the job has ended. The window side derives from it.
/// Threads: UI thread.
class TpProgressController {
public:
    TpProgressController() = default;
    virtual ~TpProgressController();
    TpProgressController(const TpProgressController&) = delete;
    TpProgressController& operator=(const TpProgressController&) = delete;

    /// Runs the dialog under the window controller's main window until the
    /// job ends; true when it ran, false when it could not be shown.
    virtual bool runModal(TpSketchWindowController* window) = 0;
    virtual void close() = 0;
    virtual void enableCancel(bool enable) = 0;
    /// The bar at int(value x 1000) of 1000.
    virtual void setProgress(float value) = 0;

    /// Answers of the job. Without one the bar stays at 0 and nothing can
    /// be cancelled, but the dialog counts it as ended so that it does not
    /// stay open for ever.
    float progress() const;
    bool isDone() const;
    bool isCancellable() const;
    ktString::IString title() const;
    /// Asks the job to stop; without one the dialog closes.
    void cancel();

    /// Not owned.
    TpProgressSource* task = nullptr;
};
