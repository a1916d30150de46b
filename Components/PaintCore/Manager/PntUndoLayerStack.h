#pragma once

#include "Components/PaintCore/Manager/PntUndoLS.h"

/// The record of a change to a stack's layer list. Building it keeps the
/// stack that was in the slot (the state before the change) and puts a copy
/// of it into the slot, on which the change is then made; the copy shares
/// the layers' images, so no pixel is copied. Undo puts the kept stack back
/// into the slot, redo the copy, each only while the host still shows the
/// slot's stack.
class PntUndoLayerStack : public PntUndoLayer {
public:
    PntUndoLayerStack(PaintManager* manager, int32_t stackHandle, int32_t position,
                      LayerStack* stack, Layer* layer, const char* name = "OxrLayerStack");
    ~PntUndoLayerStack() override;

    bool undo(bool* changed) override;
    bool redo(bool* changed) override;
    int32_t byteSize() override { return kByteSize + payloadSize(); }
    int32_t payloadSize() override { return 1108 + 648; }

    LayerStack* keptStack() const { return stack_.get(); }
    LayerStack* stackCopy() const { return copy_.get(); }

    static constexpr int32_t kByteSize = 176;

private:
    void exchange(LayerStack* into, bool* changed);

    ResourceRef<LayerStack> copy_;
};
