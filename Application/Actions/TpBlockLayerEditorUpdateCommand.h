#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"

/// Holds ("BlockUpdate") or releases ("UnBlockUpdate") the updates of the
/// layer user interface (layers editor palette and layer pane) as a step of
/// a group, so that undoing or redoing the group holds them the same way;
/// undo does the opposite.
/// Ownership: the group it is built in. Threads: UI thread.
class TpBlockLayerEditorUpdateCommand : public ktUndo::Command {
public:
    TpBlockLayerEditorUpdateCommand(ktUndo::Group* group, bool block);
    ~TpBlockLayerEditorUpdateCommand() override;

    bool doIt() override;
    bool undoIt() override;

private:
    bool block_;
};

/// Builds the command in the group and runs it once; its result (false
/// without a group).
bool makeBlockLayerEditorUpdateCommand(ktUndo::Group* group, bool block);
