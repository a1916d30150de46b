/*
 * A stamp's radius, aspect, rotation and transform are reduced here to one coarse matrix, with the
 * 2 x 2 arithmetic that this takes. computeStampMatrix multiplies the transform onto the rotation
 * and scale, splits the product with decompose, rounds each part and rebuilds it with
 * setRotationScaleShear. Those two methods are inverses, so a change to one formula needs the
 * matching change in the other.
 */
#include "Components/PaintCore/Brushes/StampMatrix.h"

#include <algorithm>
#include <cmath>

#include "Components/PaintCore/Brushes/Stamp.h"

bool StampMatrix::invert() {
    const float det = determinant();
    if (det == 0.0f)
        return false;
    // All four results are computed before any is stored, since they read the old entries.
    const float a = m11 / det, b = -m01 / det, c = -m10 / det, d = m00 / det;
    m00 = a, m01 = b, m10 = c, m11 = d;
    return true;
}

void StampMatrix::premultiply(const StampMatrix& t) {
    // The copy keeps the old entries readable while they are overwritten; t is read directly, so
    // it must be a separate object.
    const StampMatrix s = *this;
    m00 = t.m00 * s.m00 + t.m01 * s.m10;
    m01 = t.m00 * s.m01 + t.m01 * s.m11;
    m10 = t.m10 * s.m00 + t.m11 * s.m10;
    m11 = t.m10 * s.m01 + t.m11 * s.m11;
}

void StampMatrix::postmultiply(const StampMatrix& t) {
    const StampMatrix s = *this;
    m00 = s.m00 * t.m00 + s.m01 * t.m10;
    m01 = s.m00 * t.m01 + s.m01 * t.m11;
    m10 = s.m10 * t.m00 + s.m11 * t.m10;
    m11 = s.m10 * t.m01 + s.m11 * t.m11;
}

void StampMatrix::scaleRows(float a, float b) {
    m00 *= a, m01 *= a;
    m10 *= b, m11 *= b;
}

void StampMatrix::setDiagonal(float a, float d) {
    m00 = a, m01 = 0, m10 = 0, m11 = d;
}

void StampMatrix::setRotationScale(float rx, float ry, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    m00 = rx * c;
    m01 = ry * s;
    m10 = -rx * s;
    m11 = ry * c;
}

void StampMatrix::setRotationScaleShear(float rx, float ry, float k, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    m00 = rx * (c + k * s);
    m01 = ry * s;
    m10 = rx * (k * c - s);
    m11 = ry * c;
}

// The determinant must not be 0, as it is a divisor. The matrix (10, 0; 5, 5) gives ry = 5, det =
// 50, rx = 10, k = 25 / 50 = 0.5 and angle 0.
void StampMatrix::decompose(float& rx, float& ry, float& k, float& angle) const {
    ry = std::hypot(m01, m11);
    const float det = determinant();
    rx = det / ry;
    k = (m00 * m01 + m10 * m11) / det;
    angle = std::atan2(m01, m11);
}

StampMatrix computeStampMatrix(const Stamp& stamp) {
    float rx = stamp.radius();
    float ry = stamp.radius() * stamp.aspect();
    float angle = -stamp.rotation();
    float k = 0.0f;
    const bool transformed = !stamp.transform().isIdentity();
    if (transformed) {
        StampMatrix m;
        m.setRotationScale(rx, ry, float(double(angle) * 0.017453292519943295));
        m.premultiply(stamp.transform());
        m.decompose(rx, ry, k, angle);
        // decompose returns radians, but the rounding below works in degrees.
        angle = float(double(angle) * 57.29577951308232);
    }
    // Rotation to multiples of 3 degrees, half away from zero.
    angle = 3.0f * std::trunc(angle * 0.33333334f + (angle < 0.0f ? -0.5f : 0.5f));
    // Radii to whole pixels for large or transformed stamps, else to 1/16.
    if (std::max(rx, ry) > 56.0f || transformed) {
        rx = std::trunc(rx + 0.5f);
        ry = std::trunc(ry + 0.5f);
    } else {
        // A radius of 10.03 becomes trunc(160.98) / 16 = 10.
        rx = std::trunc(rx * 16.0f + 0.5f) / 16.0f;
        ry = std::trunc(ry * 16.0f + 0.5f) / 16.0f;
    }
    // Shear to tenths, at most 1.5 either way.
    if (k >= 0.0f) {
        // A shear of 0.27 becomes floor(3.2) x 0.1 = 0.3, and -0.27 mirrors it to -0.3.
        if (k > 1.5f)
            k = 1.5f;
        else if (k != 0.0f)
            k = std::floor((k + 0.05f) * 10.0f) * 0.1f;
    } else {
        if (k < -1.5f)
            k = -1.5f;
        else
            k = std::floor((0.05f - k) * 10.0f) * -0.1f;
    }
    StampMatrix result;
    result.setRotationScaleShear(rx, ry, k, float(double(angle) * 0.017453292519943295));
    return result;
}
