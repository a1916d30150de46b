/*
 * Turns holding or releasing the layer interface updates into an undoable step: one stored flag
 * gives the direction, and undo sends the opposite value through the same bridge call instead of
 * restoring a remembered state.
 */
#include "Application/Actions/TpBlockLayerEditorUpdateCommand.h"

#include "Application/Actions/TpUndoBridge.h"

TpBlockLayerEditorUpdateCommand::TpBlockLayerEditorUpdateCommand(ktUndo::Group* group, bool block)
    : ktUndo::Command(group, block ? "BlockUpdate" : "UnBlockUpdate"), block_(block) {}

TpBlockLayerEditorUpdateCommand::~TpBlockLayerEditorUpdateCommand() = default;

bool TpBlockLayerEditorUpdateCommand::doIt() {
    blockLayerInterfaceUpdates(block_);
    return true;
}

bool TpBlockLayerEditorUpdateCommand::undoIt() {
    blockLayerInterfaceUpdates(!block_);
    return true;
}

bool makeBlockLayerEditorUpdateCommand(ktUndo::Group* group, bool block) {
    return runNewCommand<TpBlockLayerEditorUpdateCommand>(group, block);
}
