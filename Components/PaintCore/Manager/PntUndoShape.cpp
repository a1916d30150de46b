/*
 * Undoes and redoes the removal or insertion of a single shape by linking the held shape back into
 * its layer or unlinking it. Both record kinds share apply and differ only in direction: a delete
 * inserts on undo and removes on redo, an add does the reverse. The layer is reached through a
 * table of function pointers, and an unfilled entry skips its step.
 */
#include "Components/PaintCore/Manager/PntUndoShape.h"

#include "Components/PaintCore/Manager/PaintManager.h"

ShapeRecordHooks& shapeRecordHooks() {
    static ShapeRecordHooks hooks;
    return hooks;
}

PntUndoShapeRecord::PntUndoShapeRecord(PaintManager* manager, int32_t stackHandle, int32_t position,
                                       LayerStack* stack, Layer* layer, int32_t shapePosition,
                                       Resource* shape, const char* name, const char* tag)
    : PntUndoLayer(manager, stackHandle, position, stack, layer, name),
      shapePosition_(shapePosition), shape_(shape) {
    addType(tag);
}

void PntUndoShapeRecord::release(PntUndoDatabase*) {
    shape_.reset();
}

void PntUndoShapeRecord::apply(bool insert, bool* changed) {
    const ShapeRecordHooks& hooks = shapeRecordHooks();
    Layer* layer = layer_.get();
    // After release the shape is null, so undo and redo still answer true but end here, leaving
    // the changed flag as the caller set it.
    if (!layer || !shape_ || !hooks.isShapeLayer || !hooks.isShapeLayer(layer))
        return;
    if (insert) {
        // The hook wants the position to insert after, hence the minus one: a shape recorded at 3
        // goes in after 2, and one recorded at 1 passes 0, which no shape has, so it becomes the
        // first.
        if (hooks.insertShapeAt)
            hooks.insertShapeAt(layer, shape_.get(), shapePosition_ - 1);
    } else if (hooks.removeShape) {
        hooks.removeShape(layer, shape_.get());
    }
    if (hooks.markShapeLayerChanged)
        hooks.markShapeLayerChanged(layer);
    if (changed) {
        *changed = true;
        return;
    }
    if (!manager_)
        return;
    // The refresh works on the current stack only, so the record's slot is made current for the
    // call and the previous one is restored afterwards.
    const int32_t previous = manager_->getCurrentStackHandle();
    manager_->setCurrentStack(stackHandle_);
    manager_->refreshCurrentStack(1, true);
    manager_->setCurrentStack(previous);
}

PntUndoShapeDelete::PntUndoShapeDelete(PaintManager* manager, int32_t stackHandle, int32_t position,
                                       LayerStack* stack, Layer* layer, int32_t shapePosition,
                                       Resource* shape, const char* name)
    : PntUndoShapeRecord(manager, stackHandle, position, stack, layer, shapePosition, shape, name,
                         "OxrShapeDelete") {}

bool PntUndoShapeDelete::undo(bool* changed) {
    apply(true, changed);
    return true;
}

bool PntUndoShapeDelete::redo(bool* changed) {
    apply(false, changed);
    return true;
}

PntUndoShapeAdd::PntUndoShapeAdd(PaintManager* manager, int32_t stackHandle, int32_t position,
                                 LayerStack* stack, Layer* layer, int32_t shapePosition,
                                 Resource* shape, const char* name)
    : PntUndoShapeRecord(manager, stackHandle, position, stack, layer, shapePosition, shape, name,
                         "OxrShapeAdd") {}

bool PntUndoShapeAdd::undo(bool* changed) {
    apply(false, changed);
    return true;
}

bool PntUndoShapeAdd::redo(bool* changed) {
    apply(true, changed);
    return true;
}
