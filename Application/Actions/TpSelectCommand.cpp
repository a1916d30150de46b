/*
 * Swaps a selection between two saved states, with redo and undo sharing restore.
 */
#include "Application/Actions/TpSelectCommand.h"

#include "Application/Actions/TpSelectionState.h"
#include "Application/Actions/TpSelectionTool.h"

// The new state is captured during construction, so the selection must already be changed when the
// command is built.
TpSelectCommand::TpSelectCommand(ktUndo::Group* group, const char* name, TpSelectionState* oldState,
                                 TpSelectionTool* selection)
    : ktUndo::Command(group, name), oldState_(oldState),
      newState_(selection ? selection->captureState() : nullptr), selection_(selection) {}

TpSelectCommand::~TpSelectCommand() = default;

// A missing selection or state is skipped and still counts as success.
bool TpSelectCommand::restore(const std::unique_ptr<TpSelectionState>& state) {
    if (selection_ && state)
        selection_->restoreState(*state);
    return true;
}

bool TpSelectCommand::doIt() {
    return restore(newState_);
}

bool TpSelectCommand::undoIt() {
    return restore(oldState_);
}
