#pragma once

#include <cstdint>

#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/PaintCore/Brushes/IdList.h"

class PntUndoDatabase;

/// One paint undo record: the way back from one change the paint core made
/// to a layer stack, and the way forward again. A record copies no pixels:
/// it exchanges whole objects (images in a layer, stacks in a slot, shapes
/// in a shape layer), so undo and redo cost the same whatever the change.
///
/// Every record takes the next undo handle of the process at construction
/// (1, 2, 3, ..., never reused, also for records never appended); the
/// application knows records only by that handle. The type list holds the
/// tags of the class chain ("OxrOper", then each subclass's); the record's
/// name is the most derived tag.
///
/// Ownership: reference counted (kt::ReferenceCount); the undo database and
/// combos hold references. Threads: the UI thread only.
class PntUndoOper : public kt::ReferenceCount, public IdList {
public:
    explicit PntUndoOper(const char* name);
    ~PntUndoOper() override;
    PntUndoOper(const PntUndoOper&) = delete;
    PntUndoOper& operator=(const PntUndoOper&) = delete;

    /// Back to the state before the change. With a changed flag the record
    /// sets it when something visible changed and leaves the refresh to the
    /// caller; with null it refreshes the stack itself.
    virtual bool undo(bool* changed) = 0;
    /// The state after the change again.
    virtual bool redo(bool* changed) = 0;
    /// The memory estimate the application's undo budget adds up: a
    /// constant per class plus the payload.
    virtual int32_t byteSize();
    virtual int32_t payloadSize();
    /// The database lets go of the record as its oldest one.
    virtual void release(PntUndoDatabase* database);
    virtual void dump();
    /// The record that stands for the same target as the other one, or
    /// null; this record by default. No reference is passed either way.
    virtual PntUndoOper* sameTarget(PntUndoOper* other);
    /// When the other record's type list holds this record's name: the
    /// other record's sameTarget (this record); else null.
    PntUndoOper* matchKind(PntUndoOper* other);

    int32_t undoHandle() const { return undoHandle_; }
    /// The handle the next record will take.
    static int32_t peekNextUndoHandle();

    static constexpr int32_t kByteSize = 152;

private:
    int32_t undoHandle_;
};
