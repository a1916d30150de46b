#pragma once

#include "Application/Actions/ktAction.h"

#include <cstdint>

/// Sets the opacity of the layer at a position of the current stack, with
/// its old opacity for undo; one undo step ("LayerTransparency"), none when
/// the two are equal. Registered as "LayerTransparency"; parameters
/// "transparency" and "oldTransparency" (float, -1) and "layerIndex" (int,
/// 0). False for a transparency outside 0..1.
/// Threads: UI thread.
class TpLayerTransparencyAction : public ktAction {
public:
    TpLayerTransparencyAction();
    TpLayerTransparencyAction(float transparency, float oldTransparency, int32_t layerIndex);
    ~TpLayerTransparencyAction() override;

    bool perform() override;
    const char* getName() const override { return "LayerTransparency"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    float transparency = -1.0f;
    float oldTransparency = -1.0f;
    int32_t layerIndex = 0;
};
