/*
 * Switches the current layer as an undoable step. changeLayer builds the command in an undo group
 * and runs it; doIt and undoIt both go through select and differ only in the position they give
 * it.
 */
#include "Application/Actions/TpChangeLayerCommand.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpUndoBridge.h"

#include "Components/PaintCore/Manager/PaintManager.h"

TpChangeLayerCommand::TpChangeLayerCommand(ktUndo::Group* group, int32_t oldPosition,
                                           int32_t newPosition)
    : ktUndo::Command(group, nullptr), oldPosition_(oldPosition), newPosition_(newPosition) {}

TpChangeLayerCommand::~TpChangeLayerCommand() = default;

bool TpChangeLayerCommand::select(int32_t position) {
    (void)thePaintManager().setCurrentLayer(position, PaintManager::kCurrent, true, false);
    // The views are updated after the layer call, on undo as well as on do.
    const TpActionHooks& hooks = actionHooks();
    if (hooks.isPaletteUIEnabled && hooks.isPaletteUIEnabled() && hooks.refreshLayersEditor)
        hooks.refreshLayersEditor();
    if (hooks.isPaneUIEnabled && hooks.isPaneUIEnabled() && hooks.setLayerPaneCurrent)
        hooks.setLayerPaneCurrent(position);
    return true;
}

bool TpChangeLayerCommand::doIt() {
    return select(newPosition_);
}

bool TpChangeLayerCommand::undoIt() {
    return select(oldPosition_);
}

bool changeLayer(int32_t oldPosition, int32_t newPosition, ktUndo::Group* group) {
    // A caller's group lets the layer change be undone together with that group's other commands.
    if (!group)
        group = newUndoGroup("ChangeLayerCommand");
    return runNewCommand<TpChangeLayerCommand>(group, oldPosition, newPosition);
}
