/*
 * Converts between compass slots, angle with radius, and points whose y grows upward, so slot 0 is
 * right, 4 up, 8 left and 12 down.
 */
#include "Application/Overlays/MarkingMenu/ktMarkPosition.h"

#include <cmath>

ktMarkPosition::ktMarkPosition(int32_t pos, float r)
    : angle(angleOf(pos)), radius(r), position(pos) {}

ktMarkPosition ktMarkPosition::fromPoint(float px, float py) {
    ktMarkPosition p;
    p.angle = std::atan2(py, px);
    p.radius = std::sqrt(px * px + py * py);
    return p;
}

float ktMarkPosition::angleOf(int32_t position) {
    if (position == kList)
        position = 12;
    if (position < 0 || position > 15)
        return 0.0f;
    // Single precision throughout, so that angles compare exactly with the
    // ones measured from pointer positions.
    const float twoPi = 6.2831855f;
    float a = static_cast<float>(position) * twoPi * 0.0625f;
    // Brings angles into the range atan2 returns: slot 12 becomes -pi/2 instead of 3pi/2, while
    // slot 8 stays at pi.
    if (a > 3.1415927f)
        a -= twoPi;
    return a;
}

float ktMarkPosition::x() const {
    return std::cos(angle) * radius;
}

float ktMarkPosition::y() const {
    return std::sin(angle) * radius;
}
