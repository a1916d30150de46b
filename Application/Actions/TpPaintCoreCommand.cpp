/*
 * Stands in for a paint-core record by forwarding redo, undo, size and release to hooks, with the
 * handle as the only link. Redo and undo share apply, which differs only in the hook it is given.
 */
#include "Application/Actions/TpPaintCoreCommand.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpPaintCoreUndoHooks.h"

TpPaintCoreCommand::TpPaintCoreCommand(ktUndo::Group* group, int32_t handle)
    : ktUndo::Command(group, nullptr), handle_(handle) {}

TpPaintCoreCommand::~TpPaintCoreCommand() {
    const TpPaintCoreUndoHooks& hooks = paintCoreUndoHooks();
    // A handle of 0 has nothing to release, so the hook is not called for it.
    if (handle_ != 0 && hooks.flush)
        (void)hooks.flush(handle_, true);
}

// Pending paint is flushed before the step runs. A missing hook counts as a failed step, and a
// failure leaves the document's modified mark and the command's flag as they were.
bool TpPaintCoreCommand::apply(bool (*step)(int32_t, bool*)) {
    if (handle_ == 0)
        return false;
    const TpPaintCoreUndoHooks& hooks = paintCoreUndoHooks();
    if (hooks.flushPendingPaint)
        hooks.flushPendingPaint();
    bool layersChanged = false;
    if (!step || !step(handle_, &layersChanged))
        return false;
    if (actionHooks().setDocumentModified)
        actionHooks().setDocumentModified(true);
    if (layersChanged)
        setFlagged(true);
    return true;
}

bool TpPaintCoreCommand::doIt() {
    return apply(paintCoreUndoHooks().redo);
}

bool TpPaintCoreCommand::undoIt() {
    return apply(paintCoreUndoHooks().undo);
}

int TpPaintCoreCommand::size() const {
    const TpPaintCoreUndoHooks& hooks = paintCoreUndoHooks();
    // Without a record or a size hook only the fixed 24 is reported; a record of 1000 bytes gives
    // 1024.
    if (handle_ == 0 || !hooks.byteSizeOf)
        return 24;
    return 24 + hooks.byteSizeOf(handle_);
}
