/*
 * Checks three closed-form classifications, namely sphere against sphere, cylinder against sphere
 * and plane against sphere, by running tables of small exact configurations through them. Two
 * builders fill the input records, and a table row holds the inputs, the expected result code and
 * the expected points and radii. The result code comes first in a check, because it decides which
 * of the output points carry a meaning and may be compared. The tests share no state beyond the
 * tolerance constant, so they can run in any order.
 */
#include "Components/Geometry/IntersectionCurves/agSpherePair.h"
#include "Components/Geometry/Kernel/agTolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Handed to the classifiers as their tolerance, and also the bound that the reported deviation of
// two coinciding spheres has to stay under.
const double kSpTol = 1e-7;

// The axis is stored exactly as given, without normalising, which lets a row pass (0, 0, 0) to
// exercise the rejection of a sphere without poles. By default the poles lie along z and the sense
// is 1.
AG_SPHERE_DATA spSphere(double x, double y, double z, double rho, double ax = 0, double ay = 0,
                        double az = 1, int sense = 1) {
    AG_SPHERE_DATA s{};
    s.centre[0] = x;
    s.centre[1] = y;
    s.centre[2] = z;
    s.radius = rho;
    s.axis[0] = ax;
    s.axis[1] = ay;
    s.axis[2] = az;
    s.sense = sense;
    return s;
}

// Radius 1, length 4 along z from the origin.
AG_CYLINDER_DATA spCylinder(int sense = 1, double r = 1, double L = 4) {
    // Zero initialisation puts the base at the origin, so only the z components need values. The
    // height and the z of C1 must both be L, since they describe the same end of the axis.
    AG_CYLINDER_DATA c{};
    c.axis[2] = 1;
    c.radius = r;
    c.height = L;
    c.C1[2] = L;
    c.sense = sense;
    return c;
}

// The bound is absolute, which suits expected coordinates of small size. Being non-fatal, the
// check reports all the coordinates that differ.
void expectPoint(const double* got, const double* want) {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-12) << "coordinate " << k;
}

} // namespace

// The result codes, as the rows use them: 1 apart, 2 touching from inside, 3 touching from
// outside, 4 coinciding, 5 cutting in a circle, and 0 for nesting without contact or unusable
// input. For a cut, isoA and isoB tell what the circle is on each sphere: 1 an ordinary circle, 2
// a latitude, 3 a meridian.
TEST(agSpherePair, RelationsWithTheirClosedFormData) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        AG_SPHERE_DATA A, B;
        int result;
        double P[3], N[3], radius;
        int isoA, isoB;
    };
    // The numbers come from right triangles. Two spheres of radius 5 with centres 6 apart meet in
    // the plane z = 3, in a circle of radius sqrt(25 - 9) = 4. Radii 5 and 13 with centres 12
    // apart meet at x = (144 + 25 - 169) / 24 = 0, in a circle of radius 5. Inner contact needs a
    // centre distance equal to the difference of the radii, as in 2 = 3 - 1.
    const Case cases[] = {
        {"equal spheres, same centre",
         spSphere(1, 2, 3, 2),
         spSphere(1, 2, 3, 2),
         4,
         {},
         {},
         0,
         0,
         0},
        {"same centre, other radius",
         spSphere(1, 2, 3, 2),
         spSphere(1, 2, 3, 3),
         0,
         {},
         {},
         0,
         0,
         0},
        {"touching from outside",
         spSphere(0, 0, 0, 2),
         spSphere(5, 0, 0, 3),
         3,
         {2, 0, 0},
         {},
         0,
         0,
         0},
        {"small one touching inside",
         spSphere(0, 0, 0, 3),
         spSphere(2, 0, 0, 1),
         2,
         {3, 0, 0},
         {},
         0,
         0,
         0},
        {"touching inside the other",
         spSphere(0, 0, 0, 1),
         spSphere(2, 0, 0, 3),
         2,
         {-1, 0, 0},
         {},
         0,
         0,
         0},
        {"inside without contact", spSphere(0, 0, 0, 3), spSphere(1, 0, 0, 1), 0, {}, {}, 0, 0, 0},
        {"apart", spSphere(0, 0, 0, 1), spSphere(0, 4, 0, 2), 1, {}, {}, 0, 0, 0},
        // Cut along the pole axis: the circle is a latitude of both.
        {"cut, latitude on both",
         spSphere(0, 0, 0, 5),
         spSphere(0, 0, 6, 5, 0, 0, 1, -1),
         5,
         {0, 0, 3},
         {0, 0, 1},
         4,
         2,
         2},
        // Equal senses turn the normal round.
        {"cut, equal senses",
         spSphere(0, 0, 0, 5),
         spSphere(0, 0, 6, 5),
         5,
         {0, 0, 3},
         {0, 0, -1},
         4,
         2,
         2},
        // The circle's plane x = 0 holds both poles of A: a meridian of A,
        // an ordinary circle of B.
        {"cut through A's poles",
         spSphere(0, 0, 0, 5),
         spSphere(12, 0, 0, 13, 0, 0, 1, -1),
         5,
         {0, 0, 0},
         {1, 0, 0},
         5,
         3,
         1},
        {"zero radius", spSphere(0, 0, 0, 0), spSphere(1, 0, 0, 1), 0, {}, {}, 0, 0, 0},
        {"zero axis", spSphere(0, 0, 0, 1, 0, 0, 0), spSphere(1, 0, 0, 1), 0, {}, {}, 0, 0, 0},
        {"not finite", spSphere(inf, 0, 0, 1), spSphere(1, 0, 0, 1), 0, {}, {}, 0, 0, 0},
        {"NaN radius", spSphere(0, 0, 0, std::nan("")), spSphere(1, 0, 0, 1), 0, {}, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting values are ones that no row expects, so a radius or iso code of 0 passes
        // only if the call wrote it, even for rejected input.
        double dev = -1, P[3] = {9, 9, 9}, N[3] = {9, 9, 9}, radius = -1;
        int isoA = -1, isoB = -1;
        // A wrong code ends the whole test here, since the comparisons below would then read
        // outputs that belong to another relation.
        ASSERT_EQ(ag_sphere_pair_test(&c.A, &c.B, kSpTol, &dev, P, N, &radius, &isoA, &isoB),
                  c.result);
        EXPECT_NEAR(radius, c.radius, 1e-12);
        EXPECT_EQ(isoA, c.isoA);
        EXPECT_EQ(isoB, c.isoB);
        if (c.result == 2 || c.result == 3 || c.result == 5)
            expectPoint(P, c.P);
        if (c.result == 5)
            expectPoint(N, c.N);
        // Only coinciding spheres have their deviation checked, and against the tolerance rather
        // than an exact value.
        if (c.result == 4) {
            EXPECT_LT(dev, kSpTol);
        }
    }
}

TEST(agSpherePair, EngineNameAnswersLikeThePairTest) {
    const AG_SPHERE_DATA A = spSphere(0, 0, 0, 5), B = spSphere(12, 0, 0, 13, 0, 0, 1, -1);
    double gap = -1, P[3], N[3], radius = 0;
    int isoA = 0, isoB = 0;
    ASSERT_EQ(ag_sphere_sphere_classify(&A, &B, kSpTol, &gap, P, N, &radius, &isoA, &isoB), 5);
    // The gap expected for a cut is the centre distance 12 plus the difference of the radii, 13 -
    // 5 = 8.
    EXPECT_NEAR(gap, 12 + 8, 1e-12);
    EXPECT_NEAR(radius, 5, 1e-12);
    EXPECT_EQ(isoA, 3);
    EXPECT_EQ(isoB, 1);
    const AG_SPHERE_DATA C = spSphere(0, 0, 0, 2), D = spSphere(5, 0, 0, 3);
    ASSERT_EQ(ag_sphere_sphere_classify(&C, &D, kSpTol, &gap, P, N, &radius, &isoA, &isoB), 3);
    const double touch[3] = {2, 0, 0};
    expectPoint(P, touch);
}

TEST(agSpherePair, CylinderAndSphere) {
    const double r2 = std::sqrt(2.0);
    const double nan = std::nan("");
    struct Case {
        const char* name;
        AG_CYLINDER_DATA C;
        AG_SPHERE_DATA S;
        int result;
        double P[3], Q[3], R[3];
    };
    // P is the foot of the sphere's centre on the axis unless circles are reported, and R is the
    // contact point for result 2. For a centre at z = 2 and radius sqrt(2) the circles lie at 2 ±
    // sqrt(2 - 1), so at 3 and 1. Sense 1 puts the upper one first and sense -1 the lower one.
    // Results 5, 6 and 7 mean first only, second only and both: with the centre at 3.5 the upper
    // circle, at 4.5, falls beyond the length 4.
    const Case cases[] = {
        {"touching outside", spCylinder(), spSphere(3, 0, 2, 2), 2, {0, 0, 2}, {}, {1, 0, 2}},
        {"touching the wall inside",
         spCylinder(),
         spSphere(0.5, 0, 2, 0.5),
         2,
         {0, 0, 2},
         {},
         {1, 0, 2}},
        {"cutting the wall", spCylinder(), spSphere(1, 0, 2, 1), 1, {0, 0, 2}, {}, {}},
        {"inside without contact", spCylinder(), spSphere(0.2, 0, 2, 0.3), 0, {0, 0, 2}, {}, {}},
        {"far off", spCylinder(), spSphere(5, 0, 2, 1), 0, {0, 0, 2}, {}, {}},
        {"over the end, reaching the rim",
         spCylinder(),
         spSphere(0.5, 0, 5, 1.2),
         1,
         {0, 0, 5},
         {},
         {}},
        {"over the end, short of the rim",
         spCylinder(),
         spSphere(0.5, 0, 5, 1),
         0,
         {0, 0, 5},
         {},
         {}},
        {"on the axis, equal radius", spCylinder(), spSphere(0, 0, 2, 1), 3, {0, 0, 2}, {}, {}},
        {"on the axis, equal radius, other sense",
         spCylinder(-1),
         spSphere(0, 0, 2, 1),
         4,
         {0, 0, 2},
         {},
         {}},
        {"on the axis, equal radius, beyond",
         spCylinder(),
         spSphere(0, 0, 6, 1),
         0,
         {0, 0, 6},
         {},
         {}},
        {"two circles", spCylinder(), spSphere(0, 0, 2, r2), 7, {0, 0, 3}, {0, 0, 1}, {}},
        {"two circles, other sense",
         spCylinder(-1),
         spSphere(0, 0, 2, r2),
         7,
         {0, 0, 1},
         {0, 0, 3},
         {}},
        {"lower circle only",
         spCylinder(),
         spSphere(0, 0, 3.5, r2),
         6,
         {0, 0, 3.5},
         {0, 0, 2.5},
         {}},
        {"lower circle first", spCylinder(-1), spSphere(0, 0, 3.5, r2), 5, {0, 0, 2.5}, {}, {}},
        {"on the axis, smaller", spCylinder(), spSphere(0, 0, 2, 0.5), 0, {0, 0, 2}, {}, {}},
        {"zero radius", spCylinder(1, 0), spSphere(0, 0, 2, 1), 0, {}, {}, {}},
        {"NaN length", spCylinder(1, 1, nan), spSphere(0, 0, 2, 1), 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double P[3] = {9, 9, 9}, Q[3] = {9, 9, 9}, R[3] = {9, 9, 9};
        ASSERT_EQ(ag_cyl_sphere_test(&c.C, &c.S, kSpTol, P, Q, R), c.result);
        // Rows with result 0 still compare P when a foot is expected at a nonzero z. Only the rows
        // with unusable input, whose expected P is zero, skip it.
        if (c.result != 0 || c.P[2] != 0) {
            expectPoint(P, c.P);
        }
        if (c.result == 6 || c.result == 7)
            expectPoint(Q, c.Q);
        if (c.result == 2)
            expectPoint(R, c.R);
    }
    // With its axis intact this cylinder would coincide with the sphere along a circle and give 3,
    // so the 0 comes from the zero axis.
    AG_CYLINDER_DATA noAxis = spCylinder();
    noAxis.axis[2] = 0;
    const AG_SPHERE_DATA S = spSphere(0, 0, 2, 1);
    double P[3], Q[3], R[3];
    EXPECT_EQ(ag_cyl_sphere_test(&noAxis, &S, kSpTol, P, Q, R), 0);
}

TEST(agSpherePair, PlaneSections) {
    struct Case {
        const char* name;
        double origin[3], normal[3];
        double axis[3];
        int result;
        double centre[3], radius;
    };
    // The sphere has radius 2 about the origin, so the plane z = 1 cuts a circle of radius sqrt(4
    // - 1). The same cut is a latitude (2) or an ordinary circle (1) depending on the pole axis
    // alone. The centre is the foot of the sphere's centre on the plane, whatever origin the plane
    // has: (3, 1, 2) gives (0, 0, 2), with a normal of length 2. A plane that misses still reports
    // that foot, with radius 0.
    const Case cases[] = {
        {"latitude", {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, 2, {0, 0, 1}, std::sqrt(3.0)},
        {"ordinary circle", {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, 1, {0, 0, 1}, std::sqrt(3.0)},
        {"meridian", {0, 5, 0}, {1, 0, 0}, {0, 0, 1}, 3, {0, 0, 0}, 2},
        {"tangent above", {3, 1, 2}, {0, 0, 2}, {0, 0, 1}, 4, {0, 0, 2}, 0},
        {"tangent below", {0, 0, -2}, {0, 0, 1}, {0, 0, 1}, 4, {0, 0, -2}, 0},
        {"missing", {0, 0, 3}, {0, 0, 1}, {0, 0, 1}, 0, {0, 0, 3}, 0},
        {"zero normal", {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SRF_ANALYTIC plane{};
        plane.type = 1;
        AG_SRF_ANALYTIC sphere{};
        sphere.type = 4;
        for (int k = 0; k < 3; ++k) {
            plane.plane.origin[k] = c.origin[k];
            plane.plane.normal[k] = c.normal[k];
        }
        sphere.sphere = spSphere(0, 0, 0, 2, c.axis[0], c.axis[1], c.axis[2]);
        double centre[3] = {}, radius = -1;
        ASSERT_EQ(ag_plane_sphere_section(&plane, &sphere, kSpTol, centre, &radius), c.result);
        EXPECT_NEAR(radius, c.radius, 1e-12);
        expectPoint(centre, c.centre);
    }
    AG_SRF_ANALYTIC plane{};
    plane.type = 2; // a cylinder is no plane
    AG_SRF_ANALYTIC sphere{};
    sphere.type = 4;
    sphere.sphere = spSphere(0, 0, 0, 2);
    double centre[3], radius;
    EXPECT_EQ(ag_plane_sphere_section(&plane, &sphere, kSpTol, centre, &radius), 0);
}
