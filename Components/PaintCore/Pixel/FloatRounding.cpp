/*
 * Turns floating-point values into whole numbers; both int conversions end in one function that
 * settles NaN and out-of-range input before the cast.
 */
#include "Components/PaintCore/Pixel/FloatRounding.h"

#include <climits>
#include <cmath>

namespace Pixel {

float ceilFloat(float v) {
    return static_cast<float>(std::ceil(static_cast<double>(v)));
}

int roundHalfAway(float v) {
    return truncateToInt(v > 0.0f ? std::trunc(v + 0.5f) : -std::trunc(0.5f - v));
}

int truncateToInt(double v) {
    // NaN would fail both range tests below and reach the cast, which is undefined for it.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace Pixel
