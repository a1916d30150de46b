/*
 * Treats a pen sample as a vector in the x-y plane that can be measured, turned and moved. rotate
 * goes through length and direction in single precision, while rotateAndTranslate applies the
 * rotation matrix to the stored doubles, so their results can differ slightly. Neither changes z,
 * pressure, tilt or time.
 */
#include "Application/InkDocuments/EposPoint.h"

#include <cmath>

namespace Epos {

namespace {
// The constants the direction is defined with, not the exact values of pi.
constexpr float kEposHalfPi = 1.570795f;
constexpr float kEposThreeHalfPi = 4.712385f;
constexpr float kEposPi = 3.14159f;
} // namespace

Point::Point() : x(0.0), y(0.0), z(0.0), pressure(0u), tiltX(0), tiltY(0), time(0ul) {}

Point::Point(double px, double py, double pz, unsigned int p, int tx, int ty, unsigned long t)
    : x(px), y(py), z(pz), pressure(p), tiltX(tx), tiltY(ty), time(t) {}

Point::Point(const Point& other) = default;

Point& Point::operator=(const Point& other) {
    if (this == &other)
        return *this;
    x = other.x;
    y = other.y;
    z = other.z;
    pressure = other.pressure;
    tiltX = other.tiltX;
    tiltY = other.tiltY;
    time = other.time;
    return *this;
}

bool Point::operator==(const Point& other) const {
    return x == other.x && y == other.y && z == other.z;
}

float Point::length() const {
    const float fx = float(x.get());
    const float fy = float(y.get());
    return std::sqrt(fx * fx + fy * fy);
}

float Point::direction() const {
    const float fx = float(x.get());
    const float fy = float(y.get());
    // Taken before the division by fx; the origin also ends here and gives 1.570795.
    if (fx == 0.0f)
        return fy >= 0.0f ? kEposHalfPi : kEposThreeHalfPi;
    if (fy == 0.0f)
        return fx > 0.0f ? 0.0f : kEposPi;
    // The arc tangent covers only the right half-plane, so points on the left are shifted: (-1, 1)
    // gives -0.785 - 3.14159, about -3.927. Results are therefore not confined to one fixed turn
    // starting at 0.
    const float angle = std::atan(fy / fx);
    return fx < 0.0f ? angle - kEposPi : angle;
}

void Point::rotate(float angle) {
    if (angle == 0.0f)
        return;
    const float r = length();
    if (r == 0.0f)
        return;
    // Turning (0, 2) by 1.570795 gives theta 3.14159 and r 2, so about (-2, 0).
    const float theta = angle + direction();
    x.set(double(std::cos(theta) * r));
    y.set(double(r * std::sin(theta)));
}

void Point::translate(double dx, double dy) {
    x.set(x.get() + dx);
    y.set(y.get() + dy);
}

void Point::rotateAndTranslate(float angle, double dx, double dy) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Both old coordinates are read first, because the new y still needs the old x.
    const double ox = x.get();
    const double oy = y.get();
    x.set(double(c) * ox - double(s) * oy + dx);
    y.set(double(s) * ox + double(c) * oy + dy);
}

} // namespace Epos
