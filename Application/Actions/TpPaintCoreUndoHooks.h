#pragma once

#include <cstdint>

/// The paint core's undo database as the application's undo commands reach
/// it: records are named by their undo handle only (1, 2, 3, ..., never
/// reused), and the paint core keeps the records themselves. The paint
/// manager fills the table at start-up; until then every entry is null and
/// the commands behave as if no record had the handle.
///
/// Threads: filled on the UI thread at start-up; read on the UI thread.
struct TpPaintCoreUndoHooks {
    /// Undoes, resp. redoes, the record of the handle; `layersChanged` (may
    /// be null) comes back true when the layer list changed. False when no
    /// record has the handle or the record failed.
    bool (*undo)(int32_t handle, bool* layersChanged) = nullptr;
    bool (*redo)(int32_t handle, bool* layersChanged) = nullptr;
    /// Drops the record of the handle from the database, letting the record
    /// fold its change in for good when `release` is true and it is the
    /// oldest one. False when no record has the handle.
    bool (*flush)(int32_t handle, bool release) = nullptr;
    /// Bytes held by the record of the handle; 0 when there is none.
    int32_t (*byteSizeOf)(int32_t handle) = nullptr;
    /// Brings the pending paint of the current stack up to date.
    void (*flushPendingPaint)() = nullptr;
    /// Recomposites and redraws the current stack: the layers below the
    /// current one when `below` is set, those above when `above` is set.
    void (*refreshCurrentStack)(bool below, bool above) = nullptr;
    /// Installs the function that the paint undo list calls with the handle
    /// of every record it appends. False when it could not be installed.
    bool (*installUndoListCallback)(bool (*callback)(int32_t handle)) = nullptr;
};

/// The process-wide table, all entries null until filled.
TpPaintCoreUndoHooks& paintCoreUndoHooks();

/// Fills the table from the process's paint manager and its undo database
/// (the undo list the callback installs, or one made then).
void connectPaintCoreUndoHooks();
