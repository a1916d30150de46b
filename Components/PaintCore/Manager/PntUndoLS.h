#pragma once

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PntUndoOper.h"
#include "Components/PaintCore/Memory/Resource.h"

class PaintManager;

/// A record of one layer stack: the paint manager, the stack's slot (the
/// resolved handle, never -2) and the stack object, held.
class PntUndoLS : public PntUndoOper {
public:
    PntUndoLS(PaintManager* manager, int32_t stackHandle, LayerStack* stack, const char* name);
    ~PntUndoLS() override;

    int32_t byteSize() override { return kByteSize + payloadSize(); }
    int32_t payloadSize() override { return 648; }
    /// This record when the other is a stack record of the same slot.
    PntUndoOper* sameTarget(PntUndoOper* other) override;

    PaintManager* manager() const { return manager_; }
    int32_t stackHandle() const { return stackHandle_; }
    LayerStack* stack() const { return stack_.get(); }

    static constexpr int32_t kByteSize = 164;

protected:
    PaintManager* manager_;
    int32_t stackHandle_;
    ResourceRef<LayerStack> stack_;
};

/// A record of one layer of a stack: its 1-based position (the current
/// layer's for -2) and the layer, held.
class PntUndoLayer : public PntUndoLS {
public:
    PntUndoLayer(PaintManager* manager, int32_t stackHandle, int32_t position, LayerStack* stack,
                 Layer* layer, const char* name);
    ~PntUndoLayer() override;

    int32_t byteSize() override { return kByteSize + payloadSize(); }
    int32_t payloadSize() override { return 648 + 460; }
    /// This record when the stack test passes and both records hold layers
    /// of the same layer handle.
    PntUndoOper* sameTarget(PntUndoOper* other) override;

    int32_t layerPosition() const { return position_; }
    Layer* layer() const { return layer_.get(); }

    static constexpr int32_t kByteSize = 172;

protected:
    int32_t position_;
    ResourceRef<Layer> layer_;
};
