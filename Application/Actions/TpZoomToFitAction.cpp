/*
 * Passes the request to the zoom hook and succeeds even when none is installed.
 */
#include "Application/Actions/TpZoomToFitAction.h"

#include "Application/Actions/TpActionHooks.h"

TpZoomToFitAction::TpZoomToFitAction() = default;
TpZoomToFitAction::~TpZoomToFitAction() = default;

bool TpZoomToFitAction::perform() {
    if (actionHooks().zoomToFit)
        actionHooks().zoomToFit();
    return true;
}
