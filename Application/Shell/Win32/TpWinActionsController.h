#pragma once

#include "Application/Shell/TpActionsController.h"
#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <memory>

class TpWinActionsController;

/// Dialog 101: the loop count in edit 1001 (digits only) and the speed on
/// slider 1000 (1 to 10, a tick at every step), its value shown in 1002.
/// OK takes both into the controller; Cancel and closing change nothing.
class TpWin32ActionsDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplate = 101;
    static constexpr int32_t kSpeedSlider = 1000;
    static constexpr int32_t kLoopCount = 1001;
    static constexpr int32_t kSpeedText = 1002;

    explicit TpWin32ActionsDialog(TpWinActionsController* controller);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    INT_PTR onHScroll(int32_t code, int32_t position, HWND scrollBar) override;

private:
    int32_t typedLoopCount() const;

    TpWinActionsController* controller_;
};

/// The loop-parameters dialog over the main window.
class TpWinActionsController : public TpActionsController {
public:
    TpWinActionsController();
    ~TpWinActionsController() override;

    bool run() override;
    void end(int32_t result) override;

    TpWin32ActionsDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<TpWin32ActionsDialog> dialog_;
};
