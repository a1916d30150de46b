#pragma once

#include "Application/Actions/TpGestureAction.h"
#include "Application/Actions/TpPuckOffsets.h"

/// The pen work of the layer-transform tool (tool 4); registered as "TransformLayer". Its
/// parameters are the puck offsets at the start of the gesture ("puckOffsetX", "puckOffsetY", int,
/// 0). Threads: UI thread.
class TpTransformLayerAction : public TpGestureAction {
public:
    explicit TpTransformLayerAction(bool addToPending = true);
    ~TpTransformLayerAction() override;

    const char* getName() const override { return "TransformLayer"; }
    ktPersistentAction* newInstance() override;
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    TpPuckOffsets& puckOffsets() { return puck_; }

protected:
    TpPuckOffsets* puck() override { return &puck_; }

private:
    TpPuckOffsets puck_;
};
