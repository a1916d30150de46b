/*
 * Passes the redo direction to runUndoStep, which does the work.
 */
#include "Application/Actions/TpRedoAction.h"

#include "Application/Actions/TpUndoStep.h"

TpRedoAction::~TpRedoAction() = default;

bool TpRedoAction::perform() {
    runUndoStep(TpUndoDirection::Redo);
    return true;
}
