/*
 * Walks a stack's linked layers and hands out their handles, with positions counted from 1 at the
 * bottom. In both iterators start resolves the stack and parks on a layer, and next returns the
 * parked layer, then moves on, so the layer pointer is always one step ahead of the caller. The
 * position changes with every pointer step, even over layers that are passed over, so it stays the
 * true place in the stack.
 */
#include "Components/PaintCore/Layers/LayerIterator.h"

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"

// ---------------------------------------------------------------------------
// LayerIterator

bool LayerIterator::skips(const Layer* l) const {
    return (skipMasks && l->isMask) || (skipStencils && l->isStencil);
}

void LayerIterator::stepPastSkipped() {
    while (layer && skips(layer)) {
        layer = topDown ? layer->below : layer->above;
        position += topDown ? -1 : 1;
    }
}

void LayerIterator::start() {
    position = 1;
    layer = nullptr;
    stack = paintCoreContext().resolveStack(&stackHandle);
    total = remaining = 0;
    if (!stack)
        return;
    total = remaining = stack->layerCount;
    if (topDown)
        position = stack->layerCount;
    // Skipped layers are taken off beforehand: 5 layers with 2 skipped masks give a total of 3,
    // while a top-down walk still starts from position 5.
    for (const Layer* l = stack->bottomLayer; l; l = l->above) {
        if (skips(l)) {
            --total;
            --remaining;
        }
    }
    layer = topDown ? stack->topLayer : stack->bottomLayer;
    stepPastSkipped();
}

int32_t LayerIterator::next(int32_t* stackHandleOut, int32_t* positionOut) {
    if (!layer)
        return -1;
    const int32_t result = layer->handle;
    if (stackHandleOut)
        *stackHandleOut = stackHandle;
    if (positionOut)
        *positionOut = position;
    --remaining;
    layer = topDown ? layer->below : layer->above;
    position += topDown ? -1 : 1;
    stepPastSkipped();
    return result;
}

// ---------------------------------------------------------------------------
// AttachedMaskIterator

void AttachedMaskIterator::start() {
    position = basePosition;
    layer = nullptr;
    maskCount = remaining = 0;
    stack = paintCoreContext().resolveStack(&stackHandle);
    Layer* base = stack ? stack->findLayer(position) : nullptr;
    if (!base)
        return;
    layer = base->above;
    position += 1;
    Layer* last = nullptr;
    int32_t runLength = 0;
    for (Layer* l = base->above; l && (l->isMask || l->isStencil); l = l->above) {
        if (l->isMask)
            ++maskCount;
        last = l;
        ++runLength;
    }
    // With the base at 2 and a run of mask, stencil, mask, the downward walk starts at position 2
    // + 3 = 5.
    if (topDown && maskCount > 0) {
        layer = last;
        position = basePosition + runLength;
    }
    remaining = maskCount;
}

int32_t AttachedMaskIterator::next(int32_t* stackHandleOut, int32_t* positionOut) {
    if (positionOut)
        *positionOut = -1;
    if (stackHandleOut)
        *stackHandleOut = stackHandle;
    // The paint layer above the run, or the base itself on the way down, ends the walk here.
    if (!layer || !layer->isMask)
        return -1;
    if (positionOut)
        *positionOut = position;
    const int32_t result = layer->handle;
    --remaining;
    // Steps at least once to leave the returned mask, then passes over stencils.
    do {
        layer = topDown ? layer->below : layer->above;
        position += topDown ? -1 : 1;
    } while (layer && layer->isStencil);
    return result;
}

// ---------------------------------------------------------------------------

int32_t findBaseLayerHandle(int32_t layerHandle) {
    int32_t position = -1, stackHandle = -1;
    PaintCoreContext& context = paintCoreContext();
    context.locateLayer(layerHandle, &position, &stackHandle);
    if (position == -1)
        return -1;
    LayerStack* stack = context.resolveStack(&stackHandle);
    Layer* layer = stack ? stack->findLayer(position) : nullptr;
    // A run with no paint layer beneath it ends at null, which gives -1.
    while (layer && (layer->isMask || layer->isStencil))
        layer = layer->below;
    return layer ? layer->handle : -1;
}
