#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/SurfaceIntersection/agSsxNewton.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace snt = agalgtest;

namespace {

// A bicubic one-patch surface over [0, 1]^2 whose control point (i, j) is
// at(i / 3, j / 3).
AG_SURFACE* ssxNewtonPatch(const std::function<void(double, double, double*)>& at) {
    snt::Flat f;
    f.U = {0, 0, 0, 1, 1, 1};
    f.V = {0, 0, 0, 1, 1, 1};
    f.P.resize(16 * 3);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            at(i / 3.0, j / 3.0, f.at(i, j));
    return snt::build(f);
}

double ssxNewtonGap(AG_SURFACE* A, const double* uvA, AG_SURFACE* B, const double* uvB) {
    double PA[3], PB[3];
    ag_srf_point(uvA[0], uvA[1], A, PA);
    ag_srf_point(uvB[0], uvB[1], B, PB);
    return ag_v_dist(PA, PB, 3);
}

} // namespace

TEST(agSsxNewton, TransversalRandomBicubicsMeetFromTheCentres) {
    std::mt19937 rng(139);
    std::uniform_real_distribution<double> bump(-0.08, 0.08);
    const double lo[2] = {0, 0}, hi[2] = {1, 1};
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        double hA[16], hB[16];
        for (double& h : hA)
            h = bump(rng);
        for (double& h : hB)
            h = bump(rng);
        // A roughly the plane z = 0 over the unit square, B roughly the
        // plane x = 0.5 + small tilt standing across it.
        const double tilt = bump(rng);
        AG_SURFACE* A = ssxNewtonPatch([&](double s, double t, double* P) {
            P[0] = s;
            P[1] = t;
            P[2] =
                hA[static_cast<int>(std::lround(t * 3)) * 4 + static_cast<int>(std::lround(s * 3))];
        });
        AG_SURFACE* B = ssxNewtonPatch([&](double s, double t, double* P) {
            P[0] =
                0.5 + tilt * (t - 0.5) +
                hB[static_cast<int>(std::lround(t * 3)) * 4 + static_cast<int>(std::lround(s * 3))];
            P[1] = s;
            P[2] = t - 0.5;
        });
        double uvA[2] = {0.5, 0.5}, uvB[2] = {0.5, 0.5};
        const int r = ag_ssx_newton_kinds(A, lo, hi, B, lo, hi, 1e-6, 20, uvB, uvA);
        EXPECT_GE(r, 1);
        EXPECT_LT(ssxNewtonGap(A, uvA, B, uvB), 1e-6);
        snt::freeSrf(A);
        snt::freeSrf(B);
    }
}

TEST(agSsxNewton, ParallelPlanesKeepTheCentresWithAnswerThree) {
    AG_SURFACE* A = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = s;
        P[1] = t;
        P[2] = 0;
    });
    AG_SURFACE* B = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = s;
        P[1] = t;
        P[2] = 0.25;
    });
    const double lo[2] = {0, 0}, hi[2] = {1, 1};
    double uvA[2] = {0.5, 0.5}, uvB[2] = {0.5, 0.5};
    EXPECT_EQ(ag_ssx_newton_kinds(A, lo, hi, B, lo, hi, 1e-6, 20, uvB, uvA), 3);
    EXPECT_DOUBLE_EQ(uvA[0], 0.5);
    EXPECT_DOUBLE_EQ(uvA[1], 0.5);
    EXPECT_DOUBLE_EQ(uvB[0], 0.5);
    EXPECT_DOUBLE_EQ(uvB[1], 0.5);
    // A single step of kind 2 reports the degenerate normals.
    double d = -1;
    EXPECT_EQ(ag_ssx_newton_step(uvA, A, lo, hi, 1, B, uvB, lo, hi, 1, &d, 2), 2);
    EXPECT_DOUBLE_EQ(d, 0.25);
    snt::freeSrf(A);
    snt::freeSrf(B);
}

TEST(agSsxNewton, MeetingOnlyOutsideTheRectanglesOrOnTheirSidesIsUnusable) {
    // B crosses A along x = 2, beyond A's unit square: every kind runs
    // into the side of A's rectangle.
    AG_SURFACE* A = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = s;
        P[1] = t;
        P[2] = 0;
    });
    AG_SURFACE* B = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = 2.0;
        P[1] = s;
        P[2] = t - 0.5;
    });
    const double lo[2] = {0, 0}, hi[2] = {1, 1};
    double uvA[2] = {0.5, 0.5}, uvB[2] = {0.5, 0.5};
    EXPECT_EQ(ag_ssx_newton_kinds(A, lo, hi, B, lo, hi, 1e-6, 20, uvB, uvA), 0);
    // Crossing 1e-6 inside A's side u = 1: found, but too close to use.
    AG_SURFACE* C = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = 1.0 - 1e-6;
        P[1] = s;
        P[2] = t - 0.5;
    });
    double uvA2[2] = {0.5, 0.5}, uvC[2] = {0.5, 0.5};
    EXPECT_EQ(ag_ssx_newton_kinds(A, lo, hi, C, lo, hi, 1e-6, 20, uvC, uvA2), 0);
    // The same crossing well inside is used.
    AG_SURFACE* D = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = 0.7;
        P[1] = s;
        P[2] = t - 0.5;
    });
    double uvA3[2] = {0.5, 0.5}, uvD[2] = {0.5, 0.5};
    EXPECT_GE(ag_ssx_newton_kinds(A, lo, hi, D, lo, hi, 1e-6, 20, uvD, uvA3), 1);
    EXPECT_NEAR(uvA3[0], 0.7, 1e-9);
    snt::freeSrf(A);
    snt::freeSrf(B);
    snt::freeSrf(C);
    snt::freeSrf(D);
}

TEST(agSsxNewton, IterationKeepsItsBoundAndReportsNonFiniteStarts) {
    AG_SURFACE* A = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = s;
        P[1] = t;
        P[2] = s * t;
    });
    AG_SURFACE* B = ssxNewtonPatch([](double s, double t, double* P) {
        P[0] = 0.4;
        P[1] = s;
        P[2] = t - 0.5;
    });
    const double lo[2] = {0, 0}, hi[2] = {1, 1};
    double uvA[2] = {0.5, 0.5}, uvB[2] = {0.5, 0.5}, bA[2], bB[2], bd = 0;
    int status = 7;
    const int n = ag_ssx_newton(A, lo, hi, bA, B, lo, hi, bB, 1e-6, 3, &bd, 2, &status, uvB, uvA);
    EXPECT_LE(n, 4);
    EXPECT_TRUE(status == 0 || status == 2);
    double nanA[2] = {std::nan(""), 0.5}, nanB[2] = {0.5, 0.5};
    status = 7;
    EXPECT_EQ(ag_ssx_newton(A, lo, hi, bA, B, lo, hi, bB, 1e-6, 20, &bd, 2, &status, nanB, nanA),
              1);
    EXPECT_EQ(status, -1);
    snt::freeSrf(A);
    snt::freeSrf(B);
}
