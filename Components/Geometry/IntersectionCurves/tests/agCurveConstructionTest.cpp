/*
 * Compares curve-building routines with answers known in closed form: tangent estimates from
 * points, cubic interpolation of open and closed lists, one-span rational Beziers, arc requests
 * and a Newton search for tangency. Sample points go in as V3 arrays, PointList turns them into
 * the linked list the interpolators take, and evalAt, derivAt and knotValues read the resulting
 * splines back. The tests release the splines they get, while PointList releases its own list.
 * Outcome codes are checked beside the geometry, since they tell a fitted result from a fallback
 * or a refusal.
 */
#include "Components/Geometry/IntersectionCurves/agArcBuild.h"
#include "Components/Geometry/IntersectionCurves/agArcCubic.h"
#include "Components/Geometry/IntersectionCurves/agArcReq.h"
#include "Components/Geometry/IntersectionCurves/agCplInterp.h"
#include "Components/Geometry/IntersectionCurves/agTangentEstimates.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Projection/agConicArc.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using V3 = std::array<double, 3>;

// A point list of dim coordinates that frees itself.
struct PointList {
    AG_CP_LIST* cpl = nullptr;
    // The list is allocated with one node per point, so p stays on a real node through the copy.
    // V3 holds three numbers, so dim may be 3 at most; with dim 2 the z of each point is dropped.
    PointList(const std::vector<V3>& pts, int dim) {
        cpl = ag_cp_list_new(nullptr, nullptr, static_cast<int>(pts.size()), dim);
        AG_CPOINT* p = cpl->cp1;
        for (const V3& P : pts) {
            for (int i = 0; i < dim; ++i)
                p->P[i] = P[static_cast<size_t>(i)];
            p = p->next;
        }
    }
    // Tied to scope so that the list is also freed when a failed ASSERT leaves the test early.
    ~PointList() { ag_free(reinterpret_cast<void**>(&cpl)); }
};

// P starts at zero, so a coordinate that the evaluation of a planar spline does not write reads as
// 0.
V3 evalAt(AG_SPLINE* bs, double t) {
    V3 P{0, 0, 0};
    ag_eval_point(t, bs, P.data());
    return P;
}

// Returns the first derivative for order 1 and the second otherwise. At a knot the two
// neighbouring spans can differ in their derivatives, so the span to the right or left of t is
// located before the evaluation: side 1 suits the start of a curve, side -1 its end.
V3 derivAt(AG_SPLINE* bs, double t, int order, int side) {
    double P[3] = {0, 0, 0}, D1[3] = {0, 0, 0}, D2[3] = {0, 0, 0};
    double* out[3] = {P, D1, D2};
    if (side > 0)
        ag_spline_locate_span_right(t, bs);
    else
        ag_spline_locate_span_left(t, bs);
    ag_spline_eval(t, order, bs, out);
    const double* r = order == 1 ? D1 : D2;
    return {r[0], r[1], r[2]};
}

// Nodes of a multiple knot share one knot record, so a value is taken only where the record
// pointer changes, not where the number does. Nodes holding records a, a, b give two values. The
// walk includes noden, and node0 is taken without looking at its prev, which lies outside the
// range.
std::vector<double> knotValues(const AG_SPLINE* bs) {
    std::vector<double> out;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden->next; nd = nd->next)
        if (nd == bs->node0 || nd->t != nd->prev->t)
            out.push_back(*nd->t);
    return out;
}

} // namespace

TEST(TangentEstimates, ThreePointsGiveTheCircleTangent) {
    // Points on the circle of radius 2 about (1, -1) at three angles, in
    // order of travel (counter-clockwise): the tangent at angle a is
    // (-sin a, cos a).
    const double C[2] = {1, -1}, r = 2;
    // The gaps are uneven, 0.8 and 1.3 radians, so an estimate that merely took the chord between
    // the neighbours would miss the tangent at the middle point.
    const double angles[3] = {0.3, 1.1, 2.4};
    double P[3][2];
    for (int k = 0; k < 3; ++k) {
        P[k][0] = C[0] + r * std::cos(angles[k]);
        P[k][1] = C[1] + r * std::sin(angles[k]);
    }
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        double T[2] = {0, 0};
        int flag = -1;
        // The index which names the point whose tangent is wanted; the other two still shape the
        // circle. The expected vector has length 1, so the result must come back normalized.
        ag_tangent_3pt(which, P[0], P[1], P[2], T, 2, &flag);
        EXPECT_EQ(flag, 0);
        EXPECT_NEAR(T[0], -std::sin(angles[which]), 1e-12);
        EXPECT_NEAR(T[1], std::cos(angles[which]), 1e-12);
    }
    // Collinear equally spaced points: the line's direction at each.
    const double L[3][3] = {{0, 0, 0}, {1, 2, 2}, {2, 4, 4}};
    // Each step is (1, 2, 2), of length 3, which gives the unit direction (1/3, 2/3, 2/3). No
    // circle passes through these points, yet flag must stay 0.
    for (int which = 0; which < 3; ++which) {
        double T[3] = {0, 0, 0};
        int flag = -1;
        ag_tangent_3pt(which, L[0], L[1], L[2], T, 3, &flag);
        EXPECT_EQ(flag, 0);
        EXPECT_NEAR(T[0], 1.0 / 3, 1e-15);
        EXPECT_NEAR(T[1], 2.0 / 3, 1e-15);
        EXPECT_NEAR(T[2], 2.0 / 3, 1e-15);
    }
    // P1 on P0: flagged, and the longer chord P0 - P2 as it is.
    const double Q0[2] = {1, 1}, Q2[2] = {4, 5};
    double T[2] = {0, 0};
    int flag = 0;
    // Here P0 - P2 is (1 - 4, 1 - 5) = (-3, -4), of length 5. The flagged answer is therefore
    // neither unit length nor along the travel, and a caller has to look at flag before using T.
    ag_tangent_3pt(0, Q0, Q0, Q2, T, 2, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_DOUBLE_EQ(T[0], -3);
    EXPECT_DOUBLE_EQ(T[1], -4);
}

TEST(TangentEstimates, FourPointsGiveTheTangentOfTheCubicThroughThem) {
    // Points on the parabola y = x^2 - z / 2: the estimate is the tangent
    // of the cubic through them at their chord-length parameters, in
    // closed form the derivative of the Lagrange interpolant there.
    const double xs[4] = {-1, -0.2, 0.5, 1.3};
    double P[4][3];
    for (int k = 0; k < 4; ++k) {
        P[k][0] = xs[k];
        P[k][1] = xs[k] * xs[k];
        P[k][2] = -0.5 * xs[k];
    }
    // The first and last parameters are fixed at 0 and 1; the inner two are the chord length
    // travelled so far divided by the total.
    double s[4] = {0, 0, 0, 1};
    const double d1 = ag_v_dist(P[0], P[1], 3), d2 = ag_v_dist(P[1], P[2], 3);
    const double L = d1 + d2 + ag_v_dist(P[2], P[3], 3);
    s[1] = d1 / L;
    s[2] = (d1 + d2) / L;
    // Differentiates each basis polynomial by the product rule: for point i, one product of (x -
    // s[j]) for each left-out factor k, summed, then divided by the product of (s[i] - s[j]). The
    // weighted sum of the points is normalized because only the direction is compared. The four
    // parameters must differ, or the division fails.
    auto lagrangeDeriv = [&](double x, double* out) {
        for (int i = 0; i < 3; ++i)
            out[i] = 0;
        for (int i = 0; i < 4; ++i) {
            double d = 0;
            for (int k = 0; k < 4; ++k) {
                if (k == i)
                    continue;
                double prod = 1;
                for (int j = 0; j < 4; ++j)
                    if (j != i && j != k)
                        prod *= x - s[j];
                d += prod;
            }
            for (int j = 0; j < 4; ++j)
                if (j != i)
                    d /= s[i] - s[j];
            for (int c = 0; c < 3; ++c)
                out[c] += d * P[i][c];
        }
        ag_v_normalize(out, 3);
    };
    // End 0 is the first point, at parameter 0, and end 1 the last, at parameter 1.
    for (int e = 0; e < 2; ++e) {
        SCOPED_TRACE(e);
        double T[3] = {0, 0, 0}, D[3];
        int status = -1;
        ag_tangent_4pt(e, P[0], P[1], P[2], P[3], T, 3, &status);
        EXPECT_EQ(status, 0);
        lagrangeDeriv(e == 0 ? 0.0 : 1.0, D);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(T[i], D[i], 1e-12);
    }
    // A straight line with the last point nearly on the third: the
    // three-point fallback, still the line's direction along the travel.
    const double Q[4][2] = {{0, 0}, {1, 1}, {2, 2}, {2 + 1e-17, 2}};
    // In double precision 2 + 1e-17 rounds to 2, as the next number above 2 is about 4.4e-16 away,
    // so the last two points coincide. Status 2 reports the fallback, and its direction must still
    // be (1, 1) / sqrt 2 at both ends.
    for (int e = 0; e < 2; ++e) {
        double T[2] = {0, 0};
        int status = 0;
        ag_tangent_4pt(e, Q[0], Q[1], Q[2], Q[3], T, 2, &status);
        EXPECT_EQ(status, 2);
        EXPECT_NEAR(T[0], std::sqrt(0.5), 1e-12);
        EXPECT_NEAR(T[1], std::sqrt(0.5), 1e-12);
    }
    const double Z[2] = {5, 5};
    double T[2] = {9, 9};
    int status = 0;
    // With four equal points there is no direction to find: status 1 and a zero vector. T starts
    // at 9 to show that the zeros are really written.
    ag_tangent_4pt(1, Z, Z, Z, Z, T, 2, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(T[0], 0);
    EXPECT_EQ(T[1], 0);
}

TEST(CubicInterpolation, StraightLineDuplicatesAndShortClosedLists) {
    PointList two({{1, 2, 0}, {4, 6, 0}}, 2);
    int status = -1;
    AG_SPLINE* line = ag_cpl_interp_cubic(two.cpl, nullptr, 0, nullptr, 0, 0, &status);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(line->m, 3);
    const double t0 = *line->node0->t, t1 = *line->noden->t;
    // The chord is (3, 4). The cross product holds the eleven samples to its line, and the bounds
    // on x keep them between the end points 1 and 4, so the curve cannot overshoot.
    for (int k = 0; k <= 10; ++k) {
        const V3 P = evalAt(line, t0 + (t1 - t0) * k / 10);
        // On the segment: the cross product with the chord vanishes.
        EXPECT_NEAR((P[0] - 1) * 4 - (P[1] - 2) * 3, 0.0, 1e-12);
        EXPECT_GE(P[0], 1 - 1e-12);
        EXPECT_LE(P[0], 4 + 1e-12);
    }
    ag_spline_destroy(&line);

    // A given start tangent makes a true cubic leaving in that direction.
    const double up[2] = {0, 5};
    // The tangent has length 5, but just its direction is checked: no x component and a positive y
    // at the start. The far end is left without a tangent.
    AG_SPLINE* bent = ag_cpl_interp_cubic(two.cpl, up, 2, nullptr, 0, 0, &status);
    ASSERT_NE(bent, nullptr);
    const V3 D = derivAt(bent, *bent->node0->t, 1, 1);
    EXPECT_NEAR(D[0], 0, 1e-12);
    EXPECT_GT(D[1], 0);
    ag_spline_destroy(&bent);

    struct Case {
        const char* name;
        std::vector<V3> pts;
        int status;
    } cases[] = {
        {"neighbours coincide", {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}}, 2},
        {"first two coincide", {{0, 0, 0}, {0, 0, 0}}, 2},
        {"not a number", {{0, 0, 0}, {NAN, 1, 0}, {2, 0, 0}}, 4},
    };
    // A refusal gives no spline, so there is nothing to free; status tells the reason, 2 for
    // coinciding neighbours and 4 for a coordinate that is not a number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointList l(c.pts, 2);
        status = 0;
        EXPECT_EQ(ag_cpl_interp_cubic(l.cpl, nullptr, 0, nullptr, 0, 0, &status), nullptr);
        EXPECT_EQ(status, c.status);
    }
    // Three points with the last on the first leave two distinct ones, too few for the periodic
    // interpolation.
    PointList closed3({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, 2);
    EXPECT_EQ(ag_cpl_interp_periodic(closed3.cpl, 0, &status), nullptr);
}

TEST(CubicInterpolation, ReproducesACubicAndInterpolatesUnevenPoints) {
    // C(s) = (s, s^3 - 2 s^2, 0.5 s^2 + s) sampled at s = 0..5: with uniform
    // knots and the exact end derivatives (per unit of chord, as code -2
    // takes them) the interpolant is C itself.
    auto C = [](double s) { return V3{s, s * s * s - 2 * s * s, 0.5 * s * s + s}; };
    auto dC = [](double s) { return V3{1, 3 * s * s - 4 * s, s + 1}; };
    std::vector<V3> pts;
    for (int k = 0; k <= 5; ++k)
        pts.push_back(C(k));
    PointList list(pts, 3);
    V3 T0 = dC(0), T1 = dC(5);
    const double c0 = ag_v_dist(pts[0].data(), pts[1].data(), 3);
    const double c1 = ag_v_dist(pts[4].data(), pts[5].data(), 3);
    // Dividing by the end chord undoes the scaling that code -2 applies. The first chord runs from
    // (0, 0, 0) to (1, -1, 1.5), about 2.06 long, so dC(0) = (1, 0, 1) is passed as about (0.485,
    // 0, 0.485).
    for (int i = 0; i < 3; ++i) {
        T0[static_cast<size_t>(i)] /= c0;
        T1[static_cast<size_t>(i)] /= c1;
    }
    int status = -1;
    AG_SPLINE* bs = ag_cpl_interp_cubic(list.cpl, T0.data(), -2, T1.data(), -2, 1, &status);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(status, 0);
    // The uniform knots run from 0 to 5, so s is the spline's own parameter. Steps of 0.05 also
    // test between the points, where interpolation alone would prove nothing.
    for (int k = 0; k <= 100; ++k) {
        const double s = 5.0 * k / 100;
        const V3 P = evalAt(bs, s), Q = C(s);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(P[static_cast<size_t>(i)], Q[static_cast<size_t>(i)], 1e-12) << s;
    }
    ag_spline_destroy(&bs);

    // Uneven points, uniform knots, each end code: every point at its
    // integer knot.
    std::vector<V3> uneven = {{0, 0, 0}, {0.1, 0.3, 0}, {2, 1, 0}, {2.5, -1, 0}, {6, 0, 0}};
    PointList u(uneven, 2);
    // These end codes need no tangent vector, so both are passed as null.
    for (int code : {0, 1, 3}) {
        SCOPED_TRACE(code);
        AG_SPLINE* s = ag_cpl_interp_cubic(u.cpl, nullptr, code, nullptr, code, 1, &status);
        ASSERT_NE(s, nullptr);
        const std::vector<double> knots = knotValues(s);
        // The count must match before the loop indexes knots by point number.
        ASSERT_EQ(knots.size(), uneven.size());
        for (size_t k = 0; k < uneven.size(); ++k) {
            EXPECT_DOUBLE_EQ(knots[k], static_cast<double>(k));
            const V3 P = evalAt(s, knots[k]);
            EXPECT_NEAR(P[0], uneven[k][0], 1e-12);
            EXPECT_NEAR(P[1], uneven[k][1], 1e-12);
        }
        ag_spline_destroy(&s);
    }
}

TEST(CubicInterpolation, PeriodicListsCloseTwiceContinuously) {
    // An ellipse sampled unevenly, the last point repeating the first.
    std::vector<V3> pts;
    const double angles[] = {0, 0.7, 1.5, 2.2, 3.3, 4.0, 5.1, 5.8};
    for (double a : angles)
        pts.push_back({3 * std::cos(a), 1.5 * std::sin(a), 0});
    // The closing point is a copy of the first, so the two agree to the last bit.
    pts.push_back(pts.front());
    PointList list(pts, 2);
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        int status = -1;
        AG_CURVE* curve = ag_cpl_interp_periodic_curve(list.cpl, type, &status);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(curve->form, 2);
        AG_SPLINE* bs = curve->bs0;
        EXPECT_EQ(bs->form, 2);
        const std::vector<double> knots = knotValues(bs);
        // Nine points, counting the repeated one, give nine distinct knots and eight spans.
        ASSERT_EQ(knots.size(), pts.size());
        for (size_t k = 0; k < pts.size(); ++k) {
            const V3 P = evalAt(bs, knots[k]);
            EXPECT_NEAR(P[0], pts[k][0], 1e-12);
            EXPECT_NEAR(P[1], pts[k][1], 1e-12);
        }
        const double a = knots.front(), b = knots.back();
        // The start is approached from its right and the end from its left, the sides on which the
        // curve has a span. Equal first and second derivatives there show that the seam is as
        // smooth as an inner knot. The tolerance grows with the size of the derivative.
        for (int order : {1, 2}) {
            const V3 A = derivAt(bs, a, order, 1), B = derivAt(bs, b, order, -1);
            EXPECT_NEAR(A[0], B[0], 1e-9 * (1 + std::fabs(A[0]))) << order;
            EXPECT_NEAR(A[1], B[1], 1e-9 * (1 + std::fabs(A[1]))) << order;
        }
        // The spline bs belongs to curve and is not destroyed separately.
        ag_curve_free(&curve);
    }
}

TEST(CubicInterpolation, RationalBezierOfOneSpan) {
    const double P0[3] = {0, 0, 0}, P1[3] = {1, 0, 0}, P2[3] = {1, 1, 0}, P3[3] = {0, 1, 1};
    AG_SPLINE* bs = ag_cubic_rational_bezier(P0, P1, P2, P3, 2.0, 0.5, 1.0, 3.0, 3);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(bs->rat, AG_RAT_WEIGHTED);
    EXPECT_EQ(bs->n, 1);
    EXPECT_EQ(bs->m, 3);
    // The rational de Casteljau value at the middle.
    const double w[4] = {1, 2, 0.5, 1};
    const double* Q[4] = {P0, P1, P2, P3};
    // The cubic Bernstein values at one half, which is parameter 2 on the interval from 1 to 3.
    // With the weights, den = 0.125 + 0.75 + 0.1875 + 0.125 = 1.1875 and num = (0.9375, 0.3125,
    // 0.125), so the point is about (0.789, 0.263, 0.105).
    const double B[4] = {0.125, 0.375, 0.375, 0.125};
    double num[3] = {0, 0, 0}, den = 0;
    for (int k = 0; k < 4; ++k) {
        den += B[k] * w[k];
        for (int i = 0; i < 3; ++i)
            num[i] += B[k] * w[k] * Q[k][i];
    }
    const V3 M = evalAt(bs, 2.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(M[static_cast<size_t>(i)], num[i] / den, 1e-14);
    ag_spline_destroy(&bs);
    // A zero inner weight is refused, and so is an interval of no length, here from 1 to 1.
    EXPECT_EQ(ag_cubic_rational_bezier(P0, P1, P2, P3, 0.0, 1.0, 0, 1, 3), nullptr);
    EXPECT_EQ(ag_cubic_rational_bezier(P0, P1, P2, P3, 1.0, 1.0, 1, 1, 3), nullptr);
}

// One-span Beziers filled node by node, each of their allocations failing
// in turn: no spline, or one whose every node holds its knot and which runs
// from its first point to its last. A knot record that could not be made
// left a node without one in a spline handed back as made.
TEST(CubicInterpolation, OneSpanBeziersFailingAnAllocationGiveNoneOrAWholeSpan) {
    // Static, so that the lambdas below can use the points without a capture; a lambda with
    // captures would not convert to the plain function pointer in Case.
    static const double P0[3] = {0, 0, 0}, P1[3] = {1, 0, 0}, P2[3] = {1, 1, 0}, P3[3] = {0, 1, 1};
    struct Case {
        const char* name;
        AG_SPLINE* (*make)();
        const double* last;
        double t0, t1;
    };
    const Case cases[] = {
        {"rational cubic",
         [] { return ag_cubic_rational_bezier(P0, P1, P2, P3, 2.0, 0.5, 1.0, 3.0, 3); }, P3, 1.0,
         3.0},
        {"conic from its apex", [] { return ag_conic_bezier(P0, P1, 0.7, P2, 0.5, 2.0, 3); }, P2,
         0.5, 2.0},
        {"conic from a weight",
         [] {
             const double k0 = 0.25, k1 = 1.5;
             return ag_conic_arc_weight(P0, P1, P2, 0.7, &k0, &k1, 3, -1);
         },
         P2, 0.25, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int whole = 0;
        // Each turn makes the next allocation fail. For a builder that needs five, turns 1 to 5
        // fail one each, and turn 6 counts five calls, fewer than 6, so its failure never came and
        // the loop ends.
        for (long n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
            agalgtest::AllocCounter alloc;
            alloc.failAt(n);
            AG_SPLINE* bs = c.make();
            // Failing is switched off and the count is read before the checks, so that neither
            // touches more than the builder's own work.
            alloc.failAt(0);
            const long made = alloc.calls();
            if (bs != nullptr) {
                ++whole;
                int nodes = 0;
                for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next, ++nodes)
                    EXPECT_NE(nd->t, nullptr) << "node " << nodes;
                // The node count follows from the spans and the degree: one cubic span has 1 + 6 -
                // 1 = 6 nodes, one of degree 2 has 1 + 4 - 1 = 4. The spline is evaluated just
                // when this holds, since evaluation relies on a full chain of nodes.
                EXPECT_EQ(nodes, bs->n + 2 * bs->m - 1);
                if (nodes == bs->n + 2 * bs->m - 1) {
                    const V3 A = evalAt(bs, c.t0), B = evalAt(bs, c.t1);
                    for (int i = 0; i < 3; ++i) {
                        EXPECT_NEAR(A[static_cast<size_t>(i)], P0[i], 1e-15);
                        EXPECT_NEAR(B[static_cast<size_t>(i)], c.last[i], 1e-15);
                    }
                }
                ag_spline_free(&bs);
            }
            // Checked after the spline is freed, so a failed build must have given back what it
            // had allocated and a finished one must leave nothing behind.
            EXPECT_EQ(alloc.live(), 0);
            EXPECT_EQ(alloc.sizeMismatches(), 0);
            // The run in which no allocation failed ends the cases.
            if (made < n)
                break;
        }
        // Without this, a builder that returned null each time would pass.
        EXPECT_GE(whole, 1);
    }
}

TEST(ArcRequest, SetterKeepsKindAndWeightsOfTheSymmetricArc) {
    double P0[3], Pm[3], P2[3], T0[3], Tm[3], T2[3], t0, tm, t2;
    AG_ARC_REQ req{};
    req.kind = 3;
    EXPECT_EQ(ag_arc_req_set(P0, Pm, P2, T0, Tm, T2, &t0, &tm, &t2, &req), &req);
    EXPECT_EQ(req.kind, 3);
    // The request keeps the caller's pointers rather than copies, so these arrays must outlive it.
    EXPECT_EQ(req.P0, P0);
    EXPECT_EQ(req.Tm, Tm);
    EXPECT_EQ(req.t2, &t2);
    AG_ARC_REQ a{}, b{};
    // Both halves point at the same middle point of the caller: it ends a and starts b.
    ag_arc_req_split(&req, &a, &b);
    EXPECT_EQ(a.P2, Pm);
    EXPECT_EQ(a.t2, &tm);
    EXPECT_EQ(b.P0, Pm);
    EXPECT_EQ(b.T2, T2);

    const double S[3] = {0, 0, 0}, E[3] = {3, 0, 0};
    double X0[3] = {1.5, 3, 0}, X2[3] = {1.5, 3, 0};
    double wA = 0, wB = 0;
    // X0 and X2 both go in as the apex (1.5, 3) and are overwritten with the inner control points
    // of the cubic. Ratio 0.5 is a parabola, so each lies two thirds of the way from its end to
    // the apex: (1, 2) from S and (2, 2) from E, with weights 1.
    ag_arc_cubic_weights(0.5, 0.5, S, X0, X2, E, &wA, &wB);
    EXPECT_NEAR(wA, 1, 1e-15);
    EXPECT_NEAR(wB, 1, 1e-15);
    EXPECT_NEAR(X0[0], 1.0, 1e-15);
    EXPECT_NEAR(X0[1], 2.0, 1e-15);
    EXPECT_NEAR(X2[0], 2.0, 1e-15);
    EXPECT_NEAR(X2[1], 2.0, 1e-15);

    // Shoulder ratio of a quarter circle's conic (w = sqrt 2 / 2): the
    // rational cubic from it is the circle.
    const double A[3] = {1, 0, 0}, apex[3] = {1, 1, 0}, B[3] = {0, 1, 0};
    const double mid[3] = {std::sqrt(0.5), std::sqrt(0.5), 0};
    double sigma = 0;
    ASSERT_EQ(ag_conic_shoulder_ratio(A, apex, B, mid, &sigma), 1);
    const double w = std::sqrt(0.5);
    // The ratio is how far the shoulder lies from the chord's midpoint towards the apex: from 0.5
    // to 0.7071 on a way from 0.5 to 1, which is 0.2071 / 0.5 = 0.4142.
    EXPECT_NEAR(sigma, w / (1 + w), 1e-12);
    double Y0[3] = {1, 1, 0}, Y2[3] = {1, 1, 0};
    ag_arc_cubic_weights(sigma, 0.5, A, Y0, Y2, B, &wA, &wB);
    AG_SPLINE* q = ag_cubic_rational_bezier(A, Y0, Y2, B, wA, wB, 0, 1, 3);
    ASSERT_NE(q, nullptr);
    for (int k = 0; k <= 20; ++k) {
        const V3 P = evalAt(q, k / 20.0);
        EXPECT_NEAR(std::hypot(P[0], P[1]), 1.0, 1e-12) << k;
    }
    ag_spline_destroy(&q);

    // One call sets two globals that other code shares; the reset puts ag_arc_reversed back to 0
    // before other tests run.
    ag_arc_reversed_set(1);
    EXPECT_EQ(ag_arc_reversed, 1);
    EXPECT_EQ(ag_reverse_tangents, 1);
    ag_arc_reversed_reset();
    EXPECT_EQ(ag_arc_reversed, 0);
}

TEST(ArcRequest, StraightnessAndPlanarCubicAtAFraction) {
    double P0[3] = {0, 0, 0}, Pm[3] = {1, 0, 0}, P2[3] = {2, 0, 0};
    double T[3] = {1, 0, 0};
    double t0 = 0, tm = 1, t2 = 2;
    AG_ARC_REQ req{};
    ag_arc_req_set(P0, Pm, P2, T, T, T, &t0, &tm, &t2, &req);
    EXPECT_EQ(ag_arc_req_is_straight(&req, 1e-6), 1);
    // The first two arguments choose among the kinds of a straight request: 0, 0 gives 1 and 1, 1
    // gives 2. Once the points bend, 2, 0 gives 0.
    EXPECT_EQ(ag_arc_req_kind(0, 0, &req, 1e-6), 1);
    EXPECT_EQ(ag_arc_req_kind(1, 1, &req, 1e-6), 2);
    // The request points at Pm, so this write bends the arc without setting the request again. The
    // offset 0.01 is far above the tolerance 1e-6.
    Pm[1] = 0.01;
    EXPECT_EQ(ag_arc_req_is_straight(&req, 1e-6), 0);
    EXPECT_EQ(ag_arc_req_kind(2, 0, &req, 1e-6), 0);

    // Mid plane: tangent lines meeting at the apex give the in-plane
    // normal of the line from the chord's midpoint to the apex.
    const double A[3] = {0, 0, 0}, X[3] = {1, 1, 0}, B[3] = {2, 0, 0};
    double M[3], D[3];
    // The chord's midpoint (1, 0) and the apex (1, 1) both have x = 1, so the plane's normal is
    // along x. Its sign is left open, hence the absolute value. With both ends at A there is no
    // chord, and the call below must return 0.
    ASSERT_EQ(ag_arc_mid_plane(A, X, X, B, 1, M, D), 1);
    EXPECT_NEAR(std::fabs(D[0]), 1, 1e-15);
    EXPECT_NEAR(M[0], 1, 1e-15);
    EXPECT_EQ(ag_arc_mid_plane(A, X, X, A, 1, M, D), 0);

    const double U0[2] = {0, 0}, U2[2] = {3, 0}, dir[2] = {1, 0};
    double out[2];
    // With both directions along the chord the cubic runs evenly, so a quarter of the way from 0
    // to 3 is 0.75.
    ag_uv_cubic_at(0.25, U0, dir, U2, dir, out);
    EXPECT_NEAR(out[0], 0.75, 1e-15);
    EXPECT_NEAR(out[1], 0, 1e-15);
    const double near[2] = {1e-7, 0};
    // Ends just 1e-7 apart must still give the point halfway. The tolerance suits that size:
    // doubles near 0.5e-7 are about 7e-24 apart.
    ag_uv_cubic_at(0.5, U0, dir, near, dir, out);
    EXPECT_NEAR(out[0], 0.5e-7, 1e-22);
}

TEST(TangentEstimates, NewtonFindsWhereASpanTouchesAPatch) {
    // The plane z = 0 over x in [0, 1], y in [-0.5, 0.5] as a power-form
    // patch; spans z = (t - 0.5)^2 (touching at t = 0.5) and z = (t - 0.5)
    // + 0.3 (t - 0.5)^2 (crossing; its tangent is parallel to the plane only
    // at t = -1.17, outside the span) over x = t.
    AG_SURFACE* plane = agshapes::bilinear({0, -0.5, 0, 1, -0.5, 0, 0, 0.5, 0, 1, 0.5, 0}, 0);
    ASSERT_NE(plane, nullptr);
    AG_PATCH_FORMS* forms = nullptr;
    int status = 0;
    ag_bispan_patch_forms(plane, &forms, &status);
    ASSERT_NE(forms, nullptr);
    AG_SURFACE* patch = ag_patch_forms_power(forms);
    ASSERT_NE(patch, nullptr);
    // One span of degree 2 needs 1 + 4 - 1 = 4 knots, each end given twice. For the crossing case
    // the control heights follow from z(0) = -0.425, slope 0.7 at 0, so -0.425 + 0.7 / 2 = -0.075,
    // and z(1) = 0.575.
    const double knots[4] = {0, 0, 1, 1};
    struct Case {
        const char* name;
        double z[3];
        int result;
    } cases[] = {{"touching", {0.25, -0.25, 0.25}, 1}, {"crossing", {-0.425, -0.075, 0.575}, 0}};
    const double B[2] = {0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double pts[9] = {0, 0, c.z[0], 0.5, 0, c.z[1], 1, 0, c.z[2]};
        int st = 0;
        AG_SPLINE* bz = ag_spline_from_data(2, 1, knots, 3, pts, 3, 0, &st);
        ASSERT_NE(bz, nullptr);
        AG_SPLINE* second = nullptr;
        AG_SPLINE* span = ag_spline_span_power(bz, nullptr, &second);
        ASSERT_NE(span, nullptr);
        double t = 0.3, u = 0.4, v = 0.6, P[3] = {9, 9, 9};
        // The same bounds, 0 to 1, serve t, u and v. The start is off the solution in each of
        // them, so the search has to move.
        const int r = ag_ssx_newton3(span, patch, 1e-9, 20, B, B, B, &t, &u, &v, P);
        if (c.result == 1) {
            EXPECT_EQ(r, 1);
            // Near the touching point the height is the square of the error in t, so 1e-6 in t
            // goes with 1e-12 in z; that is why the two tolerances differ so much.
            EXPECT_NEAR(t, 0.5, 1e-6);
            EXPECT_NEAR(P[0], 0.5, 1e-6);
            EXPECT_NEAR(P[2], 0, 1e-12);
        } else {
            EXPECT_LE(r, 0);
        }
        ag_spline_destroy(&span);
        if (second != nullptr)
            ag_spline_destroy(&second);
        ag_spline_destroy(&bz);
    }
    // The patch belongs to forms and goes with it; plane is released on its own afterwards.
    ag_patch_forms_free(&forms);
    ag_free(&plane);
}
