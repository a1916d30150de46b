/*
 * Builds, combines and inverts 2D and 3D affine transforms, stored as columns with the translation
 * last, and carries boxes, lines, planes and frames through them. Translating, scaling, rotating
 * and mirroring multiply on the right: the newest change acts on a point first, the transform
 * already held acts after it. The general rotations and mirrors build a separate matrix and pass
 * it to compose, which finishes its result in a local before writing. The inverse, transposed,
 * gives the matrix that keeps normals at right angles to their planes, and the record transforms
 * at the end rely on it.
 */
#include "Components/Base/Utility/ktLinearMatrix.h"

namespace ktLinear {

namespace {

// Gauss-Jordan elimination with partial pivoting on a work copy w of the
// linear part (row-major); v starts as the identity and ends as the inverse.
// A later row becomes the pivot row only when strictly larger, so ties keep
// the upper row. Fails, leaving the caller's matrix alone, on a pivot below
// the distance tolerance.
template <int N> bool gaussJordan(double (&w)[N][N], double (&v)[N][N]) {
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            v[i][j] = i == j ? 1.0 : 0.0;
    for (int k = 0; k < N; ++k) {
        // Example: for rows (0, 2) and (4, 0), the 4 is chosen and the rows swap; dividing by 4
        // and then by 2 leaves v as (0, 0.25) and (0.5, 0). Without the swap the first pivot would
        // be 0.
        int p = k;
        for (int r = k + 1; r < N; ++r)
            if (std::fabs(w[r][k]) > std::fabs(w[p][k]))
                p = r;
        if (p != k) {
            for (int j = 0; j < N; ++j) {
                swap(w[p][j], w[k][j]);
                swap(v[p][j], v[k][j]);
            }
        }
        const double pivot = w[k][k];
        // The limit is absolute, not relative to the size of the matrix, so a very small uniform
        // scale is refused even though its columns are independent.
        if (std::fabs(pivot) < distanceTolerance)
            return false;
        const double r = 1.0 / pivot;
        for (int j = 0; j < N; ++j) {
            w[k][j] *= r;
            v[k][j] *= r;
        }
        for (int i = 0; i < N; ++i) {
            if (i == k)
                continue;
            // Saved before the inner loop, which zeroes w[i][k] at j = k and would otherwise lose
            // the factor for the remaining columns. Rows above and below the pivot are both
            // cleared, so no back substitution is needed.
            const double f = w[i][k];
            for (int j = 0; j < N; ++j) {
                w[i][j] -= f * w[k][j];
                v[i][j] -= f * v[k][j];
            }
        }
    }
    return true;
}

} // namespace

// --- Matrix2d --------------------------------------------------------------

Box2d Matrix2d::transformBox(const Box2d& box) const {
    if (box.isUnset())
        return Box2d();
    // A rotation or shear can make any corner the extreme one, so all four are mapped. The result
    // encloses the image and may be larger: a unit square turned by 45 degrees gets a box about
    // 1.414 wide.
    Box2d r(transformPoint(Point2d(box.xmin, box.ymin)));
    r.extend(transformPoint(Point2d(box.xmin, box.ymax)));
    r.extend(transformPoint(Point2d(box.xmax, box.ymin)));
    r.extend(transformPoint(Point2d(box.xmax, box.ymax)));
    return r;
}

void Matrix2d::rotate(double angle) {
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    // Each new element mixes two old ones, so all four are computed before any is stored. From the
    // identity, a quarter turn gives a = 0, b = 1, c = -1, d = 0, which takes (1, 0) to (0, 1).
    // The translation stays as it is.
    const double na = cs * a + sn * c;
    const double nb = cs * b + sn * d;
    const double nc = -sn * a + cs * c;
    const double nd = -sn * b + cs * d;
    a = na;
    b = nb;
    c = nc;
    d = nd;
}

void Matrix2d::compose(Matrix2d& out, const Matrix2d& q) const {
    // Computed into locals first: out may be this or q.
    const Matrix2d r(a * q.a + c * q.b, b * q.a + d * q.b, a * q.c + c * q.d, b * q.c + d * q.d,
                     a * q.tx + c * q.ty + tx, b * q.tx + d * q.ty + ty);
    out = r;
}

bool Matrix2d::invert() {
    // Laid out by rows, so c, the second column's x part, sits beside a; the results are read back
    // in the same order.
    double w[2][2] = {{a, c}, {b, d}};
    double v[2][2];
    if (!gaussJordan(w, v))
        return false;
    a = v[0][0];
    c = v[0][1];
    b = v[1][0];
    d = v[1][1];
    // Uses the inverted a, b, c, d with the old translation: the inverse moves by -(inverse linear
    // part) t. Both values are needed before tx is overwritten.
    const double ntx = -(a * tx + c * ty);
    const double nty = -(b * tx + d * ty);
    tx = ntx;
    ty = nty;
    return true;
}

bool equalsWithin(const Matrix2d& m, const Matrix2d& n, double tol) {
    // The comparison is strict, so a tol of 0 answers false even for identical matrices.
    return std::fabs(m.a - n.a) < tol && std::fabs(m.b - n.b) < tol && std::fabs(m.c - n.c) < tol &&
           std::fabs(m.d - n.d) < tol && std::fabs(m.tx - n.tx) < tol &&
           std::fabs(m.ty - n.ty) < tol;
}

// --- Matrix3d --------------------------------------------------------------

Matrix3d::Matrix3d(const double (&columns4x4)[16]) {
    // Reads three of every four values; elements 3, 7, 11 and 15 are ignored, and the translation
    // comes from 12, 13 and 14.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i)
            m[j][i] = columns4x4[j * 4 + i];
}

Matrix3d::Matrix3d(const float (&elements)[12]) {
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i)
            m[j][i] = static_cast<double>(elements[j * 3 + i]);
}

Matrix3d::Matrix3d(const Point3d& origin, const Point3d& xAxis, const Point3d& yAxis,
                   const Point3d& zAxis)
    : m{{xAxis.x, xAxis.y, xAxis.z},
        {yAxis.x, yAxis.y, yAxis.z},
        {zAxis.x, zAxis.y, zAxis.z},
        {origin.x, origin.y, origin.z}} {}

Matrix3d& Matrix3d::operator+=(const Matrix3d& n) {
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i)
            m[j][i] += n.m[j][i];
    return *this;
}

Matrix3d& Matrix3d::operator-=(const Matrix3d& n) {
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i)
            m[j][i] -= n.m[j][i];
    return *this;
}

// Scales all twelve elements, translation included, whereas scale() leaves the translation alone.
Matrix3d& Matrix3d::operator*=(double s) {
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i)
            m[j][i] *= s;
    return *this;
}

bool operator==(const Matrix3d& a, const Matrix3d& b) {
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i)
            if (a.m[j][i] != b.m[j][i])
                return false;
    return true;
}

bool equalsWithin(const Matrix3d& a, const Matrix3d& b, double tol) {
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i)
            if (!(std::fabs(a.m[j][i] - b.m[j][i]) < tol))
                return false;
    return true;
}

Matrix3d operator+(const Matrix3d& a, const Matrix3d& b) {
    Matrix3d r = a;
    r += b;
    return r;
}

Matrix3d operator-(const Matrix3d& a, const Matrix3d& b) {
    Matrix3d r = a;
    r -= b;
    return r;
}

Matrix3d operator*(double s, const Matrix3d& a) {
    Matrix3d r = a;
    r *= s;
    return r;
}

void Matrix3d::transformHomogeneous(Point4d& out, const Point4d& h) const {
    // The translation is weighted by w: w = 0 gives a pure direction and w = 1 an ordinary point.
    // There is no division by w, which passes through unchanged.
    const Point3d p = transformVector(Point3d(h.x, h.y, h.z)) + h.w * column(3);
    out = Point4d(p.x, p.y, p.z, h.w);
}

void Matrix3d::translate(double dx, double dy, double dz) {
    // The offset is read in the transform's own axes: after a quarter turn about Z, translate(1,
    // 0, 0) moves the translation by (0, 1, 0).
    const Point3d t = transformVector(Point3d(dx, dy, dz));
    m[3][0] += t.x;
    m[3][1] += t.y;
    m[3][2] += t.z;
}

void Matrix3d::scale(double sx, double sy, double sz) {
    for (int i = 0; i < 3; ++i) {
        m[0][i] *= sx;
        m[1][i] *= sy;
        m[2][i] *= sz;
    }
}

namespace {
// Replaces columns p and q by cs P + sn Q and -sn P + cs Q.
void turnColumns(double (&m)[4][3], int p, int q, double angle) {
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    for (int i = 0; i < 3; ++i) {
        const double vp = m[p][i];
        const double vq = m[q][i];
        m[p][i] = cs * vp + sn * vq;
        m[q][i] = -sn * vp + cs * vq;
    }
}
} // namespace

void Matrix3d::rotateX(double angle) {
    turnColumns(m, 1, 2, angle);
}

void Matrix3d::rotateY(double angle) {
    // X becomes cs X - sn Z and Z becomes sn X + cs Z: the turn of (Z, X).
    turnColumns(m, 2, 0, angle);
}

void Matrix3d::rotateZ(double angle) {
    turnColumns(m, 0, 1, angle);
}

void Matrix3d::rotate(double angle, const Vector3d& axis) {
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    const Point3d n(axis);
    // Rodrigues' formula. crossMatrix(n) maps w to w x n, the reverse of the usual n x w, hence
    // the minus sign. The axis must be a unit vector, or the result is not a pure rotation.
    const Matrix3d r = cs * Matrix3d(1.0) + (1.0 - cs) * outerProduct(n, n) - sn * crossMatrix(n);
    compose(*this, r);
}

void Matrix3d::rotateAboutAxis(double angle, const Axis3d& line) {
    Matrix3d r(1.0);
    r.rotate(angle, line.direction());
    const Point3d o = line.origin();
    // Chosen so that o maps to itself, which keeps the whole line fixed: R o + (o - R o) = o.
    const Point3d t = o - r.transformVector(o);
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    compose(*this, r);
}

void Matrix3d::rotateFromTo(const Vector3d& a, const Vector3d& b) {
    Vector3d axis(cross(a, b));
    double angle = angleBetweenUnits(a, b);
    // Parallel directions have no usable cross product, whether they agree or oppose; the angle
    // tells the two apart. For (1, 0, 0) and (-1, 0, 0) it is a half turn, and any axis
    // perpendicular to a will do.
    if (!axis.valid) {
        if (!(angle > halfPi))
            return; // the same direction: nothing to turn
        axis = Vector3d(perpendicular(Point3d(a)));
        angle = degreesToRadians(180.0);
    }
    rotate(angle, axis);
}

void Matrix3d::mirror(const Plane3d& plane) {
    const Point3d n(plane.normal());
    Matrix3d r = Matrix3d(1.0) - 2.0 * outerProduct(n, n);
    const Point3d p = plane.origin();
    // Keeps the plane's origin in place. For the plane z = 5 this gives (0, 0, 10), so a point at
    // z = 3 goes to -3 + 10 = 7.
    const Point3d t = p - r.transformVector(p);
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    compose(*this, r);
}

Matrix3d Matrix3d::outerProduct(const Point3d& u, const Point3d& v) {
    const double uj[3] = {u.x, u.y, u.z};
    Matrix3d r(0.0);
    for (int j = 0; j < 3; ++j) {
        r.m[j][0] = uj[j] * v.x;
        r.m[j][1] = uj[j] * v.y;
        r.m[j][2] = uj[j] * v.z;
    }
    return r;
}

Matrix3d Matrix3d::crossMatrix(const Point3d& v) {
    // Column j is e_j x v.
    Matrix3d r(0.0);
    r.m[0][0] = 0.0;
    r.m[0][1] = -v.z;
    r.m[0][2] = v.y;
    r.m[1][0] = v.z;
    r.m[1][1] = 0.0;
    r.m[1][2] = -v.x;
    r.m[2][0] = -v.y;
    r.m[2][1] = v.x;
    r.m[2][2] = 0.0;
    return r;
}

void Matrix3d::transpose() {
    swap(m[0][1], m[1][0]);
    swap(m[0][2], m[2][0]);
    swap(m[1][2], m[2][1]);
    // Only the 3 x 3 part is transposed; the translation is dropped, so a normal matrix carries
    // none.
    m[3][0] = 0.0;
    m[3][1] = 0.0;
    m[3][2] = 0.0;
}

double Matrix3d::determinant() const {
    // Cofactor expansion along the first row of L (row i, column j is m[j][i]).
    const double l00 = m[0][0], l01 = m[1][0], l02 = m[2][0];
    const double l10 = m[0][1], l11 = m[1][1], l12 = m[2][1];
    const double l20 = m[0][2], l21 = m[1][2], l22 = m[2][2];
    return l00 * (l11 * l22 - l12 * l21) - l01 * (l10 * l22 - l12 * l20) +
           l02 * (l10 * l21 - l11 * l20);
}

double Matrix3d::homogeneousDeterminant() const {
    // The homogeneous row (0, 0, 0, 1) leaves only the cofactor of the corner.
    return determinant();
}

void Matrix3d::compose(Matrix3d& out, const Matrix3d& q) const {
    Matrix3d r;
    for (int j = 0; j < 3; ++j) {
        // The columns of q go through this matrix, so the result applies q first. Its translation
        // is a position and takes transformPoint, which adds this matrix's own translation.
        const Point3d c = transformVector(q.column(j));
        r.m[j][0] = c.x;
        r.m[j][1] = c.y;
        r.m[j][2] = c.z;
    }
    const Point3d t = transformPoint(q.column(3));
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    out = r;
}

Matrix3d product(const Matrix3d& p, const Matrix3d& q) {
    Matrix3d out;
    // The operands are exchanged, so p acts first. With p moving by (1, 0, 0) and q scaling by 2,
    // the origin ends at (2, 0, 0).
    q.compose(out, p);
    return out;
}

bool Matrix3d::invert() {
    double w[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            w[i][j] = m[j][i];
    double v[3][3];
    if (!gaussJordan(w, v))
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[j][i] = v[i][j];
    // The linear part is already inverted here while column 3 still holds the old translation, so
    // this must follow the write-back and precede the three assignments.
    const Point3d t = transformVector(column(3));
    m[3][0] = -t.x;
    m[3][1] = -t.y;
    m[3][2] = -t.z;
    return true;
}

bool Matrix3d::invertByCofactors() {
    const double det = determinant();
    // Tests the determinant, where invert tests each pivot, so the two can disagree: a uniform
    // scale of 0.01 has pivots of 0.01 but a determinant of 0.000001. isInvertible matches this
    // test.
    if (std::fabs(det) < distanceTolerance)
        return false;
    const double l00 = m[0][0], l01 = m[1][0], l02 = m[2][0];
    const double l10 = m[0][1], l11 = m[1][1], l12 = m[2][1];
    const double l20 = m[0][2], l21 = m[1][2], l22 = m[2][2];
    const double r = 1.0 / det;
    // Row i, column j of the inverse is the cofactor of (j, i) over det.
    double inv[3][3];
    inv[0][0] = (l11 * l22 - l12 * l21) * r;
    inv[0][1] = -(l01 * l22 - l02 * l21) * r;
    inv[0][2] = (l01 * l12 - l02 * l11) * r;
    inv[1][0] = -(l10 * l22 - l12 * l20) * r;
    inv[1][1] = (l00 * l22 - l02 * l20) * r;
    inv[1][2] = -(l00 * l12 - l02 * l10) * r;
    inv[2][0] = (l10 * l21 - l11 * l20) * r;
    inv[2][1] = -(l00 * l21 - l01 * l20) * r;
    inv[2][2] = (l00 * l11 - l01 * l10) * r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[j][i] = inv[i][j];
    const Point3d t = transformVector(column(3));
    m[3][0] = -t.x;
    m[3][1] = -t.y;
    m[3][2] = -t.z;
    return true;
}

bool Matrix3d::isInvertible() const {
    return std::fabs(determinant()) >= distanceTolerance;
}

void Matrix3d::normalMatrix(Matrix3d& out, bool& ok) const {
    Matrix3d r = *this;
    ok = r.invert();
    if (ok)
        r.transpose();
    // When the inversion fails, out receives an unchanged copy of this matrix, translation
    // included; normalMatrixOrSelf depends on that.
    out = r;
}

void Matrix3d::orientedNormalMatrix(Matrix3d& out, bool& ok) const {
    normalMatrix(out, ok);
    // A mirroring transform flips the inverse transpose against the cross product of transformed
    // edges; negating restores agreement. Mirroring x turns the normal (1, 0, 0) into (-1, 0, 0),
    // and this step turns it back.
    if (ok && determinant() < 0.0)
        out *= -1.0;
}

Box3d Matrix3d::transformBox(const Box3d& box) const {
    if (box.isUnset())
        return Box3d();
    Box3d r(transformPoint(box.minCorner()));
    // The bits of k pick the corner: k = 5 takes xmax, ymin and zmax. Corner 0 already started the
    // box.
    for (int k = 1; k < 8; ++k) {
        const Point3d corner((k & 1) ? box.xmax : box.xmin, (k & 2) ? box.ymax : box.ymin,
                             (k & 4) ? box.zmax : box.zmin);
        r.extend(transformPoint(corner));
    }
    return r;
}

// --- Records ---------------------------------------------------------------

namespace {
Vector3d turnDirection(const Matrix3d& m, const Vector3d& d) {
    // Converting back to Vector3d normalises, so a scale in m does not lengthen the direction, and
    // the translation plays no part.
    return Vector3d(m.transformVector(Point3d(d)));
}
Matrix3d normalMatrixOrSelf(const Matrix3d& m) {
    Matrix3d n;
    bool ok = false;
    m.normalMatrix(n, ok);
    return n;
}
} // namespace

Axis3d transform(const Matrix3d& m, const Axis3d& axis) {
    return Axis3d(m.transformPoint(axis.origin()), turnDirection(m, axis.direction()));
}

Axis3d transform(const Matrix3d& m, const Axis3d& axis, const Matrix3d& normalMatrix) {
    return Axis3d(m.transformPoint(axis.origin()), turnDirection(normalMatrix, axis.direction()));
}

Axis3d transformWithNormalMatrix(const Matrix3d& m, const Axis3d& axis) {
    return transform(m, axis, normalMatrixOrSelf(m));
}

Plane3d transform(const Matrix3d& m, const Plane3d& plane) {
    return Plane3d(m.transformPoint(plane.origin()), turnDirection(m, plane.normal()));
}

Plane3d transform(const Matrix3d& m, const Plane3d& plane, const Matrix3d& normalMatrix) {
    return Plane3d(m.transformPoint(plane.origin()), turnDirection(normalMatrix, plane.normal()));
}

Plane3d transformWithNormalMatrix(const Matrix3d& m, const Plane3d& plane) {
    // Under a scale of (2, 1, 1), the normal along (1, 1, 0) becomes (0.5, 1, 0), still at right
    // angles to the in-plane (1, -1, 0), now (2, -1, 0). Using m itself would give (2, 1, 0),
    // which is not.
    return transform(m, plane, normalMatrixOrSelf(m));
}

Line3d transform(const Matrix3d& m, const Line3d& line) {
    // The direction keeps its transformed length, so a parameter t still names the image of the
    // same point; the Axis3d versions renormalise and lose this under scaling.
    return Line3d::fromOriginDirection(m.transformPoint(line.origin()),
                                       m.transformVector(line.direction()));
}

Frame3d transform(const Matrix3d& m, const Frame3d& frame, const Matrix3d& normalMatrix) {
    // The constructor still orthogonalises, so under a shear vAxis loses its part along uAxis and
    // frame parameters no longer carry over. Passing false keeps the axes' separate lengths.
    return Frame3d(m.transformPoint(frame.origin()), turnDirection(normalMatrix, frame.normal()),
                   m.transformVector(frame.uAxis()), m.transformVector(frame.vAxis()), false);
}

Frame3d transform(const Matrix3d& m, const Frame3d& frame) {
    return transform(m, frame, normalMatrixOrSelf(m));
}

} // namespace ktLinear
