// The selection mask from fills, images and layers: the magic wand, the
// exact-colour fill, replacing and copying the mask, and layers into and
// out of it.
#include "Components/PaintCore/Layers/LayerStack.h"

#include <memory>

#include "Components/PaintCore/Layers/LayerImageOpsPrivate.h"
#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

/// The layer a fill or selection edit works on: present and not a shape
/// layer.
Layer* editableLayer(LayerStack& stack, LayerHandle handle) {
    Layer* layer = stack.findLayerByHandle(handle);
    return layer && !layer->isShapeLayer() ? layer : nullptr;
}

} // namespace

void LayerStack::magicWand(int32_t x, int32_t y, float tolerance, bool add, LayerHandle handle) {
    Layer* layer = editableLayer(*this, handle);
    int32_t sx = 0, sy = 0;
    if (!layer || !layer->colorImage || !seedInLayer(*this, layer, x, y, &sx, &sy))
        return;
    ilImage* source = layer->colorImage.get();
    if (ilSmartImage* smart = asSmartImage(source))
        smart->shrinkWrap(false);
    ImageBox fillBox;
    layer->getBounds(&fillBox);
    const int32_t ox = layer->getOffsetX(), oy = layer->getOffsetY();
    std::unique_ptr<LayerFillOperation> operation(paintCoreContext().makeFloodFillOperation(
        getCanvasBounds(), fillBox, ox, oy, layer->isMask, false, false));
    if (!operation)
        return;
    operation->fill(sx, sy, tolerance, source);
    ilImageRef region(new ilSmartImage(zeroPixelGrey));
    operation->applyTo(region.get());

    if (!selectionLayer)
        resetSelection();
    setSelectionVisible(true);
    if (!add)
        maskAll();
    // The region is selected: it no longer protects.
    unmaskUnderImage(region.get(), float(ox - selectionLayer->getOffsetX()),
                     float(oy - selectionLayer->getOffsetY()));
    updatePaintMask();
}

void LayerStack::floodFillExact(int32_t x, int32_t y, float tolerance, const ktColor& color,
                                LayerHandle handle) {
    Layer* layer = editableLayer(*this, handle);
    int32_t sx = 0, sy = 0;
    if (!layer || !isSmartImage(layer->colorImage.get()) ||
        !seedInLayer(*this, layer, x, y, &sx, &sy))
        return;
    ilImage* image = layer->colorImage.get();
    asSmartImage(image)->shrinkWrap(false);
    // The fill may step one pixel beyond the data, where everything is the
    // fill value: getting there means it reaches all around the data.
    const ImageBox data = imageDataBounds(image);
    const ImageBox limits = data.isEmpty()
                                ? ImageBox(sx - 1, sy - 1, 0, 3, 3, 1)
                                : ImageBox(data.x - 1, data.y - 1, 0, data.nx + 2, data.ny + 2, 1);
    const int32_t right = limits.x + limits.nx - 1, bottom = limits.y + limits.ny - 1;
    // A seed out in the fill value finds the same region from the edge.
    sx = sx < limits.x ? limits.x : (sx > right ? right : sx);
    sy = sy < limits.y ? limits.y : (sy > bottom ? bottom : sy);
    fillColor = premultipliedFillColor(color);
    const ImageBox filled = paintCoreContext().fillExactColor(image, image, 0, 0, sx, sy, limits,
                                                              tolerance, fillColor.toRGBA32());
    if (filled.isEmpty())
        return;
    const bool reached = filled.x <= limits.x || filled.y <= limits.y ||
                         filled.x + filled.nx > right || filled.y + filled.ny > bottom;
    showFillChange(*this, layer,
                   reached ? getCanvasBounds()
                           : movedBox(filled, layer->getOffsetX(), layer->getOffsetY()));
}

void LayerStack::replaceSelectionMask(ilImage* image, float x, float y) {
    // The selection layer keeps its name, colour, opacity and handle (the
    // handle is how undo records find it again); the mask and the offset
    // are the new ones.
    if (image && image->getChannels() == 1) {
        if (!selectionLayer)
            resetSelection();
        ilImageRef copy = layerimage::smartCopy(image);
        selectionLayer->setColorImage(copy.get());
        selectionLayer->setOffset(x, y);
        selectionLayer->thumbnailDirty = true;
        markLayerChanged(selectionLayer.get());
    } else {
        resetSelection();
        oxrPrintf("Can't copy a 1 channel image to the selection mask\n");
    }
    updatePaintMask();
    if (layerCount > 0)
        rebuildAboveComposite();
}

void LayerStack::copySelectionMask(ilImage* destination) {
    if (!destination || !selectionLayer || !selectionLayer->colorImage)
        return;
    ilImage* mask = selectionLayer->colorImage.get();
    const ImageBox box = imageDataBounds(mask);
    if (!box.isEmpty())
        layerimage::copyBoxInto(destination, box.x, box.y, mask, box);
}

void LayerStack::selectionToLayer(LayerHandle handle) {
    Layer* layer = editableLayer(*this, handle);
    if (!layer || !selectionLayer || !selectionLayer->colorImage)
        return;
    ilImage* mask = selectionLayer->colorImage.get();
    const ImageBox box = imageDataBounds(mask);
    if (box.isEmpty())
        return;
    PixelValue fill;
    fill.assign(layer->colorImage ? layer->colorImage->getFillValue() : zeroPixelRGBA);
    ilImageRef image(new ilSmartImage(fill));
    // A colour layer takes the selection as it shows; a mask layer its
    // coverage.
    ilImage* from = layer->isMask ? mask : selectionLayer->getEffectiveImage(&box, false, false);
    if (from)
        layerimage::copyBoxInto(image.get(), box.x, box.y, from, box);
    layer->setColorImage(image.get());
    layer->setOffset(float(selectionLayer->getOffsetX()), float(selectionLayer->getOffsetY()));
    layer->thumbnailDirty = true;
    markLayerChanged(layer);
    setCachedComposite(nullptr);
    getPaintOps();
}

void LayerStack::selectLayerPixels(LayerHandle handle) {
    Layer* layer = editableLayer(*this, handle);
    if (!layer || !layer->isMask || !layer->colorImage)
        return;
    ImageBox box;
    if (layer->getBounds(&box)->isEmpty())
        return;
    resetSelection();
    if (!selectionLayer || !selectionLayer->colorImage)
        return;
    layerimage::copyBoxInto(selectionLayer->colorImage.get(),
                            box.x + layer->getOffsetX() - selectionLayer->getOffsetX(),
                            box.y + layer->getOffsetY() - selectionLayer->getOffsetY(),
                            layer->colorImage.get(), box);
    updatePaintMask();
    if (layerCount > 0)
        rebuildAboveComposite();
}

namespace {

/// What the layer's colour image covers, where it lies, added to the mask
/// (protected) or taken out of it.
void blendLayerIntoSelection(LayerStack& stack, LayerHandle handle, bool add) {
    Layer* layer = editableLayer(stack, handle);
    if (!layer || !layer->colorImage)
        return;
    if (!stack.selectionLayer)
        stack.resetSelection();
    const float x = float(layer->getOffsetX() - stack.selectionLayer->getOffsetX());
    const float y = float(layer->getOffsetY() - stack.selectionLayer->getOffsetY());
    if (add)
        stack.maskUnderImage(layer->colorImage.get(), x, y);
    else
        stack.unmaskUnderImage(layer->colorImage.get(), x, y);
}

} // namespace

void LayerStack::addLayerToSelection(LayerHandle handle) {
    blendLayerIntoSelection(*this, handle, true);
}

void LayerStack::subtractLayerFromSelection(LayerHandle handle) {
    blendLayerIntoSelection(*this, handle, false);
}
