#pragma once

#include "Application/Actions/TpAffineMatrix.h"

#include "Components/Base/Utility/ktUndoCommand.h"

class TpSelectionTool;

/// A change of a selection's two transforms: redo gives the selection the
/// new pair (and, with apply set, applies the first of them), undo the old
/// pair the same way.
/// Ownership: the group it is built in; not the selection.
/// Threads: UI thread.
class TpXFormSelectionCommand : public ktUndo::Command {
public:
    TpXFormSelectionCommand(ktUndo::Group* group, const char* name, const TpAffineMatrix& oldA,
                            const TpAffineMatrix& oldB, const TpAffineMatrix& newA,
                            const TpAffineMatrix& newB, TpSelectionTool* selection, bool apply);
    ~TpXFormSelectionCommand() override;

    bool doIt() override;
    bool undoIt() override;

private:
    bool give(const TpAffineMatrix& a, const TpAffineMatrix& b);

    TpAffineMatrix oldA_, oldB_, newA_, newB_;
    TpSelectionTool* selection_;
    bool apply_;
};
