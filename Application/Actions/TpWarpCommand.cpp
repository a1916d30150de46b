/*
 * Steps the warp tool between two captured states. Redo and undo share one path and differ only in
 * which state they hand over.
 */
#include "Application/Actions/TpWarpCommand.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpWarpContext.h"

TpWarpCommand::TpWarpCommand(ktUndo::Group* group, const char* name, TpWarpCommandState* before,
                             TpWarpCommandState* after)
    : ktUndo::Command(group, name), before_(before), after_(after) {}

TpWarpCommand::~TpWarpCommand() = default;

bool TpWarpCommand::give(const kt::RefPtr<TpWarpCommandState>& state) {
    const TpActionHooks& hooks = actionHooks();
    TpWarpContext* context = hooks.warpContext ? hooks.warpContext() : nullptr;
    // A missing context or state skips the restore, and its result is ignored, so the step still
    // counts as done.
    if (context && state)
        (void)state->restore(*context);
    if (hooks.setDocumentModified)
        hooks.setDocumentModified(true);
    return true;
}

bool TpWarpCommand::doIt() {
    return give(after_);
}

bool TpWarpCommand::undoIt() {
    return give(before_);
}
