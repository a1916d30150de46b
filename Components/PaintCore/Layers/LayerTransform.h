#pragma once

#include <cstdint>

#include "Components/PaintCore/Layers/CanvasTransform.h"

/// What a plain layer move takes, by value: the transform handed to the
/// layer, the new position (the layer's offset: float, or whole pixels), the
/// 1-based layer position in the stack (-2: the current layer), whether the
/// display is updated at once and whether the content may leave the canvas.
template <class Coordinate> struct LayerTransformOf {
    CanvasTransform transform;
    Coordinate x = 0;
    Coordinate y = 0;
    int32_t position = -2;
    bool redraw = false;
    bool freePlacement = false;
};

using LayerTransform = LayerTransformOf<float>;
using LayerTransformInt = LayerTransformOf<int32_t>;
