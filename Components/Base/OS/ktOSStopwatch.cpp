/*
 * Measures time as differences of a tick counter. `start` records a count, and `stop` folds the
 * ticks since then into the accumulated seconds, while `elapsed` computes the same sum without
 * storing it.
 */
#include "Components/Base/OS/ktOSStopwatch.h"

namespace ktOS {

namespace {

// Replaces only the counter, not its frequency: `counterSeconds` still divides by
// `counterFrequency`, so a replacement must count in those ticks.
int64_t (*testCounter)() = nullptr;

int64_t now() {
    return testCounter ? testCounter() : counterValue();
}

} // namespace

void setCounterForTesting(int64_t (*counter)()) {
    testCounter = counter;
}

double counterSeconds(int64_t from, int64_t to) {
    const int64_t frequency = counterFrequency();
    const int64_t d = to - from;
    // With 1000 ticks per second, 2500 ticks give 2 + 500 / 1000.0 = 2.5.
    return static_cast<double>(d / frequency) +
           static_cast<double>(d % frequency) / static_cast<double>(frequency);
}

void counterFrequency(int64_t* frequency) {
    if (frequency)
        *frequency = counterFrequency();
}

double Stopwatch::start() {
    startCount_ = now();
    running_ = true;
    return accumulatedSeconds_;
}

double Stopwatch::stop() {
    if (running_) {
        accumulatedSeconds_ += counterSeconds(startCount_, now());
        running_ = false;
    }
    return accumulatedSeconds_;
}

double Stopwatch::elapsed() const {
    if (!running_)
        return accumulatedSeconds_;
    return accumulatedSeconds_ + counterSeconds(startCount_, now());
}

double Stopwatch::takeElapsed() {
    const double total = stop();
    accumulatedSeconds_ = 0.0;
    return total;
}

void busyWait(int milliseconds) {
    Stopwatch watch;
    watch.start();
    const double seconds = milliseconds / 1000.0;
    while (watch.elapsed() < seconds) {
    }
}

int64_t fileTimeToUnixTime(int64_t fileTime) {
    // 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
    constexpr int64_t kEpochDifference = 116444736000000000LL;
    // The division drops fractions of a second: 116444736010000000 is 10000000 units past 1970 and
    // gives 1.
    return (fileTime - kEpochDifference) / 10 / 1000000;
}

} // namespace ktOS
