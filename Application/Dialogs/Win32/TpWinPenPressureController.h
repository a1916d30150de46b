#pragma once

#include "Application/Dialogs/TpPenPressureController.h"

#include <memory>

class TpWin32PenPressureDialog;

/// The pen pressure controller with its dialog (template 1003), made with
/// the controller; its window is made by `create`.
/// Threads: UI thread.
class TpWinPenPressureController : public TpPenPressureController {
public:
    TpWinPenPressureController();
    ~TpWinPenPressureController() override;

    bool create(TpSketchWindowController* windowController) override;
    void show() override;
    void refresh() override;

    TpWin32PenPressureDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<TpWin32PenPressureDialog> dialog_;
};
