/*
 * Checks the search for the parameter at which a spline meets a plane given by a point P0 and a
 * normal N. The caller passes a start parameter in t and gets back a positive count, the refined t
 * and the point P, or 0 when no crossing is found. Lines, a circle and a cubic with known roots
 * supply the expected values. The last test covers the variants bound to the span at bs->node, one
 * writing to an array and one to a linked output list.
 */
#include "Components/Geometry/IntersectionCurves/agSplinePlane.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace agccxtest;

namespace {

// y(t) = (t - 0.2)(t - 0.5)(t - 0.9) over x = t, as a cubic Bezier: the
// power coefficients -0.09, 0.73, -1.6, 1 turned into Bernstein ones.
Curve knownRoots() {
    const double a0 = -0.09, a1 = 0.73, a2 = -1.6, a3 = 1.0;
    // The Bernstein values come to -0.09, 0.1533, -0.1367 and 0.04. The last one agrees with the
    // product at t = 1: 0.8 * 0.5 * 0.1 = 0.04. Control abscissae at even thirds make x equal to
    // t, so x can be checked as the root too.
    const double b0 = a0, b1 = a0 + a1 / 3, b2 = a0 + 2 * a1 / 3 + a2 / 3, b3 = a0 + a1 + a2 + a3;
    return cubicCurve({{0, b0, 0}, {1.0 / 3, b1, 0}, {2.0 / 3, b2, 0}, {1, b3, 0}}, 2);
}

} // namespace

TEST(SplinePlane, CrossingsAgainstClosedForms) {
    Curve line = segmentCurve({0, 0, 0}, {4, 2, 1}, 3);
    Curve circ = circleCurve({0, 0, 0}, 1, 2);
    Curve poly = knownRoots();
    // The line is (4t, 2t, t), so z = 0.3 gives t = 0.3, and the slanted plane gives 7t = 3.5,
    // hence t = 0.5 and x = 2. The three cubic cases share one plane and differ only in the start,
    // which decides the root reached.
    struct Case {
        const char* name;
        AG_CURVE* c;
        V3 P0, N;
        double start;
        int axis;     // coordinate that must equal the plane's
        double value; // its value there
        double root;  // the parameter, when known (-1 otherwise)
    } cases[] = {
        {"line against z = 0.3", line.get(), {0, 0, 0.3}, {0, 0, 1}, 0.9, 2, 0.3, 0.3},
        {"line against a slanted plane", line.get(), {2, 1, 0.5}, {1, 1, 1}, 0.1, 0, 2.0, 0.5},
        {"circle against x = 0.5", circ.get(), {0.5, 0, 0}, {1, 0, 0}, 0.3, 0, 0.5, -1},
        {"cubic root 0.5", poly.get(), {0, 0, 0}, {0, 1, 0}, 0.45, 0, 0.5, 0.5},
        {"cubic root 0.2", poly.get(), {0, 0, 0}, {0, 1, 0}, 0.1, 0, 0.2, 0.2},
        {"cubic root 0.9", poly.get(), {0, 0, 0}, {0, 1, 0}, 0.95, 0, 0.9, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double t = c.start, P[3] = {};
        const int k = ag_spline_plane_param(c.c->bs0, &t, c.P0.data(), c.N.data(), P, 1e-14);
        EXPECT_GT(k, 0);
        EXPECT_LE(k, 16);
        if (c.root >= 0) {
            EXPECT_NEAR(t, c.root, 1e-12);
        }
        EXPECT_NEAR(P[c.axis], c.value, 1e-12);
        const V3 Q = pointAt(c.c, t);
        // P has to be the curve point at the returned t, not at the iterate before it.
        EXPECT_LE(distance(Q, {P[0], P[1], P[2]}), 1e-15);
    }
}

TEST(SplinePlane, StartsAtTheCrossingMissesAndCarelessInput) {
    Curve poly = knownRoots();
    AG_SPLINE* bs = poly->bs0;
    const double P0[2] = {0, 0}, N[2] = {0, 1};
    double t = 0.5, P[2] = {};
    EXPECT_EQ(ag_spline_plane_param(bs, &t, P0, N, P, 1e-12), 1);
    EXPECT_NEAR(t, 0.5, 1e-15); // one Newton step of a rounding-sized residual
    // A plane the cubic never reaches: nothing, t kept.
    const double above[2] = {0, 5};
    t = 0.3;
    // The control ordinates of the cubic lie between -0.137 and 0.154, so by the convex hull
    // property the curve cannot reach y = 5.
    EXPECT_EQ(ag_spline_plane_param(bs, &t, above, N, P, 1e-12), 0);
    EXPECT_EQ(t, 0.3);
    // Parallel to the plane where it starts (x = t, plane x = 5): at once.
    Curve line = segmentCurve({0, 0, 0}, {0, 1, 0}, 2);
    const double side[2] = {5, 0}, Nx[2] = {1, 0};
    t = 0.5;
    // The curve has x = 0 throughout, so its derivative along the normal is zero and a Newton step
    // would have to divide by it.
    EXPECT_EQ(ag_spline_plane_param(line->bs0, &t, side, Nx, P, 1e-12), 0);
    // Unusable input: nothing evaluated, nothing written.
    const double zero[2] = {0, 0}, nan[2] = {std::numeric_limits<double>::quiet_NaN(), 0};
    for (const double* n : {zero, nan}) {
        t = 0.45;
        // The value -7 marks P, so a write made before the input is rejected would show.
        P[0] = P[1] = -7;
        EXPECT_EQ(ag_spline_plane_param(bs, &t, P0, n, P, 1e-12), 0);
        EXPECT_EQ(t, 0.45);
        EXPECT_EQ(P[0], -7);
    }
    // A tolerance must be positive. P0, N and t are usable here, so the tolerance alone causes the
    // refusal.
    EXPECT_EQ(ag_spline_plane_param(bs, &t, P0, N, P, 0.0), 0);
    EXPECT_EQ(ag_spline_plane_param(bs, &t, P0, N, P, -1.0), 0);
}

TEST(SplinePlane, SpanVariantsStayInTheCurrentSpan) {
    // Six control points give a cubic of three spans, and their alternating ordinates make the
    // curve cross y = 0 repeatedly, so a search that left its span could find another root.
    std::vector<V3> ctl;
    for (int i = 0; i < 6; ++i)
        ctl.push_back({double(i), i % 2 == 0 ? 1.0 : -1.0, 0});
    Curve wave = cubicCurve(ctl, 2);
    AG_SPLINE* bs = wave->bs0;
    AG_CNODE* second = bs->node0->next; // the span [1, 2]
    // The span variants work on the span at bs->node, so the caller selects it first; the checks
    // below require that node to be unchanged after each call.
    bs->node = second;
    const double P0[2] = {0, 0}, N[2] = {0, 1};
    double t = 1.5, P[2] = {};
    const int k = ag_span_plane_param(bs, &t, P0, N, P, 1e-13);
    EXPECT_GT(k, 0);
    EXPECT_GE(t, 1.0);
    EXPECT_LE(t, 2.0);
    EXPECT_NEAR(P[1], 0.0, 1e-12);
    EXPECT_EQ(bs->node, second);
    double C[2] = {}, D[2] = {};
    AG_OUT_NODE n1{nullptr, nullptr, D};
    // The two output nodes point at each other, so n1 is built first and its prev is filled in
    // once n0 exists. The point goes to C through the head node.
    AG_OUT_NODE n0{&n1, nullptr, C};
    n1.prev = &n0;
    double u = 1.5;
    EXPECT_GT(ag_span_plane_param_list(bs, &u, 1e-13, P0, N, &n0), 0);
    EXPECT_NEAR(u, t, 1e-12);
    EXPECT_NEAR(C[1], 0.0, 1e-12);
    EXPECT_EQ(bs->node, second);
    EXPECT_EQ(ag_span_plane_param_list(bs, &u, 1e-13, P0, N, nullptr), 0);
}
