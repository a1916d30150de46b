#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agPoleBranches.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pbt = agsweeptest;

namespace {

// The branches of every pole side of A through B's point nearest P.
std::vector<AG_POLE_BRANCH> poleBranchesAt(AG_SURFACE* A, AG_SURFACE* B, const double* P,
                                           double* nB) {
    double uv[2] = {0.5, 0.5};
    int err = 0;
    EXPECT_EQ(ag_srf_closest_uv(B, P, uv, &err), 1);
    ag_srf_find_patch(uv[0], uv[1], B);
    double Q[3];
    ag_srf_point_unit_normal(uv[0], uv[1], B, Q, nB);
    ag_srf_find_patch(uv[0], uv[1], B);
    std::vector<AG_POLE_BRANCH> out;
    for (int k = 0; k < 4; ++k) {
        if (ag_srf_side_is_pole(A, k) == 0)
            continue;
        int status = 0;
        AG_POLE_BRANCH* chain = ag_srf_pole_branches(A, k, B, uv[0], uv[1], &status);
        EXPECT_EQ(status, 0);
        for (AG_POLE_BRANCH* b = chain; b != nullptr; b = b->next)
            out.push_back(*b);
        ag_pole_branch_chain_free(&chain);
        EXPECT_EQ(chain, nullptr);
    }
    return out;
}

} // namespace

TEST(agPoleBranches, ConeApexOnAPlaneThroughItLeavesAlongTheTwoRulings) {
    pbt::Rigid id;
    // Apex at the origin, radius 1 at z = 1: half-angle 45 degrees.
    AG_SURFACE* cone = pbt::cone(0.0, 0.0, 1.0, 1.0, id);
    AG_SURFACE* plane = pbt::quad({-2, 0, -1}, {2, 0, -1}, {-2, 0, 2}, {2, 0, 2}, 1);
    const double O[3] = {0, 0, 0};
    double n[3];
    const auto br = poleBranchesAt(cone, plane, O, n);
    int proper = 0;
    for (const AG_POLE_BRANCH& b : br) {
        if (b.degenerate)
            continue;
        ++proper;
        EXPECT_EQ(b.kind, 1);
        EXPECT_NEAR(ag_v_len(b.T, 3), 1.0, 1e-12);
        // Tangent to the plane, and along a ruling (x = +-z, y = 0).
        EXPECT_NEAR(ag_v_dot(b.T, n, 3), 0.0, 1e-9);
        EXPECT_NEAR(std::fabs(b.T[0]), std::sqrt(0.5), 1e-9);
        EXPECT_NEAR(b.T[2], std::sqrt(0.5), 1e-9);
        // The branch's point on the cone lies on the ruling's circle side.
        double P[3];
        ag_srf_point(b.uvA[0], b.uvA[1], cone, P);
        EXPECT_LT(ag_v_len(P, 3), 1e-12);
        EXPECT_TRUE(b.side == 1 || b.side == -1);
    }
    EXPECT_EQ(proper, 2);
    pbt::freeSrf(cone);
    pbt::freeSrf(plane);
}

TEST(agPoleBranches, SpherePoleOnATiltedPlaneGivesTheTangentLine) {
    pbt::Rigid id;
    AG_SURFACE* sph = pbt::sphere(1.0, id);
    // A plane through the north pole (0, 0, 1), tilted about the y axis.
    AG_SURFACE* plane =
        pbt::quad({-2, -2, 1 - 0.6}, {2, -2, 1 + 0.6}, {-2, 2, 1 - 0.6}, {2, 2, 1 + 0.6}, 1);
    const double N[3] = {0, 0, 1};
    double n[3];
    const auto br = poleBranchesAt(sph, plane, N, n);
    int proper = 0;
    for (const AG_POLE_BRANCH& b : br) {
        double P[3];
        ag_srf_point(b.uvA[0], b.uvA[1], sph, P);
        if (b.degenerate || ag_v_dist(P, N, 3) > 1e-9)
            continue;
        ++proper;
        // Tangent to both: horizontal (the sphere at its pole) and in the
        // plane: along +-y.
        EXPECT_NEAR(ag_v_dot(b.T, n, 3), 0.0, 1e-9);
        EXPECT_NEAR(b.T[2], 0.0, 1e-9);
        EXPECT_NEAR(std::fabs(b.T[1]), 1.0, 1e-9);
    }
    EXPECT_EQ(proper, 2);
    pbt::freeSrf(sph);
    pbt::freeSrf(plane);
}

TEST(agPoleBranches, PlaneTouchingAConeOnlyAtItsApexHasNoBranch) {
    pbt::Rigid id;
    AG_SURFACE* cone = pbt::cone(0.0, 0.0, 1.0, 1.0, id);
    AG_SURFACE* plane = pbt::quad({-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, 1);
    const double O[3] = {0, 0, 0};
    double n[3];
    EXPECT_TRUE(poleBranchesAt(cone, plane, O, n).empty());
    pbt::freeSrf(cone);
    pbt::freeSrf(plane);
}

TEST(agPoleBranches, ChainsLinkOnlyNeighboursAndFreeWhole) {
    AG_POLE_BRANCH* a = ag_pole_branch_new(nullptr, nullptr);
    AG_POLE_BRANCH* b = ag_pole_branch_new(a, nullptr);
    AG_POLE_BRANCH* c = ag_pole_branch_new(b, nullptr);
    EXPECT_EQ(ag_pole_branch_new(a, c), nullptr);
    AG_POLE_BRANCH* m = ag_pole_branch_new(a, b);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(a->next, m);
    EXPECT_EQ(b->prev, m);
    EXPECT_EQ(ag_pole_branch_unlink(&m), 0);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(ag_pole_branch_unlink(&m), 1);
    ag_pole_branch_chain_free(&c);
    EXPECT_EQ(c, nullptr);
}
