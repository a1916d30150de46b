#include "Components/PaintCore/Pixel/FloatRounding.h"

#include <climits>
#include <cmath>

namespace Pixel {

float ceilFloat(float v) {
    return static_cast<float>(std::ceil(static_cast<double>(v)));
}

int roundHalfAway(float v) {
    const float r = v > 0.0f ? std::trunc(v + 0.5f) : -std::trunc(0.5f - v);
    if (!(r == r))
        return 0;
    if (r >= 2147483647.0f)
        return INT_MAX;
    if (r <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(r);
}

} // namespace Pixel
