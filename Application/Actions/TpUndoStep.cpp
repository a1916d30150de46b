#include "Application/Actions/TpUndoStep.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpPaintCoreUndoHooks.h"
#include "Application/Actions/TpUndoBridge.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Base/Utility/ktUndoManager.h"

namespace {

void stepUndoManager(TpUndoDirection direction) {
    ktWaitCursor wait;
    const TpActionHooks& hooks = actionHooks();
    ktUndo::Manager* manager = hooks.documentUndoManager ? hooks.documentUndoManager() : nullptr;
    if (!manager)
        return;
    const bool undo = direction == TpUndoDirection::Undo;
    if (!(undo ? manager->canUndo() : manager->canRedo()))
        return;
    // The layer list is redrawn once, after the whole step.
    blockLayerInterfaceUpdates(true);
    if (undo && hooks.setDocumentUndoing)
        hooks.setDocumentUndoing(true);
    bool changed = false;
    (void)(undo ? manager->undoIt(&changed) : manager->doIt(&changed));
    if (undo && hooks.setDocumentUndoing)
        hooks.setDocumentUndoing(false);
    blockLayerInterfaceUpdates(false);
    if (changed && paintCoreUndoHooks().refreshCurrentStack)
        paintCoreUndoHooks().refreshCurrentStack(true, true);
}

} // namespace

void runUndoStep(TpUndoDirection direction) {
    stepUndoManager(direction);
    // Also when there was nothing to step: a tool whose edit is pending
    // comes back on every undo request, as it always has.
    if (const auto after = actionHooks().afterUndoStep)
        after();
}
