#pragma once

#include "Components/Base/OS/ktOSStopwatch.h"

#include <cstdint>

/// What `ktActionManager::play` reports, accumulated over every call that is
/// given the same result: the time spent playing and the number of actions
/// that failed. Owned by the caller.
struct ktPlaybackResult {
    ktOS::Stopwatch timer;
    int32_t failures = 0;
};
