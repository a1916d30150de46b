#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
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

namespace {

// Every pole-against-pole branch of A's and B's pole sides.
std::vector<AG_POLE_BRANCH> poleBranchesPolePole(AG_SURFACE* A, AG_SURFACE* B, int* status) {
    std::vector<AG_POLE_BRANCH> out;
    for (int kA = 0; kA < 4; ++kA)
        for (int kB = 0; kB < 4; ++kB) {
            if (ag_srf_side_is_pole(A, kA) == 0 || ag_srf_side_is_pole(B, kB) == 0)
                continue;
            int st = 0;
            AG_POLE_BRANCH* chain = ag_srf_pole_pole_branches(A, kA, B, kB, &st);
            if (st != 0)
                *status = st;
            for (AG_POLE_BRANCH* b = chain; b != nullptr; b = b->next)
                out.push_back(*b);
            ag_pole_branch_chain_free(&chain);
        }
    return out;
}

// The unit direction in which S leaves the point uv along the parameter
// direction dir (a short step, normalised).
void poleBranchesTestLeaving(AG_SURFACE* S, const double* uv, const double* dir, double* T) {
    const double h = 1e-6;
    double P0[3], P1[3];
    ag_srf_point(uv[0], uv[1], S, P0);
    ag_srf_point(uv[0] + h * dir[0], uv[1] + h * dir[1], S, P1);
    ag_v_sub(P1, P0, T, 3);
    ag_v_normalize(T, 3);
}

} // namespace

TEST(agPoleBranches, TwoConesWithACommonApexShareTheirCommonRulings) {
    pbt::Rigid id;
    // 45 degrees about z, and 30 degrees about (1, 0, 1): the common
    // rulings d have d.z = cos 45 and d.(1, 0, 1) / sqrt 2 = cos 30.
    AG_SURFACE* coneA = pbt::cone(0.0, 0.0, 1.0, 1.0, id);
    const double s2 = std::sqrt(0.5);
    AG_SURFACE* coneB =
        pbt::cone(0.0, 0.0, std::tan(M_PI / 6), 1.0, pbt::placeAxis({s2, 0, s2}, {0, 0, 0}));
    const double z = s2, x = std::sqrt(1.5) - s2, y = std::sqrt(1 - x * x - z * z);
    const double want[2][3] = {{x, y, z}, {x, -y, z}};
    int status = 0;
    const auto br = poleBranchesPolePole(coneA, coneB, &status);
    EXPECT_EQ(status, 0);
    bool seen[2] = {false, false};
    for (const AG_POLE_BRANCH& b : br) {
        EXPECT_EQ(b.kind, 2);
        EXPECT_EQ(b.c[0], 99);
        EXPECT_EQ(b.c[2], -b.c[3]);
        int hit = -1;
        for (int i = 0; i < 2; ++i)
            if (ag_v_dist(b.T, want[i], 3) < 1e-9)
                hit = i;
        ASSERT_GE(hit, 0) << b.T[0] << " " << b.T[1] << " " << b.T[2];
        seen[hit] = true;
        // Both surfaces sit at the apex and leave it along T in their
        // parameter directions.
        double P[3], Q[3], TA[3], TB[3];
        ag_srf_point(b.uvA[0], b.uvA[1], coneA, P);
        ag_srf_point(b.uvB[0], b.uvB[1], coneB, Q);
        EXPECT_LT(ag_v_len(P, 3), 1e-12);
        EXPECT_LT(ag_v_len(Q, 3), 1e-12);
        poleBranchesTestLeaving(coneA, b.uvA, b.dirA, TA);
        poleBranchesTestLeaving(coneB, b.uvB, b.dirB, TB);
        EXPECT_GT(ag_v_dot(TA, want[hit], 3), 1 - 1e-9);
        EXPECT_GT(ag_v_dot(TB, want[hit], 3), 1 - 1e-9);
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    pbt::freeSrf(coneA);
    pbt::freeSrf(coneB);
}

TEST(agPoleBranches, ConesApartOrWithoutPoleGiveNoBranch) {
    pbt::Rigid id;
    AG_SURFACE* up = pbt::cone(0.0, 0.0, 1.0, 1.0, id);
    // The same cone pointing down: every direction of one has z > 0, of
    // the other z < 0.
    AG_SURFACE* down = pbt::cone(0.0, 0.0, 1.0, -1.0, id);
    int status = 0;
    EXPECT_TRUE(poleBranchesPolePole(up, down, &status).empty());
    EXPECT_EQ(status, 0);
    AG_SURFACE* cyl = pbt::cylinder(1.0, 0.0, 1.0, id);
    int side = 0;
    while (side < 4 && ag_srf_side_is_pole(up, side) == 0)
        ++side;
    ASSERT_LT(side, 4);
    EXPECT_EQ(ag_srf_pole_pole_branches(cyl, 0, up, side, &status), nullptr);
    EXPECT_EQ(status, 1);
    status = 0;
    EXPECT_EQ(ag_srf_pole_pole_branches(up, side, cyl, 0, &status), nullptr);
    EXPECT_EQ(status, 2);
    pbt::freeSrf(up);
    pbt::freeSrf(down);
    pbt::freeSrf(cyl);
}

TEST(agPoleBranches, ProjectedDirectionCurveIsTheCentralImage) {
    pbt::Rigid id;
    // The apex directions of a 45-degree cone about z, seen from the apex
    // on the plane z = 1: the unit circle.
    AG_SURFACE* cone = pbt::cone(0.0, 0.0, 1.0, 1.0, id);
    int side = 0;
    while (side < 4 && ag_srf_side_is_pole(cone, side) == 0)
        ++side;
    ASSERT_LT(side, 4);
    AG_SPLINE* D = ag_srf_pole_dir_curve(cone, side);
    ASSERT_NE(D, nullptr);
    AG_SPLINE* P = ag_dir_curve_project(D, 2);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->dim, 2);
    const double t0 = *P->node0->t, t1 = *P->noden->t;
    for (int i = 0; i <= 20; ++i) {
        const double t = t0 + (t1 - t0) * i / 20.0;
        double X[2], Y[3];
        ASSERT_EQ(ag_spline_point_at(t, P, X), 0);
        ASSERT_EQ(ag_spline_point_at(t, D, Y), 0);
        EXPECT_NEAR(std::hypot(X[0], X[1]), 1.0, 1e-12);
        EXPECT_NEAR(X[0], Y[0] / Y[2], 1e-12);
        EXPECT_NEAR(X[1], Y[1] / Y[2], 1e-12);
    }
    EXPECT_EQ(ag_dir_curve_project(D, 3), nullptr);
    ag_spline_destroy(&P);
    ag_spline_destroy(&D);
    pbt::freeSrf(cone);
}

TEST(agPoleBranches, ACommonRulingOnKnotsOfBothSidesGivesFourRecords) {
    pbt::Rigid id;
    AG_SURFACE* coneA = pbt::cone(0.0, 0.0, 1.0, 1.0, id);
    // B is A turned a quarter about its ruling d through a knot of the
    // pole side: d stays a ruling of both, on a knot of both.
    const double s2 = std::sqrt(0.5);
    const double d[3] = {0, s2, s2};
    pbt::Rigid turn;
    const double K[9] = {0, -d[2], d[1], d[2], 0, -d[0], -d[1], d[0], 0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double k2 = 0;
            for (int l = 0; l < 3; ++l)
                k2 += K[3 * i + l] * K[3 * l + j];
            turn.R[3 * i + j] = (i == j ? 1.0 : 0.0) + K[3 * i + j] + k2;
        }
    AG_SURFACE* coneB = pbt::cone(0.0, 0.0, 1.0, 1.0, turn);
    const pbt::Pt axisB = pbt::moveDir(turn, {0, 0, 1});
    int kA = 0, kB = 0;
    while (kA < 4 && ag_srf_side_is_pole(coneA, kA) == 0)
        ++kA;
    while (kB < 4 && ag_srf_side_is_pole(coneB, kB) == 0)
        ++kB;
    ASSERT_LT(kA, 4);
    ASSERT_LT(kB, 4);
    int status = 0;
    AG_POLE_BRANCH* chain = ag_srf_pole_pole_branches(coneA, kA, coneB, kB, &status);
    EXPECT_EQ(status, 0);
    // Codes along the pole sides: (A before, B before), (A after, B
    // after), (A after, B before), (A before, B after).
    const int wantCodes[4][2] = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
    const int wA = (kA == 0 || kA == 2) ? 6 : 7, wB = (kB == 0 || kB == 2) ? 8 : 9;
    int onD = 0, other = 0;
    for (AG_POLE_BRANCH* b = chain; b != nullptr; b = b->next) {
        // Every branch is a ruling of both cones.
        EXPECT_NEAR(b->T[2], s2, 1e-9);
        EXPECT_NEAR(b->T[0] * axisB[0] + b->T[1] * axisB[1] + b->T[2] * axisB[2], s2, 1e-9);
        if (ag_v_dist(b->T, d, 3) < 1e-9) {
            ASSERT_LT(onD, 4);
            EXPECT_EQ(b->c[wA], wantCodes[onD][0]) << onD;
            EXPECT_EQ(b->c[wB], wantCodes[onD][1]) << onD;
            ++onD;
        } else {
            EXPECT_EQ(b->c[wA], 0);
            EXPECT_EQ(b->c[wB], 0);
            ++other;
        }
    }
    EXPECT_EQ(onD, 4);
    EXPECT_EQ(other, 1);
    ag_pole_branch_chain_free(&chain);
    pbt::freeSrf(coneA);
    pbt::freeSrf(coneB);
}

TEST(agPoleBranches, SpherePolesWithCrossingTangentPlanesShareOneLine) {
    // Two unit spheres whose south poles meet at the origin, one with its
    // tangent plane z = 0, the other x = 0: every direction curve crosses
    // zero in some coordinate, so the common directions come from their
    // circles of directions: +-y, the tangent of the spheres' circle
    // x = z through the origin.
    AG_SURFACE* A = pbt::sphere(1.0, pbt::placeAxis({0, 0, 1}, {0, 0, 1}));
    AG_SURFACE* B = pbt::sphere(1.0, pbt::placeAxis({1, 0, 0}, {1, 0, 0}));
    auto poleAtOrigin = [](AG_SURFACE* S) {
        for (int k = 0; k < 4; ++k) {
            if (ag_srf_side_is_pole(S, k) == 0)
                continue;
            const double u = k == 3 ? *S->node0->u : *S->noden->u;
            const double v = k == 0 ? *S->node0->v : *S->noden->v;
            double P[3];
            ag_srf_point(k == 0 || k == 2 ? 0.5 * (*S->node0->u + *S->noden->u) : u,
                         k == 1 || k == 3 ? 0.5 * (*S->node0->v + *S->noden->v) : v, S, P);
            if (ag_v_len(P, 3) < 1e-12)
                return k;
        }
        return -1;
    };
    const int kA = poleAtOrigin(A), kB = poleAtOrigin(B);
    ASSERT_GE(kA, 0);
    ASSERT_GE(kB, 0);
    int status = 0;
    AG_POLE_BRANCH* chain = ag_srf_pole_pole_branches(A, kA, B, kB, &status);
    EXPECT_EQ(status, 0);
    bool seen[2] = {false, false};
    for (AG_POLE_BRANCH* b = chain; b != nullptr; b = b->next) {
        EXPECT_NEAR(std::fabs(b->T[1]), 1.0, 1e-9);
        seen[b->T[1] > 0 ? 0 : 1] = true;
        double TA[3], TB[3];
        poleBranchesTestLeaving(A, b->uvA, b->dirA, TA);
        poleBranchesTestLeaving(B, b->uvB, b->dirB, TB);
        EXPECT_GT(ag_v_dot(TA, b->T, 3), 1 - 1e-5);
        EXPECT_GT(ag_v_dot(TB, b->T, 3), 1 - 1e-5);
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    ag_pole_branch_chain_free(&chain);
    pbt::freeSrf(A);
    pbt::freeSrf(B);
}
