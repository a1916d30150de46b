// Copies of a stack for undo, and copies of layers and stack settings
// between stacks.
#include "Components/PaintCore/Layers/LayerStack.h"

#include <cstring>
#include <vector>

#include "Components/PaintCore/Layers/LayerStackPrivate.h"

// Makes a copy that stands beside its source. Layers are cloned, while paint ops, work and scratch
// images and composites are shared, so both stacks use the same ones until either binds new ones.
// Layers go in first, then the cache keys and current index that depend on them, and last the
// finished composites. copyStackContent instead duplicates layers into an existing stack and
// rebuilds its composites.
LayerStack::LayerStack(LayerStack& source) {
    transform.reset();
    reset();
    setNote(source.note);
    source.endRunningProxy();

    viewId = source.viewId;
    if (viewId && stackHost().retainView)
        stackHost().retainView(viewId);
    displayHold = source.displayHold;

    selectionOpacity = source.selectionOpacity;
    maskOverlayOpacity = source.maskOverlayOpacity;
    selectionColor = source.selectionColor;
    maskColor = source.maskColor;
    paintOps = source.paintOps;
    layerOps = source.layerOps;
    maskingOps = source.maskingOps;
    dirtyBox = source.dirtyBox;
    viewDirtyBox = source.viewDirtyBox;
    scratchImage = source.scratchImage;
    scratchOps = source.scratchOps;
    scratchBlender = source.scratchBlender;
    backgroundColor = source.backgroundColor;
    transform = source.transform;
    viewChanged = true;
    paintToStencil = source.paintToStencil;
    originX = source.originX;
    originY = source.originY;
    hostDraws = source.hostDraws;
    clearDirtyAfterDisplay = source.clearDirtyAfterDisplay;
    workImage = source.workImage;
    workOps = source.workOps;
    paintMaskImage = source.paintMaskImage;

    bindDisplayImage();

    std::vector<int32_t> oldIds, newIds;
    for (Layer* layer = source.bottomLayer; layer; layer = layer->above) {
        Layer* copy = layer->clone();
        copy->ref();
        insertLayerAfter(copy, false, -2);
        // Each copy becomes current as it goes in, so this ends on the top copy until
        // setCurrentLayer below restores the source's index.
        currentLayer = copy;
        oldIds.push_back(layer->getResourceId());
        newIds.push_back(copy->getResourceId());
    }
    compositeCache.assign(source.compositeCache);
    // Cache entries are looked up by layer ids, and the clones have their own. The lists match by
    // position: with source ids 4, 7 and clone ids 9, 10, an entry for 4, 7 becomes one for 9, 10.
    compositeCache.remapIds(oldIds, newIds);
    if (source.selectionLayer)
        selectionLayer = ResourceRef<Layer>(source.selectionLayer->clone());
    selectionActive = source.selectionActive;

    setCurrentLayer(source.getCurrentLayerIndex(), false, false);
    getPaintOps();
    canvasBounds = getCanvasBounds();
    updateCanvasBounds();

    // Both composites are split at the current layer, so they fit only once its index matches the
    // source's.
    aboveComposite = source.aboveComposite;
    belowComposite = source.belowComposite;
    aboveCompositeUsable = source.aboveCompositeUsable;
    // The render target over the host buffer is already shared.
    if (source.hasHostBuffer) {
        hostBuffer = source.hostBuffer;
        hostBufferWidth = source.hostBufferWidth;
        hostBufferHeight = source.hostBufferHeight;
        hasHostBuffer = true;
    }
    ilImage* cached = source.getCachedComposite();
    setCachedComposite(cached);
    if (cached)
        cached->unref();
    updateLayerFlags();
}

void LayerStack::copyStackContent(LayerStack* target, LayerStack* source) {
    // A stack copied onto itself must stop here, as the next call would remove the layers about to
    // be read.
    if (!target || !source || target == source)
        return;
    target->removeAllLayers();
    Layer* current = nullptr;
    for (Layer* layer = source->bottomLayer; layer; layer = layer->above) {
        Layer* copy = layer->duplicate();
        copy->ref();
        target->insertLayerAfter(copy, false, target->layerCount);
        if (layer == source->currentLayer)
            current = copy;
    }
    // A source without a current layer leaves the topmost copy current.
    target->currentLayer = current ? current : target->topLayer;
    target->backgroundColor = source->backgroundColor;
    target->originX = source->originX;
    target->originY = source->originY;
    target->setNote(source->note);
    target->setSelectionColor(source->selectionColor);
    target->setSelectionOpacity(source->selectionOpacity);
    target->setMaskColor(source->maskColor);
    target->setMaskOverlayOpacity(source->maskOverlayOpacity);
    target->updateLayerFlags();
    target->refresh(true, true);
    target->notifyChanged(true);
}

void LayerStack::copyLayerFromStack(LayerHandle handle) {
    int32_t position = -1, stackHandle = -1;
    paintCoreContext().locateLayer(handle, &position, &stackHandle);
    LayerStack* holder = position == -1 ? nullptr : paintCoreContext().resolveStack(&stackHandle);
    Layer* layer = holder ? holder->findLayer(position) : nullptr;
    // Covers a handle that was not located, a stack that does not resolve and a position without a
    // layer; the running proxy is then left alone.
    if (!layer)
        return;
    endRunningProxy();
    insertLayer(layer->duplicate(), -2, true);
}
