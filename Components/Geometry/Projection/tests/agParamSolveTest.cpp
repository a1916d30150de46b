/*
 * Tests iterative parameter search on splines, where a move may reach a knot but must not pass it
 * within one step. The lower-level tests check the step fraction, the move to a knot, the change
 * of span and the wrap of a closed spline. The solver tests then run whole searches through
 * callbacks that propose a target and measure the miss, with state passed in a void pointer. The
 * spline holds its current span itself, so a parameter and that span have to be kept in step.
 * Results are 0 for converged, 1 for not converged and -1 for aborted.
 */
#include "Components/Geometry/Projection/agParamSolve.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A cubic in the plane over [0, 4] with knots at 1, 2 and 3 whose x
// coordinate grows with t.
AG_SPLINE* psCubic() {
    // Each end knot is repeated as often as the degree, and there are 4 + 3 = 7 poles. Their x
    // values strictly increase, so x'(t) stays positive and the Newton steps below can divide by
    // it.
    const double knots[] = {0, 0, 0, 1, 2, 3, 4, 4, 4};
    const double pts[] = {0, 0, 0.5, 1, 1.5, -1, 2.5, 0.5, 3.2, 1, 3.6, -0.5, 4, 0};
    int st = 0;
    return ag_spline_from_data(3, 4, knots, 2, pts, 2, 0, &st);
}

// Reads the first knot of the span the spline currently points at. This shows which side of a knot
// a step left it on, which the parameter alone cannot tell.
double psSpanStart(AG_SPLINE* bs) {
    return *bs->node->t;
}

// Records every parameter evaluated.
struct PsTrace {
    std::vector<double> ts;
    // The x coordinate to be reached, not a parameter.
    double goal = 0;
    // When false, the measure stays at 5 and the target at 3, so no step can improve anything.
    bool converge = true;
    // Number of the evaluation that aborts, counted from 1; -1 therefore never matches.
    int abortAt = -1;
};

// The parameter is recorded before the abort check, so the aborting call is counted too. The abort
// is signalled through rec->status while the return value stays 0. The measure is the miss in
// units of 1e-12, so 1 stands for a miss of exactly that size.
int psEvaluate(AG_PARAM_SOLVE* rec) {
    auto* tr = static_cast<PsTrace*>(rec->data);
    tr->ts.push_back(rec->splt[0]);
    if (static_cast<int>(tr->ts.size()) == tr->abortAt) {
        rec->status = 7;
        return 0;
    }
    double P[2];
    ag_spline_eval_point(rec->splt[0], rec->spl[0], P);
    rec->measure = tr->converge ? std::fabs(P[0] - tr->goal) / 1e-12 : 5.0;
    return 0;
}

// Newton on x(t) = goal, proposed from the current span's polynomial.
int psStep(AG_PARAM_SOLVE* rec) {
    auto* tr = static_cast<PsTrace*>(rec->data);
    double P[2], D[2];
    ag_spline_eval_deriv(rec->splt[0], rec->spl[0], P, D);
    // The full Newton target may lie several spans away. It is only a proposal, and the solver
    // decides how much of it to take.
    rec->spltarget[0] = tr->converge ? rec->splt[0] + (tr->goal - P[0]) / D[0] : 3.0;
    return 0;
}

} // namespace

TEST(ParamSolve, StepLimitKeepsTheOvershootSmall) {
    struct Case {
        const char* name;
        double target, current, right, left, start, fraction;
    };
    // In the second row the way to the span end is 2 - 1.5 = 0.5 and the allowed overshoot 0.001,
    // out of a wanted 2.5. The fraction 0.2004 moves the parameter to 2.001.
    const Case cases[] = {
        {"inside the span", 1.5, 1.2, 2, 1, 1, 1},
        {"beyond the end", 4, 1.5, 2, 1, 1, (0.001 + 0.5) / 2.5},
        {"before the start", 0, 1.5, 2, 1, 1, (0.001 + 0.5) / 1.5},
        {"an already smaller fraction stays", 4, 1.5, 2, 1, 0.1, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double f = c.start;
        ag_step_limit(c.target, c.current, c.right, c.left, &f);
        EXPECT_DOUBLE_EQ(f, c.fraction);
        // The moved parameter leaves the span by at most 0.1 % of it.
        const double d = c.current + f * (c.target - c.current);
        EXPECT_LE(d, c.right + 0.001 * (c.right - c.left) + 1e-15);
        EXPECT_GE(d, c.left - 0.001 * (c.right - c.left) - 1e-15);
    }
}

TEST(ParamSolve, NeverJumpsASpan) {
    AG_SPLINE* bs = psCubic();
    ASSERT_NE(bs, nullptr);
    AG_PARAM_SOLVE rec{};
    rec.nspl = 1;
    rec.spl[0] = bs;
    rec.splt[0] = 0.5;
    ASSERT_EQ(ag_spline_param_clamp(bs, &rec.splside[0], &rec.splt[0]), 0);
    EXPECT_EQ(rec.splside[0], 0);
    rec.spltarget[0] = 2.5;
    // Each move: the parameter, its side state and its span's start.
    const double expect[][3] = {{1, 1, 0}, {1, -1, 1}, {2, 1, 1}, {2, -1, 2}, {2.5, 0, 2}};
    // Crossing a knot takes two moves. The first stops at 1 with side 1, the right end of the span
    // from 0. The second keeps the parameter at 1 but switches to side -1, the left end of the
    // span from 1.
    for (const auto& e : expect) {
        const double f = ag_param_step_fraction(&rec);
        ag_spline_param_step(f, rec.splside, &rec, 0);
        EXPECT_DOUBLE_EQ(rec.splt[0], e[0]);
        EXPECT_EQ(rec.splside[0], static_cast<int>(e[1]));
        EXPECT_EQ(psSpanStart(bs), e[2]);
    }
    // Leftward the same, span by span.
    rec.spltarget[0] = 0.2;
    // Going left, the sides come in the opposite order: 2 is first reached as the left end of its
    // span (-1), then becomes the right end (1) of the span before.
    const double back[][3] = {{2, -1, 2}, {2, 1, 1}, {1, -1, 1}, {1, 1, 0}, {0.2, 0, 0}};
    for (const auto& e : back) {
        ag_spline_param_step(ag_param_step_fraction(&rec), rec.splside, &rec, 0);
        EXPECT_DOUBLE_EQ(rec.splt[0], e[0]);
        EXPECT_EQ(rec.splside[0], static_cast<int>(e[1]));
        EXPECT_EQ(psSpanStart(bs), e[2]);
    }
    // Clamping outside the domain.
    double t = 9;
    int side = 0;
    ASSERT_EQ(ag_spline_param_clamp(bs, &side, &t), 0);
    EXPECT_EQ(t, 4.0);
    EXPECT_EQ(side, 1);
    // NaN has no nearest point in the domain, so it is refused rather than clamped.
    t = NAN;
    EXPECT_EQ(ag_spline_param_clamp(bs, &side, &t), -1);
    ag_spline_free(&bs);
}

TEST(ParamSolve, ClosedSplineContinuesFromItsStart) {
    const auto p = agshapes::arcs(0, 0, 1, 0, 4);
    std::vector<double> pts;
    // Three numbers per pole, with the weight last, because a circle needs a rational spline;
    // psCubic passes two.
    for (size_t i = 0; i < p.rho.size(); ++i)
        pts.insert(pts.end(), {p.rho[i], p.z[i], p.w[i]});
    int st = 0;
    AG_SPLINE* circle = ag_spline_from_data(2, 7, p.knots.data(), 3, pts.data(), 2, 1, &st);
    ASSERT_NE(circle, nullptr);
    AG_PARAM_SOLVE rec{};
    rec.nspl = 1;
    rec.spl[0] = circle;
    rec.splform[0] = 1;
    rec.splt[0] = 3.9;
    ASSERT_EQ(ag_spline_param_clamp(circle, &rec.splside[0], &rec.splt[0]), 0);
    // The target lies 0.5 past the end at 4. The first step must still stop at the end, and only
    // the second carries on at 0.
    rec.spltarget[0] = 4.5;
    ag_spline_param_step(1.0, rec.splside, &rec, 0);
    EXPECT_EQ(rec.splt[0], 4.0);
    EXPECT_EQ(rec.splside[0], 1);
    ag_spline_param_step(1.0, rec.splside, &rec, 0);
    EXPECT_EQ(rec.splt[0], 0.0);
    EXPECT_EQ(rec.splside[0], -1);
    EXPECT_EQ(psSpanStart(circle), 0.0);
    // An open spline stays at its end.
    rec.splform[0] = 0;
    rec.splt[0] = 4.0;
    rec.splside[0] = 1;
    // The wrap left the spline pointing at its first span. Locating 3.9 brings it back to the last
    // one, to match the parameter 4 and side 1 set by hand.
    ag_spline_locate_span(3.9, circle);
    ag_spline_param_step(1.0, rec.splside, &rec, 0);
    EXPECT_EQ(rec.splt[0], 4.0);
    ag_spline_free(&circle);
}

TEST(ParamSolve, ConvergesSpanBySpanAndHalvesWhenNothingImproves) {
    AG_SPLINE* bs = psCubic();
    ASSERT_NE(bs, nullptr);
    std::vector<double> knots = {1, 2, 3};
    // Converging from the first span to a point in the last.
    PsTrace tr;
    tr.goal = 3.7;
    AG_PARAM_SOLVE rec{};
    rec.nspl = 1;
    rec.spl[0] = bs;
    rec.splt[0] = 0.1;
    rec.step = psStep;
    rec.evaluate = psEvaluate;
    rec.passes = 40;
    rec.steps = 3;
    rec.data = &tr;
    EXPECT_EQ(ag_param_solve(&rec), 0);
    double P[2];
    ag_spline_locate_span(rec.splt[0], bs);
    ag_spline_eval_point(rec.splt[0], bs, P);
    EXPECT_NEAR(P[0], 3.7, 1e-12);
    // Two successive evaluations may meet at a knot but must not lie strictly on either side of
    // it, since a proposal comes from the polynomial of one span only.
    for (size_t i = 1; i < tr.ts.size(); ++i)
        for (double k : knots)
            EXPECT_FALSE((tr.ts[i - 1] < k && k < tr.ts[i]) || (tr.ts[i] < k && k < tr.ts[i - 1]))
                << "jumped the knot " << k << " from " << tr.ts[i - 1] << " to " << tr.ts[i];

    // A measure that never improves: each pass halves down to 1/16 and stops.
    PsTrace flat;
    flat.converge = false;
    // The copy keeps the callbacks and the spline pointer, so both records work on the same
    // spline. Start, limits and data are set anew.
    AG_PARAM_SOLVE r2 = rec;
    r2.splt[0] = 2.2;
    r2.passes = 2;
    r2.steps = 100;
    r2.data = &flat;
    EXPECT_EQ(ag_param_solve(&r2), 1);
    // The target 3 is 0.8 from the start at 2.2. The trials take the full step, then 1/2, 1/4, 1/8
    // and 1/16 of it, the last being 0.05.
    const std::vector<double> want = {2.2, 2.2 + 0.8, 2.2 + 0.4, 2.2 + 0.2, 2.2 + 0.1, 2.2 + 0.05};
    // Stops the test here if the trace is too short, because the loop below indexes it by the size
    // of want.
    ASSERT_GE(flat.ts.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(flat.ts[i], want[i], 1e-12) << i;
    // One evaluation at the start plus five trials in each of the two passes.
    EXPECT_EQ(flat.ts.size(), 11u);

    // A callback that aborts ends the search at once.
    PsTrace ab;
    ab.goal = 3.7;
    ab.abortAt = 3;
    AG_PARAM_SOLVE r3 = rec;
    r3.splt[0] = 0.1;
    r3.passes = 40;
    r3.steps = 3;
    r3.data = &ab;
    EXPECT_EQ(ag_param_solve(&r3), -1);
    EXPECT_EQ(ab.ts.size(), 3u);
    ag_spline_free(&bs);
}

namespace {

struct PsNewton {
    AG_SPLINE* bs;
    double goal;
    int calls = 0;
    // Compared with the call count after it is raised, so the first proposal is call 1 and -1
    // never matches.
    int abortAt = -1;
};

// An abort is reported through status only; a proposal is still computed and returned.
double psPropose(double t, void* data, int* status) {
    auto* d = static_cast<PsNewton*>(data);
    if (++d->calls == d->abortAt)
        *status = 1;
    double P[2], D[2];
    ag_spline_eval_deriv(t, d->bs, P, D);
    return t + (d->goal - P[0]) / D[0];
}

double psMeasure(double t, void* data, int*) {
    auto* d = static_cast<PsNewton*>(data);
    double P[2];
    ag_spline_eval_point(t, d->bs, P);
    return std::fabs(P[0] - d->goal) / 1e-12;
}

} // namespace

TEST(ParamSolve, SingleParameterIteration) {
    AG_SPLINE* bs = psCubic();
    ASSERT_NE(bs, nullptr);
    struct Case {
        const char* name;
        double start, goal;
        int result;
    };
    // The curve's x runs from 0 to 4, so the goal 9 in the last row cannot be reached and the
    // result is 1 instead of 0.
    const Case cases[] = {
        {"same span", 2.2, 2.7, 0},
        {"spans to the right", 0.1, 3.7, 0},
        {"spans to the left", 3.9, 0.6, 0},
        {"started outside", -2, 1.3, 0},
        // Beyond the open end the iteration stops at the end.
        {"goal beyond the end", 3.5, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PsNewton d{bs, c.goal};
        double t = c.start;
        EXPECT_EQ(ag_spline_param_iterate(bs, &t, psPropose, psMeasure, &d, 30, 5), c.result);
        if (c.result == 0) {
            double P[2];
            // The spline is pointed at the span of the final t before the independent check
            // evaluates it.
            ag_spline_locate_span(t, bs);
            ag_spline_eval_point(t, bs, P);
            EXPECT_NEAR(P[0], c.goal, 1e-12);
        }
    }
    PsNewton d{bs, 3.7};
    // The second proposal aborts, and the result must be -1, distinct from the 1 of a search that
    // merely fails to converge.
    d.abortAt = 2;
    double t = 0.1;
    EXPECT_EQ(ag_spline_param_iterate(bs, &t, psPropose, psMeasure, &d, 30, 5), -1);
    ag_spline_free(&bs);
}
