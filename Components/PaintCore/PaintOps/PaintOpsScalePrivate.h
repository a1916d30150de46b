#pragma once

// The rounding of scaled coordinates shared by the rectangle copy and the
// direct pixel fill. Private to this directory.

#include <cstdint>

/// Half away from zero on a single-precision value: v > 0 ? trunc(v + 0.5)
/// : -trunc(0.5 - v). Values beyond the int range saturate.
inline int32_t nearestInt(float v) {
    const float r = v > 0.0f ? v + 0.5f : 0.5f - v;
    const int32_t magnitude = r >= 2147483520.0f ? INT32_MAX : (r != r ? 0 : int32_t(r));
    return v > 0.0f ? magnitude : -magnitude;
}

/// A start and extent along one axis after scaling.
struct ScaledSpan {
    int32_t start;
    int32_t extent;
};

/// start' = nearest(scale * start), extent' = nearest(scale * (start +
/// extent)) - start'; unchanged for a scale of 1.
inline ScaledSpan scaleSpan(float scale, int32_t start, int32_t extent) {
    if (scale == 1.0f)
        return {start, extent};
    const int32_t s = nearestInt(scale * float(start));
    return {s, nearestInt(scale * float(start + extent)) - s};
}
