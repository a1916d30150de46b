/*
 * Passes the pan-zoom tool id to the shared puck gesture base; newInstance builds a copy that is
 * not added to pending.
 */
#include "Application/Actions/TpPanZoomAction.h"

#include "Application/Actions/TpToolIds.h"

TpPanZoomAction::TpPanZoomAction(bool addToPending) : TpPuckGestureAction(addToPending, TpToolId::kPanZoom) {}

TpPanZoomAction::~TpPanZoomAction() = default;

ktPersistentAction* TpPanZoomAction::newInstance() {
    return new TpPanZoomAction(false);
}
