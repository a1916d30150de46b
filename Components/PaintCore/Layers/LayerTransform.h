#pragma once

#include <cstdint>

#include "Components/PaintCore/Layers/CanvasTransform.h"

/// What a plain layer move takes, by value: the transform handed to the
/// layer, the new position (float offset), the 1-based layer position in the
/// stack (-2: the current layer), whether the display is updated at once and
/// whether the content may leave the canvas.
struct LayerTransform {
    CanvasTransform transform;
    float x = 0;
    float y = 0;
    int32_t position = -2;
    bool redraw = false;
    bool freePlacement = false;
};

/// The same record with a whole-pixel position.
struct LayerTransformInt {
    CanvasTransform transform;
    int32_t x = 0;
    int32_t y = 0;
    int32_t position = -2;
    bool redraw = false;
    bool freePlacement = false;
};
