/*
 * Ties the general gesture action to the warp tool's id.
 */
#include "Application/Actions/TpWarpAction.h"

#include "Application/Actions/TpToolIds.h"

TpWarpAction::TpWarpAction(bool addToPending) : TpGestureAction(addToPending, TpToolId::kWarp) {}

TpWarpAction::~TpWarpAction() = default;

// Passes false for addToPending, where the constructor's default is true.
ktPersistentAction* TpWarpAction::newInstance() {
    return new TpWarpAction(false);
}
