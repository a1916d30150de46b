#pragma once

#include "Application/Actions/ktAction.h"

#include <cstdint>

/// Resizes the canvas of the current stack to width x height pixels,
/// keeping the old canvas where the anchors say: on each axis 0 centres it
/// (the growth split, the odd pixel going to the high side), a positive
/// anchor keeps its far edge (all growth on the low side), a negative one
/// its origin edge. One undo step ("CropCommand"); the layers are cleared
/// outside the new canvas. Registered as "CanvasSize"; parameters "width",
/// "height", "anchorX", "anchorY" (int, 0). False for a side below 16 or
/// above 30000, or a size equal to the present one.
/// Threads: UI thread.
class TpCanvasSizeAction : public ktAction {
public:
    TpCanvasSizeAction();
    TpCanvasSizeAction(int32_t width, int32_t height, int32_t anchorX, int32_t anchorY);
    ~TpCanvasSizeAction() override;

    bool perform() override;
    const char* getName() const override { return "CanvasSize"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    int32_t width = 0;
    int32_t height = 0;
    int32_t anchorX = 0;
    int32_t anchorY = 0;
};
