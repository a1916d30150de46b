/*
 * Tests how a pair of surface pieces picks the place of its next split: which piece, which
 * parameter direction and at what value. Small quadratic patches and a sphere are wrapped into
 * leaves, then given a common normal or a ring of intersection points. ag_ssx_split_decide is
 * tested for the overall choice, and the loop test, the score and the per-leaf functions on their
 * own. Throughout, piece 0 is A and 1 is B, direction 0 is u and 1 is v.
 */
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSplit.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Degree 2 both ways over [-1, 1]^2 with parameters [0, 1]^2 and height
// z = lift + sx x^2 + sy y^2 (exact through the Bernstein coefficients).
AG_SURFACE* splitQuadratic(double lift, double sx, double sy) {
    agalgtest::Flat f;
    f.mu = f.mv = 2;
    f.U = {0, 0, 1, 1};
    f.V = f.U;
    f.P.resize(27);
    // These are the Bernstein coefficients of (2t - 1)^2, which is x^2 for x = 2t - 1, while x and
    // y themselves need the evenly spaced values -1, 0, 1.
    const double c[3] = {1, -1, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            double* P = f.at(i, j);
            P[0] = -1 + i;
            P[1] = -1 + j;
            P[2] = lift + sx * c[i] + sy * c[j];
        }
    return agalgtest::build(f);
}

AG_SSX_LEAF splitLeaf(AG_SURFACE* srf, AG_SURFACE* form) {
    AG_SSX_LEAF l{};
    // Zero would already name the u direction, so the cleared struct is not enough and -1 is set.
    l.split_dir = -1;
    l.srf = srf;
    l.form = form;
    return l;
}

AG_CNORM* splitCnorm(const double* pVa, const double* pVb, double gap) {
    // The space points stay at the centre whatever (u, v) is passed, so the corner cases below
    // differ in their parameters alone. A negative gap puts B below A.
    const double Va[3] = {0, 0, 0}, Vb[3] = {0, 0, gap}, N[3] = {0, 0, 1};
    return ag_cnorm_new(nullptr, 0, 1, Va, Vb, N, N, pVa, pVb, pVa, pVb);
}

} // namespace

TEST(agSsxSplit, LoopAroundACommonNormalSplitsThroughIt) {
    // A bowl dipping 0.1 below a plane closes a small loop around the
    // common normal at both centres.
    AG_SURFACE* A = splitQuadratic(0, 0, 0);
    AG_SURFACE* B = splitQuadratic(-0.1, 1, 1);
    AG_SSX_LEAF la = splitLeaf(A, A), lb = splitLeaf(B, B);
    AG_SSX_SPAB pair{};
    const double mid[2] = {0.5, 0.5};
    pair.cnorms = splitCnorm(mid, mid, -0.1);
    // The surfaces meet where x^2 + y^2 = 0.1, a circle of radius about 0.32 that stays inside
    // both patches and would go unnoticed along their borders.
    EXPECT_EQ(ag_cnorm_loop_test(pair.cnorms, A, B, nullptr), 1);
    int which = -1, dir = -1, status = 0;
    double value = -1;
    // B's leaf is passed before A's, yet the answer 0 in which still means A. The return is 2 for
    // a split through a common normal and 1 for the choice without one in the next test.
    EXPECT_EQ(ag_ssx_split_decide(&pair, &lb, &la, nullptr, &which, &dir, &value, &status), 2);
    EXPECT_EQ(which, 0);
    EXPECT_EQ(dir, 0);
    EXPECT_DOUBLE_EQ(value, 0.5);
    // A bowl above the plane never meets it: no loop.
    AG_SURFACE* C = splitQuadratic(0.1, 1, 1);
    // The stored distance is changed by hand to suit C, as the ring was built for a gap of -0.1.
    pair.cnorms->dist = 0.1;
    EXPECT_EQ(ag_cnorm_loop_test(pair.cnorms, A, C, nullptr), 0);
    // At a corner of A's bispan no split; at a corner of B's, A still.
    const double corner[2] = {0, 0};
    AG_CNORM* atA = splitCnorm(corner, mid, -0.1);
    AG_CNORM* atB = splitCnorm(mid, corner, -0.1);
    int w = -1, d = -1;
    // A score of 0 means no split here. A cut through a corner would leave one part empty, so a
    // corner on A rules A out.
    EXPECT_EQ(ag_cnorm_split_score(atA, &pair, nullptr, A, B, &w, &d), 0.0);
    EXPECT_GT(ag_cnorm_split_score(atB, &pair, nullptr, A, B, &w, &d), 0.0);
    EXPECT_EQ(w, 0);
    // A touching point is no split place.
    AG_CNORM* touching = splitCnorm(mid, mid, 0.0);
    EXPECT_EQ(ag_cnorm_split_score(touching, &pair, nullptr, A, B, &w, &d), 0.0);
    ag_cnorm_ring_free(&pair.cnorms);
    ag_cnorm_ring_free(&atA);
    ag_cnorm_ring_free(&atB);
    ag_cnorm_ring_free(&touching);
    agalgtest::freeSrf(A);
    agalgtest::freeSrf(B);
    agalgtest::freeSrf(C);
}

TEST(agSsxSplit, PerLeafChoicesTable) {
    AG_SURFACE* F = splitQuadratic(0, 0.3, -0.2);
    agsweeptest::Rigid id;
    AG_SURFACE* S = agsweeptest::sphere(1.0, id);
    AG_SSX_LEAF la = splitLeaf(S, F), lb = splitLeaf(S, F);
    AG_SSX_SPAB pair{};
    {
        SCOPED_TRACE("analytic surfaces, no points, square bispans: B at mid v");
        int which = -1, dir = -1, status = 0;
        double value = -1;
        EXPECT_EQ(ag_ssx_split_decide(&pair, &lb, &la, nullptr, &which, &dir, &value, &status), 1);
        EXPECT_EQ(which, 1);
        EXPECT_EQ(dir, 1);
        EXPECT_DOUBLE_EQ(value, 0.5);
    }
    AG_SSX_POINT P, Q;
    // Clearing leaves the ring links null, so a point must be linked to itself before it is used
    // as a ring of one or appended to another ring.
    std::memset(&P, 0, sizeof(P));
    std::memset(&Q, 0, sizeof(Q));
    {
        SCOPED_TRACE("one entry heading +u from u = 0.2");
        P.next = P.prev = &P;
        P.s_e_i = -1;
        ag_v2_set(P.sideA.pV, 0.2, 0.5);
        ag_v2_set(P.sideA.dpV, 1, 0.1);
        int dir = -1;
        double score = 0, value = 0;
        ag_ssx_split_choice(1, 0, &la, &lb, &P, &pair, 0, 0, &dir, &score, &value);
        EXPECT_EQ(dir, 0);
        // The branch runs from 0.2 to the border at 1, and the middle of that stretch is 0.6. The
        // score 1.8 is its share of the width, 0.8, plus 1 over the number of points; for the exit
        // it is 0.2 + 1.
        EXPECT_DOUBLE_EQ(value, 0.6);
        EXPECT_DOUBLE_EQ(score, 1.8);
        // As an exit it points back to u = 0.
        P.s_e_i = 1;
        ag_ssx_split_choice(1, 0, &la, &lb, &P, &pair, 0, 0, &dir, &score, &value);
        EXPECT_DOUBLE_EQ(value, 0.1);
        EXPECT_DOUBLE_EQ(score, 1.2);
    }
    {
        SCOPED_TRACE("two points 1e-11 apart");
        AG_SSX_POINT* ring = nullptr;
        P.s_e_i = -1;
        Q.s_e_i = 1;
        P.next = P.prev = &P;
        Q.next = Q.prev = &Q;
        ag_v2_set(P.sideA.pV, 0.4, 0.5);
        ag_v2_set(Q.sideA.pV, 0.4 + 1e-11, 0.5);
        ag_ssx_ring_append(&P, &ring);
        ag_ssx_ring_append(&Q, &ring);
        int dir = -1;
        double score = 9, value = 0;
        ag_ssx_split_choice(2, 0, &la, &lb, ring, &pair, 0, 0, &dir, &score, &value);
        EXPECT_EQ(dir, 0);
        // The weights put the cut slightly off the middle. Swapping them would move it by 2e-14,
        // which the comparison still detects. The zero score marks so narrow a gap as a poor
        // place.
        EXPECT_DOUBLE_EQ(value, 0.499 * Q.sideA.pV[0] + 0.501 * P.sideA.pV[0]);
        EXPECT_EQ(score, 0.0);
    }
    {
        SCOPED_TRACE("gaps: three points split in the widest middle gap");
        AG_SSX_POINT pts[3];
        std::memset(pts, 0, sizeof(pts));
        AG_SSX_POINT* ring = nullptr;
        const double us[3] = {0.1, 0.2, 0.9};
        for (int k = 0; k < 3; ++k) {
            pts[k].next = pts[k].prev = &pts[k];
            ag_v2_set(pts[k].sideA.pV, us[k], 0.5);
            ag_ssx_ring_append(&pts[k], &ring);
        }
        double score = 0, value = 0;
        ag_ssx_split_param(0, &la, &lb, ring, &pair, 0, &score, &value);
        // The gap from 0.2 to 0.9 is the widest between neighbours, and the cut falls at 0.5507,
        // just above its middle.
        EXPECT_DOUBLE_EQ(value, 0.499 * 0.2 + 0.501 * 0.9);
        EXPECT_NEAR(score, 0.7 / 1.0 + 1.0 / 3.0, 1e-12);
        // In v they all sit on one line: the middle of the part above (ties go up).
        ag_ssx_split_param(0, &la, &lb, ring, &pair, 1, &score, &value);
        // All points have v = 0.5, so the parts below and above are equally wide and the upper
        // one, [0.5, 1], is halved. Its score is 0 because no gap separates the points.
        EXPECT_DOUBLE_EQ(value, 0.75);
        EXPECT_EQ(score, 0.0);
    }
    agalgtest::freeSrf(F);
    agsweeptest::freeSrf(S);
}
