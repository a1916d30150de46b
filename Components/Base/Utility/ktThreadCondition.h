#pragma once

#include "Components/Base/Utility/ktThreadMutex.h"

namespace ktThread {

/// Condition variable with its own mutex. Protocol: lock mutex() (exactly
/// once), test the predicate, wait while it is false, act, unlock. The wait
/// releases the mutex and starts to sleep as one step as far as signal and
/// broadcast can tell, so a signal issued under the mutex after the predicate
/// changed cannot be missed.
///
/// A signal or broadcast with no waiter is lost: nothing is remembered for a
/// later wait. A broadcast returns only after every thread it released has
/// woken; a thread that starts to wait meanwhile is not part of it.
///
/// Creation cannot fail on this platform (no kernel objects are needed), so
/// neither the constructor nor the destructor throws.
/// Threads: any; must not be destroyed while a thread waits on it.
class Condition {
public:
    Condition();
    ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    /// The condition's own lock (the kernel kind), which users hold around
    /// the state they test and around the wait.
    Mutex& mutex();
    /// Wakes one waiter, if there is one.
    void signal();
    /// Wakes every current waiter and returns once all of them have woken.
    void broadcast();
    /// Called holding mutex(): releases it, sleeps until signalled or until
    /// the time is over, and takes the mutex back before returning. Both 0
    /// means no limit; otherwise the limit is seconds x 1000 +
    /// microseconds / 1000 milliseconds (truncated, so 0 s 999 us returns at
    /// once; a negative limit counts as 0). A time-out is not reported:
    /// callers test their predicate again.
    void wait(int seconds, int microseconds);

private:
    struct Impl;
    Impl* impl_;
};

} // namespace ktThread
