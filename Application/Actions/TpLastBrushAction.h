#pragma once

#include "Application/Actions/ktAction.h"

/// With toggleBrush, makes the brush used before the current one current
/// again; in every case brings the brush views (editor, palette, pane, pen
/// pressure dialog) up to date. Registered as "LastBrush"; parameter
/// "toggleBrush" (bool, false). False when asked to toggle while the brush
/// tool is not a brush.
/// Threads: UI thread.
class TpLastBrushAction : public ktAction {
public:
    TpLastBrushAction();
    explicit TpLastBrushAction(bool toggleBrush);
    ~TpLastBrushAction() override;

    bool perform() override;
    const char* getName() const override { return "LastBrush"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    bool toggleBrush = false;
};
