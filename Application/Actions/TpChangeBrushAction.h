#pragma once

#include "Application/Actions/ktAction.h"

#include <cstdint>

/// Makes a brush current by its id (as the brush tool and the presets number
/// their brushes) and brings the brush pane, the brush editor and the pen
/// pressure dialog up to date. Registered as "ChangeBrush"; parameter
/// "brushType" (unsigned, 0xFFFFFFFF). False, with the brush editor's
/// warning, while the editor's capture mode holds the canvas.
/// Threads: UI thread.
class TpChangeBrushAction : public ktAction {
public:
    TpChangeBrushAction();
    explicit TpChangeBrushAction(uint32_t brushType);
    ~TpChangeBrushAction() override;

    bool perform() override;
    const char* getName() const override { return "ChangeBrush"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    uint32_t brushType = 0xFFFFFFFFu;
};
