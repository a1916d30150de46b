#pragma once

#include <cstdint>
#include <vector>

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

namespace layerpaint {

/// One layer of a below composite's block pass: the box of the source
/// that is read, where its corner lands, how it blends, and the cache
/// snapshot (may be null) that takes the composite over its box after it.
struct BlockCompositeLayer {
    ilImage* source = nullptr;
    ImageBox box;
    int32_t dx = 0, dy = 0;
    int32_t mode = 0;
    int opacity = 255;
    ilImage* snapshot = nullptr;
    ImageBox snapshotBox;
    ImageBox landing() const { return ImageBox(dx, dy, 0, box.nx, box.ny, 1); }
};

/// The block pass of a full below composite (blocks of the size from the
/// page corner of `all`, row by row, each through every layer in order and
/// then into its snapshots) with the pixels PaintOps' over blend gives, run
/// on page leases taken first and several threads. Answers the top of the
/// first row of blocks left undone, which the caller blends through
/// PaintOps: the first row when the pass cannot be used (an image that is
/// not a smart colour image, or the pass switched off), a later one when a
/// page could not be leased, past the box when all are done.
int32_t compositeBlocksOnPinnedPages(ilImage* out, const std::vector<BlockCompositeLayer>& layers,
                                     const ImageBox& all, int32_t blockWidth, int32_t blockHeight);

/// Threads of the block pass: 0 (the default) as many as processors (at
/// most 8), n > 0 exactly n, below 0 the pass is not used (every block goes
/// through PaintOps; the tests compare the two).
void setBlockCompositeThreads(int32_t threads);

} // namespace layerpaint
