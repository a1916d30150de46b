#pragma once

#include "Application/InkDocuments/EposProperty.h"

namespace Epos {

/// One pen sample: position in the units of its file, pressure in raw
/// device units, tilt and time stamp.
/// Threads: a value; one thread at a time.
class Point {
public:
    /// All seven members 0.
    Point();
    Point(double x, double y, double z, unsigned int pressure, int tiltX, int tiltY,
          unsigned long time);
    Point(const Point& other);
    /// Copies each member that differs.
    Point& operator=(const Point& other);

    /// Equal positions (x, y and z); pressure, tilt and time do not count.
    bool operator==(const Point& other) const;

    /// The distance from the origin, from x and y in single precision.
    float length() const;
    /// The angle of (x, y) in radians, from x and y in single precision:
    /// 1.570795 straight up, 4.712385 straight down, 0 or 3.14159 along the
    /// x axis, else the arc tangent of y / x less 3.14159 when x < 0.
    float direction() const;
    /// Turns the point about the origin (nothing for a zero angle or the
    /// origin itself).
    void rotate(float angle);
    void translate(double dx, double dy);
    /// Turns about the origin, then moves.
    void rotateAndTranslate(float angle, double dx, double dy);

    Property<double> x;
    Property<double> y;
    Property<double> z;
    Property<unsigned int> pressure;
    Property<int> tiltX;
    Property<int> tiltY;
    Property<unsigned long> time;
};

} // namespace Epos
