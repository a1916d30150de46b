/*
 * Forwards an undo request to the shared undo step and reports success regardless.
 */
#include "Application/Actions/TpUndoAction.h"

#include "Application/Actions/TpUndoStep.h"

TpUndoAction::~TpUndoAction() = default;

bool TpUndoAction::perform() {
    runUndoStep(TpUndoDirection::Undo);
    return true;
}
