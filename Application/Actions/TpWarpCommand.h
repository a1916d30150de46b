#pragma once

#include "Application/Actions/TpWarpCommandState.h"

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktUndoCommand.h"

/// One step of the warp tool: redo gives the warp tool's context the state
/// after the step, undo the state before it; without the tool (or a warp
/// under way) only the document is marked modified.
/// Ownership: the group it is built in; one reference to each state.
/// Threads: UI thread.
class TpWarpCommand : public ktUndo::Command {
public:
    TpWarpCommand(ktUndo::Group* group, const char* name, TpWarpCommandState* before,
                  TpWarpCommandState* after);
    ~TpWarpCommand() override;

    bool doIt() override;
    bool undoIt() override;

    TpWarpCommandState* before() const { return before_.get(); }
    TpWarpCommandState* after() const { return after_.get(); }

private:
    static bool give(const kt::RefPtr<TpWarpCommandState>& state);

    kt::RefPtr<TpWarpCommandState> before_;
    kt::RefPtr<TpWarpCommandState> after_;
};
