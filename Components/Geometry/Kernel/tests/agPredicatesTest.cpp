/*
 * Checks the geometric predicates on small inputs whose answers can be worked out by hand: frames
 * and curvature, points and planes, and comparisons and classifications of splines. Many of these
 * functions return a code rather than a plain yes or no, with a separate value for degenerate
 * input such as a straight line or coincident points. The cases therefore pair a regular input
 * with a degenerate one or with one just outside the tolerance. The tests share no state beyond
 * the library set up by the fixture.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct PredicateFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

} // namespace

TEST_F(PredicateFixture, FrenetFrameOfAHelix) {
    // (cos t, sin t, t) at t = 0.
    const double d1[3] = {0, 1, 1}, d2[3] = {-1, 0, 0}, d3[3] = {0, -1, 0};
    double T[3], N[3], B[3], kappa = 0, tau = 0;
    // d1 x d2 = (0, -1, 1) has length sqrt(2), as d1 has. Curvature is sqrt(2) / sqrt(2)^3 = 0.5,
    // and torsion is (d1 x d2) . d3 / 2 = 0.5.
    EXPECT_EQ(ag_frenet_from_derivs(d1, d2, d3, AG_EPS10, T, N, B, &kappa, &tau), 0);
    const double r = 1 / std::sqrt(2.0);
    EXPECT_NEAR(T[1], r, 1e-15);
    EXPECT_NEAR(T[2], r, 1e-15);
    EXPECT_NEAR(kappa, 0.5, 1e-15);
    EXPECT_NEAR(tau, 0.5, 1e-15);
    double TxN[3];
    ag_v_cross(T, N, TxN);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(B[i], TxN[i], 1e-15);
    // A straight line: zero curvature.
    const double s2[3] = {0, 0, 0};
    // Code 2 reports the missing curvature, and tau is overwritten with 0 instead of keeping the
    // 0.5 of the helix.
    EXPECT_EQ(ag_frenet_from_derivs(d1, s2, s2, AG_EPS10, T, N, B, &kappa, &tau), 2);
    EXPECT_EQ(tau, 0);
    AG_SPLINE* l = agtest::spline(1, 1, {}, {0, 0, 0, 1, 2, 3}, 3);
    // The output order differs from ag_frenet_from_derivs: kappa comes right after T, before N and
    // B.
    EXPECT_EQ(ag_spline_frenet(0.5, l, T, &kappa, N, B, &tau), 1);
    EXPECT_EQ(B[0], 0);
    ag_free(&l);
}

TEST_F(PredicateFixture, DigitsNormalsAndRectangles) {
    EXPECT_EQ(ag_equal_digits(1.0, 1.0001, 3), 1);
    EXPECT_EQ(ag_equal_digits(1.0, 1.0001, 5), 0);
    // Against zero there are no leading digits to share, so the size of the other value decides:
    // 1e-6 passes for five digits, 1e-4 does not.
    EXPECT_EQ(ag_equal_digits(0, 1e-6, 5), 1);
    EXPECT_EQ(ag_equal_digits(0, 1e-4, 5), 0);
    EXPECT_EQ(ag_equal_digits(2, 2, 0), 1);

    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {2, 0, 0}, d[3] = {0, 1, 0};
    double N[3];
    // The points lie on the x axis and fix no plane. The return value 1 says so, yet N is still a
    // unit vector perpendicular to that line.
    EXPECT_EQ(ag_plane_normal(a, b, c, 3, N), 1);
    EXPECT_NEAR(ag_v_len(N, 3), 1, 1e-15);
    EXPECT_NEAR(N[0], 0, 1e-15);
    EXPECT_EQ(ag_plane_normal(b, a, d, 3, N), 0);
    EXPECT_EQ(ag_plane_normal(b, a, d, 2, N), 0);
    EXPECT_EQ(N[2], 1);

    const double U[3] = {1, 0, 0}, V[3] = {0, 1, 0}, Z[3] = {0, 0, 1}, Q[3] = {0, 0, 1};
    // Two parallel unit squares one apart in z: near for a distance of 1.5, not for 0.5. Identical
    // squares are near even at 0.
    EXPECT_EQ(ag_rects_near(a, U, V, 1, 1, Z, Q, U, V, 1, 1, Z, 1.5), 1);
    EXPECT_EQ(ag_rects_near(a, U, V, 1, 1, Z, Q, U, V, 1, 1, Z, 0.5), 0);
    EXPECT_EQ(ag_rects_near(a, U, V, 1, 1, Z, a, U, V, 1, 1, Z, 0), 1);

    double k = ag_signed_curvature(U, V, nullptr, 0);
    EXPECT_EQ(k, 1);
    // Z points the same way as U x V, so the change of sign comes from the last argument.
    EXPECT_EQ(ag_signed_curvature(U, V, Z, 1), -1);
    // A zero first derivative leaves the curvature undefined, and the result is the marker value
    // -1e10.
    EXPECT_EQ(ag_signed_curvature(a, V, nullptr, 0), -1e10);
    EXPECT_EQ(ag_v_parallel_ang(U, b, 3), 1);
}

TEST_F(PredicateFixture, CoincidenceForwardAndReversed) {
    AG_SPLINE* a = agtest::spline(2, 2, {0, 0, 1, 3, 3}, {0, 0, 1, 1, 2, 0, 3, 1}, 2);
    // The points of a in reverse order with the knots mirrored by t -> 3 - t, which moves the
    // inner knot from 1 to 2: the same curve run backwards, reported as -1.
    AG_SPLINE* b = agtest::spline(2, 2, {0, 0, 2, 3, 3}, {3, 1, 2, 0, 1, 1, 0, 0}, 2);
    AG_SPLINE* c = agtest::spline(2, 2, {0, 0, 1, 3, 3}, {3, 1, 2, 0, 1, 1, 0, 0}, 2);
    int out = 7;
    EXPECT_EQ(ag_splines_coincide(a, b, 1e-9, &out), -1);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(ag_splines_coincide(a, c, 1e-9, &out), 0); // reversed points, other spacing
    EXPECT_EQ(ag_splines_coincide(a, a, 1e-9, &out), 1);
    EXPECT_EQ(ag_splines_same_knots(a, c), 1);
    EXPECT_EQ(ag_splines_same_knots(a, b), 0);
    // The last two arguments pick the ends: the start of a against the end of b, both (0, 0).
    EXPECT_EQ(ag_splines_end_cvs_equal(a, b, 1e-9, 0, 1), 1);
    for (AG_SPLINE* s : {a, b, c})
        ag_free(&s);

    // Rational one-span splines equal up to a projective rescaling of weights.
    AG_SPLINE* p = agtest::spline(2, 1, {}, {0, 0, 1, 1, 1, 0.5, 2, 0, 1}, 2, true);
    // Scaling the weights 1, 0.5, 1 by 1, 2, 4 gives 1, 1, 4 and leaves the curve unchanged; w1 *
    // w1 / (w0 * w2) stays 0.25. The middle weight of 1.5 set below makes it 0.5625, a different
    // curve.
    AG_SPLINE* q = agtest::spline(2, 1, {}, {0, 0, 1, 1, 1, 1.0, 2, 0, 4}, 2, true);
    EXPECT_EQ(ag_bezier_splines_equal(p, q, 1e-9, 1), 1);
    q->node0->next->Pw[2] = 1.5;
    EXPECT_EQ(ag_bezier_splines_equal(p, q, 1e-9, 1), 0);
    ag_free(&p);
    ag_free(&q);
}

TEST_F(PredicateFixture, OpenClosedPeriodicAndTinyForms) {
    struct Case {
        const char* name;
        AG_SPLINE* bs;
        int form;
    };
    // Closed: the ends meet, the neighbours do not wrap.
    AG_SPLINE* closed = agtest::spline(2, 3, {}, {0, 0, 2, 0, 2, 2, 0, 2, 0, 0}, 2);
    // Periodic: uniform knots and wrapped control points.
    AG_SPLINE* periodic =
        agtest::spline(2, 4, {-1, 0, 1, 2, 3, 4, 5}, {0, 0, 2, 0, 2, 2, 0, 2, 0, 0, 2, 0}, 2);
    AG_SPLINE* open = agtest::spline(2, 2, {}, {0, 0, 1, 1, 2, 0, 3, 1}, 2);
    // The ends meet, but all the points lie within about 1e-8 of each other; such a collapsed
    // curve counts as open, not closed.
    AG_SPLINE* tiny = agtest::spline(2, 2, {}, {0, 0, 1e-8, 0, 0, 1e-8, 0, 0}, 2);
    const Case cases[] = {
        {"closed", closed, 1}, {"periodic", periodic, 2}, {"open", open, 0}, {"tiny", tiny, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // None of the expected answers, so a stored form handed back unchanged would fail.
        c.bs->form = -2;
        EXPECT_EQ(ag_spline_form(c.bs), c.form);
    }
    EXPECT_EQ(ag_spline_ends_meet(closed), 1);
    EXPECT_EQ(ag_spline_ends_meet(open), 0);
    for (const Case& c : cases) {
        // The cases are const, while ag_free takes the address of a pointer it can change.
        AG_SPLINE* s = c.bs;
        ag_free(&s);
    }
}

TEST_F(PredicateFixture, ClampingKnotsAndWeights) {
    AG_SPLINE* a = agtest::spline(3, 2, {}, {}, 1);
    EXPECT_EQ(ag_spline_clamped(a), 1);
    EXPECT_EQ(ag_spline_is_bezier(a), 0);
    EXPECT_EQ(ag_spline_param_at_end(a, 1e-11), -1);
    // -1 stands for the start, 1 for the end and 0 for a parameter in between; a distance of 1e-11
    // from the start still counts as being there.
    EXPECT_EQ(ag_spline_param_at_end(a, 2), 1);
    EXPECT_EQ(ag_spline_param_at_end(a, 1), 0);
    EXPECT_EQ(ag_spline_param_on_knot(1 + 5e-11, a), 1);
    EXPECT_EQ(ag_spline_param_on_knot(0.5, a), 0);
    ag_free(&a);
    AG_SPLINE* u = agtest::spline(2, 2, {0, 1, 2, 3, 4}, {}, 1);
    EXPECT_EQ(ag_spline_end_clamped(u, 0), 0);
    EXPECT_EQ(ag_spline_clamped(u), 0);
    ag_free(&u);
    // In this knot layout a clamped end repeats its knot as often as the degree, so for degree 1 a
    // single end knot is enough.
    AG_SPLINE* l = agtest::spline(1, 3, {}, {}, 1);
    EXPECT_EQ(ag_spline_clamped(l), 1);
    ag_free(&l);
    AG_SPLINE* w = agtest::spline(2, 1, {}, {0, 0, 1, 1, 1, 1.5, 2, 0, 1}, 2, true);
    // The weights differ by 0.5, which lies between the two tolerances tried.
    EXPECT_EQ(ag_spline_has_weights(w, 0.1), 1);
    EXPECT_EQ(ag_spline_has_weights(w, 0.6), 0);
    ag_free(&w);
}

TEST_F(PredicateFixture, PointsPlanesAndQuads) {
    const double P[3] = {0, 0, 0}, Q[3] = {1, 0, 0}, R[3] = {2, 0, 0}, S[3] = {0, 1, 0};
    EXPECT_EQ(ag_three_points_classify(P, P, P, 0.01, 0.1, 3), 2);
    EXPECT_EQ(ag_three_points_classify(P, Q, R, 0.01, 1e-3, 3), 1);
    EXPECT_EQ(ag_three_points_classify(P, Q, S, 0.01, 1e-3, 3), 0);
    int co = 0;
    EXPECT_EQ(ag_points_collinear(P, Q, R, 3, &co), 1);
    EXPECT_EQ(co, 0);
    // A repeated point makes any three points collinear; co tells this case from three distinct
    // points on a line.
    EXPECT_EQ(ag_points_collinear(P, S, P, 3, &co), 1);
    EXPECT_EQ(co, 1);
    // Tup lifts a corner of the unit square out of its plane. Reflex stays in the plane but falls
    // inside the triangle P, Q, S, since 0.2 + 0.2 < 1, so the quad is no longer convex.
    const double T[3] = {1, 1, 0}, Tup[3] = {1, 1, 0.2}, Reflex[3] = {0.2, 0.2, 0};
    EXPECT_EQ(ag_quad_flat_convex(P, Q, T, S), 4);
    EXPECT_EQ(ag_quad_flat_convex(P, Q, Tup, S), 0);
    EXPECT_EQ(ag_quad_flat_convex(P, Q, Reflex, S), 0);
    EXPECT_EQ(ag_points_coplanar4(P, Q, S, T), 1);
    EXPECT_EQ(ag_points_coplanar4(P, Q, S, Tup), 0);
    double N[3];
    EXPECT_EQ(ag_segments_plane(P, Q, S, T, N), 1);
    EXPECT_NEAR(std::fabs(N[2]), 1, 1e-15);
    // All four points lie on the x axis, so no single plane is determined and the answer is -1.
    EXPECT_EQ(ag_segments_plane(P, Q, R, R, N), -1);
    const double U[3] = {1, 0, 0}, V[3] = {-1, 0, 0};
    EXPECT_EQ(ag_lines_coincide(P, U, R, Q, V, 1e-9, 3), 1);

    AG_SPLINE* flat = agtest::spline(2, 2, {}, {0, 0, 0, 1, 0, 0, 1, 1, 0, 2, 1, 0}, 3);
    double n[3];
    EXPECT_EQ(ag_spline_plane_normal(flat, n), 1);
    EXPECT_NEAR(std::fabs(n[2]), 1, 1e-15);
    const double o[3] = {0, 0, 0};
    EXPECT_EQ(ag_spline_in_plane(flat, o, n), 1);
    AG_SPLINE* straight = agtest::spline(2, 1, {}, {0, 0, 0, 1, 0, 0, 2, 0, 0}, 3);
    EXPECT_EQ(ag_spline_plane_normal(straight, n), -1);
    // The straight spline has no plane of its own, but it lies in z = 0, the plane of the flat
    // one.
    EXPECT_EQ(ag_splines_common_plane(flat, straight, n), 1);
    AG_SPLINE* flat2d = agtest::spline(2, 1, {}, {0, 0, 1, 1, 2, 0}, 2);
    EXPECT_EQ(ag_spline_plane_normal(flat2d, n), 0);
    EXPECT_EQ(ag_spline_in_plane(flat2d, o, n), 0);
    for (AG_SPLINE* s : {flat, straight, flat2d})
        ag_free(&s);

    // Starts at a value that no comparison below expects, so a code left unwritten would show.
    int code = 9;
    EXPECT_EQ(ag_values_compare(2, 2, 1e-9, 1e6, 1, &code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ag_values_compare(1e-9, 2e-9, 1e-9, 1e6, 0, &code), 0);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(ag_values_compare(1e-9, 5, 1e-9, 1e6, 0, &code), 1);
    EXPECT_EQ(code, 4);
}

TEST_F(PredicateFixture, SmoothJoinsAndMeetingSplines) {
    AG_SPLINE* a = agtest::spline(2, 1, {0, 0, 1, 1}, {0, 0, 1, 0, 2, 0}, 2);
    AG_SPLINE* b = agtest::spline(2, 1, {1, 1, 2, 2}, {2, 0, 3, 0, 4, 1}, 2);
    // Starts where a ends, at (2, 0), as b does, but heads along y while a arrives along x: only
    // the tangent sets the two joins apart.
    AG_SPLINE* c = agtest::spline(2, 1, {1, 1, 2, 2}, {2, 0, 2, 1, 2, 2}, 2);
    EXPECT_EQ(ag_splines_join_smooth(a, b), 1);
    EXPECT_EQ(ag_splines_join_smooth(a, c), 0);
    EXPECT_NEAR(ag_spline_chord_length(a), 2, 1e-15);
    for (AG_SPLINE* s : {a, b, c})
        ag_free(&s);
    AG_LIST_ENDS ends{nullptr, nullptr};
    // An empty list has nothing to compare afterwards; the call only has to return.
    ag_list_reverse(&ends);
}
