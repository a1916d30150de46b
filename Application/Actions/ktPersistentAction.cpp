#include "Application/Actions/ktPersistentAction.h"

#include "Application/Actions/ktActionEvent.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktMessagePump.h"

ktPersistentAction::ktPersistentAction(bool addToPending) {
    if (addToPending)
        ktActionManager::instance().addPending(this);
}

ktPersistentAction::~ktPersistentAction() {
    // A destroyed action must not stay on the pending list: a later action
    // built at the same address would be taken for it and closed unexecuted.
    if (ktActionManager* manager = ktActionManager::existing())
        manager->forget(this);
}

ktAction* ktPersistentAction::splitForRecording() {
    ktPersistentAction* part = newInstance();
    if (!part)
        return nullptr;
    part->setStartTime(startTime());
    moveEventsTo(*part);
    setStartTime(ktActionManager::instance().currentTime());
    return part;
}

void ktPersistentAction::recordEvent(ktActionEvent* event) {
    if (!event)
        return;
    if (events().empty()) {
        (void)eventClock_.takeElapsed();
        eventClock_.start();
    }
    event->setTimeStamp(eventClock_.elapsed());
    appendEvent(event);
    handleEvent(event);
    ktActionManager::instance().setCurrentPersistentAction(this);
}

bool ktPersistentAction::perform() {
    ktOS::Stopwatch clock;
    clock.start();
    double position = 0.0;
    double previous = 0.0;
    ktActionManager& manager = ktActionManager::instance();
    ktMessagePump& pump = ktMessagePump::instance();
    auto advance = [&]() {
        pump.pump();
        const double now = clock.elapsed();
        position += (now - previous) * manager.speed();
        previous = now;
    };
    // Indexed, with the size read at every step: a handler must not change
    // the list, but if one does, nothing freed is read.
    for (int32_t i = 0; i < events().size() && (manager.isPlaying() || manager.holdPlayback());
         ++i) {
        ktActionEvent* event = events()[i];
        while (event->timeStamp() > position)
            advance();
        handleEvent(event);
        advance();
    }
    return true;
}
