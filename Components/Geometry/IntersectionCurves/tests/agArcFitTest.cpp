/*
 * Checks that curves turned into arcs stay within tolerance of their source, come out exact where
 * the source is itself a conic, and that bad input is refused with the right status; it also
 * checks the list of parameters where a curve turns relative to a direction. The sources are
 * analytic functions passed through one callback, or splines, taken alone or as (u, v) curves on a
 * surface, and the results are mostly judged by sampling. The fitters report a backward run in the
 * global ag_arc_reversed, which must be read right after the call it belongs to.
 */
#include "Components/Geometry/IntersectionCurves/agArcFit.h"
#include "Components/Geometry/IntersectionCurves/agTurningParams.h"
#include "Components/Geometry/IntersectionCurves/tests/agArcFitTestSupport.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using agarcfittest::Analytic;
using agarcfittest::cubic;
using agarcfittest::deviation;
using agarcfittest::ellipse;
using agarcfittest::helix;
using agarcfittest::spans;
using agarcfittest::splinePoint;
using agarcfittest::V3;

// The callback handed to the fitters: data is the Analytic to evaluate, and 0 means success. The
// tangent is scaled to unit length and given only when asked for, so D must not vanish; the curve
// that stands still in the refusal test has D = (1, 0, 0), which keeps its tangent finite.
int analyticEval(double t, void* data, double* P, double* T) {
    auto* c = static_cast<Analytic*>(data);
    const V3 Q = c->P(t);
    for (int i = 0; i < 3; ++i)
        P[i] = Q[static_cast<size_t>(i)];
    if (T != nullptr) {
        const V3 D = c->D(t);
        const double L = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
        for (int i = 0; i < 3; ++i)
            T[i] = D[static_cast<size_t>(i)] / L;
    }
    return 0;
}

// The middle weight of each quadratic piece.
std::vector<double> middleWeights(const AG_SPLINE* bs) {
    std::vector<double> out;
    // Intervals of zero length at repeated knots are skipped. On a real one, the node after its
    // start carries the middle pole, whose weight follows the dim coordinates.
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next)
        if (*nd->next->t > *nd->t)
            out.push_back(nd->next->Pw[bs->dim]);
    return out;
}

} // namespace

TEST(ArcFit, CurvesStayWithinTheTolerance) {
    // Not const, because the evaluator receives the curve through a plain void pointer.
    struct Case {
        const char* name;
        Analytic c;
        double a, b, tol;
    } cases[] = {
        {"helix", helix(2, 0.3), 0, 4 * M_PI, 1e-4},
        {"tilted ellipse", ellipse(3, 1, 0.6), 0.2, 5.5, 1e-5},
        {"cubic", cubic(), -0.5, 2, 1e-3},
        {"tilted ellipse backwards", ellipse(3, 1, 0.6), 5.5, 0.2, 1e-5},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        AG_SPLINE* arcs = ag_curve_fit_arcs_3d(c.a, c.b, analyticEval, &c.c, c.tol, &status);
        ASSERT_NE(arcs, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(arcs->rat, AG_RAT_WEIGHTED);
        EXPECT_EQ(arcs->m, 3);
        EXPECT_EQ(ag_arc_reversed, c.a > c.b ? 1 : 0);
        EXPECT_LE(deviation(arcs, c.c, std::min(c.a, c.b), std::max(c.a, c.b)), c.tol);
        // The ends, and the start tangent along the traversal.
        const V3 S = splinePoint(arcs, *arcs->node0->t), Q = c.c.P(c.a);
        EXPECT_NEAR(std::hypot(S[0] - Q[0], S[1] - Q[1], S[2] - Q[2]), 0, 1e-12);
        double P[3], D[3];
        ag_eval_deriv(*arcs->node0->t, arcs, P, D);
        const V3 T = c.c.D(c.a);
        const double dot = (D[0] * T[0] + D[1] * T[1] + D[2] * T[2]) * (c.a > c.b ? -1 : 1);
        EXPECT_GT(dot, 0);
        ag_spline_destroy(&arcs);
    }
}

TEST(ArcFit, ConicsComeOutExact) {
    // A planar ellipse over a quarter is one conic, exactly.
    Analytic e = ellipse(3, 1, 0);
    int status = -1;
    AG_SPLINE* q = ag_curve_fit_arcs_planar(0, M_PI / 2, analyticEval, &e, nullptr, 1e-6, &status);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(q->m, 2);
    EXPECT_EQ(spans(q).size(), 1u);
    EXPECT_NEAR(middleWeights(q)[0], std::sqrt(0.5), 1e-9);
    for (int k = 0; k <= 50; ++k) {
        const V3 P = splinePoint(q, *q->node0->t + (*q->noden->t - *q->node0->t) * k / 50);
        EXPECT_NEAR(P[0] * P[0] / 9 + P[1] * P[1], 1.0, 1e-9);
    }
    ag_spline_destroy(&q);

    // A full circle as one closed spline: knots at its x and y turning
    // points, one conic per quarter, weight sqrt(2)/2, every point on it.
    double C[3] = {1, -2, 0}, N[3] = {0, 0, 1};
    AG_SPLINE* circle = ag_spline_circle(C, 2.5, N, 2, &status);
    ASSERT_NE(circle, nullptr);
    AG_CURVE* arcs = ag_spline_to_arcs(circle, nullptr, 1e-6, 0, &status);
    ASSERT_NE(arcs, nullptr);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(arcs->nbs, 1);
    AG_SPLINE* bs = arcs->bs0;
    EXPECT_EQ(bs->m, 2);
    const std::vector<double> w = middleWeights(bs);
    ASSERT_EQ(w.size(), 4u);
    for (double x : w)
        EXPECT_NEAR(x, std::sqrt(0.5), 1e-9);
    for (const auto& sp : spans(bs)) {
        const V3 A = splinePoint(bs, sp[0]);
        // Each piece starts at a turning point: on an axis through C.
        EXPECT_NEAR(std::min(std::fabs(A[0] - C[0]), std::fabs(A[1] - C[1])), 0, 1e-9);
        for (int k = 0; k <= 50; ++k) {
            const V3 P = splinePoint(bs, sp[0] + (sp[1] - sp[0]) * k / 50);
            EXPECT_NEAR(std::hypot(P[0] - C[0], P[1] - C[1]), 2.5, 1e-9);
        }
    }
    ag_curve_free(&arcs);
    ag_spline_destroy(&circle);
}

TEST(ArcFit, StraightPiecesAndTheTraversalFlag) {
    // 3-D: one cubic span, inner points a third of the chord along it.
    Analytic line{[](double s) {
                      return V3{1 + 2 * s, 2 - s, 3 * s};
                  },
                  [](double) {
                      return V3{2, -1, 3};
                  }};
    int status = -1;
    AG_SPLINE* bs = ag_curve_fit_arcs_3d(0, 1, analyticEval, &line, 1e-4, &status);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bs->n, 1);
    const double L = std::sqrt(14.0);
    const double* X0 = bs->node0->next->Pw;
    // The inner point lies a third of the chord length along the unit tangent (2, -1, 3) / L, so L
    // cancels and x is 1.6666666666. The constant is 0.3333333333 and not 1 / 3: with 1 / 3 the
    // expected x would differ by about 7e-11, more than the 1e-12 allowed.
    EXPECT_NEAR(X0[0], 1 + 2 * 0.3333333333 * L / L, 1e-12);
    EXPECT_NEAR(X0[2], 3 * 0.3333333333 * L / L, 1e-12);
    EXPECT_DOUBLE_EQ(X0[3], 1.0);
    ag_spline_destroy(&bs);

    // 2-D line through the spline entry: two straight-running quadratic
    // pieces joined by a simple knot.
    const double P[2] = {0, 0}, Q[2] = {4, 3};
    AG_SPLINE* seg = ag_spline_line(P, Q, 2);
    AG_CURVE* arcs = ag_spline_to_arcs(seg, nullptr, 1e-6, 0, &status);
    ASSERT_NE(arcs, nullptr);
    EXPECT_EQ(status, 0);
    AG_SPLINE* two = arcs->bs0;
    EXPECT_EQ(two->m, 2);
    EXPECT_EQ(two->n, 2);
    for (int k = 0; k <= 20; ++k) {
        const V3 X = splinePoint(two, *two->node0->t + (*two->noden->t - *two->node0->t) * k / 20);
        // The line through (0, 0) and (4, 3) is 3x - 4y = 0; the left side is five times the
        // distance from it.
        EXPECT_NEAR(3 * X[0] - 4 * X[1], 0, 1e-12);
    }
    ag_curve_free(&arcs);
    ag_spline_destroy(&seg);

    Analytic h = helix(1, 0.1);
    AG_SPLINE* back = ag_curve_fit_arcs_3d(2, 1, analyticEval, &h, 1e-3, &status);
    // Read before the next fit, which sets the flag anew: 2 to 1 runs backwards, 0 to 1 does not.
    EXPECT_EQ(ag_arc_reversed, 1);
    AG_SPLINE* fwd = ag_curve_fit_arcs_3d(0, 1, analyticEval, &h, 1e-3, &status);
    EXPECT_EQ(ag_arc_reversed, 0);
    ag_spline_destroy(&back);
    ag_spline_destroy(&fwd);
    // The flag is global, so it is cleared here to keep it from leaking into other tests.
    ag_arc_reversed_reset();
}

TEST(ArcFit, CarelessInputIsRefused) {
    Analytic h = helix(1, 0.1);
    struct Case {
        const char* name;
        double a, b, tol;
        // The two fitters report the same bad input under different codes, 5 from the 3-D one and
        // 1 from the planar one.
        int status3d, statusPlanar;
    } cases[] = {
        {"zero tolerance", 0, 1, 0, 5, 1},
        {"negative tolerance", 0, 1, -1e-3, 5, 1},
        {"NaN tolerance", 0, 1, NAN, 5, 1},
        {"NaN end", NAN, 1, 1e-3, 5, 1},
    };
    // NaN has rows of its own because it compares false with everything: a check such as tol <= 0
    // does not stop it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        EXPECT_EQ(ag_curve_fit_arcs_3d(c.a, c.b, analyticEval, &h, c.tol, &status), nullptr);
        EXPECT_EQ(status, c.status3d);
        EXPECT_EQ(ag_curve_fit_arcs_planar(c.a, c.b, analyticEval, &h, nullptr, c.tol, &status),
                  nullptr);
        EXPECT_EQ(status, c.statusPlanar);
    }
    // An evaluator that answers NaN.
    Analytic bad{[](double) { return V3{NAN, 0, 0}; }, [](double) { return V3{1, 0, 0}; }};
    int status = 0;
    EXPECT_EQ(ag_curve_fit_arcs_3d(0, 1, analyticEval, &bad, 1e-3, &status), nullptr);
    EXPECT_EQ(status, 5);
    // A closed piece that does not move: degenerate, status 8.
    Analytic still{[](double) { return V3{1, 1, 1}; }, [](double) { return V3{1, 0, 0}; }};
    EXPECT_EQ(ag_curve_fit_arcs_3d(0, 1, analyticEval, &still, 1e-3, &status), nullptr);
    EXPECT_EQ(status, 8);
    // A corner no arc can follow: the splitting stops at its depth limit.
    Analytic corner{[](double s) {
                        return V3{s, std::fabs(s - 0.3), 0};
                    },
                    [](double s) {
                        return V3{1, s < 0.3 ? -1.0 : 1.0, 0};
                    }};
    AG_SPLINE* bs = ag_curve_fit_arcs_3d(0, 1, analyticEval, &corner, 1e-9, &status);
    ASSERT_NE(bs, nullptr);
    // Unlike the refusals above, status 6 comes with a spline, which the caller has to free.
    // Halving [0, 1] up to 16 times would not put a joint on the corner, as 0.3 * 65536 = 19660.8
    // is not whole. The bound of 34 spans grows by two for a level of depth and does not double.
    EXPECT_EQ(status, 6);
    EXPECT_LE(static_cast<int>(spans(bs).size()), 2 * 16 + 2);
    ag_spline_destroy(&bs);
    ag_arc_reversed_reset();
}

TEST(ArcFit, CurvesOnSurfacesStayOnThem) {
    // A helix as the image of a straight (u, v) line on a cylinder of
    // radius 2 (u around, v along z); with an offset of 0.5 the arcs keep
    // to the cylinder of radius 2.5.
    AG_SURFACE* cyl = agshapes::revolve(agshapes::line(2, 0, 2, 3), 0, false);
    ASSERT_NE(cyl, nullptr);
    double dom[4] = {0, 0, 0, 0};
    ag_srf_domain(cyl, dom, dom + 2);
    // dom holds u low, u high, v low, v high. The line covers the middle 80 per cent of the u
    // range while v climbs from 0.2 to 0.9, so its image on the cylinder is a helix.
    const double A[2] = {dom[0] + 0.1 * (dom[1] - dom[0]), 0.2};
    const double B[2] = {dom[0] + 0.9 * (dom[1] - dom[0]), 0.9};
    for (double offset : {0.0, 0.5}) {
        SCOPED_TRACE(offset);
        AG_SPLINE* uv = ag_spline_line(A, B, 2);
        int status = -1;
        AG_CURVE* arcs = ag_spline_to_arcs(uv, cyl, 1e-4, offset, &status);
        ASSERT_NE(arcs, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(arcs->dim, 3);
        AG_SPLINE* bs = arcs->bs0;
        for (const auto& sp : spans(bs))
            for (int k = 0; k <= 200; ++k) {
                const V3 P = splinePoint(bs, sp[0] + (sp[1] - sp[0]) * k / 200);
                // Only the distance from the axis is checked, to the same 1e-4 the fit was given:
                // 2 without the offset, 2.5 with it. Where the point lies along the helix is not
                // tested.
                EXPECT_NEAR(std::hypot(P[0], P[1]), 2 + offset, 1e-4);
            }
        ag_curve_free(&arcs);
        ag_spline_destroy(&uv);
    }
    ag_free(&cyl);
}

TEST(TurningParams, RecordsOfLinesArcsAndCircles) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    // Flattens a record list into (code before, code after, t). The list may end in null or lead
    // back to its first record, so the walk stops on either; a null list gives an empty vector.
    auto records = [](AG_TURN* ring) {
        std::vector<std::array<double, 3>> out;
        AG_TURN* r = ring;
        while (r != nullptr) {
            out.push_back(
                {static_cast<double>(r->code_before), static_cast<double>(r->code_after), r->t});
            r = r->next;
            if (r == ring)
                break;
        }
        return out;
    };
    using Rec = std::array<double, 3>;
    // A straight line, along and across the direction.
    const double P[2] = {0, 0}, Q[2] = {3, 0};
    AG_SPLINE* line = ag_spline_line(P, Q, 2);
    AG_TURN* ring = nullptr;
    int err = -1;
    ag_spline_turning_params(x, line, &ring, &err);
    EXPECT_EQ(err, 0);
    // Code 3 marks an end of the open curve; 1, 0 and -1 tell whether it rises, stays level or
    // falls along the direction on that side. Along x this line rises from t = 0 to t = 3, along y
    // it is level.
    EXPECT_EQ(records(ring), (std::vector<Rec>{{3, 1, 0}, {1, 3, 3}}));
    ag_turn_list_free(&ring);
    ag_spline_turning_params(y, line, &ring, &err);
    EXPECT_EQ(records(ring), (std::vector<Rec>{{3, 0, 0}, {0, 3, 3}}));
    ag_turn_list_free(&ring);
    ag_spline_destroy(&line);

    // An open cubic rising then falling in y: the maximum where the
    // derivative vanishes.
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    // The y values 0, 1, 1.5, 0 give the derivative 3 (1 - t - 1.5 t^2), which is zero at t =
    // (sqrt(7) - 1) / 3, about 0.549. The test does not compare with that number but evaluates the
    // derivative at the parameter found.
    const double ctl[12] = {0, 0, 0, 1, 1, 0, 2, 1.5, 0, 3, 0, 0};
    int st = 0;
    AG_SPLINE* arc = ag_spline_from_data(3, 1, knots, 3, ctl, 3, 0, &st);
    ASSERT_NE(arc, nullptr);
    ag_spline_turning_params(y, arc, &ring, &err);
    const auto r = records(ring);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], (Rec{3, 1, 0}));
    // Rising before and falling after makes this the maximum. At the turn the codes are 2 and -2,
    // where the sides facing an end have 1 and -1.
    EXPECT_EQ(r[1][0], 2);
    EXPECT_EQ(r[1][1], -2);
    EXPECT_EQ(r[2], (Rec{-1, 3, 1}));
    double TurnPt[3], D[3];
    ag_eval_deriv(r[1][2], arc, TurnPt, D);
    EXPECT_NEAR(D[1], 0, 1e-10);
    ag_turn_list_free(&ring);
    ag_spline_destroy(&arc);

    // A full circle from the top of x: a closed ring with no start or end
    // record, the seam's records (-3 facing the seam) and the turn at the
    // far side. Its span ends already hold these knots.
    const agshapes::Profile p = agshapes::arcs(0, 0, 1, 0, 4);
    std::vector<double> cp;
    for (size_t i = 0; i < p.rho.size(); ++i)
        cp.insert(cp.end(), {p.rho[i], p.z[i], p.w[i]});
    AG_SPLINE* circle = ag_spline_from_data(2, p.n, p.knots.data(), 3, cp.data(), 2, 1, &st);
    ASSERT_NE(circle, nullptr);
    ag_spline_form_reset(circle);
    ASSERT_EQ(ag_spline_form(circle), 1);
    ag_spline_turning_params(x, circle, &ring, &err);
    EXPECT_EQ(err, 0);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->prev->next, ring);
    // A unit of t is a quarter turn: x falls from 1 at t = 0 to -1 at t = 2, then rises back by t
    // = 4.
    EXPECT_EQ(records(ring), (std::vector<Rec>{{-3, -2, 0}, {-2, 2, 2}, {2, -3, 4}}));
    ag_turn_list_free(&ring);
    // Along y the turns fall inside the ring's spans at 1 and 3.
    ag_spline_turning_params(y, circle, &ring, &err);
    std::vector<double> ts;
    for (const Rec& rec : records(ring))
        ts.push_back(rec[2]);
    // y is highest at t = 1 and lowest at t = 3. Both are knots, so the parameters can be compared
    // exactly.
    EXPECT_NE(std::find(ts.begin(), ts.end(), 1.0), ts.end());
    EXPECT_NE(std::find(ts.begin(), ts.end(), 3.0), ts.end());
    ag_turn_list_free(&ring);
    ag_spline_destroy(&circle);

    // Degree 33: refused, nothing written.
    std::vector<double> k33(66, 0.0), c33(34 * 2);
    // One span of degree 33 takes 34 poles and 2 * 33 = 66 knots, 33 zeros followed by 33 ones.
    for (size_t i = 33; i < 66; ++i)
        k33[i] = 1;
    for (size_t i = 0; i < 34; ++i) {
        c33[2 * i] = static_cast<double>(i);
        c33[2 * i + 1] = std::sin(static_cast<double>(i));
    }
    AG_SPLINE* high = ag_spline_from_data(33, 1, k33.data(), 2, c33.data(), 2, 0, &st);
    ASSERT_NE(high, nullptr);
    // Set to null first, so that the check after the call shows that no list was handed out.
    ring = nullptr;
    ag_spline_turning_params(y, high, &ring, &err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(ring, nullptr);
    ag_spline_destroy(&high);
}
