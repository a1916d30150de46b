/*
 * Checks agCompactSpline, which keeps knots and control values in indexed arrays, against the
 * kernel's linked node list. Most tests build an AG_SPLINE, convert it, and compare knots, points
 * and derivatives with the kernel's own results; makeSpline leads back to a node list. Evaluators
 * are borrowed from a pool and have to be released, and that pool works only while lock hooks are
 * installed. Splines returned by makeSpline belong to the test and are freed with ag_free.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using ktAG::agCompactSpline;
using ktAG::agCompactSplineEval;
using ktAG::agCompactSurfaceEval;

namespace {

struct CompactFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

// Builds a cubic on [0, n] with triple end knots, n + 4 - 1 control points and inner knots moved
// by at most 0.3. Neighbouring knots therefore stay at least 0.4 apart and in order. Weights
// between 0.5 and 2 keep the denominator away from zero.
AG_SPLINE* compactRandomCubic(agtest::Random& r, int n, int dim, bool rational) {
    std::vector<double> knots = {0, 0};
    for (int i = 0; i <= n; ++i)
        knots.push_back(i + (i > 0 && i < n ? r.next(-0.3, 0.3) : 0.0));
    knots.push_back(n);
    knots.push_back(n);
    std::vector<double> pts;
    for (int i = 0; i < n + 3; ++i) {
        for (int c = 0; c < dim; ++c)
            pts.push_back(r.next(-2, 2));
        if (rational)
            pts.push_back(r.next(0.5, 2));
    }
    return agtest::spline(3, n, knots, pts, dim, rational);
}

std::vector<double> compactKnotsOf(const AG_SPLINE* bs) {
    std::vector<double> out;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        out.push_back(*nd->t);
    return out;
}

// Marks with 1 each node that uses the same knot record as the one before. Equal values are not
// enough for the kernel's list, so the round trip has to restore the sharing too.
std::vector<int> sharing(const AG_SPLINE* bs) {
    std::vector<int> out;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        out.push_back(nd->prev != nullptr && nd->prev->t == nd->t ? 1 : 0);
    return out;
}

} // namespace

TEST_F(CompactFixture, RoundTrips) {
    agtest::Random r(1);
    AG_SPLINE* bs = compactRandomCubic(r, 5, 3, false);
    agCompactSpline cs(bs);
    EXPECT_EQ(cs.span, 5);
    EXPECT_EQ(cs.degree, 3);
    // 12 is 5 + 2 * 3 + 1, two more than the ten knots the spline was built from.
    EXPECT_EQ(cs.knotCount(), 12);
    EXPECT_TRUE(cs.isClamped());
    EXPECT_TRUE(cs.hasRepeatedKnot());
    EXPECT_EQ(cs.countSpans(), 5);
    double a = 0, b = 0;
    EXPECT_EQ(cs.getDomain(&a, &b), 5);
    EXPECT_EQ(b, 5.0);
    AG_SPLINE* back = cs.makeSpline();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(compactKnotsOf(back), compactKnotsOf(bs));
    EXPECT_EQ(sharing(back), sharing(bs));
    for (AG_CNODE *p = bs->node0, *q = back->node0; p != nullptr; p = p->next, q = q->next)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(p->Pw[c], q->Pw[c]);
    ag_free(&back);

    // Homogeneous rational data become a four-dimensional curve.
    AG_SPLINE* hom = compactRandomCubic(r, 3, 3, true);
    ag_spline_to_homogeneous(hom);
    ASSERT_EQ(hom->rat, AG_RAT_HOMOGENEOUS);
    agCompactSpline ch(hom);
    EXPECT_EQ(ch.dim, 4);
    // The weight has become an ordinary fourth coordinate, so the curve no longer counts as
    // rational.
    EXPECT_FALSE(ch.inputRat);
    AG_SPLINE* four = ch.makeSpline();
    EXPECT_EQ(four->dim, 4);
    EXPECT_EQ(four->rat, 0);
    ag_free(&four);
    ag_free(&hom);

    // Copies and empty splines.
    agCompactSpline copy(cs);
    EXPECT_EQ(copy.knot(2), cs.knot(2));
    agCompactSpline empty;
    EXPECT_EQ(empty.makeSpline(), nullptr);
    // The sevens show that evaluating an empty spline leaves the output alone.
    double P[3] = {7, 7, 7};
    empty.evaluatePoint(0.5, P);
    EXPECT_EQ(P[0], 7.0);
    EXPECT_TRUE(empty.isCoordinateConstant(0, 1));
    EXPECT_EQ(empty.coordinateMonotonicity(0), 2);
    ag_free(&bs);
}

TEST_F(CompactFixture, FindSpanSidesDoubleKnotsAndWraps) {
    const double K[] = {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3};
    // Index 0 is the start of the domain and the repeated start knots have negative indices. The
    // spans are [0, 1], [1, 2], the empty [2, 2] and [2, 3].
    const double* knots = K + 3;
    // findSpan may change t when it wraps, so t is a variable and is set again before each call.
    // The second argument picks the side at a knot: 1 the right, 0 the left.
    double t = 1;
    EXPECT_EQ(agCompactSpline::findSpan(t, 1, 4, 0, 0, 3, knots, 0), 1);
    t = 1;
    EXPECT_EQ(agCompactSpline::findSpan(t, 0, 4, 0, 0, 3, knots, 3), 0);
    t = 2; // double knot: the empty span is skipped on both sides
    // From the right t = 2 belongs to span 3, from the left to span 1; span 2 has no length to
    // evaluate on.
    EXPECT_EQ(agCompactSpline::findSpan(t, 1, 4, 0, 0, 3, knots, 0), 3);
    t = 2;
    EXPECT_EQ(agCompactSpline::findSpan(t, 0, 4, 0, 0, 3, knots, 0), 1);
    // Closed: t = a from the left wraps to b, t = b from the right to a.
    t = 0;
    EXPECT_EQ(agCompactSpline::findSpan(t, 0, 4, 1, 0, 3, knots, 2), 3);
    EXPECT_EQ(t, 3.0);
    t = 3;
    EXPECT_EQ(agCompactSpline::findSpan(t, 1, 4, 1, 0, 3, knots, 0), 0);
    EXPECT_EQ(t, 0.0);
    // Two periods of 3 are removed, 7.5 - 6 = 1.5, which lies in span 1.
    t = 7.5;
    EXPECT_EQ(agCompactSpline::findSpan(t, 1, 4, 1, 0, 3, knots, 0), 1);
    EXPECT_EQ(t, 1.5);
}

TEST_F(CompactFixture, EvaluationEqualsTheKernel) {
    agtest::Random r(3);
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational);
        AG_SPLINE* bs = compactRandomCubic(r, 6, 3, rational);
        agCompactSpline cs(bs);
        agCompactSplineEval* own = ktAG::acquireSplineEvalForSpline(bs);
        for (double t : agtest::params(0, 6, 1000)) {
            double P[4][3], Q[4][3], R[4][3];
            double* out[4] = {P[0], P[1], P[2], P[3]};
            double* ref[4] = {Q[0], Q[1], Q[2], Q[3]};
            double* with[4] = {R[0], R[1], R[2], R[3]};
            cs.evaluate(t, 1, out, 3);
            cs.evaluateWith(own, t, 1, with, 3);
            // Selects the span on the right, matching the side 1 passed to evaluate, so that at a
            // knot both sides of the comparison use the same polynomial piece.
            ag_spline_locate_span_right(t, bs);
            ag_spline_eval(t, 3, bs, ref);
            for (int k = 0; k <= 3; ++k)
                for (int c = 0; c < 3; ++c) {
                    // The allowance grows tenfold with each derivative order and with the size of
                    // the value: order 3 at a value of 1 gives 2e-8.
                    const double tol = 1e-11 * std::pow(10.0, k) * (1 + std::fabs(Q[k][c]));
                    EXPECT_NEAR(P[k][c], Q[k][c], tol) << t << " order " << k;
                    // A borrowed evaluator that is kept from one parameter to the next must give
                    // the same bits as a plain call.
                    EXPECT_EQ(P[k][c], R[k][c]);
                }
        }
        // Orders above the degree are zero vectors.
        double D[5][3];
        double* o5[5] = {D[0], D[1], D[2], D[3], D[4]};
        // This holds in the rational pass as well, where the true fourth derivative need not be
        // zero; the evaluator defines it so.
        cs.evaluate(2.5, 1, o5, 4);
        EXPECT_EQ(D[4][0], 0.0);
        EXPECT_EQ(D[4][2], 0.0);
        ktAG::releaseSplineEval(own);
        ag_free(&bs);
    }
}

TEST_F(CompactFixture, ForwardAndMirroredLoadsAgree) {
    AG_SPLINE* bs =
        agtest::spline(3, 3, {0, 0, 0, 1, 2, 3, 3, 3}, {0, 0, 1, 2, 2, -1, 3, 1, 4, 0, 5, 2}, 2);
    agCompactSpline cs(bs);
    agCompactSplineEval* e = ktAG::acquireSplineEval(3, 2, 2);
    // The middle of the span [1, 2] is 1.5. Up to and including it the span is loaded forward,
    // beyond it mirrored, so the four parameters below use both directions with one evaluator.
    const double mid = (cs.knot(1) + cs.knot(2)) / 2;
    cs.loadSpan(mid, 1, e);
    EXPECT_TRUE(e->forward);
    cs.loadSpan(mid + 0.01, 1, e);
    EXPECT_FALSE(e->forward);
    for (double t : {mid - 0.01, mid, mid + 0.01, mid + 0.2}) {
        double P[2], D1[2], D2[2], Q[2], E1[2], E2[2];
        cs.evaluateSecondWith(e, t, P, D1, D2);
        ag_eval_deriv2(t, bs, Q, E1, E2);
        EXPECT_NEAR(P[0], Q[0], 1e-12);
        EXPECT_NEAR(D1[1], E1[1], 1e-11);
        EXPECT_NEAR(D2[0], E2[0], 1e-10);
    }
    ktAG::releaseSplineEval(e);
    ag_free(&bs);
}

TEST_F(CompactFixture, KnotCleanUpWeightsAndDump) {
    // An empty first span: the second knot moves forward.
    agCompactSpline cs(3, 2, 0, 1, false);
    const double K[] = {0, 0, 0, 0, 1, 2, 2};
    // A cubic with 2 spans has its knots at -2 to 4. Here knots 0 and 1 are both 0, which makes
    // the first span empty.
    for (int i = -2; i <= 4; ++i)
        cs.knots[i] = K[i + 2];
    for (int j = 0; j < 5; ++j)
        cs.cv(j)[0] = j;
    AG_SPLINE* bs = cs.makeSpline();
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(*bs->node0->t, 0.0);
    EXPECT_EQ(*bs->node0->next->t, 2e-10);
    // The moved knot needs a record of its own; if it still shared the first one, both would have
    // changed.
    EXPECT_NE(bs->node0->t, bs->node0->next->t);
    ag_free(&bs);

    // Equal weights do not matter.
    agtest::Random r(7);
    AG_SPLINE* w = compactRandomCubic(r, 2, 2, true);
    // In 2-D the weight is at index 2. A common factor of 2 cancels between numerator and
    // denominator, so the curve is the same without weights.
    for (AG_CNODE* nd = w->node0; nd != nullptr; nd = nd->next)
        nd->Pw[2] = 2.0;
    agCompactSpline cw(w);
    EXPECT_TRUE(cw.reallyRat);
    // Conversion alone leaves reallyRat set; this call compares the weights and clears it.
    // dropWeights then removes the stored column, taking dimh from 3 to 2.
    cw.testWeights(1e-12);
    EXPECT_FALSE(cw.reallyRat);
    cw.dropWeights();
    EXPECT_FALSE(cw.inputRat);
    EXPECT_EQ(cw.dimh, 2);
    double P[2], Q[2];
    cw.evaluatePoint(0.7, P);
    ag_eval_point(0.7, w, Q);
    EXPECT_NEAR(P[0], Q[0], 1e-14);
    EXPECT_NEAR(P[1], Q[1], 1e-14);
    ag_free(&w);

    std::vector<std::string> lines;
    agCompactSpline small(1, 1, 0, 1, false);
    small.knots[-1] = small.knots[0] = 0;
    small.knots[1] = small.knots[2] = 1;
    small.cv(0)[0] = 0.5;
    small.cv(1)[0] = 1.5;
    small.dump([](const char* line,
                  void* data) { static_cast<std::vector<std::string>*>(data)->push_back(line); },
               &lines);
    const std::vector<std::string> expected = {"--------------------",
                                               "agCompactSpline: degree: 1",
                                               "                 span: 1",
                                               "                 form: 0",
                                               "                 dim dimh: 1 1",
                                               "                  input rat: 0 really rat: 0",
                                               "knots: ",
                                               "       : 0.000000",
                                               "       : 0.000000",
                                               "       : 1.000000",
                                               "       : 1.000000",
                                               "CVs:",
                                               "  cv: 0.500000 ",
                                               "  cv: 1.500000 "};
    EXPECT_EQ(lines, expected);
    // The control values rise from 0.5 to 1.5, hence 1, and their spread of 1 is larger than the
    // tolerance 0.5.
    EXPECT_EQ(small.coordinateMonotonicity(0), 1);
    EXPECT_FALSE(small.isCoordinateConstant(0, 0.5));
}

// Applies the edits one after another to the same spline. bs stays untouched, so Q, taken from it
// at 2.2, remains the reference for trimming, raising the degree and reversing.
TEST_F(CompactFixture, EditsThroughTheNodeList) {
    agtest::Random r(9);
    AG_SPLINE* bs = compactRandomCubic(r, 4, 2, false);
    agCompactSpline cs(bs);
    bool changed = false;
    EXPECT_TRUE(cs.trimToDomain(1.0, 3.0, changed));
    EXPECT_TRUE(changed);
    double a, b;
    cs.getDomain(&a, &b);
    EXPECT_NEAR(a, 1.0, 1e-12);
    EXPECT_NEAR(b, 3.0, 1e-12);
    double P[2], Q[2];
    cs.evaluatePoint(2.2, P);
    ag_eval_point(2.2, bs, Q);
    EXPECT_NEAR(P[0], Q[0], 1e-12);
    // [5, 6] does not meet the domain [1, 3]. The call is refused, and the evaluations that follow
    // rely on the spline being as it was.
    EXPECT_FALSE(cs.trimToDomain(5, 6, changed));
    cs.raiseDegree(5);
    EXPECT_EQ(cs.degree, 5);
    cs.evaluatePoint(2.2, P);
    EXPECT_NEAR(P[1], Q[1], 1e-12);
    cs.reverse();
    cs.evaluatePoint(1.8, P); // domain kept: 1 + 3 - 2.2
    EXPECT_NEAR(P[0], Q[0], 1e-12);
    cs.reparametrize(0, 1);
    cs.getDomain(&a, &b);
    EXPECT_EQ(b, 1.0);
    ktLinear::Matrix3d m(1.0);
    cs.transform(m);
    double lo[2], hi[2];
    cs.getBox(lo, hi);
    EXPECT_LE(lo[0], hi[0]);
    ag_free(&bs);
}

TEST_F(CompactFixture, EvaluatorBuffersAndPools) {
    agCompactSplineEval* e = ktAG::acquireSplineEval(3, 3, 3);
    // Room for degree + 1 rows. The released evaluator comes back for degree 2 with its buffer and
    // its capacity of 4, as the smaller degree fits.
    EXPECT_EQ(e->capacity, 4);
    double* buffer = e->buffer;
    ktAG::releaseSplineEval(e);
    agCompactSplineEval* f = ktAG::acquireSplineEval(2, 3, 3);
    EXPECT_EQ(f, e);
    EXPECT_EQ(f->buffer, buffer);
    EXPECT_EQ(f->capacity, 4);
    // Changing the last size from 3 to 4 forces a new layout, and the capacity becomes 2 + 1 = 3.
    f->setup(2, 3, 4);
    EXPECT_EQ(f->capacity, 3);
    ktAG::releaseSplineEval(f);

    // Without a lock hook released evaluators are deleted.
    ag_set_lock_hooks(nullptr, nullptr);
    const int32_t before = ktAG::splineEvalPool.size;
    agCompactSplineEval* g = ktAG::acquireSplineEval(3, 2, 2);
    ktAG::releaseSplineEval(g);
    EXPECT_EQ(ktAG::splineEvalPool.size, before);
    // Puts hooks back so that releasing returns evaluators to the pool again, here and in later
    // tests.
    ag_set_lock_hooks(ag_lock_noop, ag_lock_noop);

    // A bilinear patch: Suu and Svv vanish, Suv from the four points.
    agCompactSurfaceEval* s = ktAG::acquireSurfaceEval(1, 1, 3, 3);
    ASSERT_NE(s, nullptr);
    const double ua = 1, ub = 3, va = -1, vb = 0.5;
    // Degree 1 in each direction needs knots -1 to 2, with the ends doubled.
    s->uKnots[-1] = s->uKnots[0] = ua;
    s->uKnots[1] = s->uKnots[2] = ub;
    s->vKnots[-1] = s->vKnots[0] = va;
    s->vKnots[1] = s->vKnots[2] = vb;
    const double P[2][2][3] = {{{0, 0, 0}, {0, 1, 1}}, {{2, 0, 3}, {2.5, 1.5, -1}}};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            std::copy(P[a][b], P[a][b] + 3, s->element(a, b));
    s->u = 1.7;
    s->v = 0.1;
    double out[6][3];
    double* o[6] = {out[0], out[1], out[2], out[3], out[4], out[5]};
    // Second derivatives are at 3, 4 and 5, in the order uu, uv, vv.
    s->compute(2, o);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(out[3][c], 0.0);
        EXPECT_EQ(out[5][c], 0.0);
        // For the first coordinate this is (2.5 - 2 - 0 + 0) / (2 * 1.5), about 0.167. It is
        // constant over the patch, so the chosen u and v do not matter.
        EXPECT_NEAR(out[4][c],
                    (P[1][1][c] - P[1][0][c] - P[0][1][c] + P[0][0][c]) / ((ub - ua) * (vb - va)),
                    1e-14);
    }
    ktAG::releaseSurfaceEval(s);
    EXPECT_EQ(ktAG::acquireSurfaceEval(1, 1, 2, 2), nullptr);
    EXPECT_EQ(ktAG::acquireSurfaceEval(1, 1, 4, 5), nullptr);
}

TEST_F(CompactFixture, ZeroWeightKeepsHomogeneousValues) {
    // Weights 1 and -1: the weight vanishes at t = 0.5.
    agCompactSpline cs(1, 1, 0, 2, true);
    cs.knots[-1] = cs.knots[0] = 0;
    cs.knots[1] = cs.knots[2] = 1;
    // Coordinates are stored without their weight: the second point contributes 2 * -1 = -2 to the
    // weighted sum.
    const double cv0[3] = {2, 4, 1}, cv1[3] = {2, 4, -1};
    std::copy(cv0, cv0 + 3, cs.cv(0));
    std::copy(cv1, cv1 + 3, cs.cv(1));
    double P[2], D[2];
    // With a weight of zero no quotient exists, so the weighted sums come back: 0 for the point
    // and -2 - 2 = -4 for the derivative.
    cs.evaluateFirst(0.5, P, D);
    EXPECT_EQ(P[0], 0.0); // (1 - t) 2 - t 2 at t = 0.5, undivided
    EXPECT_EQ(D[0], -4.0);
    // Zeros of a spline whose weight changes sign are still found or refused cleanly.
    AG_SPLINE* bs = cs.makeSpline();
    ASSERT_NE(bs, nullptr);
    AG_ZERO* z = ag_spline_zeros(bs, 1e-9);
    ag_zero_list_free(&z);
    ag_free(&bs);
}
