/*
 * Copies a constant stamp, terminating NUL included, over the writable global one.
 */
#include "Components/Base/Utility/ktBuildStamp.h"

#include <cstring>

namespace {
constexpr char kStamp[13] = "201403120732";
}

char buildStamp[13] = "201403120732";

void initBuildStamp() {
    std::memcpy(buildStamp, kStamp, sizeof kStamp);
}
