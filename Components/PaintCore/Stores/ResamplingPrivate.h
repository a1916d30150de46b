#pragma once

#include <cstdint>

/// A coordinate that was floored, ceiled or truncated, as an integer.
/// Values beyond any image (and NaN) become far values, which every clip and
/// edge rule cuts away, so no out-of-range floating value is ever converted.
inline int32_t clampedInt(double d) {
    constexpr double kFar = 1073741824.0; // 2^30
    if (!(d > -kFar))
        return -int32_t(kFar);
    if (d > kFar)
        return int32_t(kFar);
    return int32_t(d);
}
