/*
 * Binds the shared selection action to the rectangle selection tool's id; newInstance passes false
 * for addToPending.
 */
#include "Application/Actions/TpSelectAction.h"

#include "Application/Actions/TpToolIds.h"

TpSelectAction::TpSelectAction(bool addToPending)
    : TpSelectActionBase(addToPending, TpToolId::kRectangleSelection) {}

TpSelectAction::~TpSelectAction() = default;

ktPersistentAction* TpSelectAction::newInstance() {
    return new TpSelectAction(false);
}
