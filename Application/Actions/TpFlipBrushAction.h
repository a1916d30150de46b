#pragma once

#include "Application/Actions/ktAction.h"

/// Switches the brush tool to the hard eraser (flipToEraser, remembering the
/// brush) or back to the brush it remembered; the pen's eraser end performs
/// it. Registered as "FlipBrush"; parameter "flipToEraser" (bool, false).
/// True.
/// Threads: UI thread.
class TpFlipBrushAction : public ktAction {
public:
    TpFlipBrushAction();
    explicit TpFlipBrushAction(bool flipToEraser);
    ~TpFlipBrushAction() override;

    bool perform() override;
    const char* getName() const override { return "FlipBrush"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    bool flipToEraser = false;
};
