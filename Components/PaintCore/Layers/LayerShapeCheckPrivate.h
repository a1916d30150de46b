#pragma once

#include "Components/PaintCore/Layers/Layer.h"

/// Shape layers take their pixels from their shapes: moves and pixel edits
/// of the stack leave them alone.
inline bool refusesPixelEdits(const Layer* layer) {
    return (layer->getFlags() & LayerFlags::Shape) != 0;
}
