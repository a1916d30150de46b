/*
 * Reads the bounds of the current layer and puts a finished picture into it in one of two ways.
 * writeToCurrentLayer changes the pixels of the existing colour image in place, while
 * replaceCurrentLayerImage builds a fresh image and swaps it in. Both take a box to copy, read and
 * written at the same coordinates, and a clear box whose remainder ends up as fill; both then mark
 * the two boxes dirty and redraw the stack.
 */
#include "Application/Selection/Warp/WarpLayer.h"

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <algorithm>
#include <vector>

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

// The parts of `outer` that `inner` does not cover: at most four boxes
// (the bands above and below the overlap, then its left and right).
std::vector<ImageBox> boxOutside(const ImageBox& outer, const ImageBox& inner) {
    std::vector<ImageBox> parts;
    if (outer.nx <= 0 || outer.ny <= 0)
        return parts;
    const int32_t ox1 = outer.x + outer.nx, oy1 = outer.y + outer.ny;
    const int32_t ix0 = std::max(outer.x, inner.x), iy0 = std::max(outer.y, inner.y);
    const int32_t ix1 = std::min(ox1, inner.x + inner.nx), iy1 = std::min(oy1, inner.y + inner.ny);
    // An empty inner box or one that misses outer leaves outer whole; the bands below rely on a
    // real overlap.
    if (inner.nx <= 0 || inner.ny <= 0 || ix0 >= ix1 || iy0 >= iy1) {
        parts.push_back(outer);
        return parts;
    }
    auto add = [&parts](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        if (x1 > x0 && y1 > y0)
            parts.emplace_back(x0, y0, 0, x1 - x0, y1 - y0, 1);
    };
    // For outer at (0, 0) sized 10 x 10 and inner at (2, 3) sized 4 x 4, the parts are 10 x 3 at
    // (0, 0), 10 x 3 at (0, 7), 2 x 4 at (0, 3) and 4 x 4 at (6, 3). They never overlap, and add
    // drops those without area.
    add(outer.x, outer.y, ox1, iy0);
    add(outer.x, iy1, ox1, oy1);
    add(outer.x, iy0, ix0, iy1);
    add(ix1, iy0, ox1, iy1);
    return parts;
}

} // namespace

Layer* warpCurrentLayer() {
    LayerStack* stack = warpCurrentStack();
    return stack ? stack->currentLayer : nullptr;
}

ImageBox layerStackBounds(Layer* layer) {
    ImageBox box(0, 0, 0, 0, 0, 1);
    (void)layer->getBounds(&box, 1);
    // Adding the layer's offset turns its own bounds into stack coordinates.
    box.x += layer->getOffsetX();
    box.y += layer->getOffsetY();
    return box;
}

bool warpCurrentLayerBounds(ImageBox& out) {
    Layer* layer = warpCurrentLayer();
    if (!layer)
        return false;
    layer->normalizeOrigin();
    // The layer's bounds are those of its pages (128 pixels a side) until
    // its data bounds are brought up to date: a 400 x 300 picture would
    // warp as 512 x 384.
    layer->shrinkWrap(false, false);
    out = layerStackBounds(layer);
    return true;
}

// Returns the layer's own colour image, not the picture passed in. Null means nothing was written:
// no picture, no layer, a colour image that is not a smart image, or one with empty bounds.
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
    // The copy below overwrites its whole box: only the rest of the clear
    // box needs the fill (a preview would otherwise clear and rewrite the
    // whole layer at every drag event).
    for (const ImageBox& part : boxOutside(clearBox, box))
        (void)color->fillRegion(part.x, part.y, 0, part.nx, part.ny, 1, fill.samples, nullptr,
                                nullptr);
    (void)color->copyRegionFrom(box.x, box.y, 0, box.nx, box.ny, 1, image, box.x, box.y, 0, nullptr,
                                true);
    PaintManager& paint = thePaintManager();
    // Both boxes are marked because the clear box may reach beyond the copied one, and the cleared
    // pixels there need repainting too.
    paint.addDirtyRegion(box, PaintManager::kCurrent);
    paint.addDirtyRegion(clearBox, PaintManager::kCurrent);
    paint.redrawCurrentStack();
    return color;
}

// Pixels of the old colour image are not carried over: the new one holds the picture inside box
// and the fill in the rest of clearBox.
bool replaceCurrentLayerImage(ilImage* image, const ImageBox& box, const ImageBox& clearBox) {
    LayerStack* stack = warpCurrentStack();
    Layer* layer = stack ? stack->currentLayer : nullptr;
    if (!layer || !image)
        return false;
    image->validate();
    // The fill comes from the incoming picture, unlike writeToCurrentLayer, which takes it from
    // the layer's image. The whole clear box is filled first and the copy follows; the other order
    // would wipe the picture wherever the boxes overlap.
    const PixelValue fill = image->fillValue;
    const ilImageRef fresh(new ilSmartImage(fill));
    (void)fresh->fillRegion(clearBox.x, clearBox.y, 0, clearBox.nx, clearBox.ny, 1, fill.samples,
                            nullptr, nullptr);
    (void)fresh->copyRegionFrom(box.x, box.y, 0, box.nx, box.ny, 1, image, box.x, box.y, 0, nullptr,
                                true);
    // Read before the swap and set again after it, so the layer keeps its place whatever
    // setColorImage does to the offset.
    float x = 0, y = 0;
    layer->getOffset(&x, &y);
    layer->setColorImage(fresh.get());
    (void)stack->getPaintOps();
    // Paint operations still aimed at the replaced image would miss the layer's new one, so they
    // are retargeted unless they already point at it.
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
