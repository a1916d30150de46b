#include "Components/Geometry/SurfaceIntersection/agCirclePlane.h"

#include "Components/Geometry/Kernel/agTolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(agCirclePlane, CrossingTouchingAndApart) {
    const double s = std::sqrt(0.5);
    struct Case {
        const char* name;
        std::vector<double> C, A;
        double R;
        std::vector<double> O, N;
        int result;
        std::vector<double> X1, X2;
    };
    const Case cases[] = {
        // Upright circle of radius 2 about (0, 0, 1) in the plane y = 0,
        // against the floor z = 0: crosses at x = -+sqrt(3).
        {"crossing",
         {0, 0, 1},
         {0, 1, 0},
         2,
         {0, 0, 0},
         {0, 0, 1},
         2,
         {std::sqrt(3.0), 0, 0},
         {-std::sqrt(3.0), 0, 0}},
        {"touching from above",
         {0, 0, 2},
         {0, 1, 0},
         2,
         {5, 5, 0},
         {0, 0, 1},
         1,
         {0, 0, 0},
         {0, 0, 0}},
        {"touching from below",
         {0, 0, -2},
         {0, 1, 0},
         2,
         {0, 0, 0},
         {0, 0, 1},
         1,
         {0, 0, 0},
         {0, 0, 0}},
        {"apart", {0, 0, 3}, {0, 1, 0}, 2, {0, 0, 0}, {0, 0, 1}, 0, {}, {}},
        {"parallel planes", {0, 0, 0}, {0, 0, 1}, 2, {0, 0, 0}, {0, 0, 1}, 0, {}, {}},
        // Tilted 45 degrees about x through the centre: crosses the floor
        // where the circle meets the x axis.
        {"tilted through the centre",
         {0, 0, 0},
         {0, s, s},
         1,
         {0, 0, 0},
         {0, 0, 1},
         2,
         {1, 0, 0},
         {-1, 0, 0}},
        {"zero radius", {0, 0, 0}, {0, 1, 0}, 0, {0, 0, 0}, {0, 0, 1}, 0, {}, {}},
        {"zero axis", {0, 0, 0}, {0, 0, 0}, 1, {0, 0, 0}, {0, 0, 1}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double X1[3] = {9, 9, 9}, X2[3] = {9, 9, 9};
        ASSERT_EQ(ag_circle_plane_points(c.C.data(), c.A.data(), c.R, c.O.data(), c.N.data(),
                                         ag_sqrt_eps, 1e-7, X1, X2),
                  c.result);
        for (size_t k = 0; k < c.X1.size(); ++k) {
            EXPECT_NEAR(X1[k], c.X1[k], 1e-12) << k;
            EXPECT_NEAR(X2[k], c.X2[k], 1e-12) << k;
        }
    }
}

TEST(agCirclePlane, TouchingBandFollowsToleranceAndRadius) {
    const double C[3] = {0, 0, 0}, A[3] = {0, 1, 0}, N[3] = {0, 0, 1};
    double X1[3], X2[3];
    // The band is max(point tolerance, tol^2 / (8 R)): with tol 0.2 and R
    // 1 it is 0.005.
    for (double gap : {0.004, -0.004}) {
        const double O[3] = {0, 0, -1 - gap};
        EXPECT_EQ(ag_circle_plane_points(C, A, 1, O, N, ag_sqrt_eps, 0.2, X1, X2), 1) << gap;
        EXPECT_NEAR(X1[2], -1, 1e-12);
    }
    const double far[3] = {0, 0, -1.006};
    EXPECT_EQ(ag_circle_plane_points(C, A, 1, far, N, ag_sqrt_eps, 0.2, X1, X2), 0);
    const double near[3] = {0, 0, -0.994};
    EXPECT_EQ(ag_circle_plane_points(C, A, 1, near, N, ag_sqrt_eps, 0.2, X1, X2), 2);
    // Below the point tolerance the band stays the point tolerance.
    const double O[3] = {0, 0, -1 - 0.5 * ag_tol_point};
    EXPECT_EQ(ag_circle_plane_points(C, A, 1, O, N, ag_sqrt_eps, 0.0, X1, X2), 1);
}
