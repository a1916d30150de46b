#pragma once

#include "Application/Dialogs/TpProgressController.h"
#include "Components/Platform/Base/Base.h"

#include <memory>

class TpWin32ProgressDialog;

/// The progress dialog on this platform; owns its dialog object.
/// Threads: UI thread.
class TpWinProgressController : public TpProgressController {
public:
    TpWinProgressController();
    ~TpWinProgressController() override;

    /// False at once for a window controller of another platform or one
    /// without a main window.
    bool runModal(TpSketchWindowController* window) override;
    /// The dialog modal under that window; true when it ran.
    bool runModalUnder(HWND parent);
    void close() override;
    void enableCancel(bool enable) override;
    void setProgress(float value) override;

    TpWin32ProgressDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<TpWin32ProgressDialog> dialog_;
};

/// A new controller with its dialog object; null when out of memory.
TpWinProgressController* createProgressController();
