/*
 * Connects one process-wide table of function pointers to the paint manager and its undo database.
 * connectPaintCoreUndoHooks fills the table that paintCoreUndoHooks returns. The undo entries
 * fetch the database on each call instead of keeping a pointer, and answer false or 0 when there
 * is none.
 */
#include "Application/Actions/TpPaintCoreUndoHooks.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/PntUndoDatabase.h"

TpPaintCoreUndoHooks& paintCoreUndoHooks() {
    static TpPaintCoreUndoHooks hooks;
    return hooks;
}

void connectPaintCoreUndoHooks() {
    TpPaintCoreUndoHooks& hooks = paintCoreUndoHooks();
    // The lambdas capture nothing, which is what lets them convert to the table's plain function
    // pointers.
    hooks.undo = [](int32_t handle, bool* changed) {
        PntUndoDatabase* database = getPntUndoDatabase();
        return database && database->undo(handle, changed);
    };
    hooks.redo = [](int32_t handle, bool* changed) {
        PntUndoDatabase* database = getPntUndoDatabase();
        return database && database->redo(handle, changed);
    };
    hooks.flush = [](int32_t handle, bool release) {
        // The cast gives null both without a database and for one that is not a PntUndoList, so
        // either case answers false.
        auto* list = dynamic_cast<PntUndoList*>(getPntUndoDatabase());
        return list && list->FlushUndoDatabase(handle, release);
    };
    hooks.byteSizeOf = [](int32_t handle) {
        PntUndoDatabase* database = getPntUndoDatabase();
        return database ? database->byteSizeOf(handle) : 0;
    };
    hooks.flushPendingPaint = [] { thePaintManager().flushPendingPaint(); };
    hooks.refreshCurrentStack = [](bool below, bool above) {
        thePaintManager().refreshCurrentStack(below ? 1 : 0, above);
    };
    hooks.installUndoListCallback = [](bool (*callback)(int32_t)) {
        if (initPntUndoDatabase(callback))
            return true;
        // A list made before takes the callback; a queue keeps its own
        // history and cannot.
        auto* list = dynamic_cast<PntUndoList*>(getPntUndoDatabase());
        if (!list)
            return false;
        list->setCallback(callback);
        return true;
    };
}
