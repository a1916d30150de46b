/*
 * Binds the shared selection action to the lasso tool; newInstance passes false for addToPending,
 * where the constructor defaults to true.
 */
#include "Application/Actions/TpLassoAction.h"

#include "Application/Actions/TpToolIds.h"

TpLassoAction::TpLassoAction(bool addToPending)
    : TpSelectActionBase(addToPending, TpToolId::kLasso) {}

TpLassoAction::~TpLassoAction() = default;

ktPersistentAction* TpLassoAction::newInstance() {
    return new TpLassoAction(false);
}
