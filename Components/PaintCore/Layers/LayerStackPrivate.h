#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"

class Layer;
class LayerStack;
class ilImage;

// Helpers shared by the LayerStack source files.

/// The live host table.
inline const PaintHostCallbacks& stackHost() {
    return paintCoreContext().host();
}

/// Host entry 36: the layer list changed (the flag is passed on).
inline void hostLayerListChanged(bool flag) {
    if (stackHost().layerListChanged)
        stackHost().layerListChanged(flag);
}

/// Host entry 37: the current layer changed; the tools refresh.
inline void hostRefreshTools() {
    if (stackHost().stackChangedForTools)
        stackHost().stackChangedForTools();
}

/// Host entry 1: a stack's content or order changed.
inline void hostStackEdited() {
    if (stackHost().layerStackEdited)
        stackHost().layerStackEdited();
}

inline ImageBox movedBox(ImageBox box, int32_t dx, int32_t dy) {
    box.x += dx;
    box.y += dy;
    return box;
}

/// A layer takes part in composites and the display above this opacity;
/// an opacity set to 0.002 itself does not count. (The single-precision
/// 0.002 lies just above the double 0.002, so the comparison is made in
/// single precision.)
inline bool opaqueEnough(float opacity) {
    return opacity > 0.002f;
}

/// Blends the image's coverage into the selection mask (made when there is
/// none) with the blend factors, the image placed at (x, y) rounded half
/// away from zero; then the paint mask and the overlay follow.
void blendIntoSelection(LayerStack& stack, ilImage* image, float x, float y, int srcFactor,
                        int dstFactor);

/// The seed of a fill (view coordinates) in the layer's coordinates; false
/// when it lies off the canvas (its edges count as on).
bool seedInLayer(LayerStack& stack, Layer* layer, int32_t x, int32_t y, int32_t* sx, int32_t* sy);

/// A fill changed the box (stack coordinates) of the layer: its cached
/// composites go, the box is redrawn and left as the dirty box.
void showFillChange(LayerStack& stack, Layer* layer, const ImageBox& changed);
