/*
 * Offers one input event to the items of a layout tree and reports which item took it. Each
 * forward function passes a type and its event, or null for Enter and Leave, to forwardThrough,
 * which walks the tree with a fresh context. For each item visited, visitItem turns the type into
 * a call on that item. The first true answer records the item and ends the walk.
 */
#include "Components/UI/ktUIEventForwardContext.h"

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIKeyEvent.h"
#include "Components/UI/ktUIWheelEvent.h"
#include "Components/UI/ktUIWindowLayoutItem.h"

namespace ktUI {

namespace {

WindowLayoutItem* forwardThrough(WindowLayoutItem* root, int type, InputEvent* event) {
    if (!root)
        return nullptr;
    // The reference keeps the context alive through the walk and until handler has been read.
    kt::RefPtr<EventForwardContext> context(new EventForwardContext(type, event));
    root->visit(*context);
    return context->handler;
}

} // namespace

EventForwardContext::EventForwardContext(int forwardType, InputEvent* forwardedEvent)
    : IWindowCustomVisitContext("com.trel.klv.eventForwardContext"), event(forwardedEvent),
      type(forwardType) {}

EventForwardContext::~EventForwardContext() = default;

void EventForwardContext::visitItem(WindowLayoutItem* item) {
    bool taken = false;
    switch (type) {
    case Mouse:
        // The casts are unchecked: type alone decides what class event is taken to be, so a
        // mismatched pair is undefined behaviour.
        taken = item->handleMouse(*static_cast<MouseEvent*>(event));
        break;
    case Wheel:
        taken = item->handleWheel(*static_cast<WheelEvent*>(event));
        break;
    case Key:
        taken = item->handleKey(*static_cast<KeyEvent*>(event));
        break;
    case Enter:
        taken = item->handleEnter();
        break;
    case Leave:
        taken = item->handleLeave();
        break;
    // An unknown type leaves taken false, so no item becomes the handler.
    default:
        break;
    }
    if (taken) {
        handler = item;
        continueVisit = false;
    }
}

WindowLayoutItem* forwardMouse(WindowLayoutItem* root, MouseEvent& event) {
    return forwardThrough(root, EventForwardContext::Mouse, &event);
}

WindowLayoutItem* forwardWheel(WindowLayoutItem* root, WheelEvent& event) {
    return forwardThrough(root, EventForwardContext::Wheel, &event);
}

WindowLayoutItem* forwardKey(WindowLayoutItem* root, KeyEvent& event) {
    return forwardThrough(root, EventForwardContext::Key, &event);
}

WindowLayoutItem* forwardEnter(WindowLayoutItem* root) {
    return forwardThrough(root, EventForwardContext::Enter, nullptr);
}

WindowLayoutItem* forwardLeave(WindowLayoutItem* root) {
    return forwardThrough(root, EventForwardContext::Leave, nullptr);
}

} // namespace ktUI
