#pragma once

#include "Components/Base/Utility/ktLinearBox.h"
#include "Components/Base/Utility/ktLinearLine.h"
#include "Components/Base/Utility/ktLinearVector.h"

/// Affine transforms of the linear maths: `Matrix2d` for the plane and
/// `Matrix3d` for space, both double precision, both storing only the affine
/// part, column-major (the columns of the linear part, then the translation).
///
/// Composition follows the column-vector convention: P Q applies Q first.
/// Members compose on the right: `m.compose(out, q)` gives out = m q (q
/// applied first), and `translate`, `scale` and the rotations make m become
/// m times that transform. The free product is the other way round:
/// `product(p, q)` and `p * q` give q p, that is p applied first, then q.
///
/// The only failure is a singular matrix (a Gauss-Jordan pivot below
/// `distanceTolerance`), reported by a boolean; nothing throws.
/// Default construction gives the identity.
/// Threads: values; any thread.
namespace ktLinear {

/// An affine transform of the plane: (x, y) maps to
/// (a x + c y + tx, b x + d y + ty).
struct Matrix2d {
    double a;
    double b;
    double c;
    double d;
    double tx;
    double ty;

    /// The identity.
    constexpr Matrix2d() : Matrix2d(1.0) {}
    /// The uniform scale s: a = d = s, the rest 0.
    constexpr explicit Matrix2d(double s) : a(s), b(0.0), c(0.0), d(s), tx(0.0), ty(0.0) {}
    constexpr Matrix2d(double ea, double eb, double ec, double ed, double etx, double ety)
        : a(ea), b(eb), c(ec), d(ed), tx(etx), ty(ety) {}
    /// The transform taking the origin to `origin` and the unit axes to
    /// `xAxis` and `yAxis`.
    constexpr Matrix2d(const Point2d& origin, const Vector2d& xAxis, const Vector2d& yAxis)
        : a(xAxis.x), b(xAxis.y), c(yAxis.x), d(yAxis.y), tx(origin.x), ty(origin.y) {}

    void setIdentity() { *this = Matrix2d(1.0); }
    void setZero() { *this = Matrix2d(0.0); }
    void getAxes(Point2d& origin, Vector2d& xAxis, Vector2d& yAxis) const {
        origin = Point2d(tx, ty);
        xAxis = Vector2d(a, b);
        yAxis = Vector2d(c, d);
    }
    Point2d getTranslation() const { return Point2d(tx, ty); }

    /// out = M p. When out and p are the same record nothing is written.
    void transformPoint(Point2d& out, const Point2d& p) const {
        if (&out == &p)
            return;
        out.x = a * p.x + c * p.y + tx;
        out.y = b * p.x + d * p.y + ty;
    }
    /// out = the linear part applied to v. When out and v are the same record
    /// nothing is written.
    void transformVector(Vector2d& out, const Vector2d& v) const {
        if (&out == &v)
            return;
        out.x = a * v.x + c * v.y;
        out.y = b * v.x + d * v.y;
    }
    Point2d transformPoint(const Point2d& p) const {
        return Point2d(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty);
    }
    Vector2d transformVector(const Vector2d& v) const {
        return Vector2d(a * v.x + c * v.y, b * v.x + d * v.y);
    }
    /// The box of the four transformed corners; an unset box stays unset.
    Box2d transformBox(const Box2d& box) const;

    /// This becomes this times the translation (applied first, in this
    /// transform's own axes).
    void translate(double dx, double dy) {
        tx += a * dx + c * dy;
        ty += b * dx + d * dy;
    }
    void translate(const Vector2d& v) { translate(v.x, v.y); }
    /// This becomes this times the scale.
    void scale(double sx, double sy) {
        a *= sx;
        b *= sx;
        c *= sy;
        d *= sy;
    }
    void scale(double s) { scale(s, s); }
    /// This becomes this times the counter-clockwise rotation by angle
    /// (radians).
    void rotate(double angle);

    /// out = this q: q applied first, then this. out may be this or q.
    void compose(Matrix2d& out, const Matrix2d& q) const;
    /// this = this q.
    void postMultiply(const Matrix2d& q) { compose(*this, q); }
    /// this = q this.
    void preMultiply(const Matrix2d& q) { q.compose(*this, *this); }

    /// Inverts in place by Gauss-Jordan elimination with partial pivoting.
    /// A pivot below `distanceTolerance` makes it answer false and leave the
    /// matrix exactly as it was.
    bool invert();
    /// An inverted copy; the unchanged copy when singular.
    Matrix2d inverse() const {
        Matrix2d m = *this;
        m.invert();
        return m;
    }
};

inline bool operator==(const Matrix2d& m, const Matrix2d& n) {
    return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.tx == n.tx && m.ty == n.ty;
}
/// Every element differs by strictly less than tol.
bool equalsWithin(const Matrix2d& m, const Matrix2d& n, double tol);
/// The free product: q p, p applied first, then q.
inline Matrix2d product(const Matrix2d& p, const Matrix2d& q) {
    Matrix2d out;
    q.compose(out, p);
    return out;
}
/// Same as `product`: p applied first, then q.
inline Matrix2d operator*(const Matrix2d& p, const Matrix2d& q) {
    return product(p, q);
}
inline Point2d operator*(const Matrix2d& m, const Point2d& p) {
    return m.transformPoint(p);
}
inline Vector2d operator*(const Matrix2d& m, const Vector2d& v) {
    return m.transformVector(v);
}
inline Box2d operator*(const Matrix2d& m, const Box2d& box) {
    return m.transformBox(box);
}

/// An affine transform of space: p maps to x X + y Y + z Z + T, with X, Y, Z
/// the columns of the linear part L and T the translation. Stored as twelve
/// doubles, column by column: m[0] = X, m[1] = Y, m[2] = Z, m[3] = T.
struct Matrix3d {
    double m[4][3];

    /// The identity.
    constexpr Matrix3d() : Matrix3d(1.0) {}
    /// The uniform scale s: the diagonal of L is s, every other element 0.
    constexpr explicit Matrix3d(double s)
        : m{{s, 0.0, 0.0}, {0.0, s, 0.0}, {0.0, 0.0, s}, {0.0, 0.0, 0.0}} {}
    /// A 4 x 4 matrix stored column by column: the first three elements of
    /// each column.
    explicit Matrix3d(const double (&columns4x4)[16]);
    /// Twelve floats in the stored order, widened.
    explicit Matrix3d(const float (&elements)[12]);
    /// Columns X, Y, Z and translation `origin`.
    Matrix3d(const Point3d& origin, const Point3d& xAxis, const Point3d& yAxis,
             const Point3d& zAxis);

    void setIdentity() { *this = Matrix3d(1.0); }
    void setZero() { *this = Matrix3d(0.0); }
    void getAxes(Point3d& origin, Point3d& xAxis, Point3d& yAxis, Point3d& zAxis) const {
        xAxis = column(0);
        yAxis = column(1);
        zAxis = column(2);
        origin = column(3);
    }
    Point3d getTranslation() const { return column(3); }
    Point3d column(int j) const { return Point3d(m[j][0], m[j][1], m[j][2]); }
    /// The element of row i (0..2) in column j (0..3).
    double at(int i, int j) const { return m[j][i]; }

    Matrix3d& operator+=(const Matrix3d& n);
    Matrix3d& operator-=(const Matrix3d& n);
    Matrix3d& operator*=(double s);

    /// out = L p + T. When out and p are the same record nothing is written.
    void transformPoint(Point3d& out, const Point3d& p) const {
        if (&out == &p)
            return;
        out = transformPoint(p);
    }
    /// out = L v. When out and v are the same record nothing is written.
    void transformVector(Point3d& out, const Point3d& v) const {
        if (&out == &v)
            return;
        out = transformVector(v);
    }
    Point3d transformPoint(const Point3d& p) const {
        return Point3d(m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
                       m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
                       m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]);
    }
    Point3d transformVector(const Point3d& v) const {
        return Point3d(m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
                       m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
                       m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z);
    }
    /// (x, y, z) becomes L (x, y, z) + w T; w unchanged. out may be h.
    void transformHomogeneous(Point4d& out, const Point4d& h) const;

    /// T += L (dx, dy, dz): this becomes this times the translation.
    void translate(double dx, double dy, double dz);
    void translate(const Point3d& v) { translate(v.x, v.y, v.z); }
    /// X, Y and Z scaled by sx, sy and sz.
    void scale(double sx, double sy, double sz);
    void scale(double s) { scale(s, s, s); }
    /// This becomes this times the right-handed rotation about that axis.
    void rotateX(double angle);
    void rotateY(double angle);
    void rotateZ(double angle);
    /// This becomes this times the rotation by angle about the direction
    /// through the origin: R p = cs p + (1 - cs) n (n . p) + sn (n x p). The
    /// axis is used as stored; an invalid (zero) axis gives cs I.
    void rotate(double angle, const Vector3d& axis);
    /// This becomes this times the rotation about the line (rotation R about
    /// its direction, translation o - R o for its origin o).
    void rotateAboutAxis(double angle, const Axis3d& line);
    /// This becomes this times the rotation taking direction a to b; opposite
    /// directions turn 180 degrees about a perpendicular of a, equal ones
    /// leave the matrix unchanged.
    void rotateFromTo(const Vector3d& a, const Vector3d& b);
    /// This becomes this times the reflection in the plane.
    void mirror(const Plane3d& plane);

    /// The linear map p -> v (u . p), translation 0.
    static Matrix3d outerProduct(const Point3d& u, const Point3d& v);
    /// The linear map p -> p x v, translation 0.
    static Matrix3d crossMatrix(const Point3d& v);

    /// Transposes L in place; the translation becomes 0.
    void transpose();
    /// The determinant of L.
    double determinant() const;
    /// The determinant of the 4 x 4 homogeneous form (the same value).
    double homogeneousDeterminant() const;

    /// out = this q (translation this.L q.T + this.T). out may be this or q.
    void compose(Matrix3d& out, const Matrix3d& q) const;
    void postMultiply(const Matrix3d& q) { compose(*this, q); }
    void preMultiply(const Matrix3d& q) { q.compose(*this, *this); }

    /// Gauss-Jordan with partial pivoting; false and unchanged when a pivot
    /// falls below `distanceTolerance`.
    bool invert();
    Matrix3d inverse() const {
        Matrix3d r = *this;
        r.invert();
        return r;
    }
    /// Inverts by the adjugate; false and unchanged when |det| <
    /// `distanceTolerance`.
    bool invertByCofactors();
    bool isInvertible() const;
    /// out = the inverse transposed (translation 0), ok = true; for a
    /// singular matrix ok = false and out is an unchanged copy.
    void normalMatrix(Matrix3d& out, bool& ok) const;
    /// `normalMatrix`, negated when this matrix reverses orientation.
    void orientedNormalMatrix(Matrix3d& out, bool& ok) const;

    /// The box of the eight transformed corners; an unset box stays unset.
    Box3d transformBox(const Box3d& box) const;
};

bool operator==(const Matrix3d& m, const Matrix3d& n);
bool equalsWithin(const Matrix3d& m, const Matrix3d& n, double tol);
Matrix3d operator+(const Matrix3d& m, const Matrix3d& n);
Matrix3d operator-(const Matrix3d& m, const Matrix3d& n);
Matrix3d operator*(double s, const Matrix3d& m);
/// The free product: q p, p applied first, then q.
Matrix3d product(const Matrix3d& p, const Matrix3d& q);
inline Matrix3d operator*(const Matrix3d& p, const Matrix3d& q) {
    return product(p, q);
}
inline Point3d operator*(const Matrix3d& m, const Point3d& p) {
    return m.transformPoint(p);
}

inline Point3d transformPoint(const Matrix3d& m, const Point3d& p) {
    return m.transformPoint(p);
}
/// out = m p; nothing is written when out and p are the same record.
inline void transformPoint(const Matrix3d& m, const Point3d& p, Point3d& out) {
    m.transformPoint(out, p);
}
inline Point3d transformVector(const Matrix3d& m, const Point3d& v) {
    return m.transformVector(v);
}

// Applying a transform to the records of space. Origins go through the
// matrix; directions and normals through the linear part and are
// renormalised; line directions are not normalised.

/// Direction by the matrix itself.
Axis3d transform(const Matrix3d& m, const Axis3d& axis);
/// Direction by the given normal matrix.
Axis3d transform(const Matrix3d& m, const Axis3d& axis, const Matrix3d& normalMatrix);
/// Direction by `normalMatrix` of m (by m itself when m is singular).
Axis3d transformWithNormalMatrix(const Matrix3d& m, const Axis3d& axis);
/// Normal by the matrix itself.
Plane3d transform(const Matrix3d& m, const Plane3d& plane);
Plane3d transform(const Matrix3d& m, const Plane3d& plane, const Matrix3d& normalMatrix);
Plane3d transformWithNormalMatrix(const Matrix3d& m, const Plane3d& plane);
Line3d transform(const Matrix3d& m, const Line3d& line);
/// Normal by the normal matrix of m (m itself when singular); both axes by
/// the linear part; then re-orthogonalised without equalising lengths.
Frame3d transform(const Matrix3d& m, const Frame3d& frame);
Frame3d transform(const Matrix3d& m, const Frame3d& frame, const Matrix3d& normalMatrix);
inline Box3d transform(const Matrix3d& m, const Box3d& box) {
    return m.transformBox(box);
}

/// The identities, built at compile time.
inline constexpr Matrix2d identity2d(1.0);
inline constexpr Matrix3d identity3d(1.0);

} // namespace ktLinear
