/*
 * Fits the shared gesture action to the brush-resize tool; on pen up the base handling runs first,
 * and only then are the queued pen messages dropped.
 */
#include "Application/Actions/TpBrushResizeAction.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpToolIds.h"

TpBrushResizeAction::TpBrushResizeAction(bool addToPending)
    : TpGestureAction(addToPending, TpToolId::kBrushResize) {}

TpBrushResizeAction::~TpBrushResizeAction() = default;

ktPersistentAction* TpBrushResizeAction::newInstance() {
    return new TpBrushResizeAction(false);
}

// Left empty so that the base class's end handling does not run.
void TpBrushResizeAction::onEnd(TpSimpleFloatEvent&) {}

void TpBrushResizeAction::onUp(TpSimpleFloatEvent& event) {
    TpGestureAction::onUp(event);
    if (actionHooks().discardQueuedPenMessages)
        actionHooks().discardQueuedPenMessages();
}
