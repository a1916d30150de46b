// Selection edits of the stack: the lasso polygon, boxes and images added
// to the mask, the switches that show the selection and mask layers.
#include "Components/PaintCore/Layers/LayerStack.h"

#include <cmath>
#include <climits>
#include <new>

#include "Components/PaintCore/Brushes/ShapeFillRenderer.h"
#include "Components/PaintCore/Layers/LayerPaintingPrivate.h"
#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"

using namespace layerpaint;

namespace {

// A vertex exactly on a half or quarter pixel would put a sample line of
// the scanline fill along an edge; it moves by 1/255.
constexpr float kVertexNudge = 0.003921569f;

[[maybe_unused]] float nudged(float v) {
    double whole = 0;
    const double fraction = std::fabs(std::modf(double(v), &whole));
    if (fraction == 0.0 || fraction == 0.5 || fraction == 0.25 || fraction == 0.75)
        return v + kVertexNudge;
    return v;
}

} // namespace

void LayerStack::setLayerMaskShown(bool on, LayerPosition position) {
    Layer* layer = findLayer(position);
    if (!layer || layer->maskShown == on)
        return;
    layer->maskShown = on;
    layer->maskShownChanged = 1;
    updatePaintMask();
    if (layer != selectionLayer.get())
        return;
    rebuildAboveComposite();
    addDirtyRegion(canvasBounds);
    setCachedComposite(nullptr);
    redraw();
    clearDirty();
    if (stackHost().layerStackEdited)
        stackHost().layerStackEdited();
}

void LayerStack::fillSelectionBox(const ImageBox& box, bool masked) {
    if (!selectionLayer)
        resetSelection();
    if (!selectionLayer || !selectionLayer->colorImage || box.isEmpty())
        return;
    const ImageBox at = movedBox(box, -selectionLayer->getOffsetX(), -selectionLayer->getOffsetY());
    const uint8_t value = masked ? 255 : 0;
    selectionLayer->colorImage->fillRegion(at.x, at.y, 0, at.nx, at.ny, 1, &value, nullptr,
                                           nullptr);
    if (selectionActive)
        updatePaintMask();
    rebuildAboveComposite();
}

void LayerStack::maskUnderImage(ilImage* image, float x, float y) {
    if (!selectionLayer)
        resetSelection();
    if (!image || !selectionLayer || !selectionLayer->colorImage)
        return;
    ResourceRef<PaintOps> ops(new PaintOps(selectionLayer->colorImage.get(), 1));
    setOver(ops.get());
    const ImageBox box = imageDataBounds(image);
    copyBoxTo(ops.get(), box.x + Pixel::roundHalfAway(x), box.y + Pixel::roundHalfAway(y), image,
              box);
    if (selectionActive)
        updatePaintMask();
    rebuildAboveComposite();
}

void LayerStack::getSelectionMaskState(bool* empty, ImageBox* bounds) const {
    ImageBox box(0, 0, 0, 0, 0, 0);
    if (selectionLayer && selectionLayer->colorImage)
        box = movedBox(imageDataBounds(selectionLayer->colorImage.get()),
                       selectionLayer->getOffsetX(), selectionLayer->getOffsetY());
    if (empty)
        *empty = box.isEmpty();
    if (bounds)
        *bounds = box;
}
