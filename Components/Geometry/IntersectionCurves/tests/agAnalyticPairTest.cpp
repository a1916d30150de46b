/*
 * Checks the pairwise tests on analytic surfaces (cones, tori, planes and cylinders in pairs, a
 * plane with a cylinder or a cone, and a cone's end circle with a plane) against tables of
 * hand-placed shapes. Some helpers build whole surfaces with a type code, others fill only the
 * plain records of axis, radii and ends that the lower tests read. A table row gives the expected
 * class code and, where the class defines them, the points and directions to compare. An empty
 * vector means that this output is not looked at.
 */
#include "Components/Geometry/IntersectionCurves/agAnalyticPair.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace agalgtest;

namespace {

// Decides the class, not the accuracy: shapes 1e-9 apart must count as coincident and planes 1e-3
// apart must not, while computed points and deviations are compared to 1e-12.
const double kApTol = 1e-7;

// A planar bilinear patch through four corners, in the order (u0, v0),
// (u1, v0), (u0, v1), (u1, v1).
AG_SURFACE* apQuad(const std::vector<double>& corners) {
    Flat f;
    // The corners go in with u running fastest, as in apRevolve's pole loop. Degree 1 with two
    // poles a direction needs just the knots 0 and 1, because a knot vector here has one entry
    // less than poles plus degree.
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P = corners;
    AG_SURFACE* s = build(f);
    // Type code 1 is what lets ag_plane_pair_test take the patch as a plane; PlanePairs sets it to
    // 0 to get the refusal. A failed build is passed on as null for the caller to check.
    if (s != nullptr)
        s->stype = 1;
    return s;
}

// The axis may have any length: it is scaled to one, so L is the true distance between the end
// centres. From (0, -2, -2) along (0, s, s) with L = 4 / s and s = sqrt(0.5), C1 becomes (0, 2,
// 2). A zero axis stays zero instead of turning into NaN, and a NaN length passes into C1 and
// height, so both kinds of bad record reach the test being checked.
AG_CYLINDER_DATA apCyl(std::vector<double> C0, std::vector<double> axis, double r, double L,
                       int sense = 1) {
    AG_CYLINDER_DATA c{};
    const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (int k = 0; k < 3; ++k) {
        c.C0[k] = C0[static_cast<size_t>(k)];
        c.axis[k] = n > 0 ? axis[static_cast<size_t>(k)] / n : 0;
        c.C1[k] = c.C0[k] + L * c.axis[k];
    }
    c.radius = r;
    c.height = L;
    c.sense = sense;
    return c;
}

void expectAt(const double* got, const std::vector<double>& want, const char* what) {
    // The callers pass uninitialised arrays, so an output that the class does not fill must not be
    // read at all.
    if (want.empty())
        return;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[static_cast<size_t>(k)], 1e-12) << what << " coordinate " << k;
}

// A profile in the (radius, height) half-plane turned a full turn about z.
struct ApProfile {
    // m is the degree and n the number of knot intervals across the domain, empty ones at doubled
    // knots included. The full circle has m = 2 and n = 7, so m + n = 9 poles and n + 2m - 1 = 10
    // knots. rho and z are true positions, not multiplied by w.
    int m, n;
    std::vector<double> knots, rho, z, w;
};

// A full circle of radius r about (c, zc) as four rational quadratic quarters. Even k gives points
// on the circle; odd k gives the corners of the square around it, r * sqrt(2) from the centre,
// with weight sqrt(0.5). For c = 3, zc = 0, r = 1 the pole at k = 1 is (4, 1).
ApProfile apArcs(double c, double zc, double r) {
    const double h = std::sqrt(0.5);
    ApProfile p{2, 7, {}, {}, {}, {}};
    for (int k = 0; k <= 4; ++k)
        p.knots.insert(p.knots.end(), {double(k), double(k)});
    for (int k = 0; k <= 8; ++k) {
        const double a = k * M_PI / 4, s = k % 2 == 1 ? 1 / h : 1.0;
        p.rho.push_back(c + r * s * std::cos(a));
        p.z.push_back(zc + r * s * std::sin(a));
        p.w.push_back(k % 2 == 1 ? h : 1.0);
    }
    return p;
}

// Combines the profile with a unit circle: u goes round the axis, v along the profile. A pole is
// the circle's (x, y) scaled by the profile's radius, at the profile's height, and its weight is
// the product of both weights. The type code (3 cone, 5 torus) is set as given and not derived
// from the profile, so the caller must pass one that fits.
AG_SURFACE* apRevolve(const ApProfile& p, int stype) {
    const ApProfile circle = apArcs(0, 0, 1);
    Flat f;
    f.rational = true;
    f.mu = circle.m;
    f.nu = circle.n;
    f.mv = p.m;
    f.nv = p.n;
    f.U = circle.knots;
    f.V = p.knots;
    for (size_t j = 0; j < p.rho.size(); ++j)
        for (size_t i = 0; i < circle.rho.size(); ++i)
            f.P.insert(f.P.end(), {circle.rho[i] * p.rho[j], circle.z[i] * p.rho[j], p.z[j],
                                   circle.w[i] * p.w[j]});
    AG_SURFACE* s = build(f);
    s->stype = stype;
    ag_srf_set_poles(s);
    return s;
}

// The cone from radius r0 at height z0 to r1 at z1 about the z axis.
AG_SURFACE* apCone(double r0, double z0, double r1, double z1) {
    return apRevolve({1, 1, {0, 1}, {r0, r1}, {z0, z1}, {1, 1}}, 3);
}

} // namespace

TEST(agAnalyticPair, ConesAndToriOnOneAxis) {
    struct Case {
        const char* name;
        AG_SURFACE* other;
        // The answers expected from the cone test and the torus test. -1 marks the test that does
        // not apply, and the loop chooses its branch by the sign of cone.
        int cone, torus;
        double dev;
    };
    // This cone has radius 1 + z for z from 0 to 2. The expected deviations are differences of
    // radius at equal height, not distances square to the wall: the cone shifted by 1 has radius
    // z, which gives 1 and not sqrt(0.5), and the steeper one has radius 1 + z / 2, which is 1 off
    // at z = 2.
    AG_SURFACE* cone = apCone(1, 0, 3, 2);
    AG_SURFACE* torus = apRevolve(apArcs(3, 0, 1), 5);
    ASSERT_EQ(ag_srf_analytic_type(cone), 3);
    ASSERT_EQ(ag_srf_analytic_type(torus), 5);
    const Case cases[] = {
        {"the same cone", apCone(1, 0, 3, 2), 1, -1, 0},
        {"a piece of the cone", apCone(1.5, 0.5, 2.5, 1.5), 1, -1, 0},
        {"radii apart below the tolerance", apCone(1 + 1e-9, 0, 3 + 1e-9, 2), 1, -1, 1e-9},
        {"shifted along the axis", apCone(1, 1, 3, 3), 0, -1, 1},
        {"steeper", apCone(1, 0, 2, 2), 0, -1, 1},
        {"the same torus", apRevolve(apArcs(3, 0, 1), 5), -1, 1, 0},
        {"minor radius apart below the tolerance", apRevolve(apArcs(3, 0, 1 + 1e-9), 5), -1, 1,
         1e-9},
        {"shifted torus", apRevolve(apArcs(3, 0.5, 1), 5), -1, 0, 0.5},
        {"wider torus", apRevolve(apArcs(3.5, 0, 1), 5), -1, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both start at values that no row expects, so a test that fails to write them is caught.
        int status = -1;
        double dev = -1;
        if (c.cone >= 0) {
            // The two tests take their arguments in different orders: status comes first here but
            // after the surfaces in the torus test. The deviation pointer may be null.
            EXPECT_EQ(ag_cone_pair_coincide(&status, cone, c.other, kApTol, &dev), c.cone);
            // Only a cone answers the cone test.
            EXPECT_EQ(ag_cone_pair_coincide(&status, torus, c.other, kApTol, nullptr), 0);
        } else {
            EXPECT_EQ(ag_torus_pair_coincide(torus, c.other, &status, kApTol, &dev), c.torus);
            EXPECT_EQ(ag_torus_pair_coincide(cone, c.other, &status, kApTol, nullptr), 0);
        }
        // This also covers the second call: turning down a surface of the other type is an answer
        // of 0, not an error, so it must not leave a nonzero status.
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(dev, c.dev, 1e-12);
        AG_SURFACE* other = c.other;
        freeSrf(other);
    }
    freeSrf(cone);
    freeSrf(torus);
}

TEST(agAnalyticPair, PlanePairs) {
    const std::vector<double> floor = {0, 0, 0, 3, 0, 0, 0, 2, 0, 3, 2, 0};
    struct Case {
        const char* name;
        std::vector<double> other;
        // 2: same plane; 1: the patches cross along a line; 0: they do not meet. A dist of -1
        // marks a row whose distance is not compared.
        int result;
        double dist;
    };
    // The upright patches show that the extent counts, not just the planes. The floor covers x
    // from 0 to 3 at z = 0. The patch at x = 5 with z from 1 to 2 lies in a plane that cuts the
    // floor's plane, yet the answer is 0; the one at x = 1 with z from -1 to 1 passes through the
    // floor and gives 1.
    const Case cases[] = {
        {"coplanar, same patch", floor, 2, 0},
        {"coplanar, overlapping patch", {1, 1, 0, 5, 1, 0, 1, 4, 0, 5, 4, 0}, 2, 0},
        {"parallel, apart", {0, 0, 1e-3, 3, 0, 1e-3, 0, 2, 1e-3, 3, 2, 1e-3}, 0, 1e-3},
        {"upright, above", {5, -1, 1, 5, 3, 1, 5, -1, 2, 5, 3, 2}, 0, -1},
        {"upright, cutting", {1, -1, -1, 1, 3, -1, 1, -1, 1, 1, 3, 1}, 1, -1},
    };
    AG_SURFACE* A = apQuad(floor);
    ASSERT_NE(A, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* B = apQuad(c.other);
        ASSERT_NE(B, nullptr);
        double P[3] = {9, 9, 9}, D[3] = {9, 9, 9}, dist = -1;
        int status = -1;
        ASSERT_EQ(ag_plane_pair_test(A, B, kApTol, P, D, &dist, &status), c.result);
        EXPECT_EQ(status, 0);
        if (c.dist >= 0) {
            EXPECT_NEAR(dist, c.dist, 1e-12);
        }
        // The y of P is left open, since any point of the line will do, and so is the sign of D.
        // The starting 9s would fail here if P or D were not written.
        if (c.result == 1) {
            // The line x = 1, z = 0.
            EXPECT_NEAR(P[0], 1, 1e-12);
            EXPECT_NEAR(P[2], 0, 1e-12);
            EXPECT_NEAR(std::fabs(D[1]), 1, 1e-12);
        }
        freeSrf(B);
    }
    // A surface without a plane description is not a plane.
    AG_SURFACE* bent = apQuad(floor);
    // The corners are still those of the floor, so the refusal comes from the type code alone and
    // not from the shape.
    bent->stype = 0;
    double P[3], D[3], dist;
    int status;
    EXPECT_EQ(ag_plane_pair_test(A, bent, kApTol, P, D, &dist, &status), -1);
    freeSrf(bent);
    freeSrf(A);
}

TEST(agAnalyticPair, CylinderPairs) {
    // Circles of radius 1 with centres 1 apart meet at x = 0.5, y = +-sqrt(1 - 0.25), the h of the
    // rows with two lines.
    const double h = std::sqrt(0.75);
    const AG_CYLINDER_DATA A = apCyl({0, 0, 0}, {0, 0, 1}, 1, 4);
    struct Case {
        const char* name;
        AG_CYLINDER_DATA B;
        // 0: no contact, or an unusable record; 1: a general crossing; 2: one touching point, in
        // V; 3 and 4: one tangent line with the surface normals agreeing (3) or opposed (4); 5:
        // two lines; 6: the same cylinder over a shared length. A sense of -1 turns the normal
        // inward, which is why the inner tangent changes from 3 to 4, while the outer tangent is 4
        // with equal senses.
        int result;
        // The expected values follow axis distance plus difference of radii: 0.5 + 0.5 = 1 for the
        // inner tangent, 3 + 1 = 4 for the outer one, 1 + 0 = 1 for two lines. Zero in a row with
        // result 0 means not compared.
        double dev;
        // P and Q are the ends of the first line and R its unit direction; S, T and U are the same
        // for the second. With two lines, the directions follow B's normal crossed with A's: at
        // (0.5, -h) these are (-0.5, -h, 0) and (0.5, -h, 0), giving +z, and at (0.5, h) the
        // result is -z. Reversing B's sense swaps the ends of both lines.
        std::vector<double> P, Q, R, S, T, U, V;
    };
    // A reaches from z = 0 to 4, so the coaxial cylinder that starts at z = 6 shares no length
    // with it. The touching row has axes 2 apart and radii 1 + 1, which leaves the single point
    // (0, 1, 2).
    const Case cases[] = {
        {"same cylinder", A, 6, 0, {}, {}, {}, {}, {}, {}, {}},
        {"coaxial, equal, overlapping",
         apCyl({0, 0, 2}, {0, 0, 1}, 1, 4),
         6,
         0,
         {},
         {},
         {},
         {},
         {},
         {},
         {}},
        {"coaxial, thinner inside",
         apCyl({0, 0, 0}, {0, 0, 1}, 0.5, 4),
         0,
         0.5,
         {},
         {},
         {},
         {},
         {},
         {},
         {}},
        {"coaxial, past the end",
         apCyl({0, 0, 6}, {0, 0, 1}, 1, 4),
         0,
         0,
         {},
         {},
         {},
         {},
         {},
         {},
         {}},
        {"inner tangent line",
         apCyl({0.5, 0, 0}, {0, 0, 1}, 0.5, 4),
         3,
         1,
         {1, 0, 0},
         {1, 0, 4},
         {},
         {},
         {},
         {},
         {}},
        {"inner tangent line, other sense",
         apCyl({0.5, 0, 0}, {0, 0, 1}, 0.5, 4, -1),
         4,
         1,
         {1, 0, 0},
         {1, 0, 4},
         {},
         {},
         {},
         {},
         {}},
        {"outer tangent line",
         apCyl({3, 0, 0}, {0, 0, 1}, 2, 4),
         4,
         4,
         {1, 0, 0},
         {1, 0, 4},
         {},
         {},
         {},
         {},
         {}},
        {"two lines",
         apCyl({1, 0, 0}, {0, 0, 1}, 1, 4),
         5,
         1,
         {0.5, -h, 0},
         {0.5, -h, 4},
         {0, 0, 1},
         {0.5, h, 4},
         {0.5, h, 0},
         {0, 0, -1},
         {}},
        {"two lines, other sense",
         apCyl({1, 0, 0}, {0, 0, 1}, 1, 4, -1),
         5,
         1,
         {0.5, -h, 4},
         {0.5, -h, 0},
         {0, 0, -1},
         {0.5, h, 0},
         {0.5, h, 4},
         {0, 0, 1},
         {}},
        {"parallel, apart", apCyl({5, 0, 0}, {0, 0, 1}, 1, 4), 0, 0, {}, {}, {}, {}, {}, {}, {}},
        {"crossing", apCyl({-3, 0, 2}, {1, 0, 0}, 1, 6), 1, 0, {}, {}, {}, {}, {}, {}, {}},
        {"crossing, touching",
         apCyl({-3, 2, 2}, {1, 0, 0}, 1, 6),
         2,
         0,
         {},
         {},
         {},
         {},
         {},
         {},
         {0, 1, 2}},
        {"crossing, passing apart",
         apCyl({-3, 3, 2}, {1, 0, 0}, 1, 6),
         0,
         0,
         {},
         {},
         {},
         {},
         {},
         {},
         {}},
        {"crossing beyond its end",
         apCyl({1, 0, 2}, {1, 0, 0}, 1, 3),
         1,
         0,
         {},
         {},
         {},
         {},
         {},
         {},
         {}},
        {"zero radius", apCyl({1, 0, 0}, {0, 0, 1}, 0, 4), 0, 0, {}, {}, {}, {}, {}, {}, {}},
        {"zero axis", apCyl({1, 0, 0}, {0, 0, 0}, 1, 4), 0, 0, {}, {}, {}, {}, {}, {}, {}},
        {"NaN length",
         apCyl({1, 0, 0}, {0, 0, 1}, 1, std::nan("")),
         0,
         0,
         {},
         {},
         {},
         {},
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double P[3], Q[3], R[3], S[3], T[3], U[3], V[3], dev = -1;
        ASSERT_EQ(ag_cyl_pair_test(&A, &c.B, kApTol, P, Q, R, S, T, U, V, &dev), c.result);
        if (c.result != 0 || c.dev != 0) {
            EXPECT_NEAR(dev, c.dev, 1e-12);
        }
        expectAt(P, c.P, "P");
        expectAt(Q, c.Q, "Q");
        expectAt(R, c.R, "R");
        expectAt(S, c.S, "S");
        expectAt(T, c.T, "T");
        expectAt(U, c.U, "U");
        expectAt(V, c.V, "V");
    }
}

TEST(agAnalyticPair, PlaneAndCylinder) {
    const double h = std::sqrt(0.75);
    const double s = std::sqrt(0.5);
    AG_PLANE_DATA floor{};
    floor.normal[2] = 1;
    struct Case {
        const char* name;
        AG_CYLINDER_DATA C;
        // 0: no contact, or unusable input; 1: a slanted cut, V being where the axis meets the
        // plane; 2: a circle, V its centre; 3 and 4: one tangent line with normals agreeing or
        // opposed; 5: two lines. A cylinder resting on the plane has its outward normal pointing
        // down at the contact, against the plane's, hence 4; with the inward normal it is 3.
        int result;
        // Two lines are directed by the cylinder's normal crossed with the plane's. Sunk halfway,
        // the outward normal at y = h is (0, h, -0.5); crossed with (0, 0, 1) it gives +x, so P
        // lies at x = 0 and Q at x = 4.
        std::vector<double> P, Q, R, S, T, U, V;
    };
    const Case cases[] = {
        {"lying on the plane",
         apCyl({0, 0, 1}, {1, 0, 0}, 1, 4),
         4,
         {0, 0, 0},
         {4, 0, 0},
         {1, 0, 0},
         {},
         {},
         {},
         {}},
        {"lying on the plane, inward normal",
         apCyl({0, 0, 1}, {1, 0, 0}, 1, 4, -1),
         3,
         {0, 0, 0},
         {4, 0, 0},
         {1, 0, 0},
         {},
         {},
         {},
         {}},
        {"sunk halfway",
         apCyl({0, 0, 0.5}, {1, 0, 0}, 1, 4),
         5,
         {0, h, 0},
         {4, h, 0},
         {1, 0, 0},
         {4, -h, 0},
         {0, -h, 0},
         {-1, 0, 0},
         {}},
        {"sunk halfway, inward normal",
         apCyl({0, 0, 0.5}, {1, 0, 0}, 1, 4, -1),
         5,
         {4, h, 0},
         {0, h, 0},
         {-1, 0, 0},
         {0, -h, 0},
         {4, -h, 0},
         {1, 0, 0},
         {}},
        {"above", apCyl({0, 0, 3}, {1, 0, 0}, 1, 4), 0, {}, {}, {}, {}, {}, {}, {}},
        {"upright through the plane",
         apCyl({0, 0, -2}, {0, 0, 1}, 1, 4),
         2,
         {},
         {},
         {},
         {},
         {},
         {},
         {0, 0, 0}},
        {"slanted through the plane",
         apCyl({0, -2, -2}, {0, s, s}, 1, 4 / s),
         1,
         {},
         {},
         {},
         {},
         {},
         {},
         {0, 0, 0}},
        {"zero radius", apCyl({0, 0, -2}, {0, 0, 1}, 0, 4), 0, {}, {}, {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double P[3], Q[3], R[3], S[3], T[3], U[3], V[3];
        ASSERT_EQ(ag_plane_cyl_test(&floor, &c.C, kApTol, P, Q, R, S, T, U, V), c.result);
        expectAt(P, c.P, "P");
        expectAt(Q, c.Q, "Q");
        expectAt(R, c.R, "R");
        expectAt(S, c.S, "S");
        expectAt(T, c.T, "T");
        expectAt(U, c.U, "U");
        expectAt(V, c.V, "V");
    }
    AG_PLANE_DATA noNormal{};
    const AG_CYLINDER_DATA C = apCyl({0, 0, -2}, {0, 0, 1}, 1, 4);
    double P[3], Q[3], R[3], S[3], T[3], U[3], V[3];
    // A zero normal is answered with 0, the same as no contact, whereas ag_plane_cone_test reports
    // unusable input as -1.
    EXPECT_EQ(ag_plane_cyl_test(&noNormal, &C, kApTol, P, Q, R, S, T, U, V), 0);
}

namespace {

// The cone about the line through B along unit a, radius r0 at B and r1 at
// height h.
AG_CONE_DATA apConeData(std::vector<double> B, std::vector<double> a, double r0, double r1,
                        double h, int sense = 1) {
    // The axis is copied as given, so it must have unit length for h to be the distance between
    // the ends. A zero axis, a zero height or a NaN stays in the record, as the refusal test
    // needs.
    AG_CONE_DATA c{};
    for (int k = 0; k < 3; ++k) {
        c.C0[k] = B[static_cast<size_t>(k)];
        c.axis[k] = a[static_cast<size_t>(k)];
        c.C1[k] = c.C0[k] + h * c.axis[k];
    }
    c.r0 = r0;
    c.r1 = r1;
    c.height = h;
    c.sense = sense;
    return c;
}

AG_PLANE_DATA apPlane(std::vector<double> O, std::vector<double> n) {
    AG_PLANE_DATA p{};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k) {
        p.origin[k] = O[static_cast<size_t>(k)];
        p.normal[k] = n[static_cast<size_t>(k)] / l;
    }
    return p;
}

} // namespace

TEST(agAnalyticPair, PlaneAndCone) {
    const double s = std::sqrt(0.5);
    // apex: radius 0 at the origin to 1 at z = 1 (half-angle 45 degrees);
    // frustum: radius 1 at z = 0 to 2 at z = 1 (apex at z = -1).
    const AG_CONE_DATA apex = apConeData({0, 0, 0}, {0, 0, 1}, 0, 1, 1);
    // The same shape with its normal turned inward, which reverses both lines of class 7.
    const AG_CONE_DATA apexIn = apConeData({0, 0, 0}, {0, 0, 1}, 0, 1, 1, -1);
    const AG_CONE_DATA frustum = apConeData({0, 0, 0}, {0, 0, 1}, 1, 2, 1);
    const AG_CONE_DATA frustumIn = apConeData({0, 0, 0}, {0, 0, 1}, 1, 2, 1, -1);
    struct Case {
        const char* name;
        AG_PLANE_DATA pl;
        const AG_CONE_DATA* K;
        // 0: no contact; 1: ellipse; 2: circle; 3: parabola; 4: hyperbola; 5 and 6: one generator
        // with normals agreeing (5) or opposed (6); 7: two lines; 8: the apex alone; 9: one point
        // of an end circle. The numbering differs from the cylinder tests, where 3 and 4 are the
        // tangent lines.
        int result;
        // For the conics V agrees with the foot of the axis midpoint on the plane: for x + z = 1.5
        // the midpoint (0, 0, 0.5) moves by (0.5, 0, 0.5) to (0.5, 0, 1). A single generator runs
        // from the first end to the second in classes 5 and 6 alike, while the two lines of class
        // 7 are directed by the cone's normal crossed with the plane's.
        std::vector<double> P, Q, R, S, T, U, V;
    };
    // The frustum's radius is 1 + z, so its wall has slope 1 and the plane's slope picks the
    // section: 0.1 gives an ellipse, 1 a parabola, upright a hyperbola. The plane z = 0.75 (x - 1)
    // passes through (1, 0, 0), but lies below the small end for x < 1 and under the wall for x >
    // 1, so it touches just that rim point, class 9.
    const Case cases[] = {
        {"normal to the axis at the apex",
         apPlane({0, 0, 0}, {0, 0, 1}),
         &apex,
         8,
         {},
         {},
         {},
         {},
         {},
         {},
         {0, 0, 0}},
        {"normal to the axis, a circle",
         apPlane({3, 1, 0.5}, {0, 0, 1}),
         &frustum,
         2,
         {},
         {},
         {},
         {},
         {},
         {},
         {0, 0, 0.5}},
        {"normal to the axis, beyond the end",
         apPlane({0, 0, 5}, {0, 0, -1}),
         &frustum,
         0,
         {},
         {},
         {},
         {},
         {},
         {},
         {}},
        {"through the apex along one generator",
         apPlane({0, 0, 0}, {1, 0, -1}),
         &apex,
         5,
         {0, 0, 0},
         {1, 0, 1},
         {s, 0, s},
         {},
         {},
         {},
         {0, 0, 0}},
        {"through the apex along one generator, other side",
         apPlane({0, 0, 0}, {-1, 0, 1}),
         &apex,
         6,
         {0, 0, 0},
         {1, 0, 1},
         {s, 0, s},
         {},
         {},
         {},
         {0, 0, 0}},
        {"through the apex and the axis",
         apPlane({0, 0, 0}, {1, 0, 0}),
         &apex,
         7,
         {0, 1, 1},
         {0, 0, 0},
         {0, -s, -s},
         {0, 0, 0},
         {0, -1, 1},
         {0, -s, s},
         {0, 0, 0}},
        {"through the apex and the axis, inward normal",
         apPlane({0, 0, 0}, {1, 0, 0}),
         &apexIn,
         7,
         {0, 0, 0},
         {0, 1, 1},
         {0, s, s},
         {0, -1, 1},
         {0, 0, 0},
         {0, s, -s},
         {0, 0, 0}},
        {"through the apex only",
         apPlane({0, 0, 0}, {1, 0, 2}),
         &apex,
         8,
         {},
         {},
         {},
         {},
         {},
         {},
         {0, 0, 0}},
        {"through the frustum's axis",
         apPlane({0, 0, 0}, {1, 0, 0}),
         &frustum,
         7,
         {0, 2, 1},
         {0, 1, 0},
         {0, -s, -s},
         {0, -1, 0},
         {0, -2, 1},
         {0, -s, s},
         {}},
        {"through the frustum's axis, inward normal",
         apPlane({0, 0, 0}, {1, 0, 0}),
         &frustumIn,
         7,
         {0, 1, 0},
         {0, 2, 1},
         {0, s, s},
         {0, -2, 1},
         {0, -1, 0},
         {0, s, -s},
         {}},
        {"along a generator of the frustum",
         apPlane({1, 0, 0}, {1, 0, -1}),
         &frustum,
         5,
         {1, 0, 0},
         {2, 0, 1},
         {s, 0, s},
         {},
         {},
         {},
         {}},
        {"touching the small end only",
         apPlane({1, 0, 0}, {-0.6, 0, 0.8}),
         &frustum,
         9,
         {},
         {},
         {},
         {},
         {},
         {},
         {1, 0, 0}},
        {"parallel to the axis: hyperbola",
         apPlane({0.5, 0, 0}, {1, 0, 0}),
         &frustum,
         4,
         {},
         {},
         {},
         {},
         {},
         {},
         {0.5, 0, 0.5}},
        {"slightly tilted: ellipse",
         apPlane({0, 0, 0.5}, {-0.1, 0, 1}),
         &frustum,
         1,
         {},
         {},
         {},
         {},
         {},
         {},
         {0, 0, 0.5}},
        {"parallel to a generator: parabola",
         apPlane({0, 0, 1.5}, {1, 0, 1}),
         &frustum,
         3,
         {},
         {},
         {},
         {},
         {},
         {},
         {0.5, 0, 1}},
        {"below both ends",
         apPlane({0, 0, -5}, {0.1, 0, 1}),
         &frustum,
         0,
         {},
         {},
         {},
         {},
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double P[3], Q[3], R[3], S[3], T[3], U[3], V[3];
        ASSERT_EQ(ag_plane_cone_test(&c.pl, c.K, kApTol, P, Q, R, S, T, U, V), c.result);
        expectAt(P, c.P, "P");
        expectAt(Q, c.Q, "Q");
        expectAt(R, c.R, "R");
        expectAt(S, c.S, "S");
        expectAt(T, c.T, "T");
        expectAt(U, c.U, "U");
        expectAt(V, c.V, "V");
    }
}

TEST(agAnalyticPair, PlaneAndConeRefusesCarelessData) {
    // This plane would cut a frustum of radius 1 + z in an ellipse, since its slope 0.3 is below
    // the wall's 1 and it crosses the axis between the ends. The -1 in the rows therefore comes
    // from the cone's data.
    const AG_PLANE_DATA floor = apPlane({0, 0, 0.5}, {0.3, 0, 1});
    const double nan = std::nan("");
    struct Case {
        const char* name;
        AG_CONE_DATA K;
    };
    const Case cases[] = {
        {"both radii below tol", apConeData({0, 0, 0}, {0, 0, 1}, 0, 0.5 * kApTol, 1)},
        {"NaN radius", apConeData({0, 0, 0}, {0, 0, 1}, 1, nan, 1)},
        {"negative radius", apConeData({0, 0, 0}, {0, 0, 1}, -1, 2, 1)},
        {"zero axis", apConeData({0, 0, 0}, {0, 0, 0}, 1, 2, 1)},
        {"zero height", apConeData({0, 0, 0}, {0, 0, 1}, 1, 2, 0)},
        {"NaN centre", apConeData({nan, 0, 0}, {0, 0, 1}, 1, 2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double P[3], Q[3], R[3], S[3], T[3], U[3], V[3];
        EXPECT_EQ(ag_plane_cone_test(&floor, &c.K, kApTol, P, Q, R, S, T, U, V), -1);
    }
    const AG_CONE_DATA K = apConeData({0, 0, 0}, {0, 0, 1}, 1, 2, 1);
    // apPlane divides by the length, so this normal holds NaN components and not zeros.
    const AG_PLANE_DATA noNormal = apPlane({0, 0, 0}, {0, 0, 0});
    double P[3], Q[3], R[3], S[3], T[3], U[3], V[3];
    EXPECT_EQ(ag_plane_cone_test(&noNormal, &K, kApTol, P, Q, R, S, T, U, V), -1);
    EXPECT_EQ(ag_plane_cone_test(nullptr, &K, kApTol, P, Q, R, S, T, U, V), -1);
}

// The end circles' own classes, including the circle parallel to the plane
// and the centre on the plane with no point found.
TEST(agAnalyticPair, ConeEndCircleAgainstPlane) {
    // O and up describe the plane z = 0. A circle with axis up is parallel to it; one with axis
    // side stands upright and reaches rho above and below its centre.
    const double O[3] = {0, 0, 0}, up[3] = {0, 0, 1}, side[3] = {1, 0, 0};
    struct Case {
        const char* name;
        std::vector<double> C;
        double rho;
        const double* axis;
        // Parallel circles: 0 in the plane, 1 above, 2 below. Upright ones: 3 above, 4 touching
        // from above, 5 crossing, 6 touching from below, 7 below.
        int result;
        // M holds two points of three numbers each. A centre 0.5 above the plane with radius 1
        // gives y = -sqrt(0.75) and then +sqrt(0.75); a touching circle has the same point in both
        // halves.
        std::vector<double> M0, M1;
    };
    const Case cases[] = {
        {"parallel above", {0, 0, 1}, 1, up, 1, {}, {}},
        {"parallel below", {0, 0, -1}, 1, up, 2, {}, {}},
        {"parallel in the plane", {0, 0, 0}, 1, up, 0, {}, {}},
        {"upright, crossing",
         {0, 0, 0.5},
         1,
         side,
         5,
         {0, -std::sqrt(0.75), 0},
         {0, std::sqrt(0.75), 0}},
        {"upright, touching from above", {0, 0, 1}, 1, side, 4, {0, 0, 0}, {0, 0, 0}},
        {"upright, touching from below", {0, 0, -1}, 1, side, 6, {0, 0, 0}, {0, 0, 0}},
        {"upright, above", {0, 0, 2}, 1, side, 3, {}, {}},
        {"upright, below", {0, 0, -2}, 1, side, 7, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double M[6];
        ASSERT_EQ(
            ag_cone_end_circle_test(c.C.data(), c.rho, kApTol, ag_tol_angle_sin, M, c.axis, up, O),
            c.result);
        expectAt(M, c.M0, "M first");
        expectAt(M + 3, c.M1, "M second");
    }
    double M[6];
    const double C[3] = {0, 0, 0};
    EXPECT_EQ(ag_cone_end_circle_test(C, 0, kApTol, ag_tol_angle_sin, M, side, up, O), -1);
}

// The plane through a frustum's axis, with the cone's record derived from
// an exact rational surface.
TEST(agAnalyticPair, PlaneThroughTheAxisOfADerivedCone) {
    AG_SURFACE* cone = apCone(1, 0, 2, 1);
    ASSERT_EQ(ag_srf_analytic_type(cone), 3);
    int status = 0;
    // The cast relies on the type asserted just above. K is not freed here and is used only while
    // the cone exists.
    const auto* K = static_cast<const AG_CONE_DATA*>(ag_srf_analytic_data(cone, &status));
    ASSERT_NE(K, nullptr);
    const AG_PLANE_DATA pl = apPlane({0, 0, 0}, {1, 0, 0});
    double P[3], Q[3], R[3], S[3], T[3], U[3], V[3];
    const int result = ag_plane_cone_test(&pl, K, kApTol, P, Q, R, S, T, U, V);
    ASSERT_EQ(result, 7);
    // Both lines lie in the plane x = 0 on the cone x^2 + y^2 = (1 + z)^2.
    for (const double* X : {P, Q, S, T}) {
        // The ends are checked against the cone's equation and not against fixed coordinates, so
        // the result does not depend on which line comes first or which way it runs.
        EXPECT_NEAR(X[0], 0, 1e-12);
        EXPECT_NEAR(std::fabs(X[1]), 1 + X[2], 1e-12);
    }
    freeSrf(cone);
}
