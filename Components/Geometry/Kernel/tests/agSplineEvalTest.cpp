#include "Components/Geometry/Kernel/tests/agTestSupport.h"
#include "Components/Geometry/Kernel/agEvalWorkPrivate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct EvalFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

AG_SPLINE* evalQuarterCircle(int rat) {
    const double h = std::sqrt(2.0) / 2;
    AG_SPLINE* bs = agtest::spline(2, 1, {0, 0, 1, 1}, {1, 0, 1, 1, 1, h, 0, 1, 1}, 2, true);
    if (bs != nullptr && rat == -1)
        ag_spline_to_homogeneous(bs);
    return bs;
}

// A cubic with a double knot at 1 and a triple knot at 2 in dimension dim.
AG_SPLINE* knottyCubic(bool rational) {
    std::vector<double> knots = {0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3};
    int n = 6; // spans including the zero-length ones
    std::vector<double> pts;
    agtest::Random rnd(7);
    for (int i = 0; i < n + 3; ++i) {
        pts.push_back(rnd.next(-2, 2));
        pts.push_back(rnd.next(-2, 2));
        if (rational)
            pts.push_back(rnd.next(0.5, 2));
    }
    return agtest::spline(3, n, knots, pts, 2, rational);
}

// Every form of spline the kernels take: degrees 1 to 8, 1 to 4
// coordinates, polynomial (rat 0), weighted (1) and homogeneous (-1).
struct SplineForm {
    int m, dim, rat;
};

std::vector<SplineForm> everySplineForm() {
    std::vector<SplineForm> forms;
    for (int m : {1, 2, 3, 4, 5, 8})
        for (int dim : {1, 2, 3, 4})
            for (int rat : {0, 1, -1})
                forms.push_back({m, dim, rat});
    return forms;
}

// A spline of that form over n spans of random lengths with random control
// points (weights 0.5 to 2), and its domain's ends.
AG_SPLINE* randomSplineOfForm(const SplineForm& c, int n, agtest::Random& rnd, double* t0,
                              double* t1) {
    std::vector<double> knots{0};
    for (int i = 1; i < n + 2 * c.m - 1; ++i)
        knots.push_back(knots.back() + rnd.next(0.5, 1.5));
    std::vector<double> pts;
    for (int i = 0; i < n + c.m; ++i) {
        for (int k = 0; k < c.dim; ++k)
            pts.push_back(rnd.next(-2, 2));
        if (c.rat != 0)
            pts.push_back(rnd.next(0.5, 2));
    }
    AG_SPLINE* bs = agtest::spline(c.m, n, knots, pts, c.dim, c.rat != 0);
    if (bs != nullptr && c.rat == -1)
        ag_spline_to_homogeneous(bs);
    *t0 = knots[static_cast<size_t>(c.m - 1)];
    *t1 = knots[static_cast<size_t>(c.m - 1 + n)];
    return bs;
}

} // namespace

TEST_F(EvalFixture, QuarterCircleLiesOnTheUnitCircle) {
    for (int rat : {1, -1}) {
        SCOPED_TRACE(rat);
        AG_SPLINE* bs = evalQuarterCircle(rat);
        ASSERT_NE(bs, nullptr);
        EXPECT_EQ(bs->rat, rat);
        double P[2];
        double worst = 0;
        for (double t : agtest::params(0, 1, 1000)) {
            ASSERT_GE(ag_eval_point(t, bs, P), 0);
            worst = std::max(worst, std::fabs(std::hypot(P[0], P[1]) - 1));
        }
        EXPECT_LE(worst, 1e-14);
        ag_free(&bs);
    }
}

TEST_F(EvalFixture, DerivativesMatchDifferencesFromEitherSide) {
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational ? "rational" : "polynomial");
        AG_SPLINE* bs = knottyCubic(rational);
        ASSERT_NE(bs, nullptr);
        const double h = 1e-5;
        // Inside spans: central differences of the next lower derivative.
        for (double t : {0.3, 0.7, 1.4, 1.6, 2.5, 2.9}) {
            auto at = agtest::evalAt(bs, t, 3);
            auto up = agtest::evalAt(bs, t + h, 3);
            auto dn = agtest::evalAt(bs, t - h, 3);
            for (int k = 1; k <= 3; ++k)
                for (int i = 0; i < 2; ++i) {
                    SCOPED_TRACE(testing::Message() << "t " << t << " k " << k);
                    double fd = (up[k - 1][i] - dn[k - 1][i]) / (2 * h);
                    EXPECT_NEAR(at[k][i], fd, 1e-5 * (1 + std::fabs(fd)));
                }
        }
        // At the double and triple knots: each side is the limit of its span.
        for (double knot : {1.0, 2.0}) {
            for (int side : {-1, 1}) {
                auto at = agtest::evalAt(bs, knot, 3, side);
                auto near = agtest::evalAt(bs, knot + side * 1e-9, 3, side);
                for (int k = 0; k <= 3; ++k)
                    for (int i = 0; i < 2; ++i) {
                        SCOPED_TRACE(testing::Message()
                                     << "knot " << knot << " side " << side << " k " << k);
                        EXPECT_NEAR(at[k][i], near[k][i], 1e-4 * (1 + std::fabs(at[k][i])));
                    }
            }
        }
        ag_free(&bs);
    }
}

TEST_F(EvalFixture, SideResultsAtADoubleKnot) {
    AG_SPLINE* bs = knottyCubic(false);
    double P[2], D1[2], D2[2];
    double* two[3] = {P, D1, D2};
    double* one[2] = {P, D1};
    for (int side : {-1, 1}) {
        SCOPED_TRACE(side);
        EXPECT_EQ(ag_eval(1.0, bs, side, 2, two), 1);
        EXPECT_EQ(ag_eval(1.0, bs, side, 1, one), 0);
        EXPECT_EQ(ag_eval(2.0, bs, side, 1, one), 1); // triple knot: only C0
    }
    EXPECT_EQ(ag_eval(0.5, bs, 1, 2, two), 0);
    ag_free(&bs);
}

TEST_F(EvalFixture, KernelMatchesBasisFunctionSums) {
    AG_SPLINE* bs = knottyCubic(false);
    const int m = bs->m;
    std::vector<double> store(static_cast<size_t>(bs->n + 2 * m + 2));
    double* arr = store.data() + (m - 1);
    ag_spline_knot_array(bs, arr);
    std::vector<double*> cps;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next)
        cps.push_back(nd->Pw);
    for (double t : {0.25, 0.9, 1.5, 2.75}) {
        // The span's left knot: the last array index with knot <= t.
        int s = 0;
        while (s + 1 < bs->n && arr[s + 1] <= t)
            ++s;
        auto at = agtest::evalAt(bs, t, 3);
        for (int d = 0; d <= 3; ++d) {
            double N[4];
            ag_basis_derivs(arr + s, m, t, N, d);
            double sum0 = 0, sum1 = 0, basisSum = 0;
            for (int j = 0; j <= m; ++j) {
                sum0 += N[j] * cps[static_cast<size_t>(s + j)][0];
                sum1 += N[j] * cps[static_cast<size_t>(s + j)][1];
                basisSum += N[j];
            }
            SCOPED_TRACE(testing::Message() << "t " << t << " d " << d);
            EXPECT_NEAR(sum0, at[d][0], 1e-11 * (1 + std::fabs(sum0)));
            EXPECT_NEAR(sum1, at[d][1], 1e-11 * (1 + std::fabs(sum1)));
            if (d == 0) {
                EXPECT_NEAR(basisSum, 1.0, 1e-15);
            }
        }
    }
    double N[3];
    ag_basis_derivs(arr, 2, 0.5, N, 3);
    EXPECT_EQ(N[0], 0);
    EXPECT_EQ(N[2], 0);
    ag_free(&bs);
}

TEST_F(EvalFixture, ZeroLengthSpanWritesNothing) {
    AG_SPLINE* bs = knottyCubic(false);
    // The node of the zero-length span at the double knot 1.
    AG_CNODE* nd = bs->node0;
    while (!(nd->next->t == nd->t))
        nd = nd->next;
    bs->node = nd;
    double P[2] = {-7, -7}, D1[2] = {-7, -7};
    EXPECT_EQ(ag_spline_eval_deriv(1.0, bs, P, D1), -1);
    EXPECT_EQ(P[0], -7);
    EXPECT_EQ(D1[1], -7);
    ag_free(&bs);
}

TEST_F(EvalFixture, HigherOrdersAndRationalZeroWeight) {
    AG_SPLINE* bs = agtest::spline(3, 1, {}, {0, 0, 1, 2, 2, -1, 3, 0}, 2);
    double out[6][2];
    double* ptrs[6] = {out[0], out[1], out[2], out[3], out[4], out[5]};
    for (auto& o : out)
        o[0] = o[1] = 9;
    EXPECT_EQ(ag_spline_eval(0.5, 5, bs, ptrs), 0);
    EXPECT_EQ(out[4][0], 0);
    EXPECT_EQ(out[5][1], 0);
    ag_free(&bs);
    // A rational quadratic whose weights cancel at the middle.
    AG_SPLINE* r = agtest::spline(2, 1, {}, {0, 0, 1, 1, 1, -1, 2, 0, 1}, 2, true);
    ag_spline_to_homogeneous(r);
    r->node0->next->Pw[2] = -1;
    double P[2];
    EXPECT_EQ(ag_spline_eval_point(0.5, r, P), -1);
    ag_free(&r);
    // Rational derivatives above the degree come from the quotient rule.
    AG_SPLINE* q = evalQuarterCircle(1);
    EXPECT_EQ(ag_spline_eval(0.5, 5, q, ptrs), 0);
    EXPECT_NE(out[4][0], 0);
    ag_free(&q);
}

TEST_F(EvalFixture, ThreeDimensionalCubicNeedsNoAllocation) {
    AG_SPLINE* bs = agtest::spline(
        3, 4, {}, {0, 0, 0, 1, 2, 0, 2, 0, 1, 3, 1, 1, 4, 2, 0, 5, 0, 0, 6, 1, 2}, 3);
    ASSERT_NE(bs, nullptr);
    double P[3], D1[3], D2[3];
    agtest::CountingAlloc alloc;
    for (double t : agtest::params(0, 4, 50)) {
        bs->node = bs->node0;
        ag_eval_deriv2(t, bs, P, D1, D2);
        AG_OUT_NODE e0, e1, e2;
        ag_out_list3_init(&e0, &e1, &e2, P, D1, D2);
        ag_spline_eval_list(t, 2, bs, &e0);
    }
    EXPECT_EQ(alloc.allocations(), 0);
    // A large derivative request takes its storage from the work blocks.
    double big[200][3];
    double* ptrs[200];
    for (int i = 0; i < 200; ++i)
        ptrs[i] = big[i];
    EXPECT_EQ(ag_spline_eval(1.5, 199, bs, ptrs), 0);
    EXPECT_EQ(big[150][0], 0);
    EXPECT_EQ(alloc.live(), 0);
    ag_free(&bs);
}

TEST_F(EvalFixture, HomogeneousAndBezier01Variants) {
    AG_SPLINE* q = evalQuarterCircle(-1);
    double H[3];
    AG_OUT_NODE e{nullptr, nullptr, H};
    q->node = q->node0;
    EXPECT_EQ(ag_spline_eval_homogeneous(0.5, 0, q, &e), 0);
    EXPECT_NEAR(H[2], (1 + std::sqrt(2.0) / 2) / 2, 1e-15);
    EXPECT_EQ(q->rat, -1);
    EXPECT_EQ(q->dim, 2);
    ag_free(&q);

    AG_SPLINE* b = agtest::spline(2, 1, {5, 5, 7, 7}, {0, 0, 1, 2, 2, 0}, 2);
    b->ctype = AG_CTYPE_BEZIER01;
    double P[2];
    AG_OUT_NODE f{nullptr, nullptr, P};
    EXPECT_EQ(ag_spline_eval_bezier01(0.5, 0, b, &f), 1);
    EXPECT_DOUBLE_EQ(P[0], 1);
    EXPECT_EQ(*b->node0->t, 5);
    EXPECT_EQ(ag_spline_eval_bezier01(1.5, 0, b, &f), 0);
    EXPECT_EQ(ag_spline_eval_bezier01(0.5, 0, nullptr, &f), -2);
    ag_free(&b);
}

TEST_F(EvalFixture, EndPointsOfClampedAndUnclampedSplines) {
    AG_SPLINE* q = evalQuarterCircle(-1);
    AG_CNODE* last = q->noden;
    last->Pw[0] *= 2;
    last->Pw[1] *= 2;
    last->Pw[2] = 2; // the same point (0, 1) with weight 2
    double P[2];
    EXPECT_EQ(ag_spline_end_point(q, 1, P), 0);
    EXPECT_DOUBLE_EQ(P[0], 0);
    EXPECT_DOUBLE_EQ(P[1], 1);
    ag_free(&q);
    // Unclamped start: evaluated at the first domain knot.
    AG_SPLINE* u = agtest::spline(2, 2, {0, 1, 2, 3, 4}, {0, 0, 2, 0, 2, 2, 0, 2}, 2);
    EXPECT_EQ(ag_spline_end_point(u, 0, P), 0);
    EXPECT_DOUBLE_EQ(P[0], 1);
    EXPECT_DOUBLE_EQ(P[1], 0);
    ag_free(&u);
}

TEST_F(EvalFixture, DerivativesOfSmallDegreesMatchTheGeneralKernelBitForBit) {
    // ag_spline_eval takes a short path for low degrees and few coordinates;
    // ag_spline_eval_list always runs the general kernel. Both must give the
    // same bits and the same status for every form of spline, in both
    // halves of a span and at its knots.
    agtest::Random rnd(181);
    for (const SplineForm& c : everySplineForm()) {
        SCOPED_TRACE(testing::Message()
                     << "degree " << c.m << " dim " << c.dim << " rat " << c.rat);
        const int n = 4;
        double t0 = 0, t1 = 0;
        AG_SPLINE* bs = randomSplineOfForm(c, n, rnd, &t0, &t1);
        ASSERT_NE(bs, nullptr);
        for (double t : agtest::params(t0, t1, 4 * n + 1)) {
            for (int nd = 1; nd <= std::min(c.m, 3); ++nd) {
                double fast[4][4], general[4][4];
                double* fastOut[4] = {fast[0], fast[1], fast[2], fast[3]};
                AG_OUT_NODE list[4];
                for (int k = 0; k < 4; ++k)
                    list[k] = {k < 3 ? &list[k + 1] : nullptr, nullptr, general[k]};
                ag_spline_locate_span(t, bs);
                const int fastStatus = ag_spline_eval(t, nd, bs, fastOut);
                ag_spline_locate_span(t, bs);
                const int generalStatus = ag_spline_eval_list(t, nd, bs, list);
                ASSERT_EQ(fastStatus, generalStatus) << "t " << t << " nd " << nd;
                ASSERT_EQ(fastStatus, 0);
                for (int k = 0; k <= nd; ++k)
                    ASSERT_EQ(std::memcmp(fast[k], general[k], sizeof(double) * c.dim), 0)
                        << "t " << t << " nd " << nd << " order " << k;
            }
        }
        ag_free(&bs);
    }
}

TEST_F(EvalFixture, AGatheredSpanEvaluatesAsTheSplineDoes) {
    // A search inside one span gathers it once and evaluates it many times:
    // the point alone and the point with its first derivative must be the
    // bits and the status of the spline's own evaluation on that span, for
    // every form of spline the gathering takes, in both halves of a span
    // and at its knots.
    agtest::Random rnd(1810);
    int gathered = 0;
    for (const SplineForm& c : everySplineForm()) {
        SCOPED_TRACE(testing::Message()
                     << "degree " << c.m << " dim " << c.dim << " rat " << c.rat);
        const int n = 4;
        double t0 = 0, t1 = 0;
        AG_SPLINE* bs = randomSplineOfForm(c, n, rnd, &t0, &t1);
        ASSERT_NE(bs, nullptr);
        for (double t : agtest::params(t0, t1, 8 * n + 1)) {
            ag_spline_locate_span(t, bs);
            agPrivate::SplineSpan span;
            if (!agPrivate::splineSpanGather(bs, 1, &span))
                continue;
            ++gathered;
            AG_CNODE* at = bs->node;
            // The span's own parameters and one beyond each end.
            const double a = *at->t, b = *at->next->t;
            for (double u : {t, a, b, 0.5 * (a + b), a - 0.25, b + 0.25}) {
                double P[4], D[4], Q[4], E[4];
                double* spanOut[2] = {Q, E};
                bs->node = at;
                const int pointStatus = ag_spline_eval_point(u, bs, P);
                ASSERT_EQ(agPrivate::splineSpanEvalPoint(span, u, Q), pointStatus) << "u " << u;
                ASSERT_EQ(std::memcmp(P, Q, sizeof(double) * c.dim), 0) << "point at " << u;
                bs->node = at;
                const int derivStatus = ag_spline_eval_deriv(u, bs, P, D);
                ASSERT_EQ(agPrivate::splineSpanEval(span, u, spanOut), derivStatus) << "u " << u;
                ASSERT_EQ(std::memcmp(P, Q, sizeof(double) * c.dim), 0) << "point at " << u;
                ASSERT_EQ(std::memcmp(D, E, sizeof(double) * c.dim), 0) << "derivative at " << u;
            }
        }
        ag_free(&bs);
    }
    EXPECT_GT(gathered, 0);
}
