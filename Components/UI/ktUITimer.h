#pragma once

#include "Components/UI/ktUIEntity.h"

namespace ktUI {

class ToolkitTimerImpl;

/// A timer that emits `timeout` after an interval in seconds, once or
/// repeatedly. Its native side is made by the global factory at the first
/// start and deleted with the timer; without factory support the timer
/// never fires.
///
/// When the interval passes, a timer that does not repeat is stopped before
/// `timeout` is emitted, so a handler may start it again for another
/// interval; a repeating timer runs until stop. Starting a running timer
/// keeps it running from its first start.
/// Threads: UI thread only; fires on the UI thread from its message loop.
class Timer : public Entity {
public:
    /// A negative interval is stored as 0 (the native side's shortest
    /// period).
    explicit Timer(double seconds);
    /// Deletes the implementation (stopping the native timer) and cuts
    /// `timeout`.
    ~Timer() override;

    /// Emitted with the timer each time it fires.
    ktRTB::SignalOf<Timer*> timeout;

    void start();
    void stop();
    /// Called by the implementation when the interval has passed.
    void fire();

    void setRepeating(bool repeating) { repeating_ = repeating; }
    bool isRepeating() const { return repeating_; }
    double interval() const { return interval_; }
    ToolkitTimerImpl* implementation() const { return implementation_; }

private:
    ToolkitTimerImpl* implementation_ = nullptr;
    double interval_;
    bool repeating_ = false;
};

} // namespace ktUI
