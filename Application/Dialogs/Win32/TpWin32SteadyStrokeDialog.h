#pragma once

#include "Application/Dialogs/Win32/TpWin32StylusSliderDialog.h"

/// The modeless "Steady Stroke" window (template 1050): its slider edits
/// the smoothness of the strokes to come, 0 at the left end, 1 at the
/// right.
/// Ownership: `TpWinSteadyStrokeController`. Threads: UI thread.
class TpWin32SteadyStrokeDialog : public TpWin32StylusSliderDialog {
public:
    static constexpr int32_t kTemplateId = 1050;

    TpWin32SteadyStrokeDialog();
    ~TpWin32SteadyStrokeDialog() override;
};
