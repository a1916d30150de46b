/*
 * Turns pen input into events stored in canvas coordinates and plays them back in view
 * coordinates. The record operations all go through recordAt, which converts the point and hands a
 * new event to recordEvent; handleEvent converts it back and picks the handler by code. Both
 * conversions use the current stack's view at that moment, so they cancel out while recording but
 * follow the new view on a replay.
 */
#include "Application/Actions/TpPersistentLayerStackAction.h"

#include "Application/Actions/TpSimpleFloatEvent.h"
#include "Application/Actions/ktActionManager.h"

#include "Components/PaintCore/Manager/PaintManager.h"

TpPersistentLayerStackAction::TpPersistentLayerStackAction(bool addToPending)
    : ktPersistentAction(addToPending) {}

TpPersistentLayerStackAction::~TpPersistentLayerStackAction() = default;

void TpPersistentLayerStackAction::recordAt(int8_t code, float x, float y) {
    // Stored on the canvas, so that a replay draws the same gesture on the
    // canvas whatever the view shows then.
    thePaintManager().viewToStack(&x, &y, PaintManager::kCurrent);
    recordEvent(new TpSimpleFloatEvent(code, x, y));
}

void TpPersistentLayerStackAction::recordBegin(float x, float y) {
    recordAt(kBegin, x, y);
}

void TpPersistentLayerStackAction::recordEnd(float x, float y) {
    recordAt(kEnd, x, y);
}

void TpPersistentLayerStackAction::recordDown(float x, float y) {
    recordAt(kDown, x, y);
}

void TpPersistentLayerStackAction::recordDrag(float x, float y) {
    recordAt(kDrag, x, y);
}

void TpPersistentLayerStackAction::recordUp(float x, float y) {
    recordAt(kUp, x, y);
}

void TpPersistentLayerStackAction::close(TpPersistentLayerStackAction* action, bool penIsDown) {
    if (!action)
        return;
    // The up has to come before the end, so that the handlers see a finished stroke before the
    // tool gives up the pen. Its (0, 0) is a view point and is converted like any other.
    if (penIsDown)
        action->recordUp(0.0f, 0.0f);
    action->recordEnd(0.0f, 0.0f);
    ktActionManager::instance().perform(action, false);
}

void TpPersistentLayerStackAction::handleEvent(ktActionEvent* event) {
    auto* stored = dynamic_cast<TpSimpleFloatEvent*>(event);
    if (!stored)
        return;
    float x = stored->x();
    float y = stored->y();
    thePaintManager().stackToView(&x, &y, PaintManager::kCurrent);
    // The handlers get a temporary event in view coordinates, so the stored one keeps its canvas
    // point for later replays. They must not keep a reference to it, since it ends with this call.
    TpSimpleFloatEvent inView(stored->type(), x, y);
    switch (stored->type()) {
    case kDown:
        onDown(inView);
        break;
    case kUp:
        onUp(inView);
        break;
    case kDrag:
        onDrag(inView);
        break;
    case kBegin:
        onBegin(inView);
        break;
    case kEnd:
        onEnd(inView);
        break;
    // Codes such as kCommit (5) or kCrop (9) end here without effect; a subclass that uses them
    // has to override handleEvent.
    default:
        break;
    }
}

void TpPersistentLayerStackAction::onBegin(TpSimpleFloatEvent&) {}
void TpPersistentLayerStackAction::onEnd(TpSimpleFloatEvent&) {}
void TpPersistentLayerStackAction::onDown(TpSimpleFloatEvent&) {}
void TpPersistentLayerStackAction::onDrag(TpSimpleFloatEvent&) {}
void TpPersistentLayerStackAction::onUp(TpSimpleFloatEvent&) {}
