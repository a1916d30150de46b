#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

class TpWinCanvasSizeController;

/// The window of the Canvas Size dialog (template 2500): forwards every
/// notification to its controller and draws the anchor grid.
/// Threads: UI thread.
class TpWin32CanvasSizeDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2500;
    explicit TpWin32CanvasSizeDialog(TpWinCanvasSizeController* controller);
    ~TpWin32CanvasSizeDialog() override;

    /// Modal; true when it ended with OK.
    bool run(HWND parent);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    INT_PTR onDrawItem(DRAWITEMSTRUCT* item) override;

private:
    TpWinCanvasSizeController* controller_;
};
