#pragma once

#include <cstdint>
#include <vector>

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PntUndoOper.h"
#include "Components/PaintCore/Memory/Resource.h"

class PaintManager;

/// One shape of a shape-array record: where it was when the record was
/// made, with references on the stack, the layer and the shape. Compared
/// field by field.
struct PntUndoShapeArrayEntry {
    int32_t shapeHandle = -1;
    int32_t stackHandle = -1;
    int32_t layerPosition = -1;
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
    int32_t shapePosition = -1;
    Resource* shape = nullptr;

    bool operator==(const PntUndoShapeArrayEntry&) const = default;
};

/// A record of several shapes at once, built from their handles through
/// the shape lookups; it does nothing itself (its subclass does).
class PntUndoShapeArray : public PntUndoOper {
public:
    PntUndoShapeArray(PaintManager* manager, const int32_t* shapeHandles, int32_t count,
                      const char* name = "OxrShapeArray");
    ~PntUndoShapeArray() override;

    bool undo(bool*) override { return true; }
    bool redo(bool*) override { return true; }
    int32_t byteSize() override { return kByteSize + payloadSize(); }
    /// 28 bytes per entry and 1232.
    int32_t payloadSize() override;
    /// Drops the entries.
    void release(PntUndoDatabase* database) override;
    /// This record when the other holds the same entries.
    PntUndoOper* sameTarget(PntUndoOper* other) override;

    const std::vector<PntUndoShapeArrayEntry>& entries() const { return entries_; }

    static constexpr int32_t kByteSize = 164;

protected:
    void releaseEntries();

    PaintManager* manager_;
    std::vector<PntUndoShapeArrayEntry> entries_;
};

/// Several shapes removed at once: undo puts them all back, redo takes
/// them out again; nothing changes unless the host still confirms every
/// entry's stack.
class PntUndoShapeArrayDelete : public PntUndoShapeArray {
public:
    PntUndoShapeArrayDelete(PaintManager* manager, const int32_t* shapeHandles, int32_t count,
                            const char* name = "OxrShapeArrayDelete");

    bool undo(bool* changed) override;
    bool redo(bool* changed) override;

private:
    void apply(bool insert);
};
