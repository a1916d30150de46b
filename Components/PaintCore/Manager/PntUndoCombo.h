#pragma once

#include <vector>

#include "Components/PaintCore/Manager/PntUndoOper.h"

/// A record made of records, for edits that change several things at once
/// (a merge: the layer-stack record and the receiving layer's stroke
/// record). Undo runs the children from the first added to the last, redo
/// from the last to the first. Combos do not nest. Each child's name joins
/// the combo's type list, so that searches for a kind of record find the
/// child inside.
class PntUndoCombo : public PntUndoOper {
public:
    /// Adds the non-null records in order.
    explicit PntUndoCombo(PntUndoOper* a = nullptr, PntUndoOper* b = nullptr,
                          PntUndoOper* c = nullptr, PntUndoOper* d = nullptr,
                          PntUndoOper* e = nullptr, const char* name = "OxrCombo");
    ~PntUndoCombo() override;

    /// Holds the record at the end; a combo is refused.
    void add(PntUndoOper* record);

    bool undo(bool* changed) override;
    bool redo(bool* changed) override;
    int32_t byteSize() override { return kByteSize + payloadSize(); }
    /// The children's byte sizes.
    int32_t payloadSize() override;
    void release(PntUndoDatabase* database) override;
    /// The first child (combos skipped) that the other record matches, as
    /// that child's sameTarget.
    PntUndoOper* sameTarget(PntUndoOper* other) override;

    const std::vector<PntUndoOper*>& children() const { return children_; }

    static constexpr int32_t kByteSize = 164;

private:
    std::vector<PntUndoOper*> children_;
};
