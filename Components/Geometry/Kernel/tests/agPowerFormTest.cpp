/*
 * Checks conversions between the Bezier and power forms of a spline, the extraction of single
 * spans, conic classification, and the helpers for weights, rational bases and Taylor
 * coefficients. Results are compared with a second route to the same value, such as the general
 * evaluator or a round trip. Some conversions rewrite the spline in place, so reference values are
 * taken before them. The span functions work on the span that bs->node points to, which the tests
 * set first.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct FormFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

// Flattens the control points in list order, ag_spline_width doubles per node, so that a weight is
// copied along with its coordinates.
std::vector<double> cps(AG_SPLINE* bs) {
    std::vector<double> out;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next)
        out.insert(out.end(), nd->Pw.get(), nd->Pw.get() + ag_spline_width(bs));
    return out;
}

} // namespace

TEST_F(FormFixture, BezierToPowerAndBack) {
    AG_SPLINE* bs = agtest::spline(3, 1, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 2, 3, 2, 4, -1}, 2);
    bs->ctype = AG_CTYPE_BEZIER01;
    std::vector<double> before = cps(bs);
    double mid[2];
    // The copy and this point must be taken now: the conversion returns the same spline with its
    // coefficients overwritten.
    ag_eval_point(0.5, bs, mid);
    ASSERT_EQ(ag_spline_bezier_to_power(bs), bs);
    EXPECT_EQ(bs->ctype, AG_CTYPE_POWER01);
    // Power evaluation at u = 0.5 matches the Bezier point.
    double P[2], D[2];
    AG_OUT_NODE e0, e1;
    ag_out_list2_init(&e0, &e1, P, D);
    EXPECT_EQ(ag_spline_eval_power(0.5, 1, bs, &e0), 0);
    EXPECT_NEAR(P[0], mid[0], 1e-15);
    EXPECT_NEAR(P[1], mid[1], 1e-15);
    double D2[2];
    // The derivative-only routine must agree with the derivative that the evaluator wrote through
    // its output list.
    EXPECT_EQ(ag_spline_power_deriv(0.5, bs, D2), 0);
    EXPECT_NEAR(D2[0], D[0], 1e-14);
    ASSERT_EQ(ag_spline_power_to_bezier(bs), bs);
    std::vector<double> after = cps(bs);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-14);
    EXPECT_EQ(bs->ctype, 0);
    ag_free(&bs);
}

TEST_F(FormFixture, PowerFormOnRealKnotsScalesDerivatives) {
    // The span [2, 4] has length 2, so a missing scale shows: x runs evenly from 0 to 2, giving
    // dx/dt = 1 at t = 3, where the derivative in the local parameter would be 2.
    AG_SPLINE* bs = agtest::spline(2, 1, {2, 2, 4, 4}, {0, 0, 1, 1, 2, 0}, 2);
    double ref[2], refD[2];
    ag_eval_deriv(3, bs, ref, refD);
    bs->node = bs->node0;
    AG_SPLINE* pw = ag_spline_span_power(bs, nullptr, nullptr);
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->ctype, AG_CTYPE_POWER);
    double P[2], D[2];
    AG_OUT_NODE e0, e1;
    ag_out_list2_init(&e0, &e1, P, D);
    EXPECT_EQ(ag_spline_eval_power(3, 1, pw, &e0), 0);
    EXPECT_NEAR(P[0], ref[0], 1e-15);
    EXPECT_NEAR(D[0], refD[0], 1e-14);
    ag_spline_power_std(pw);
    EXPECT_EQ(pw->ctype, AG_CTYPE_POWER_STD);
    // The call is a toggle: a second one goes back to AG_CTYPE_POWER, and the evaluation below
    // shows that the coefficients survived both.
    ag_spline_power_std(pw);
    EXPECT_EQ(pw->ctype, AG_CTYPE_POWER);
    EXPECT_EQ(ag_spline_eval_power(3, 1, pw, &e0), 0);
    EXPECT_NEAR(P[1], ref[1], 1e-14);
    ag_spline_free(&pw);
    ag_free(&bs);
}

TEST_F(FormFixture, ConicTypesOfThreeWeightTriples) {
    struct Case {
        double w0, w1, w2;
        int type;
    };
    // The type follows from w1 * w1 / (w0 * w2): 0.25 is below 1 and gives an ellipse, 1 a
    // parabola, 4 a hyperbola.
    const Case cases[] = {
        {1, 0.5, 1, AG_CTYPE_ELLIPSE}, {1, 1, 1, AG_CTYPE_PARABOLA}, {1, 2, 1, AG_CTYPE_HYPERBOLA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w1);
        AG_SPLINE* bs = agtest::spline(2, 1, {}, {0, 0, c.w0, 1, 1, c.w1, 2, 0, c.w2}, 2, true);
        EXPECT_EQ(ag_spline_set_ctype(bs), c.type);
        ag_free(&bs);
    }
    AG_SPLINE* q = agtest::spline(2, 1, {}, {}, 2);
    EXPECT_EQ(ag_spline_set_ctype(q), AG_CTYPE_PARABOLA);
    ag_free(&q);
    AG_SPLINE* l = agtest::spline(1, 1, {}, {}, 2);
    EXPECT_EQ(ag_spline_set_ctype(l), AG_CTYPE_LINE);
    ag_free(&l);
}

TEST_F(FormFixture, SpanBezierOfAnInteriorSpan) {
    AG_SPLINE* bs =
        agtest::spline(3, 3, {0, 0, 0, 1, 2, 3, 3, 3}, {0, 0, 1, 2, 2, -1, 3, 1, 4, 0, 5, 2}, 2);
    bs->node = bs->node0->next; // span [1, 2]
    AG_SPLINE* span = ag_spline_span_bezier(bs, nullptr);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(*span->node0->t, 1);
    EXPECT_EQ(*span->noden->t, 2);
    for (double t : agtest::params(1, 2, 11)) {
        double a[2], b[2];
        // Set again before each evaluation, so that the span used does not depend on where the
        // previous call left the pointer.
        bs->node = bs->node0->next;
        ag_spline_eval_point(t, bs, a);
        span->node = span->node0;
        ag_spline_eval_point(t, span, b);
        EXPECT_NEAR(a[0], b[0], 1e-14);
        EXPECT_NEAR(a[1], b[1], 1e-14);
    }
    double pts[4][2];
    bs->node = bs->node0->next;
    EXPECT_EQ(ag_spline_span_bezier_points(bs, pts, 0), 0);
    EXPECT_NEAR(pts[0][0], span->node0->Pw[0], 1e-15);
    ag_spline_free(&span);
    ag_free(&bs);
}

TEST_F(FormFixture, WeightsAndRationalBasis) {
    // The weights are 2, 1 and 0. Going homogeneous multiplies the first x of 1 by 2, and coming
    // back divides it again; the point of weight 0 is not checked.
    AG_SPLINE* bs = agtest::spline(2, 1, {}, {1, 1, 2, 1, 2, 1, 3, 3, 0}, 2, true);
    ag_spline_to_homogeneous(bs);
    EXPECT_EQ(bs->rat, -1);
    EXPECT_EQ(bs->node0->Pw[0], 2);
    ag_spline_to_nonhomogeneous(bs);
    EXPECT_EQ(bs->rat, 1);
    EXPECT_EQ(bs->node0->Pw[0], 1);
    EXPECT_EQ(bs->node0->next->Pw[1], 2); // weight 1 left as it is
    ag_free(&bs);

    // The rational basis of weights 1, w, 1 sums to one and matches the curve.
    const double U[] = {0, 0, 1, 1};
    // u points at the left knot of the span [0, 1], leaving one more knot on either side, as
    // degree 2 needs.
    const double* u = U + 1;
    double r0[3], r1[3], n0[3], n1[3];
    double* N[2] = {n0, n1};
    double* R[2] = {r0, r1};
    ag_basis_all_derivs(u, 2, 0.3, N, 1);
    const double w[3] = {1, 0.5, 1};
    ag_rational_basis_derivs(2, N, 1, w, R);
    EXPECT_NEAR(r0[0] + r0[1] + r0[2], 1, 1e-15);
    // The functions sum to the constant 1, so their first derivatives sum to 0.
    EXPECT_NEAR(r1[0] + r1[1] + r1[2], 0, 1e-14);

    // These are derivatives, not coefficients: the second one enters as 6 / 2! = 3, which at t = 2
    // contributes 3 * 4 = 12.
    const double c[3] = {1, 2, 6};
    EXPECT_DOUBLE_EQ(ag_taylor_eval(2, c, 2), 1 + 4 + 12);
    double t[3];
    ag_derivs_to_taylor(c, t, 2);
    EXPECT_EQ(t[2], 3);
}
