#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"

#include <cstdint>

/// An interval timer of the UI thread: while running, `fired` is emitted at
/// every tick by the thread's message loop. It rests on a thread timer of
/// the platform layer, whose identifier changes each time the timer is
/// (re)started; a process-wide map from identifier to timer lets the one
/// timer procedure find the timer a tick belongs to.
///
/// A repeating timer keeps its thread timer from tick to tick: the next
/// tick comes one interval after the loop took this one. A timer that does
/// not repeat is not stopped either: it keeps ticking every interval until
/// `stop`; handlers that want one tick call `stop`. A handler may stop,
/// restart or destroy its own timer.
///
/// A second map keeps opaque records of timers that the application makes
/// for the paint core; this class never looks inside them.
///
/// Threads: UI thread only; the maps are not locked.
class ktTimer {
public:
    ktTimer(int interval, void* userData, bool repeating);
    /// Stops the timer when it runs, emits `destroyed`, then disconnects
    /// every connection of both signals.
    virtual ~ktTimer();
    ktTimer(const ktTimer&) = delete;
    ktTimer& operator=(const ktTimer&) = delete;

    /// Emitted by the destructor, with the timer.
    ktRTB::SignalOf<ktTimer*> destroyed;
    /// Emitted at every tick.
    ktRTB::SignalOf<> fired;

    /// Starts the timer, stopping it first when it runs (so this restarts
    /// it). On failure prints "Windows error %d setting timer.\n" with the
    /// system's code on standard output and stays stopped.
    void start();
    /// Ends the timer when it runs; nothing otherwise.
    void stop();
    bool isRunning() const { return id_ != 0; }
    /// Marks the timer, from its next start on, as keeping time for
    /// something that goes on by itself for as long as it runs (a rope that
    /// follows a resting pen): it does not keep the thread from being at
    /// rest.
    void setAmbient(bool ambient) { ambient_ = ambient; }

    /// The system timer's identifier while running, else 0.
    uintptr_t id() const { return id_; }
    uint32_t interval() const { return interval_; }
    bool isRepeating() const { return repeating_; }
    void* userData() const { return userData_; }

    /// Host timers: inserts the pair when the identifier is absent and
    /// answers true; false, keeping the first record, when it is present.
    static bool registerHostTimer(uintptr_t id, void* record);
    /// The record of the identifier, or null.
    static void* findHostTimer(uintptr_t id);
    static void unregisterHostTimer(uintptr_t id);

    /// Running timers (tests and diagnostics).
    static int32_t runningCount();

private:
    static void tick(uintptr_t id);
    friend struct ktTimerProc;

    uintptr_t id_ = 0;
    uint32_t interval_;
    bool repeating_;
    bool ambient_ = false;
    void* userData_;
};
