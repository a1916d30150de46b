#pragma once

#include "Components/PaintCore/Manager/PntUndoLS.h"

/// What the shape records need of shape layers and shapes. The shapes are
/// reference-counted resources the records hold without knowing their
/// class; the code that owns shape layers fills this table at start-up. An
/// empty entry acts as when no layer is a shape layer and no shape exists.
/// Threads: filled once at start-up; read on the UI thread.
struct ShapeRecordHooks {
    /// Whether the layer is a shape layer.
    bool (*isShapeLayer)(Layer* layer) = nullptr;
    /// Links the shape in after the shape at the 1-based position (first
    /// when there is none) and takes a reference on it.
    void (*insertShapeAt)(Layer* layer, Resource* shape, int32_t afterPosition) = nullptr;
    /// Unlinks the shape and drops the layer's reference on it.
    void (*removeShape)(Layer* layer, Resource* shape) = nullptr;
    /// The shape layer regenerates its pixels.
    void (*markShapeLayerChanged)(Layer* layer) = nullptr;
    /// Where the shape of a handle lies: its 1-based position in its layer
    /// (-1 when no layer holds it), the layer's position and the slot.
    void (*locateShape)(int32_t shapeHandle, int32_t* shapePosition, int32_t* layerPosition,
                        int32_t* stackHandle) = nullptr;
    /// The shape of the handle in the layer at the position, or null.
    Resource* (*getShapeById)(LayerStack* stack, int32_t shapeHandle,
                              int32_t layerPosition) = nullptr;
};

/// The process's table.
ShapeRecordHooks& shapeRecordHooks();

/// A shape taken out of (Delete) or put into (Add) a shape layer: the shape,
/// held, and its 1-based position. Nothing happens when the layer is not a
/// shape layer.
class PntUndoShapeRecord : public PntUndoLayer {
public:
    int32_t byteSize() override { return kByteSize + payloadSize(); }
    int32_t payloadSize() override { return 1108 + 124; }
    /// Drops the shape.
    void release(PntUndoDatabase* database) override;

    Resource* shape() const { return shape_.get(); }
    int32_t shapePosition() const { return shapePosition_; }

    static constexpr int32_t kByteSize = 180;

protected:
    PntUndoShapeRecord(PaintManager* manager, int32_t stackHandle, int32_t position,
                       LayerStack* stack, Layer* layer, int32_t shapePosition, Resource* shape,
                       const char* name, const char* tag);
    /// Puts the shape back (insert) or takes it out, then refreshes.
    void apply(bool insert, bool* changed);

private:
    int32_t shapePosition_;
    ResourceRef<Resource> shape_;
};

class PntUndoShapeDelete : public PntUndoShapeRecord {
public:
    PntUndoShapeDelete(PaintManager* manager, int32_t stackHandle, int32_t position,
                       LayerStack* stack, Layer* layer, int32_t shapePosition, Resource* shape,
                       const char* name = "OxrShapeDelete");
    bool undo(bool* changed) override;
    bool redo(bool* changed) override;
};

class PntUndoShapeAdd : public PntUndoShapeRecord {
public:
    PntUndoShapeAdd(PaintManager* manager, int32_t stackHandle, int32_t position, LayerStack* stack,
                    Layer* layer, int32_t shapePosition, Resource* shape,
                    const char* name = "OxrShapeAdd");
    bool undo(bool* changed) override;
    bool redo(bool* changed) override;
};
