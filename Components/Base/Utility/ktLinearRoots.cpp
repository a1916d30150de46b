#include "Components/Base/Utility/ktLinearRoots.h"

#include "Components/Base/Utility/ktLinearMatrix.h"

namespace ktLinear {

int solveQuadratic(double a, double b, double c, double roots[2]) {
    const double tol = distanceTolerance;
    if (std::fabs(a) < tol) {
        if (std::fabs(b) < tol)
            return 0;
        roots[0] = -c / b;
        return 1;
    }
    const double p = b / (2.0 * a);
    const double h = a * (p * p); // b^2 / 4a
    if (std::fabs(h) < tol) {
        // b is negligible: t^2 = -c / a. Deciding by the sign of -c / a rather
        // than of c alone keeps the answer right for a negative a.
        if (std::fabs(c) < tol) {
            roots[0] = 0.0;
            roots[1] = 0.0;
            return 2;
        }
        const double q = -c / a;
        if (q < 0.0)
            return 0;
        const double s = std::sqrt(q);
        roots[0] = -s;
        roots[1] = s;
        return 2;
    }
    const double g = c / h; // 4ac / b^2
    if (1.0 - g < 0.0)
        return 0;
    const double s = std::sqrt(1.0 - g);
    // The larger root in magnitude first; the other is c / (a r0), written
    // so that no two nearly equal values are subtracted.
    double r0 = p * (-1.0 - s);
    double r1 = p * g / (-1.0 - s);
    if (r0 > r1)
        swap(r0, r1);
    roots[0] = r0;
    roots[1] = r1;
    return 2;
}

int intersectLineCircle(const Line3d& line, const Plane3d& circle, double r, double params[2]) {
    // Move the circle to the origin with its axis along +z.
    Matrix3d m(1.0);
    m.rotateFromTo(circle.normal(), zAxis3d);
    m.translate(-circle.origin());
    const Point3d p = m.transformPoint(line.origin());
    const Point3d d = m.transformVector(line.direction());

    double roots[2] = {0.0, 0.0};
    const int n = solveQuadratic(d.x * d.x + d.y * d.y, 2.0 * (p.x * d.x + p.y * d.y),
                                 p.x * p.x + p.y * p.y - r * r, roots);
    if (n != 2)
        return 0;
    if (std::fabs(roots[1] - roots[0]) < distanceTolerance) {
        params[0] = roots[0];
        return 1;
    }
    params[0] = roots[0];
    params[1] = roots[1];
    return 2;
}

} // namespace ktLinear
