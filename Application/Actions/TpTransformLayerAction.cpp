/*
 * Binds the shared puck gesture action to the layer-transform tool's id; newInstance passes false
 * for addToPending.
 */
#include "Application/Actions/TpTransformLayerAction.h"

#include "Application/Actions/TpToolIds.h"

TpTransformLayerAction::TpTransformLayerAction(bool addToPending) : TpPuckGestureAction(addToPending, TpToolId::kTransformLayer) {}

TpTransformLayerAction::~TpTransformLayerAction() = default;

ktPersistentAction* TpTransformLayerAction::newInstance() {
    return new TpTransformLayerAction(false);
}
