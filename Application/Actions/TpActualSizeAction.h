#pragma once

#include "Application/Actions/ktAction.h"

/// Shows the canvas at 100 %, centred in the current view; registered as
/// "ActualSize", no parameters. True (also without a view).
/// Threads: UI thread.
class TpActualSizeAction : public ktAction {
public:
    TpActualSizeAction();
    ~TpActualSizeAction() override;

    bool perform() override;
    const char* getName() const override { return "ActualSize"; }
};
