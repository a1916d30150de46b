#pragma once

class Stamp;

/// A 2 x 2 float matrix (m00, m01; m10, m11), row-major, acting on column
/// vectors (x, y): the extra transform of a stamp and the quantised matrix
/// of a stamp image, which carries its radii, shear and rotation. Identity
/// by default. Single precision throughout; angles in radians.
struct StampMatrix {
    float m00 = 1, m01 = 0, m10 = 0, m11 = 1;

    StampMatrix() = default;
    StampMatrix(float a, float b, float c, float d) : m00(a), m01(b), m10(c), m11(d) {}

    /// All four entries exactly 1, 0, 0, 1.
    bool isIdentity() const { return m00 == 1 && m01 == 0 && m10 == 0 && m11 == 1; }
    bool operator==(const StampMatrix& o) const {
        return m00 == o.m00 && m01 == o.m01 && m10 == o.m10 && m11 == o.m11;
    }
    bool operator!=(const StampMatrix& o) const { return !(*this == o); }

    float determinant() const { return m00 * m11 - m01 * m10; }
    /// Inverts in place; false (and unchanged) when the determinant is 0.
    bool invert();
    /// this = t x this.
    void premultiply(const StampMatrix& t);
    /// this = this x t.
    void postmultiply(const StampMatrix& t);
    /// Row 0 times a, row 1 times b.
    void scaleRows(float a, float b);
    /// (a, 0, 0, d).
    void setDiagonal(float a, float d);
    /// m00 = rx cos, m01 = ry sin, m10 = -rx sin, m11 = ry cos.
    void setRotationScale(float rx, float ry, float angle);
    /// m00 = rx (cos + k sin), m01 = ry sin, m10 = rx (k cos - sin),
    /// m11 = ry cos.
    void setRotationScaleShear(float rx, float ry, float k, float angle);
    /// The radii, shear and angle that setRotationScaleShear turns back into
    /// this matrix.
    void decompose(float& rx, float& ry, float& k, float& angle) const;
};

/// The quantised matrix of a stamp: its radii (radius, radius x aspect)
/// turned by its rotation rounded to 3 degrees, and with a transform the
/// shear (to 0.1, at most 1.5 in size) of transform x rotation-scale; radii
/// in sixteenths of a pixel up to 56 pixels without a transform, else whole
/// pixels. Nearly equal stamps give equal matrices; stamp images are sized
/// and cached by it.
StampMatrix computeStampMatrix(const Stamp& stamp);
