#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIMouseEvent.h"

namespace ktUI {

class IWindowInteractionHandler;
class Timer;

/// Coalesces pointer motion for one receiver: motion is queued and only the
/// newest queued event is delivered, from a one-shot timer of `delay`
/// seconds (0.05) or at once when a first press or a last release given to
/// defer makes it stale. While motion keeps arriving the receiver sees at
/// most one motion per delay; a gesture's press and release are never
/// overtaken by older motion.
///
/// The timer exists from the first queued event of a burst until the flush
/// that ends it; with a factory that cannot make timers, queued motion
/// waits for the next press, release, enter, leave or explicit flush.
/// Owned by its handler (IWindowInteractionHandler), made on its first use.
/// Threads: UI thread only.
class EventDeferDispatchCenter {
public:
    explicit EventDeferDispatchCenter(IWindowInteractionHandler* handler);
    virtual ~EventDeferDispatchCenter();
    EventDeferDispatchCenter(const EventDeferDispatchCenter&) = delete;
    EventDeferDispatchCenter& operator=(const EventDeferDispatchCenter&) = delete;

    /// A first press or a last release: flush, then deliver it at once.
    /// Anything else is queued; then the timer starts (when enabled) or the
    /// queue is flushed at once (when disabled).
    void defer(MouseEvent& event);
    /// Delivers the newest queued event (a copy) with the handler's
    /// handleMouse and discards the older ones; nothing for an empty queue.
    void flush();

    /// Seconds; a change affects the next timer, not a running one.
    void setDelay(double seconds) { delay_ = seconds; }
    double delay() const { return delay_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    int queued() const { return queue_.size(); }
    bool hasTimer() const { return static_cast<bool>(timer_); }

    /// Tracking list of the timer connection.
    ktRTB::Signal connections;

private:
    void startTimer();
    void timedOut(Timer* timer);

    kt::RefPtr<Timer> timer_;
    IWindowInteractionHandler* handler_;
    ktDynArrayOf<MouseEvent> queue_;
    double delay_ = 0.05;
    bool enabled_ = true;
};

} // namespace ktUI
