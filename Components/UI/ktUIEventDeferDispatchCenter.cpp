#include "Components/UI/ktUIEventDeferDispatchCenter.h"

#include "Components/UI/ktUITimer.h"
#include "Components/UI/ktUIWindowInteractionHandler.h"

#include <utility>

namespace ktUI {

EventDeferDispatchCenter::EventDeferDispatchCenter(IWindowInteractionHandler* handler)
    : handler_(handler) {}

EventDeferDispatchCenter::~EventDeferDispatchCenter() {
    connections.disconnectAll();
    timer_.reset();
    queue_.clear();
}

void EventDeferDispatchCenter::defer(MouseEvent& event) {
    if (event.isInitialPress() || event.isFinalRelease()) {
        flush();
        handler_->handleMouse(event);
        return;
    }
    queue_.pushBack(event);
    if (enabled_)
        startTimer();
    else
        flush();
}

void EventDeferDispatchCenter::flush() {
    if (queue_.empty())
        return;
    MouseEvent newest = queue_.back();
    // Emptied before the delivery, so that the handler may defer again (or
    // end this centre with its owner) while it handles the event.
    queue_.clear();
    handler_->handleMouse(newest);
}

void EventDeferDispatchCenter::startTimer() {
    if (timer_)
        return;
    timer_ = new Timer(delay_);
    ktRTB::connect(timer_->timeout,
                   ktRTB::makeFunction<Timer*, EventDeferDispatchCenter>(
                       this, &EventDeferDispatchCenter::timedOut),
                   connections);
    timer_->start();
}

void EventDeferDispatchCenter::timedOut(Timer*) {
    // The timer leaves the centre first: the delivery may end the centre,
    // and the next queued event starts a new timer. It dies when this
    // handler returns.
    kt::RefPtr<Timer> ending = std::move(timer_);
    flush();
}

} // namespace ktUI
