/*
 * Exercises calls that act on an object through its class, using a straight segment whose trace
 * records what reached it. Every test starts from a fresh segment from (0,0) to (4,0) over the
 * parameters 0 to 2, so x = 2t until a test edits or moves it. Within a test the steps build on
 * one another: a split shortens the segment, and each transform starts from the position the
 * previous one left. Refused calls are recognised by their return value, such as -1 or a null
 * pointer.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using agtest::Segment;

namespace {

struct DispatchFixture : ::testing::Test {
    void SetUp() override {
        agtest::init();
        const double p0[2] = {0, 0}, p1[2] = {4, 0};
        seg = agtest::makeSegment(2, 0, 2, p0, p1);
    }
    void TearDown() override { ag_free(&seg); }
    Segment* seg = nullptr;
};

} // namespace

TEST_F(DispatchFixture, EvalLowersKPastTrailingNulls) {
    double P[2], D1[2], D2[2];
    agtest::segmentTrace = {};
    // Slots 1 and 2 are null, so the requested k of 2 has dropped to 0 by the time the class is
    // called.
    double* only[3] = {P, nullptr, nullptr};
    EXPECT_EQ(ag_eval(0.5, seg, 1, 2, only), 0);
    EXPECT_EQ(agtest::segmentTrace.k, 0);
    EXPECT_EQ(P[0], 1);
    double* none[3] = {nullptr, nullptr, nullptr};
    agtest::segmentTrace = {};
    EXPECT_EQ(ag_eval(0.5, seg, 1, 2, none), 0);
    EXPECT_EQ(agtest::segmentTrace.calls, 0);
    // Just the nulls after the last wanted slot are dropped: k becomes 1, and the null in slot 0
    // is passed over.
    double* mid[3] = {nullptr, D1, nullptr};
    EXPECT_EQ(ag_eval(0.5, seg, -1, 2, mid), 0);
    EXPECT_EQ(agtest::segmentTrace.k, 1);
    EXPECT_EQ(agtest::segmentTrace.side, -1);
    EXPECT_EQ(D1[0], 2);
    EXPECT_EQ(ag_eval_deriv2_left(1.0, seg, P, D1, D2), 0);
    EXPECT_EQ(agtest::segmentTrace.k, 2);
    EXPECT_EQ(ag_eval(0.5, seg, 1, -1, only), -1);
    EXPECT_EQ(ag_eval(0.5, seg, 1, 0, nullptr), -1);
    EXPECT_EQ(ag_eval(0.5, nullptr, 1, 0, only), -1);
    void* gob = ag_create(AG_GOB_ID);
    EXPECT_EQ(ag_eval(0.5, gob, 1, 0, only), -1);
    EXPECT_EQ(ag_dim(gob), 0);
    EXPECT_EQ(ag_domain(gob, P), -1);
    ag_free(&gob);
}

TEST_F(DispatchFixture, SplitAndSubPieceAtTheEnds) {
    // A split at the start, or within tolerance of it, would leave an empty left part and gives
    // null. One at the end gives back the object itself, so there is no second object to free.
    EXPECT_EQ(ag_split(seg, 0), nullptr);
    EXPECT_EQ(ag_split(seg, 1e-12), nullptr);
    EXPECT_EQ(ag_split(seg, 2), seg);
    EXPECT_EQ(ag_split(seg, std::nan("")), nullptr);
    // An interior split returns the left part, 0 to 0.5, as a new object that the caller frees;
    // seg keeps 0.5 to 2 and now starts at x = 1.
    auto* before = static_cast<Segment*>(ag_split(seg, 0.5));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->t1, 0.5);
    EXPECT_EQ(before->P1[0], 1);
    EXPECT_EQ(seg->t0, 0.5);
    EXPECT_EQ(seg->P0[0], 1);
    ag_free(&before);

    // Counting starts after seg exists, so live() covers the pieces made below and must be back at
    // 0 even after the two refused requests.
    agtest::CountingAlloc alloc;
    auto* whole = static_cast<Segment*>(ag_sub_piece(seg, 0.5, 2));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(ag_compare(whole, seg), 0);
    ag_free(&whole);
    auto* piece = static_cast<Segment*>(ag_sub_piece(seg, 1, 1.5));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->t0, 1);
    EXPECT_EQ(piece->t1, 1.5);
    EXPECT_EQ(piece->P0[0], 2);
    EXPECT_EQ(piece->P1[0], 3);
    ag_free(&piece);
    EXPECT_EQ(ag_sub_piece(seg, 1, 1 + 1e-12), nullptr);
    EXPECT_EQ(ag_sub_piece(seg, 1.5, 1), nullptr);
    EXPECT_EQ(alloc.live(), 0);
}

TEST_F(DispatchFixture, RotateTwoDimensionalObject) {
    const double P[2] = {1, 0}, A[3] = {0, 0, 1};
    // The segment now runs from (0,0) to (2,0), so the pivot (1,0) is its middle and a quarter
    // turn about +z takes the ends to (1,-1) and (1,1).
    seg->P1[0] = 2;
    EXPECT_EQ(ag_rotate(seg, P, A, 0), 0);
    EXPECT_EQ(seg->P1[0], 2);
    EXPECT_EQ(ag_rotate(seg, P, A, 90), 0);
    EXPECT_NEAR(seg->P1[0], 1, 1e-15);
    EXPECT_NEAR(seg->P1[1], 1, 1e-15);
    EXPECT_NEAR(seg->P0[0], 1, 1e-15);
    EXPECT_NEAR(seg->P0[1], -1, 1e-15);
    EXPECT_EQ(ag_rotate(seg, nullptr, A, 90), -1);
    const double p1[1] = {0};
    Segment* line = agtest::makeSegment(1, 0, 1, p1, p1);
    EXPECT_EQ(ag_rotate(line, P, A, 90), -1);
    EXPECT_EQ(ag_mirror(line, p1, p1), -1);
    ag_free(&line);
}

TEST_F(DispatchFixture, TransformsAndBoxes) {
    double rowsBlock[9] = {1, 0, 1, 0, 1, 2, 0, 0, 1};
    double* rows[3] = {rowsBlock, rowsBlock + 3, nullptr};
    EXPECT_EQ(ag_transform(seg, rows), -1);
    EXPECT_EQ(seg->P0[0], 0);
    rows[2] = rowsBlock + 6;
    EXPECT_EQ(ag_transform(seg, rows), 0);
    EXPECT_EQ(seg->P0[0], 1);
    EXPECT_EQ(seg->P0[1], 2);

    const double m16[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    EXPECT_EQ(ag_transform_4x4(seg, m16), 0);
    EXPECT_EQ(seg->P0[0], 6);
    EXPECT_EQ(seg->P0[1], 8);

    AG_BOX* box = ag_box_of(seg);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->max[0], 10);
    const double V[2] = {1, 1};
    // Moving the object marks the stored box invalid without recomputing it; the next ag_box_of
    // does that, giving 10 + 1 = 11.
    EXPECT_EQ(ag_translate(seg, V), 0);
    EXPECT_EQ(ag_box_valid(seg->box), 0);
    EXPECT_EQ(ag_box_of(seg)->max[0], 11);
    // Scaling is about the point V, not the origin: 1 + 2 * (7 - 1) = 13.
    EXPECT_EQ(ag_scale(seg, V, 2), 0);
    EXPECT_EQ(seg->P0[0], 13);
    const double N[2] = {1, 0}, O[2] = {0, 0};
    EXPECT_EQ(ag_mirror(seg, O, N), 0);
    EXPECT_EQ(seg->P0[0], -13);
    EXPECT_EQ(ag_translate(seg, nullptr), -1);
    EXPECT_EQ(ag_scale(seg, nullptr, 2), -1);
    EXPECT_EQ(ag_num_params(seg), 1);
    EXPECT_EQ(ag_num_spans(seg), 1);
    double k[2];
    EXPECT_EQ(ag_knots(seg, k), 2);
    EXPECT_EQ(ag_param_classify(seg, 2), 2);
    EXPECT_EQ(ag_box_reset(seg), 0);
    EXPECT_EQ(ag_box_get(seg, k, k), -1); // no entry in the test class
}

TEST_F(DispatchFixture, ScratchMatrixGrowsAndShrinks) {
    EXPECT_EQ(ag_scratch_matrix_order(), 5);
    double** small = ag_scratch_matrix(4);
    double** big = ag_scratch_matrix(7);
    ASSERT_NE(big, nullptr);
    EXPECT_NE(big, small);
    EXPECT_EQ(ag_scratch_matrix_order(), 7);
    big[6][6] = 1.0;
    EXPECT_EQ(ag_scratch_matrix(6), big); // a smaller large order keeps it
    double** bigger = ag_scratch_matrix(9);
    EXPECT_EQ(ag_scratch_matrix_order(), 9);
    bigger[8][8] = 2.0;
    // Orders 4 and 5 share the small matrix, so the first pointer comes back. This also leaves the
    // reported order at 5, the value the test expects on entry.
    EXPECT_EQ(ag_scratch_matrix(5), small);
    EXPECT_EQ(ag_scratch_matrix_order(), 5);
}

TEST_F(DispatchFixture, TangentsAndCurvature) {
    double T[2], K[2];
    EXPECT_EQ(ag_eval_tangent(1, seg, T), 0);
    EXPECT_EQ(T[0], 1);
    EXPECT_EQ(ag_eval_curvature(1, seg, K), 0);
    EXPECT_EQ(K[0], 0);
    EXPECT_EQ(ag_eval_curvature(1, seg, K), 0);

    // The tangent is D1 / 2. Taking away the part of D2 along it leaves (0,3,0), and dividing by
    // |D1|^2 = 4 gives 0.75.
    const double D1[3] = {2, 0, 0}, D2[3] = {1, 3, 0};
    double t3[3], k3[3];
    EXPECT_EQ(ag_tangent_curvature(D1, D2, 0, 3, t3, k3), 0);
    EXPECT_EQ(t3[0], 1);
    EXPECT_EQ(k3[0], 0);
    EXPECT_EQ(k3[1], 0.75);
    const double tiny[3] = {1e-20, 0, 0};
    EXPECT_EQ(ag_tangent_curvature(tiny, D2, 1e-10, 3, t3, k3), 1);
    EXPECT_EQ(t3[0], 0);
    EXPECT_EQ(ag_tangent_curvature(nullptr, D2, 0, 3, t3, k3), -1);
    EXPECT_EQ(ag_tangent_curvature(D1, nullptr, 0, 3, t3, k3), -1);
    EXPECT_EQ(ag_tangent_curvature(D1, D2, -1, 3, t3, k3), -1);

    // A degenerate segment: no tangent, and no limit tangent for this class.
    const double p[2] = {1, 1};
    Segment* dot = agtest::makeSegment(2, 0, 1, p, p);
    EXPECT_EQ(ag_eval_tangent(0.5, dot, T), -1);
    ag_free(&dot);
}
