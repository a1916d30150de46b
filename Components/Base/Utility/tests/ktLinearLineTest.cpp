/*
 * Checks lines, unit-direction axes, planes and frames, together with the intersection, clipping
 * and collinearity functions built on them. Line parameters are fractions of the stored direction,
 * while axis parameters are signed lengths, and many expected values depend on that difference.
 * Functions that can fail report it through a flag or a return value, and the cases also pin down
 * what the other outputs hold then. Inputs are small enough to verify by hand. Exact comparison is
 * used where the arithmetic is expected to come out exact, and a tolerance where normalising or
 * dividing may round.
 */
#include "Components/Base/Utility/ktLinearLine.h"

#include <gtest/gtest.h>

using namespace ktLinear;

TEST(Line2d, PointsParametersAndClosestPoints) {
    const Line2d line(Point2d(1, 1), Point2d(3, 1));
    EXPECT_EQ(line.direction(), Vector2d(2, 0));
    EXPECT_EQ(line.pointAt(0.5), Point2d(2, 1));
    // The parameter is the projection onto the direction divided by its squared length: (3 * 2 + 6
    // * 0) / 4 = 1.5. The sideways offset of 6 drops out, and values above 1 lie past the second
    // point.
    EXPECT_EQ(line.parameterOf(Point2d(4, 7)), 1.5);

    double t = 0.0;
    EXPECT_EQ(closestPointOnLine2d(Point2d(2.5, -4), line, t), Point2d(2.5, 1));
    EXPECT_EQ(t, 0.75);

    // A degenerate line answers its origin, parameter 0.
    const Line2d dot(Point2d(1, 1), Point2d(1, 1));
    EXPECT_EQ(dot.closestPoint(Point2d(5, 5), t), Point2d(1, 1));
    EXPECT_EQ(t, 0.0);
}

TEST(Line2d, ClosestPointClampedStaysOnTheSegment) {
    const Line2d line(Point2d(0, 0), Point2d(2, 0));
    // The unclamped parameters are -2.5, 0.5, 4.5 and 1. Limiting them to the range 0 to 1 moves
    // the first to the start and the third to the end, and leaves the other two alone.
    const Point2d probes[] = {{-5, 3}, {1, 1}, {9, -2}, {2, 0}};
    const Point2d expected[] = {{0, 0}, {1, 0}, {2, 0}, {2, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(line.closestPointClamped(probes[i], 0.0, 1.0), expected[i]);
    }
}

TEST(Line3d, ParametersAndTranslation) {
    const Line3d line(Point3d(1, 0, 0), Point3d(1, 0, 4));
    EXPECT_EQ(projectionParameter3d(Point3d(5, 5, 1), line), 0.25);
    // Both points are equal, so the direction has zero length. The parameter is then 0, not the
    // result of dividing by zero.
    EXPECT_EQ(projectionParameter3d(Point3d(5, 5, 1), Line3d(Point3d(1, 1, 1), Point3d(1, 1, 1))),
              0.0);
    double t = 0.0;
    EXPECT_EQ(closestPointOnLine3d(Point3d(9, 9, 2), line, t), Point3d(1, 0, 2));
    EXPECT_EQ(t, 0.5);
    // Adding a point shifts the origin only. The direction is a difference between points, so
    // moving the line must leave it untouched.
    const Line3d moved = line + Point3d(0, 1, 0);
    EXPECT_EQ(moved.origin(), Point3d(1, 1, 0));
    EXPECT_EQ(moved.direction(), line.direction());
    EXPECT_EQ(moved - Point3d(0, 1, 0), line);
}

TEST(Axis3d, ConstructionAndQueries) {
    const Axis3d a(Point3d(1, 1, 0), Point3d(1, 5, 0));
    EXPECT_TRUE(a.isValid());
    // The points are 4 apart, but an axis stores a unit direction. That is why the parameter below
    // is the real length 4 - 1 = 3, where a line would answer 0.75.
    EXPECT_EQ(a.direction(), Vector3d(0, 1, 0));
    EXPECT_EQ(a.parameterOf(Point3d(7, 4, 2)), 3.0); // a signed distance
    EXPECT_EQ(a.closestPoint(Point3d(7, 4, 2)), Point3d(1, 4, 0));
    // From the axis x = 1, z = 0 the point is 3 away in x and 4 in z, giving 5. Its position along
    // y does not count.
    EXPECT_DOUBLE_EQ(distanceToLine3dCross(Point3d(4, 9, 4), a), 5.0);

    const Axis3d fromLine(Line3d(Point3d(0, 0, 0), Point3d(0, 0, 9)));
    EXPECT_EQ(fromLine.direction(), zAxis3d);
    EXPECT_EQ(Axis3d::fromPointAndVector(Point3d(0, 0, 0), Point3d(0, 0, 9)), fromLine);
    // Two equal points give no direction to normalise, so the axis can be built but reports itself
    // invalid. Check isValid before relying on the direction.
    EXPECT_FALSE(Axis3d(Point3d(1, 1, 1), Point3d(1, 1, 1)).isValid());

    const Axis3d r = a.reversed();
    EXPECT_EQ(r.direction(), Vector3d(0, -1, 0));
    EXPECT_TRUE(r.isValid());
    EXPECT_EQ((a + Point3d(1, 0, 0)).origin(), Point3d(2, 1, 0));
}

TEST(Axis3d, Coincides) {
    const Axis3d a(Point3d(0, 0, 0), xAxis3d);
    // An axis matches another that runs the opposite way along the same line, and the origins may
    // differ as long as they lie on it. A sideways offset of 1e-6 is already too much.
    EXPECT_TRUE(coincides(a, Axis3d(Point3d(5, 0, 0), -xAxis3d)));
    EXPECT_FALSE(coincides(a, Axis3d(Point3d(5, 1e-6, 0), xAxis3d)));
    EXPECT_FALSE(coincides(a, Axis3d(Point3d(0, 0, 0), yAxis3d)));
    // Even identical axes do not coincide when their direction is zero, since they describe no
    // line.
    EXPECT_FALSE(
        coincides(Axis3d(Point3d(0, 0, 0), Vector3d()), Axis3d(Point3d(0, 0, 0), Vector3d())));
}

TEST(Axis3d, ClosestPointsOfLines) {
    // Skew lines: a along x at z = 0, b along y at z = 2 through x = 3.
    const Axis3d a(Point3d(0, 0, 0), xAxis3d);
    const Axis3d b(Point3d(3, 7, 2), yAxis3d);
    bool ok = false;
    // The result lies on the second axis, at its point nearest to the first. Along b only y can
    // vary, and y = 0 brings it closest to the x axis, giving (3, 0, 2).
    const Point3d onB = closestPointsOfLines3d(a, b, ok, sinSquaredAngularTolerance);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(onB.x, 3.0, 1e-12);
    EXPECT_NEAR(onB.y, 0.0, 1e-12);
    EXPECT_NEAR(onB.z, 2.0, 1e-12);

    // Crossing lines in the plane meet at their intersection.
    const Point3d meet = closestPointsOfLines3d(Axis3d(Point3d(0, 0, 0), Point3d(2, 2, 0)),
                                                Axis3d(Point3d(0, 2, 0), Point3d(2, 0, 0)), ok,
                                                sinSquaredAngularTolerance);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(meet.x, 1.0, 1e-12);
    EXPECT_NEAR(meet.y, 1.0, 1e-12);

    // Parallel lines: not ok, and the answer is a's origin.
    ok = true;
    // The flag was set to true beforehand, so the check below proves that the call itself clears
    // it. The directions are opposite, which also counts as parallel.
    const Point3d parallel =
        closestPointsOfLines3d(Axis3d(Point3d(1, 2, 3), xAxis3d),
                               Axis3d(Point3d(0, 5, 0), -xAxis3d), ok, sinSquaredAngularTolerance);
    EXPECT_FALSE(ok);
    EXPECT_EQ(parallel, Point3d(1, 2, 3));
}

TEST(Plane3d, ConstructionDistancesAndProjection) {
    const Plane3d p(Point3d(0, 0, 2), Point3d(1, 0, 2), Point3d(0, 1, 2));
    EXPECT_EQ(p.normal(), zAxis3d);
    // The constant is minus the dot product of the normal and the origin, so that the normal
    // dotted with a point, plus the constant, is the signed distance: -1 - 2 = -3 for the next
    // check.
    EXPECT_EQ(p.planeConstant(), -2.0);
    EXPECT_EQ(p.signedDistance(Point3d(5, 5, -1)), -3.0);
    EXPECT_EQ(p.distanceTo(Point3d(5, 5, -1)), 3.0);
    // The axis runs parallel to the plane, so a single distance, 7 - 2 = 5, holds along its whole
    // length.
    EXPECT_EQ(p.signedDistance(Axis3d(Point3d(0, 0, 7), xAxis3d)), 5.0);
    EXPECT_TRUE(p.isOnOrAbove(Point3d(0, 0, 1.75), 0.25)); // inclusive
    EXPECT_FALSE(p.isOnOrAbove(Point3d(0, 0, 1.5), 0.25));
    EXPECT_EQ(p.projectPoint(Point3d(3, 4, 9)), Point3d(3, 4, 2));

    // The normal follows the cross product of the two vectors in the given order: y times z gives
    // (6, 0, 0), which is normalised to x. Swapping the vectors would flip it.
    EXPECT_EQ(
        Plane3d::fromPointAndVectors(Point3d(0, 0, 0), Point3d(0, 2, 0), Point3d(0, 0, 3)).normal(),
        xAxis3d);
    EXPECT_EQ(Plane3d::fromPointAndVector(Point3d(0, 0, 0), Point3d(0, 0, -4)).normal(), -zAxis3d);
    // The three points lie on one line, so the cross product is zero and no normal exists.
    EXPECT_FALSE(Plane3d(Point3d(0, 0, 0), Point3d(1, 1, 1), Point3d(2, 2, 2)).isValid());
    const Plane3d r = p.reversed();
    EXPECT_EQ(r.normal(), -zAxis3d);
    EXPECT_EQ(r.origin(), p.origin());
}

TEST(Plane3d, ProjectAxisFailsForALineAlongTheNormal) {
    const Plane3d floor(Point3d(0, 0, 0), zAxis3d);
    bool ok = false;
    // Projection drops the height of 5 from the origin and the z part from the direction. What is
    // left of the direction is shorter than 1 and must be normalised again to give (1, 0, 0).
    const Axis3d slanted = floor.projectAxis(Axis3d(Point3d(1, 1, 5), Point3d(2, 1, 6)), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(slanted.origin(), Point3d(1, 1, 0));
    EXPECT_NEAR(slanted.direction().x, 1.0, 1e-15);
    // This axis runs along the normal, so its projection shrinks to a point with no direction.
    // Only the flag is checked here, as the returned axis has no useful meaning.
    floor.projectAxis(Axis3d(Point3d(1, 1, 5), zAxis3d), ok);
    EXPECT_FALSE(ok);
}

TEST(Plane3d, IntersectLine) {
    const Plane3d plane(Point3d(0, 0, 3), zAxis3d);
    bool ok = false;
    // The line rises 1 in z for each step of 1 in x and y, so it reaches z = 3 after three steps
    // from (1, 1, 0), at (4, 4, 3).
    const Point3d x = plane.intersectLine(Axis3d(Point3d(1, 1, 0), Point3d(2, 2, 1)), ok,
                                          sinSquaredAngularTolerance);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(x.x, 4.0, 1e-12);
    EXPECT_NEAR(x.y, 4.0, 1e-12);
    EXPECT_NEAR(x.z, 3.0, 1e-12);

    const Point3d parallel = plane.intersectLine(Axis3d(Point3d(1, 2, 0), xAxis3d), ok, 1e-12);
    EXPECT_FALSE(ok);
    // Without a crossing the line's own origin comes back. It is an ordinary-looking point, so the
    // flag has to be read first.
    EXPECT_EQ(parallel, Point3d(1, 2, 0));
}

TEST(Plane3d, IntersectPlanes) {
    const Plane3d a(Point3d(0, 0, 1), zAxis3d);
    const Plane3d b(Point3d(2, 0, 0), xAxis3d);
    bool ok = false;
    const Axis3d line = intersectPlanes(a, b, ok);
    EXPECT_TRUE(ok);
    // The two planes fix only x = 2 and z = 1. Where the origin sits along y is left open, so it
    // is not checked.
    EXPECT_NEAR(line.origin().x, 2.0, 1e-12);
    EXPECT_NEAR(line.origin().z, 1.0, 1e-12);
    EXPECT_TRUE(isParallel(line.direction(), yAxis3d, cosAngularTolerance));
    // A point well away from the origin is tested against both planes, which catches a direction
    // that leaves either of them.
    EXPECT_NEAR(a.distanceTo(line.pointAt(5.0)), 0.0, 1e-12);
    EXPECT_NEAR(b.distanceTo(line.pointAt(5.0)), 0.0, 1e-12);

    // Parallel planes answer false and the first plane as an axis.
    const Plane3d c(Point3d(3, 4, 5), zAxis3d);
    const Axis3d none = intersectPlanes(a, c, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(none.origin(), a.origin());
    EXPECT_EQ(none.direction(), a.normal());
}

TEST(Plane3d, IntersectThreePlanes) {
    const Plane3d a(Point3d(0, 0, 3), zAxis3d);
    const Plane3d b(Point3d(1, 0, 0), xAxis3d);
    const Plane3d c(Point3d(0, 2, 0), yAxis3d);
    // The value -9 is none of the expected coordinates, so a leftover output is easy to recognise.
    Point3d out(-9, -9, -9);
    bool ok = false;
    intersectThreePlanes(a, b, c, out, ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(out.x, 1.0, 1e-12);
    EXPECT_NEAR(out.y, 2.0, 1e-12);
    EXPECT_NEAR(out.z, 3.0, 1e-12);

    // The first two parallel: the output is not written.
    out = Point3d(-9, -9, -9);
    intersectThreePlanes(a, Plane3d(Point3d(0, 0, 7), zAxis3d), c, out, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, Point3d(-9, -9, -9));

    // The third parallel to the common line of the first two.
    intersectThreePlanes(a, b, Plane3d(Point3d(5, 5, 5), zAxis3d), out, ok);
    // The first two planes meet in a line along y at z = 3, which never reaches the plane z = 5.
    // Only the flag is checked, so read the point only when it is true.
    EXPECT_FALSE(ok);
}

TEST(Plane3d, Coincides) {
    const Plane3d a(Point3d(0, 0, 1), zAxis3d);
    // Coincidence ignores which way the normal points and where in the plane the origin lies. An
    // offset of 0.001 along the normal, or a different tilt through the same origin, breaks it.
    EXPECT_TRUE(coincides(a, Plane3d(Point3d(5, -3, 1), -zAxis3d)));
    EXPECT_FALSE(coincides(a, Plane3d(Point3d(5, -3, 1.001), zAxis3d)));
    EXPECT_FALSE(coincides(a, Plane3d(Point3d(0, 0, 1), xAxis3d)));
}

TEST(Frame3d, OrthogonaliseEqualisesLengths) {
    // Removing the part of (3, 5, 0) along uAxis leaves (0, 5, 0), and the final argument true
    // then scales that to the length of uAxis, giving (0, 2, 0). With false, further down, the
    // length 5 stays.
    const Frame3d f(Point3d(1, 1, 1), Point3d(2, 0, 0), Point3d(3, 5, 0), true);
    EXPECT_EQ(f.normal(), zAxis3d);
    EXPECT_NEAR(dot(f.uAxis(), f.vAxis()), 0.0, 1e-12);
    EXPECT_NEAR(f.vAxis().length(), 2.0, 1e-12);
    EXPECT_GT(f.vAxis().y, 0.0); // the side of the original vAxis is kept

    const Frame3d unequal(Point3d(0, 0, 0), Point3d(2, 0, 0), Point3d(3, 5, 0), false);
    EXPECT_EQ(unequal.vAxis(), Point3d(0, 5, 0));

    // From three points: uAxis b - a, vAxis c - a, equalised.
    const Frame3d three(Point3d(0, 0, 0), Point3d(0, 3, 0), Point3d(0, 1, 1));
    // uAxis is (0, 3, 0). (0, 1, 1) loses its y part to become (0, 0, 1) and is then scaled to
    // length 3, and y times z gives the normal x.
    EXPECT_EQ(three.normal(), xAxis3d);
    EXPECT_NEAR(three.vAxis().z, 3.0, 1e-12);
}

TEST(Frame3d, DegenerateAxesStayFinite) {
    // vAxis along uAxis leaves nothing at right angles; equalising must not
    // divide by its zero length.
    const Frame3d f(Point3d(0, 0, 0), zAxis3d, Point3d(1, 0, 0), Point3d(2, 0, 0), true);
    // The normal is passed in separately here because two parallel axes have a zero cross product
    // and could not supply one.
    EXPECT_EQ(f.vAxis(), Point3d(0, 0, 0));
    EXPECT_TRUE(std::isfinite(f.vAxis().x));
}

TEST(Frame3d, ParametersAndClosestPoint) {
    const Frame3d f(Point3d(1, 0, 0), zAxis3d, Point3d(2, 0, 0), Point3d(0, 4, 0), false);
    // Parameters count in whole axis lengths, not in units of distance: (1, 0, 0) + 0.5 * (2, 0,
    // 0) + 0.25 * (0, 4, 0) = (2, 1, 0).
    EXPECT_EQ(f.pointAt(0.5, 0.25), Point3d(2, 1, 0));
    const double st[2] = {1.0, 1.0};
    EXPECT_EQ(f.pointAt(st), Point3d(3, 4, 0));
    // Each parameter is a projection divided by the squared axis length, 2 / 4 = 0.5 and 4 / 16 =
    // 0.25. The height of 9 above the frame is ignored.
    EXPECT_EQ(f.parametersOf(Point3d(2, 1, 9)), Point2d(0.5, 0.25));
    Point2d params;
    EXPECT_EQ(f.closestPoint(Point3d(2, 1, 9), params), Point3d(2, 1, 0));
    EXPECT_EQ(params, Point2d(0.5, 0.25));

    const Frame3d r = f.reversed();
    EXPECT_EQ(r.normal(), -zAxis3d);
    // Only uAxis turns round with the normal. Negating both axes would leave their cross product
    // unchanged, so flipping one keeps the frame consistent with its new normal.
    EXPECT_EQ(r.uAxis(), Point3d(-2, 0, 0));
    EXPECT_EQ(r.vAxis(), f.vAxis());
    // These two checks place the built-in tolerance between 1e-13 and 1e-11. The third shows that
    // an opposite normal alone does not make two frames unequal.
    EXPECT_TRUE(equalsWithin(f, f + Point3d(1e-13, 0, 0)));
    EXPECT_FALSE(equalsWithin(f, f + Point3d(1e-11, 0, 0)));
    EXPECT_TRUE(equalsWithin(
        f, Frame3d(Point3d(1, 0, 0), -zAxis3d, Point3d(2, 0, 0), Point3d(0, 4, 0), false)));
    EXPECT_EQ(f.getNormal(), f.normal());
}

TEST(Line2d, IntersectLines2d) {
    double t = -1.0;
    double u = -1.0;
    bool within = true;
    EXPECT_FALSE(intersectLines2d(Line2d(Point2d(0, 0), Point2d(1, 1)),
                                  Line2d(Point2d(0, 1), Point2d(1, 2)), t, u, within));
    // Parallel lines still write their outputs. The starting values -1, -1 and true differ from
    // the expected ones, so a call that left them alone would fail here.
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(u, 0.0);
    EXPECT_FALSE(within);

    EXPECT_TRUE(intersectLines2d(Line2d(Point2d(0, 0), Point2d(2, 2)),
                                 Line2d(Point2d(0, 2), Point2d(2, 0)), t, u, within));
    EXPECT_EQ(t, 0.5);
    EXPECT_EQ(u, 0.5);
    EXPECT_TRUE(within);

    // The result is true because the infinite lines cross at (3, 0). The first segment ends at
    // parameter 1 and the crossing is at 3, so only the last output tells that the segments miss
    // each other.
    EXPECT_TRUE(intersectLines2d(Line2d(Point2d(0, 0), Point2d(1, 0)),
                                 Line2d(Point2d(3, -1), Point2d(3, 1)), t, u, within));
    EXPECT_EQ(t, 3.0);
    EXPECT_EQ(u, 0.5);
    EXPECT_FALSE(within);
}

TEST(Line2d, IntersectRaySegment2d) {
    struct Case {
        const char* name;
        Point2d p;
        Vector2d d;
        Point2d a, b;
        bool hit;
        // When this is false the hit value is no firm answer. That covers a zero-length input and
        // a segment lying along the ray ahead of its start, where no single crossing exists.
        bool decided;
    };
    const Case cases[] = {
        {"crossing ahead", {0, 0}, {1, 0}, {2, -1}, {2, 1}, true, true},
        {"crossing behind", {0, 0}, {1, 0}, {-2, -1}, {-2, 1}, false, true},
        {"passing beside", {0, 0}, {1, 0}, {2, 1}, {2, 3}, false, true},
        {"parallel apart", {0, 0}, {1, 0}, {0, 1}, {5, 1}, false, true},
        {"collinear behind", {0, 0}, {1, 0}, {-3, 0}, {-1, 0}, false, true},
        {"collinear ending at the start", {0, 0}, {1, 0}, {-3, 0}, {0, 0}, true, true},
        {"collinear starting at the start", {0, 0}, {1, 0}, {0, 0}, {-3, 0}, true, true},
        {"collinear ahead", {0, 0}, {1, 0}, {2, 0}, {4, 0}, true, false},
        {"zero direction", {0, 0}, {0, 0}, {2, -1}, {2, 1}, false, false},
        {"zero segment", {0, 0}, {1, 0}, {2, 0}, {2, 0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double t = 42.0;
        double u = 42.0;
        // Starting from true means that the undecided rows pass only if the call clears the flag.
        bool decided = true;
        EXPECT_EQ(intersectRaySegment2d(c.p, c.d, c.a, c.b, t, u, decided), c.hit);
        EXPECT_EQ(decided, c.decided);
    }

    double t = 0.0;
    double u = 0.0;
    bool decided = false;
    ASSERT_TRUE(intersectRaySegment2d(Point2d(0, 0), Vector2d(2, 0), Point2d(3, -1), Point2d(3, 3),
                                      t, u, decided));
    // The ray's parameter is measured in lengths of its direction, 3 / 2 = 1.5, and the segment's
    // as a fraction from its first point, (0 - -1) / 4 = 0.25.
    EXPECT_EQ(t, 1.5);
    EXPECT_EQ(u, 0.25);
    ASSERT_TRUE(intersectRaySegment2d(Point2d(0, 0), Vector2d(1, 0), Point2d(-3, 0), Point2d(0, 0),
                                      t, u, decided));
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(u, 1.0);
}

TEST(Line2d, IntersectSegments2d) {
    double t = 0.0;
    Point2d point;
    bool hasPoint = true;

    // Crossing in the middle.
    EXPECT_TRUE(intersectSegments2d(Point2d(0, 0), Point2d(2, 2), Point2d(0, 2), Point2d(2, 0), t,
                                    point, hasPoint, 1e-9));
    EXPECT_TRUE(hasPoint);
    EXPECT_NEAR(t, 0.5, 1e-12);
    EXPECT_NEAR(point.x, 1.0, 1e-12);

    // Collinear and touching only at an end: the strict overlap test refuses.
    EXPECT_FALSE(intersectSegments2d(Point2d(0, 0), Point2d(1, 0), Point2d(1, 0), Point2d(2, 0), t,
                                     point, hasPoint, 1e-9));
    // Collinear overlap of a stretch: t is its start, no single point.
    EXPECT_TRUE(intersectSegments2d(Point2d(0, 0), Point2d(2, 0), Point2d(1, 0), Point2d(3, 0), t,
                                    point, hasPoint, 1e-9));
    // The overlap begins at x = 1, halfway along the first segment of length 2.
    EXPECT_EQ(t, 0.5);
    EXPECT_FALSE(hasPoint);

    // A zero-length segment: false, t = -1.
    t = 7.0;
    EXPECT_FALSE(intersectSegments2d(Point2d(0, 0), Point2d(0, 0), Point2d(0, 2), Point2d(2, 0), t,
                                     point, hasPoint, 1e-9));
    EXPECT_EQ(t, -1.0);
    EXPECT_FALSE(hasPoint);

    // Parallel and apart.
    EXPECT_FALSE(intersectSegments2d(Point2d(0, 0), Point2d(2, 0), Point2d(0, 1), Point2d(2, 1), t,
                                     point, hasPoint, 1e-9));
    EXPECT_FALSE(hasPoint);

    // The lines cross beyond the segments: false, but the crossing is kept.
    EXPECT_FALSE(intersectSegments2d(Point2d(0, 0), Point2d(1, 0), Point2d(3, -1), Point2d(3, 1), t,
                                     point, hasPoint, 1e-9));
    EXPECT_TRUE(hasPoint);
    EXPECT_NEAR(point.x, 3.0, 1e-12);
    // The crossing at (3, 0) is known but lies outside the first segment, so the parameter stays
    // at -1. A true hasPoint therefore does not mean that the segments meet.
    EXPECT_EQ(t, -1.0);
}

TEST(Line2d, IntersectSegmentsTouchingAtAnEndWithinTolerance) {
    // b ends 1e-7 short of a's end: the crossing is a little outside [0, 1]
    // on b but within the tolerance of b's end point.
    double t = 0.0;
    Point2d point;
    bool hasPoint = false;
    EXPECT_TRUE(intersectSegments2d(Point2d(0, 0), Point2d(2, 0), Point2d(1, 2), Point2d(1, 1e-7),
                                    t, point, hasPoint, 1e-6));
    EXPECT_TRUE(hasPoint);
    EXPECT_NEAR(t, 0.5, 1e-12);
    // With a tighter tolerance the miss shows.
    EXPECT_FALSE(intersectSegments2d(Point2d(0, 0), Point2d(2, 0), Point2d(1, 2), Point2d(1, 1e-7),
                                     t, point, hasPoint, 1e-8));
}

TEST(Line2d, RayHitsBox2d) {
    const Box2d box(0, 0, 2, 2);
    struct Case {
        const char* name;
        Point2d p;
        Vector2d d;
        // These bound the part of the ray under test. In "stops short" the range ends at 1,
        // exactly where the ray reaches the side x = 0, and that touch is not a hit.
        double tEnter, tLeave;
        bool hit;
    };
    const Case cases[] = {
        {"straight through", {-1, 1}, {1, 0}, 0, 10, true},
        {"pointing away", {-1, 1}, {-1, 0}, 0, 10, false},
        {"stops short", {-1, 1}, {1, 0}, 0, 1, false},
        {"diagonal through", {-1, -1}, {1, 1}, 0, 10, true},
        {"diagonal missing", {-1, 3}, {1, 1}, 0, 10, false},
        {"vertical inside the x slab", {1, -5}, {0, 1}, 0, 10, true},
        {"vertical outside the x slab", {5, -5}, {0, 1}, 0, 10, false},
        {"horizontal outside the y slab", {-5, 5}, {1, 0}, 0, 10, false},
        {"zero direction inside", {1, 1}, {0, 0}, 0, 10, true},
        {"zero direction outside", {3, 1}, {0, 0}, 0, 10, false},
    };
    // In "diagonal missing" the ray is within the x range for parameters 1 to 3 but within the y
    // range for -3 to -1. The two share nothing, so it misses although it passes through each
    // range. A zero direction component has no such parameters and depends on whether the start
    // lies between the sides.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rayHitsBox2d(c.p, c.d, box, c.tEnter, c.tLeave), c.hit);
    }
    // An unset box covers everything, so even a far-off ray hits it.
    EXPECT_TRUE(rayHitsBox2d(Point2d(99, 99), Vector2d(1, 0), Box2d(), 0, 1));
}

TEST(Line2d, TriangleOverlapsBox2f) {
    const Point2f c(0.0f, 0.0f);
    // The box is given by its centre and half sizes, so it spans -1 to 1 on both axes.
    const Vector2f h(1.0f, 1.0f);
    struct Case {
        const char* name;
        Point2f p0, p1, p2;
        bool overlaps;
    };
    const Case cases[] = {
        {"inside", {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}, true},
        {"around the box", {-10, -10}, {10, -10}, {0, 10}, true},
        {"to the right", {2, 0}, {3, 0}, {2, 1}, false},
        {"touching the right side", {1, 0}, {3, 0}, {2, 1}, true},
        // Only the axis of the edge facing the corner separates these.
        {"beside a corner, cut off by an edge", {0.5f, 2.0f}, {2.0f, 0.5f}, {3, 3}, false},
        {"across a corner", {1.5f, 0.0f}, {0.0f, 1.5f}, {3, 3}, true},
        {"edge just touching a corner", {2.0f, 0.0f}, {0.0f, 2.0f}, {3, 3}, true},
    };
    // For the corner rows, compare x + y along the facing edge with the corner (1, 1), whose sum
    // is 2. An edge at 2.5 stays clear, one at 1.5 cuts in, and one at exactly 2 touches, which
    // counts as overlap.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(triangleOverlapsBox2f(c, h, k.p0, k.p1, k.p2), k.overlaps);
        // The vertex order does not matter.
        EXPECT_EQ(triangleOverlapsBox2f(c, h, k.p2, k.p0, k.p1), k.overlaps);
    }
    // With the centre away from the origin, this fails if the vertices are not taken relative to
    // it.
    EXPECT_TRUE(triangleOverlapsBox2f(Point2f(10.0f, 10.0f), h, Point2f(9.5f, 9.5f),
                                      Point2f(10.5f, 9.5f), Point2f(10.0f, 10.5f)));
}

TEST(Line3d, ClipToBox) {
    const Box3d box(0, 0, 0, 1, 1, 1);
    const Interval through = clipToBox(Line3d(Point3d(-1, 0.5, 0.5), Point3d(3, 0.5, 0.5)), box);
    // The line covers 4 units in x from -1, so it enters at 1 / 4 and leaves at 2 / 4. The range
    // is in line parameters, not distances.
    EXPECT_NEAR(through.min, 0.25, 1e-12);
    EXPECT_NEAR(through.max, 0.5, 1e-12);

    // A miss comes back as an unset interval. Elsewhere unset means covering everything, so test
    // for it before using the range.
    EXPECT_TRUE(clipToBox(Line3d(Point3d(-1, 5, 0.5), Point3d(3, 5, 0.5)), box).isUnset());

    // Through one corner only: several faces meet it, a one-point range.
    const Interval corner = clipToBox(Line3d(Point3d(0, 0, 0), Point3d(1, -1, 1)), box);
    // x allows only parameters from 0 up and y only those down to 0, which leaves the single value
    // 0. That must stay distinct from a miss.
    EXPECT_FALSE(corner.isUnset());
    EXPECT_NEAR(corner.min, 0.0, 1e-12);
    EXPECT_NEAR(corner.max, 0.0, 1e-12);
}

TEST(Line3d, AreCollinearIsRelativeToTheSpan) {
    // The middle point is 0.05 off a span of 10, a ratio of 0.005, which lies between the two
    // tolerances tried.
    EXPECT_TRUE(areCollinear(Point3d(0, 0, 0), Point3d(10, 0, 0), Point3d(5, 0.05, 0), 0.01));
    EXPECT_FALSE(areCollinear(Point3d(0, 0, 0), Point3d(10, 0, 0), Point3d(5, 0.05, 0), 0.001));
    // Any order of the same points.
    EXPECT_TRUE(areCollinear(Point3d(5, 0.05, 0), Point3d(0, 0, 0), Point3d(10, 0, 0), 0.01));
    EXPECT_FALSE(areCollinear(Point3d(10, 0, 0), Point3d(5, 0.05, 0), Point3d(0, 0, 0), 0.001));
    // Two coincident points are always collinear with a third.
    EXPECT_TRUE(areCollinear(Point3d(0, 0, 0), Point3d(0, 0, 1e-4), Point3d(7, 3, 1), 0.001));
    EXPECT_FALSE(areCollinear(Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0), 0.1));
}

TEST(Line3d, ProjectedExtent) {
    const Box3d box(0, 0, 0, 1, 2, 3);
    const Interval alongX = projectedExtent(box, Axis3d(Point3d(5, 0, 0), xAxis3d));
    // Extents are signed distances from the axis origin. Seen from x = 5, the box sides at 0 and 1
    // lie at -5 and -4.
    EXPECT_EQ(alongX, Interval(-5, -4));
    const Interval diagonal = projectedExtent(box, Axis3d(Point3d(0, 0, 0), Point3d(1, 1, 1)));
    EXPECT_NEAR(diagonal.min, 0.0, 1e-12);
    // The farthest corner (1, 2, 3) projected on the unit diagonal gives (1 + 2 + 3) / sqrt(3).
    EXPECT_NEAR(diagonal.max, 6.0 / std::sqrt(3.0), 1e-12);
}
