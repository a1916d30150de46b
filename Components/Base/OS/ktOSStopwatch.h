#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

namespace ktOS {

/// High-resolution stopwatch: accumulates the seconds of its running
/// intervals.
/// Threads: one thread at a time.
class Stopwatch {
public:
    Stopwatch() = default;

    /// Starts a new interval (a running stopwatch drops the time since its
    /// previous start); returns the seconds accumulated before.
    double start();
    /// Adds the running interval and stops; returns the accumulated seconds.
    double stop();
    /// The accumulated seconds plus the running interval; changes nothing.
    double elapsed() const;
    /// Stops, returns the total and resets it to 0.
    double takeElapsed();
    bool isRunning() const { return running_; }

private:
    double accumulatedSeconds_ = 0.0;
    bool running_ = false;
    int64_t startCount_ = 0;
};

/// The monotonic counter and its ticks per second.
int64_t counterValue();
int64_t counterFrequency();
/// The frequency into a caller's value (1 when the counter is unavailable).
void counterFrequency(int64_t* frequency);
/// Seconds between two counter values: the whole part and the remainder are
/// divided in integers and summed in floating point, so long intervals keep
/// full precision.
double counterSeconds(int64_t from, int64_t to);
/// Test seam: replaces the counter (null restores the system's).
void setCounterForTesting(int64_t (*counter)());

/// Suspends the calling thread.
void sleep(int milliseconds);
/// Loops until the time has passed, without yielding.
void busyWait(int milliseconds);
/// Seconds since 1970-01-01 UTC.
int64_t currentTime();
/// The C library's text of a local time ("Wed Jun  5 09:07:03 2012\n").
ktString::CString timeText(int64_t time);
/// Seconds since 1970 of a Windows file time (100-nanosecond units since
/// 1601-01-01).
int64_t fileTimeToUnixTime(int64_t fileTime);

} // namespace ktOS
