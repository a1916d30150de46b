/*
 * Checks the closed-form constructions of stationary point pairs between analytic surfaces, pairs
 * whose joining segment is normal to both, and the seeds made from them. Rational surfaces of
 * revolution and flat patches are built from small profiles, and a construction fills two point
 * lists in step, which are filtered against the bounded surfaces and compared with known answers.
 * The seed tests go one level up: a work record collects the pairs of two surfaces in its holder,
 * and a second routine hands them out per patch pair. The last test takes the circle helpers on
 * their own.
 */
#include "Components/Geometry/IntersectionCurves/agCritPoints.h"
#include "Components/Geometry/IntersectionCurves/agAnalyticSeeds.h"
#include "Components/Geometry/IntersectionCurves/agSrfPointTest.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace agalgtest;

namespace {

using CrMap = std::function<std::array<double, 3>(double, double, double)>;

// A curve in the (rho, z) half-plane, rho being the distance from the axis. The poles are plain
// coordinates, not multiplied by their weights w. With degree m there are n + m poles; n counts
// knot intervals, including the empty ones between repeated knots.
struct CrProfile {
    int m, n;
    std::vector<double> knots, rho, z, w;
};

// Joins quarter circles about (c, zc) starting at angle a0, one knot unit per quarter, so the
// whole parameter k lies at a0 plus k right angles. Four quarters give n = 7, 10 knots and 9
// poles.
CrProfile crArcs(double c, double zc, double r, double a0, int quarters) {
    const double h = std::sqrt(0.5);
    CrProfile p{2, 2 * quarters - 1, {}, {}, {}, {}};
    for (int k = 0; k <= quarters; ++k)
        p.knots.insert(p.knots.end(), {double(k), double(k)});
    for (int k = 0; k <= 2 * quarters; ++k) {
        // Odd poles are the corners where the tangents of neighbouring quarter points meet, at
        // distance r / cos 45 degrees and with weight cos 45 degrees. For r = 1 and a0 = 0 the
        // first three poles are (1, 0), (1, 1), (0, 1).
        const double a = a0 + k * M_PI / 4, s = k % 2 == 1 ? 1 / h : 1.0;
        p.rho.push_back(c + r * s * std::cos(a));
        p.z.push_back(zc + r * s * std::sin(a));
        p.w.push_back(k % 2 == 1 ? h : 1.0);
    }
    return p;
}

// The profile turned a full turn about z, then placed by map (a rigid
// motion or a mirror).
AG_SURFACE* crRevolve(const CrProfile& p, int stype, const CrMap& map = nullptr) {
    // The unit circle supplies the u direction, so u = 0, 1, 2, 3 face +x, +y, -x, -y before map
    // is applied. The seed test relies on this.
    const CrProfile circle = crArcs(0, 0, 1, 0, 4);
    Flat f;
    f.rational = true;
    f.mu = circle.m;
    f.nu = circle.n;
    f.mv = p.m;
    f.nv = p.n;
    f.U = circle.knots;
    f.V = p.knots;
    for (size_t j = 0; j < p.rho.size(); ++j)
        for (size_t i = 0; i < circle.rho.size(); ++i) {
            // The profile's rho scales the unit circle while z passes through, so a row of poles
            // is a circle at one height.
            std::array<double, 3> X = {circle.rho[i] * p.rho[j], circle.z[i] * p.rho[j], p.z[j]};
            if (map)
                X = map(X[0], X[1], X[2]);
            // The map has moved the plain pole coordinates and the weights are left alone. This
            // gives the moved surface exactly because the maps used are affine.
            f.P.insert(f.P.end(), {X[0], X[1], X[2], circle.w[i] * p.w[j]});
        }
    AG_SURFACE* s = build(f);
    s->stype = stype;
    ag_srf_set_poles(s);
    return s;
}

AG_SURFACE* crSphere(double x, double y, double z, double r) {
    // Two quarters from -90 to 90 degrees run from the bottom of the sphere to its top, with rho
    // about 0 at both ends. The map only shifts the centre.
    return crRevolve(crArcs(0, 0, r, -M_PI / 2, 2), 4, [=](double a, double b, double c) {
        return std::array<double, 3>{a + x, b + y, c + z};
    });
}

AG_SURFACE* crCylinder(double r, const CrMap& map = nullptr) {
    // A straight profile at rho = r from z = -3 at v = 0 to z = 3 at v = 1. The surface is
    // bounded, so a stationary point beyond those heights would be filtered out.
    return crRevolve({1, 1, {0, 1}, {r, r}, {-3, 3}, {1, 1}}, 2, map);
}

AG_SURFACE* crTorus(double R, double r) {
    // The profile is a full circle of radius r about rho = R, so in the plane z = 0 the torus
    // meets the x axis at R + r, R - r and their negatives.
    return crRevolve(crArcs(R, 0, r, 0, 4), 5);
}

// The corners are the poles in storage order, along u first, and not a loop around the patch: (0,
// 0), (3, 0), (0, 2), (3, 2) for the floor used below.
AG_SURFACE* crQuad(const std::vector<double>& corners) {
    Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P = corners;
    AG_SURFACE* s = build(f);
    s->stype = 1;
    return s;
}

using CrRoutine = int (*)(AG_SURFACE*, AG_SURFACE*, AG_CP_LIST*, AG_CP_LIST*, int*);

// A[i] and B[i] belong together. The vectors hold the candidates whether or not they lie on the
// surfaces; only kept counts those that pass the filter.
struct CrPairs {
    std::vector<std::array<double, 3>> A, B;
    int kept = 0; ///< pairs whose points lie on their surfaces within 1e-7
};

// Runs a routine, keeps the pairs whose points lie on their surfaces
// (the seeding filter), and checks that every kept pair is joined by a
// segment normal to both surfaces.
CrPairs crRun(CrRoutine routine, AG_SURFACE* A, AG_SURFACE* B, double normalTol = 1e-12) {
    CrPairs out;
    AG_CP_LIST* la = ag_cp_list_new(nullptr, nullptr, 0, 3);
    AG_CP_LIST* lb = ag_cp_list_new(nullptr, nullptr, 0, 3);
    int status = -1;
    // The return value must equal the length of the lists, and both lists must be equally long,
    // because they are read in step below.
    const int made = routine(A, B, la, lb, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(made, la->n);
    EXPECT_EQ(la->n, lb->n);
    for (AG_CPOINT *pa = la->cp1, *pb = lb->cp1; pa != nullptr && pb != nullptr;
         pa = pa->next, pb = pb->next) {
        out.A.push_back({pa->P[0], pa->P[1], pa->P[2]});
        out.B.push_back({pb->P[0], pb->P[1], pb->P[2]});
        double ua, va, ub, vb, da, db;
        // A result of 0 means the point is not on the bounded surface within 1e-7. Otherwise the
        // call supplies the parameters at which the normals are taken below.
        if (ag_srf_point_on_uv(A, pa->P, &ua, &va, 1e-7, &da, nullptr) == 0 ||
            ag_srf_point_on_uv(B, pb->P, &ub, &vb, 1e-7, &db, nullptr) == 0)
            continue;
        ++out.kept;
        double seg[3] = {pb->P[0] - pa->P[0], pb->P[1] - pa->P[1], pb->P[2] - pa->P[2]};
        const double len = std::sqrt(seg[0] * seg[0] + seg[1] * seg[1] + seg[2] * seg[2]);
        // A touching pair counts as kept, but it has no direction to normalise or compare with a
        // normal.
        if (len < 1e-9)
            continue; // touching: no segment
        for (double& c : seg)
            c /= len;
        for (int side = 0; side < 2; ++side) {
            double P[3], N[3];
            EXPECT_EQ(side == 0 ? ag_srf_point_unit_normal(ua, va, A, P, N)
                                : ag_srf_point_unit_normal(ub, vb, B, P, N),
                      0);
            // The cross product of two unit vectors has the sine of their angle as its length, so
            // it vanishes for either orientation of the normal.
            const double cx = seg[1] * N[2] - seg[2] * N[1], cy = seg[2] * N[0] - seg[0] * N[2],
                         cz = seg[0] * N[1] - seg[1] * N[0];
            EXPECT_LT(std::sqrt(cx * cx + cy * cy + cz * cz), normalTol) << "surface " << side;
        }
    }
    void* obA = la;
    void* obB = lb;
    ag_free_object(&obA);
    ag_free_object(&obB);
    return out;
}

void crExpect(const std::array<double, 3>& got, const std::array<double, 3>& want) {
    // The tolerance is absolute and applies to each coordinate.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[static_cast<size_t>(k)], want[static_cast<size_t>(k)], 1e-12);
}

} // namespace

TEST(agCritPoints, CrossingCylindersGiveFourPairsNormalToBoth) {
    AG_SURFACE* A = crCylinder(1);
    // About the x axis through (0, 0.3, 2.5).
    AG_SURFACE* B = crCylinder(0.5, [](double x, double y, double z) {
        return std::array<double, 3>{z, y + 0.3, x + 2.5};
    });
    ASSERT_EQ(ag_srf_analytic_type(B), 2);
    const CrPairs got = crRun(ag_crit_cylinder_cylinder, A, B);
    ASSERT_EQ(got.A.size(), 4u);
    // All four points lie at z = 2.5 on A, inside its heights -3 to 3, and at the middle of B's
    // length, so the filter drops none.
    EXPECT_EQ(got.kept, 4);
    // Along n = z x x = y from the axes' closest points (0, 0, 2.5) and
    // (0, 0.3, 2.5), signs (+,+), (+,-), (-,+), (-,-).
    const double yA[4] = {1, 1, -1, -1}, yB[4] = {0.8, -0.2, 0.8, -0.2};
    // B's values are 0.3 + 0.5 = 0.8 and 0.3 - 0.5 = -0.2. Pairs are compared index by index, so
    // the order of the signs is part of what is tested.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("pair " + std::to_string(i));
        crExpect(got.A[i], {0, yA[i], 2.5});
        crExpect(got.B[i], {0, yB[i], 2.5});
    }
    // Parallel cylinders have no isolated stationary points.
    AG_SURFACE* C = crCylinder(0.5, [](double x, double y, double z) {
        return std::array<double, 3>{x + 3, y, z};
    });
    EXPECT_TRUE(crRun(ag_crit_cylinder_cylinder, A, C).A.empty());
    freeSrf(A);
    freeSrf(B);
    freeSrf(C);
}

TEST(agCritPoints, SpherePairsAgainstClosedForms) {
    AG_SURFACE* big = crSphere(0, 0, 0, 2);
    AG_SURFACE* small = crSphere(5, 0, 0, 1);
    AG_SURFACE* inner = crSphere(0, 0, 0, 1);
    AG_SURFACE* cyl = crCylinder(1);
    AG_SURFACE* floor = crQuad({0, 0, 0, 3, 0, 0, 0, 2, 0, 3, 2, 0});
    AG_SURFACE* above = crSphere(1, 1, 5, 1);
    // The centre is at x = 10, while the floor patch ends at x = 3.
    AG_SURFACE* aside = crSphere(10, 1, 5, 1);
    AG_SURFACE* torus = crTorus(3, 1);
    AG_SURFACE* wall = crQuad({5, -5, -5, 5, 5, -5, 5, -5, 5, 5, 5, 5});
    AG_SURFACE* onAxis = crSphere(0, 0, 2, 1);
    AG_SURFACE* beside = crSphere(6, 0, 0, 1);
    struct Case {
        const char* name;
        CrRoutine routine;
        AG_SURFACE *A, *B;
        // Expected points in the order the routine lists them. When they are empty, a kept of 0
        // demands no candidates, and a positive kept checks the count alone.
        std::vector<std::array<double, 3>> A_pts, B_pts;
        int kept;
    };
    // The numbers come from where each surface meets the common normal. The torus meets the x axis
    // at 2, 4, -4, -2 and the sphere beside it at 6 - 1 = 5 and 6 + 1 = 7, which gives 4 x 2 = 8
    // pairs. Concentric or coaxial arrangements have whole families of stationary pairs instead of
    // isolated ones, and the routines return none.
    const Case cases[] = {
        {"two spheres",
         ag_crit_sphere_sphere,
         big,
         small,
         {{-2, 0, 0}, {2, 0, 0}, {-2, 0, 0}, {2, 0, 0}},
         {{4, 0, 0}, {4, 0, 0}, {6, 0, 0}, {6, 0, 0}},
         4},
        {"concentric spheres", ag_crit_sphere_sphere, big, inner, {}, {}, 0},
        {"sphere beside a cylinder",
         ag_crit_sphere_cylinder,
         small,
         cyl,
         {{6, 0, 0}, {4, 0, 0}, {6, 0, 0}, {4, 0, 0}},
         {{1, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}},
         4},
        {"sphere centred on the cylinder's axis", ag_crit_sphere_cylinder, onAxis, cyl, {}, {}, 0},
        {"sphere over a plane patch",
         ag_crit_sphere_plane,
         above,
         floor,
         {{1, 1, 6}, {1, 1, 4}},
         {{1, 1, 0}, {1, 1, 0}},
         2},
        // The feet lie on the unbounded plane, off the patch: the filter
        // removes both candidates.
        {"sphere beside a plane patch",
         ag_crit_sphere_plane,
         aside,
         floor,
         {{10, 1, 6}, {10, 1, 4}},
         {{10, 1, 0}, {10, 1, 0}},
         0},
        {"torus and an upright plane", ag_crit_torus_plane, torus, wall, {}, {}, 4},
        {"torus and its axis' plane", ag_crit_torus_plane, torus, floor, {}, {}, 0},
        {"torus and a sphere beside it",
         ag_crit_torus_sphere,
         torus,
         beside,
         {{2, 0, 0},
          {2, 0, 0},
          {4, 0, 0},
          {4, 0, 0},
          {-4, 0, 0},
          {-4, 0, 0},
          {-2, 0, 0},
          {-2, 0, 0}},
         {{5, 0, 0}, {7, 0, 0}, {5, 0, 0}, {7, 0, 0}, {5, 0, 0}, {7, 0, 0}, {5, 0, 0}, {7, 0, 0}},
         8},
        {"sphere on the torus axis", ag_crit_torus_sphere, torus, onAxis, {}, {}, 0},
        {"no sphere description", ag_crit_sphere_sphere, cyl, small, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CrPairs got = crRun(c.routine, c.A, c.B);
        EXPECT_EQ(got.kept, c.kept);
        // The case beside the plane patch does not stop here: it keeps nothing but still has two
        // candidates whose coordinates are compared below.
        if (c.A_pts.empty() && c.kept == 0) {
            EXPECT_TRUE(got.A.empty());
            continue;
        }
        if (c.A_pts.empty())
            continue;
        ASSERT_EQ(got.A.size(), c.A_pts.size());
        for (size_t i = 0; i < c.A_pts.size(); ++i) {
            SCOPED_TRACE("pair " + std::to_string(i));
            crExpect(got.A[i], c.A_pts[i]);
            crExpect(got.B[i], c.B_pts[i]);
        }
    }
    // The cases share these surfaces, so they are freed once after the loop.
    for (AG_SURFACE* s :
         {big, small, inner, cyl, floor, above, aside, torus, wall, onAxis, beside}) {
        AG_SURFACE* t = s;
        freeSrf(t);
    }
}

namespace {

AG_SURFACE* crCone(double r0, double z0, double r1, double z1, const CrMap& map = nullptr) {
    // The profile is a straight line from (r0, z0) to (r1, z1); the apex is where that line,
    // extended, reaches rho = 0. For 0.5, 0.5 to 1.5, 1.5 this is the origin.
    return crRevolve({1, 1, {0, 1}, {r0, r1}, {z0, z1}, {1, 1}}, 3, map);
}

// Whether the kept pairs hold (a, b) within 1e-9.
bool crHolds(AG_SURFACE* A, AG_SURFACE* B, const CrPairs& got, const std::array<double, 3>& a,
             const std::array<double, 3>& b) {
    // The order of the candidates does not matter here. The surface test is repeated because got
    // also holds the candidates that crRun filtered out.
    for (size_t i = 0; i < got.A.size(); ++i) {
        double da = 0, db = 0;
        for (size_t k = 0; k < 3; ++k) {
            da = std::max(da, std::fabs(got.A[i][k] - a[k]));
            db = std::max(db, std::fabs(got.B[i][k] - b[k]));
        }
        double u, v, d;
        if (da < 1e-9 && db < 1e-9 &&
            ag_srf_point_on_uv(A, got.A[i].data(), &u, &v, 1e-7, &d, nullptr) != 0 &&
            ag_srf_point_on_uv(B, got.B[i].data(), &u, &v, 1e-7, &d, nullptr) != 0)
            return true;
    }
    return false;
}

} // namespace

// Each construction against a configuration whose stationary pair is known
// in closed form (a symmetry plane holds it, or it is built in): the pair is
// among the kept candidates, and every kept pair is joined by a segment
// normal to both surfaces.
TEST(agCritPoints, ConeAndTorusPairsHoldTheirKnownStationaryPairs) {
    const double h = std::sqrt(0.5);
    const double s2 = std::sqrt(2.0);
    // Frustum about z, radius 1 at z = 0 to 2 at z = 1 (apex at z = -1).
    AG_SURFACE* frustum = crCone(1, 0, 2, 1);
    ASSERT_EQ(ag_srf_analytic_type(frustum), 3);
    // In the plane y = 0 the frustum's side is x = 1 + z. The foot of the perpendicular from (2.5,
    // 0, 0) is (1.75, 0, 0.75), and the sphere's point lies 0.5 from its centre towards it.
    AG_SURFACE* ball = crSphere(2.5, 0, 0, 0.5);
    AG_SURFACE* ballOnAxis = crSphere(0, 0, 3, 0.5);
    // About the y axis through (2.5, 0, 0).
    AG_SURFACE* bar = crCylinder(0.5, [](double x, double y, double z) {
        return std::array<double, 3>{x + 2.5, z, y};
    });
    // Its outermost point on the x axis is 2 + 0.5 = 2.5. The cylinder and the two tori placed
    // against it begin at 4 - 0.5 = 3.5 and 6 - 2.5 = 3.5.
    AG_SURFACE* ring = crTorus(2, 0.5);
    AG_SURFACE* lowRing = crRevolve(crArcs(2, -1, 0.5, 0, 4), 5);
    // About the y axis through (4, 0, 0).
    AG_SURFACE* post = crCylinder(0.5, [](double x, double y, double z) {
        return std::array<double, 3>{x + 4, z, y};
    });
    // A torus about the y axis centred at (6, 0, 0), and one about z there.
    AG_SURFACE* linked = crRevolve(crArcs(2, 0, 0.5, 0, 4), 5, [](double x, double y, double z) {
        return std::array<double, 3>{x + 6, z, y};
    });
    AG_SURFACE* beside = crRevolve(crArcs(2, 0, 0.5, 0, 4), 5, [](double x, double y, double z) {
        return std::array<double, 3>{x + 6, y, z};
    });
    // Half-angle 45 degrees about -x with its apex at (6, 0, 0).
    AG_SURFACE* horn = crCone(1, 1, 3, 3, [](double x, double y, double z) {
        return std::array<double, 3>{6 - z, y, x};
    });
    // A cone with its apex at the origin (half-angle 45 degrees) and a
    // second one built so that its generator through P_B = (1, 0, 1) + 2 N
    // (N = (1, 0, -1) / sqrt 2, the first cone's normal at (1, 0, 1)) runs
    // along y with normal -N: the pair ((1, 0, 1), P_B) is stationary.
    AG_SURFACE* coneA = crCone(0.5, 0.5, 1.5, 1.5);
    const std::array<double, 3> PB = {1 + s2, 0, 1 - s2};
    AG_SURFACE* coneB = crCone(1.5, 1.5, 2.5, 2.5, [&](double x, double y, double z) {
        // The axis aB and the radial direction rB are orthogonal unit vectors, and e2 completes
        // the frame. Their sum is sqrt 2 along y, the direction of the wanted generator, and (rB -
        // aB) / sqrt 2 is -N, its normal.
        const double aB[3] = {0.5, h, -0.5}, rB[3] = {-0.5, h, 0.5};
        double e2[3] = {aB[1] * rB[2] - aB[2] * rB[1], aB[2] * rB[0] - aB[0] * rB[2],
                        aB[0] * rB[1] - aB[1] * rB[0]};
        std::array<double, 3> out;
        // The apex lands 3 below PB along y. The generator x = z = t reaches PB at t = 3 / sqrt 2,
        // about 2.12, which is inside the built range 1.5 to 2.5.
        for (size_t k = 0; k < 3; ++k)
            out[k] = PB[k] - 3 * (k == 1 ? 1.0 : 0.0) + x * rB[k] + y * e2[k] + z * aB[k];
        return out;
    });
    ASSERT_EQ(ag_srf_analytic_type(coneB), 3);
    struct Case {
        const char* name;
        CrRoutine routine;
        AG_SURFACE *A, *B;
        std::array<double, 3> a, b;
        // When set, the routine must give no candidates at all, and a and b are not read.
        bool none;
    };
    const Case cases[] = {
        {"sphere beside a frustum",
         ag_crit_sphere_cone,
         ball,
         frustum,
         {2.5 - 0.5 * h, 0, 0.5 * h},
         {1.75, 0, 0.75},
         false},
        {"sphere on the cone's axis", ag_crit_sphere_cone, ballOnAxis, frustum, {}, {}, true},
        {"cylinder across a frustum",
         ag_crit_cylinder_cone,
         bar,
         frustum,
         {2.5 - 0.5 * h, 0, 0.5 * h},
         {1.75, 0, 0.75},
         false},
        {"torus and a cylinder across its plane",
         ag_crit_torus_cylinder,
         ring,
         post,
         {2.5, 0, 0},
         {3.5, 0, 0},
         false},
        {"linked tori", ag_crit_torus_torus, ring, linked, {2.5, 0, 0}, {3.5, 0, 0}, false},
        {"tori side by side", ag_crit_torus_torus, ring, beside, {2.5, 0, 0}, {3.5, 0, 0}, false},
        {"torus and a cone across it",
         ag_crit_torus_cone,
         lowRing,
         horn,
         {2 + 0.5 * h, 0, -1 + 0.5 * h},
         {4.5, 0, 1.5},
         false},
        {"two cones with skew generators", ag_crit_cone_cone, coneA, coneB, {1, 0, 1}, PB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CrPairs got = crRun(c.routine, c.A, c.B, 1e-9);
        if (c.none) {
            EXPECT_TRUE(got.A.empty());
            continue;
        }
        // Other stationary pairs may come out as well; only the known one has to be among them.
        EXPECT_TRUE(crHolds(c.A, c.B, got, c.a, c.b))
            << got.A.size() << " candidates, " << got.kept << " kept";
    }
    for (AG_SURFACE* srf : {frustum, ball, ballOnAxis, bar, ring, lowRing, post, linked, beside,
                            horn, coneA, coneB}) {
        AG_SURFACE* t = srf;
        freeSrf(t);
    }
}

namespace {

// The patches' lower-left nodes of a surface, row by row along u (the
// empty ones between repeated knots left out).
std::vector<AG_SNODE*> crPatches(AG_SURFACE* s) {
    std::vector<AG_SNODE*> out;
    // The top row and the last node of a row only close patches, so the walk stops before them. A
    // full circle has three empty intervals at its doubled inner knots, which leaves four patches
    // around.
    for (AG_SNODE* row = s->node0; row != nullptr && row->vnext != nullptr; row = row->vnext)
        for (AG_SNODE* n = row; n != nullptr && n->unext != nullptr; n = n->unext)
            if (*n->unext->u > *n->u && *n->vnext->v > *n->v)
                out.push_back(n);
    return out;
}

struct CrSeedRun {
    int total = 0;
    int status = 0;
};

// Seeds handed out over every patch pair.
CrSeedRun crSeedsOverPatches(AG_SSX_WORK* work, int* id) {
    // The work record and the id counter are shared by the calls, while each patch pair gets its
    // own ring, which is freed before the next one.
    CrSeedRun run;
    for (AG_SNODE* na : crPatches(static_cast<AG_SURFACE*>(work->srfA)))
        for (AG_SNODE* nb : crPatches(static_cast<AG_SURFACE*>(work->srfB))) {
            // Only the two patches and the link to the owner are filled in; the remaining fields
            // stay zero.
            AG_SSX_SPANA spanA{};
            spanA.bispanA = na;
            AG_SSX_SPAB entry{};
            entry.owner = &spanA;
            entry.bispanB = nb;
            AG_SSX_SEED* ring = nullptr;
            int st = 0;
            const int n = ag_bispan_analytic_seeds(work, &entry, &ring, id, &st);
            int inRing = 0;
            if (ring != nullptr) {
                AG_SSX_SEED* s = ring;
                // The ring is circular, so the walk ends on returning to its start and must test
                // after the first step.
                do {
                    ++inRing;
                    s = s->next;
                } while (s != ring);
            }
            EXPECT_EQ(n, inRing);
            run.total += n;
            // Combining with OR keeps a nonzero status from one patch pair visible after later
            // ones succeed.
            run.status |= st;
            ag_cnorm_ring_free(&ring);
        }
    return run;
}

int crSeedCount(const AG_SSX_WORK& work) {
    int n = 0;
    // A missing holder and a holder with an empty ring both count as no seeds.
    if (work.holder != nullptr && work.holder->ring != nullptr) {
        AG_SSX_SEED* s = work.holder->ring;
        do {
            ++n;
            s = s->next;
        } while (s != work.holder->ring);
    }
    return n;
}

} // namespace

TEST(agCritPoints, SeedsPerPatchPair) {
    AG_SURFACE* A = crCylinder(1);
    AG_SURFACE* B = crCylinder(0.5, [](double x, double y, double z) {
        return std::array<double, 3>{z, y + 0.3, x + 2.5};
    });
    AG_SSX_WORK work{};
    work.srfA = A;
    work.srfB = B;
    int id = 10, status = -1;
    ag_srf_pair_critical_points(&work, &id, &status);
    EXPECT_EQ(status, 0);
    ASSERT_NE(work.holder, nullptr);
    EXPECT_EQ(work.holder->state, 1);
    ASSERT_EQ(crSeedCount(work), 4);
    // The counter grows by one per seed, from 10 to 14. It is raised before use, so the first seed
    // carries 11.
    EXPECT_EQ(id, 14);
    // The first seed: (0, 1, 2.5) on A and (0, 0.8, 2.5) on B, at the
    // quarter knot u = 1 of both (v = 0.5 along A's axis from -3 to 3 is
    // 0.9166...).
    const AG_SSX_SEED* s = work.holder->ring;
    EXPECT_EQ(s->V_id, 11);
    EXPECT_NEAR(s->Va[1], 1, 1e-12);
    EXPECT_NEAR(s->Vb[1], 0.8, 1e-12);
    // The distance between the two points: 1 - 0.8.
    EXPECT_NEAR(s->dist, 0.2, 1e-12);
    EXPECT_NEAR(s->pVa[0], 1, 1e-12);
    EXPECT_NEAR(s->pVb[0], 1, 1e-12);
    // These are compared exactly, because the two pairs of fields must hold the same parameters
    // and not merely close ones.
    EXPECT_EQ(s->uva[0], s->pVa[0]);
    EXPECT_EQ(s->uvb[1], s->pVb[1]);
    EXPECT_NEAR(std::fabs(s->Na[1]), 1, 1e-12);
    EXPECT_NEAR(std::fabs(s->Nb[1]), 1, 1e-12);
    // Both normals lie along y here, so the sign of this product is the sign of their dot product.
    EXPECT_EQ(s->samedir, s->Na[1] * s->Nb[1] > 0 ? 1 : 0);
    // A second run adds nothing.
    ag_srf_pair_critical_points(&work, &id, &status);
    EXPECT_EQ(crSeedCount(work), 4);
    EXPECT_EQ(id, 14);
    // Every seed sits on the knot u = 1 or 3 of both surfaces, so each is
    // handed to the two patches on either side in both: 4 x 2 x 2.
    const CrSeedRun run = crSeedsOverPatches(&work, &id);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.total, 16);
    // The holder was filled through the work record and is released by the caller, separately from
    // the surfaces.
    ag_cnorm_holder_free(&work.holder);
    freeSrf(A);
    freeSrf(B);
}

TEST(agCritPoints, PairsWithoutSeeds) {
    AG_SURFACE* big = crSphere(0, 0, 0, 2);
    AG_SURFACE* inner = crSphere(0, 0, 0, 1);
    AG_SURFACE* cyl = crCylinder(1);
    AG_SURFACE* parallel = crCylinder(0.5, [](double x, double y, double z) {
        return std::array<double, 3>{x + 3, y, z};
    });
    AG_SURFACE* floor = crQuad({0, 0, 0, 3, 0, 0, 0, 2, 0, 3, 2, 0});
    AG_SURFACE* cone = crCone(1, 0, 2, 1);
    struct Case {
        const char* name;
        AG_SURFACE *A, *B;
        // Expected holder state after the run. The two pairs with a plane give -1 where the other
        // two give 1, though none of them yields a seed.
        int state;
    };
    const Case cases[] = {
        {"concentric spheres", big, inner, 1},
        {"parallel cylinders", cyl, parallel, 1},
        {"plane and cylinder", floor, cyl, -1},
        {"plane and cone", cone, floor, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SSX_WORK work{};
        work.srfA = c.A;
        work.srfB = c.B;
        int id = 0, status = -1;
        // Unlike in the previous test, the patches are asked first, while the holder is still
        // null. This must give no seeds, no error and no used ids.
        const CrSeedRun run = crSeedsOverPatches(&work, &id);
        EXPECT_EQ(run.total, 0);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(id, 0);
        ag_srf_pair_critical_points(&work, &id, &status);
        ASSERT_NE(work.holder, nullptr);
        EXPECT_EQ(work.holder->state, c.state);
        EXPECT_EQ(crSeedCount(work), 0);
        // Each case starts from a fresh work record, so its holder has to be freed inside the
        // loop.
        ag_cnorm_holder_free(&work.holder);
    }
    for (AG_SURFACE* srf : {big, inner, cyl, parallel, floor, cone}) {
        AG_SURFACE* t = srf;
        freeSrf(t);
    }
}

TEST(agCritPoints, CircleLineAndCirclePairHelpersAgainstClosedForms) {
    // Circle of radius 2 about z, line along y through (4, 0, 0): the feet
    // (2, 0, 0) and (-2, 0, 0), both onto (4, 0, 0), in angle order.
    const double c[3] = {0, 0, 0}, e1[3] = {1, 0, 0}, e2[3] = {0, 1, 0}, q[3] = {4, 0, 0};
    double X[24], Y[24];
    // The circle is given by its centre, two axes and radius, the line by a point and a direction.
    // Points come back as consecutive triples, X on the circle and Y on the line.
    ASSERT_EQ(ag_crit_circle_line(c, e1, e2, 2, q, e2, X, Y), 2);
    crExpect({X[0], X[1], X[2]}, {2, 0, 0});
    crExpect({Y[0], Y[1], Y[2]}, {4, 0, 0});
    crExpect({X[3], X[4], X[5]}, {-2, 0, 0});
    crExpect({Y[3], Y[4], Y[5]}, {4, 0, 0});
    // Circle A (radius 2 about z) and circle B (radius 2 about y, centre
    // (6, 0, 0)): the four common perpendiculars along the x axis are among
    // the pairs, and every pair is normal to both circles.
    const double nA[3] = {0, 0, 1}, cB[3] = {6, 0, 0}, nB[3] = {0, 1, 0};
    double PA[192], PB[192];
    const int n = ag_crit_circle_pair(c, nA, 2, cB, nB, 2, PA, PB);
    // The x coordinates on A and on B: A meets the x axis at -2 and 2, B at 6 - 2 = 4 and 6 + 2 =
    // 8.
    const std::array<double, 2> want[4] = {{2, 4}, {-2, 4}, {2, 8}, {-2, 8}};
    for (const auto& w : want) {
        bool found = false;
        // The order is left open. The y and z coordinates must vanish too, so another pair with
        // the same x values does not match.
        for (int i = 0; i < n && !found; ++i)
            found = std::fabs(PA[3 * i] - w[0]) < 1e-9 && std::fabs(PB[3 * i] - w[1]) < 1e-9 &&
                    std::fabs(PA[3 * i + 1]) + std::fabs(PA[3 * i + 2]) < 1e-9 &&
                    std::fabs(PB[3 * i + 1]) + std::fabs(PB[3 * i + 2]) < 1e-9;
        EXPECT_TRUE(found) << w[0] << " " << w[1];
    }
    for (int i = 0; i < n; ++i) {
        const double* a = PA + 3 * i;
        const double* b = PB + 3 * i;
        const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        // Tangents: nA x (a - cA) and nB x (b - cB).
        const double tA[3] = {-a[1], a[0], 0};
        const double tB[3] = {b[2], 0, -(b[0] - 6)};
        // The tangents have the length of the radius, 2, so dividing by 2 leaves the part of d
        // along the unit tangent. The bound is therefore a length, not an angle.
        EXPECT_LT(std::fabs(d[0] * tA[0] + d[1] * tA[1] + d[2] * tA[2]) / 2, 1e-7);
        EXPECT_LT(std::fabs(d[0] * tB[0] + d[1] * tB[1] + d[2] * tB[2]) / 2, 1e-7);
    }
}
