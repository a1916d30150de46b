/*
 * Checks the helpers that carry boundary points of two intersecting faces over to traced points,
 * on planes where each expected value can be worked out by hand. One test converts a boundary
 * point and compares direction, sense and (u, v) for both orientations of B. The others cover
 * cutting a cubic piece with a plane, classifying a (u, v) pair against both faces, and choosing
 * the domain side a boundary point runs along.
 */
#include "Components/Geometry/IntersectionCurves/agFfxMergeBpoints.h"

#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace aft = agffxtest;

namespace {

// Face A: the plane z = 0 over [0, 2]^2; face B: the plane x = 1 over
// y in [0, 2], z in [-1, 1]; both with their natural boundaries.
struct FfxMergeBpointsFaces {
    aft::Pair pair;
    // The faces meet in the line x = 1, z = 0, where the point at y has (u, v) = (1, y) on A and
    // (y, 0) on B. Only B can be flipped.
    explicit FfxMergeBpointsFaces(int flipB)
        : pair(aft::face(aft::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2, 2}), 0, true),
               aft::face(aft::plane({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 2, 1}), flipB, true)) {
    }
};

} // namespace

TEST(agFfxMergeBpoints, BoundaryPointAsATracedPoint) {
    for (int flip = 0; flip <= 1; ++flip) {
        FfxMergeBpointsFaces f(flip);
        AG_FFX_BPOINT* bp = f.pair.add({1, 0.5, 0}, {0, 1, 0}, -3, 7, 1);
        ASSERT_NE(bp, nullptr);
        bp->duvA[0] = 0;
        bp->duvA[1] = 1;
        bp->duvB[0] = 1;
        bp->duvB[1] = 0;
        AG_SSX_POINT* p = ag_ssx_point_from_bpoint(f.pair.A(), f.pair.B(), bp);
        ASSERT_NE(p, nullptr);
        // Flipping B reverses the traced direction on both faces and negates the kind, so -3
        // becomes 3; position, vertex id and tangency value stay as given.
        const double s = flip == 0 ? 1 : -1;
        EXPECT_EQ(p->next, p);
        EXPECT_EQ(p->V_id, 7);
        EXPECT_EQ(p->ss_tan, 1);
        EXPECT_EQ(p->s_e_i, flip == 0 ? -3 : 3);
        EXPECT_EQ(p->dV[1], s);
        EXPECT_EQ(p->sideA.dpV[1], s);
        EXPECT_EQ(p->sideB.dpV[0], s);
        EXPECT_EQ(p->V[0], 1.0);
        EXPECT_NEAR(p->sideA.pV[0], 1.0, 1e-12);
        EXPECT_NEAR(p->sideA.pV[1], 0.5, 1e-12);
        EXPECT_NEAR(p->sideB.pV[0], 0.5, 1e-12);
        EXPECT_NEAR(p->sideB.pV[1], 0.0, 1e-12);
        EXPECT_NE(p->sideA.patch, nullptr);
        EXPECT_NE(p->sideB.patch, nullptr);
        EXPECT_EQ(p->pair, nullptr);
        ag_ssx_point_ring_free(&p);
    }
    FfxMergeBpointsFaces f(0);
    EXPECT_EQ(ag_ssx_point_from_bpoint(f.pair.A(), nullptr, nullptr), nullptr);
}

TEST(agFfxMergeBpoints, CubicPieceCrossingAPlane) {
    // An S-shaped piece from (0, 0, 0) to (3, 0, 0), symmetric about its
    // middle (1.5, 0, 0).
    const double P[12] = {0, 0, 0, 1, 1, 0, 2, -1, 0, 3, 0, 0};
    // Room for three points of three coordinates, as a cubic not lying in the plane meets it at
    // most three times.
    double out[9];
    const double O[3] = {1.5, 7, 0}, nx[3] = {1, 0, 0}, ny[3] = {0, 1, 0};
    ASSERT_EQ(ag_bez3_plane_points(nx, O, P, out), 1);
    EXPECT_NEAR(out[0], 1.5, 1e-12);
    EXPECT_NEAR(out[1], 0.0, 1e-12);
    // The plane y = 0 holds both ends and the middle.
    const double O0[3] = {0, 0, 0};
    // Here y(t) = 3t(1 - t)(1 - 2t) and x(t) = 3t, so the roots 0, 0.5 and 1 give x = 0, 1.5 and
    // 3, expected in that order.
    ASSERT_EQ(ag_bez3_plane_points(ny, O0, P, out), 3);
    EXPECT_NEAR(out[0], 0.0, 1e-12);
    EXPECT_NEAR(out[3], 1.5, 1e-12);
    EXPECT_NEAR(out[6], 3.0, 1e-12);
    const double far[3] = {9, 0, 0};
    EXPECT_EQ(ag_bez3_plane_points(nx, far, P, out), 0);
}

TEST(agFfxMergeBpoints, InsideBothFacesAndNearestDomainSide) {
    FfxMergeBpointsFaces f(0);
    struct Inside {
        double uvA[2];
        double uvB[2];
        // Codes are 1 inside, -1 on the boundary and 0 outside; both is 1 only when each code is
        // 1.
        int codeA, codeB, both;
    };
    const Inside cases[] = {
        {{1, 0.5}, {0.5, 0}, 1, 1, 1},
        {{0, 0.5}, {0.5, 0}, -1, 1, 0}, // on A's boundary
        {{3, 0.5}, {0.5, 0}, 0, 1, 0},  // outside A
        {{1, 0.5}, {0.5, 5}, 1, 0, 0},  // outside B
    };
    for (const Inside& c : cases) {
        // 9 is no valid code, so an entry left unwritten fails the checks.
        int codes[2] = {9, 9};
        EXPECT_EQ(ag_ffx_uv_pair_inside(codes, f.pair.A(), f.pair.B(), c.uvA, c.uvB), c.both);
        EXPECT_EQ(codes[0], c.codeA);
        EXPECT_EQ(codes[1], c.codeB);
    }
    struct Side {
        double uv[2];
        double duv[2];
        // Sides are numbered 0 = vmin, 1 = umax, 2 = vmax, 3 = umin. A direction mainly along v
        // goes with a u side: (0.3, -0.9) at u = 1.9 gives umax.
        int side;
    };
    const Side sides[] = {
        {{1, 0.2}, {1, 0}, 0},
        {{1, 1.9}, {-1, 0}, 2},
        {{0.2, 1}, {0, 1}, 3},
        {{1.9, 1}, {0.3, -0.9}, 1},
    };
    AG_FFX_BPOINT* bp = f.pair.add({1, 1, 0}, {0, 1, 0}, 1, 1);
    for (const Side& s : sides) {
        bp->uvA[0] = s.uv[0];
        bp->uvA[1] = s.uv[1];
        bp->duvA[0] = s.duv[0];
        bp->duvA[1] = s.duv[1];
        EXPECT_EQ(ag_ffx_bpoint_domain_side(f.pair.A(), f.pair.B(), 0, bp), s.side);
    }
    EXPECT_EQ(ag_ffx_bpoint_domain_side(f.pair.A(), nullptr, 1, bp), -1);
}
