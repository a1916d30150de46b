/*
 * Ties undo records to the layer stack, and optionally the layer, that they concern. The
 * constructors replace the marker for the current stack or layer with its actual value, because
 * another may be current by the time of the undo. sameTarget later compares those stored values.
 */
#include "Components/PaintCore/Manager/PntUndoLS.h"

#include "Components/PaintCore/Manager/PaintManager.h"

PntUndoLS::PntUndoLS(PaintManager* manager, int32_t stackHandle, LayerStack* stack,
                     const char* name)
    : PntUndoOper(name), manager_(manager),
      stackHandle_(stackHandle == PaintManager::kCurrent && manager
                       ? manager->getCurrentStackHandle()
                       : stackHandle),
      stack_(stack) {
    addType("OxrLS");
}

PntUndoLS::~PntUndoLS() = default;

PntUndoOper* PntUndoLS::sameTarget(PntUndoOper* other) {
    auto* ls = dynamic_cast<PntUndoLS*>(other);
    return ls && ls->stackHandle_ == stackHandle_ ? this : nullptr;
}

PntUndoLayer::PntUndoLayer(PaintManager* manager, int32_t stackHandle, int32_t position,
                           LayerStack* stack, Layer* layer, const char* name)
    : PntUndoLS(manager, stackHandle, stack, name),
      position_(position == PaintManager::kCurrent && stack ? stack->getCurrentLayerIndex()
                                                            : position),
      layer_(layer) {
    // The base constructor has already added its own name, so a layer record is found under both
    // kinds.
    addType("OxrLayer");
}

PntUndoLayer::~PntUndoLayer() = default;

PntUndoOper* PntUndoLayer::sameTarget(PntUndoOper* other) {
    if (!PntUndoLS::sameTarget(other))
        return nullptr;
    auto* other_ = dynamic_cast<PntUndoLayer*>(other);
    if (!other_ || !layer_ || !other_->layer_)
        return nullptr;
    // Handles are compared, not pointers, so two Layer objects with the same handle count as one
    // target.
    return layer_->handle == other_->layer_->handle ? this : nullptr;
}
