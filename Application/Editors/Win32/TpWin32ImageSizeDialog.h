#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

class TpWinImageSizeController;

/// The window of the Image Size dialog (template 2600): forwards every
/// notification to its controller.
/// Threads: UI thread.
class TpWin32ImageSizeDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2600;
    explicit TpWin32ImageSizeDialog(TpWinImageSizeController* controller);
    ~TpWin32ImageSizeDialog() override;

    /// Modal; true when it ended with OK.
    bool run(HWND parent);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;

private:
    TpWinImageSizeController* controller_;
};
