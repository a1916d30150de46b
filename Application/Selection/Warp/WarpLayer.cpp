#include "Application/Selection/Warp/WarpLayer.h"

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

LayerStack* warpCurrentStack() {
    int32_t handle = PaintManager::kCurrent;
    return thePaintManager().resolveStack(&handle);
}

ImageBox smartBounds(ilSmartImage* image) {
    ImageBox box(0, 0, 0, 0, 0, 1);
    (void)image->getBounds(&box);
    return box;
}

} // namespace

Layer* warpCurrentLayer() {
    LayerStack* stack = warpCurrentStack();
    return stack ? stack->currentLayer : nullptr;
}

ImageBox layerStackBounds(Layer* layer) {
    ImageBox box(0, 0, 0, 0, 0, 1);
    (void)layer->getBounds(&box, 1);
    box.x += layer->getOffsetX();
    box.y += layer->getOffsetY();
    return box;
}

bool warpCurrentLayerBounds(ImageBox& out) {
    Layer* layer = warpCurrentLayer();
    if (!layer)
        return false;
    layer->normalizeOrigin();
    if (ilSmartImage* color = ilSmartImage::asSmartImage(layer->colorImage.get()))
        (void)smartBounds(color);
    out = layerStackBounds(layer);
    return true;
}

ilImage* writeToCurrentLayer(ilImage* image, const ImageBox& box, const ImageBox& clearBox) {
    Layer* layer = warpCurrentLayer();
    if (!image || !layer)
        return nullptr;
    ilSmartImage* color = ilSmartImage::asSmartImage(layer->colorImage.get());
    if (!color)
        return nullptr;
    const ImageBox bounds = smartBounds(color);
    if (bounds.nx <= 0 || bounds.ny <= 0)
        return nullptr;
    const PixelValue fill = color->getFillValue();
    (void)color->fillRegion(clearBox.x, clearBox.y, 0, clearBox.nx, clearBox.ny, 1, fill.samples,
                            nullptr, nullptr);
    (void)color->copyRegionFrom(box.x, box.y, 0, box.nx, box.ny, 1, image, box.x, box.y, 0, nullptr,
                                true);
    PaintManager& paint = thePaintManager();
    paint.addDirtyRegion(box, PaintManager::kCurrent);
    paint.addDirtyRegion(clearBox, PaintManager::kCurrent);
    paint.redrawCurrentStack();
    return color;
}

bool replaceCurrentLayerImage(ilImage* image, const ImageBox& box, const ImageBox& clearBox) {
    LayerStack* stack = warpCurrentStack();
    Layer* layer = stack ? stack->currentLayer : nullptr;
    if (!layer || !image)
        return false;
    image->validate();
    const PixelValue fill = image->fillValue;
    const ilImageRef fresh(new ilSmartImage(fill));
    (void)fresh->fillRegion(clearBox.x, clearBox.y, 0, clearBox.nx, clearBox.ny, 1, fill.samples,
                            nullptr, nullptr);
    (void)fresh->copyRegionFrom(box.x, box.y, 0, box.nx, box.ny, 1, image, box.x, box.y, 0, nullptr,
                                true);
    float x = 0, y = 0;
    layer->getOffset(&x, &y);
    layer->setColorImage(fresh.get());
    (void)stack->getPaintOps();
    if (stack->layerOps && stack->layerOps->getTarget() != fresh.get())
        stack->layerOps->setTarget(fresh.get(), true, true);
    layer->setOffset(x, y);
    PaintManager& paint = thePaintManager();
    paint.addDirtyRegion(box, PaintManager::kCurrent);
    paint.addDirtyRegion(clearBox, PaintManager::kCurrent);
    paint.redrawCurrentStack();
    paint.afterEdit();
    stack->markLayerChanged(layer);
    return true;
}
