#pragma once

#include "Application/Actions/ktAction.h"

#include "Components/Base/Utility/ktColor.h"

#include <cstdint>

/// Fills the current layer of the current stack from a seed point (view
/// pixels) with a colour, taking in the neighbouring pixels within the
/// tolerance (0..1) of the current layer's pixels, or of all visible layers
/// merged (allLayers). The paint core's record of the layer makes it one
/// undo step. Registered as "FloodFill"; parameters "seedX", "seedY" (int,
/// 0), "tolerance" (float, 0), "color" (the float list of "ChangeColor";
/// transparent black when missing) and "allLayers" (bool, false). True.
/// Threads: UI thread.
class TpFloodFillAction : public ktAction {
public:
    TpFloodFillAction();
    TpFloodFillAction(int32_t seedX, int32_t seedY, float tolerance, const ktColor& color,
                      bool allLayers);
    ~TpFloodFillAction() override;

    bool perform() override;
    const char* getName() const override { return "FloodFill"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    int32_t seedX = 0;
    int32_t seedY = 0;
    float tolerance = 0.0f;
    ktColor color;
    bool allLayers = false;
};
