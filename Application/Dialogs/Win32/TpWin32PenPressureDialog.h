#pragma once

#include "Application/Dialogs/Win32/TpWin32StylusSliderDialog.h"

/// The modeless "Stylus Responsiveness" window (template 1003): its slider
/// edits the pen pressure multiplier, 2 at the left end, 1 at the right.
/// Ownership: `TpWinPenPressureController`. Threads: UI thread.
class TpWin32PenPressureDialog : public TpWin32StylusSliderDialog {
public:
    static constexpr int32_t kTemplateId = 1003;

    TpWin32PenPressureDialog();
    ~TpWin32PenPressureDialog() override;
};
