#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"

#include <cstdint>

/// One paint-core undo record in the application's undo history, known by
/// its undo handle only (the paint core keeps the record). Undo and redo
/// ask the paint core to undo or redo the record and mark the document
/// modified; a change of the layer list sets the command's flag, which the
/// undo manager reports to its caller. Destroying the command (its group is
/// dropped from the history, or a redo branch is cut) lets the paint core
/// free the record.
///
/// Ownership: the group it is built in.
/// Threads: UI thread only.
class TpPaintCoreCommand : public ktUndo::Command {
public:
    /// A handle of 0 names no record.
    TpPaintCoreCommand(ktUndo::Group* group, int32_t handle);
    /// Flushes the record of the handle from the paint undo list.
    ~TpPaintCoreCommand() override;

    /// Redo. False for handle 0 or when the paint core fails.
    bool doIt() override;
    bool undoIt() override;
    /// 24 plus the bytes the paint core holds for the record.
    int size() const override;

    int32_t handle() const { return handle_; }

private:
    bool apply(bool (*step)(int32_t, bool*));

    int32_t handle_;
};
