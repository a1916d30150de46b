// The paint manager's entries into paint undo: the layer-stack record, the
// undo database's set-up, marks and release.
#include "Components/PaintCore/Manager/PaintManager.h"

#include "Components/PaintCore/Manager/PntUndoDatabase.h"
#include "Components/PaintCore/Manager/PntUndoOper.h"

PntUndoOper* PaintManager::recordLayerStackUndo(int32_t handle, bool) {
    LayerStack* s = resolveStack(&handle);
    if (!s)
        return nullptr;
    // FIXME: the layer-stack record joins with the stack copy.
    return nullptr;
}

bool PaintManager::appendUndoRecord(PntUndoOper* record) {
    PntUndoDatabase* database = getPntUndoDatabase();
    if (!record || !database || !isUndoEnabled())
        return false;
    return database->append(record);
}

void PaintManager::clearUndoHistory() {
    if (PntUndoDatabase* database = getPntUndoDatabase())
        database->releaseAll();
    clearStampCache();
}

PntUndoDatabase* PaintManager::flushUndoDatabase() {
    PntUndoDatabase* database = getPntUndoDatabase();
    if (database) {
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
    if (getPntUndoDatabase())
        return false;
    setPntUndoDatabase(new PntUndoList(callback));
    return true;
}

bool initPntUndoQueue() {
    if (getPntUndoDatabase())
        return false;
    setPntUndoDatabase(new PntUndoQueue(15));
    return true;
}

PntUndoDatabase* getUndoDatabase() {
    return getPntUndoDatabase();
}
