#include "Components/Geometry/IntersectionCurves/agAnalyticPair.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace agalgtest;

namespace {

const double kApTol = 1e-7;

// A planar bilinear patch through four corners, in the order (u0, v0),
// (u1, v0), (u0, v1), (u1, v1).
AG_SURFACE* apQuad(const std::vector<double>& corners) {
    Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P = corners;
    AG_SURFACE* s = build(f);
    if (s != nullptr)
        s->stype = 1;
    return s;
}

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
    if (want.empty())
        return;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[static_cast<size_t>(k)], 1e-12) << what << " coordinate " << k;
}

// A profile in the (radius, height) half-plane turned a full turn about z.
struct ApProfile {
    int m, n;
    std::vector<double> knots, rho, z, w;
};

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
        int cone, torus;
        double dev;
    };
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
        int status = -1;
        double dev = -1;
        if (c.cone >= 0) {
            EXPECT_EQ(ag_cone_pair_coincide(&status, cone, c.other, kApTol, &dev), c.cone);
            // Only a cone answers the cone test.
            EXPECT_EQ(ag_cone_pair_coincide(&status, torus, c.other, kApTol, nullptr), 0);
        } else {
            EXPECT_EQ(ag_torus_pair_coincide(torus, c.other, &status, kApTol, &dev), c.torus);
            EXPECT_EQ(ag_torus_pair_coincide(cone, c.other, &status, kApTol, nullptr), 0);
        }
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
        int result;
        double dist;
    };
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
    bent->stype = 0;
    double P[3], D[3], dist;
    int status;
    EXPECT_EQ(ag_plane_pair_test(A, bent, kApTol, P, D, &dist, &status), -1);
    freeSrf(bent);
    freeSrf(A);
}

TEST(agAnalyticPair, CylinderPairs) {
    const double h = std::sqrt(0.75);
    const AG_CYLINDER_DATA A = apCyl({0, 0, 0}, {0, 0, 1}, 1, 4);
    struct Case {
        const char* name;
        AG_CYLINDER_DATA B;
        int result;
        double dev;
        std::vector<double> P, Q, R, S, T, U, V;
    };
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
        int result;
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
    EXPECT_EQ(ag_plane_cyl_test(&noNormal, &C, kApTol, P, Q, R, S, T, U, V), 0);
}
