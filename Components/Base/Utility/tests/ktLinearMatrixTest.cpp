/*
 * Checks the 2D and 3D affine matrices of ktLinear, together with the free functions that combine
 * them and apply them to points, planes, axes, lines, frames and boxes. The tests pin down
 * conventions that callers depend on: translation is stored after the axis vectors, in-place
 * operations act before the transform already held, and a failed inversion leaves the matrix as it
 * was. Exact comparison is used where the arithmetic gives exact results or two routes must agree
 * to the bit, and a tolerance where rounding enters. The helpers at the top start from a
 * default-constructed matrix, which is the identity, and the tests share no state.
 */
#include "Components/Base/Utility/ktLinearMatrix.h"

#include <gtest/gtest.h>

using namespace ktLinear;

namespace {

Matrix2d translation2d(double x, double y) {
    Matrix2d m;
    m.translate(x, y);
    return m;
}

Matrix2d rotation2d(double angle) {
    Matrix2d m;
    m.rotate(angle);
    return m;
}

// A few well-conditioned transforms that mix every element.
Matrix3d sampleMatrix3d(int k) {
    // The rotations and the translation leave the determinant alone, so it is the product of the
    // scales, -3 * (0.25 + k): -0.75 for k = 0 and -9.75 for k = 3. It is non-zero for k >= 0, so
    // the inversion tests can use these matrices, and negative, which the normal matrix test has
    // to correct for.
    Matrix3d m;
    m.translate(1.0 + k, -2.0, 0.5 * k);
    m.rotate(0.3 + 0.7 * k, Vector3d(1.0, 2.0 - k, 0.5));
    m.scale(1.5, 0.25 + k, -2.0);
    m.rotateX(0.2 * k);
    return m;
}

// The tolerance is absolute and applies to each coordinate separately. A failure is reported at
// these lines and not at the caller, so calls made in a loop need a SCOPED_TRACE to tell the cases
// apart.
void expectNear(const Point3d& a, const Point3d& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST(Matrix2d, ConstructionAndAxes) {
    const Matrix2d identity;
    EXPECT_EQ(identity, Matrix2d(1, 0, 0, 1, 0, 0));
    EXPECT_EQ(identity2d, identity);
    EXPECT_EQ(Matrix2d(3.0), Matrix2d(3, 0, 0, 3, 0, 0));
    // The origin comes first in this constructor but last in the element order, so (5, 6) ends up
    // as the final pair.
    Matrix2d m(Point2d(5, 6), Vector2d(1, 2), Vector2d(3, 4));
    EXPECT_EQ(m, Matrix2d(1, 2, 3, 4, 5, 6));
    Point2d o;
    Vector2d x;
    Vector2d y;
    m.getAxes(o, x, y);
    EXPECT_EQ(o, Point2d(5, 6));
    EXPECT_EQ(x, Vector2d(1, 2));
    EXPECT_EQ(y, Vector2d(3, 4));
    EXPECT_EQ(m.getTranslation(), Point2d(5, 6));
    // x = 1*1 + 3*1 + 5 = 9 and y = 2*1 + 4*1 + 6 = 12. The vector on the next line skips the
    // translation and gives (4, 6).
    EXPECT_EQ(m * Point2d(1, 1), Point2d(9, 12));
    EXPECT_EQ(m * Vector2d(1, 1), Vector2d(4, 6));
    m.setZero();
    EXPECT_EQ(m, Matrix2d(0.0));
    m.setIdentity();
    EXPECT_EQ(m, identity);
}

TEST(Matrix2d, TransformIntoTheSameRecordWritesNothing) {
    const Matrix2d m(2, 0, 0, 2, 1, 1);
    Point2d p(3, 4);
    // When source and destination are the same object the call leaves it alone, so a caller who
    // wants the result must pass a separate output.
    m.transformPoint(p, p);
    EXPECT_EQ(p, Point2d(3, 4));
    Vector2d v(3, 4);
    m.transformVector(v, v);
    EXPECT_EQ(v, Vector2d(3, 4));

    Point2d out;
    // The output is the first argument of this member: (3, 4) goes to (2*3 + 1, 2*4 + 1) = (7, 9).
    m.transformPoint(out, p);
    EXPECT_EQ(out, Point2d(7, 9));
    Vector2d vout;
    m.transformVector(vout, v);
    EXPECT_EQ(vout, Vector2d(6, 8));
}

TEST(Matrix2d, FreeProductAppliesTheFirstOperandFirst) {
    const Matrix2d t = translation2d(1, 0);
    const Matrix2d r = rotation2d(halfPi);

    // product(T, R): T first, then R: the origin goes to (1, 0), then (0, 1).
    const Point2d viaProduct = product(t, r).transformPoint(Point2d(0, 0));
    // The cosine of halfPi is not exactly zero in floating point, so the rotated coordinates need
    // a tolerance.
    EXPECT_NEAR(viaProduct.x, 0.0, 1e-15);
    EXPECT_NEAR(viaProduct.y, 1.0, 1e-15);
    EXPECT_EQ(t * r, product(t, r));

    // T.compose(out, R) = T R: R first (the origin stays), then T.
    Matrix2d out;
    t.compose(out, r);
    const Point2d viaCompose = out.transformPoint(Point2d(0, 0));
    EXPECT_NEAR(viaCompose.x, 1.0, 1e-15);
    EXPECT_NEAR(viaCompose.y, 0.0, 1e-15);

    // postMultiply and preMultiply reach the same T R from opposite sides: the first keeps T and
    // puts R on its right, the second keeps R and puts T on its left. Both must match compose
    // exactly.
    Matrix2d post = t;
    post.postMultiply(r);
    EXPECT_EQ(post, out);
    Matrix2d pre = r;
    pre.preMultiply(t);
    EXPECT_EQ(pre, out);
    // compose may write into its own operand.
    Matrix2d self = t;
    self.compose(self, r);
    EXPECT_EQ(self, out);
}

TEST(Matrix2d, InPlaceOperationsComposeOnTheRight) {
    const Matrix2d base(1, 2, 3, 5, 7, 11);
    struct Case {
        const char* name;
        Matrix2d applied;
        Matrix2d factor;
    };
    Matrix2d translated = base;
    // The offset passes through the axes of base before its translation is added: (2*1 - 3*3 + 7,
    // 2*2 - 3*5 + 11) = (0, 0). Composing on the other side would give (9, 8) instead.
    translated.translate(Vector2d(2, -3));
    Matrix2d scaled = base;
    scaled.scale(2, 0.5);
    Matrix2d uniform = base;
    uniform.scale(3);
    Matrix2d rotated = base;
    rotated.rotate(0.4);
    const Case cases[] = {
        {"translate", translated, Matrix2d(1, 0, 0, 1, 2, -3)},
        {"scale", scaled, Matrix2d(2, 0, 0, 0.5, 0, 0)},
        {"uniform scale", uniform, Matrix2d(3.0)},
        {"rotate", rotated, rotation2d(0.4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix2d expected;
        base.compose(expected, c.factor);
        EXPECT_TRUE(equalsWithin(c.applied, expected, 1e-12));
    }
    // The rotation is counter-clockwise.
    const Point2d p = rotation2d(halfPi) * Point2d(1, 0);
    EXPECT_NEAR(p.x, 0.0, 1e-15);
    EXPECT_NEAR(p.y, 1.0, 1e-15);
}

TEST(Matrix2d, SingularMatrixDoesNotInvert) {
    Matrix2d m(1, 1, 1, 1, 3, 4);
    EXPECT_FALSE(m.invert());
    EXPECT_EQ(m, Matrix2d(1, 1, 1, 1, 3, 4));
    // inverse() hands back the matrix itself when there is no inverse, so its result alone does
    // not reveal the failure; the return value of invert() does.
    EXPECT_EQ(m.inverse(), m);

    // A pivot just below the tolerance fails; just above it succeeds.
    Matrix2d tiny(1e-13, 0, 0, 1, 0, 0);
    EXPECT_FALSE(tiny.invert());
    Matrix2d small(1e-11, 0, 0, 1, 0, 0);
    EXPECT_TRUE(small.invert());
    EXPECT_DOUBLE_EQ(small.a, 1e11);
}

TEST(Matrix2d, InverseUndoesTheTransform) {
    // Two of these have a zero first element although they are invertible, so an elimination that
    // divided by it without exchanging rows would fail. The third has a determinant of 1 but axes
    // that differ in scale by a factor of a million.
    const Matrix2d ms[] = {Matrix2d(1, 2, 3, 5, 7, 11), Matrix2d(0, 1, -1, 0, 4, -2),
                           Matrix2d(1e-3, 0, 0, 1e3, 1, 1), Matrix2d(0, 2, 3, 0, 0, 0)};
    for (const Matrix2d& m : ms) {
        SCOPED_TRACE(testing::Message() << m.a << " " << m.b << " " << m.c << " " << m.d);
        Matrix2d inv = m;
        // A failed ASSERT leaves the whole test, so later matrices are not tried after one that
        // does not invert.
        ASSERT_TRUE(inv.invert());
        Matrix2d composed;
        m.compose(composed, inv);
        EXPECT_TRUE(equalsWithin(composed, identity2d, 1e-12));
        // compose above applies inv first, while product applies m first, so the inverse is
        // checked on both sides.
        EXPECT_TRUE(equalsWithin(product(m, inv), identity2d, 1e-12));
        const Point2d p(0.3, -7.0);
        const Point2d back = inv.transformPoint(m.transformPoint(p));
        EXPECT_NEAR(back.x, p.x, 1e-12);
        EXPECT_NEAR(back.y, p.y, 1e-12);
    }
}

TEST(Matrix2d, EqualsWithinIsStrict) {
    const Matrix2d m(1, 2, 3, 4, 5, 6);
    // The difference is exactly 0.5, which binary floating point represents without error, so this
    // shows that a difference equal to the tolerance is rejected.
    EXPECT_FALSE(equalsWithin(m, Matrix2d(1, 2, 3, 4, 5, 6.5), 0.5));
    EXPECT_TRUE(equalsWithin(m, Matrix2d(1, 2, 3, 4, 5, 6.25), 0.5));
}

TEST(Matrix2d, TransformBox) {
    EXPECT_TRUE(rotation2d(0.3).transformBox(Box2d()).isUnset());
    // A quarter turn sends (x, y) to (-y, x), so x from 0 to 2 becomes the y range and y from 0 to
    // 1 becomes the x range from -1 to 0.
    const Box2d turned = rotation2d(halfPi) * Box2d(0, 0, 2, 1);
    EXPECT_NEAR(turned.xmin, -1.0, 1e-15);
    EXPECT_NEAR(turned.xmax, 0.0, 1e-15);
    EXPECT_NEAR(turned.ymin, 0.0, 1e-15);
    EXPECT_NEAR(turned.ymax, 2.0, 1e-15);
}

TEST(Matrix3d, ConstructionForms) {
    EXPECT_EQ(Matrix3d(), identity3d);
    // The input is four columns of four. The fourth entry of each column is dropped, and 90, 91
    // and 92 are there to show up if one leaks into the matrix.
    const double columns[16] = {1, 2, 3, 90, 4, 5, 6, 91, 7, 8, 9, 92, 10, 11, 12, 1};
    const Matrix3d m(columns);
    EXPECT_EQ(m.column(0), Point3d(1, 2, 3));
    EXPECT_EQ(m.column(3), Point3d(10, 11, 12));
    // at() takes the row first: row 1 of column 2, which is (7, 8, 9), holds 8. The member array m
    // is indexed the other way round, column first.
    EXPECT_EQ(m.at(1, 2), 8.0);
    const float elements[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(Matrix3d(elements), m);
    const Matrix3d axes(Point3d(10, 11, 12), Point3d(1, 2, 3), Point3d(4, 5, 6), Point3d(7, 8, 9));
    EXPECT_EQ(axes, m);
    Point3d o, x, y, z;
    axes.getAxes(o, x, y, z);
    EXPECT_EQ(o, Point3d(10, 11, 12));
    EXPECT_EQ(z, Point3d(7, 8, 9));
    EXPECT_EQ(m.getTranslation(), o);
    EXPECT_EQ(m.transformPoint(Point3d(1, 0, 0)), Point3d(11, 13, 15));
    EXPECT_EQ(m.transformVector(Point3d(1, 0, 0)), Point3d(1, 2, 3));
}

TEST(Matrix3d, ElementWiseArithmeticAndEquality) {
    const float ea[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const float eb[12] = {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    const Matrix3d a(ea);
    const Matrix3d b(eb);
    const Matrix3d sum = a + b;
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(sum.column(j), Point3d(13, 13, 13)); // every element, translation too
    EXPECT_EQ(sum - b, a);
    Matrix3d c = a;
    c += b;
    c -= a;
    EXPECT_EQ(c, b);
    c *= 2.0;
    EXPECT_EQ(c, 2.0 * b);
    EXPECT_EQ(c, b + b);
    EXPECT_TRUE(a != b);
    Matrix3d nearly = a;
    // m[3] is the translation column, so this changes its z from 12 to 12.5 and shows that the
    // comparison covers the translation too.
    nearly.m[3][2] += 0.5;
    EXPECT_FALSE(equalsWithin(nearly, a, 0.5));
    EXPECT_TRUE(equalsWithin(nearly, a, 0.5000001));
}

TEST(Matrix3d, TransformIntoTheSameRecordWritesNothing) {
    const Matrix3d m = sampleMatrix3d(0);
    Point3d p(1, 2, 3);
    m.transformPoint(p, p);
    EXPECT_EQ(p, Point3d(1, 2, 3));
    transformPoint(m, p, p);
    EXPECT_EQ(p, Point3d(1, 2, 3));
    Point3d out;
    // The free function takes the source before the destination, unlike the 2D member, which takes
    // the output first.
    transformPoint(m, p, out);
    EXPECT_EQ(out, m * p);
    EXPECT_EQ(transformPoint(m, p), out);
    EXPECT_EQ(transformVector(m, p), m.transformVector(p));

    Point4d h(1, 2, 3, 2);
    // Unlike transformPoint, this does work in place. Converting to Point3d divides by w, so (1,
    // 2, 3, 2) stands for the point (0.5, 1, 1.5), and w itself must stay 2.
    m.transformHomogeneous(h, h);
    expectNear(Point3d(h), m.transformPoint(Point3d(0.5, 1, 1.5)), 1e-12);
    EXPECT_EQ(h.w, 2.0);
}

TEST(Matrix3d, FreeProductAppliesTheFirstOperandFirst) {
    Matrix3d t;
    t.translate(1, 0, 0);
    Matrix3d r;
    r.rotateZ(halfPi);
    expectNear(product(t, r).transformPoint(Point3d(0, 0, 0)), Point3d(0, 1, 0), 1e-15);
    Matrix3d out;
    t.compose(out, r);
    expectNear(out.transformPoint(Point3d(0, 0, 0)), Point3d(1, 0, 0), 1e-15);
    EXPECT_EQ(t * r, product(t, r));
    Matrix3d post = t;
    post.postMultiply(r);
    EXPECT_EQ(post, out);
    Matrix3d pre = r;
    pre.preMultiply(t);
    EXPECT_EQ(pre, out);
}

TEST(Matrix3d, RotationsAreRightHandedAndAgree) {
    struct Case {
        const char* name;
        void (Matrix3d::*turn)(double);
        Vector3d axis;
        Point3d from, to;
    };
    const Case cases[] = {
        {"x", &Matrix3d::rotateX, xAxis3d, {0, 1, 0}, {0, 0, 1}},
        {"y", &Matrix3d::rotateY, yAxis3d, {0, 0, 1}, {1, 0, 0}},
        {"z", &Matrix3d::rotateZ, zAxis3d, {1, 0, 0}, {0, 1, 0}},
    };
    // A base that is not the identity makes the side of composition matter; starting from the
    // identity, both sides would give the same matrix.
    const Matrix3d base = sampleMatrix3d(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3d quarter;
        (quarter.*c.turn)(halfPi);
        expectNear(quarter.transformPoint(c.from), c.to, 1e-15);

        // The axis form gives the same rotation, composed on the right too.
        Matrix3d byAxis = base;
        byAxis.rotate(0.7, c.axis);
        Matrix3d byName = base;
        (byName.*c.turn)(0.7);
        EXPECT_TRUE(equalsWithin(byAxis, byName, 1e-12));
    }

    Matrix3d zero;
    zero.rotate(0.5, Vector3d()); // an invalid axis leaves cs I
    // With a zero axis the terms built from the axis vanish and only the cosine on the diagonal
    // remains, about 0.878. The matrix therefore shrinks and does not stay the identity.
    EXPECT_TRUE(equalsWithin(zero, Matrix3d(std::cos(0.5)), 1e-15));
}

TEST(Matrix3d, TranslateAndScaleComposeOnTheRight) {
    Matrix3d m;
    m.rotateZ(halfPi);
    m.translate(Point3d(1, 0, 0)); // in the rotated axes
    expectNear(m.transformPoint(Point3d(0, 0, 0)), Point3d(0, 1, 0), 1e-15);
    Matrix3d s;
    s.scale(2, 3, 4);
    EXPECT_EQ(s.transformPoint(Point3d(1, 1, 1)), Point3d(2, 3, 4));
    // Scales accumulate: 2, 3 and 4 become 1, 1.5 and 2.
    s.scale(0.5);
    EXPECT_EQ(s.transformPoint(Point3d(1, 1, 1)), Point3d(1, 1.5, 2));
}

TEST(Matrix3d, RotateAboutAxisAndMirror) {
    Matrix3d m;
    // Half a turn about the vertical line through (1, 0, 0) takes x = 0 to x = 2 and keeps z.
    // Points on the line stay put, which the second check confirms.
    m.rotateAboutAxis(pi, Axis3d(Point3d(1, 0, 0), zAxis3d));
    expectNear(m.transformPoint(Point3d(0, 0, 5)), Point3d(2, 0, 5), 1e-14);
    expectNear(m.transformPoint(Point3d(1, 0, 0)), Point3d(1, 0, 0), 1e-14);

    Matrix3d mirror;
    mirror.mirror(Plane3d(Point3d(0, 0, 1), zAxis3d));
    // Reflection in the plane z = 1 sends z to 2*1 - z, so 3 becomes -1.
    EXPECT_EQ(mirror.transformPoint(Point3d(3, 4, 3)), Point3d(3, 4, -1));
    EXPECT_DOUBLE_EQ(mirror.determinant(), -1.0);
}

TEST(Matrix3d, OuterAndCrossMatrices) {
    const Point3d u(1, 2, 3);
    const Point3d v(-2, 0.5, 4);
    const Point3d p(0.3, -1, 2);
    // The first argument is the one dotted with the point and the second gives the direction of
    // the result. Here dot(u, p) = 0.3 - 2 + 6 = 4.3, so the image is 4.3 * v.
    expectNear(Matrix3d::outerProduct(u, v).transformPoint(p), dot(u, p) * v, 1e-15);
    // The point is the left operand of the cross product; swapping the operands would flip the
    // sign.
    expectNear(Matrix3d::crossMatrix(v).transformPoint(p), cross(p, v), 1e-15);
    EXPECT_EQ(Matrix3d::crossMatrix(v).getTranslation(), Point3d(0, 0, 0));
}

TEST(Matrix3d, TransposeAndDeterminant) {
    Matrix3d m = sampleMatrix3d(1);
    const double det = m.determinant();
    EXPECT_EQ(m.homogeneousDeterminant(), det);
    m.transpose();
    // Only the 3x3 part is transposed. The sample has a non-zero translation, and it is cleared,
    // not kept.
    EXPECT_EQ(m.getTranslation(), Point3d(0, 0, 0));
    EXPECT_NEAR(m.determinant(), det, 1e-12);
    EXPECT_EQ(m.at(0, 1), sampleMatrix3d(1).at(1, 0));
    Matrix3d s;
    s.scale(2, 3, 4);
    EXPECT_EQ(s.determinant(), 24.0);
}

TEST(Matrix3d, InverseUndoesTheTransform) {
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Matrix3d m = sampleMatrix3d(k);
        Matrix3d inv = m;
        ASSERT_TRUE(inv.invert());
        Matrix3d composed;
        m.compose(composed, inv);
        EXPECT_TRUE(equalsWithin(composed, identity3d, 1e-12));
        // Both matrix checks apply inv first; the point round trip below covers the order with m
        // first.
        EXPECT_TRUE(equalsWithin(product(inv, m), identity3d, 1e-12));
        expectNear(inv.transformPoint(m.transformPoint(Point3d(1, -2, 3))), Point3d(1, -2, 3),
                   1e-12);

        Matrix3d byCofactors = m;
        ASSERT_TRUE(byCofactors.invertByCofactors());
        EXPECT_TRUE(equalsWithin(byCofactors, inv, 1e-12));
        EXPECT_TRUE(m.isInvertible());
    }
}

TEST(Matrix3d, ScaleInverse) {
    Matrix3d m;
    m.scale(2.0);
    m.m[3][0] = 4.0;
    ASSERT_TRUE(m.invert());
    Matrix3d expected(0.5);
    // Undoing x' = 2x + 4 gives x = 0.5x' - 2. These values are exact in binary, so the matrices
    // can be compared with EXPECT_EQ.
    expected.m[3][0] = -2.0;
    EXPECT_EQ(m, expected);
}

TEST(Matrix3d, SingularMatrixDoesNotInvert) {
    Matrix3d flat;
    flat.scale(1, 1, 0);
    // The translation makes the matrix differ from a plain scale, so the comparisons with the
    // saved copy would also notice a failed inversion that had already altered it.
    flat.m[3][0] = 5.0;
    const Matrix3d before = flat;
    EXPECT_FALSE(flat.invert());
    EXPECT_EQ(flat, before);
    EXPECT_FALSE(flat.invertByCofactors());
    EXPECT_EQ(flat, before);
    EXPECT_EQ(flat.inverse(), before);
    EXPECT_FALSE(flat.isInvertible());

    Matrix3d nearly;
    nearly.scale(1, 1, 1e-13);
    EXPECT_FALSE(nearly.invert());
    Matrix3d barely;
    barely.scale(1, 1, 1e-11);
    EXPECT_TRUE(barely.invert());

    Matrix3d normal;
    // ok starts at the opposite of the expected value, so the check proves that the call writes
    // it. On failure the output receives the matrix itself, translation included.
    bool ok = true;
    flat.normalMatrix(normal, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(normal, flat);
}

TEST(Matrix3d, NormalMatrices) {
    Matrix3d m;
    m.scale(2, 1, 1);
    m.translate(3, 3, 3);
    Matrix3d n;
    bool ok = false;
    m.normalMatrix(n, ok);
    ASSERT_TRUE(ok);
    // The normal matrix is the inverse transpose of the 3x3 part, so the scale of 2 becomes 0.5
    // and the translation does not carry over.
    Matrix3d expected(1.0);
    expected.scale(0.5, 1, 1);
    EXPECT_TRUE(equalsWithin(n, expected, 1e-15));

    // A mirror reverses orientation: the oriented form is the negated
    // inverse transpose.
    Matrix3d mirror;
    mirror.mirror(Plane3d(Point3d(0, 0, 0), Vector3d(1, 1, 0)));
    Matrix3d plain;
    Matrix3d oriented;
    mirror.normalMatrix(plain, ok);
    ASSERT_TRUE(ok);
    mirror.orientedNormalMatrix(oriented, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(oriented, -1.0 * plain);
    Matrix3d rotation = sampleMatrix3d(0);
    rotation.scale(1, 1, -1); // the sample's own scale is negative: undo it
    ASSERT_GT(rotation.determinant(), 0.0);
    rotation.normalMatrix(plain, ok);
    rotation.orientedNormalMatrix(oriented, ok);
    EXPECT_EQ(oriented, plain);
}

TEST(Matrix3d, RotateFromTo) {
    // A Vector3d is brought to unit length when built, which is why the dot product below is
    // expected to be -1 and not -14, and why a maps onto b although the given components differ in
    // length.
    const Vector3d a(1, 2, 3);
    Matrix3d same = sampleMatrix3d(2);
    same.rotateFromTo(a, a);
    EXPECT_EQ(same, sampleMatrix3d(2));

    Matrix3d opposite;
    opposite.rotateFromTo(a, -a);
    const Vector3d turned(opposite.transformVector(Point3d(a)));
    EXPECT_NEAR(dot(turned, a), -1.0, 1e-12);
    EXPECT_NEAR(opposite.determinant(), 1.0, 1e-12); // a rotation, not a reflection
    // 180 degrees about an axis at right angles to a.
    const Point3d axis = perpendicular(Point3d(a));
    expectNear(opposite.transformVector(axis), axis, 1e-12);

    Matrix3d general;
    const Vector3d b(-1, 0.5, 2);
    general.rotateFromTo(a, b);
    const Vector3d mapped(general.transformVector(Point3d(a)));
    expectNear(Point3d(mapped), Point3d(b), 1e-12);
}

TEST(Matrix3d, TransformsRecords) {
    Matrix3d m;
    m.translate(1, 2, 3);
    m.scale(1, 4, 1);

    // A plane x = y: with a non-uniform scale only the normal matrix keeps
    // its normal at right angles to the transformed plane.
    const Plane3d plane(Point3d(0, 0, 0), Vector3d(1, -1, 0));
    const Point3d inPlane(1, 1, 0);
    // The image is (1, 4, 0). The normal matrix turns the normal (1, -1, 0) into a multiple of (1,
    // -0.25, 0), whose dot product with the image is 0. The matrix itself gives (1, -4, 0), which
    // is far from perpendicular: 1 - 16 = -15 before normalising.
    const Point3d image = m.transformVector(inPlane);
    const Plane3d viaNormalMatrix = transformWithNormalMatrix(m, plane);
    EXPECT_NEAR(dot(viaNormalMatrix.normal(), image), 0.0, 1e-12);
    EXPECT_EQ(viaNormalMatrix.origin(), Point3d(1, 2, 3));
    const Plane3d viaItself = transform(m, plane);
    EXPECT_GT(std::fabs(dot(viaItself.normal(), image)), 0.1);
    EXPECT_TRUE(viaItself.isValid());

    const Axis3d axis(Point3d(0, 0, 0), yAxis3d);
    const Axis3d movedAxis = transform(m, axis);
    EXPECT_EQ(movedAxis.origin(), Point3d(1, 2, 3));
    EXPECT_EQ(movedAxis.direction(), yAxis3d); // renormalised
    EXPECT_EQ(transform(m, axis, identity3d).direction(), yAxis3d);
    EXPECT_EQ(transformWithNormalMatrix(m, axis).direction(), yAxis3d);

    // A line keeps the scaled length of its direction, whereas an axis is brought back to unit
    // length.
    const Line3d line = transform(m, Line3d(Point3d(0, 0, 0), Point3d(0, 1, 0)));
    EXPECT_EQ(line.direction(), Point3d(0, 4, 0)); // not normalised

    const Frame3d frame(Point3d(0, 0, 0), zAxis3d, Point3d(1, 0, 0), Point3d(0, 1, 0), false);
    const Frame3d movedFrame = transform(m, frame);
    EXPECT_EQ(movedFrame.origin(), Point3d(1, 2, 3));
    EXPECT_EQ(movedFrame.normal(), zAxis3d);
    EXPECT_EQ(movedFrame.vAxis(), Point3d(0, 4, 0)); // lengths not equalised

    // Each point goes to (x + 1, 4y + 2, z + 3), so the unit box spans 1 to 2, 2 to 6 and 3 to 4.
    // An unset box stays unset and does not become a box at the translation.
    const Box3d box = transform(m, Box3d(0, 0, 0, 1, 1, 1));
    EXPECT_EQ(box, Box3d(1, 2, 3, 2, 6, 4));
    EXPECT_TRUE(transform(m, Box3d()).isUnset());

    // A singular matrix turns normals by itself.
    Matrix3d flat;
    // With no inverse there is no inverse transpose, so the normal (1, 1, 1) is multiplied by the
    // matrix directly, giving (1, 2, 0) up to length.
    flat.scale(1, 2, 0);
    const Plane3d flattened =
        transformWithNormalMatrix(flat, Plane3d(Point3d(0, 0, 0), Vector3d(1, 1, 1)));
    EXPECT_EQ(flattened.normal(), Vector3d(1, 2, 0));
}
