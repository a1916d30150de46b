// The paint manager's entries into paint undo: the layer-stack record, the
// undo database's set-up, marks and release.
#include "Components/PaintCore/Manager/PaintManager.h"

#include "Components/PaintCore/Manager/PntUndoDatabase.h"
#include "Components/PaintCore/Manager/PntUndoLayerStack.h"
#include "Components/PaintCore/Manager/PntUndoOper.h"

// Creating the record already changes the manager: its constructor puts a copy of the stack in the
// slot, so s becomes the state before the edit and later edits land on the copy.
PntUndoOper* PaintManager::recordLayerStackUndo(int32_t handle, bool append) {
    LayerStack* s = resolveStack(&handle);
    if (!s)
        return nullptr;
    auto* record = new PntUndoLayerStack(this, handle, s->getCurrentLayerIndex(), s,
                                         s->currentLayer, "OxrLayerStack");
    if (!append)
        return record;
    // The temporary reference keeps the record alive while the database decides. If it is kept,
    // the database's own reference remains after unref.
    record->ref();
    const bool held = appendUndoRecord(record);
    record->unref();
    // The slot holds the copy either way; without a database to keep it
    // the record is gone.
    return held ? record : nullptr;
}

bool PaintManager::appendUndoRecord(PntUndoOper* record) {
    PntUndoDatabase* database = getPntUndoDatabase();
    if (!record || !database || !isUndoEnabled())
        return false;
    (void)database->append(record);
    // append's answer is ignored because a PntUndoList returns its callback's answer there, which
    // can be false although the record was stored. Looking the record up tells whether it is
    // really held.
    return database->find(record->undoHandle()) == record;
}

void PaintManager::clearUndoHistory() {
    if (PntUndoDatabase* database = getPntUndoDatabase())
        database->releaseAll();
    clearStampCache();
}

PntUndoDatabase* PaintManager::flushUndoDatabase() {
    PntUndoDatabase* database = getPntUndoDatabase();
    if (database) {
        // A release happens here only after markUndoDatabase, so a flush without a mark leaves the
        // history alone.
        if (database->releasePending)
            database->releaseAll();
        database->releasePending = false;
    }
    return database;
}

PntUndoDatabase* PaintManager::markUndoDatabase() {
    PntUndoDatabase* database = getPntUndoDatabase();
    if (database)
        database->releasePending = true;
    return database;
}

bool initPntUndoDatabase(bool (*callback)(int32_t handle)) {
    // The first database installed stays: a later call changes nothing and answers false.
    if (getPntUndoDatabase())
        return false;
    setPntUndoDatabase(new PntUndoList(callback));
    return true;
}

bool initPntUndoQueue() {
    if (getPntUndoDatabase())
        return false;
    // The sixteenth append releases and drops the oldest record.
    setPntUndoDatabase(new PntUndoQueue(15));
    return true;
}

PntUndoDatabase* getUndoDatabase() {
    return getPntUndoDatabase();
}
