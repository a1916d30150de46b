/*
 * Undoes an edit to a whole layer stack by swapping stack objects. The constructor keeps the
 * original and puts a copy in its slot to receive the edit; undo puts the original back, and redo
 * the copy.
 */
#include "Components/PaintCore/Manager/PntUndoLayerStack.h"

#include "Components/PaintCore/Manager/PaintManager.h"

PntUndoLayerStack::PntUndoLayerStack(PaintManager* manager, int32_t stackHandle, int32_t position,
                                     LayerStack* stack, Layer* layer, const char* name)
    : PntUndoLayer(manager, stackHandle, position, stack, layer, name) {
    addType("OxrLayerStack");
    if (!stack_ || !manager_)
        return;
    copy_ = ResourceRef<LayerStack>(new LayerStack(*stack_.get()));
    manager_->replaceStack(copy_.get(), stackHandle_);
}

PntUndoLayerStack::~PntUndoLayerStack() {
    copy_.reset();
}

void PntUndoLayerStack::exchange(LayerStack* into, bool* changed) {
    if (!into || !manager_)
        return;
    const PaintHostCallbacks& host = manager_->host();
    // When the host cannot confirm that this stack is current, nothing is swapped, though undo and
    // redo still answer true.
    if (!host.isCurrentStack || !host.isCurrentStack(stackHandle_))
        return;
    manager_->replaceStack(into, stackHandle_);
    // A caller passing changed takes over the refresh and the host notice, so a combo's children
    // can share one refresh.
    if (changed) {
        *changed = true;
        return;
    }
    into->refresh(true, true);
    if (host.layerStackEdited)
        host.layerStackEdited();
}

bool PntUndoLayerStack::undo(bool* changed) {
    exchange(stack_.get(), changed);
    return true;
}

bool PntUndoLayerStack::redo(bool* changed) {
    exchange(copy_.get(), changed);
    return true;
}
