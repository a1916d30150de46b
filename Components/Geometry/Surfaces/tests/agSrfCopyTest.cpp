/*
 * Checks copying, adding, combining and exchanging B-spline surfaces. The tests build surfaces
 * from randomly drawn flat nets, run an operation and evaluate its result at chosen or random
 * parameters against the inputs. Values that are only carried over must match exactly, while
 * computed sums get a tolerance of 1e-12. Copying into a surface, adding and combining need two
 * nets of the same grid; the exchange does not.
 */
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace agalgtest;

namespace {

std::vector<double> srfCopyPointAt(AG_SURFACE* S, double u, double v) {
    std::vector<double> P(static_cast<size_t>(S->dim));
    ag_srf_point(u, v, S, P.data());
    return P;
}

} // namespace

TEST(SurfaceCopy, CopiesKeepSharingBoxAndBits) {
    std::mt19937 rng(90);
    const Flat f = randomFlat(rng, 3, 3, 2, 4, 3, true, true);
    AG_SURFACE* S = build(f);
    // Set by hand: the value need not fit the net, it only has to turn up unchanged in the copy.
    S->poleu = 2;
    AG_SURFACE* C = ag_srf_copy(S, nullptr);
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(ag_srf_same_grid(S, C), 1);
    EXPECT_EQ(C->poleu, 2);
    // Nothing has asked for S's box yet, so there is no computed box for the copy to take over.
    EXPECT_EQ(ag_box_valid(C->box), 0);
    EXPECT_EQ(ag_check(C), 0);
    for (auto [u, v] : std::vector<std::pair<double, double>>{{-1, 0.5}, {0.3, 1.7}, {2, 3}}) {
        const auto a = srfCopyPointAt(S, u, v), b = srfCopyPointAt(C, u, v);
        // A byte comparison is stricter than ==, which would let 0.0 and -0.0 pass as equal.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(double) * 3), 0);
    }
    freeSrf(C);
    // A computed box travels with the copy.
    ASSERT_NE(ag_box_of(S), nullptr);
    C = ag_srf_copy(S, nullptr);
    ASSERT_TRUE(ag_box_valid(C->box));
    EXPECT_EQ(C->box->max[2], S->box->max[2]);
    // Into an existing surface of the same shape: its pointers stay.
    AG_SURFACE* D = build(randomFlat(rng, 3, 3, 2, 4, 3, true, true));
    // The address is remembered, not the value: after the copy the same knot record must hold S's
    // knot, so pointers into D stay usable.
    double* knot = D->node0->unext->u;
    EXPECT_EQ(ag_srf_copy(S, D), D);
    EXPECT_EQ(D->node0->unext->u, knot);
    EXPECT_EQ(*knot, *S->node0->unext->u);
    EXPECT_EQ(srfCopyPointAt(D, 0.1, 1.0), srfCopyPointAt(S, 0.1, 1.0));
    freeSrf(C);
    freeSrf(D);
    freeSrf(S);
}

TEST(SurfaceCopy, MismatchedGridsAreRefused) {
    std::mt19937 rng(91);
    AG_SURFACE* A = build(randomFlat(rng, 3, 3, 2, 4, 3, false, true));
    // A and B agree in degrees and span counts but only A has double knots; C has 3 spans in u
    // where B has 4.
    AG_SURFACE* B = build(randomFlat(rng, 3, 3, 2, 4, 3, false, false));
    AG_SURFACE* C = build(randomFlat(rng, 3, 3, 2, 3, 3, false, false));
    const auto before = srfCopyPointAt(B, 0.4, 1.2);
    struct Case {
        const char* name;
        AG_SURFACE* a;
        AG_SURFACE* b;
    } cases[] = {{"sharing pattern", A, B}, {"span count", B, C}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllocCounter counter;
        EXPECT_EQ(ag_srf_copy(c.a, c.b), nullptr);
        EXPECT_EQ(ag_srf_add_sub(c.a, c.b, 1), nullptr);
        EXPECT_EQ(ag_srf_lin_comb(1.0, c.a, 2.0, c.b), nullptr);
        // A refusal must give back whatever it had taken before it found the mismatch.
        EXPECT_EQ(counter.live(), 0);
    }
    EXPECT_EQ(srfCopyPointAt(B, 0.4, 1.2), before);
    EXPECT_EQ(ag_srf_copy(nullptr, nullptr), nullptr);
    freeSrf(A);
    freeSrf(B);
    freeSrf(C);
}

TEST(SurfaceCopy, SumsAndCombinationsArePointwise) {
    std::mt19937 rng(92);
    const Flat fa = randomFlat(rng, 3, 3, 2, 3, 2, false);
    Flat fb = randomFlat(rng, 3, 3, 2, 3, 2, false);
    // With fa's knots both nets have one grid, and only their control points differ.
    fb.U = fa.U;
    fb.V = fa.V;
    AG_SURFACE* A = build(fa);
    AG_SURFACE* B = build(fb);
    AG_SURFACE* sum = ag_srf_add_sub(A, B, 1);
    AG_SURFACE* diff = ag_srf_add_sub(A, B, 0);
    AG_SURFACE* lin = ag_srf_lin_comb(0.5, A, -2.0, B);
    ASSERT_NE(sum, nullptr);
    ASSERT_NE(diff, nullptr);
    ASSERT_NE(lin, nullptr);
    std::uniform_real_distribution<double> pu(-1, 2), pv(0.5, 3);
    for (int i = 0; i < 1000; ++i) {
        const double u = pu(rng), v = pv(rng);
        const auto a = srfCopyPointAt(A, u, v), b = srfCopyPointAt(B, u, v);
        EXPECT_TRUE(
            near(srfCopyPointAt(sum, u, v), {a[0] + b[0], a[1] + b[1], a[2] + b[2]}, 1e-12));
        EXPECT_TRUE(
            near(srfCopyPointAt(diff, u, v), {a[0] - b[0], a[1] - b[1], a[2] - b[2]}, 1e-12));
        EXPECT_TRUE(near(srfCopyPointAt(lin, u, v),
                         {0.5 * a[0] - 2 * b[0], 0.5 * a[1] - 2 * b[1], 0.5 * a[2] - 2 * b[2]},
                         1e-12));
    }
    // A polynomial a with a rational b takes b's weights.
    Flat fr = fb;
    fr.rational = true;
    fr.P.clear();
    for (int j = 0; j < fb.cv(); ++j)
        for (int i = 0; i < fb.cu(); ++i) {
            fr.P.insert(fr.P.end(), fb.at(i, j), fb.at(i, j) + 3);
            // The weight depends on the column alone: column 0 gets 1.0 and column 1 gets 1.1, the
            // value read back below from the node after node0.
            fr.P.push_back(1.0 + 0.1 * i);
        }
    AG_SURFACE* R = build(fr);
    AG_SURFACE* mixed = ag_srf_add_sub(A, R, 1);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->ratu, 1);
    EXPECT_EQ(mixed->node0->unext->Pw[3], 1.1);
    for (AG_SURFACE* s : {sum, diff, lin, mixed, A, B, R})
        freeSrf(s);
}

TEST(SurfaceCopy, ExchangeSwapsContents) {
    std::mt19937 rng(93);
    AG_SURFACE* A = build(randomFlat(rng, 3, 2, 2, 2, 2, false));
    AG_SURFACE* B = build(randomFlat(rng, 3, 3, 1, 1, 3, true));
    const auto a = srfCopyPointAt(A, 0.2, 1.1), b = srfCopyPointAt(B, 0.2, 1.1);
    EXPECT_EQ(ag_srf_exchange(A, B), 1);
    EXPECT_EQ(A->mu, 3);
    EXPECT_EQ(B->mu, 2);
    EXPECT_EQ(srfCopyPointAt(A, 0.2, 1.1), b);
    EXPECT_EQ(srfCopyPointAt(B, 0.2, 1.1), a);
    // The test asks for no box before the exchange, yet A's must be valid after it.
    EXPECT_TRUE(ag_box_valid(A->box));
    freeSrf(A);
    freeSrf(B);
}
