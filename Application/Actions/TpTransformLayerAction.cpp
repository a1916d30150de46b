#include "Application/Actions/TpTransformLayerAction.h"

#include "Application/Actions/TpToolIds.h"

#include "Application/Actions/TpActionParameters.h"

TpTransformLayerAction::TpTransformLayerAction(bool addToPending)
    : TpGestureAction(addToPending, TpToolId::kTransformLayer) {}

TpTransformLayerAction::~TpTransformLayerAction() = default;

ktPersistentAction* TpTransformLayerAction::newInstance() {
    return new TpTransformLayerAction(false);
}

ktDictionary* TpTransformLayerAction::getParameters() {
    ktDictionary* parameters =
        TpActionParameters::startDictionary(TpGestureAction::getParameters());
    puck_.write(*parameters);
    return parameters;
}

void TpTransformLayerAction::setParameters(ktDictionary* parameters) {
    TpGestureAction::setParameters(parameters);
    puck_.read(*parameters);
}
