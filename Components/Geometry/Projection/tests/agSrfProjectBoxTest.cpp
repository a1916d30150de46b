/*
 * Checks the projection of a point onto a surface by iteration from a given start (u, v), either
 * inside a parameter box or over the whole domain. Small surfaces with known feet are built,
 * projected onto and freed within each test. The return value separates a true foot (0), a result
 * held on a box side (1) and a failure to converge (-1).
 */
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfProjectBox.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agalgtest;

namespace {

// The patch is S(u, v) = (2u, 4v, 0), so expected parameters are x / 2 and y / 4; the point (1, 3,
// 2) has its foot at (0.5, 0.75).
AG_SURFACE* boxPlane() {
    Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P = {0, 0, 0, 2, 0, 0, 0, 4, 0, 2, 4, 0};
    return build(f);
}

// A wave z = 0.3 sin(6 pi u) like bicubic with many spans: Newton from a
// far start runs out of updates on it.
AG_SURFACE* boxWaves() {
    Flat f;
    f.nu = 12;
    f.nv = 1;
    // End knots are repeated as often as the degree, not degree + 1 times: 15 poles of degree 3
    // need 15 + 3 - 1 = 17 knots.
    f.U = {0, 0, 0};
    for (int i = 1; i < 12; ++i)
        f.U.push_back(i / 12.0);
    f.U.insert(f.U.end(), {1, 1, 1});
    f.V = {0, 0, 0, 1, 1, 1};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 15; ++i)
            f.P.insert(f.P.end(), {i / 14.0, j / 3.0, (i % 2 == 0 ? 0.6 : -0.6)});
    return build(f);
}

// The sphere of radius 1 about the origin, v from pole to pole, by its
// rational net.
AG_SURFACE* boxSphere() {
    const double s = std::sqrt(0.5);
    const double circle[9][3] = {{1, 0, 1},   {1, 1, s},  {0, 1, 1},  {-1, 1, s}, {-1, 0, 1},
                                 {-1, -1, s}, {0, -1, 1}, {1, -1, s}, {1, 0, 1}};
    // Each row is radius, height and weight. The end rows have radius 0, so all nine poles of such
    // a row fall on one point and form the sphere's poles.
    const double meridian[5][3] = {{0, -1, 1}, {1, -1, s}, {1, 0, 1}, {1, 1, s}, {0, 1, 1}};
    Flat f;
    f.mu = f.mv = 2;
    f.nu = 7;
    f.nv = 3;
    f.rational = true;
    f.U = {0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1};
    f.V = {0, 0, 0.5, 0.5, 1, 1};
    for (const auto& m : meridian)
        for (const auto& c : circle)
            f.P.insert(f.P.end(), {c[0] * m[0], c[1] * m[0], m[1], c[2] * m[2]});
    return build(f);
}

} // namespace

TEST(SrfProjectBox, FourOutcomes) {
    AG_SURFACE* plane = boxPlane();
    AG_SURFACE* waves = boxWaves();
    double uvOut[2], S[3], N[3], r = -1;
    {
        SCOPED_TRACE("P on the surface");
        double X[3];
        ag_srf_point(0.3, 0.7, plane, X);
        const double uv[2] = {0.5, 0.5};
        EXPECT_EQ(ag_srf_project_box(plane, X, uv, nullptr, nullptr, uvOut, S, N, &r), 0);
        EXPECT_NEAR(uvOut[0], 0.3, 1e-15);
        EXPECT_NEAR(uvOut[1], 0.7, 1e-15);
    }
    {
        SCOPED_TRACE("P above the plane's interior");
        const double P[3] = {1, 3, 2}, uv[2] = {0.1, 0.9};
        EXPECT_EQ(ag_srf_project_box(plane, P, uv, nullptr, nullptr, uvOut, S, N, &r), 0);
        EXPECT_NEAR(uvOut[0], 0.5, 1e-15);
        EXPECT_NEAR(uvOut[1], 0.75, 1e-15);
        // r leaves out the distance along the normal: P is 2 above the plane, yet r is 0.
        EXPECT_NEAR(r, 0.0, 1e-15);
        // Only the size of the z component is checked, so either orientation of the normal passes.
        EXPECT_NEAR(std::fabs(N[2]), 1.0, 1e-15);
    }
    {
        SCOPED_TRACE("P beyond a side: clamped there, not a foot");
        const double P[3] = {5, 2, 1}, uv[2] = {0.5, 0.5};
        EXPECT_EQ(ag_srf_project_box(plane, P, uv, nullptr, nullptr, uvOut, S, N, &r), 1);
        EXPECT_EQ(uvOut[0], 1.0);
        EXPECT_NEAR(uvOut[1], 0.5, 1e-15);
        // The closest point is (2, 2, 0); of the offset (3, 0, 1) only the tangential part, 3,
        // counts.
        EXPECT_NEAR(r, 3.0, 1e-12);
    }
    {
        SCOPED_TRACE("a start far from convergence on an oscillating surface");
        const double P[3] = {0.5, 0.5, 0.05}, uv[2] = {0.0, 0.5};
        EXPECT_EQ(ag_srf_project_box(waves, P, uv, nullptr, nullptr, uvOut, S, N, &r), -1);
        // Even without convergence the returned u must stay inside the domain.
        EXPECT_GE(uvOut[0], 0.0);
        EXPECT_LE(uvOut[0], 1.0);
    }
    // The box confines the iteration.
    const double P[3] = {1, 3, 2}, uv[2] = {0.1, 0.1}, lo[2] = {0, 0}, hi[2] = {0.25, 0.5};
    // The free foot (0.5, 0.75) lies beyond both upper limits, so the result is the box corner.
    EXPECT_EQ(ag_srf_project_box(plane, P, uv, lo, hi, uvOut, S, N, &r), 1);
    EXPECT_EQ(uvOut[0], 0.25);
    EXPECT_EQ(uvOut[1], 0.5);
    freeSrf(waves);
    freeSrf(plane);
}

TEST(SrfProjectBox, DomainAndSolverEntriesAndThePole) {
    AG_SURFACE* plane = boxPlane();
    const double P[3] = {1.5, 1, -3};
    double u = 0.9, v = 0.9, S[3];
    EXPECT_EQ(ag_srf_project_newton(plane, P, &u, &v, S), 0);
    EXPECT_NEAR(u, 0.75, 1e-15);
    EXPECT_NEAR(v, 0.25, 1e-15);
    // The previous call overwrote u and v with the foot, so the start is set again.
    u = 0.9;
    v = 0.9;
    EXPECT_EQ(ag_srf_project_solver(plane, P, &u, &v, S), 0);
    EXPECT_NEAR(u, 0.75, 1e-12);
    EXPECT_NEAR(v, 0.25, 1e-12);
    EXPECT_NEAR(S[0], 1.5, 1e-12);
    freeSrf(plane);

    // Near the north pole of a sphere the iteration still ends on the foot.
    AG_SURFACE* sphere = boxSphere();
    ASSERT_NE(sphere->polev, 0);
    const double Q[3] = {0.05, 0.02, 2.0};
    u = 0.1;
    v = 0.97;
    // Either 0 or 1 is accepted here; the position is checked through S, since u is poorly
    // determined near the pole.
    EXPECT_GE(ag_srf_project_newton(sphere, Q, &u, &v, S), 0);
    const double l = std::sqrt(Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2]);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(S[k], Q[k] / l, 1e-6);
    const double nanP[3] = {std::nan(""), 0, 0};
    EXPECT_EQ(ag_srf_project_newton(sphere, nanP, &u, &v, S), -1);
    freeSrf(sphere);
}
