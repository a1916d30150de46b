/*
 * Holds the base behaviour of actions: stamping the start time, owning the events and tracing
 * them. Events are raw pointers, so each must sit in exactly one action's list, and the functions
 * here hand them over whole.
 */
#include "Application/Actions/ktAction.h"

#include "Application/Actions/ktActionEvent.h"
#include "Application/Actions/ktActionManager.h"

#include "Components/Base/OS/ktDebugOutput.h"

namespace {

void deleteEvents(ktDynArrayOf<ktActionEvent*>& events) {
    for (ktActionEvent* event : events)
        delete event;
    events.clear();
}

} // namespace

ktAction::ktAction() : startTime_(ktActionManager::instance().currentTime()) {}

ktAction::~ktAction() {
    deleteEvents(events_);
}

void ktAction::setParameters(ktDictionary*) {}

ktAction* ktAction::splitForRecording() {
    return nullptr;
}

ktDictionary* ktAction::getParameters() {
    return nullptr;
}

void ktAction::trace() {
    ktDebugTools::ktDebugOutput& output = actionTraceOutput();
    if (!output.isEnabled())
        return;
    for (const ktActionEvent* event : events_)
        event->print(output);
}

void ktAction::setEvents(ktDynArrayOf<ktActionEvent*>& events) {
    // The old events go first, leaving an empty list for the swap to give back to the caller.
    deleteEvents(events_);
    events_.swap(events);
}

void ktAction::moveEventsTo(ktAction& other) {
    for (ktActionEvent* event : events_)
        other.events_.pushBack(event);
    // Both lists hold the same pointers until this clear; without it both destructors would delete
    // each event.
    events_.clear();
}

ktDebugTools::ktDebugOutput& actionTraceOutput() {
    static ktDebugTools::ktDebugOutput output("actions", "ActionTrace.dbg");
    return output;
}
