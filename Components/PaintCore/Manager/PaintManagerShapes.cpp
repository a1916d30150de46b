// The paint manager's shape entries: finding shapes by handle, adding,
// deleting and moving them with their undo records, the shape layers made
// and removed on the way, and what shapes ask of the paint manager.
#include <cstring>
#include <utility>
#include <vector>

#include "Components/PaintCore/Brushes/Shape.h"
#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Layers/ShapeLayer.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/PaintManagerPrivate.h"
#include "Components/PaintCore/Manager/PntUndoCombo.h"
#include "Components/PaintCore/Manager/PntUndoShape.h"
#include "Components/PaintCore/Manager/PntUndoShapeArray.h"

namespace {

// Finds shapes by handle across the manager's stack slots and adds, deletes and moves them with
// their undo records. locateShape turns a handle into a slot, a layer position and an index, and
// the edits and the record hooks build on it. addShape chooses or makes a shape layer that suits
// the description's kind, while the delete calls remove a layer once its last shape is gone.
// Recording a stack can put a copy into its slot, so stack pointers are resolved again after such
// a record. The messages here are the refusals addShape reports to the host.
constexpr const char* kCannotWarp = "Cannot warp a shape or mask layer.\n";
constexpr const char* kStencilIntoShape = "Cannot create shape stencil into a shape layer.\n";
constexpr const char* kStencilIntoMask = "Cannot create shape stencil into a shape mask layer.\n";
constexpr const char* kStencilIntoWarp = "Cannot create shape stencil into a warp layer.\n";
constexpr const char* kMaskIntoShape = "Cannot create shape mask into a shape layer.\n";
constexpr const char* kMaskIntoStencil = "Cannot create shape mask into a shape stencil layer.\n";
constexpr const char* kMaskIntoWarp = "Cannot create shape mask into a warp layer.\n";

// The other kinds addShape tells apart are 1 for a mask and 2 for a stencil; every other value
// makes an ordinary paint shape.
constexpr int32_t kWarpKind = 3;

// The manager whose stacks the shape records search.
PaintManager* hookManager = nullptr;

/// A shape layer that holds shapes, or null.
ShapeLayer* shapesOf(Layer* layer) {
    // A shape layer with no shapes also answers null, so LayerClass treats it like a layer of
    // pixels and hasShapes says false.
    ShapeLayer* shapes = asShapeLayer(layer);
    return shapes && shapes->shapeCount() > 0 ? shapes : nullptr;
}

// The bottom shape alone decides for the whole layer. A layer without shapes, or whose bottom
// shape has no parameters, is not a warp layer.
bool isWarpLayer(ShapeLayer* shapes) {
    const Shape* first = shapes ? shapes->bottom() : nullptr;
    return first && first->getParms() && first->getParms()->kind() == kWarpKind;
}

/// What addShape needs to know of the layer it is given.
struct LayerClass {
    // The layer must not be null. At most one flag ends up set; a shape layer that is both mask
    // and stencil, and not a warp, sets none and so matches no case that takes a shape directly.
    explicit LayerClass(Layer* layer) {
        ShapeLayer* shapes = shapesOf(layer);
        const bool shape = shapes != nullptr;
        warp = isWarpLayer(shapes);
        plain = !shape && !layer->isMask;
        plainMask = !shape && layer->isMask;
        paintShape = shape && !layer->isMask && !layer->isStencil && !warp;
        maskShape = shape && layer->isMask && !layer->isStencil && !warp;
        stencilShape = shape && layer->isStencil && !layer->isMask && !warp;
    }
    bool warp = false;
    bool plain = false;
    bool plainMask = false;
    bool paintShape = false;
    bool maskShape = false;
    bool stencilShape = false;
};

/// The record and its combo partner appended, the caller's references
/// dropped.
void appendRecords(PaintManager& manager, PntUndoOper* snapshot, PntUndoOper* record) {
    PntUndoOper* appended = record;
    if (snapshot) {
        // The stack snapshot goes in ahead of the shape record, in the order the two steps
        // happened. The combo holds both from here, so the caller's references can go.
        appended = new PntUndoCombo(snapshot, record);
        appended->ref();
        snapshot->unref();
        record->unref();
    }
    manager.appendUndoRecord(appended);
    // Drops the reference taken on the combo, or the caller's own one on the record when there was
    // no snapshot.
    appended->unref();
}

/// A record built but not appended (a layer-stack record answered with no
/// reference) taken by the caller.
PntUndoOper* held(PntUndoOper* record) {
    if (record)
        record->ref();
    return record;
}

Shape* asShape(Resource* resource) {
    return dynamic_cast<Shape*>(resource);
}

// The shape records' table.
bool hookIsShapeLayer(Layer* layer) {
    return asShapeLayer(layer) != nullptr;
}

// A layer that holds no shapes by type, or a resource that is not a shape, is passed over without
// an effect.
void hookInsertShapeAt(Layer* layer, Resource* shape, int32_t afterPosition) {
    ShapeLayer* shapes = asShapeLayer(layer);
    if (shapes && asShape(shape))
        shapes->insertShapeAt(asShape(shape), afterPosition);
}

void hookRemoveShape(Layer* layer, Resource* shape) {
    if (ShapeLayer* shapes = asShapeLayer(layer))
        shapes->removeShape(asShape(shape));
}

// Finding the layer's handle in a stack is not enough: a copied stack may hold another layer
// object under the same handle. Only a stack that shows this very object is marked.
void hookMarkShapeLayerChanged(Layer* layer) {
    ShapeLayer* shapes = asShapeLayer(layer);
    if (!shapes)
        return;
    shapes->refresh(true, true);
    // The stack that shows the layer drops what it composited of it.
    if (LayerStack* stack = hookManager ? hookManager->findStackOfLayer(layer->handle) : nullptr)
        if (stack->findLayerByHandle(layer->handle) == layer)
            stack->markLayerChanged(layer);
}

void hookLocateShape(int32_t shapeHandle, int32_t* shapePosition, int32_t* layerPosition,
                     int32_t* stackHandle) {
    // Without a manager the answer matches a failed locateShape: index -1 and the last slot, so
    // callers must test the index before using the slot.
    if (hookManager) {
        hookManager->locateShape(shapeHandle, shapePosition, layerPosition, stackHandle);
        return;
    }
    *shapePosition = *layerPosition = -1;
    *stackHandle = PaintManager::kSlotCount - 1;
}

Resource* hookGetShapeById(LayerStack* stack, int32_t shapeHandle, int32_t layerPosition) {
    ShapeLayer* shapes = stack ? asShapeLayer(stack->findLayer(layerPosition)) : nullptr;
    return shapes ? shapes->findShapeByHandle(shapeHandle) : nullptr;
}

} // namespace

// One table and one manager serve all shape records, so a later install takes over from an earlier
// one.
void managerpriv::installShapeRecordHooks(PaintManager* manager) {
    hookManager = manager;
    ShapeRecordHooks& hooks = shapeRecordHooks();
    hooks.isShapeLayer = &hookIsShapeLayer;
    hooks.insertShapeAt = &hookInsertShapeAt;
    hooks.removeShape = &hookRemoveShape;
    hooks.markShapeLayerChanged = &hookMarkShapeLayerChanged;
    hooks.locateShape = &hookLocateShape;
    hooks.getShapeById = &hookGetShapeById;
}

void managerpriv::uninstallShapeRecordHooks(PaintManager* manager) {
    // A manager that has been replaced in the table must not empty it for the one that took over.
    if (hookManager != manager)
        return;
    hookManager = nullptr;
    shapeRecordHooks() = ShapeRecordHooks();
}

// ---------------------------------------------------------------------------
// What shapes ask of the paint manager

ImageBox PaintManager::layerCanvasBox(int32_t layerHandle) {
    // This empty box is the answer when the layer or its stack is not found.
    ImageBox box(0, 0, 0, 0, 0, 0);
    int32_t position = -1, stack = kNone;
    locateLayer(layerHandle, &position, &stack);
    LayerStack* s = position == -1 ? nullptr : resolveStack(&stack);
    if (Layer* layer = s ? s->findLayer(position) : nullptr)
        s->canvasBoxInLayer(&box, layer->handle);
    return box;
}

void PaintManager::stackCanvasBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                                     int32_t stackHandle) {
    getCanvasBounds(x, y, width, height, stackHandle);
}

void PaintManager::getWarpGridColor(float color[4]) {
    // The size is taken from the manager's own value, because an array parameter is really a
    // pointer and its sizeof would be the pointer's size.
    std::memcpy(color, warpGridColor, sizeof warpGridColor);
}

// ---------------------------------------------------------------------------
// Lookups

Shape* PaintManager::getLayerShape(int32_t position, int32_t stack) {
    ShapeLayer* shapes = asShapeLayer(layerAt(position, stack));
    return shapes ? shapes->bottom() : nullptr;
}

// Answers the top shape where getLayerShape answers the bottom one; with a single shape both give
// the same.
Shape* PaintManager::getLayerShape2(int32_t position, int32_t stack) {
    ShapeLayer* shapes = asShapeLayer(layerAt(position, stack));
    return shapes ? shapes->top() : nullptr;
}

int32_t PaintManager::getLayerShapeCount(int32_t position, int32_t stack) {
    ShapeLayer* shapes = asShapeLayer(layerAt(position, stack));
    return shapes ? shapes->shapeCount() : 0;
}

bool PaintManager::layerHasShapes(int32_t position, int32_t stack) {
    return getLayerShapeCount(position, stack) != 0;
}

bool PaintManager::isWarpShapeLayer(int32_t position, int32_t stack) {
    return isWarpLayer(asShapeLayer(layerAt(position, stack)));
}

Shape* PaintManager::getShapeById(int32_t shapeHandle, int32_t position, int32_t stack) {
    ShapeLayer* shapes = asShapeLayer(layerAt(position, stack));
    return shapes ? shapes->findShapeByHandle(shapeHandle) : nullptr;
}

int32_t PaintManager::getShapeIndex(int32_t shapeHandle, int32_t position, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->getShapeIndex(shapeHandle, position) : -1;
}

// Searches the slots in order and returns the first match, skipping slots without a stack.
Shape* PaintManager::findShapeNodeAnywhere(int32_t shapeHandle) {
    for (LayerStack* s : slots)
        if (Shape* shape = s ? s->findShapeNode(shapeHandle) : nullptr)
            return shape;
    return nullptr;
}

// The text belongs to the shape, so the pointer is good only while the shape lives.
const char* PaintManager::getShapeName(int32_t shapeHandle) {
    Shape* shape = findShapeNodeAnywhere(shapeHandle);
    return shape ? shape->name : nullptr;
}

void PaintManager::setShapeName(const char* name, int32_t shapeHandle) {
    int32_t index = -1, position = -1, stack = kNone;
    locateShape(shapeHandle, &index, &position, &stack);
    // The slot is used only when the index was found, since a failed search leaves the last slot's
    // number in it.
    LayerStack* s = index == -1 ? nullptr : getStack(stack);
    Shape* shape = s ? s->findShapeNode(shapeHandle) : nullptr;
    if (!shape || !name)
        return;
    // The name keeps the 64 bytes it always had: 63 characters and the end.
    constexpr size_t kNameLength = 63;
    // At most 63 bytes of the name are read. A name of 80 bytes keeps its first 63, and the end
    // mark goes to index 63, the last byte of the field.
    const size_t length = strnlen(name, kNameLength);
    std::memcpy(shape->name, name, length);
    shape->name[length] = '\0';
    s->notifyChanged(false);
}

bool PaintManager::getShapeFlag(int32_t shapeHandle) {
    const Shape* shape = findShapeNodeAnywhere(shapeHandle);
    return shape && shape->isActive();
}

void PaintManager::setShapeFlag(int32_t shapeHandle, bool active, bool redraw) {
    int32_t index = -1, position = -1, stack = kNone;
    locateShape(shapeHandle, &index, &position, &stack);
    if (LayerStack* s = index == -1 ? nullptr : getStack(stack))
        s->setShapeFlag(shapeHandle, active, redraw);
}

// An index of -1 is the one sure sign of failure: the stack then holds the last slot searched, and
// the position may have been written by the stack's own search.
void PaintManager::locateShape(int32_t shapeHandle, int32_t* index, int32_t* position,
                               int32_t* stack) {
    *index = -1;
    *position = -1;
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        *stack = slot;
        LayerStack* s = slots[slot];
        if (!s)
            continue;
        int32_t found = -1;
        s->locateShapeNode(shapeHandle, position, &found);
        if (found != -1) {
            *index = found;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Adding shapes

int32_t PaintManager::createShapeLayer(int32_t stack, int32_t kind) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return -1;
    ilImageRef image;
    int32_t x = 0, y = 0;
    // Only a warp layer starts from pixels: it gets an image of the current layer and the place it
    // came from. Other kinds pass a null image at 0, 0.
    if (kind == kWarpKind && s->currentLayer)
        extractLayerImage(image, &x, &y, s->currentLayer->handle, false, false, false);
    return s->insertShapeLayer(image.get(), kind == 1, kind == 2, kind, kCurrent, x, y);
}

// Returns the new shape's id, or -1 when the layer is missing, the kind is refused or the shape
// could not be added.
int32_t PaintManager::addShape(ShapeImageParms* description, int32_t index, bool recordUndo,
                               int32_t position, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    Layer* layer = s ? s->findLayer(position) : nullptr;
    if (!layer || !description)
        return -1;
    // The flags are copied out now because a snapshot may replace the stack, after which the layer
    // pointer must not be relied on.
    const LayerClass is(layer);
    const bool recording = recordUndo && isUndoEnabled();
    // The stack before a shape layer is made for the shape; the slot then
    // holds the copy the edit goes on with.
    PntUndoOper* snapshot = nullptr;
    auto takeSnapshot = [&] {
        if (recording)
            snapshot = held(recordLayerStackUndo(stack, false));
    };
    // A mask or stencil shape layer goes above the current layer, which
    // stays current.
    auto createAttached = [&](int32_t kind) {
        takeSnapshot();
        LayerStack* now = resolveStack(&stack);
        // The handle is kept, not the position, because inserting a layer can shift positions. It
        // is turned back into a position once the new layer is in.
        const int32_t current = now->currentLayer ? now->currentLayer->handle : kNone;
        const int32_t made = createShapeLayer(stack, kind);
        now = resolveStack(&stack);
        const int32_t back = now->indexOfHandle(current);
        if (current != kNone && back != -1)
            setCurrentLayer(back, stack, true, false);
        return made;
    };

    // A layer that already suits the kind keeps this position and gets the shape directly, with no
    // stack snapshot.
    int32_t target = position;
    const char* refusal = nullptr;
    switch (description->kind()) {
    case kWarpKind:
        if (is.warp)
            break;
        // A warp needs a layer of pixels to bend, so masks and layers that hold other shapes are
        // refused.
        if (!is.plain) {
            refusal = kCannotWarp;
            break;
        }
        takeSnapshot();
        target = createShapeLayer(stack, kWarpKind);
        break;
    case 2:
        if (is.stencilShape)
            break;
        // A stencil for a plain layer gets a new stencil layer. Given a mask layer with shapes,
        // the flags lead to the refusal for masks; a warp layer is tested first and has its own
        // message.
        if (is.plain || is.plainMask)
            target = createAttached(2);
        else
            refusal = is.warp ? kStencilIntoWarp : is.maskShape ? kStencilIntoMask
                                                                : kStencilIntoShape;
        break;
    case 1:
        if (is.maskShape)
            break;
        if (is.plain || is.plainMask)
            target = createAttached(1);
        else
            refusal = is.warp ? kMaskIntoWarp : is.stencilShape ? kMaskIntoStencil : kMaskIntoShape;
        break;
    default:
        // Ordinary shapes are never refused: given a mask, stencil, warp or pixel layer, they get
        // a new shape layer, and the former current layer is not chosen again.
        if (is.paintShape)
            break;
        takeSnapshot();
        target = createShapeLayer(stack, 0);
        break;
    }
    if (refusal) {
        // The host's message callback may be absent. The refusing branches take no snapshot, so
        // there is nothing to release here.
        if (hostTable.reportMessage)
            hostTable.reportMessage(-1, -1, 16, "", refusal);
        return -1;
    }
    // The earlier pointer may be to the stack as it was before the snapshot.
    s = resolveStack(&stack);
    ShapeLayer* shapes = target == -1 ? nullptr : asShapeLayer(s->findLayer(target));
    if (!shapes) {
        if (snapshot)
            snapshot->unref();
        return -1;
    }
    ResourceRef<Shape> shape(new Shape(shapes, nullptr, nullptr, description));
    const int32_t id = s->addShape(shape.get(), index, target);
    // A snapshot exists only while recording, so the release below matters when adding failed; the
    // snapshot is then dropped without reaching the undo list.
    if (id == -1 || !recording) {
        if (snapshot)
            snapshot->unref();
        return id;
    }
    int32_t shapePosition = -1, layerPosition = -1, shapeStack = kNone;
    // The place is read back after the insertion, so the record keeps where the shape really
    // landed and not the index that was asked for.
    locateShape(id, &shapePosition, &layerPosition, &shapeStack);
    auto* record = new PntUndoShapeAdd(this, shapeStack, layerPosition, s, shapes, shapePosition,
                                       shape.get());
    record->ref();
    appendRecords(*this, snapshot, record);
    return id;
}

// ---------------------------------------------------------------------------
// Deleting shapes

bool PaintManager::deleteShape(Shape* shape, int32_t position, int32_t stack, bool recomposite,
                               bool recordUndo) {
    LayerStack* s = resolveStack(&stack);
    if (!s || !shape)
        return false;
    const bool recording = recordUndo && isUndoEnabled();
    // The shape's handle, and the shape itself, held while it goes.
    ResourceRef<Shape> keep(shape);
    PntUndoOper* record = nullptr;
    // The location has to be looked up while the shape is still in its layer; after the removal
    // its handle would not be found.
    if (recording) {
        int32_t shapePosition = -1, layerPosition = -1, shapeStack = kNone;
        locateShape(shape->handle, &shapePosition, &layerPosition, &shapeStack);
        LayerStack* holder = shapePosition == -1 ? nullptr : getStack(shapeStack);
        record = held(new PntUndoShapeDelete(this, shapeStack, layerPosition, holder,
                                             holder ? holder->findLayer(layerPosition) : nullptr,
                                             shapePosition, shape));
    }
    int32_t x = 0, y = 0, width = 0, height = 0;
    // Measured before the removal, because the area the shape covered must be redrawn and can't be
    // read from the layer afterwards.
    s->getLayerBounds(&x, &y, &width, &height, true, position, true, false);
    if (!s->removeShape(shape, position)) {
        if (record)
            record->unref();
        return false;
    }
    s->addDirtyRegion(ImageBox(x, y, 0, width, height, 1));
    ShapeLayer* shapes = asShapeLayer(s->findLayer(position));
    if (shapes && shapes->shapeCount() == 0) {
        // The stack with the emptied layer, before the layer goes.
        if (record)
            appendRecords(*this, held(recordLayerStackUndo(stack, false)), record);
        // The snapshot may have put a copy into the slot, so the layer is looked up again by
        // position in the stack that is there now.
        s = resolveStack(&stack);
        s->removeLayer(s->findLayer(position));
        if (recomposite)
            s->refresh(true, true);
        return true;
    }
    if (record)
        appendRecords(*this, nullptr, record);
    return true;
}

bool PaintManager::deleteShapes(const int32_t* shapeHandles, int32_t count, bool recomposite,
                                bool recordUndo) {
    if (count < 1 || !shapeHandles)
        return false;
    const bool recording = recordUndo && isUndoEnabled();
    // Built before the loop, while the shapes still sit in their layers.
    PntUndoOper* record =
        recording ? held(new PntUndoShapeArrayDelete(this, shapeHandles, count)) : nullptr;
    // The shape layers left empty: slot and layer handle.
    std::vector<std::pair<int32_t, int32_t>> emptied;
    for (int32_t i = 0; i < count; ++i) {
        int32_t shapePosition = -1, layerPosition = -1, stack = kNone;
        // Each handle is located afresh because earlier removals shift the rest: once index 0 is
        // gone, the old index 1 is 0. A handle listed twice is not found the second time and is
        // skipped.
        locateShape(shapeHandles[i], &shapePosition, &layerPosition, &stack);
        LayerStack* s = shapePosition == -1 ? nullptr : getStack(stack);
        ShapeLayer* shapes = s ? asShapeLayer(s->findLayer(layerPosition)) : nullptr;
        if (!shapes)
            continue;
        int32_t x = 0, y = 0, width = 0, height = 0;
        s->getLayerBounds(&x, &y, &width, &height, true, layerPosition, true, false);
        s->addDirtyRegion(ImageBox(x, y, 0, width, height, 1));
        s->removeShape(shapes->findShapeByHandle(shapeHandles[i]), layerPosition);
        // The layer is remembered by handle because its pointer and position may no longer hold
        // once stacks are recorded and layers removed.
        if (shapes->shapeCount() == 0)
            emptied.emplace_back(stack, shapes->handle);
    }
    if (emptied.empty()) {
        if (record)
            appendRecords(*this, nullptr, record);
        return true;
    }
    if (record) {
        // One stack record per stack that loses a layer, in slot order,
        // then the shapes.
        auto* combo = new PntUndoCombo;
        combo->ref();
        // Going by slot prevents repeated records: two layers emptied in slot 1 give one stack
        // record, which covers both.
        for (int32_t slot = 0; slot < kSlotCount; ++slot) {
            bool marked = false;
            for (const auto& [stack, layer] : emptied)
                marked = marked || stack == slot;
            if (marked)
                combo->add(recordLayerStackUndo(slot, false));
        }
        combo->add(record);
        record->unref();
        appendUndoRecord(combo);
        combo->unref();
    }
    // The layers go only after the stacks are recorded, so the records still contain them. Stack
    // and layer are looked up anew, as recording may have replaced both.
    for (const auto& [stack, layer] : emptied) {
        LayerStack* s = getStack(stack);
        Layer* emptyLayer = s ? s->findLayerByHandle(layer) : nullptr;
        if (!emptyLayer)
            continue;
        s->removeLayer(emptyLayer);
        if (recomposite)
            s->refresh(true, true);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Moving shapes

bool PaintManager::moveShape(int32_t shapeHandle, int32_t targetHandle, bool above) {
    int32_t index = -1, position = -1, stack = kNone;
    int32_t targetIndex = -1, targetPosition = -1, targetStack = kNone;
    locateShape(shapeHandle, &index, &position, &stack);
    locateShape(targetHandle, &targetIndex, &targetPosition, &targetStack);
    // Both shapes must be in the same stack, and it must be the current one; otherwise nothing is
    // recorded or moved.
    if (index == -1 || targetIndex == -1 || stack != targetStack || stack != currentHandle)
        return false;
    if (isUndoEnabled())
        recordLayerStackUndo(stack, true);
    // The record may have changed which stack the slot holds, so the move is made on the one there
    // now.
    LayerStack* s = resolveStack(&stack);
    return s && s->moveShape(shapeHandle, targetHandle, above);
}

bool PaintManager::moveShapeToLayer(int32_t shapeHandle, int32_t layerHandle) {
    int32_t index = -1, position = -1, stack = kNone;
    int32_t layerPosition = -1, layerStack = kNone;
    // The shape and the layer are located separately so their slots can be compared: a shape moves
    // only within one stack.
    locateShape(shapeHandle, &index, &position, &stack);
    locateLayer(layerHandle, &layerPosition, &layerStack);
    if (index == -1 || layerPosition == -1)
        return false;
    if (isUndoEnabled())
        recordLayerStackUndo(kCurrent, true);
    if (stack != layerStack)
        return false;
    LayerStack* s = resolveStack(&stack);
    return s && s->moveShapeToLayer(shapeHandle, layerHandle);
}

bool PaintManager::hasShapes(int32_t layerHandle) {
    return shapesOf(layerAnywhere(layerHandle)) != nullptr;
}
