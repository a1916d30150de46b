/*
 * Checks spline arithmetic by values: a result spline is built from random or hand-made operands,
 * evaluated at many parameters and compared with the same arithmetic done on the operands' own
 * values. The helper randomSpline makes operands over the common domain 0 to 2, and at reads a
 * point or first derivative as a plain vector. A derivative may come back as a ring of several
 * splines, so pieceAt picks the piece to evaluate and freeRing gives them all back.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct ArithFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

// Clamped spline of degree m with n spans. It takes m - 1 zeros, n + 1 breakpoints and m - 1 twos
// as knots, and n + m control points: degree 3 with 5 spans has 10 knots and 8 points. The caller
// frees the result.
AG_SPLINE* randomSpline(agtest::Random& r, int m, int n, int dim, bool rational = false) {
    std::vector<double> knots(static_cast<size_t>(m - 1), 0.0);
    // Interior breakpoints move by at most 0.1 while the ends stay exactly 0 and 2. Neighbours
    // start 2/n apart and can close by 0.2, so the knots are sure to rise only for n below 10.
    for (int i = 0; i <= n; ++i)
        knots.push_back(2.0 * i / n + (i > 0 && i < n ? r.next(-0.1, 0.1) : 0.0));
    for (int i = 0; i < m - 1; ++i)
        knots.push_back(2.0);
    std::vector<double> pts;
    for (int i = 0; i < n + m; ++i) {
        for (int c = 0; c < dim; ++c)
            pts.push_back(r.next(-2, 2));
        if (rational)
            pts.push_back(r.next(0.5, 2));
    }
    return agtest::spline(m, n, knots, pts, dim, rational);
}

// Order 0 gives the point; another order gives the first derivative, whatever its number.
std::vector<double> at(AG_SPLINE* bs, double t, int order = 0) {
    std::vector<double> P(static_cast<size_t>(bs->dim)), D(static_cast<size_t>(bs->dim));
    if (order == 0)
        ag_eval_point(t, bs, P.data());
    else
        ag_eval_deriv(t, bs, P.data(), D.data());
    return order == 0 ? P : D;
}

// The piece of a ring of derivative splines that holds t.
AG_SPLINE* pieceAt(AG_SPLINE* ring, double t) {
    // Takes the first piece whose end is not before t, so the pieces must follow each other in
    // rising order. A t on a joint goes to the earlier piece, and one beyond the last end to the
    // last piece.
    AG_SPLINE* s = ring;
    do {
        if (t <= *s->noden->t)
            return s;
        s = s->next;
    } while (s != ring);
    return ring->prev;
}

void freeRing(AG_SPLINE** ring) {
    while (*ring != nullptr) {
        // The link is read while the piece still exists. A piece linked to itself is the last and
        // gives null, which ends the loop; this counts on ag_free taking a piece out of its ring.
        AG_SPLINE* next = (*ring)->next != *ring ? (*ring)->next : nullptr;
        ag_free(ring);
        *ring = next;
    }
}

} // namespace

TEST_F(ArithFixture, DerivativeMatchesTheEvaluator) {
    agtest::Random r(2);
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational);
        AG_SPLINE* bs = randomSpline(r, 3, 5, 3, rational);
        AG_SPLINE* d = ag_spline_derivative(bs);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->next, d);
        EXPECT_EQ(ag_check(d), 0);
        for (double t : agtest::params(0, 2, 1000)) {
            const auto D = at(bs, t, 1);
            const auto Q = at(d, t);
            const double h = 1e-6;
            // The interval is cut at the ends of the domain, where the quotient becomes one-sided,
            // hence the division by b - a and not by 2h.
            const double a = t - h < 0 ? 0 : t - h, b = t + h > 2 ? 2 : t + h;
            const auto Pa = at(bs, a), Pb = at(bs, b);
            for (int c = 0; c < 3; ++c) {
                // Two separate yardsticks: the evaluator's derivative, held tightly, and a
                // difference quotient of points, which does not use the derivative code. The
                // quotient gets 1e-4 because its small step brings truncation and cancellation
                // errors.
                EXPECT_NEAR(Q[static_cast<size_t>(c)], D[static_cast<size_t>(c)],
                            1e-10 * (1 + std::fabs(D[static_cast<size_t>(c)])))
                    << t;
                EXPECT_NEAR(Q[static_cast<size_t>(c)],
                            (Pb[static_cast<size_t>(c)] - Pa[static_cast<size_t>(c)]) / (b - a),
                            1e-4 * (1 + std::fabs(D[static_cast<size_t>(c)])))
                    << t;
            }
        }
        ag_free(&d);
        ag_free(&bs);
    }
    // A degree-1 one-span spline differentiates to a constant.
    AG_SPLINE* seg = agtest::spline(1, 1, {0, 2}, {1, 1, 5, -3}, 2);
    AG_SPLINE* ds = ag_spline_derivative(seg);
    ASSERT_NE(ds, nullptr);
    // From (1, 1) to (5, -3) over a knot interval of length 2 the slope is 4 / 2 = 2 and -4 / 2 =
    // -2, both exact in binary, hence the plain equality.
    EXPECT_EQ(ds->node0->Pw[0], 2.0);
    EXPECT_EQ(ds->noden->Pw[1], -2.0);
    ag_free(&ds);
    ag_free(&seg);
}

TEST_F(ArithFixture, FullMultiplicityKnots) {
    // Tangent continuous at the triple knot: one quadratic, knot 1 double.
    const std::vector<double> knots = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    // The fourth point (3, 2) is the curve's point at t = 1. Its neighbours (2, 2) and (4, 2) give
    // the derivative 3 * (1, 0) = (3, 0) on both sides, so there is no jump.
    AG_SPLINE* smooth = agtest::spline(3, 4, knots, {0, 0, 1, 2, 2, 2, 3, 2, 4, 2, 5, 0, 6, 1}, 2);
    ASSERT_NE(smooth, nullptr);
    AG_SPLINE* d = ag_spline_derivative(smooth);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->next, d);
    EXPECT_EQ(d->m, 2);
    EXPECT_EQ(d->n, 3);
    int count = 0;
    for (AG_CNODE* nd = ag_spline_first_node(d); nd != nullptr; nd = nd->next)
        if (*nd->t == 1.0)
            ++count;
    EXPECT_EQ(count, 2);
    for (double t : agtest::params(0, 2, 200)) {
        const auto D = at(smooth, t, 1), Q = at(d, t);
        EXPECT_NEAR(Q[0], D[0], 1e-12);
        EXPECT_NEAR(Q[1], D[1], 1e-12);
    }
    ag_free(&d);
    ag_free(&smooth);

    // A tangent jump: a ring of two pieces.
    AG_SPLINE* corner = agtest::spline(3, 4, knots, {0, 0, 1, 2, 2, 2, 3, 2, 3, 3, 4, 0, 6, 1}, 2);
    // With (3, 3) after the point (3, 2), the derivative is (3, 0) just before t = 1 and (0, 3)
    // just after, so the result is split at that knot.
    AG_SPLINE* dc = ag_spline_derivative(corner);
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(dc->next, dc);
    EXPECT_EQ(dc->next->next, dc);
    EXPECT_EQ(*dc->noden->t, 1.0);
    EXPECT_EQ(*dc->next->node0->t, 1.0);
    for (double t : agtest::params(0, 2, 200)) {
        // At the joint the two sides differ, and the evaluator and pieceAt need not choose the
        // same one.
        if (t == 1.0)
            continue;
        const auto D = at(corner, t, 1), Q = at(pieceAt(dc, t), t);
        EXPECT_NEAR(Q[0], D[0], 1e-12) << t;
        EXPECT_NEAR(Q[1], D[1], 1e-12) << t;
    }
    freeRing(&dc);
    // The cursor goes back to the start before the call, so finding it at 1 afterwards shows that
    // the search stopped at the corner.
    corner->node = corner->node0;
    EXPECT_EQ(ag_spline_deriv_continuous(corner, 0.1, 1), 0);
    EXPECT_EQ(*corner->node->t, 1.0);
    corner->node = corner->node0;
    EXPECT_EQ(ag_spline_deriv_continuous(corner, M_PI / 2, 1), -2);
    EXPECT_EQ(ag_spline_deriv_continuous(corner, 0.1, 2), -3);
    ag_free(&corner);
}

TEST_F(ArithFixture, ProductsEqualProductsOfValues) {
    agtest::Random r(4);
    AG_SPLINE* A = randomSpline(r, 3, 4, 3);
    AG_SPLINE* B = randomSpline(r, 2, 3, 1);
    AG_SPLINE* C = randomSpline(r, 2, 5, 3, true);
    // The scalar factor B goes first, then second; both orders must give the same 3-D curve.
    for (int order = 0; order < 2; ++order) {
        AG_SPLINE* sp =
            order == 0 ? ag_spline_scalar_product(B, A) : ag_spline_scalar_product(A, B);
        ASSERT_NE(sp, nullptr);
        EXPECT_EQ(sp->dim, 3);
        for (double t : agtest::params(0, 2, 1000)) {
            const auto a = at(A, t), b = at(B, t), p = at(sp, t);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p[static_cast<size_t>(c)], b[0] * a[static_cast<size_t>(c)], 1e-12);
        }
        ag_free(&sp);
    }
    AG_SPLINE* dot = ag_spline_dot_product(A, C);
    AG_SPLINE* cross = ag_spline_product(A, C, AG_PRODUCT_CROSS, nullptr, nullptr, 0);
    AG_SPLINE* comp = ag_spline_product(C, A, AG_PRODUCT_COMPONENTS, nullptr, nullptr, 0);
    ASSERT_NE(dot, nullptr);
    ASSERT_NE(cross, nullptr);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(dot->rat, AG_RAT_HOMOGENEOUS);
    for (double t : agtest::params(0, 2, 1000)) {
        const auto a = at(A, t), c = at(C, t);
        double x[3];
        ag_v_cross(a.data(), c.data(), x);
        EXPECT_NEAR(at(dot, t)[0], ag_v_dot(a.data(), c.data(), 3), 1e-11);
        const auto cr = at(cross, t), cm = at(comp, t);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(cr[static_cast<size_t>(i)], x[i], 1e-11);
            EXPECT_NEAR(cm[static_cast<size_t>(i)],
                        a[static_cast<size_t>(i)] * c[static_cast<size_t>(i)], 1e-11);
        }
    }
    ag_free(&dot);
    ag_free(&cross);
    ag_free(&comp);

    // Refusals.
    EXPECT_EQ(ag_spline_scalar_product(A, C), nullptr);
    EXPECT_EQ(ag_spline_dot_product(A, B), nullptr);
    EXPECT_EQ(ag_spline_product(A, B, AG_PRODUCT_CROSS, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(ag_spline_product(A, C, AG_PRODUCT_CUSTOM, nullptr, nullptr, 2), nullptr);
    EXPECT_EQ(ag_spline_product(A, C, 9, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(ag_spline_reciprocal(A), nullptr);
    EXPECT_EQ(ag_spline_add(A, B), nullptr);
    ag_free(&A);
    ag_free(&B);
    ag_free(&C);
}

TEST_F(ArithFixture, SumsAndDifferencesInBothOrders) {
    agtest::Random r(6);
    AG_SPLINE* A = randomSpline(r, 3, 4, 2);
    AG_SPLINE* B = randomSpline(r, 2, 3, 2);
    AG_SPLINE* W = randomSpline(r, 2, 2, 2, true);
    AG_SPLINE* V = randomSpline(r, 3, 3, 2, true);
    struct Case {
        AG_SPLINE* a;
        AG_SPLINE* b;
    };
    // Pairs degrees 3 and 2 in both orders, polynomials with rationals on either side, and two
    // rationals with different weights.
    for (Case c : {Case{A, B}, Case{B, A}, Case{A, W}, Case{W, V}, Case{V, A}}) {
        AG_SPLINE* sum = ag_spline_add(c.a, c.b);
        AG_SPLINE* diff = ag_spline_sub(c.a, c.b);
        ASSERT_NE(sum, nullptr);
        ASSERT_NE(diff, nullptr);
        for (double t : agtest::params(0, 2, 1000)) {
            const auto a = at(c.a, t), b = at(c.b, t), s = at(sum, t), d = at(diff, t);
            for (int i = 0; i < 2; ++i) {
                EXPECT_NEAR(s[static_cast<size_t>(i)],
                            a[static_cast<size_t>(i)] + b[static_cast<size_t>(i)], 1e-11)
                    << t;
                EXPECT_NEAR(d[static_cast<size_t>(i)],
                            a[static_cast<size_t>(i)] - b[static_cast<size_t>(i)], 1e-11)
                    << t;
            }
        }
        ag_free(&sum);
        ag_free(&diff);
    }
    // Identical weights: added on the homogeneous coordinates.
    AG_SPLINE* W2 = ag_spline_translated(W, (const double[]){1, 2});
    AG_SPLINE* s = ag_spline_add(W, W2);
    ASSERT_NE(s, nullptr);
    // Multiplying out two denominators of degree 2 would give degree 4; the unchanged degree shows
    // that the shared one was kept.
    EXPECT_EQ(s->m, W->m);
    ag_free(&s);
    ag_free(&W2);
    for (AG_SPLINE** p : {&A, &B, &W, &V})
        ag_free(p);
}

TEST_F(ArithFixture, ScalarFunctionsAndHighDegreeProducts) {
    agtest::Random r(8);
    AG_SPLINE* W = randomSpline(r, 2, 3, 2, true);
    AG_SPLINE* wf = ag_spline_weight_fn(W);
    AG_SPLINE* f = randomSpline(r, 3, 2, 1);
    // Lifts the control values to at least 0.5. A polynomial spline stays within the range of its
    // control values, so f keeps clear of zero and its reciprocal is at most 2.
    for (AG_CNODE* nd = f->node0; nd != nullptr; nd = nd->next)
        nd->Pw[0] = std::fabs(nd->Pw[0]) + 0.5;
    AG_SPLINE* inv = ag_spline_reciprocal(f);
    AG_SPLINE* dv = ag_spline_dot_vector(W, (const double[]){2, -1});
    AG_SPLINE* sc = ag_spline_scaled(f, 3);
    AG_SPLINE* comb = ag_spline_combine(2, f, -1, f);
    ASSERT_NE(wf, nullptr);
    ASSERT_NE(inv, nullptr);
    for (double t : agtest::params(0, 2, 200)) {
        EXPECT_NEAR(at(inv, t)[0], 1 / at(f, t)[0], 1e-12);
        const auto w = at(W, t);
        EXPECT_NEAR(at(dv, t)[0], 2 * w[0] - w[1], 1e-12);
        EXPECT_NEAR(at(sc, t)[0], 3 * at(f, t)[0], 1e-12);
        EXPECT_NEAR(at(comb, t)[0], at(f, t)[0], 1e-12);
    }
    for (AG_SPLINE** p : {&W, &wf, &f, &inv, &dv, &sc, &comb})
        ag_free(p);

    // Degree 40 times degree 40.
    std::vector<double> knots(80, 0.0);
    // One span of degree 40 needs 1 + 2 * 40 - 1 = 80 knots, 40 at each end, and 41 control
    // values.
    for (int i = 40; i < 80; ++i)
        knots[static_cast<size_t>(i)] = 1.0;
    std::vector<double> pa, pb;
    for (int i = 0; i <= 40; ++i) {
        pa.push_back(std::sin(i * 0.3));
        pb.push_back(std::cos(i * 0.2));
    }
    AG_SPLINE* a = agtest::spline(40, 1, knots, pa, 1);
    AG_SPLINE* b = agtest::spline(40, 1, knots, pb, 1);
    AG_SPLINE* p = ag_spline_scalar_product(a, b);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m, 80);
    for (double t : agtest::params(0, 1, 100))
        EXPECT_NEAR(at(p, t)[0], at(a, t)[0] * at(b, t)[0], 1e-9);
    for (AG_SPLINE** q : {&a, &b, &p})
        ag_free(q);
}
