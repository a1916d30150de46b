#pragma once

#include "Application/Actions/TpGestureAction.h"

/// The pen work of the layer-transform tool (tool 4); registered as
/// "TransformLayer", with the puck offsets as its parameters. Threads: UI
/// thread.
class TpTransformLayerAction : public TpPuckGestureAction {
public:
    explicit TpTransformLayerAction(bool addToPending = true);
    ~TpTransformLayerAction() override;

    const char* getName() const override { return "TransformLayer"; }
    ktPersistentAction* newInstance() override;
};
