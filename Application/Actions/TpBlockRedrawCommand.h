#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"

/// Holds (block true) or releases the display of the current canvas view
/// as a step of a group; undo does the opposite. A group that changes the
/// canvas in several steps begins with a holding one and ends with a
/// releasing one, so that undoing or redoing it shows only the result. When
/// the display is released and the redraw flag is set, the view refits and
/// repaints once, unless a transform tool asked to skip the next redraw
/// (its flag is then cleared).
///
/// Built directly by its users, not run at construction.
/// Ownership: the group it is built in. Threads: UI thread.
class TpBlockRedrawCommand : public ktUndo::Command {
public:
    TpBlockRedrawCommand(ktUndo::Group* group, bool block, bool redraw);
    ~TpBlockRedrawCommand() override;

    bool doIt() override;
    bool undoIt() override;

private:
    bool hold(bool held);

    bool block_;
    bool redraw_;
};
