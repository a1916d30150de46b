#include "Application/Tools/Canvas/TpTurnAngle.h"

#include <cmath>

float turnAngleAbout(float cx, float cy, float x, float y) {
    constexpr float kDeadZone = 5.0f;
    const float dx = x - cx;
    const float dy = y - cy;
    if (std::sqrt(dx * dx + dy * dy) < kDeadZone)
        return 0.0f;
    return float(std::atan2(double(dx), double(dy)) * 57.29577951308232);
}
