#include "Components/Base/Utility/ktLinearMatrix.h"
#include "Components/Base/Utility/ktLinearRoots.h"

#include <gtest/gtest.h>

using namespace ktLinear;

TEST(SolveQuadratic, ClosedFormCases) {
    struct Case {
        double a, b, c;
        int count;
        double r0, r1;
    };
    const Case cases[] = {
        {0, 0, 5, 0, 0, 0},                                             // no equation at all
        {0, 0, 0, 0, 0, 0},   {0, 2, -4, 1, 2, 0},                      // linear
        {1, 0, -4, 2, -2, 2},                                           // b negligible
        {1, 0, 4, 0, 0, 0},   {1, 0, 0, 2, 0, 0},  {1, -3, 2, 2, 1, 2}, // ascending
        {-1, 3, -2, 2, 1, 2}, // the same roots with a negative a
        {2, 4, 5, 0, 0, 0},   // negative discriminant
        {-1, 0, 4, 2, -2, 2}, // negative a with b negligible: real roots
        {-1, 0, -4, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.a << " t^2 + " << k.b << " t + " << k.c);
        double roots[2] = {99.0, 99.0};
        const int n = solveQuadratic(k.a, k.b, k.c, roots);
        ASSERT_EQ(n, k.count);
        if (n >= 1) {
            EXPECT_DOUBLE_EQ(roots[0], k.r0);
        }
        if (n == 2) {
            EXPECT_DOUBLE_EQ(roots[1], k.r1);
        }
    }
}

TEST(SolveQuadratic, DoubleRootIsReturnedTwice) {
    double roots[2] = {0.0, 0.0};
    ASSERT_EQ(solveQuadratic(1, 2, 1, roots), 2);
    EXPECT_EQ(roots[0], -1.0);
    EXPECT_EQ(roots[1], -1.0);
}

TEST(SolveQuadratic, SmallRootKeepsItsPrecision) {
    // The textbook formula loses every digit of the small root here.
    double roots[2] = {0.0, 0.0};
    ASSERT_EQ(solveQuadratic(1, 1e8, 1, roots), 2);
    EXPECT_NEAR(roots[0], -1e8, 1e-6);
    EXPECT_NEAR(roots[1], -1e-8, 1e-22);
    const double naive = (-1e8 + std::sqrt(1e16 - 4.0)) / 2.0;
    EXPECT_GT(std::fabs(naive - (-1e-8)), 1e-10); // the loss being avoided

    ASSERT_EQ(solveQuadratic(1, -1e8, 1, roots), 2);
    EXPECT_NEAR(roots[0], 1e-8, 1e-22);
    EXPECT_NEAR(roots[1], 1e8, 1e-6);
}

TEST(IntersectLineCircle, LineInThePlaneOfTheCircle) {
    const Plane3d unit(Point3d(0, 0, 0), zAxis3d);
    double params[2] = {0.0, 0.0};
    // Through the centre.
    const Line3d through(Point3d(-3, 0, 0), Point3d(-2, 0, 0));
    ASSERT_EQ(intersectLineCircle(through, unit, 1.0, params), 2);
    EXPECT_NEAR(params[0], 2.0, 1e-12);
    EXPECT_NEAR(params[1], 4.0, 1e-12);
    EXPECT_NEAR(distance3d(through.pointAt(params[0]), unit.origin()), 1.0, 1e-12);

    // Tangent: exactly one parameter.
    ASSERT_EQ(intersectLineCircle(Line3d(Point3d(-3, 1, 0), Point3d(-2, 1, 0)), unit, 1.0, params),
              1);
    EXPECT_NEAR(params[0], 3.0, 1e-12);
    ASSERT_EQ(intersectLineCircle(Line3d(Point3d(0, 1, 0), Point3d(1, 1, 0)), unit, 1.0, params),
              1);
    EXPECT_EQ(params[0], 0.0);

    // Missing the circle.
    EXPECT_EQ(
        intersectLineCircle(Line3d(Point3d(-3, 1.5, 0), Point3d(-2, 1.5, 0)), unit, 1.0, params),
        0);
    // Parallel to the axis.
    EXPECT_EQ(
        intersectLineCircle(Line3d(Point3d(0.5, 0, 0), Point3d(0.5, 0, 1)), unit, 1.0, params), 0);
}

TEST(IntersectLineCircle, TiltedCircleMeetsTheCylinderAroundItsAxis) {
    // A circle of radius 2 centred at (1, 1, 1) in the plane x = 1.
    const Plane3d circle(Point3d(1, 1, 1), xAxis3d);
    double params[2] = {0.0, 0.0};
    const Line3d line(Point3d(1, 1, -5), Point3d(1, 1, -4));
    ASSERT_EQ(intersectLineCircle(line, circle, 2.0, params), 2);
    EXPECT_NEAR(params[0], 4.0, 1e-12);
    EXPECT_NEAR(params[1], 8.0, 1e-12);

    // A line slanting out of the plane: the distance from the axis counts,
    // not the distance from the centre.
    const Line3d slant(Point3d(-4, 1, 1), Point3d(-3, 1, 2));
    ASSERT_EQ(intersectLineCircle(slant, circle, 2.0, params), 2);
    EXPECT_NEAR(params[0], -2.0, 1e-12);
    EXPECT_NEAR(params[1], 2.0, 1e-12);

    // Axis opposite to +z: the rotation is the half turn case.
    const Plane3d flipped(Point3d(0, 0, 0), -zAxis3d);
    ASSERT_EQ(
        intersectLineCircle(Line3d(Point3d(-3, 0, 0), Point3d(-2, 0, 0)), flipped, 1.0, params), 2);
    EXPECT_NEAR(params[0], 2.0, 1e-12);
    EXPECT_NEAR(params[1], 4.0, 1e-12);
}

namespace {
struct Square : evalFunction {
    double evaluate(double x) const override { return x * x; }
};
} // namespace

TEST(EvalFunction, IsAnInterfaceForSolvers) {
    const Square square;
    const evalFunction& f = square;
    EXPECT_EQ(f.evaluate(3.0), 9.0);
}
