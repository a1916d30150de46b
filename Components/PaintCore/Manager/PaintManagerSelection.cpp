// The paint manager's selection edits: the lasso smoother, the mask cleared,
// filled and combined with boxes, images and layers, its display, and a
// transformed selection written back into the current layer.
#include "Components/PaintCore/Manager/PaintManager.h"

#include "Components/PaintCore/Brushes/LassoSmoother.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Manager/PaintManagerPrivate.h"
#include "Components/PaintCore/Manager/PntUndoOper.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"

namespace {

// Changes a stack's selection mask, keeps undo records of it and brings the display up to date.
// The edits that take boxes, polygons or images pass a small function to editSelection, which
// snapshots the mask before running it and refreshes afterwards. The edits that take a layer
// handle find the stack through that layer and leave the change to the stack, with no record made
// here. Lasso points run apart from this, through a smoother that resetLassoSmoothing must create
// first. commitSelectionTransform changes the current layer's pixels instead of the mask and keeps
// its own record until the redraw is done.
constexpr int32_t kLassoBufferPoints = 17;
// The points smoothed since the last call; valid until the next.
float lassoPoints[kLassoBufferPoints][2];

/// The selection's display follows a change of its mask while it shows.
void showSelectionChange(LayerStack* s) {
    // The thumbnail is marked even while the mask is hidden; only the redraw depends on the mask
    // being shown and on the stack having layers.
    if (s->selectionLayer) {
        s->selectionLayer->thumbnailDirty = true;
        if (s->selectionLayer->maskShown && s->getLayerCount() > 0)
            s->refresh(false, true);
    }
}

} // namespace

void PaintManager::recordSelection(int32_t stackHandle, LayerStack* s) {
    if (!isUndoEnabled())
        return;
    // The record below is handed the selection layer itself, so a stack without one is reset
    // first.
    if (!s->selectionLayer)
        s->resetSelection();
    // The selection is addressed one past the layer count: with 3 layers its position is 4.
    // setSelectionVisible uses the same number.
    recordLayerStroke(stackHandle, s, s->selectionLayer.get(), s->getLayerCount() + 1, true);
}

// Runs the edit once, or not at all when the handle finds no stack. resolveStack takes the handle
// by address, so the record gets the handle as it was left there.
template <class Edit> void PaintManager::editSelection(int32_t stack, Edit edit) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    // The record snapshots the mask as its bounds are: fully shrink-wrapped,
    // so that a mask filled whole is recorded by its data alone.
    if (s->selectionLayer)
        s->selectionLayer->shrinkWrap(false, true);
    // Must come before the edit, or the record would hold the changed mask and undo would restore
    // nothing.
    recordSelection(stack, s);
    edit(s);
    showSelectionChange(s);
}

// Starts a new stroke: points still waiting in the old smoother are dropped. Deleting null is
// harmless, so the first call needs no check.
void PaintManager::resetLassoSmoothing() {
    delete lassoSmoother;
    lassoSmoother = new LassoSmoother(0.9f, 0.921f, 6);
}

// Null means that no smoother exists yet. With a smoother the answer is the shared buffer even
// when count is 0, so callers must go by count.
const float* PaintManager::smoothLassoPoint(float x, float y, int32_t* count) {
    *count = 0;
    if (!lassoSmoother)
        return nullptr;
    const float point[2] = {x, y};
    lassoSmoother->addPoint(point);
    // The room in the buffer is tested before a point is taken, so after 17 points the smoother is
    // not asked for one that could not be stored.
    while (*count < kLassoBufferPoints && lassoSmoother->nextPoint(lassoPoints[*count]))
        ++*count;
    return &lassoPoints[0][0];
}

void PaintManager::setSelectionPolygon(const float* points, int32_t count, int32_t stack) {
    editSelection(stack, [&](LayerStack* s) { s->setSelectionPolygon(points, count); });
}

// False means there was nothing to clear, and then no undo record is made. A handle without a
// stack answers true, as a cleared selection does.
bool PaintManager::clearSelection(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return true;
    Layer* selection = s->selectionLayer.get();
    if (!selection)
        return false;
    // The bounds are tightened to the mask's data before they are measured, so a mask whose pixels
    // are all free counts as empty.
    selection->shrinkWrap(false, true);
    ImageBox bounds;
    selection->getBounds(&bounds);
    if (bounds.nx < 1 || bounds.ny < 1 || bounds.nz < 1)
        return false;
    recordSelection(stack, s);
    s->resetSelection();
    showSelectionChange(s);
    return true;
}

void PaintManager::selectAll(int32_t stack) {
    editSelection(stack, [](LayerStack* s) { s->maskAll(); });
}

void PaintManager::selectAllExceptBox(const ImageBox& box, int32_t stack) {
    editSelection(stack, [&](LayerStack* s) {
        s->maskAll();
        s->fillSelectionBox(box, false);
    });
}

// The reset makes the box replace the old selection; without it the box would be added, as
// addImageToSelection does with its image.
void PaintManager::selectBox(const ImageBox& box, int32_t stack) {
    editSelection(stack, [&](LayerStack* s) {
        s->resetSelection();
        s->fillSelectionBox(box, true);
    });
}

void PaintManager::selectAllExceptImage(ilImage* image, int32_t stack) {
    editSelection(stack, [&](LayerStack* s) {
        s->maskAll();
        s->unmaskUnderImage(image, 0, 0);
    });
}

void PaintManager::selectImage(ilImage* image, int32_t stack) {
    editSelection(stack, [&](LayerStack* s) {
        s->resetSelection();
        s->maskUnderImage(image, 0, 0);
    });
}

void PaintManager::addImageToSelection(ilImage* image, float x, float y, int32_t stack) {
    editSelection(stack, [&](LayerStack* s) { s->maskUnderImage(image, x, y); });
}

void PaintManager::subtractImageFromSelection(ilImage* image, float x, float y, int32_t stack) {
    editSelection(stack, [&](LayerStack* s) { s->unmaskUnderImage(image, x, y); });
}

void PaintManager::setSelectionMaskImage(ilImage* image, float x, float y, int32_t stack) {
    editSelection(stack, [&](LayerStack* s) { s->replaceSelectionMask(image, x, y); });
}

void PaintManager::copySelectionMask(ilImage* destination, int32_t stack) {
    editSelection(stack, [&](LayerStack* s) { s->copySelectionMask(destination); });
}

void PaintManager::selectionToLayer(int32_t layerHandle) {
    if (LayerStack* s = findStackOfLayer(layerHandle))
        s->selectionToLayer(layerHandle);
}

void PaintManager::selectLayerPixels(int32_t layerHandle) {
    if (LayerStack* s = findStackOfLayer(layerHandle)) {
        s->selectLayerPixels(layerHandle);
        showSelectionChange(s);
    }
}

void PaintManager::addLayerToSelection(int32_t layerHandle) {
    if (LayerStack* s = findStackOfLayer(layerHandle)) {
        s->addLayerToSelection(layerHandle);
        showSelectionChange(s);
    }
}

void PaintManager::subtractLayerFromSelection(int32_t layerHandle) {
    if (LayerStack* s = findStackOfLayer(layerHandle)) {
        s->subtractLayerFromSelection(layerHandle);
        showSelectionChange(s);
    }
}

void PaintManager::setSelectionDisplayOpacity(float opacity, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setSelectionOpacity(opacity);
}

void PaintManager::setSelectionVisible(int32_t stack, bool visible) {
    if (LayerStack* s = resolveStack(&stack))
        s->setLayerMaskShown(visible, s->getLayerCount() + 1);
}

void PaintManager::getSelectionOffset(int32_t* x, int32_t* y, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->getSelectionOffset(x, y);
}

ilImage* PaintManager::getSelectionMaskImage(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->getSelectionMaskImage() : nullptr;
}

int32_t PaintManager::commitSelectionTransform(ilImage* image) {
    LayerStack* s = currentStack;
    if (!s)
        return 0;
    Layer* layer = s->currentLayer;
    // Taken before the pixels are copied, so that it holds the layer as it was. It waits in
    // pendingUndo until the redraw is over.
    if (layer && isUndoEnabled())
        pendingUndo =
            recordLayerStroke(currentHandle, s, layer, s->getCurrentLayerIndex(), false);
    // Without an image the box is empty: nothing is copied, but the redraw and afterEdit still
    // run.
    ImageBox box = image ? imageDataBounds(image) : ImageBox(0, 0, 0, 0, 0, 1);
    if (layer && layer->colorImage && !box.isEmpty())
        (void)layer->colorImage->copyRegionFrom(box.x, box.y, 0, box.nx, box.ny, 1, image, box.x,
                                                box.y, 0, nullptr, true);
    if (layer) {
        // The box moves from the layer's coordinates to the stack's: data at x 10 in a layer
        // offset by 5 is redrawn at x 15.
        box.x += layer->getOffsetX();
        box.y += layer->getOffsetY();
        s->markLayerChanged(layer);
    }
    s->addDirtyRegion(box);
    redrawCurrentStack();
    if (pendingUndo) {
        appendUndoRecord(pendingUndo);
        pendingUndo->unref();
        pendingUndo = nullptr;
    }
    afterEdit();
    return 0;
}
