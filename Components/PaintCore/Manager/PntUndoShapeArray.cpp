/*
 * Records a group of shapes by handle and, in the delete subclass, puts them back or takes them
 * out together. The constructor looks up where each shape lies and takes references; apply later
 * works from those stored pointers and positions without searching again. It first checks every
 * slot with the host, then edits the layers, then refreshes the stacks it touched. The references
 * last until release or the destructor, whichever comes first.
 */
#include "Components/PaintCore/Manager/PntUndoShapeArray.h"

#include <set>

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/PntUndoShape.h"

PntUndoShapeArray::PntUndoShapeArray(PaintManager* manager, const int32_t* shapeHandles,
                                     int32_t count, const char* name)
    : PntUndoOper(name), manager_(manager) {
    addType("OxrShapeArray");
    const ShapeRecordHooks& hooks = shapeRecordHooks();
    for (int32_t i = 0; shapeHandles && i < count; ++i) {
        PntUndoShapeArrayEntry entry;
        entry.shapeHandle = shapeHandles[i];
        if (hooks.locateShape)
            hooks.locateShape(entry.shapeHandle, &entry.shapePosition, &entry.layerPosition,
                              &entry.stackHandle);
        // The lookup takes the handle by pointer; passing a copy keeps the entry's own value as it
        // was located.
        int32_t handle = entry.stackHandle;
        entry.stack = manager_ ? manager_->resolveStack(&handle) : nullptr;
        if (entry.stack) {
            entry.layer = entry.stack->findLayer(entry.layerPosition);
            if (hooks.getShapeById)
                entry.shape =
                    hooks.getShapeById(entry.stack, entry.shapeHandle, entry.layerPosition);
        }
        // The entry holds raw pointers, so references are taken by hand. Copying the entry into
        // the vector adds none; releaseEntries gives back exactly these.
        refResource(entry.stack);
        refResource(entry.layer);
        refResource(entry.shape);
        entries_.push_back(entry);
    }
}

PntUndoShapeArray::~PntUndoShapeArray() {
    releaseEntries();
}

int32_t PntUndoShapeArray::payloadSize() {
    // Three entries give 3 * 28 + 1232 = 1316.
    return int32_t(entries_.size()) * 28 + 1232;
}

void PntUndoShapeArray::release(PntUndoDatabase*) {
    releaseEntries();
}

void PntUndoShapeArray::releaseEntries() {
    for (PntUndoShapeArrayEntry& entry : entries_) {
        unrefResource(entry.shape);
        unrefResource(entry.layer);
        unrefResource(entry.stack);
    }
    // Emptying the list lets the destructor run this again after release without dropping a
    // reference twice.
    entries_.clear();
}

PntUndoOper* PntUndoShapeArray::sameTarget(PntUndoOper* other) {
    auto* array = dynamic_cast<PntUndoShapeArray*>(other);
    // The vectors must agree in order as well as content: the same shapes listed in another order
    // are a different target.
    return array && array->entries_ == entries_ ? this : nullptr;
}

PntUndoShapeArrayDelete::PntUndoShapeArrayDelete(PaintManager* manager, const int32_t* shapeHandles,
                                                 int32_t count, const char* name)
    : PntUndoShapeArray(manager, shapeHandles, count, name) {
    addType("OxrShapeArrayDelete");
}

bool PntUndoShapeArrayDelete::undo(bool*) {
    apply(true);
    return true;
}

bool PntUndoShapeArrayDelete::redo(bool*) {
    apply(false);
    return true;
}

void PntUndoShapeArrayDelete::apply(bool insert) {
    // All or nothing: every entry's stack must still be the host's.
    const PaintHostCallbacks& host = paintCoreContext().host();
    // This pass finishes before any layer is edited, so a refusal for the last entry leaves the
    // earlier ones untouched too.
    for (const PntUndoShapeArrayEntry& entry : entries_)
        if (!host.isCurrentStack || !host.isCurrentStack(entry.stackHandle))
            return;
    const ShapeRecordHooks& hooks = shapeRecordHooks();
    std::set<int32_t> touched;
    // Entries are handled in the order of the handles given, and each insertion counts on those
    // before it: shapes recorded at 2 and 3, in that order, go in after 1 and then after 2.
    for (const PntUndoShapeArrayEntry& entry : entries_) {
        if (!entry.layer || !entry.shape || !hooks.isShapeLayer || !hooks.isShapeLayer(entry.layer))
            continue;
        if (insert) {
            if (hooks.insertShapeAt)
                hooks.insertShapeAt(entry.layer, entry.shape, entry.shapePosition - 1);
        } else if (hooks.removeShape) {
            hooks.removeShape(entry.layer, entry.shape);
        }
        if (hooks.markShapeLayerChanged)
            hooks.markShapeLayerChanged(entry.layer);
        if (entry.stackHandle >= 0 && entry.stackHandle < PaintManager::kSlotCount)
            touched.insert(entry.stackHandle);
    }
    // The set holds each slot once, so five shapes spread over two stacks cost two refreshes, made
    // after all the edits.
    for (int32_t handle : touched) {
        int32_t h = handle;
        if (LayerStack* stack = manager_ ? manager_->resolveStack(&h) : nullptr)
            stack->refresh(true, true);
    }
}
