/*
 * Checks the conversion between a conic's geometric description and its six equation coefficients
 * in both directions, and the building of a spline arc between two points. The table test
 * classifies fixed equations. The random test turns a known conic into coefficients, classifies
 * them back, then builds an arc and puts its samples into the same equation. The last test covers
 * a circle, a line and an equation without real points. The coefficient array links these steps,
 * so its order must agree between implicitAt and the library calls.
 */
#include "Components/Geometry/Projection/agConicSpan.h"
#include "Components/Geometry/Projection/agImplicitConic.h"
#include "Components/Geometry/Projection/tests/agConicTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The order of c is x², xy, y², x, y, constant. The result is zero exactly on the conic: for the
// unit circle {1, 0, 1, 0, 0, -1} the point (1, 0) gives 1 - 1 = 0.
double implicitAt(const double* c, const double* X) {
    const double x = X[0], y = X[1];
    return c[0] * x * x + c[1] * x * y + c[2] * y * y + c[3] * x + c[4] * y + c[5];
}

} // namespace

TEST(ImplicitConic, Classification) {
    struct Case {
        const char* name;
        double c[6];
        int type;
        // For a parabola p is the vertex, q the opening direction and l1 the focal distance. In
        // the shifted row 2y² - 4x - 4y + 10 = 0 becomes (y - 1)² = 2(x - 2), so p is (2, 1) and
        // l1 is 2/4 = 0.5.
        double p[2], q[2], l1, l2;
    } cases[] = {
        {"unit circle", {1, 0, 1, 0, 0, -1}, AG_CTYPE_CIRCLE, {0, 0}, {1, 0}, 1, 1},
        {"ellipse", {0.25, 0, 1, 0, 0, -1}, AG_CTYPE_ELLIPSE, {0, 0}, {1, 0}, 2, 1},
        {"hyperbola", {1, 0, -1, 0, 0, -1}, AG_CTYPE_HYPERBOLA, {0, 0}, {1, 0}, 1, 1},
        {"y = 2x^2", {-2, 0, 0, 0, 1, 0}, AG_CTYPE_PARABOLA, {0, 0}, {0, 1}, 0.125, 0},
        {"y^2 = 4x", {0, 0, 1, -4, 0, 0}, AG_CTYPE_PARABOLA, {0, 0}, {1, 0}, 1, 0},
        {"shifted parabola", {0, 0, 2, -4, -4, 10}, AG_CTYPE_PARABOLA, {2, 1}, {1, 0}, 0.5, 0},
        {"opening left", {0, 0, 1, 4, 0, 0}, AG_CTYPE_PARABOLA, {0, 0}, {-1, 0}, 1, 0},
        {"line 2x - 6 = 0", {0, 0, 0, 2, 0, -6}, AG_CTYPE_LINE, {3, 0}, {0, 1}, 0, 0},
        {"imaginary", {1, 0, 1, 0, 0, 1}, 0, {0, 0}, {0, 0}, 0, 0},
        {"parallel lines", {1, 0, 0, 0, 0, -1}, 0, {0, 0}, {0, 0}, 0, 0},
        {"empty", {0, 0, 0, 0, 0, 3}, 0, {0, 0}, {0, 0}, 0, 0},
        {"NaN", {NAN, 0, 1, 0, 0, -1}, 0, {0, 0}, {0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 9s make the later check of p[2] meaningful: in dimension 3 the classifier has to
        // write the zero itself.
        double p[3] = {9, 9, 9}, q[3] = {}, r[3] = {}, l1 = -1, l2 = -1;
        const int type = ag_implicit_conic_classify(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5],
                                                    3, p, q, &l1, r, &l2);
        ASSERT_EQ(type, c.type);
        // Type 0 means no supported conic, so the geometry columns of those rows are only
        // placeholders.
        if (type == 0)
            continue;
        EXPECT_NEAR(p[0], c.p[0], 1e-14);
        EXPECT_NEAR(p[1], c.p[1], 1e-14);
        EXPECT_EQ(p[2], 0.0);
        EXPECT_NEAR(q[0], c.q[0], 1e-14);
        EXPECT_NEAR(q[1], c.q[1], 1e-14);
        EXPECT_NEAR(l1, c.l1, 1e-14);
        // Only these two types have a second axis length that is independent of l1.
        if (type == AG_CTYPE_ELLIPSE || type == AG_CTYPE_HYPERBOLA) {
            EXPECT_NEAR(l2, c.l2, 1e-14);
        }
        EXPECT_NEAR(q[0] * r[0] + q[1] * r[1], 0, 1e-15);
    }
}

TEST(ImplicitConic, DescriptionRoundTrips) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> U(-1, 1);
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE(trial);
        const double th = 3 * U(rng);
        const double O[] = {3 * U(rng), 3 * U(rng)};
        // u2 is u1 turned by 90 degrees counter-clockwise, which gives the perpendicular unit axes
        // that the central form requires.
        const double u1[] = {std::cos(th), std::sin(th)}, u2[] = {-u1[1], u1[0]};
        // b lies in [0.5, 1) and a is 1.1 to 1.9 times b. The ellipse therefore never becomes a
        // circle, and l1 can be compared with a as the longer axis.
        const double b = 0.5 + U(rng) * 0.25 + 0.25, a = b * (1.5 + U(rng) * 0.4);
        // The remainder of trial picks the kind: 0 ellipse, 1 hyperbola, 2 parabola, so 30 trials
        // give ten of each.
        const bool hyper = trial % 3 == 1;
        const bool para = trial % 3 == 2;
        double coef[6];
        if (para)
            ASSERT_EQ(ag_implicit_parabola(u1, O, a, 2, coef), 0);
        else
            ASSERT_EQ(ag_implicit_conic_central(O, u1, a, u2, b, hyper ? 1 : 0, 2, coef), 0);
        double p[2], q[2], r[2], l1, l2;
        const int type = ag_implicit_conic_classify(coef[0], coef[1], coef[2], coef[3], coef[4],
                                                    coef[5], 2, p, q, &l1, r, &l2);
        const int want = para ? AG_CTYPE_PARABOLA : hyper ? AG_CTYPE_HYPERBOLA : AG_CTYPE_ELLIPSE;
        ASSERT_EQ(type, want);
        EXPECT_NEAR(p[0], O[0], 1e-12);
        EXPECT_NEAR(p[1], O[1], 1e-12);
        EXPECT_NEAR(l1, a, 1e-12);
        if (!para) {
            EXPECT_NEAR(l2, b, 1e-12);
        }
        const double along = q[0] * u1[0] + q[1] * u1[1];
        // A parabola opens to one side, so its axis must match in sign. A central conic is
        // symmetric about its centre, and q may come back as either u1 or -u1.
        EXPECT_NEAR(para ? along : std::fabs(along), 1, 1e-12);

        // The arc between two points of the conic lies on the equation.
        double s[2], e[2];
        if (para) {
            for (int i = 0; i < 2; ++i) {
                const double t = i == 0 ? -1.2 : 0.7;
                double* X = i == 0 ? s : e;
                // With t measured along u2, the offset along u1 is t²/(4a), where a is the focal
                // distance. The two t values lie on opposite sides of the vertex, so the arc
                // passes through it.
                X[0] = O[0] + t * u2[0] + t * t / (4 * a) * u1[0];
                X[1] = O[1] + t * u2[1] + t * t / (4 * a) * u1[1];
            }
        } else if (hyper) {
            for (int i = 0; i < 2; ++i) {
                const double t = i == 0 ? -0.9 : 1.1;
                double* X = i == 0 ? s : e;
                // cosh is positive for every t, which keeps both end points on the branch on the
                // u1 side. One arc could not join points of different branches.
                X[0] = O[0] + a * std::cosh(t) * u1[0] + b * std::sinh(t) * u2[0];
                X[1] = O[1] + a * std::cosh(t) * u1[1] + b * std::sinh(t) * u2[1];
            }
        } else {
            for (int i = 0; i < 2; ++i) {
                // From 0.4 to 2.9 the sweep is 2.5, less than pi, and runs counter-clockwise from
                // s to e.
                const double t = i == 0 ? 0.4 : 2.9;
                double* X = i == 0 ? s : e;
                X[0] = O[0] + a * std::cos(t) * u1[0] + b * std::sin(t) * u2[0];
                X[1] = O[1] + a * std::cos(t) * u1[1] + b * std::sin(t) * u2[1];
            }
        }
        int status = 9;
        AG_SPLINE* arc = ag_implicit_conic_arc(coef[0], coef[1], coef[2], coef[3], coef[4], coef[5],
                                               s, e, 2, &status);
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(status, 0);
        double dom[2];
        ag_domain(arc, dom);
        // The residual grows with the coefficients, so it is divided by their size before being
        // held to a fixed tolerance. The added 1 keeps the divisor away from zero.
        const double scale = std::fabs(coef[0]) + std::fabs(coef[2]) + 1;
        for (int i = 0; i <= 16; ++i) {
            double X[2];
            ag_eval_point(dom[0] + (dom[1] - dom[0]) * i / 16, arc, X);
            EXPECT_NEAR(implicitAt(coef, X) / scale, 0, 1e-11);
        }
        double X0[2], X1[2];
        ag_eval_point(dom[0], arc, X0);
        ag_eval_point(dom[1], arc, X1);
        EXPECT_LT(ag_v_dist(X0, s, 2), 1e-9);
        EXPECT_LT(ag_v_dist(X1, e, 2), 1e-9);
        ag_spline_free(&arc);
    }
    double coef[6];
    const double O[] = {0, 0}, x[] = {1, 0}, skew[] = {1, 0.2}, zero[] = {0, 0};
    // skew has a dot product of 1 with x, so the axes are not perpendicular and the call reports
    // 1. coef was not initialised, so the zero checked next has to come from the call.
    EXPECT_EQ(ag_implicit_conic_central(O, x, 2, skew, 1, 0, 2, coef), 1);
    EXPECT_EQ(coef[0], 0.0);
    EXPECT_EQ(ag_implicit_parabola(zero, O, 1, 2, coef), 1);
    const double V[] = {1, 2}, d[] = {0, -1};
    // With focal distance 0 the result is code 2, but coefficients are still written. They
    // describe the axis line x = 1, which is why both (1, 2) and (1, 7) satisfy them.
    EXPECT_EQ(ag_implicit_parabola(d, V, 0, 2, coef), 2);
    EXPECT_EQ(implicitAt(coef, V), 0.0);
    const double V2[] = {1, 7};
    EXPECT_EQ(implicitAt(coef, V2), 0.0);
}

TEST(ImplicitConic, CircleAndLineArcs) {
    const double s[] = {1, 0}, e[] = {0, 1};
    int status = 9;
    AG_SPLINE* arc = ag_implicit_conic_arc(1, 0, 1, 0, 0, -1, s, e, 2, &status);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(status, 0);
    double dom[2], M[2];
    ag_domain(arc, dom);
    // The quarter arc is symmetric, so its middle parameter gives the point at 45 degrees. The
    // long way round would have its middle at the opposite point, with both coordinates negative.
    ag_eval_point((dom[0] + dom[1]) / 2, arc, M);
    EXPECT_NEAR(M[0], std::sqrt(0.5), 1e-12); // counter-clockwise, the short way
    EXPECT_NEAR(M[1], std::sqrt(0.5), 1e-12);
    ag_spline_free(&arc);
    // Neither point lies on the line x = 3. The start (5, 1) is expected to drop perpendicularly
    // onto it, at (3, 1).
    const double a[] = {5, 1}, b[] = {2, 9};
    AG_SPLINE* line = ag_implicit_conic_arc(0, 0, 0, 2, 0, -6, a, b, 2, &status);
    ASSERT_NE(line, nullptr);
    double P[2];
    ag_eval_point(dom[0] = *line->node0->t, line, P);
    EXPECT_NEAR(P[0], 3, 1e-15);
    EXPECT_NEAR(P[1], 1, 1e-15);
    ag_spline_free(&line);
    // x² + y² + 1 = 0 has no real points, so there is no arc to return.
    EXPECT_EQ(ag_implicit_conic_arc(1, 0, 1, 0, 0, 1, s, e, 2, &status), nullptr);
}
