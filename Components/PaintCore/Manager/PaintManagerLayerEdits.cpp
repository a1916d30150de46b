// The paint manager's layer edits: adding, deleting, duplicating, merging,
// selecting, clearing, filling, flipping and moving layers, and proxy
// mode, each in its frame of records, paint modes and the edit's tail.
#include "Components/PaintCore/Manager/PaintManager.h"

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Manager/PaintManagerPrivate.h"
#include "Components/PaintCore/Manager/PntUndoCombo.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

namespace {

// Carries out edits on whole layers by a common pattern: resolve the stack from its handle, open a
// ModeBracket, take an undo record, let the LayerStack do the work, then run afterEdit once the
// bracket has closed. Taking a stack record can put another LayerStack in the slot, so the edits
// that take one fetch the stack pointer again before they go on. Several edits also end a running
// proxy on the current stack before they record or change anything. The merges add a guard that
// hides the selection overlay while they run. The free functions at the end forward to the one
// manager that thePaintManager() returns.
constexpr uint32_t kTextLayerFlags = 0xA5;

/// The selection overlay is hidden while layers merge and shown again on
/// the selection layer found by its handle in the stack the slot holds
/// afterwards.
class SelectionOverlayOff {
public:
    // Hides the overlay only if it is showing, and remembers the selection layer's handle as the
    // sign that it must be shown again. The layer pointer is not kept, because the merge's undo
    // record can replace the whole stack before the destructor runs.
    SelectionOverlayOff(PaintManager& manager, int32_t stackHandle, LayerStack* s)
        : manager_(manager), stackHandle_(stackHandle) {
        Layer* selection = s->selectionLayer.get();
        if (selection && selection->maskShown) {
            handle_ = selection->handle;
            selection->maskShown = false;
        }
    }
    // Looks the stack up again by handle rather than using the one seen at construction. The
    // overlay comes back only if the selection layer there still has the remembered handle. Its
    // position is one past the counted layers, so with 3 layers it is addressed as 4.
    ~SelectionOverlayOff() {
        if (handle_ == -1)
            return;
        int32_t h = stackHandle_;
        LayerStack* s = manager_.resolveStack(&h);
        if (s && s->selectionLayer && s->selectionLayer->handle == handle_)
            s->setLayerMaskShown(true, s->getLayerCount() + 1);
    }
    SelectionOverlayOff(const SelectionOverlayOff&) = delete;
    SelectionOverlayOff& operator=(const SelectionOverlayOff&) = delete;

private:
    PaintManager& manager_;
    int32_t stackHandle_;
    // Stays -1 when there was no selection layer or its overlay was already hidden; the destructor
    // then does nothing.
    int32_t handle_ = -1;
};

} // namespace

// ---------------------------------------------------------------------------
// Records

PntUndoOper* PaintManager::recordMerge(int32_t stackHandle, LayerStack* s, Layer* target) {
    // With undo off the merge goes on without a record. Both callers pass the result to
    // appendAndRelease, which accepts null.
    if (!isUndoEnabled())
        return nullptr;
    // The stack as it was is kept first, and the lower layer's record is
    // taken on the copy that now stands in the slot, which the merge paints
    // into. The other way round the kept stack's lower layer would show the
    // merged picture: undo only came right because the layer's record
    // restored it afterwards, and the merged picture, kept by the stack too,
    // outlived its own record.
    const int32_t position = s->positionOf(target);
    // The target's position has to be read before this call, since afterwards the target pointer
    // belongs to the kept stack and no longer to the one in the slot.
    PntUndoOper* stackRecord = recordLayerStackUndo(stackHandle, false);
    int32_t handle = stackHandle;
    LayerStack* live = resolveStack(&handle);
    // The copy's lower layer is found by position, as the two stacks have the same order at this
    // moment. If it is not found, the combo is built with the stack record alone.
    Layer* liveTarget = live ? live->findLayer(position) : nullptr;
    PntUndoOper* layerRecord =
        liveTarget ? recordLayerStroke(stackHandle, live, liveTarget, position, false) : nullptr;
    // The combo is returned with one reference taken for the caller, who gives it up through
    // appendAndRelease. The layer record's own reference is dropped here once the combo has been
    // built with it.
    auto* combo = new PntUndoCombo(stackRecord, layerRecord);
    combo->ref();
    if (layerRecord)
        layerRecord->unref();
    return combo;
}

// Records the whole stack when undo is on, then resolves the handle again. Callers must go on with
// the returned pointer and find their layers anew in it, because a pointer from before the call
// may refer to the stack kept for undo.
LayerStack* PaintManager::recordStack(int32_t* stack) {
    if (isUndoEnabled())
        recordLayerStackUndo(*stack, true);
    return resolveStack(stack);
}

// Hands the record to the undo list and drops the caller's reference, so the caller must not touch
// the record afterwards. Null is accepted, which lets callers skip a check of their own when undo
// is off.
void PaintManager::appendAndRelease(PntUndoOper* record) {
    if (!record)
        return;
    appendUndoRecord(record);
    record->unref();
}

// ---------------------------------------------------------------------------
// Adding and removing layers

int32_t PaintManager::addLayer(const AddLayerRecord& record) {
    int32_t stack = record.stack;
    LayerStack* s = resolveStack(&stack);
    int32_t position = -1;
    if (s) {
        // The bracket lives inside this block so that it closes before afterEdit runs below.
        ModeBracket bracket(*this);
        if (record.recordUndo)
            s = recordStack(&stack);
        position = s->addLayer(record.image, record.secondImage, record.mask, record.stencil, 0,
                               record.shape, 0, record.insertPosition, record.rebuild, 0, 0,
                               record.classifyPages);
        // The layer is added first and then moved to its offset, with the position just returned
        // naming it. An offset of 0, 0 needs no move, and a position of -1 means that no layer was
        // added.
        if (position != -1 && (record.x != 0 || record.y != 0)) {
            LayerTransformInt move;
            move.x = record.x;
            move.y = record.y;
            move.position = position;
            move.redraw = true;
            move.freePlacement = true;
            s->moveLayerInt(move);
        }
    }
    // This runs even if the stack was not found or no layer was added; only the returned handle
    // tells the caller of the failure.
    afterEdit();
    return s && position != -1 ? s->getLayerHandle(position) : kNone;
}

int32_t PaintManager::createTextLayer(LayerTextObj* text, int32_t x, int32_t y) {
    // The layer starts from a tiny byte image, and the text object is attached once the layer
    // exists. The reference keeps the image alive while addLayer uses the bare pointer in the
    // record.
    ilImageRef image(
        new ilMemoryImg(ilSize(1, 1, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    AddLayerRecord record;
    record.image = image.get();
    record.option3 = true;
    const int32_t handle = addLayer(record);
    // From here on the new layer is reached as the current layer of the current stack, not through
    // its handle, so the code relies on the addition having made it current.
    LayerStack* s = currentStack;
    if (handle == kNone || !s || !s->currentLayer)
        return handle;
    if (x != 0 || y != 0) {
        LayerTransformInt move;
        move.x = x;
        move.y = y;
        move.position = kCurrent;
        move.freePlacement = true;
        moveLayerInt(move, kCurrent);
    }
    Layer* layer = s->currentLayer;
    // The whole flag word is replaced, not combined with the bits the layer already had.
    layer->flags = kTextLayerFlags;
    layer->setTextObject(text);
    layer->marked = false;
    return handle;
}

// The record's images are left at their defaults, and only the stack and the mask choice are
// filled in. The result is true if addLayer gave back a handle.
bool PaintManager::addEmptyLayer(int32_t stack, bool mask) {
    AddLayerRecord record;
    record.stack = stack;
    record.mask = mask;
    return addLayer(record) != kNone;
}

void PaintManager::deleteCurrentLayer(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    ModeBracket bracket(*this);
    // The count is taken before any stack record, so this path leaves recording to
    // clearCurrentLayer, which takes a record of the layer alone, opens a bracket of its own and
    // runs afterEdit.
    if (s->getLayerCount() == 1) {
        // The only layer is cleared, not deleted.
        clearCurrentLayer(stack);
        return;
    }
    s = recordStack(&stack);
    // The current layer is read from the stack that recordStack returned, since a layer pointer
    // taken earlier could belong to the stack kept for undo.
    if (s->currentLayer)
        s->deleteLayer(s->currentLayer->handle, true);
}

// The unnamed flag has no effect. The proxy is ended before the stack is resolved and recorded, so
// the record and the duplicate are taken from a stack that has left proxy mode.
void PaintManager::duplicateCurrentLayer(bool, int32_t stack) {
    managerpriv::endStackProxy(currentStack);
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    {
        ModeBracket bracket(*this);
        s = recordStack(&stack);
        s->duplicateCurrentLayer();
    }
    afterEdit();
}

// Turns blur and sharpen mode off before the layers go, and sets the stack's origin back to 0, 0
// so that layers added later start from an unshifted stack. No undo record is taken in this
// method.
void PaintManager::removeAllLayers(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    setBlurMode(false, true);
    setSharpenMode(false, true);
    s->removeAllLayers();
    s->originX = 0;
    s->originY = 0;
    afterEdit();
}

void PaintManager::removeMaskLayers(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    ModeBracket bracket(*this);
    s = recordStack(&stack);
    s->removeMaskLayers();
}

void PaintManager::moveCurrentLayer(int32_t position) {
    if (!currentStack)
        return;
    if (isUndoEnabled())
        recordLayerStackUndo(currentHandle, true);
    // The member is read and tested again because the record above may have changed which stack
    // stands in the current slot.
    if (currentStack)
        currentStack->moveCurrentLayer(position);
}

// ---------------------------------------------------------------------------
// Merges

void PaintManager::mergeAllLayers(int32_t stack) {
    mergeStack(stack, false);
}

void PaintManager::mergeVisibleLayers(int32_t stack) {
    mergeStack(stack, true);
}

// Both merges share this path; the flag picks the target layer and is passed on to the stack's
// merge.
void PaintManager::mergeStack(int32_t stack, bool visibleOnly) {
    LayerStack* s = resolveStack(&stack);
    managerpriv::endStackProxy(currentStack);
    if (!s)
        return;
    {
        // Declared before the bracket, so it is destroyed after it: the paint modes are restored
        // first, then the overlay is shown again, and afterEdit follows once both are done.
        SelectionOverlayOff overlay(*this, stack, s);
        ModeBracket bracket(*this);
        // All: the bottom layer; visible only: the lowest visible paint
        // layer.
        Layer* target = s->bottomLayer;
        // Climbs from the bottom until a layer is both visible and a paint layer. If layer 1 is
        // hidden and layer 2 is a visible paint layer, the target is layer 2. If none qualifies,
        // the target ends as null and nothing is recorded or merged. When all layers are merged
        // the loop does not run.
        while (visibleOnly && target && !(target->visible && target->isPaintLayer()))
            target = target->above;
        if (target) {
            appendAndRelease(recordMerge(stack, s, target));
            // The record has put a copy in the slot, and the merge must work on that copy. Merging
            // through the old pointer would change the stack kept for undo.
            s = resolveStack(&stack);
            s->mergeLayers(visibleOnly);
        }
    }
    afterEdit();
}

void PaintManager::mergeLayerDown(int32_t layerHandle) {
    int32_t position = -1, stack = kNone;
    // Turns the handle into a position and the stack that holds it. kCurrent is accepted too and
    // gives the current layer of the current stack.
    locateLayer(layerHandle, &position, &stack);
    managerpriv::endStackProxy(currentStack);
    LayerStack* s = resolveStack(&stack);
    if (!s || !s->findLayer(position))
        return;
    {
        SelectionOverlayOff overlay(*this, stack, s);
        ModeBracket bracket(*this);
        // Reads the layer's real handle, because the one passed in may have been kCurrent, which
        // would mean something else if the current layer changed.
        const int32_t upper = s->findLayer(position)->handle;
        if (s->getCurrentLayerIndex() != position)
            setCurrentLayer(position, stack, true, false);
        int32_t lower = kNone;
        findLayerBelow(upper, &lower);
        // With no layer below, lower stays kNone, so nothing is recorded or merged, though the
        // layer has by then been made current.
        if (Layer* target = lower != kNone ? s->findLayerByHandle(lower) : nullptr) {
            PntUndoOper* record = recordMerge(stack, s, target);
            s = resolveStack(&stack);
            // Both layers are named by handle, because layer pointers found before the record
            // belong to the earlier stack.
            s->mergeLayerDown(upper, lower, 0);
            appendAndRelease(record);
        }
    }
    afterEdit();
}

// ---------------------------------------------------------------------------
// The current layer

int32_t PaintManager::setCurrentLayer(int32_t position, int32_t stack, bool redraw, bool force) {
    // The result is 0 whether or not the stack was found, so it tells the caller nothing about
    // success.
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return 0;
    ModeBracket bracket(*this);
    s->setCurrentLayer(position, redraw, force);
    return 0;
}

// Asks for the next position up and then reports whichever layer is current. With layer 2 current
// it asks for 3. If the stack does not make the move, the handle returned is that of the layer
// that stayed current.
int32_t PaintManager::selectLayerAbove() {
    if (!currentStack)
        return kNone;
    setCurrentLayer(currentStack->getCurrentLayerIndex() + 1, kCurrent, true, false);
    return currentStack->currentLayer ? currentStack->currentLayer->handle : kNone;
}

// The mirror of selectLayerAbove: from layer 1 it asks for position 0 and leaves it to the stack
// what comes of that. The answer is again read back from the current layer.
int32_t PaintManager::selectLayerBelow() {
    if (!currentStack)
        return kNone;
    setCurrentLayer(currentStack->getCurrentLayerIndex() - 1, kCurrent, true, false);
    return currentStack->currentLayer ? currentStack->currentLayer->handle : kNone;
}

bool PaintManager::selectLayerAtPoint(int32_t x, int32_t y, bool skipShapes, float threshold,
                                      int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return false;
    const int32_t position = s->selectLayerAtPoint(x, y, skipShapes, threshold);
    // A hit on a hidden layer counts as a miss, and the current layer stays as it was.
    if (position == -1 || !s->isLayerVisible(position))
        return false;
    setCurrentLayer(position, stack, true, false);
    return true;
}

// ---------------------------------------------------------------------------
// Clearing, filling and flipping

void PaintManager::clearCurrentLayer(int32_t stack) {
    managerpriv::endStackProxy(currentStack);
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    {
        ModeBracket bracket(*this);
        // The record must come before the clearing, as it has to hold the layer's pixels from
        // before the edit.
        recordCurrentLayer(stack, s);
        s->clearCurrentLayer();
    }
    afterEdit();
}

void PaintManager::eraseCurrentLayer(int32_t stack) {
    managerpriv::endStackProxy(currentStack);
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    ModeBracket bracket(*this);
    s->eraseCurrentLayer();
}

void PaintManager::clearLayerBelow(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    const int32_t position = s->getCurrentLayerIndex();
    // Positions start at 1, so a current layer at 1 has nothing beneath it. With the current layer
    // at 3, the record below is taken for layer 2.
    if (position <= 1)
        return;
    ModeBracket bracket(*this);
    recordLayerStroke(stack, s, s->findLayer(position - 1), position - 1, true);
    s->clearLayerBelow();
}

int32_t PaintManager::fillCurrentLayer(const ktColor& color, float opacity, int32_t mode,
                                       int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return 0;
    // Limits a component to 0 through 1, so 1.2 becomes 1 and -0.1 becomes 0. A NaN fails both
    // comparisons and comes back unchanged.
    auto clamp = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    // The components are clamped before the conversion, so out-of-range input cannot scale the
    // others. The three colour values are clamped once more afterwards, while alpha is taken as
    // the conversion returns it.
    const ktColor c = premultipliedFillColor(
        ktColor(clamp(color.red), clamp(color.green), clamp(color.blue), clamp(color.alpha)));
    // The layers hold blue, green, red, alpha.
    const float pixel[4] = {clamp(c.blue), clamp(c.green), clamp(c.red), c.alpha};
    {
        ModeBracket bracket(*this);
        recordCurrentLayer(stack, s);
        s->fillCurrentLayer(pixel, opacity, mode);
    }
    afterEdit();
    return 0;
}

namespace {

/// The stack holding the layer and that layer, for the edits addressed by
/// layer handle.
LayerStack* stackAndLayer(PaintManager& manager, int32_t layerHandle, Layer** layer) {
    // Gives null if either the stack or the layer is missing, so callers need to test only the
    // returned stack. The layer pointer is set in both cases.
    LayerStack* s = manager.findStackOfLayer(layerHandle);
    *layer = s ? s->findLayerByHandle(layerHandle) : nullptr;
    return *layer ? s : nullptr;
}

} // namespace

void PaintManager::clearLayerRect(const ImageBox& box, int32_t layerHandle, bool recordUndo) {
    managerpriv::endStackProxy(currentStack);
    Layer* layer = nullptr;
    LayerStack* s = stackAndLayer(*this, layerHandle, &layer);
    if (!s)
        return;
    {
        ModeBracket bracket(*this);
        // A caller can switch the record off. The stack's handle is worked out from the stack
        // itself, since only a layer handle was passed in.
        if (recordUndo)
            recordLayerStroke(stackHandleOf(s), s, layer, s->positionOf(layer), true);
        s->clearLayerRect(box, layerHandle);
    }
    afterEdit();
}

// Works like clearLayerRect, but takes its record without asking the caller and passes on the
// stack's result. A result of 0 may also mean that the layer was not found.
int32_t PaintManager::clearLayerBox(const ImageBox& box, int32_t layerHandle) {
    managerpriv::endStackProxy(currentStack);
    Layer* layer = nullptr;
    LayerStack* s = stackAndLayer(*this, layerHandle, &layer);
    if (!s)
        return 0;
    int32_t result = 0;
    {
        ModeBracket bracket(*this);
        recordLayerStroke(stackHandleOf(s), s, layer, s->positionOf(layer), true);
        result = s->clearLayerBox(box, layerHandle);
    }
    afterEdit();
    return result;
}

void PaintManager::clearLayerInSelection(int32_t layerHandle) {
    managerpriv::endStackProxy(currentStack);
    Layer* layer = nullptr;
    LayerStack* s = stackAndLayer(*this, layerHandle, &layer);
    if (!s)
        return;
    {
        ModeBracket bracket(*this);
        recordLayerStroke(stackHandleOf(s), s, layer, s->positionOf(layer), true);
        s->clearLayerInSelection(layerHandle);
    }
    afterEdit();
}

void PaintManager::flipLayer(bool horizontal, bool vertical, bool withOffset, int32_t layerHandle) {
    Layer* layer = nullptr;
    LayerStack* s = stackAndLayer(*this, layerHandle, &layer);
    // With neither axis chosen there is nothing to flip, so the method leaves before an empty step
    // gets into the undo list.
    if ((!horizontal && !vertical) || !s)
        return;
    int32_t stack = stackHandleOf(s);
    recordLayerStroke(stack, s, layer, s->positionOf(layer), true);
    // Resolved again after the record, in case the slot now holds another stack; the flip then
    // finds its layer by handle.
    s = resolveStack(&stack);
    if (!s)
        return;
    if (withOffset && currentStack && currentStack->currentLayer)
        currentStack->markLayerChanged(currentStack->currentLayer);
    s->flipLayer(horizontal, vertical, layerHandle);
    afterEdit();
}

void PaintManager::flipCanvas(bool horizontal, bool vertical, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if ((!horizontal && !vertical) || !s)
        return;
    s = recordStack(&stack);
    // The proxy is ended on the stack returned by recordStack, before any layer is touched, so
    // that the flip works on the layers' own pixels.
    s->endRunningProxy();
    // Positions run from 1 up to and including the count. The selection layer sits one past the
    // count, so this loop does not reach it.
    for (int32_t i = 1; i <= s->getLayerCount(); ++i) {
        Layer* layer = s->findLayer(i);
        if (!layer)
            continue;
        s->markLayerChanged(layer);
        // The images are detached before the flip writes to them, and the position is mirrored
        // after it, so picture and placement turn over together.
        managerpriv::detachLayerImages(layer);
        layer->flip(horizontal, vertical);
        s->mirrorLayerPosition(layer, horizontal, vertical);
    }
    afterEdit();
    s->refresh(true, true);
}

int32_t PaintManager::setLayerImage(ilImage* image, int32_t layerHandle) {
    LayerStack* s = findStackOfLayer(layerHandle);
    if (!s)
        return 0;
    s->setLayerImage(image, layerHandle);
    afterEdit();
    return 0;
}

// ---------------------------------------------------------------------------
// Moves, transforms and proxy mode

void PaintManager::moveLayer(const LayerTransform& transform, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    s->getPaintOps();
    s->moveLayer(transform);
    // While the current stack is in proxy mode the edit's tail is left out, so a run of moves
    // during a drag does not pay for it each time. The test looks at the current stack, even if
    // another one was moved.
    if (!(currentStack && currentStack->isInProxy()))
        afterEdit();
}

void PaintManager::moveLayerInt(const LayerTransformInt& transform, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    s->moveLayerInt(transform);
    if (!(currentStack && currentStack->isInProxy()))
        afterEdit();
}

void PaintManager::enterProxy(ProxyOptions* options, int32_t count, const int32_t* positions,
                              int32_t stack) {
    // An exit still pending from before is cancelled first, even if the stack is then not found.
    proxyExitPending = false;
    if (LayerStack* s = resolveStack(&stack))
        s->enterProxy(options, count, positions);
}

int32_t PaintManager::exitProxy(int32_t stack) {
    // The pending mark is cleared before the proxy ends, as this call does the work the mark was
    // waiting for.
    proxyExitPending = false;
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return 0;
    s->getPaintOps();
    s->endRunningProxy();
    return 0;
}

bool PaintManager::isInProxy(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s && s->isInProxy();
}

void PaintManager::rebindProxy(int32_t stack) {
    if (LayerStack* s = resolveStack(&stack)) {
        s->getPaintOps();
        s->rebindProxy();
        s->getPaintOps();
    }
}

void PaintManager::releaseProxyImages(int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->releaseProxyImages();
}

void PaintManager::holdProxyComposite(int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->holdProxyComposite();
}

void PaintManager::releaseProxyComposite(int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->releaseProxyComposite();
}

bool PaintManager::isProxyCompositeHeld(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s && s->isProxyCompositeHeld();
}

int32_t PaintManager::applyLayerTransform(const CanvasTransform& transform, int32_t count,
                                          const int32_t* positions, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return 0;
    s->getPaintOps();
    // The two ways of calling differ in effect: without a list the transform is only previewed,
    // while the listed layers below are really transformed.
    if (!positions || count <= 0) {
        // Without a list the transform is shown on the layers in proxy mode,
        // resampled afresh from their kept pixels; outside proxy mode there
        // is nothing to show it on.
        if (s->isInProxy())
            s->previewTransformList(&transform, 0, 0);
        return 0;
    }
    for (int32_t i = 0; positions && i < count; ++i) {
        Layer* layer = s->findLayer(positions[i]);
        if (!layer)
            continue;
        float x = 0, y = 0;
        // The transform is given the layer's present offset, so it has to be read before the
        // transform is applied.
        layer->getOffset(&x, &y);
        layer->applyTransform(transform, x, y);
        s->markLayerChanged(layer);
    }
    // The cached composite still shows the layers before the transform, so it is dropped before
    // the refresh; otherwise the refresh could draw from the old picture.
    s->setCachedComposite(nullptr);
    s->refresh(true, true);
    return 0;
}

int32_t PaintManager::previewLayerTransform(int32_t minifyFilter, int32_t magnifyFilter,
                                            int32_t stack, const CanvasTransform* transform) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return 0;
    s->getPaintOps();
    s->previewTransformList(transform, minifyFilter, magnifyFilter);
    return 0;
}

void PaintManager::commitLayerTransform(const CanvasTransform& transform, int32_t count,
                                        const int32_t* positions, int32_t minifyFilter,
                                        int32_t magnifyFilter, int32_t stack, bool redraw) {
    // The record is taken before the commit changes any pixels and is kept in the member while the
    // commit runs. It covers the current layer of the current stack.
    if (currentStack && currentStack->currentLayer)
        pendingUndo = recordLayerStroke(currentHandle, currentStack, currentStack->currentLayer,
                                        currentStack->getCurrentLayerIndex(), false);
    if (LayerStack* s = resolveStack(&stack))
        s->commitTransformList(&transform, count, positions, minifyFilter, magnifyFilter, redraw);
    // The record joins the undo list only after the commit. The member is then cleared, because
    // appendAndRelease has given up the reference it stood for.
    if (pendingUndo) {
        appendAndRelease(pendingUndo);
        pendingUndo = nullptr;
    }
    if (!(currentStack && currentStack->isInProxy()))
        afterEdit();
}

// ---------------------------------------------------------------------------
// The application's plain entry points

void clearCurrentLayer(int32_t stack) {
    // Like the other functions in this section, it adds nothing of its own, so the rules of the
    // manager's method apply unchanged.
    thePaintManager().clearCurrentLayer(stack);
}

bool addEmptyLayer(int32_t stack, bool mask) {
    return thePaintManager().addEmptyLayer(stack, mask);
}

int32_t selectLayerAbove() {
    return thePaintManager().selectLayerAbove();
}

int32_t selectLayerBelow() {
    return thePaintManager().selectLayerBelow();
}

void duplicateCurrentLayer(int32_t stack) {
    // The first argument has no effect, as the manager's method ignores it.
    thePaintManager().duplicateCurrentLayer(true, stack);
}

void mergeVisibleLayers(int32_t stack) {
    thePaintManager().mergeVisibleLayers(stack);
}

void mergeAllLayers(int32_t stack) {
    thePaintManager().mergeAllLayers(stack);
}

void setCurrentStack(int32_t handle) {
    thePaintManager().setCurrentStack(handle);
}

void deleteCurrentLayer(int32_t stack) {
    thePaintManager().deleteCurrentLayer(stack);
}

void mergeLayerDown(int32_t layerHandle) {
    thePaintManager().mergeLayerDown(layerHandle);
}

void eraseCurrentLayerOfStack(int32_t stack) {
    // Goes through eraseLayer with kCurrent as the layer, not through the manager's
    // eraseCurrentLayer.
    thePaintManager().eraseLayer(PaintManager::kCurrent, stack);
}
