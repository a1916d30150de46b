#pragma once

#include "Application/Dialogs/TpSteadyStrokeController.h"

#include <memory>

class TpWin32SteadyStrokeDialog;

/// The steady stroke controller with its dialog (template 1050), made with
/// the controller; its window is made by `create`.
/// Threads: UI thread.
class TpWinSteadyStrokeController : public TpSteadyStrokeController {
public:
    TpWinSteadyStrokeController();
    ~TpWinSteadyStrokeController() override;

    bool create(TpSketchWindowController* windowController) override;
    void show() override;
    void refresh() override;

    TpWin32SteadyStrokeDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<TpWin32SteadyStrokeDialog> dialog_;
};
