/*
 * Pins down the exact behaviour of the ktLinear points, vectors and directions, in double and in
 * float. Static assertions fix copyability, sizes and result types at compile time; the tests then
 * move from tolerances through arithmetic and normalising to angles, rotation and interpolation.
 * Values are compared exactly where the order of rounding matters, and with a margin where roots
 * or trigonometric functions round. A recurring case is the direction too short to normalise: it
 * is invalid, and the tests fix what several functions answer for it. The tests share only the
 * library's tolerance variables, which the first test recomputes.
 */
#include "Components/Base/Utility/ktLinear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

using namespace ktLinear;

// The small value types are copied bytewise all over the program.
static_assert(std::is_trivially_copyable_v<Point2d>);
static_assert(std::is_trivially_copyable_v<Vector2d>);
static_assert(std::is_trivially_copyable_v<Pair2d>);
static_assert(std::is_trivially_copyable_v<Point2f>);
static_assert(std::is_trivially_copyable_v<Vector2f>);
static_assert(std::is_trivially_copyable_v<Point3d>);
static_assert(std::is_trivially_copyable_v<Vector3d>);
static_assert(std::is_trivially_copyable_v<Point3f>);
static_assert(std::is_trivially_copyable_v<Point4d>);
static_assert(std::is_trivially_copyable_v<Interval>);
static_assert(std::is_trivially_copyable_v<Box2d>);
static_assert(std::is_trivially_copyable_v<Box3d>);
static_assert(std::is_trivially_copyable_v<Line2d>);
static_assert(std::is_trivially_copyable_v<Line3d>);
static_assert(std::is_trivially_copyable_v<Axis3d>);
static_assert(std::is_trivially_copyable_v<Plane3d>);
static_assert(std::is_trivially_copyable_v<Frame3d>);
static_assert(std::is_trivially_copyable_v<Matrix2d>);
static_assert(std::is_trivially_copyable_v<Matrix3d>);
// The most used type costs only its member stores: no initialisation, no
// destructor.
static_assert(std::is_trivially_default_constructible_v<Point2d>);
static_assert(std::is_trivially_destructible_v<Point2d>);
// The 96 bytes of Matrix3d are the room of twelve doubles, not the nine of a plain 3 by 3 matrix.
// Padding or an extra member in one of these types would break the build here.
static_assert(sizeof(Point2d) == 16 && sizeof(Point3f) == 12 && sizeof(Matrix3d) == 96);
// Point minus point is a displacement.
static_assert(std::is_same_v<decltype(Point2d() - Point2d()), Vector2d>);
static_assert(std::is_same_v<decltype(Point2d() + Vector2d()), Point2d>);
// Scaling a direction has to leave the direction type, because Vector3d normalises what it is
// constructed from and would lose the factor.
static_assert(std::is_same_v<decltype(2.0 * Vector3d()), Point3d>);

TEST(LinearTolerance, ValuesAreSetBeforeMainAndStableUnderReinitialisation) {
    EXPECT_EQ(distanceTolerance, 1e-12);
    EXPECT_EQ(squaredDistanceTolerance, 1e-24);
    EXPECT_EQ(floatDistanceTolerance, 1e-6f);
    EXPECT_EQ(floatSquaredTolerance, 1e-12f);
    EXPECT_EQ(tolerance, 1e-6f);
    // The angular tolerance is 1e-5 degrees, about 1.745e-7 radians. The expected values repeat
    // this product literally because the comparisons below are exact.
    const double angle = 1e-5 * 0.017453292519943295;
    EXPECT_EQ(cosAngularTolerance, std::cos(angle));
    EXPECT_EQ(sinSquaredAngularTolerance, std::sin(angle) * std::sin(angle));
    // The cosine is about 1 - 1.5e-14: close to 1, but still distinct from it in double. If it
    // rounded to 1.0, rounding alone could make parallel directions fail the test.
    EXPECT_LT(cosAngularTolerance, 1.0);

    // The compile-time values are exactly what the run-time definition gives.
    const double cosBefore = cosAngularTolerance;
    const double sinBefore = sinSquaredAngularTolerance;
    // This writes the shared tolerances again, so the values must come back bit for bit; other
    // tests here read them as well.
    initTolerances();
    EXPECT_EQ(cosAngularTolerance, cosBefore);
    EXPECT_EQ(sinSquaredAngularTolerance, sinBefore);
}

TEST(LinearTolerance, AngleConversions) {
    // Exact equality demands a single multiplication by this constant; multiplying by pi and
    // dividing by 180 could differ in the last place.
    EXPECT_EQ(degreesToRadians(180.0), 180.0 * 0.017453292519943295);
    EXPECT_EQ(radiansToDegrees(pi), pi * 57.29577951308232);
    EXPECT_NEAR(radiansToDegrees(degreesToRadians(37.5)), 37.5, 1e-12);
}

TEST(Point2d, ElementAccessConversionAndArrays) {
    Point2d p(3.0, -4.0);
    EXPECT_EQ(p[0], 3.0);
    EXPECT_EQ(p[1], -4.0);
    p[1] = 7.0;
    EXPECT_EQ(p.y, 7.0);

    const double in[2] = {1.5, 2.5};
    p.assign(in);
    double out[2] = {0.0, 0.0};
    p.copyTo(out);
    EXPECT_EQ(out[0], 1.5);
    EXPECT_EQ(out[1], 2.5);
    EXPECT_EQ(Point2d(in), p);

    EXPECT_EQ(p.toVector2d(), Vector2d(1.5, 2.5));
    EXPECT_EQ(p.toPoint3d(), Point3d(1.5, 2.5, 0.0));
    EXPECT_EQ(Point3d(p), Point3d(1.5, 2.5, 0.0));
    // The vector compares directly with a raw array of two doubles, without building a second
    // vector first.
    EXPECT_TRUE(Vector2d(1.5, 2.5) == in);
}

TEST(Point2d, ArithmeticIsMemberWise) {
    const Point2d a(1.0, 2.0);
    const Point2d b(4.0, 6.0);
    EXPECT_EQ(b - a, Vector2d(3.0, 4.0));
    EXPECT_EQ(a + Vector2d(1.0, 1.0), Point2d(2.0, 3.0));
    EXPECT_EQ(a + b, Point2d(5.0, 8.0));
    EXPECT_EQ(-a, Point2d(-1.0, -2.0));
    EXPECT_EQ(2.0 * a, a * 2.0);
    Point2d c = a;
    // The steps give (2, 3), then (1.5, 2.5), then (3, 5). All of these are exact in binary, so
    // exact comparison is fine.
    c += Vector2d(1.0, 1.0);
    c -= Point2d(0.5, 0.5);
    c *= 2.0;
    EXPECT_EQ(c, Point2d(3.0, 5.0));
    c.negate();
    EXPECT_EQ(c, Point2d(-3.0, -5.0));
    EXPECT_TRUE(a != b);
}

TEST(Point2d, DivisionMultipliesByTheReciprocal) {
    // 5 / 3 and 5 * (1/3) differ in the last place: the reciprocal form is
    // the contract.
    ASSERT_NE(5.0 / 3.0, 5.0 * (1.0 / 3.0));
    EXPECT_EQ((Point2d(5.0, 1.0) / 3.0).x, 5.0 * (1.0 / 3.0));
    EXPECT_EQ((Vector2d(5.0, 1.0) / 3.0).x, 5.0 * (1.0 / 3.0));
    EXPECT_EQ((Point3d(5.0, 1.0, 1.0) / 3.0).x, 5.0 * (1.0 / 3.0));
    const float third = 1.0f / 3.0f;
    // Guards the float checks: if both forms rounded to the same value, the comparisons below
    // could not tell them apart.
    ASSERT_NE(5.0f / 3.0f, 5.0f * third);
    EXPECT_EQ((Point2f(5.0f, 1.0f) / 3.0f).x, 5.0f * third);
    EXPECT_EQ((Point3f(5.0f, 1.0f, 1.0f) / 3.0f).x, 5.0f * third);
}

TEST(Pair2d, SetGetAndConversions) {
    Pair2d size;
    size.set(640.0, 480.0);
    double w = 0.0;
    double h = 0.0;
    size.get(w, h);
    EXPECT_EQ(w, 640.0);
    EXPECT_EQ(h, 480.0);
    const double in[2] = {3.0, 4.0};
    size.assign(in);
    EXPECT_EQ(size, Pair2d(3.0, 4.0));
    EXPECT_EQ(size.toPoint2d(), Point2d(3.0, 4.0));
    EXPECT_EQ(size.toVector2d(), Vector2d(3.0, 4.0));
    EXPECT_EQ(size.toPoint3d(), Point3d(3.0, 4.0, 0.0));
}

TEST(Vector2d, NormalizeLeavesTooShortVectorsAlone) {
    // The length 1e-13 is below distanceTolerance (1e-12). The double 2D vector then keeps its
    // value and only reports false, whereas Vector2f and Point3d are set to zero in the same
    // situation.
    Vector2d tiny(1e-13, 0.0);
    EXPECT_FALSE(tiny.normalize());
    EXPECT_EQ(tiny, Vector2d(1e-13, 0.0));

    Vector2d v(3.0, 4.0);
    EXPECT_TRUE(v.normalize());
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.y, 0.8);
    EXPECT_EQ(Vector2d(3.0, 4.0).length(), 5.0);
    EXPECT_EQ(Vector2d(3.0, 4.0).squaredLength(), 25.0);
}

TEST(Vector2d, PerpendicularTurnsCounterClockwise) {
    // The result is (-y, x), which gives -0.0 here. Since -0.0 == 0.0, the check does not depend
    // on the sign of the zero.
    EXPECT_EQ(perpendicular(Vector2d(1.0, 0.0)), Vector2d(-0.0, 1.0));
    EXPECT_EQ(perpendicular(Vector2d(2.0, 3.0)), Vector2d(-3.0, 2.0));
    EXPECT_EQ(dot(Vector2d(2.0, 3.0), perpendicular(Vector2d(2.0, 3.0))), 0.0);
}

TEST(Vector2d, ProjectionParameter) {
    // The parameter is dot(v, d) / dot(d, d), here 2 / 4 = 0.5. It counts in multiples of d, not
    // in units of length.
    EXPECT_EQ(projectionParameter(Vector2d(1.0, 1.0), Vector2d(2.0, 0.0)), 0.5);
    // A direction below the tolerance answers 0 instead of dividing by a vanishing squared length,
    // so callers cannot tell it from a true projection onto the start.
    EXPECT_EQ(projectionParameter(Vector2d(1.0, 1.0), Vector2d(1e-13, 0.0)), 0.0);
    EXPECT_EQ(projectionParameter(Point3d(0.0, 3.0, 0.0), Point3d(0.0, 2.0, 0.0)), 1.5);
    EXPECT_EQ(projectionParameter(Point3d(1.0, 3.0, 0.0), Point3d(0.0, 0.0, 0.0)), 0.0);
}

TEST(Vector2f, NormalizeZeroesTooShortVectors) {
    // The length is about 3.2e-7 and its square 1e-13, both below the float limits of 1e-6 and
    // 1e-12. Unlike Vector2d, the vector is cleared when normalising fails.
    Vector2f tiny(static_cast<float>(std::sqrt(1e-13)), 0.0f);
    EXPECT_FALSE(tiny.normalize());
    EXPECT_EQ(tiny, Vector2f(0.0f, 0.0f));

    Vector2f v(3.0f, 4.0f);
    EXPECT_TRUE(v.normalize());
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
}

TEST(Vector2f, ConstructionRoundsToFloat) {
    // 1e40 is beyond the float range of about 3.4e38, so narrowing turns it into infinity; nothing
    // clamps or rejects it.
    const double in[2] = {0.1, 1e40};
    const Point2f p(in);
    EXPECT_EQ(p.x, 0.1f);
    EXPECT_TRUE(std::isinf(p.y));
    EXPECT_EQ(Point2f(3, -2), Point2f(3.0f, -2.0f));
    EXPECT_EQ(Vector2f(0.1, 0.2), Vector2f(0.1f, 0.2f));
    float out[2];
    Point2f(1.0f, 2.0f).copyTo(out);
    EXPECT_TRUE(Point2f(1.0f, 2.0f) == out);
    EXPECT_EQ(Point2f(1.0f, 2.0f).toPoint3f(), Point3f(1.0f, 2.0f, 0.0f));
}

TEST(Vector2f, FloatFormsRoundAtTheirStatedPoints) {
    EXPECT_EQ(distance2f(Point2f(0.0f, 0.0f), Point2f(3.0f, 4.0f)), 5.0f);
    EXPECT_EQ(squaredDistance2f(Point2f(1.0f, 1.0f), Point2f(4.0f, 5.0f)), 25.0f);
    EXPECT_EQ(distance3f(Point3f(0.0f, 0.0f, 0.0f), Point3f(2.0f, 3.0f, 6.0f)), 7.0f);
    // Products of floats are exact in double; the sum is rounded once.
    const Vector2f a(0.1f, 0.7f);
    const Vector2f b(0.3f, 0.9f);
    const double exact = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y;
    EXPECT_EQ(dot(a, b), static_cast<float>(exact));
    // The length rounds twice: the squared length is already a float, and the root taken of it in
    // double is rounded to float again. Taking the root of the unrounded sum could change the last
    // place.
    EXPECT_EQ(a.length(), static_cast<float>(std::sqrt(static_cast<double>(a.squaredLength()))));
}

TEST(Vector3d, NormalisesOrBecomesTheInvalidZeroVector) {
    // The constructor normalises. Below the tolerance of 1e-12 it stores zeros and clears the
    // valid flag, so a failed direction is recognised by the flag, not by an error.
    const Vector3d tooShort(1e-13, 0.0, 0.0);
    EXPECT_FALSE(tooShort.isValid());
    EXPECT_EQ(tooShort, Vector3d(0.0, 0.0, 0.0));
    EXPECT_EQ(tooShort.x, 0.0);

    // Ten times the tolerance is enough: the vector is scaled up to full unit length however short
    // it was.
    const Vector3d shortButValid(1e-11, 0.0, 0.0);
    EXPECT_TRUE(shortButValid.isValid());
    EXPECT_DOUBLE_EQ(shortButValid.x, 1.0);

    const Vector3d byDefault;
    EXPECT_FALSE(byDefault.valid);
    EXPECT_EQ(byDefault.x, 0.0);

    const Vector3d v(Point3d(0.0, 3.0, 4.0));
    EXPECT_TRUE(v.valid);
    EXPECT_DOUBLE_EQ(v.y, 0.6);
    EXPECT_DOUBLE_EQ(v.z, 0.8);
}

TEST(Vector3d, RawSetterEqualityAndNegation) {
    Vector3d v;
    v.setUnit(2.0, 0.0, 0.0); // trusted, not normalised
    EXPECT_TRUE(v.valid);
    EXPECT_EQ(v.x, 2.0);

    Vector3d invalid;
    invalid.x = 2.0; // equality looks at the components only
    // One operand is valid and the other is not, yet they compare equal. Code that cares about
    // validity has to test the flag itself.
    EXPECT_EQ(v, invalid);

    // Negation carries the valid flag over, so an opposite direction needs no second normalising.
    const Vector3d n = -xAxis3d;
    EXPECT_TRUE(n.valid);
    EXPECT_EQ(n.x, -1.0);
    EXPECT_EQ(3.0 * yAxis3d, Point3d(0.0, 3.0, 0.0));
}

TEST(Point3d, NormalizeFollowsTheDirectionRule) {
    Point3d p(0.0, 0.0, 5.0);
    EXPECT_TRUE(p.normalize());
    EXPECT_EQ(p, Point3d(0.0, 0.0, 1.0));
    // The length is about 1.4e-13, below the tolerance, so the point is zeroed just as a Vector3d
    // would be.
    Point3d tiny(1e-13, 1e-13, 0.0);
    EXPECT_FALSE(tiny.normalize());
    EXPECT_EQ(tiny, Point3d(0.0, 0.0, 0.0));
}

TEST(Point3d, ConversionsAndFreeArithmetic) {
    // Converting from four coordinates divides by the last one: (2, 4, 6) / 2 = (1, 2, 3).
    EXPECT_EQ(Point3d(Point4d(2.0, 4.0, 6.0, 2.0)), Point3d(1.0, 2.0, 3.0));
    EXPECT_EQ(Point3d(Point3f(0.5f, 1.5f, 2.5f)), Point3d(0.5, 1.5, 2.5));
    const double two[2] = {7.0, 8.0};
    // An array of two doubles fills x and y, and z becomes 0. The array length picks the
    // constructor, so no third element is read.
    EXPECT_EQ(Point3d(two), Point3d(7.0, 8.0, 0.0));
    EXPECT_EQ(Point3f(Point3d(0.1, 0.2, 0.3)), Point3f(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(Point3f(1, 2, 3), Point3f(1.0f, 2.0f, 3.0f));
    const float twoF[2] = {1.0f, 2.0f};
    EXPECT_EQ(Point3f(twoF), Point3f(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(add3d(Point3d(1, 2, 3), Point3d(1, 1, 1)), Point3d(2, 3, 4));
    EXPECT_EQ(subtract3d(Point3d(1, 2, 3), Point3d(1, 1, 1)), Point3d(0, 1, 2));
    EXPECT_EQ(distance3d(Point3d(1, 1, 1), Point3d(3, 4, 7)), 7.0);
}

TEST(Point3d, CrossAndComponents) {
    EXPECT_EQ(cross(Point3d(1, 0, 0), Point3d(0, 1, 0)), Point3d(0, 0, 1));
    EXPECT_EQ(cross(xAxis3d, yAxis3d), Point3d(0, 0, 1));
    EXPECT_EQ(cross(yAxis3d, Point3d(0, 0, 2)), Point3d(2, 0, 0));
    EXPECT_EQ(cross(Point3f(0, 1, 0), Point3f(0, 0, 1)), Point3f(1, 0, 0));

    const Point3d v(2.0, 3.0, 4.0);
    // The two parts add up to v again: (0, 0, 4) along the axis and (2, 3, 0) across it.
    EXPECT_EQ(componentAlong(v, zAxis3d), Point3d(0.0, 0.0, 4.0));
    EXPECT_EQ(componentAcross(v, zAxis3d), Point3d(2.0, 3.0, 0.0));
}

// The result is a cross product of v with a helper vector, which would vanish if the two were
// parallel. For (1, 1, 1) the helper (-1, 1, 1) gives (0, 2, -2), while an unflipped (1, 1, 1)
// would give zero. The other cases try single axes, mixed signs, zeros and a tiny component.
TEST(Point3d, PerpendicularIsNeverZeroForANonZeroVector) {
    const Point3d cases[] = {{1, 1, 1},  {-1, -1, -1}, {1, 0, 0}, {0, 1, 0},   {0, 0, 1},
                             {1, -1, 1}, {2, 2, 0},    {0, 3, 3}, {5, 1e-9, 2}};
    for (const Point3d& v : cases) {
        SCOPED_TRACE(testing::Message() << v.x << ", " << v.y << ", " << v.z);
        const Point3d w = perpendicular(v);
        // The result is not normalised, so only a lower bound on its length is checked; callers
        // needing a unit vector must normalise it.
        EXPECT_GT(w.length(), 0.1);
        EXPECT_NEAR(dot(w, v), 0.0, 1e-9);
    }
    // The diagonal takes the sign flip: w = (-1, 1, 1).
    EXPECT_EQ(perpendicular(Point3d(1, 1, 1)), Point3d(0, 2, -2));
}

TEST(Point3d, DominantAxis) {
    struct Case {
        double x, y, z;
        int axis;
    };
    // Magnitudes decide and signs are ignored. On ties x loses to either other axis and y wins
    // over z: (2, 2, 1) gives 1, (2, 1, 2) gives 2 and (1, 2, 2) gives 1. The zero vector
    // therefore falls to axis 1.
    const Case cases[] = {{3, 1, 2, 0}, {-3, 1, 2, 0}, {1, -3, 2, 1}, {1, 2, -3, 2},
                          {2, 2, 1, 1}, {2, 1, 2, 2},  {1, 2, 2, 1},  {0, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        EXPECT_EQ(dominantAxis(c.x, c.y, c.z), c.axis);
    }
    const Vector3d d = dominantAxisDirection(-3.0, 1.0, 2.0);
    EXPECT_TRUE(d.valid);
    // Unlike the index, the direction keeps the sign of the largest component, here -3, which
    // gives -x.
    EXPECT_EQ(d, Vector3d(-1.0, 0.0, 0.0));
    // For zero input the index function still answers 1, but the direction is invalid, so the two
    // must not be treated as interchangeable.
    EXPECT_FALSE(dominantAxisDirection(0.0, 0.0, 0.0).valid);
}

TEST(Point3d, EqualsWithinIsStrict) {
    // Differences exactly equal to the tolerance do not count as equal.
    EXPECT_FALSE(equalsWithin(Point2d(0.0, 0.0), Point2d(0.0, 0.5), 0.5));
    EXPECT_TRUE(equalsWithin(Point2d(0.0, 0.0), Point2d(0.0, 0.5), 0.5000001));
    // 0.25 is exact in binary, so the difference hits the limit exactly and shows that the
    // comparison is less-than.
    EXPECT_FALSE(equalsWithin(Point3d(0, 0, 0), Point3d(0, 0, 0.25), 0.25));
    EXPECT_TRUE(equalsWithin(Point3d(0, 0, 0), Point3d(0.1, -0.1, 0.1), 0.25));
    EXPECT_FALSE(equalsWithin2f(Point2f(0.0f, 0.0f), Point2f(0.5f, 0.0f), 0.5f));
    EXPECT_TRUE(equalsWithin2f(Point2f(0.0f, 0.0f), Point2f(0.25f, 0.0f), 0.5f));
    EXPECT_FALSE(equalsWithin(Point3f(0, 0, 0), Point3f(0, 0.5f, 0), 0.5f));
    EXPECT_TRUE(ktVec3f::equalsWithin(Point3f(0, 0, 0), Point3f(0, 0.4f, 0), 0.5f));
}

TEST(Point3d, ParallelAndPerpendicularNeedValidDirections) {
    // Opposite directions count as parallel, so the sign of the cosine must be dropped before it
    // is compared.
    EXPECT_TRUE(isParallel(xAxis3d, -xAxis3d, cosAngularTolerance));
    // A slope of 1e-3 has a cosine of about 1 - 5e-7, well below the limit of about 1 - 1.5e-14.
    EXPECT_FALSE(isParallel(xAxis3d, Vector3d(1.0, 1e-3, 0.0), cosAngularTolerance));
    // With a limit of -1 no cosine could fail, so the false answer can come only from the invalid
    // directions. The limit of 1.0 in the last check serves the same purpose.
    EXPECT_FALSE(isParallel(Vector3d(), Vector3d(), -1.0));
    // A limit of 0 accepts exact perpendicularity, so this comparison includes its bound, unlike
    // equalsWithin.
    EXPECT_TRUE(isPerpendicular(xAxis3d, yAxis3d, 0.0));
    EXPECT_FALSE(isPerpendicular(xAxis3d, Vector3d(), 1.0));
}

TEST(Point3d, AffineCombinations) {
    const Point3d pts[3] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}};
    const double w[3] = {0.5, 0.25, 0.25};
    EXPECT_EQ(weightedSum(3, w, pts), Point3d(0.5, 1.0, 0.0));
    EXPECT_EQ(weightedSum(1, w, pts + 1), Point3d(1.0, 0.0, 0.0));
    // A count of 0 still yields the first weighted point, 0.5 * (2, 0, 0), the same as a count of
    // 1. The arrays must therefore hold at least one element.
    EXPECT_EQ(weightedSum(0, w, pts + 1), Point3d(1.0, 0.0, 0.0));
    EXPECT_EQ(average(1, pts + 2), pts[2]);
    EXPECT_EQ(midpoint(pts[1], pts[2]), Point3d(1.0, 2.0, 0.0));
    EXPECT_EQ(combine(2.0, pts[1], -1.0, pts[2]), Point3d(4.0, -4.0, 0.0));

    // Averages multiply by the reciprocal, rounded to float in the float forms.
    const Point2f f[3] = {{1.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 0.0f}};
    EXPECT_EQ(average(3, f).x, 5.0f * (1.0f / 3.0f));
    const Point2d d[3] = {{1.0, 0.0}, {2.0, 0.0}, {2.0, 0.0}};
    EXPECT_EQ(average(3, d).x, 5.0 * (1.0 / 3.0));

    const Point4d h[2] = {{0, 0, 0, 1}, {2, 2, 2, 3}};
    // The midpoint is formed on all four coordinates before the division: the sums 2 and 4 give
    // 0.5. Dividing first would average 0 and 2/3 to 1/3 instead.
    EXPECT_EQ(Point3d(midpoint(h[0], h[1])), Point3d(0.5, 0.5, 0.5));
    const float fw[2] = {1.0f, 1.0f};
    const Point3f f3[2] = {{1, 2, 3}, {1, 1, 1}};
    // The weights add up to 2 and are not normalised, so the result is the plain sum of the
    // points.
    EXPECT_EQ(weightedSum(2, fw, f3), Point3f(2, 3, 4));
}

TEST(Point3d, AngleBetweenDirections) {
    double angle = 0.0;
    EXPECT_TRUE(angleBetween(xAxis3d, yAxis3d, angle));
    EXPECT_DOUBLE_EQ(angle, halfPi);
    EXPECT_TRUE(angleBetween(xAxis3d, -xAxis3d, angle));
    EXPECT_DOUBLE_EQ(angle, pi);
    // Reset first, so that the pi/2 found after the failing call is known to have been written by
    // it.
    angle = 0.0;
    EXPECT_FALSE(angleBetween(xAxis3d, Vector3d(), angle));
    EXPECT_EQ(angle, 1.5707963267948966);
    // Rounding just beyond 1 is clamped instead of giving NaN.
    Vector3d over;
    // setUnit skips normalising, which is the way to get a component one step above 1; acos of
    // that would be NaN.
    over.setUnit(1.0000000000000002, 0.0, 0.0);
    EXPECT_EQ(angleBetweenUnits(over, xAxis3d), 0.0);
}

TEST(Vector2f, Angle2fIsCounterClockwiseInZeroToTwoPi) {
    EXPECT_FLOAT_EQ(angle2f(Vector2f(1.0f, 0.0f), Vector2f(0.0f, 1.0f)),
                    static_cast<float>(halfPi));
    // A quarter turn clockwise is reported as three quarters counter-clockwise, so the order of
    // the arguments matters.
    EXPECT_FLOAT_EQ(angle2f(Vector2f(1.0f, 0.0f), Vector2f(0.0f, -1.0f)),
                    static_cast<float>(3.0 * halfPi));
    EXPECT_FLOAT_EQ(angle2f(Vector2f(2.0f, 0.0f), Vector2f(-5.0f, 0.0f)), static_cast<float>(pi));
    // A cross term between -1e-6 and 0 keeps the angle small instead of near
    // a full turn.
    const float nearlyParallel = angle2f(Vector2f(1.0f, 0.0f), Vector2f(1.0f, -5e-7f));
    EXPECT_LT(nearlyParallel, static_cast<float>(pi));
    // Beyond it the angle goes round the other way.
    EXPECT_GT(angle2f(Vector2f(1.0f, 0.0f), Vector2f(1.0f, -1e-3f)), static_cast<float>(pi));

    float angle = 0.0f;
    // A zero vector has no angle: the call returns false but still stores pi/2, as angleBetween
    // does for invalid directions.
    EXPECT_FALSE(angle2fChecked(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), angle));
    EXPECT_EQ(angle, static_cast<float>(halfPi));
    EXPECT_TRUE(angle2fChecked(Vector2f(0.0f, 2.0f), Vector2f(1.0f, 0.0f), angle));
    EXPECT_FLOAT_EQ(angle, static_cast<float>(3.0 * halfPi));
}

TEST(Point3d, PolarAngle) {
    const Vector3d n(-1.0, -1.0, 0.0);
    EXPECT_DOUBLE_EQ(polarAngle(n, xAxis3d, yAxis3d, false), -0.75 * pi);
    // The flag moves negative angles up by a full turn: -0.75 pi + 2 pi = 1.25 pi.
    EXPECT_DOUBLE_EQ(polarAngle(n, xAxis3d, yAxis3d, true), 1.25 * pi);
    // Axes of length 2 scale both components by the same factor, which leaves the angle unchanged.
    EXPECT_DOUBLE_EQ(polarAngle(n, Point3d(2, 0, 0), Point3d(0, 2, 0), false), -0.75 * pi);
    EXPECT_EQ(polarAngle(Vector3d(), xAxis3d, yAxis3d, true), 0.0);
}

TEST(Point3d, RotateAboutDirectionIsRightHanded) {
    const Point3d r = rotateAboutDirection(Point3d(1, 0, 5), zAxis3d, halfPi);
    // The cosine of halfPi is not exactly 0 in double, so x and y need a margin, while z along the
    // axis must stay exact.
    EXPECT_NEAR(r.x, 0.0, 1e-15);
    EXPECT_NEAR(r.y, 1.0, 1e-15);
    EXPECT_EQ(r.z, 5.0);
    // Without a valid axis the point comes back unchanged rather than as zero or NaN.
    EXPECT_EQ(rotateAboutDirection(Point3d(1, 2, 3), Vector3d(), 1.0), Point3d(1, 2, 3));
}

TEST(Vector3d, Slerp) {
    const Vector3d half = slerp(xAxis3d, yAxis3d, 0.5);
    EXPECT_TRUE(half.valid);
    EXPECT_NEAR(half.x, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(half.y, std::sqrt(0.5), 1e-15);

    // Opposite directions turn about a perpendicular of the first.
    const Vector3d a(1.0, 2.0, 3.0);
    // The cross product of opposite directions is zero and gives no turning axis, so any
    // perpendicular has to do. The test checks only that the halfway result is a unit vector
    // across a, not which one it is.
    const Vector3d across = slerp(a, -a, 0.5);
    EXPECT_TRUE(across.valid);
    EXPECT_NEAR(dot(across, a), 0.0, 1e-12);
    EXPECT_NEAR(Point3d(across).length(), 1.0, 1e-12);

    EXPECT_EQ(slerp(a, a, 0.7), a);
    // If either direction is invalid the first one is returned as it is, so the result is invalid
    // only when the first was.
    const Vector3d fromInvalid = slerp(Vector3d(), a, 0.5);
    EXPECT_FALSE(fromInvalid.valid);
    EXPECT_EQ(slerp(a, Vector3d(), 0.5), a);
}

TEST(Point3d, InterpolateVectorsBlendsDirectionAndLength) {
    // Length and direction are blended separately: (2 + 4) / 2 = 3 at 45 degrees. A straight
    // average would give (1, 2, 0), which is shorter and points elsewhere.
    const Point3d r = interpolateVectors(Point3d(2, 0, 0), Point3d(0, 4, 0), 0.5);
    EXPECT_NEAR(r.length(), 3.0, 1e-12);
    EXPECT_NEAR(r.x, r.y, 1e-12);
}

TEST(Point3d, Constants) {
    EXPECT_EQ(origin2d, Point2d(0.0, 0.0));
    EXPECT_EQ(xAxis2d, Vector2d(1.0, 0.0));
    EXPECT_EQ(yAxis2d, Vector2d(0.0, 1.0));
    EXPECT_EQ(zeroVector2d, Vector2d(0.0, 0.0));
    EXPECT_TRUE(xAxis3d.valid && yAxis3d.valid && zAxis3d.valid);
    EXPECT_EQ(zAxis3d, Vector3d(0.0, 0.0, 1.0));
}
