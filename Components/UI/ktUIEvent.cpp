/*
 * Stamps each new event with the seconds shown by one shared stopwatch, started by the first
 * event; a copy keeps its original's time.
 */
#include "Components/UI/ktUIEvent.h"

#include "Components/Base/OS/ktOSStopwatch.h"

namespace ktUI {

namespace {

ktOS::Stopwatch& eventClock() {
    static ktOS::Stopwatch clock;
    return clock;
}

} // namespace

Event::Event() {
    ktOS::Stopwatch& clock = eventClock();
    if (!clock.isRunning())
        clock.start();
    timestamp_ = clock.elapsed();
}

Event::~Event() = default;

void Event::restartClock() {
    eventClock().takeElapsed();
}

} // namespace ktUI
