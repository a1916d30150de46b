/*
 * Checks how single intersection points are compared, linked into a curve and handed to a pair of
 * surface spans. The points are filled in by hand and the functions may rewrite them, so several
 * checks read a point back after the call. Where surfaces are needed, two flat unit patches
 * crossing at right angles are used, since (u, v) on them can be read off the coordinates.
 */
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPointTests.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A bilinear patch over [0, 1]^2 with corners p00, p10, p01, p11.
AG_SURFACE* pointTestsQuad(const double* p00, const double* p10, const double* p01,
                           const double* p11) {
    agalgtest::Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P.assign(p00, p00 + 3);
    f.P.insert(f.P.end(), p10, p10 + 3);
    f.P.insert(f.P.end(), p01, p01 + 3);
    f.P.insert(f.P.end(), p11, p11 + 3);
    return agalgtest::build(f);
}

AG_SSX_POINT pointTestsPoint(double x, double y, double z, double dx, double dy, double dz,
                             int sei) {
    AG_SSX_POINT p;
    std::memset(&p, 0, sizeof(p));
    p.next = p.prev = &p;
    ag_v3_set(p.V, x, y, z);
    ag_v3_set(p.dV, dx, dy, dz);
    p.s_e_i = sei;
    return p;
}

} // namespace

TEST(agSsxPointTests, ChordDotsTable) {
    struct Case {
        const char* name;
        double P[6], Q[6];
        // 0 means the three cosines were set, 1 or 2 that P or Q has no direction, and 3 that the
        // points coincide, which leaves no chord.
        int answer;
        double cP, cQ, cPQ;
    } cases[] = {
        {"along the chord", {0, 0, 0, 2, 0, 0}, {1, 0, 0, 0, 3, 0}, 0, 1, 0, 0},
        {"P without direction", {0, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0}, 1, 0, 0, 0},
        {"Q without direction", {0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 0}, 2, 0, 0, 0},
        {"one place", {1, 1, 1, 1, 0, 0}, {1, 1, 1, 0, 1, 0}, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SSX_POINT P = pointTestsPoint(c.P[0], c.P[1], c.P[2], c.P[3], c.P[4], c.P[5], -1);
        AG_SSX_POINT Q = pointTestsPoint(c.Q[0], c.Q[1], c.Q[2], c.Q[3], c.Q[4], c.Q[5], 1);
        double cP = 9, cQ = 9, cPQ = 9;
        // In the first case the chord runs from (0, 0, 0) to (1, 0, 0). P's direction has length
        // 2, yet cP is 1 and not 2, so lengths are divided out; Q's direction (0, 3, 0) is square
        // to both, giving cQ = cPQ = 0.
        EXPECT_EQ(ag_ssx_chord_dots(&P, &Q, &cP, &cQ, &cPQ), c.answer);
        if (c.answer == 0) {
            EXPECT_DOUBLE_EQ(cP, c.cP);
            EXPECT_DOUBLE_EQ(cQ, c.cQ);
            EXPECT_DOUBLE_EQ(cPQ, c.cPQ);
            // The call also scales P's stored direction to unit length: the 2 of the first case
            // comes back as 1.
            EXPECT_DOUBLE_EQ(ag_v_len(P.dV, 3), 1.0);
        }
    }
}

TEST(agSsxPointTests, NearestAheadContinuesTheCurve) {
    AG_SSX_POINT* ring = nullptr;
    AG_SSX_POINT pts[4] = {
        pointTestsPoint(2, 0, 0, 1, 0, 0, 1),   // ahead, farther
        pointTestsPoint(-1, 0, 0, 1, 0, 0, 1),  // behind
        pointTestsPoint(1, 0, 0, 1, 0, 0, 1),   // ahead, nearest
        pointTestsPoint(0.5, 0, 0, 1, 0, 0, -1) // another entry
    };
    for (AG_SSX_POINT& p : pts)
        ag_ssx_ring_append(&p, &ring);
    AG_SSX_POINT P = pointTestsPoint(0, 0, 0, 1, 0, 0, -1);
    // P is an entry and looks along +x for an exit. pts[3] at x = 0.5 is closest but is an entry
    // too, so the choice is between x = 2 and x = 1.
    EXPECT_EQ(ag_ssx_nearest_ahead(&P, ring), &pts[2]);
    // As an exit the same point continues back to the entries behind it.
    AG_SSX_POINT X = pointTestsPoint(3, 0, 0, 1, 0, 0, 2);
    // pts[0] at x = 2 is nearer to X but is an exit like X itself, so the entry at x = 0.5 is
    // taken.
    EXPECT_EQ(ag_ssx_nearest_ahead(&X, ring), &pts[3]);
    AG_SSX_POINT none = pointTestsPoint(0, 0, 0, 1, 0, 0, 4);
    EXPECT_EQ(ag_ssx_nearest_ahead(&none, ring), nullptr);
}

TEST(agSsxPointTests, IsoLinesOfBothSurfaces) {
    // A: the plane z = 0 (x = u, y = v); B: the plane x = 0.5 with
    // (s, t) -> (0.5, s, t - 0.5). They meet along A's u-line u = 0.5,
    // which is B's v-line t = 0.5.
    const double a00[3] = {0, 0, 0}, a10[3] = {1, 0, 0}, a01[3] = {0, 1, 0}, a11[3] = {1, 1, 0};
    const double b00[3] = {0.5, 0, -0.5}, b10[3] = {0.5, 1, -0.5}, b01[3] = {0.5, 0, 0.5},
                 b11[3] = {0.5, 1, 0.5};
    AG_SURFACE* A = pointTestsQuad(a00, a10, a01, a11);
    AG_SURFACE* B = pointTestsQuad(b00, b10, b01, b11);
    struct Case {
        const char* name;
        double dA[2], dB[2];
        // The size of a code tells which parameter stays fixed on the line, 1 for u and 2 for v;
        // it is positive when the direction follows the line from P to Q. A link needs both codes
        // positive: in the last row A's direction (1, 0) leaves the line u = 0.5 and gives -1.
        int codeA, codeB, answer;
    } cases[] = {
        {"both along the curve", {0, 1}, {1, 0}, 1, 2, 1},
        {"A along, B against", {0, 1}, {-1, 0}, 1, -2, 0},
        {"A across the line", {1, 0}, {1, 0}, -1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SSX_POINT P = pointTestsPoint(0.5, 0.2, 0, 0, 1, 0, -1);
        AG_SSX_POINT Q = pointTestsPoint(0.5, 0.8, 0, 0, 1, 0, 1);
        ag_v2_set(P.sideA.pV, 0.5, 0.2);
        ag_v2_set(Q.sideA.pV, 0.5, 0.8);
        ag_v2_set(P.sideB.pV, 0.2, 0.5);
        ag_v2_set(Q.sideB.pV, 0.8, 0.5);
        ag_v_copy(c.dA, P.sideA.dpV, 2);
        ag_v_copy(c.dA, Q.sideA.dpV, 2);
        ag_v_copy(c.dB, P.sideB.dpV, 2);
        ag_v_copy(c.dB, Q.sideB.dpV, 2);
        int codeA = 9, codeB = 9, status = 0;
        EXPECT_EQ(ag_ssx_iso_link_test(A, B, &P, &Q, &codeA, &codeB, &status), c.answer);
        EXPECT_EQ(codeA, c.codeA);
        EXPECT_EQ(codeB, c.codeB);
        EXPECT_EQ(status, 0);
    }
    // pc_on_s from the side's direction.
    AG_SSX_POINT P = pointTestsPoint(0, 0, 0, 1, 0, 0, -1);
    ag_v2_set(P.sideA.dpV, -0.2, 0.9);
    ag_ssx_set_pc_on_s(&P, 0, 1);
    // Here 1 stands for a run along u and 2 for one along v, unlike the line codes above. The
    // larger component decides and lends its sign: 0.9 in v gives 2.
    EXPECT_EQ(P.sideA.pc_on_s, 2);
    ag_v2_set(P.sideB.dpV, -0.9, 0.2);
    ag_ssx_set_pc_on_s(&P, 1, 1);
    EXPECT_EQ(P.sideB.pc_on_s, -1);
    agalgtest::freeSrf(A);
    agalgtest::freeSrf(B);
}

TEST(agSsxPointTests, RehomingProjectsOnlyWhatLiesOutside) {
    const double a00[3] = {0, 0, 0}, a10[3] = {1, 0, 0}, a01[3] = {0, 1, 0}, a11[3] = {1, 1, 0};
    const double b00[3] = {0.5, 0, -0.5}, b10[3] = {0.5, 1, -0.5}, b01[3] = {0.5, 0, 0.5},
                 b11[3] = {0.5, 1, 0.5};
    AG_SURFACE* A = pointTestsQuad(a00, a10, a01, a11);
    AG_SURFACE* B = pointTestsQuad(b00, b10, b01, b11);
    EXPECT_EQ(ag_patch_uv_inside(1.0 + 1e-11, 0.5, 1e-10, A), 1);
    EXPECT_EQ(ag_patch_uv_inside(1.0 + 1e-9, 0.5, 1e-10, A), 0);
    AG_SSX_SPAB pair{};
    // (u, v) on A 1e-11 beyond its side stays; on B a stale (u, v) is
    // projected from the point; the direction is recomputed along the line.
    AG_SSX_POINT P = pointTestsPoint(0.5, 0.3, 0, 1, 0, 0, -1);
    ag_v2_set(P.sideA.pV, 0.5 + 1e-11, 0.3);
    ag_v2_set(P.sideB.pV, 2.0, 2.0);
    int status = 0;
    EXPECT_EQ(ag_ssx_point_rehome(A, B, A, B, &P, &pair, 1e-6, &status), 1);
    EXPECT_EQ(P.pair, &pair);
    EXPECT_DOUBLE_EQ(P.sideA.pV[0], 0.5 + 1e-11);
    // (2, 2) lies outside B's unit domain, so it is replaced by the projection of (0.5, 0.3, 0),
    // which is s = y = 0.3 and t = z + 0.5 = 0.5.
    EXPECT_NEAR(P.sideB.pV[0], 0.3, 1e-9);
    EXPECT_NEAR(P.sideB.pV[1], 0.5, 1e-9);
    // A's normal is along z and B's along x, so the curve runs along y and the initial (1, 0, 0)
    // must be gone. Either sense along y is accepted.
    EXPECT_NEAR(std::fabs(P.dV[1]), 1.0, 1e-12);
    // A tangential point keeps its directions.
    AG_SSX_POINT T = pointTestsPoint(0.5, 0.3, 0, 1, 0, 0, -1);
    T.ss_tan = 1;
    ag_v2_set(T.sideA.pV, 0.5, 0.3);
    ag_v2_set(T.sideB.pV, 0.3, 0.5);
    EXPECT_EQ(ag_ssx_point_rehome(A, B, A, B, &T, &pair, 1e-6, &status), 1);
    EXPECT_DOUBLE_EQ(T.dV[0], 1.0);
    // A point far off B cannot be placed.
    AG_SSX_POINT F = pointTestsPoint(3, 3, 3, 1, 0, 0, -1);
    ag_v2_set(F.sideA.pV, 0.5, 0.3);
    ag_v2_set(F.sideB.pV, 5, 5);
    // B's (5, 5) forces a projection, and the closest point of B, (0.5, 1, 0.5), is about 4.06
    // away from (3, 3, 3), far over the 1e-6 tolerance.
    EXPECT_EQ(ag_ssx_point_rehome(A, B, A, B, &F, &pair, 1e-6, &status), 0);
    agalgtest::freeSrf(A);
    agalgtest::freeSrf(B);
}
