#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"

#include <memory>

class TpSelectionState;
class TpSelectionTool;

/// A change of a selection (its outline, transforms and floating pixels):
/// the state before it, given by the selection code, and the state after
/// it, captured from the selection when the command is made. Redo gives
/// the selection the state after, undo the state before.
/// Ownership: the group it is built in; it owns both states, not the
/// selection. Threads: UI thread.
class TpSelectCommand : public ktUndo::Command {
public:
    /// Takes the old state.
    TpSelectCommand(ktUndo::Group* group, const char* name, TpSelectionState* oldState,
                    TpSelectionTool* selection);
    ~TpSelectCommand() override;

    bool doIt() override;
    bool undoIt() override;

private:
    bool restore(const std::unique_ptr<TpSelectionState>& state);

    std::unique_ptr<TpSelectionState> oldState_;
    std::unique_ptr<TpSelectionState> newState_;
    TpSelectionTool* selection_;
};
