/*
 * Checks the steps that tidy a ring of curve-curve intersection points: overlap tests on spline
 * pairs, sorting and thinning, classification at a cusp, thinning of overlap runs, and refinement.
 * Except in the cusp case, which takes its ring from ag_xcc_compute, the rings are built by hand
 * on straight segments, so the expected parameters can be worked out on paper. A header holds the
 * two curves, the tolerance and the ring head, and the step under test changes that ring in place.
 * Each test frees its ring through the header at the end.
 */
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Projection/agXccData.h"
#include "Components/Geometry/Projection/agXccFinish.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agccxtest;

TEST(XccFinish, OverlapTestsOfSplinePairs) {
    const std::vector<V3> ctl{{0, 0, 0}, {1, 2, 0}, {2, -1, 0}, {3, 1, 0}, {4, 0, 0}};
    std::vector<V3> rev(ctl.rbegin(), ctl.rend());
    Curve A = cubicCurve(ctl, 2);
    Curve same = cubicCurve(ctl, 2);
    Curve reversed = cubicCurve(rev, 2);
    Curve crossing = cubicCurve({{0, 1, 0}, {1, -1, 0}, {2, 1, 0}, {3, -1, 0}, {4, 1, 0}}, 2);
    struct Case {
        const char* name;
        AG_SPLINE* B;
        int want;
    } cases[] = {
        {"the same spline", same->bs0, 1},
        {"its reverse", reversed->bs0, -1},
        {"a spline crossing it", crossing->bs0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        double dev = -1;
        EXPECT_EQ(ag_spline_overlap_test(A->bs0, c.B, 1e-6, &status), c.want);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ag_spline_overlap_dev(A->bs0, c.B, 1e-6, &dev, &status), c.want);
        if (c.want != 0) {
            EXPECT_LE(dev, 1e-9);
        }
    }
}

TEST(XccFinish, SortingThinningAndFarPoints) {
    Curve A = segmentCurve({0, 0, 0}, {1, 0, 0}, 2);
    Curve B = segmentCurve({0, 1, 0}, {1, 1, 0}, 2);
    AG_XCC_HEADER h{AG_XCC_HEADER_ID, 0.01, A.get(), B.get(), nullptr};
    auto add = [&](double s, double dist) {
        // P and Q are set directly, with Q at height dist although B runs at y = 1, so the outcome
        // rests on the recorded values and not on the curves' real distance.
        const double P[2] = {s, 0}, Q[2] = {s, dist};
        AG_CCXD* p = ag_ccxd_new(h.ccxd0, nullptr, s, s, P, Q, dist, 0, 2);
        if (h.ccxd0 == nullptr)
            h.ccxd0 = p;
    };
    // Added as 0.7, 0.2, 0.7, 0.5 and expected back as 0.2, 0.7: sorted, the repeat merged, and
    // 0.5 dropped because its distance 0.5 exceeds eps 0.01.
    add(0.7, 0.0);
    add(0.2, 0.0);
    add(0.7, 0.0); // a repeat
    add(0.5, 0.5); // farther apart than eps
    int bad = -1;
    ag_xcc_finish(&h, &bad);
    EXPECT_EQ(bad, 0);
    ASSERT_EQ(ag_xcc_count(&h), 2);
    EXPECT_EQ(h.ccxd0->s, 0.2);
    EXPECT_EQ(h.ccxd0->next->s, 0.7);
    // The head must be null after this, because add only sets a new head when it finds none.
    ag_xpt_ring_free(&h.ccxd0);
    // A ring of one point is left as it is.
    add(0.3, 0.5);
    ag_xcc_finish(&h, &bad);
    EXPECT_EQ(ag_xcc_count(&h), 1);
    ag_xpt_ring_free(&h.ccxd0);
}

TEST(XccFinish, ACuspRaisesTheBadFlag) {
    // First and second derivatives vanish at the start (three equal
    // control points); a line through that start meets it there.
    Curve cusp = cubicCurve({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}}, 2);
    // The cusp runs along y = x and this line along y = -x, so the origin is their only common
    // point.
    Curve line = segmentCurve({-1, 1, 0}, {1, -1, 0}, 2);
    AG_XCC_HEADER h{AG_XCC_HEADER_ID, 1e-6, cusp.get(), line.get(), nullptr};
    int status = 0;
    ag_xcc_compute(&h, &status);
    EXPECT_EQ(status, 2);
    ASSERT_GE(ag_xcc_count(&h), 1);
    EXPECT_EQ(h.ccxd0->s, 0.0);
    int bad = 0;
    ag_ccxd_classify(&h, &bad);
    EXPECT_EQ(bad, 1);
    ag_xpt_ring_free(&h.ccxd0);
}

TEST(XccFinish, ThinningOverlapRunsKeepsTheirEnds) {
    Curve A = segmentCurve({0, 0, 0}, {1, 0, 0}, 2);
    Curve B = segmentCurve({0, 0, 0}, {1, 0, 0}, 2);
    double a0 = *A->bs0->node0->t, a1 = *A->bs0->noden->t;
    struct Case {
        const char* name;
        int breakAt; ///< index of the point whose from is 1, or -1
        std::vector<double> kept;
    };
    // A point goes when it lies inside a run. With the break at 0.5, the point 0.25 ends the first
    // run and 0.5 starts the second, so both stay and only 0.75 is dropped.
    const Case cases[] = {
        {"one run", -1, {0, 1}},
        {"a run broken at 0.5", 2, {0, 0.25, 0.5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_XCC_HEADER h{AG_XCC_HEADER_ID, 1e-6, A.get(), B.get(), nullptr};
        const double at[5] = {0, 0.25, 0.5, 0.75, 1};
        for (int i = 0; i < 5; ++i) {
            const double s = a0 + (a1 - a0) * at[i];
            const double P[2] = {at[i], 0};
            AG_CCXD* p = ag_ccxd_new(h.ccxd0, nullptr, s, s, P, P, 0.0, 0, 2);
            if (h.ccxd0 == nullptr)
                h.ccxd0 = p;
            // -1 marks the curve's own ends and 0 a side on which the curves run together; a from
            // of 1 in mid-ring splits the run there.
            p->from = i == 0 ? -1 : (i == c.breakAt ? 1 : 0);
            p->to = i == 4 ? -1 : 0;
            p->md_A_to_B = p->md_B_to_A = 1;
        }
        ag_ccxd_thin_overlaps(&h);
        ASSERT_EQ(ag_xcc_count(&h), static_cast<int>(c.kept.size()));
        AG_CCXD* p = h.ccxd0;
        for (double x : c.kept) {
            EXPECT_NEAR(p->A[0], x, 1e-15);
            p = p->next;
        }
        ag_xpt_ring_free(&h.ccxd0);
    }
}

TEST(XccFinish, RefiningMovesAFarPointOntoTheCrossing) {
    Curve A = segmentCurve({0, 0, 0}, {2, 0, 0}, 2);
    Curve B = segmentCurve({1, -1, 0}, {1, 1, 0}, 2);
    AG_XCC_HEADER h{AG_XCC_HEADER_ID, 1e-6, A.get(), B.get(), nullptr};
    const double a0 = *A->bs0->node0->t, a1 = *A->bs0->noden->t;
    const double b0 = *B->bs0->node0->t, b1 = *B->bs0->noden->t;
    // Start values: 0.3 along A gives x = 0.6 and 0.7 along B gives y = 0.4, while the crossing
    // (1, 0) is halfway along both.
    const double P[2] = {0.6, 0}, Q[2] = {1, 0.4};
    h.ccxd0 = ag_ccxd_new(nullptr, nullptr, a0 + 0.3 * (a1 - a0), b0 + 0.7 * (b1 - b0), P, Q,
                          std::hypot(0.4, 0.4), 0, 2);
    // A point already within the point tolerance stays as it is.
    const double R[2] = {1.5, 0};
    // b0 is B's start (1, -1), which doesn't match R, so any refinement of this point would show
    // up as a changed t.
    AG_CCXD* near = ag_ccxd_new(nullptr, h.ccxd0, a0 + 0.75 * (a1 - a0), b0, R, R, 0.0, 0, 2);
    ag_ccxd_refine(&h);
    const AG_CCXD* p = h.ccxd0;
    EXPECT_NEAR(p->A[0], 1, 1e-12);
    EXPECT_NEAR(p->A[1], 0, 1e-12);
    EXPECT_NEAR(p->B[0], 1, 1e-12);
    EXPECT_NEAR(p->B[1], 0, 1e-12);
    EXPECT_LT(p->dist, 1e-12);
    EXPECT_NEAR(p->s, a0 + 0.5 * (a1 - a0), 1e-12);
    EXPECT_NEAR(p->t, b0 + 0.5 * (b1 - b0), 1e-12);
    EXPECT_EQ(near->A[0], 1.5);
    EXPECT_EQ(near->t, b0);
    ag_xpt_ring_free(&h.ccxd0);
}
