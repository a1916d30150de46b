#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"

/// The view's side of a quarter turn of the canvas: the display takes the
/// turned size, the view refits and an active symmetry tool resets to the
/// turned canvas. Redo applies the turn's direction, undo the other one; the
/// layers come back through the paint-core commands of the group
/// ("Rotate").
/// Ownership: the group it is built in. Threads: UI thread.
class TpRotateCommand : public ktUndo::Command {
public:
    TpRotateCommand(ktUndo::Group* group, bool clockwise);
    ~TpRotateCommand() override;

    bool doIt() override;
    bool undoIt() override;

    bool clockwise() const { return clockwise_; }

private:
    static bool turnView();

    bool clockwise_;
};
