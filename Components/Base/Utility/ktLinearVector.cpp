/*
 * Angles, axis choices and rotations of directions, mostly built on one another. The two
 * interpolators chain downwards: the displacement form asks slerp for a direction, and slerp takes
 * the angle from a clamped arccosine and turns about the cross product of its inputs. Invalid
 * directions are caught by their flag before any trigonometry that would need a real axis. Nothing
 * keeps state; only the shared tolerances are read.
 */
#include "Components/Base/Utility/ktLinearVector.h"

namespace ktLinear {

namespace {
// Rounding can push the dot product of two unit vectors just past 1, where acos would give NaN.
double clampUnit(double c) {
    return c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
}
} // namespace

Point3d perpendicular(const Point3d& v) {
    // w = (z, x, y) is parallel to v only when x = y = z; flipping the first
    // component for that diagonal (both products positive) keeps w off v.
    const double zw = (v.x * v.y > 0.0 && v.y * v.z > 0.0) ? -v.z : v.z;
    // For v = (1, 1, 1), w is (-1, 1, 1) and the result (0, 2, -2). A zero v gives zero.
    const Point3d w(zw, v.x, v.y);
    return cross(w, v);
}

int dominantAxis(double x, double y, double z) {
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const double az = std::fabs(z);
    // Strict comparisons settle ties: (1, 1, 1) gives 1 and (1, 0, 1) gives 2.
    if (ax > ay)
        return ax > az ? 0 : 2;
    return ay < az ? 2 : 1;
}

Vector3d dominantAxisDirection(double x, double y, double z) {
    switch (dominantAxis(x, y, z)) {
    case 0:
        return Vector3d(x, 0.0, 0.0);
    case 1:
        return Vector3d(0.0, y, 0.0);
    default:
        return Vector3d(0.0, 0.0, z);
    }
}

double angleBetweenUnits(const Vector3d& a, const Vector3d& b) {
    return std::acos(clampUnit(dot(a, b)));
}

bool angleBetween(const Vector3d& a, const Vector3d& b, double& angle) {
    if (!a.valid || !b.valid) {
        angle = halfPi;
        return false;
    }
    angle = angleBetweenUnits(a, b);
    return true;
}

float angle2f(const Vector2f& a, const Vector2f& b) {
    Vector2f an = a;
    Vector2f bn = b;
    // A vector too short to normalise becomes (0, 0), so both products below vanish and the angle
    // is pi/2.
    an.normalize();
    bn.normalize();
    float c = dot(an, bn);
    if (c < -1.0f)
        c = -1.0f;
    else if (c > 1.0f)
        c = 1.0f;
    const float angle = static_cast<float>(std::acos(static_cast<double>(c)));
    // The sign of the cross term picks the half turn; a slightly negative one
    // (rounding on nearly parallel vectors) keeps the angle below pi.
    const float k =
        static_cast<float>(static_cast<double>(an.x) * bn.y - static_cast<double>(an.y) * bn.x);
    if (k < -1e-6f)
        return static_cast<float>(twoPi - static_cast<double>(angle));
    return angle;
}

bool angle2fChecked(const Vector2f& a, const Vector2f& b, float& angle) {
    if (a.length() == 0.0f || b.length() == 0.0f) {
        angle = static_cast<float>(halfPi);
        return false;
    }
    angle = angle2f(a, b);
    return true;
}

namespace {
template <class Axis>
double polarAngleOf(const Vector3d& n, const Axis& u, const Axis& v, bool wrap) {
    if (!n.valid)
        return 0.0;
    double angle = std::atan2(dot(n, v), dot(n, u));
    if (wrap && angle < 0.0)
        angle += twoPi;
    return angle;
}
} // namespace

double polarAngle(const Vector3d& n, const Point3d& u, const Point3d& v, bool wrap) {
    return polarAngleOf(n, u, v, wrap);
}

double polarAngle(const Vector3d& n, const Vector3d& u, const Vector3d& v, bool wrap) {
    return polarAngleOf(n, u, v, wrap);
}

Point3d rotateAboutDirection(const Point3d& p, const Vector3d& n, double angle) {
    if (!n.valid)
        return p;
    // Only the part across n turns; p3 is that part a quarter turn on. With n = z and angle pi/2,
    // (1, 0, 2) splits into (0, 0, 2) and (1, 0, 0), giving (0, 1, 2).
    const Point3d p1 = componentAlong(p, n);
    const Point3d p2 = p - p1;
    const Point3d p3 = cross(n, p2);
    return p1 + std::cos(angle) * p2 + std::sin(angle) * p3;
}

Vector3d slerp(const Vector3d& a, const Vector3d& b, double t) {
    if (!a.valid || !b.valid)
        return a;
    Vector3d axis(cross(a, b));
    const double theta = angleBetweenUnits(a, b);
    // The cross product vanishes for both equal and opposite directions, so theta has to tell them
    // apart below.
    if (axis.valid)
        return Vector3d(rotateAboutDirection(Point3d(a), axis, t * theta));
    if (theta > halfPi) {
        // Opposite directions: any axis at right angles to a will do.
        axis = Vector3d(perpendicular(Point3d(a)));
        return Vector3d(rotateAboutDirection(Point3d(a), axis, t * theta));
    }
    return a;
}

Point3d interpolateVectors(const Point3d& a, const Point3d& b, double t) {
    const Vector3d direction = slerp(Vector3d(a), Vector3d(b), t);
    // Length is blended separately from direction: (2, 0, 0) and (0, 4, 0) at t = 0.5 give length
    // 3 at 45 degrees.
    const double length = (1.0 - t) * a.length() + t * b.length();
    return direction * length;
}

} // namespace ktLinear
