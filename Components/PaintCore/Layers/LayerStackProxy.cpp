// Layer moves and the stack's proxy mode: the interactive transform of a
// list of layers, previewed on every pointer move and committed or dropped.
#include "Components/PaintCore/Layers/LayerStack.h"

#include <cstdlib>
#include <cstring>

#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"

namespace {

// Shape modes 3 and 4 paint into the current layer's stencil.
ilImage* chainTarget(Layer* layer) {
    const int32_t mode = paintCoreContext().shapeMode();
    if (mode == 3 || mode == 4) {
        // ensureStencil runs before stencilImage is read, so the pointer handed out is the one it
        // leaves in the layer. The result is a plain pointer, and the layer goes on holding the
        // image.
        layer->ensureStencil();
        return layer->stencilImage.get();
    }
    return layer->colorImage.get();
}

float clamped(float v, float low, float high) {
    return v < low ? low : (v > high ? high : v);
}

} // namespace

// ---------------------------------------------------------------------------
// Plain moves

void LayerStack::moveLayer(LayerTransform record) {
    Layer* layer = findLayer(record.position);
    if (!layer || layer->isShapeLayer())
        return;
    float x0 = 0, y0 = 0;
    layer->getOffset(&x0, &y0);
    float x = record.x, y = record.y;
    ImageBox b;
    layer->getBounds(&b);
    if (!record.freePlacement) {
        // The content may end exactly at a canvas edge, not leave it.
        const ImageBox& c = canvasBounds;
        // The limits are offsets, not positions. With a canvas from 0 to 100 and content at x 10,
        // 20 wide, the offset may run from -30 (content ends at 0) to 90 (content starts at 100).
        x = clamped(x, float(c.x - b.x - b.nx), float(c.x + c.nx - b.x));
        y = clamped(y, float(c.y - b.y - b.ny), float(c.y + c.ny - b.y));
    }
    // The test comes after the clamping, so a drag that keeps pushing against a limit ends here
    // without a redraw.
    if (x == x0 && y == y0)
        return;
    setCachedComposite(nullptr);
    // The old place has to be taken before applyTransform, which changes the offset this box is
    // computed from.
    const ImageBox before = movedBox(b, layer->getOffsetX(), layer->getOffsetY());
    layer->applyTransform(record.transform, x, y);
    markLayerChanged(layer);
    layer->getBounds(&b);
    const ImageBox after = movedBox(b, layer->getOffsetX(), layer->getOffsetY());
    if (after.x != before.x || after.y != before.y) {
        ImageBox both;
        both.unite(before, after);
        // The union covers both the place left and the place reached: content 20 wide moved from x
        // 0 to x 50 dirties 70 columns, cut to the canvas.
        addDirtyRegion(ImageBox::intersect(both, canvasBounds));
        if (record.redraw)
            updateDisplay();
    }
}

void LayerStack::moveLayerInt(LayerTransformInt record) {
    LayerTransform r;
    r.transform = record.transform;
    r.x = float(record.x);
    r.y = float(record.y);
    r.position = record.position;
    r.redraw = record.redraw;
    r.freePlacement = record.freePlacement;
    moveLayer(r);
}

// ---------------------------------------------------------------------------
// Proxy mode

void LayerStack::enterProxy(ProxyOptions* options, int32_t count, const int32_t* positions) {
    // A running session is ended before anything is overwritten, because exitProxy still needs the
    // old layer list, the old options and the parked stroke image.
    if (inProxy)
        exitProxy();
    if (options)
        proxyOptions.assign(*options);
    // A negative count or a missing list still enters proxy mode, only with no layers in it.
    if (count < 0 || !positions)
        count = 0;
    std::free(proxyLayers);
    proxyLayers = nullptr;
    proxyLayerCount = 0;
    if (count > 0) {
        proxyLayers = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(count)));
        // If the allocation fails the count stays 0, so the loops over the list never touch the
        // null pointer.
        if (proxyLayers) {
            std::memcpy(proxyLayers, positions, sizeof(int32_t) * size_t(count));
            proxyLayerCount = count;
        }
    }
    // The flag must be set before rebindProxy, which returns at once without it.
    inProxy = true;
    rebindProxy();
    viewChanged = true;
    proxyComposite = true;
}

void LayerStack::rebindProxy() {
    if (!inProxy)
        return;
    for (int32_t i = 0; i < proxyLayerCount; ++i) {
        // Layers already in their proxy are passed over, so a repeated call sets up just those
        // that are not. Positions that no longer find a layer are skipped.
        Layer* layer = findLayer(proxyLayers[i]);
        if (!layer || layer->proxyActive)
            continue;
        if (proxyOptions.mode == 0)
            layer->shrinkWrap(false, false);
        layer->beginProxy(proxyOptions.mode, proxyOptions.arg);
        if (layer != currentLayer)
            continue;
        // The chain paints into the working copy, without the stroke image
        // (kept by this stack, so that proxies of other stacks do not take
        // it over).
        if (layerOps)
            layerOps->setTarget(chainTarget(layer), true, true);
        // The image is parked once per session. Without the test for a parked one, a second pass
        // would store the null set below over the real stroke image, and exitProxy could not give
        // it back.
        if (paintOps && !parkedStrokeImage) {
            parkedStrokeImage = ilImageRef(paintOps->getStrokeImage());
            paintOps->setStrokeImage(nullptr);
        }
    }
}

void LayerStack::previewTransformList(const CanvasTransform* t, int32_t minifyFilter,
                                      int32_t magnifyFilter) {
    // Without a transform no layer is previewed, but the display is still refreshed below.
    if (inProxy && t) {
        for (int32_t i = 0; i < proxyLayerCount; ++i)
            if (Layer* layer = findLayer(proxyLayers[i]))
                layer->previewTransform(*t, minifyFilter, magnifyFilter);
    }
    if (proxyLayerCount > 1 && positionOf(currentLayer) != proxyLayers[1]) {
        // The cache is emptied ahead of the two rebuilds, since its composites show the layers as
        // they were before this preview.
        compositeCache.clear();
        rebuildBelowComposite();
        rebuildAboveComposite();
    }
    getPaintOps();
    addDirtyRegion(canvasBounds);
    updateDisplay();
}

void LayerStack::commitTransformList(const CanvasTransform* t, int32_t count,
                                     const int32_t* positions, int32_t minifyFilter,
                                     int32_t magnifyFilter, bool redraw) {
    // The layers come from the caller's list, not from proxyLayers, and the session stays open:
    // ending it is left to exitProxy.
    if (t && positions) {
        for (int32_t i = 0; i < count; ++i) {
            Layer* layer = findLayer(positions[i]);
            if (!layer)
                continue;
            layer->commitTransform(*t, minifyFilter, magnifyFilter);
            layer->shrinkWrap(false, false);
            // Cached composites that hold the layer show its old pixels.
            markLayerChanged(layer);
        }
    }
    if (count > 1)
        compositeCache.clear();
    setCachedComposite(nullptr);
    if (PaintOps* ops = getPaintOps())
        ops->setStrokeImage(nullptr);
    addDirtyRegion(canvasBounds);
    if (redraw)
        updateDisplay();
}

void LayerStack::exitProxy() {
    if (proxyLayerCount > 0) {
        // The list may name the current layer twice; the flag lets the paint chain be handed back
        // once.
        bool handedBack = false;
        for (int32_t i = 0; i < proxyLayerCount; ++i) {
            Layer* layer = findLayer(proxyLayers[i]);
            if (!layer)
                continue;
            layer->endProxy();
            // Nothing shows the preview image any more.
            layer->releasePreviewImage();
            if (proxyOptions.mode == 0)
                layer->shrinkWrap(false, false);
            if (layer != currentLayer || handedBack)
                continue;
            // The target is asked for after endProxy, so the chain moves from the working copy to
            // the image the layer holds now.
            if (layerOps)
                layerOps->setTarget(chainTarget(layer), true, true);
            if (paintOps)
                paintOps->setStrokeImage(parkedStrokeImage.get());
            handedBack = true;
        }
        // Emptying the slot lets the next session park a stroke image again.
        parkedStrokeImage.reset();

        // The record borrows proxyLayers without copying it, so the array is freed only after both
        // signals have been sent.
        ProxyLayerList list{proxyLayerCount, proxyLayers};
        bool mayFinish = true;
        // The answer starts as true, so with no confirm signal the exit signal goes out. A false
        // answer holds back the exit signal alone; the cleanup below runs either way.
        if (proxyOptions.confirmSignal)
            proxyOptions.confirmSignal->emit(&mayFinish, list);
        if (mayFinish && proxyOptions.exitSignal)
            proxyOptions.exitSignal->emit(proxyLayerCount, proxyLayers);

        if (proxyOptions.mode == 0) {
            if (currentLayer)
                currentLayer->markOwnerStencilDirty(true);
            getPaintOps();
            addDirtyRegion(canvasBounds);
            inProxy = false;
        }
        // The stack owns both signals. Clearing the pointers keeps a later exit from sending or
        // deleting them a second time.
        delete proxyOptions.exitSignal;
        delete proxyOptions.confirmSignal;
        proxyOptions.exitSignal = nullptr;
        proxyOptions.confirmSignal = nullptr;
        proxyLayerCount = 0;
        std::free(proxyLayers);
        proxyLayers = nullptr;
    }
    // These resets lie outside the block above because a session with an empty list has to leave
    // proxy mode too.
    inProxy = false;
    proxyComposite = false;
    backgroundCache.reset();
}
