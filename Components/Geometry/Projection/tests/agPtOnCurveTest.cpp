/*
 * Tests root finding for polynomials in Bernstein form and the functions that decide whether a
 * point lies on a curve, spline or span. Roots are compared with known values, the degree-12 case
 * being built up from its own roots. The curve test is an inverse check: a fixture is evaluated at
 * a parameter, the point must give that parameter back, and a point moved off by twice the
 * tolerance must be refused. Span functions are then called directly for clamping, NaN input and
 * offsets below the tolerance.
 */
#include "Components/Geometry/Projection/agConicSpan.h"
#include "Components/Geometry/Projection/agPtOnCurve.h"
#include "Components/Geometry/Projection/tests/agConicTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace agconictest;

TEST(BernsteinRoots, Cases) {
    // withA and withB say whether a root lying on a or b counts: {0, 1} on [0, 1] vanishes at 0
    // and gives one root with withA set, none without. The coefficients belong to the interval [a,
    // b], so {1, -1} on [0, 2] is 1 - t, with its root at 1.
    struct Case {
        const char* name;
        std::vector<double> c;
        double a, b;
        int withA, withB;
        std::vector<double> roots;
    } cases[] = {
        {"linear", {1, -1}, 0, 2, 0, 0, {1}},
        {"zero at a, asked", {0, 1}, 0, 1, 1, 0, {0}},
        {"zero at a, not asked", {0, 1}, 0, 1, 0, 0, {}},
        {"double root once", {1, -1, 1}, 0, 1, 0, 0, {0.5}},
        {"positive, no root", {1, 0, 1}, 0, 1, 1, 1, {}},
        {"zero at b, asked", {1, 0.5, 0}, 0, 1, 0, 1, {1}},
        // (t - 1/4)(t - 3/4) in Bernstein form on [0, 1].
        {"two simple roots", {0.1875, -0.3125, 0.1875}, 0, 1, 0, 0, {0.25, 0.75}},
        // (2t - 1)^3 on [0, 1]: a triple root.
        {"triple root once", {-1, 1.0 / 3, -1.0 / 3, 1}, 0, 1, 0, 0, {0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double roots[8];
        const int n = ag_bern_roots(c.c.data(), static_cast<int>(c.c.size()) - 1, c.a, c.withA, c.b,
                                    c.withB, roots);
        ASSERT_EQ(n, static_cast<int>(c.roots.size()));
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(roots[i], c.roots[static_cast<size_t>(i)], 1e-12);
    }
    // A degree-12 product of distinct roots takes the table off the stack.
    std::vector<double> power{1};
    const double want[] = {0.05, 0.12, 0.2, 0.31, 0.4, 0.47, 0.55, 0.63, 0.7, 0.78, 0.86, 0.95};
    for (double r : want) {
        // Multiplies by (t - r), lowest power first: each old coefficient goes in times -r at its
        // own place and unchanged one place up. Starting from {1}, r = 0.05 gives {-0.05, 1}.
        std::vector<double> next(power.size() + 1, 0.0);
        for (size_t i = 0; i < power.size(); ++i) {
            next[i] -= r * power[i];
            next[i + 1] += power[i];
        }
        power = next;
    }
    const int n = 12;
    std::vector<double> bern(n + 1, 0.0);
    // Power to Bernstein: b_i = sum_{j <= i} C(i, j) / C(n, j) a_j.
    auto binom = [](int N, int K) {
        double r = 1;
        // Multiplying before dividing keeps each step a whole number: for C(4, 2), 1 * 3 / 1 = 3,
        // then 3 * 4 / 2 = 6.
        for (int i = 1; i <= K; ++i)
            r = r * (N - K + i) / i;
        return r;
    };
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= i; ++j)
            bern[static_cast<size_t>(i)] +=
                binom(i, j) / binom(n, j) * power[static_cast<size_t>(j)];
    double roots[16];
    ASSERT_EQ(ag_bern_roots(bern.data(), n, 0, 0, 1, 0, roots), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(roots[i], want[i], 1e-9);
    // Evaluates the same polynomial from both sets of coefficients, which checks the conversion
    // apart from the root finder.
    EXPECT_NEAR(ag_bern_eval(n, bern.data(), 0, 1, 0.3), ag_poly_eval(power.data(), n, 0.3), 1e-15);
}

namespace {

struct Fixture {
    const char* name;
    std::function<AG_SPLINE*()> make;
};

// Unit in-plane normal of the spline at t (2-D), or the plane normal of a
// 3-D planar fixture, to step off the curve.
void offDirection(AG_SPLINE* bs, double t, double* out) {
    double P[3], D[3];
    ag_eval_deriv(t, bs, P, D);
    if (bs->dim == 2) {
        out[0] = -D[1];
        out[1] = D[0];
        out[2] = 0;
    } else {
        // Crossing the tangent with a fixed vector gives a direction square to the curve, provided
        // the tangent is not parallel to that vector.
        const double z[3] = {0.3, -0.2, 1.0};
        ag_v_cross(D, z, out);
    }
    ag_v_normalize(out, bs->dim);
}

} // namespace

TEST(PointOnCurve, InverseOfEvaluation) {
    const double h = std::sqrt(2.0) / 2;
    std::mt19937 rng(7);
    const Placed ell2 = randomPlaced(rng, 2);
    const Placed ell3 = randomPlaced(rng, 3);
    const Fixture fixtures[] = {
        {"line 2-D",
         [] {
             // The segment is 5 long and its knots span 5, so t - 1 is the distance from the
             // start: t = 3.5 is (1.5, 2).
             const double P[] = {0, 0, 3, 4}, k[] = {1, 6};
             int st;
             return ag_spline_from_data(1, 1, k, 2, P, 2, 0, &st);
         }},
        {"rational line 3-D",
         [] {
             const double P[] = {0, 0, 0, 2, 1, -1, 3, 3, 1, 0.5}, k[] = {0, 2};
             int st;
             return ag_spline_from_data(1, 1, k, 4, P + 0, 3, 1, &st);
         }},
        {"quarter circle",
         [h] {
             const double A[] = {1, 0}, B[] = {1, 1}, C[] = {0, 1}, w[] = {1, h, 1};
             return quadSpan(2, A, B, C, w, 2, 5);
         }},
        {"ellipse arc 2-D", [&] { return ellipseArc(ell2, 0.2, 2.0); }},
        {"hyperbola arc 3-D", [&] { return hyperbolaArc(ell3, -0.5, 1.0); }},
        {"two circle spans",
         [h] {
             const double pts[] = {1, 0, 1, 1, 1, h, 0, 1, 1, 0, 2, h, -1, 2, 1};
             // The double knot at 1 lets the two arcs meet at (0, 1) with a corner; the sampling
             // loop hits that knot exactly at i = 10.
             const double k[] = {0, 0, 1, 1, 2, 2};
             int st;
             return ag_spline_from_data(2, 3, k, 3, pts, 2, 1, &st);
         }},
        {"cubic, two spans 3-D",
         [] {
             const double P[] = {0, 0, 0, 1, 2, 0.5, 2, -1, 1, 3, 1, 0, 4, 0.5, -1};
             const double k[] = {0, 0, 0, 0.4, 1, 1, 1};
             int st;
             return ag_spline_from_data(3, 2, k, 3, P, 3, 0, &st);
         }},
        {"rational cubic 2-D",
         [] {
             const double P[] = {0, 0, 1, 1, 2, 2, 3, 1, 0.5, 4, 0, 1};
             const double k[] = {0, 0, 0, 1, 1, 1};
             int st;
             return ag_spline_from_data(3, 1, k, 3, P, 2, 1, &st);
         }},
    };
    const double tol = 1e-6;
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        AG_SPLINE* bs = f.make();
        ASSERT_NE(bs, nullptr);
        AG_CURVE* crv = ag_curve_from_spline(bs);
        ASSERT_NE(crv, nullptr);
        double dom[2];
        ag_domain(bs, dom);
        for (int i = 0; i <= 20; ++i) {
            const double t = dom[0] + (dom[1] - dom[0]) * i / 20.0;
            SCOPED_TRACE(t);
            double P[3] = {}, off[3] = {}, Q[3] = {};
            ag_eval_point(t, bs, P);
            double got = -1;
            // Starts at a value other than 0, so the check below fails if the call leaves the flag
            // unwritten.
            int flag = 5;
            ASSERT_EQ(ag_pt_on_curve(crv, P, &got, tol, &flag), 1);
            EXPECT_NEAR(got, t, 1e-12);
            EXPECT_EQ(flag, 0);
            offDirection(bs, t, off);
            ag_v_add_scaled(P, 2 * tol, off, Q, bs->dim);
            EXPECT_EQ(ag_pt_on_curve(crv, Q, &got, tol, &flag), 0);
        }
        ag_curve_free(&crv);
    }
}

TEST(PointOnCurve, SpanTestsAtTheirEdges) {
    // Beyond the end of a segment: t clamps to the end, the answer is no
    // unless the point is within x of it.
    const double P[] = {0, 0, 1, 0}, k[] = {0, 1};
    int st;
    AG_SPLINE* seg = ag_spline_from_data(1, 1, k, 2, P, 2, 0, &st);
    const double far[] = {1.5, 0}, near[] = {1 + 5e-7, 0};
    double t = -1;
    // The closest point of the segment is its end at t = 1, half a unit away; t is written even
    // though the answer is no.
    EXPECT_EQ(ag_pt_on_line_span(seg, far, &t, 1e-6), 0);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(ag_pt_on_line_span(seg, near, &t, 1e-6), 1);
    // A point with a NaN coordinate is on nothing.
    const double bad[] = {std::nan(""), 0};
    int none = 0;
    EXPECT_EQ(ag_pt_on_spline(seg, bad, &t, 1e-6, &none), 0);
    EXPECT_EQ(ag_pt_on_span(seg, bad, &t, 1e-12), 0);
    ag_spline_free(&seg);

    // Above and below the plane of a 3-D conic span by less than x: both on.
    const double h = std::sqrt(2.0) / 2;
    const double A[] = {1, 0, 0}, B[] = {1, 1, 0}, C[] = {0, 1, 0}, w[] = {1, h, 1};
    AG_SPLINE* arc = quadSpan(3, A, B, C, w);
    arc->node = arc->node0;
    int flag = 0;
    for (double dz : {-5e-7, 5e-7}) {
        const double Q[] = {h, h, dz};
        // Reset on each pass, so the second offset cannot succeed on the parameter left by the
        // first.
        t = -1;
        EXPECT_EQ(ag_pt_on_conic_span(arc, nullptr, Q, &t, 1e-6, &flag), 1);
        EXPECT_NEAR(t, 0.5, 1e-12);
    }
    // Wrong degree raises the flag.
    EXPECT_EQ(ag_pt_on_conic_span(nullptr, nullptr, A, &t, 1e-6, &flag), 0);
    // The spline passed was null: the return value says not on the span, and the flag tells this
    // from an ordinary miss.
    EXPECT_EQ(flag, 1);
    ag_spline_free(&arc);
}
