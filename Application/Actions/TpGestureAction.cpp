/*
 * Forwards the pen events of a persistent action to a gesture tool. The tool is looked up by id
 * for each event and not kept, so every handler copes with its absence. A begin hands over the
 * puck, down, drag and up pass the event's position, and an end closes the gesture.
 */
#include "Application/Actions/TpGestureAction.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpGestureTool.h"
#include "Application/Actions/TpSimpleFloatEvent.h"
#include "Application/Actions/ktActionManager.h"

TpGestureAction::TpGestureAction(bool addToPending, int32_t toolId)
    : TpPersistentLayerStackAction(addToPending), toolId_(toolId) {}

TpGestureAction::~TpGestureAction() = default;

TpGestureTool* TpGestureAction::tool() const {
    const TpActionHooks& hooks = actionHooks();
    return hooks.gestureTool ? hooks.gestureTool(toolId_) : nullptr;
}

void TpGestureAction::onBegin(TpSimpleFloatEvent&) {
    // The virtual puck() decides what the tool receives: null from the base class, the address of
    // puck_ from TpPuckGestureAction, which must therefore outlive the tool's use of it.
    if (TpGestureTool* gesture = tool())
        gesture->beginGesture(puck());
}

void TpGestureAction::onEnd(TpSimpleFloatEvent&) {
    if (TpGestureTool* gesture = tool())
        gesture->endGesture();
}

void TpGestureAction::onDown(TpSimpleFloatEvent& event) {
    if (TpGestureTool* gesture = tool()) {
        gesture->penDown(event.x(), event.y());
        ktActionManager::instance().setHoldPlayback(true);
    }
}

void TpGestureAction::onDrag(TpSimpleFloatEvent& event) {
    if (TpGestureTool* gesture = tool())
        gesture->penDrag(event.x(), event.y());
}

void TpGestureAction::onUp(TpSimpleFloatEvent& event) {
    if (TpGestureTool* gesture = tool()) {
        // The tool finishes its stroke before the hold is released, so playback cannot stop in
        // between.
        gesture->penUp(event.x(), event.y());
        ktActionManager::instance().setHoldPlayback(false);
    }
}

TpPuckGestureAction::TpPuckGestureAction(bool addToPending, int32_t toolId)
    : TpGestureAction(addToPending, toolId) {}

TpPuckGestureAction::~TpPuckGestureAction() = default;

ktDictionary* TpPuckGestureAction::getParameters() {
    ktDictionary* parameters =
        TpActionParameters::startDictionary(TpGestureAction::getParameters());
    // The offsets join the parameters of the base, and setParameters reads them back in the same
    // order.
    puck_.write(*parameters);
    return parameters;
}

void TpPuckGestureAction::setParameters(ktDictionary* parameters) {
    TpGestureAction::setParameters(parameters);
    puck_.read(*parameters);
}
