// The stack's side of the paint bucket: where the fill reads and writes,
// the fill of an empty layer, and the changed box of the fill.
#include "Components/PaintCore/Layers/LayerStack.h"

#include "Components/PaintCore/Layers/LayerPaintingPrivate.h"
#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

using namespace layerpaint;

// Turns the clicked view point into a seed in the layer, picks the image to search (the layer's
// own colour image, or a flattened copy of the stack when sampleMerged is set), then lets the fill
// operation find the region and write fillColor into the layer. applyFillResult reports the
// changed box at the end. A missing layer, a shape layer or a seed off the canvas ends the call
// before any state changes.
void LayerStack::floodFill(const FloodFillRequest& request) {
    Layer* layer = findLayerByHandle(request.handle);
    if (!layer || layer->isShapeLayer())
        return;
    const int32_t ox = layer->getOffsetX(), oy = layer->getOffsetY();
    int32_t sx = 0, sy = 0;
    if (!seedInLayer(*this, layer, request.x, request.y, &sx, &sy))
        return;

    ilImage* color = layer->colorImage.get();
    ilImageRef merged;
    ilImage* source = color;
    // Only a smart image can be written to. Without one, a layer-only fill stops here, while a
    // merged fill still searches but skips applyFill.
    ilImage* target = isSmartImage(color) ? color : nullptr;
    if (request.sampleMerged)
        source = flattenLayers(merged, -1).get();
    else if (!target)
        return;
    if (!source)
        return;

    fillColor = premultipliedFillColor(request.color);
    if (ilSmartImage* smart = asSmartImage(source))
        smart->shrinkWrap(false);

    // The box that bounds the search: the visible layers' union in stack coordinates for a merged
    // fill, otherwise the layer's own bounds in layer coordinates. It must match the coordinates
    // of source.
    ImageBox fillBox;
    if (request.sampleMerged) {
        getVisibleContentBounds(&fillBox);
    } else if (layer->getBounds(&fillBox)->isEmpty()) {
        // Nothing to search: an empty layer is filled whole.
        fillLayerWithFillColor();
        return;
    }

    hostDraws = true;
    clearDirtyAfterDisplay = true;
    if (request.sampleMerged) {
        // The merged image lies in stack coordinates.
        sx += ox;
        sy += oy;
    }
    fillOperation.reset(paintCoreContext().makeFloodFillOperation(
        canvasBounds, fillBox, ox, oy, layer->isMask, request.sampleMerged, request.sampleMerged));
    if (!fillOperation)
        return;
    fillOperation->fill(sx, sy, request.tolerance, source);
    if (target)
        fillOperation->applyFill(fillColor, target);
    applyFillResult(layer, request.sampleMerged);
    // Proxy mode keeps the fill until the next one.
    if (!inProxy)
        fillOperation.reset();
}

// Maps a view point to whole layer pixels and tells whether it lies on the canvas. The canvas box
// is moved by the negated layer offset, so that both sides of the test are in layer coordinates.
bool seedInLayer(LayerStack& stack, Layer* layer, int32_t x, int32_t y, int32_t* sx,
                 int32_t* sy) {
    // Rounded by adding 0.5 and truncating.
    float fx = float(x), fy = float(y);
    stack.viewToLayer(&fx, &fy, stack.positionOf(layer));
    *sx = Pixel::truncateToInt(double(fx) + 0.5);
    *sy = Pixel::truncateToInt(double(fy) + 0.5);
    const ImageBox canvas =
        movedBox(stack.getCanvasBounds(), -layer->getOffsetX(), -layer->getOffsetY());
    return *sx >= canvas.x && *sx <= canvas.x + canvas.nx && *sy >= canvas.y &&
           *sy <= canvas.y + canvas.ny;
}

// Reports the fill's bounds in stack coordinates. A merged fill searched in those already; a layer
// fill is moved by the layer offset, so x 70 in a layer at offset 30 becomes 100.
void LayerStack::applyFillResult(Layer* layer, bool sampleMerged) {
    if (!fillOperation)
        return;
    ImageBox changed = fillOperation->getBounds();
    if (!sampleMerged && layer)
        changed = movedBox(changed, layer->getOffsetX(), layer->getOffsetY());
    showFillChange(*this, layer, changed);
}

void showFillChange(LayerStack& stack, Layer* layer, const ImageBox& changed) {
    if (layer)
        stack.markLayerChanged(layer);
    stack.addDirtyRegion(changed);
    stack.updateDirtyBox();
    stack.redraw();
    stack.updateDisplay();
    stack.setCachedComposite(nullptr);
    // Set last, so that dirtyBox ends as exactly the changed box, whatever the display update left
    // in it.
    stack.dirtyBox = changed;
}

void LayerStack::fillLayerWithFillColor() {
    PaintOps* chain = getPaintOps();
    if (!chain || !currentLayer)
        return;
    uint32_t pixel = fillColor.toRGBA32();
    // A mask layer takes only the top byte, the alpha, as its grey: 0x80402010 fills with 0x80.
    if (currentLayer->isMask)
        pixel = grey4(pixel >> 24);
    // The chain outlives this fill, so its blend function is saved here and put back after the
    // copy.
    int src = 0, dst = 0;
    chain->getBlendFunc(&src, &dst);
    setCopy(chain);
    fillBox(chain,
            movedBox(getCanvasBounds(), -currentLayer->getOffsetX(), -currentLayer->getOffsetY()),
            pixel);
    chain->setBlendFunc(src, dst);
    markLayerChanged(currentLayer);
    setCachedComposite(nullptr);
    refresh(false, false);
    hostStackEdited();
}
