/*
 * Stores undo records oldest first and runs them on request. append takes a reference on a record;
 * erase, releaseAll and the destructor give it back. The list variant is driven by handles from
 * outside and tells a callback about new records, while the queue variant steps through its
 * history with a cursor. Calling release on a record is separate from dropping it, and where both
 * happen release must come first, because dropping may delete the record.
 */
#include "Components/PaintCore/Manager/PntUndoDatabase.h"

#include <cstdio>
#include <iterator>

#include "Components/Base/OS/ktDebugOutput.h"
#include "Components/PaintCore/Manager/PaintCoreDiagnostics.h"
#include "Components/PaintCore/Manager/PntUndoOper.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"

namespace {

PntUndoDatabase* processDatabase = nullptr;

void reportRefusal(const char* text) {
    const PaintHostCallbacks& host = paintCoreContext().host();
    if (host.reportMessage)
        host.reportMessage(-1, -1, 16, "", text);
}

} // namespace

PntUndoDatabase* getPntUndoDatabase() {
    return processDatabase;
}

PntUndoDatabase* setPntUndoDatabase(PntUndoDatabase* database) {
    processDatabase = database;
    return database;
}

// ---------------------------------------------------------------------------
// Database

PntUndoDatabase::PntUndoDatabase() = default;

// Records are dropped here without their release being called; a caller that needs it must run
// releaseAll first.
PntUndoDatabase::~PntUndoDatabase() {
    for (PntUndoOper* record : records_)
        record->unref();
}

bool PntUndoDatabase::append(PntUndoOper* record) {
    if (!record)
        return false;
    record->ref();
    records_.push_back(record);
    return true;
}

bool PntUndoDatabase::releaseAll() {
    if (records_.empty())
        return true;
    for (PntUndoOper* record : records_)
        record->release(this);
    std::list<PntUndoOper*> dropped;
    // The list is emptied before the references go, so a record's destructor that reaches the
    // database finds no half-dropped entries.
    dropped.swap(records_);
    for (PntUndoOper* record : dropped)
        record->unref();
    return true;
}

int32_t PntUndoDatabase::byteSizeOf(int32_t handle) {
    PntUndoOper* record = find(handle);
    return record ? record->byteSize() : 0;
}

// With duplicate handles the oldest record wins, and undo, redo, isKind and byteSizeOf all act on
// that one.
PntUndoOper* PntUndoDatabase::find(int32_t handle) const {
    for (PntUndoOper* record : records_)
        if (record->undoHandle() == handle)
            return record;
    return nullptr;
}

bool PntUndoDatabase::undo(int32_t handle, bool* changed) {
    PntUndoOper* record = find(handle);
    return record && record->undo(changed);
}

bool PntUndoDatabase::redo(int32_t handle, bool* changed) {
    PntUndoOper* record = find(handle);
    return record && record->redo(changed);
}

bool PntUndoDatabase::isKind(int32_t handle, const char* typeName) const {
    PntUndoOper* record = find(handle);
    return record && record->hasType(typeName);
}

void PntUndoDatabase::dumpAll() {
    int32_t i = 0;
    for (PntUndoOper* record : records_) {
        std::printf("Iter:%d\n", i++);
        record->dump();
    }
}

std::list<PntUndoOper*>::iterator PntUndoDatabase::erase(std::list<PntUndoOper*>::iterator at) {
    PntUndoOper* record = *at;
    // Erasing invalidates the iterator, which is why the record was read from it first. The
    // returned successor lets a loop go on, as in PntUndoQueue::append.
    auto next = records_.erase(at);
    record->unref();
    return next;
}

// ---------------------------------------------------------------------------
// List

PntUndoList::PntUndoList(Callback function) : callback_(function) {
    (void)releaseAll();
}

bool PntUndoList::append(PntUndoOper* record) {
    if (!PntUndoDatabase::append(record))
        return false;
    // The callback runs after the record is stored, so it can already find it by handle. The
    // record is not touched afterwards, so the callback may even flush it.
    return callback_ ? callback_(record->undoHandle()) : true;
}

bool PntUndoList::FlushUndoDatabase(int32_t handle, bool release) {
    const bool tracing = paintUndoTracing();
    if (tracing)
        paintUndoTrace().printUnindented("PntUndoList::FlushUndoDatabase [%d]", handle);
    // An empty list counts as success, although no record had the handle.
    if (records_.empty())
        return true;
    if (tracing) {
        paintUndoTrace().printUnindented("\n");
        for (PntUndoOper* record : records_)
            paintUndoTrace().printUnindented("[%d]", record->undoHandle());
        paintUndoTrace().printUnindented("\n");
    }
    // The front is tested first because only the oldest record may be released: with handles 4, 5,
    // 4, flushing 4 drops the first one.
    if (records_.front()->undoHandle() == handle) {
        if (release)
            records_.front()->release(this);
        erase(records_.begin());
        if (tracing)
            paintUndoTrace().printUnindented("Pop Front\n");
        return true;
    }
    // Searching from the end finds the newest match: with 3, 7, 5, 7, flushing 7 drops the last.
    // The release argument has no effect on this path.
    for (auto it = records_.end(); it != records_.begin();) {
        --it;
        if ((*it)->undoHandle() == handle) {
            erase(it);
            if (tracing)
                paintUndoTrace().printUnindented("Erase last\n");
            return true;
        }
    }
    if (tracing)
        std::printf("PntUndoList::FlushUndoDatabase -- unable to relase an entry due to handle "
                    "mismatch\n");
    return false;
}

// ---------------------------------------------------------------------------
// Queue

PntUndoQueue::PntUndoQueue(int32_t depth) : depth_(depth) {
    (void)releaseAll();
}

bool PntUndoQueue::append(PntUndoOper* record) {
    // Null is refused before anything else, so that a failed append does not cost the undone
    // records.
    if (!record)
        return false;
    // The undone records are forgotten (not released: their changes are
    // not in any image).
    auto it = records_.begin();
    // Records before the cursor are done and those from it on are undone. With five records and
    // the cursor at 3, the last two go and the new one becomes the fourth.
    std::advance(it, cursor_);
    while (it != records_.end())
        it = erase(it);
    PntUndoDatabase::append(record);
    // The list grew by one record, so dropping one is enough to get back to the depth.
    if (int32_t(records_.size()) >= depth_ + 1) {
        records_.front()->release(this);
        erase(records_.begin());
    }
    // Set after the trim, so the cursor stands at the end and nothing is left to redo.
    cursor_ = int32_t(records_.size());
    return true;
}

bool PntUndoQueue::releaseAll() {
    cursor_ = 0;
    return PntUndoDatabase::releaseAll();
}

bool PntUndoQueue::undoStep(bool* changed) {
    if (records_.empty() || cursor_ == 0) {
        reportRefusal("You cannot undo any more actions.\n");
        return false;
    }
    // The cursor moves back before the undo and forward after the redo, so both steps meet the
    // same record: with three records done, undo runs index 2 and leaves the cursor at 2, and redo
    // runs index 2 and returns it to 3.
    --cursor_;
    auto it = records_.begin();
    std::advance(it, cursor_);
    (*it)->undo(changed);
    return true;
}

bool PntUndoQueue::redoStep(bool* changed) {
    if (records_.empty() || cursor_ >= int32_t(records_.size())) {
        reportRefusal("You cannot redo any more actions.\n");
        return false;
    }
    auto it = records_.begin();
    std::advance(it, cursor_);
    (*it)->redo(changed);
    ++cursor_;
    return true;
}
