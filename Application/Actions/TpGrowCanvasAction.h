#pragma once

#include "Application/Actions/ktAction.h"

#include <cstdint>

/// Grows the canvas by dy pixels on the side of its y origin, keeping the
/// opposite edge where it is, up to 30000 pixels high; a dy of 0 takes 60 %
/// of the view's height (kept in the action, so a recording repeats the
/// amount used). One undo step ("GrowCanvasCommand"); a growth that changes
/// nothing only beeps. Registered as "GrowCanvas"; parameter "dy" (int, 0).
/// False only when the amount must come from a view and there is none.
/// Threads: UI thread.
class TpGrowCanvasAction : public ktAction {
public:
    TpGrowCanvasAction();
    ~TpGrowCanvasAction() override;

    bool perform() override;
    const char* getName() const override { return "GrowCanvas"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    int32_t dy = 0;
};
