#pragma once

#include "Application/Actions/TpGestureAction.h"
#include "Application/Actions/TpPuckOffsets.h"

/// The pen work of the pan-and-zoom tool (tool 5); registered as "PanZoom". Its parameters are the
/// puck offsets at the start of the gesture ("puckOffsetX", "puckOffsetY", int, 0). Threads: UI
/// thread.
class TpPanZoomAction : public TpGestureAction {
public:
    explicit TpPanZoomAction(bool addToPending = true);
    ~TpPanZoomAction() override;

    const char* getName() const override { return "PanZoom"; }
    ktPersistentAction* newInstance() override;
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    TpPuckOffsets& puckOffsets() { return puck_; }

protected:
    TpPuckOffsets* puck() override { return &puck_; }

private:
    TpPuckOffsets puck_;
};
