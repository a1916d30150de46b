/*
 * Serves clock, sleep and date-text calls through POSIX; a difference of two counterValue readings
 * divided by counterFrequency gives seconds.
 */
#include "Components/Base/OS/ktOSStopwatch.h"

#include <cerrno>
#include <ctime>

namespace ktOS {

int64_t counterValue() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t counterFrequency() {
    return 1000000000;
}

void sleep(int milliseconds) {
    if (milliseconds <= 0)
        return;
    // 1500 ms becomes 1 s and 500000000 ns. After a signal nanosleep has written the time left
    // into rest, so the loop sleeps just the remainder.
    struct timespec rest = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

int64_t currentTime() {
    return static_cast<int64_t>(std::time(nullptr));
}

ktString::CString timeText(int64_t time) {
    const time_t t = static_cast<time_t>(time);
    char buffer[64];
    if (!ctime_r(&t, buffer))
        return ktString::CString();
    // The text is in local time and ends with the newline ctime_r writes.
    return ktString::CString(buffer);
}

} // namespace ktOS
