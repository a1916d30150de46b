#include "Application/Guides/GuideFrame.h"

#include <cmath>
#include <numbers>

double GuideFrame::directionOf(float vx, float vy) {
    // A vertical vector has no slope: its two directions are fixed values.
    if (vx == 0.0f)
        return vy >= 0.0f ? 1.5707964 : 4.712389;
    double angle = std::atan(double(vy) / double(vx));
    if (vx < 0.0f)
        angle += std::numbers::pi;
    if (angle < 0.0)
        angle += 2.0 * std::numbers::pi;
    return angle;
}
