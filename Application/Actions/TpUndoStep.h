#pragma once

/// Which way `runUndoStep` goes.
enum class TpUndoDirection { Undo, Redo };

/// One undo or redo step of the current document: shows the wait cursor,
/// and when the document's undo manager can take the step, takes it while
/// the layer user interface's updates are held (an undo also under the
/// document's undoing mark), then refreshes the current stack when a
/// command reported a change of the layer list. Nothing happens without a
/// document or with nothing to undo or redo.
void runUndoStep(TpUndoDirection direction);
