/*
 * Swaps a selection between an old and a new pair of transforms, with redo and undo sharing one
 * helper. The selection is held by plain pointer, so it must outlive the command unless it is
 * null.
 */
#include "Application/Actions/TpXFormSelectionCommand.h"

#include "Application/Actions/TpSelectionTool.h"

TpXFormSelectionCommand::TpXFormSelectionCommand(
    ktUndo::Group* group, const char* name, const TpAffineMatrix& oldA, const TpAffineMatrix& oldB,
    const TpAffineMatrix& newA, const TpAffineMatrix& newB, TpSelectionTool* selection, bool apply)
    : ktUndo::Command(group, name), oldA_(oldA), oldB_(oldB), newA_(newA), newB_(newB),
      selection_(selection), apply_(apply) {}

TpXFormSelectionCommand::~TpXFormSelectionCommand() = default;

bool TpXFormSelectionCommand::give(const TpAffineMatrix& a, const TpAffineMatrix& b) {
    if (!selection_)
        return true;
    // Both transforms are stored first; only the first is then applied, and only when the command
    // was built with apply set.
    selection_->setTransforms(a, b);
    if (apply_)
        selection_->applyTransform(a);
    return true;
}

bool TpXFormSelectionCommand::doIt() {
    return give(newA_, newB_);
}

bool TpXFormSelectionCommand::undoIt() {
    return give(oldA_, oldB_);
}
