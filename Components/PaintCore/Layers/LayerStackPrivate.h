#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"

// Helpers shared by the LayerStack source files.

/// The live host table.
inline const PaintHostCallbacks& stackHost() {
    return paintCoreContext().host();
}

inline ImageBox movedBox(ImageBox box, int32_t dx, int32_t dy) {
    box.x += dx;
    box.y += dy;
    return box;
}

/// A layer takes part in composites and the display above this opacity,
/// compared as a double: 0.002 itself does not count.
inline bool opaqueEnough(float opacity) {
    return double(opacity) > 0.002;
}
