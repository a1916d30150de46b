/*
 * Builds circles, arcs, segments and polylines with the kernel's constructors and checks the
 * splines by evaluating them, not by comparing control points alone. A typical test calls a
 * constructor, looks at the status code and span count, passes the spline to expectOnCircle and
 * then releases it with ag_free, since the caller owns what a constructor returns. The later tests
 * turn to degenerate or non-finite input and to allocations that fail. Point tolerance is state
 * shared by the whole kernel, so a test that raises it does so through a guard that puts it back.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// GoogleTest makes a new fixture object for each TEST_F, so agtest::init runs again before every
// test here.
struct CircleFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

// Every point at distance r from C, every tangent perpendicular to the
// radius, at 1000 parameters.
void expectOnCircle(AG_SPLINE* bs, const double* C, double r, int dim) {
    // A fatal assertion in a helper returns from the helper alone; the test that called it carries
    // on with its next statement.
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(ag_check(bs), 0);
    if (ag_check(bs) != 0)
        ag_check_report(bs, 1);
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    for (double t : agtest::params(t0, t1, 1000)) {
        // The arrays start at zero and have room for three coordinates, so a 2-D spline leaves the
        // third component at zero and the loop below reads only dim entries.
        double P[3] = {0, 0, 0}, D[3] = {0, 0, 0};
        ASSERT_GE(ag_eval_deriv(t, bs, P, D), 0);
        double R[3] = {0, 0, 0};
        for (int i = 0; i < dim; ++i)
            R[i] = P[i] - C[i];
        // The bound is relative: a radius of 2.5 allows an error of 2.5e-12.
        EXPECT_NEAR(ag_v_len(R, dim), r, 1e-12 * r) << t;
        // Dividing by both lengths makes the test independent of the radius and of the speed of
        // the parametrisation. A zero tangent would give NaN, which EXPECT_NEAR reports as a
        // failure.
        const double cosine = ag_v_dot(R, D, dim) / (ag_v_len(R, dim) * ag_v_len(D, dim));
        EXPECT_NEAR(cosine, 0.0, 1e-12) << t;
    }
}

// Raises the point tolerance for the guard's lifetime.
struct PointTolerance {
    // The member initialiser reads AG_TOL_PT before the body changes it. Setting the new tolerance
    // first would save the raised value, and the destructor would then restore nothing.
    explicit PointTolerance(double p) : saved(AG_TOL_PT) { ag_tol_derive_point(p); }
    ~PointTolerance() { ag_tol_derive_point(saved); }
    double saved;
};

// Lists each distinct knot from node0 to noden once. Nodes at a repeated knot share one knot
// record, so the loop compares addresses rather than values; two records holding equal numbers
// would both be listed. A full circle with double inner knots gives 5 entries.
std::vector<double> knotValues(const AG_SPLINE* bs) {
    std::vector<double> out;
    // The stop is the node after noden, so that noden itself is still visited; the null test comes
    // first for a null link inside the range.
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden->next; nd = nd->next)
        if (nd == bs->node0 || nd->t != nd->prev->t)
            out.push_back(*nd->t);
    return out;
}

} // namespace

// The tangents at (1, 0) and (0, 1) meet at (1, 1), and the weight is the cosine of half the 90
// degree sweep, sqrt(0.5). The odd start values 9 and -1 make an output that was not written show
// up as a failure.
TEST_F(CircleFixture, ArcApexAndThreePointCircle) {
    const double P[3] = {1, 0, 0}, Q[3] = {0, 1, 0}, R[3] = {0, 0, 0};
    double apex[3] = {9, 9, 9}, w = 0;
    int status = -1;
    ag_circle_arc_apex(P, Q, R, apex, &w, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(apex[0], 1, 1e-15);
    EXPECT_NEAR(apex[1], 1, 1e-15);
    EXPECT_NEAR(w, std::sqrt(0.5), 1e-15);
    // Opposite ends: untouched.
    const double O[3] = {-1, 0, 0};
    // Tangents at the two ends of a diameter are parallel, so there is no apex. The call still
    // reports status 0, which means a caller can only tell from the unchanged outputs.
    double keep[3] = {7, 7, 7}, kw = 5;
    ag_circle_arc_apex(P, O, R, keep, &kw, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(keep[0], 7.0);
    EXPECT_EQ(kw, 5.0);
    // An apex on the centre (within the squared point tolerance, here raised).
    {
        // The square of 0.099 is 0.009801, while the apex (0.005, 0.005) lies about 0.00707 from
        // the centre, so it counts as being on it.
        PointTolerance raised(0.099);
        const double p[3] = {0.005, 0, 0}, q[3] = {0, 0.005, 0};
        agtest::StatusCapture reports;
        ag_arc_middle_cp(p, q, R, apex, &w, &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(w, 1.0);
        // The count is asserted fatally because the next line indexes the first report.
        ASSERT_EQ(reports.reports().size(), 1u);
        EXPECT_EQ(reports.reports()[0].routine, 1141);
    }

    double C[2], r = 0, N[3];
    const double a[2] = {1, 0}, b[2] = {0, 1}, c[2] = {-1, 0}, d[2] = {2, 0};
    EXPECT_EQ(ag_circle_3pts(a, b, c, 2, C, &r, N), 0);
    EXPECT_NEAR(C[0], 0, 1e-15);
    EXPECT_NEAR(C[1], 0, 1e-15);
    EXPECT_NEAR(r, 1, 1e-15);
    // These three points lie on the x axis, so no circle passes through them and the result is 3.
    // Note that this is ag_circle_3pt, a different function from ag_circle_3pts above.
    EXPECT_EQ(ag_circle_3pt(a, c, d, 2, C, &r, N), 3);
}

// The angles sit on and between the limits where another piece is needed: 90 still takes one, 135
// and 180 two, 250 and 270 three, 300 and 359 four.
TEST_F(CircleFixture, ArcsStayOnTheirCircles) {
    const double C[3] = {1, -2, 0.5};
    const double r = 2.5;
    const double N[3] = {0, 0, 1};
    for (double degrees : {30.0, 90.0, 135.0, 180.0, 250.0, 270.0, 300.0, 359.0}) {
        SCOPED_TRACE(degrees);
        const double a = degrees * M_PI / 180;
        // Clockwise about N from P0 to P1: P1 at angle -a.
        const double P0[3] = {C[0] + r, C[1], C[2]};
        // At 90 degrees this gives (1, -4.5, 0.5), straight below the centre (1, -2, 0.5).
        const double P1[3] = {C[0] + r * std::cos(-a), C[1] + r * std::sin(-a), C[2]};
        int status = -1;
        AG_SPLINE* bs = ag_spline_arc_normal(P0, P1, C, N, r, 3, &status);
        EXPECT_EQ(status, 0);
        expectOnCircle(bs, C, r, 3);
        const int pieces = degrees <= 90 ? 1 : (degrees <= 180 ? 2 : (degrees <= 270 ? 3 : 4));
        // n also counts the empty span at each double inner knot, so three pieces have 3 + 2 = 5
        // spans and four have 4 + 3 = 7.
        EXPECT_EQ(bs->n, 2 * pieces - 1);
        EXPECT_EQ(bs->ctype, AG_CTYPE_CIRCLE);
        double M[3];
        // An arc running the wrong way round would pass expectOnCircle just as well. Half the end
        // parameter is the middle of the arc, which has to lie below the centre for every sweep in
        // the list.
        ag_eval_point(*bs->noden->t / 2, bs, M);
        EXPECT_LT(M[1], C[1] + 1e-9); // the clockwise side
        if (degrees == 90.0) {
            // In 3-D the weight follows the three coordinates, at index 3. For a 90 degree piece
            // the middle one is cos(45 degrees).
            EXPECT_NEAR(bs->node0->next->Pw[3], std::sqrt(0.5), 1e-15);
        }
        ag_free(&bs);
    }
    // Three points, 2-D and 3-D.
    const double p[2] = {3, 1}, q[2] = {1, 3}, s[2] = {-1, 1};
    int status = -1;
    // The points lie on the circle of radius 2 about (1, 1), with q halfway along, so half the end
    // parameter must return q.
    AG_SPLINE* arc = ag_spline_arc_3pt(p, q, s, 2, &status);
    EXPECT_EQ(status, 0);
    const double c2[2] = {1, 1};
    expectOnCircle(arc, c2, 2, 2);
    double Q[2];
    ag_eval_point(*arc->noden->t / 2, arc, Q);
    EXPECT_NEAR(Q[0], 1, 1e-12);
    EXPECT_NEAR(Q[1], 3, 1e-12);
    ag_free(&arc);
    const double P3[3] = {1, 0, 0}, Q3[3] = {0, 0, 1}, R3[3] = {-1, 0, 0};
    AG_SPLINE* arc3 = ag_spline_arc_3pt(P3, Q3, R3, 3, &status);
    const double o[3] = {0, 0, 0};
    expectOnCircle(arc3, o, 1, 3);
    ag_free(&arc3);
}

TEST_F(CircleFixture, ArcsByAngles) {
    // D is a point, not a vector: D - C is (2.5, 0), so angles count from the x axis. It need not
    // lie on the circle, being 2.5 away from C against a radius of 1.5.
    const double C[2] = {0.5, 0.25}, D[2] = {3, 0.25};
    const double r = 1.5;
    // A sweep just short of a full turn closes exactly.
    AG_SPLINE* full = ag_spline_arc_angles_2d(C, r, D, 0.3, 0.3 + 2 * M_PI - AG_TOL_PT / (2 * r));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->n, 7);
    AG_CNODE* last = ag_spline_last_node(full);
    // Compares bytes, so the last point must be a copy of the first and not merely close to it.
    EXPECT_EQ(std::memcmp(last->Pw, full->node0->Pw, 2 * sizeof(double)), 0);
    expectOnCircle(full, C, r, 2);
    // Knot steps 4 r sin(delta / 4) per piece.
    const auto k = knotValues(full);
    ASSERT_EQ(k.size(), 5u);
    // With r = 1.5 and four quarter pieces each step is 6 sin(pi / 8), about 2.296, slightly less
    // than the arc length 2.356.
    for (size_t i = 1; i < k.size(); ++i)
        EXPECT_NEAR(k[i] - k[i - 1], 4 * r * std::sin(M_PI / 2 / 4), 1e-12);
    ag_free(&full);
    // Exactly a quarter: one piece; two only beyond pi / 2 + tol / r.
    AG_SPLINE* quarter = ag_spline_arc_angles_2d(C, r, D, 0, M_PI / 2);
    EXPECT_EQ(quarter->n, 1);
    ag_free(&quarter);
    // The excess of 2 tol / r is twice the allowance, so a second piece appears and n becomes 3.
    AG_SPLINE* two = ag_spline_arc_angles_2d(C, r, D, 0, M_PI / 2 + 2 * AG_TOL_PT / r);
    EXPECT_EQ(two->n, 3);
    ag_free(&two);
    // Clockwise in 2-D; refused in 3-D.
    AG_SPLINE* cw = ag_spline_arc_angles_2d(C, r, D, 0, -1);
    ASSERT_NE(cw, nullptr);
    double P[2];
    ag_eval_point(*cw->noden->t, cw, P);
    EXPECT_NEAR(P[0], C[0] + r * std::cos(-1.0), 1e-12);
    EXPECT_NEAR(P[1], C[1] + r * std::sin(-1.0), 1e-12);
    expectOnCircle(cw, C, r, 2);
    ag_free(&cw);
    const double C3[3] = {0, 0, 0}, A[3] = {0, 0, 1}, D3[3] = {1, 0, 0};
    EXPECT_EQ(ag_spline_arc_angles_3d(C3, A, r, D3, 0, -1), nullptr);
    AG_SPLINE* up = ag_spline_arc_angles_3d(C3, A, r, D3, 0, 2);
    expectOnCircle(up, C3, r, 3);
    ag_free(&up);
}

TEST_F(CircleFixture, FullCircles) {
    const double C[2] = {2, 1};
    double N2[3] = {0, 0, 1};
    int status = -1;
    AG_SPLINE* c = ag_spline_circle(C, 3, N2, 2, &status);
    EXPECT_EQ(status, 0);
    expectOnCircle(c, C, 3, 2);
    EXPECT_EQ(c->n, 7);
    double P[2];
    // The circle starts at the top, (2, 4), and a quarter of the way on is at (5, 1), so it runs
    // clockwise about N2.
    ag_eval_point(0, c, P);
    EXPECT_NEAR(P[0], 2, 1e-15);
    EXPECT_NEAR(P[1], 4, 1e-15);
    ag_eval_point(*c->noden->t / 4, c, P);
    EXPECT_NEAR(P[0], 5, 1e-12);
    EXPECT_NEAR(P[1], 1, 1e-12);
    ag_free(&c);

    double N3[3] = {0, 0, 2};
    const double C3[3] = {1, 2, 3};
    AG_SPLINE* c3 = ag_spline_circle(C3, 0.5, N3, 3, &status);
    EXPECT_EQ(N3[2], 1.0); // normalised in place
    expectOnCircle(c3, C3, 0.5, 3);
    ag_free(&c3);

    const double p[3] = {1, 0, 0}, q[3] = {0, 1, 0}, s[3] = {-1, 0, 0}, o[3] = {0, 0, 0};
    AG_SPLINE* quartic = ag_spline_circle_3pt_quartic(p, q, s, 3, &status);
    ASSERT_NE(quartic, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(quartic->m, 4);
    // Twelve pieces meet at eleven inner knots, each repeated four times and so adding three empty
    // spans: 12 + 11 * 3 = 45.
    EXPECT_EQ(quartic->n, 45);
    EXPECT_EQ(*quartic->noden->t, 1.0);
    expectOnCircle(quartic, o, 1, 3);
    const auto k = knotValues(quartic);
    ASSERT_EQ(k.size(), 13u);
    for (size_t i = 0; i < k.size(); ++i)
        EXPECT_NEAR(k[i], i / 12.0, 1e-15);
    ag_free(&quartic);

    AG_SPLINE* three = ag_spline_circle_3pt(p, q, s, 3, &status);
    expectOnCircle(three, o, 1, 3);
    double P3[3];
    // The circle starts at p and runs towards q, which is a quarter turn away.
    ag_eval_point(*three->noden->t / 4, three, P3);
    EXPECT_NEAR(P3[0], 0, 1e-12);
    EXPECT_NEAR(P3[1], 1, 1e-12);
    ag_free(&three);
}

// Each construction with each of its allocations failing in turn gives no
// spline or a whole one: a knot record that could not be made no longer
// leaves a node without its knot in a spline handed back as made.
TEST_F(CircleFixture, ConstructionsFailingAnAllocationGiveNoneOrAWholeCircle) {
    struct Case {
        const char* name;
        AG_SPLINE* (*make)();
        double C[3];
        double r;
        int dim;
    };
    // The lambdas below are stored as plain function pointers and so cannot capture; static arrays
    // can be used without a capture.
    static const double p2[2] = {1, 0}, q2[2] = {0, 1}, s2[2] = {0, -1};
    static const double p3[3] = {1, 0, 0}, q3[3] = {0, 1, 0}, s3[3] = {-1, 0, 0};
    static const double o[3] = {0, 0, 0}, z[3] = {0, 0, 1}, d3[3] = {1, 0, 0};
    const Case cases[] = {
        {"full circle, plane",
         [] {
             int st = 0;
             return ag_spline_circle_3pt(p2, q2, s2, 2, &st);
         },
         {0, 0, 0},
         1,
         2},
        {"full circle, space",
         [] {
             int st = 0;
             return ag_spline_circle_3pt(p3, q3, s3, 3, &st);
         },
         {0, 0, 0},
         1,
         3},
        {"quartic circle",
         [] {
             int st = 0;
             return ag_spline_circle_3pt_quartic(p3, q3, s3, 3, &st);
         },
         {0, 0, 0},
         1,
         3},
        {"arc by angles, plane",
         [] { return ag_spline_arc_angles_2d(o, 1.0, q2, -2.5, 0.5); },
         {0, 0, 0},
         1,
         2},
        {"arc by angles, space",
         [] { return ag_spline_arc_angles_3d(o, z, 2.0, d3, 0.2, 4.0); },
         {0, 0, 0},
         2,
         3},
        {"arc through three points",
         [] {
             int st = 0;
             return ag_spline_arc_3pt(p3, q3, s3, 3, &st);
         },
         {0, 0, 0},
         1,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback is handed the spline and has to free it, whichever allocation failed on the
        // way.
        agtest::expectEachAllocationFailingInTurn(c.make, [&](AG_SPLINE* bs) {
            int nodes = 0;
            for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next, ++nodes)
                EXPECT_NE(nd->t, nullptr) << "node " << nodes;
            // A quadratic full circle has 7 + 4 - 1 = 10 nodes, the quartic one 45 + 8 - 1 = 52.
            // The geometry is evaluated only if the count is right, as evaluation walks these
            // nodes.
            EXPECT_EQ(nodes, bs->n + 2 * bs->m - 1);
            if (nodes == bs->n + 2 * bs->m - 1)
                expectOnCircle(bs, c.C, c.r, c.dim);
            ag_free(&bs);
        });
    }
}

TEST_F(CircleFixture, StatusesAndBadInput) {
    int status = 0;
    const double a[4] = {1, 0, 0, 0}, b[4] = {0, 1, 0, 0}, c[4] = {-1, 0, 0, 0};
    EXPECT_EQ(ag_spline_arc_3pt(a, b, c, 4, &status), nullptr);
    EXPECT_EQ(status, 1);
    const double d[2] = {2, 0};
    EXPECT_EQ(ag_spline_arc_3pt(a, c, d, 2, &status), nullptr); // collinear
    EXPECT_EQ(status, 2);
    EXPECT_EQ(ag_spline_arc_3pt(a, a, d, 2, &status), nullptr); // coincident
    EXPECT_EQ(status, 2);
    // A middle control point on the centre: still built, weight 1.
    const double p[3] = {0.005, 0, 0}, q[3] = {0, -0.005, 0}, o[3] = {0, 0, 0}, N[3] = {0, 0, 1};
    {
        PointTolerance raised(0.099);
        agtest::StatusCapture reports;
        // Status 3 comes together with a spline, so a non-zero status does not imply null and the
        // result still has to be freed.
        AG_SPLINE* tiny = ag_spline_arc_normal(p, q, o, N, 0.005, 3, &status);
        EXPECT_EQ(status, 3);
        ASSERT_NE(tiny, nullptr);
        ag_free(&tiny);
    }
    double N4[3] = {0, 0, 1};
    EXPECT_EQ(ag_spline_circle(o, 1, N4, 4, &status), nullptr);
    // Status numbers belong to one function: here 4 is the dimension, 1 the radius and 2 the
    // normal, whereas ag_spline_arc_3pt uses 1 for the dimension and 2 for points without a
    // circle.
    EXPECT_EQ(status, 4);
    EXPECT_EQ(ag_spline_circle(o, 0, N4, 2, &status), nullptr);
    EXPECT_EQ(status, 1);
    double zero[3] = {0, 0, 0};
    EXPECT_EQ(ag_spline_circle(o, 1, zero, 3, &status), nullptr);
    EXPECT_EQ(status, 2);
    // Comparisons with NaN are false, so a test such as r <= 0 does not catch it; NaN therefore
    // gets its own cases, in a centre, a radius and a point.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bad[3] = {nan, 0, 0};
    EXPECT_EQ(ag_spline_circle(bad, 1, N4, 2, &status), nullptr);
    EXPECT_NE(status, 0);
    EXPECT_EQ(ag_spline_circle(o, nan, N4, 2, &status), nullptr);
    EXPECT_EQ(ag_spline_arc_3pt(bad, b, c, 2, &status), nullptr);
    EXPECT_EQ(ag_spline_arc_angles_2d(o, nan, a, 0, 1), nullptr);
    EXPECT_EQ(ag_spline_arc_angles_2d(bad, 1, a, 0, 1), nullptr);
    EXPECT_EQ(ag_spline_line(bad, a, 2), nullptr);
    EXPECT_EQ(ag_spline_circle_3pt_quartic(a, c, d, 2, &status), nullptr);
    EXPECT_EQ(status, 2);
}

TEST_F(CircleFixture, SegmentsPolylinesAndWraps) {
    // The limit is inclusive: a length of exactly the point tolerance is accepted, 0.99 of it is
    // refused.
    const double P[2] = {0, 0}, Q[2] = {AG_TOL_PT, 0}, R[2] = {AG_TOL_PT * 0.99, 0};
    AG_SPLINE* seg = ag_spline_line(P, Q, 2);
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(*seg->noden->t, AG_TOL_PT);
    EXPECT_EQ(seg->ctype, AG_CTYPE_LINE);
    ag_free(&seg);
    EXPECT_EQ(ag_spline_line(P, R, 2), nullptr);

    double pts[3][2] = {{0, 0}, {3, 4}, {3, 0}};
    AG_CPOINT nodes[3];
    // Each node points into pts instead of holding a copy, which is why changing pts[1] further
    // down changes the list as well.
    for (int i = 0; i < 3; ++i)
        nodes[i] =
            AG_CPOINT{i < 2 ? &nodes[i + 1] : nullptr, i > 0 ? &nodes[i - 1] : nullptr, pts[i]};
    AG_CP_LIST list{AG_CP_LIST_ID, nullptr, nullptr, 2, 3, &nodes[0], &nodes[2], nullptr};
    AG_SPLINE* poly = ag_spline_polyline(&list);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->n, 2);
    // The knots add up chord lengths: 5 from (0, 0) to (3, 4), then 4 to (3, 0).
    EXPECT_EQ(*poly->noden->t, 9.0);
    EXPECT_EQ(poly->ctype, 0);
    ag_free(&poly);
    pts[1][0] = 0; // repeats the first point
    pts[1][1] = 0;
    EXPECT_EQ(ag_spline_polyline(&list), nullptr);

    double x = 7.5;
    // Three periods of 2 are taken off 7.5. The upper end 2 is inside the range and stays as it
    // is, not folded to 0.
    ag_wrap_periods(&x, 0, 2);
    EXPECT_EQ(x, 1.5);
    x = -0.5;
    ag_wrap_periods(&x, 0, 2);
    EXPECT_EQ(x, 1.5);
    x = 2;
    ag_wrap_periods(&x, 0, 2);
    EXPECT_EQ(x, 2.0);
    x = 3;
    ag_wrap_periods(&x, 1, 1); // empty range: unchanged
    EXPECT_EQ(x, 3.0);

    double M[2] = {0, 0};
    const double A[2] = {1, 0}, B[2] = {0, 1};
    EXPECT_EQ(ag_arc_midpoint_2d(A, B, M), 0);
    // The result is on the unit circle; the middle of the chord would be (0.5, 0.5).
    EXPECT_NEAR(M[0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(M[1], std::sqrt(0.5), 1e-15);

    int status = 0;
    const double a[2] = {1, 0}, b[2] = {0, 1}, c[2] = {-1, 0};
    AG_CURVE* sector = ag_curve_arc_3pt_closed(a, b, c, 2, 2, &status);
    ASSERT_NE(sector, nullptr);
    EXPECT_EQ(sector->nbs, 3);
    EXPECT_EQ(ag_curve_ends_meet(sector), 1);
    ag_free(&sector);
}
