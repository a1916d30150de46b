/*
 * Computes a turn angle with atan2 taking x first: an offset of (10, 0) gives 90 degrees, (0, -10)
 * gives 180.
 */
#include "Application/Tools/Canvas/TpTurnAngle.h"

#include <cmath>

float turnAngleAbout(float cx, float cy, float x, float y, double pixelsPerUnit) {
    constexpr double kDeadZone = 5.0;
    const double dx = double(x) - double(cx), dy = double(y) - double(cy);
    if (std::sqrt(dx * dx + dy * dy) * pixelsPerUnit < kDeadZone)
        return 0.0f;
    return float(std::atan2(dx, dy) * 57.29577951308232);
}
