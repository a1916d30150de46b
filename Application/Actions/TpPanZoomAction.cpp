#include "Application/Actions/TpPanZoomAction.h"

#include "Application/Actions/TpToolIds.h"

#include "Application/Actions/TpActionParameters.h"

TpPanZoomAction::TpPanZoomAction(bool addToPending)
    : TpGestureAction(addToPending, TpToolId::kPanZoom) {}

TpPanZoomAction::~TpPanZoomAction() = default;

ktPersistentAction* TpPanZoomAction::newInstance() {
    return new TpPanZoomAction(false);
}

ktDictionary* TpPanZoomAction::getParameters() {
    ktDictionary* parameters =
        TpActionParameters::startDictionary(TpGestureAction::getParameters());
    puck_.write(*parameters);
    return parameters;
}

void TpPanZoomAction::setParameters(ktDictionary* parameters) {
    TpGestureAction::setParameters(parameters);
    puck_.read(*parameters);
}
