/*
 * Tests arc length on splines and composite curves, and the way back from a length to a parameter
 * and point. Small builders make the test curves, and the kernel's answers are compared with
 * closed forms, a dense polyline or an independent adaptive quadrature. Further tests cover the
 * length cache, orientation, the return codes of the query functions and ag_length_to, which
 * measures up to the foot of a point or up to a parameter. Once a spline is built into a curve, it
 * is released through that curve.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Runs agtest::init before each test.
struct ArcLengthFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

// A closed cubic round an ellipse, clamped at its seam: n spans.
AG_SPLINE* closedCubic(int n, double cx, double cy, double a, double b) {
    const int m = 3;
    std::vector<double> knots;
    for (int i = 0; i < n + 2 * m - 1; ++i)
        knots.push_back(i - (m - 1));
    std::vector<double> pts;
    for (int i = 0; i < n + m; ++i) {
        double u = 2 * M_PI * (i % n) / n;
        pts.push_back(cx + a * std::cos(u));
        pts.push_back(cy + b * std::sin(u) + 0.1 * a * std::sin(3 * u));
    }
    AG_SPLINE* bs = agtest::spline(m, n, knots, pts, 2);
    bs->form = -2;
    ag_spline_check_ends(bs, 0);
    return bs;
}

// A quarter circle of radius r as a rational quadratic (weights stored
// beside the points).
AG_SPLINE* quarterCircle(double r, int ctype) {
    const double h = std::sqrt(0.5);
    AG_SPLINE* bs = agtest::spline(2, 1, {0, 0, 1, 1}, {r, 0, 1, r, r, h, 0, r, 1}, 2, true);
    bs->ctype = ctype;
    return bs;
}

// Clamped cubic with domain 0 to n and n + 3 control points. The first coordinate is i plus or
// minus at most 0.3, so it grows by at least 0.4 from point to point and the speed cannot drop to
// zero. The same seed rebuilds the same curve.
AG_SPLINE* wavyCubic(int n, unsigned seed, int dim = 2) {
    agtest::Random r(seed);
    std::vector<double> knots = {0, 0};
    for (int i = 0; i <= n; ++i)
        knots.push_back(i);
    knots.push_back(n);
    knots.push_back(n);
    std::vector<double> pts;
    for (int i = 0; i < n + 3; ++i)
        for (int c = 0; c < dim; ++c)
            pts.push_back(c == 0 ? i + r.next(-0.3, 0.3) : r.next(-1, 1));
    return agtest::spline(3, n, knots, pts, dim);
}

// Sum of chords between evenly spaced parameters. It approaches the length from below as samples
// grows and uses nothing but point evaluation, so it is independent of the length code under test.
double polylineLength(void* ob, double t0, double t1, int samples) {
    const int dim = ag_dim(ob);
    std::vector<double> P(static_cast<size_t>(dim)), Q(static_cast<size_t>(dim));
    ag_eval_point(t0, ob, P.data());
    double L = 0;
    for (int i = 1; i <= samples; ++i) {
        ag_eval_point(t0 + (t1 - t0) * i / samples, ob, Q.data());
        L += ag_v_dist(P.data(), Q.data(), dim);
        P = Q;
    }
    return L;
}

// The speed |C'(t)| integrated by adaptive five-point Gauss-Legendre
// quadrature, span by span, to a relative accuracy far beyond any
// tolerance asked of the kernel.
double speedAt(AG_SPLINE* bs, double t) {
    double P[3], D[3];
    ag_eval_deriv(t, bs, P, D);
    return ag_v_len(D, bs->dim);
}

// Five-point rule, exact for polynomials up to degree 9. The nodes are mapped from [-1, 1] to [a,
// b] by the half width h and the centre c.
double gaussLegendre5(AG_SPLINE* bs, double a, double b) {
    static const double x[5] = {0, 0.5384693101056831, -0.5384693101056831, 0.9061798459386640,
                                -0.9061798459386640};
    static const double w[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                0.2369268850561891, 0.2369268850561891};
    const double h = (b - a) / 2, c = (a + b) / 2;
    double sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += w[i] * speedAt(bs, c + h * x[i]);
    return sum * h;
}

// Halves the interval until the two halves agree with the whole to 1e-15, relative for lengths
// above 1 and absolute below. The depth limit ends the recursion where rounding keeps that from
// happening. Each half is handed down so that it is not computed twice.
double adaptiveLength(AG_SPLINE* bs, double a, double b, double whole, int depth) {
    const double m = (a + b) / 2;
    const double left = gaussLegendre5(bs, a, m), right = gaussLegendre5(bs, m, b);
    if (depth > 40 || std::fabs(left + right - whole) <= 1e-15 * std::fmax(1.0, whole))
        return left + right;
    return adaptiveLength(bs, a, m, left, depth + 1) + adaptiveLength(bs, m, b, right, depth + 1);
}

// Integrating span by span keeps the knots, where the speed may be less smooth, at interval ends.
// Repeated knots give empty spans, which are skipped.
double referenceLength(AG_SPLINE* bs) {
    double total = 0;
    for (AG_CNODE* nd = bs->node0; nd != bs->noden; nd = nd->next) {
        const double a = *nd->t, b = *nd->next->t;
        if (b > a)
            total += adaptiveLength(bs, a, b, gaussLegendre5(bs, a, b), 0);
    }
    return total;
}

// The length cache hangs on the spline as an attribute; this gives the tests a direct look at it.
AG_LENGTH_CACHE* cacheOf(AG_SPLINE* bs) {
    return static_cast<AG_LENGTH_CACHE*>(ag_attr_find(&bs->attr, AG_ATTR_LENGTH_CACHE));
}

} // namespace

// A 3-4-5 segment has length 5, and length 2 lies at t = 2 / 5 = 0.4.
TEST_F(ArcLengthFixture, SegmentsExactly) {
    AG_SPLINE* seg = agtest::spline(1, 1, {0, 1}, {0, 0, 3, 4}, 2);
    int count = -1;
    EXPECT_EQ(ag_spline_length(seg, 0, &count), 5.0);
    EXPECT_EQ(count, 0);
    double P[2], t = 0;
    int flag = 0;
    EXPECT_EQ(ag_spline_param_at_length(seg, 2.0, 0, P, &t, &flag), 1);
    EXPECT_NEAR(t, 0.4, 1e-15);
    ag_free(&seg);

    // A rational segment maps a length fraction through its weights.
    AG_SPLINE* rat = agtest::spline(1, 1, {0, 1}, {0, 0, 1, 3, 4, 3}, 2, true);
    EXPECT_NEAR(ag_spline_length(rat, 0, &count), 5.0, 1e-15);
    // With weights 1 and 3 the fraction of the length at t is 3t / (1 + 2t), so the midpoint lies
    // at t = 0.25 and not at 0.5. The round trip must undo this.
    for (double f : {0.1, 0.25, 0.5, 0.9}) {
        EXPECT_EQ(ag_spline_param_at_length(rat, 5 * f, 0, P, &t, &flag), 1);
        EXPECT_NEAR(P[0], 3 * f, 1e-12) << f;
        EXPECT_NEAR(P[1], 4 * f, 1e-12) << f;
        EXPECT_NEAR(ag_spline_length_to_param(rat, t, 0, &flag), 5 * f, 1e-12);
    }
    ag_free(&rat);
}

// The same arc is measured twice, once marked as a circle and once unmarked. The tolerances show
// the difference: 1e-13 for the marked one, 1e-6 for the integrated one.
TEST_F(ArcLengthFixture, QuarterCircleByTheCircleRuleAndByIntegration) {
    const double r = 3.0;
    AG_SPLINE* exact = quarterCircle(r, AG_CTYPE_CIRCLE);
    int count = -1;
    EXPECT_NEAR(ag_spline_length(exact, 0, &count), M_PI * r / 2, 1e-13);
    EXPECT_EQ(count, 0);
    for (double f : {0.05, 0.3, 0.5, 0.506, 0.507, 0.8, 0.97}) {
        double P[2], t = 0;
        // Starting from 1 proves that the call itself clears the flag.
        int flag = 1;
        EXPECT_EQ(ag_spline_param_at_length(exact, f * M_PI * r / 2, 0, P, &t, &flag), 1);
        EXPECT_EQ(flag, 0);
        EXPECT_NEAR(P[0], r * std::cos(f * M_PI / 2), 1e-9) << f;
        EXPECT_NEAR(P[1], r * std::sin(f * M_PI / 2), 1e-9) << f;
    }
    AG_SPLINE* integrated = quarterCircle(r, 0);
    EXPECT_NEAR(ag_spline_length(integrated, 0, &count), M_PI * r / 2, 1e-6);
    EXPECT_EQ(count, 0);
    ag_free(&exact);
    ag_free(&integrated);
    // Three points on the unit circle give the half circle, length pi.
    EXPECT_NEAR(
        ag_arc3_length((const double[]){1, 0}, (const double[]){0, 1}, (const double[]){-1, 0}, 2),
        M_PI, 1e-15);
    // Points on one line define no circle, and the result is the straight distance from first to
    // last, 3.
    EXPECT_EQ(
        ag_arc3_length((const double[]){0, 0}, (const double[]){1, 0}, (const double[]){3, 0}, 2),
        3.0);
}

// A count of 0 reports convergence, and then the error must stay within the tolerance asked.
TEST_F(ArcLengthFixture, AConvergedLengthMeetsItsTolerance) {
    // Splines whose speed varies strongly along a span, where a stop at
    // the first agreement of two extrapolants is far off.
    const struct {
        const char* what;
        AG_SPLINE* (*make)();
    } splines[] = {
        {"wavy plane cubic", [] { return wavyCubic(7, 3); }},
        {"wavy space cubic", [] { return wavyCubic(5, 11, 3); }},
        {"cubic with bunched control points",
         [] {
             // The speed grows from 3 * 0.01 = 0.03 at the start to about 29.5 at the end.
             return agtest::spline(3, 1, {0, 0, 0, 1, 1, 1}, {0, 0, 0.01, 0, 0.02, 0.01, 9, 4}, 2);
         }},
        {"cubic nearly turning back",
         [] {
             // The first coordinate runs forward, back and forward again. The speed falls from
             // about 30 at the ends to about 1.7 at the turns, near t = 0.22 and 0.78.
             return agtest::spline(3, 1, {0, 0, 0, 1, 1, 1}, {0, 0, 10, 1, -9, 1, 1, 0}, 2);
         }},
        {"integrated quarter circle", [] { return quarterCircle(3, 0); }},
    };
    for (const auto& sp : splines) {
        AG_SPLINE* probe = sp.make();
        const double reference = referenceLength(probe);
        ag_free(&probe);
        for (const double tol : {0.0, 1e-6, 1e-10}) {
            SCOPED_TRACE(testing::Message() << sp.what << ", tolerance " << tol);
            // A new spline for each tolerance, since a length cached for an earlier one could
            // otherwise answer the call.
            AG_SPLINE* bs = sp.make();
            int count = -1;
            const double length = ag_spline_length(bs, tol, &count);
            // A tolerance of 0 stands for the default, AG_TOL_PT.
            const double asked = tol > 0 ? tol : AG_TOL_PT;
            // These smooth spans converge well within the level cap at the
            // tolerances a caller asks for; at any tolerance, a span that
            // does not converge is reported, never a length passed off as
            // meeting it.
            if (tol >= 1e-6) {
                EXPECT_EQ(count, 0);
            }
            if (count == 0) {
                EXPECT_LE(std::fabs(length - reference), asked * std::fmax(1.0, reference))
                    << length << " against " << reference;
            }
            ag_free(&bs);
        }
    }
}

// The control points give the parabola y = x^2 on [0, 1], whose length is the integral of sqrt(1 +
// 4x^2), about 1.4789.
TEST_F(ArcLengthFixture, ParabolaAgainstItsClosedForm) {
    AG_SPLINE* bs = agtest::spline(2, 1, {0, 0, 1, 1}, {0, 0, 0.5, 0, 1, 1}, 2);
    const double L = (2 * std::sqrt(5.0) + std::asinh(2.0)) / 4;
    int count = -1;
    EXPECT_NEAR(ag_spline_length(bs, 0, &count), L, 1e-6);
    EXPECT_EQ(count, 0);
    ag_free(&bs);
    // The tight tolerance gets a spline without a cache, because a cached length within the point
    // tolerance may be reused.
    AG_SPLINE* fresh = agtest::spline(2, 1, {0, 0, 1, 1}, {0, 0, 0.5, 0, 1, 1}, 2);
    EXPECT_NEAR(ag_spline_length(fresh, 1e-12, &count), L, 1e-11);
    ag_free(&fresh);
}

// The round trip alone would miss an error common to both directions, so the parameter is also
// checked against a polyline.
TEST_F(ArcLengthFixture, LengthToParamInvertsParamAtLength) {
    AG_SPLINE* bs = wavyCubic(7, 3);
    int count = 0;
    const double L = ag_spline_length(bs, 0, &count);
    EXPECT_NEAR(L, polylineLength(bs, 0, 7, 20000), 1e-5);
    agtest::Random r(9);
    for (int i = 0; i < 50; ++i) {
        const double s = r.next(0, L);
        double P[2], t = 0;
        int flag = 0;
        int res = ag_spline_param_at_length(bs, s, 0, P, &t, &flag);
        // Lengths that fall on an end may return 2 or 3 instead of 1.
        EXPECT_GE(res, 1);
        EXPECT_EQ(flag, 0);
        EXPECT_NEAR(ag_spline_length_to_param(bs, t, 0, &flag), s, 2e-6) << s;
        EXPECT_NEAR(polylineLength(bs, 0, t, 4000), s, 1e-5);
    }
    ag_free(&bs);
}

// The return code tells where the length falls: 1 inside, 2 at the start, 3 at the end, and 0 for
// a null spline.
TEST_F(ArcLengthFixture, EndsGiveTwoAndThree) {
    AG_SPLINE* bs = wavyCubic(3, 4);
    int count = 0, flag = 0;
    const double L = ag_spline_length(bs, 0, &count);
    double P[2], t = -1, S[2], E[2];
    ag_spline_end_point(bs, 0, S);
    ag_spline_end_point(bs, 1, E);
    EXPECT_EQ(ag_spline_param_at_length(bs, 0, 0, P, &t, &flag), 2);
    EXPECT_EQ(t, 0.0);
    EXPECT_NEAR(P[0], S[0], 1e-15);
    // A length just short of the total is taken as the end, and t is then exactly the last knot.
    EXPECT_EQ(ag_spline_param_at_length(bs, L - 1e-7, 0, P, &t, &flag), 3);
    EXPECT_EQ(t, 3.0);
    EXPECT_NEAR(P[1], E[1], 1e-15);
    AG_CURVE* c = ag_curve_from_spline(bs);
    // Lengths outside the curve are clamped to the nearer end, with that end's code.
    EXPECT_EQ(ag_curve_param_at_length(c, -1, 0, P, &t, &flag), 2);
    EXPECT_EQ(ag_curve_param_at_length(c, L + 1, 0, P, &t, &flag), 3);
    EXPECT_EQ(ag_curve_param_at_fraction(c, 0.5, 0, P, &t, &flag), 1);
    EXPECT_NEAR(ag_curve_length_to_param(c, t, 0, &flag), L / 2, 2e-6);
    EXPECT_EQ(ag_spline_param_at_fraction(nullptr, 0.5, 0, P, &t, &flag), 0);
    ag_free(&c);
}

TEST_F(ArcLengthFixture, CacheKeptForCoarserAndReplacedForFiner) {
    AG_SPLINE* bs = wavyCubic(4, 5);
    int count = 0;
    const double L1 = ag_spline_length(bs, 1e-3, &count);
    AG_LENGTH_CACHE* first = cacheOf(bs);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tol, 1e-3);
    EXPECT_EQ(first->total, L1);
    int spans = 0;
    AG_LENGTH_SPAN* e = first->first;
    // The span records form a ring, so the loop ends on meeting the first again; there is one
    // record per knot span.
    do {
        ++spans;
        e = e->next;
    } while (e != first->first);
    EXPECT_EQ(spans, 4);
    // A coarser request is answered from the finer cache: same value, same record.
    EXPECT_EQ(ag_spline_length(bs, 1e-2, &count), L1);
    EXPECT_EQ(cacheOf(bs), first);
    // A finer request replaces the cache, so it is looked up again instead of going through the
    // old pointer.
    const double L2 = ag_spline_length(bs, 1e-8, &count);
    AG_LENGTH_CACHE* second = cacheOf(bs);
    EXPECT_EQ(second->tol, 1e-8);
    EXPECT_NEAR(L2, L1, 1e-3);
    // Within the point tolerance of the cached one: reused.
    EXPECT_EQ(ag_spline_length(bs, 1e-9, &count), L2);
    EXPECT_EQ(cacheOf(bs)->tol, 1e-8);
    ag_free(&bs);
}

TEST_F(ArcLengthFixture, OrientationAndFrames) {
    double v[3], w[3];
    ag_v_perp_frame((const double[]){0, 0, 1}, v, w);
    EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(std::vector<double>(w, w + 3), (std::vector<double>{0, 1, 0}));
    // For a normal that is not of unit length, v is still a unit vector while w, the cross product
    // of the normal and v, keeps the normal's length sqrt(2).
    ag_v_perp_frame((const double[]){1, 1, 0}, v, w);
    EXPECT_DOUBLE_EQ(v[0], -1 / std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(v[1], 1 / std::sqrt(2.0));
    EXPECT_EQ(v[2], 0.0);
    EXPECT_NEAR(w[2], std::sqrt(2.0), 1e-15);

    // A counter-clockwise square in the xy plane.
    AG_SPLINE* sq =
        agtest::spline(1, 4, {0, 1, 2, 3, 4}, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0}, 3);
    // The sign is relative to the given normal: 1 for counter-clockwise seen against it, -1 once
    // the normal is reversed.
    EXPECT_EQ(ag_spline_orientation(sq, (const double[]){0, 0, 1}), 1);
    EXPECT_EQ(ag_spline_orientation(sq, (const double[]){0, 0, -1}), -1);
    sq->form = -2;
    ASSERT_GT(ag_spline_form(sq), 0);
    double N[3];
    // The plane normal of this square points to -z, so its sign must not be read as the
    // orientation about +z.
    EXPECT_EQ(ag_spline_plane_normal(sq, N), 1);
    EXPECT_NEAR(N[2], -1.0, 1e-15);
    // The split pieces stay linked, and the curve built from the returned one holds both, as nbs
    // shows. Freeing that curve releases the whole square.
    AG_SPLINE* half = ag_spline_split(sq, 2.0);
    AG_CURVE* c = ag_curve_from_spline(half);
    EXPECT_EQ(c->nbs, 2);
    EXPECT_EQ(ag_curve_orientation(c, (const double[]){0, 0, 1}), 1);
    ag_free(&c);

    // A straight segment encloses no area and has no orientation, hence 0.
    AG_SPLINE* seg = agtest::spline(1, 1, {0, 1}, {0, 0, 0, 2, 0, 0}, 3);
    EXPECT_EQ(ag_spline_orientation(seg, (const double[]){0, 0, 1}), 0);
    ag_free(&seg);
    // A spline with two coordinates also gives 0, even though it turns a corner.
    AG_SPLINE* flat = agtest::spline(1, 2, {0, 1, 2}, {0, 0, 1, 0, 1, 1}, 2);
    EXPECT_EQ(ag_spline_orientation(flat, (const double[]){0, 0, 1}), 0);
    ag_free(&flat);
}

// Two pieces, of length 1 on [0, 1] and length 2 on [1, 2], so the speed doubles at the joint. At
// t = 1.5 the length is 1 + 0.5 * 2 = 2.
TEST_F(ArcLengthFixture, LengthsAtJoints) {
    AG_CURVE* c = ag_curve_from_spline(agtest::spline(1, 1, {0, 1}, {0, 0, 1, 0}, 2));
    ag_curve_append_spline(c, agtest::spline(1, 1, {1, 2}, {1, 0, 1, 2}, 2));
    int flag = 0, count = 0;
    EXPECT_EQ(ag_curve_length(c, 0, &count), 3.0);
    EXPECT_EQ(ag_curve_length_to_param(c, 0, 0, &flag), 0.0);
    EXPECT_EQ(ag_curve_length_to_param(c, 1, 0, &flag), 1.0);
    // A parameter this close to the joint counts as the joint: the result is exactly 1, without
    // the extra 1e-10 of the second piece.
    EXPECT_EQ(ag_curve_length_to_param(c, 1 + 0.5e-10, 0, &flag), 1.0);
    EXPECT_NEAR(ag_curve_length_to_param(c, 1.5, 0, &flag), 2.0, 1e-15);
    EXPECT_EQ(ag_curve_length_to_param(c, 2, 0, &flag), 3.0);
    double P[2], t = 0;
    EXPECT_EQ(ag_curve_param_at_length(c, 2.0, 0, P, &t, &flag), 1);
    EXPECT_NEAR(t, 1.5, 1e-15);
    // Starting at t = 0.5, a length of 1.5 uses up the 0.5 left in the first piece and half of the
    // second, which ends at t = 1.5.
    EXPECT_EQ(ag_curve_param_at_length_from(c, 0.5, 1.5, 0, P, &t, &flag), 1);
    EXPECT_NEAR(t, 1.5, 1e-15);
    ag_free(&c);
}

// The codes separate a missing output array (-1), a missing object (-2) and an object of the wrong
// kind (-3); 0 is success.
TEST_F(ArcLengthFixture, QueryCodes) {
    AG_SPLINE* bs = wavyCubic(2, 6, 4);
    double P[4], D[4], K[4];
    EXPECT_EQ(ag_query_end_point(nullptr, P), -2);
    EXPECT_EQ(ag_query_end_point(bs, nullptr), -1);
    EXPECT_EQ(ag_query_end_point(bs, P), 0);
    EXPECT_EQ(P[0], ag_spline_last_point(bs)[0]);
    EXPECT_EQ(ag_query_start_point(bs, P), 0);
    EXPECT_EQ(P[3], bs->node0->Pw[3]);
    EXPECT_EQ(ag_query_point(bs, 0.5, nullptr), -1);
    EXPECT_EQ(ag_query_point(nullptr, 0.5, P), -2);
    EXPECT_EQ(ag_query_point(bs, 0.5, P), 0);
    EXPECT_EQ(ag_eval_derivative(bs, 0.5, D), 0);
    EXPECT_EQ(ag_eval_derivative(nullptr, 0.5, D), -2);
    EXPECT_EQ(ag_query_curvature(bs, 0.5, K), 0);
    EXPECT_EQ(ag_query_point_deriv_curvature(bs, 0.5, P, D, nullptr), -1);
    EXPECT_EQ(ag_query_point_deriv_curvature(bs, 0.5, P, D, K), 0);
    // A curve is not a two-parameter object.
    EXPECT_EQ(ag_query_srf_point(bs, 0, 0, P), -3);
    EXPECT_EQ(ag_query_srf_normal(nullptr, 0, 0, P), -2);
    EXPECT_EQ(ag_query_srf_partials(bs, 0, 0, P, nullptr), -1);

    // A trimming edge answers the ends of its edge, swapped when reversed.
    AG_TEDGE te{};
    te.id = AG_TEDGE_ID;
    // The trimming edge lives on the stack and borrows the spline, so the spline alone is freed.
    te.edge = bs;
    te.revedge = 1;
    EXPECT_EQ(ag_query_start_point(&te, P), 0);
    EXPECT_EQ(P[0], ag_spline_last_point(bs)[0]);
    ag_free(&bs);
}

// Follows positions near a closed guide: ag_length_to turns each into a length, and that length is
// turned back into a curve point, which must be the foot of the position.
TEST_F(ArcLengthFixture, TheGuideRoad) {
    // A closed guide in view pixels.
    AG_SPLINE* bs = closedCubic(30, 400, 300, 200, 120);
    AG_CURVE* c = ag_curve_from_spline(bs);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ag_curve_ends_meet(c), 1);
    int count = -1;
    const double L = ag_curve_length(c, 0, &count);
    EXPECT_EQ(count, 0);
    double d[2];
    ag_curve_domain(c, d);
    EXPECT_NEAR(L, polylineLength(c, d[0], d[1], 40000), 1e-4);
    agtest::Random r(21);
    for (int i = 0; i < 60; ++i) {
        const double u = r.next(0, 2 * M_PI);
        // The positions scatter by up to 4 percent about the ellipse that carries the control
        // points.
        const double rad = 1 + r.next(-0.04, 0.04);
        const double pen[2] = {400 + 200 * rad * std::cos(u), 300 + 120 * rad * std::sin(u)};
        double s = -1;
        ASSERT_EQ(ag_length_to(c, pen, nullptr, &s), 0);
        EXPECT_GE(s, 0);
        EXPECT_LE(s, L);
        double P[2], t = 0, D[2];
        int flag = 0;
        // Code 2 or 3 is accepted as well, because a foot may fall on the seam.
        EXPECT_GE(ag_curve_param_at_length(c, s, 0, P, &t, &flag), 1);
        EXPECT_EQ(flag, 0);
        ASSERT_EQ(ag_eval_derivative(c, t, D), 0);
        // P is the foot of the pen position: the offset is normal to the tangent.
        const double off[2] = {pen[0] - P[0], pen[1] - P[1]};
        EXPECT_NEAR((off[0] * D[0] + off[1] * D[1]) / std::hypot(D[0], D[1]), 0.0, 1e-3) << i;
        EXPECT_NEAR(ag_curve_length_to_param(c, t, 0, &flag), s, 1e-5);
    }
    // The start point is at length 0; parameters map straight through.
    double S[2];
    ag_curve_end_point(c, 0, S);
    double s = -1;
    EXPECT_EQ(ag_length_to(c, S, nullptr, &s), 0);
    EXPECT_EQ(s, 0.0);
    const double tq = (d[0] + d[1]) / 3;
    // Without a point the parameter is measured instead.
    EXPECT_EQ(ag_length_to(c, nullptr, &tq, &s), 0);
    int flag = 0;
    EXPECT_NEAR(s, ag_curve_length_to_param(c, tq, 0, &flag), 1e-6);
    // A B-spline is measured through a temporary curve.
    double s2 = -1;
    // The spline still belongs to the curve c here, so measuring it must leave it intact.
    EXPECT_EQ(ag_length_to(bs, nullptr, &tq, &s2), 0);
    EXPECT_NEAR(s2, s, 1e-5);
    ag_free(&c);
}

TEST_F(ArcLengthFixture, BadInput) {
    double s = 5;
    // The result is set to 0 even when the call fails; it held 5 before.
    EXPECT_EQ(ag_length_to(nullptr, nullptr, nullptr, &s), -2);
    EXPECT_EQ(s, 0.0);
    // A missing result pointer is reported ahead of the missing object.
    EXPECT_EQ(ag_length_to(nullptr, nullptr, nullptr, nullptr), -1);
    AG_SPLINE* bs = wavyCubic(3, 8);
    AG_CURVE* c = ag_curve_from_spline(bs);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double P[2] = {nan, 1};
    // A coordinate that is not a number is refused with its own code, -4.
    EXPECT_EQ(ag_length_to(c, P, nullptr, &s), -4);
    agtest::Segment* seg =
        agtest::makeSegment(2, 0, 1, (const double[]){0, 0}, (const double[]){1, 0});
    // The point still holds the NaN, so -3 shows that the kind of object is judged first.
    EXPECT_EQ(ag_length_to(seg, P, nullptr, &s), -3);
    ag_free(&seg);
    ag_free(&c);

    // A curve of zero length.
    AG_SPLINE* dot = agtest::spline(3, 2, {0, 0, 0, 1, 2, 2, 2}, std::vector<double>(10, 1.0), 2);
    int count = 0, flag = 0;
    EXPECT_EQ(ag_spline_length(dot, 0, &count), 0.0);
    double Q[2], t = -1;
    EXPECT_EQ(ag_spline_param_at_length(dot, 0.0, 0, Q, &t, &flag), 2);
    EXPECT_EQ(ag_spline_param_at_length(dot, 0.5, 0, Q, &t, &flag), 3);
    AG_CURVE* dc = ag_curve_from_spline(dot);
    const double away[2] = {4, 4};
    EXPECT_EQ(ag_length_to(dc, away, nullptr, &s), 0);
    EXPECT_EQ(s, 0.0);
    ag_free(&dc);

    // Four coordinates are measured.
    AG_SPLINE* line4 = agtest::spline(1, 1, {0, 1}, {0, 0, 0, 0, 1, 2, 2, 4}, 4);
    EXPECT_EQ(ag_spline_length(line4, 0, &count), 5.0);
    ag_free(&line4);
    AG_SPLINE* wavy4 = wavyCubic(3, 9, 4);
    const double L = ag_spline_length(wavy4, 0, &count);
    EXPECT_NEAR(L, polylineLength(wavy4, 0, 3, 20000), 1e-5);
    double R[4];
    EXPECT_EQ(ag_spline_param_at_length(wavy4, L / 3, 0, R, &t, &flag), 1);
    EXPECT_NEAR(ag_spline_length_to_param(wavy4, t, 0, &flag), L / 3, 2e-6);
    ag_free(&wavy4);
}

TEST_F(ArcLengthFixture, LengthToThroughConversion) {
    agtest::SurfaceClass surfaces;
    agtest::TopologyClasses topology;
    // A trimming edge running against its 3-D edge is measured from the
    // edge's end, which is where the reversed curve starts.
    const double A[3] = {0, 0, 0}, B[3] = {2, 0, 0};
    AG_TEDGE* te = ag_tedge_make(nullptr, ag_curve_line_on(0, 2, A, B, 3), nullptr);
    te->revedge = 1;
    const double P[3] = {0.5, 0.3, 0};
    double s = -1;
    // The foot on the edge is x = 0.5, and measured from the end at x = 2 that is 1.5.
    EXPECT_EQ(ag_length_to(te, P, nullptr, &s), 0);
    EXPECT_NEAR(s, 1.5, 1e-9);
    // The reversed curve runs over the negated parameters, -2 to 0, so -1.25 is the point x = 1.25
    // and lies 0.75 from the end.
    const double t = -1.25;
    EXPECT_EQ(ag_length_to(te, nullptr, &t, &s), 0);
    EXPECT_NEAR(s, 0.75, 1e-9);
    // A list of two pieces that meet end to end is joined, then measured.
    const double C[3] = {2, 3, 0};
    AG_LIST* l = agtest::list({ag_curve_line_on(0, 2, A, B, 3), ag_curve_line_on(0, 3, B, C, 3)});
    // The foot is (2, 1, 0), one unit into the second piece, so the length is 2 + 1 = 3.
    const double Q[3] = {2.2, 1, 0};
    EXPECT_EQ(ag_length_to(l, Q, nullptr, &s), 0);
    EXPECT_NEAR(s, 3.0, 1e-9);
    // A trimming edge without a 3-D edge has nothing to measure.
    AG_TEDGE* bare = ag_tedge_make(nullptr, nullptr, nullptr);
    EXPECT_EQ(ag_length_to(bare, P, nullptr, &s), -3);
    ag_free(&bare);
    ag_free(&l);
    ag_free(&te);
}
