/*
 * Exercises the adaptive Hermite fitter, which covers a curve with cubic segments and halves the
 * intervals whose segment strays too far. An analytic curve with its derivative travels through
 * the library as the opaque data pointer: hfEvaluator supplies the true point and derivative at an
 * interval's middle, and hfTester accepts or rejects the approximation. hfRun prepares the data at
 * both ends and the middle and leaves the splines in an HfFit, which frees them. hfWorstGap then
 * judges the result independently of the callbacks.
 */
#include "Components/Geometry/IntersectionCurves/agHermiteFit.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// A parametric curve of D coordinates with its derivative.
struct HfCurve {
    // Total over all components: dims {3, 2, 2} need D = 7, and the coordinates of the components
    // follow one another in P and D.
    int D = 3;
    std::function<void(double, double*, double*)> eval;
    double tol = 1e-4;
    int evalCalls = 0;
    int failAfter = -1; ///< the evaluator fails from this call on
    bool nanPoint = false;
};

int hfEvaluator(int, int, void* data, int n, const int*, const double* tLo, const double*,
                const double*, const double* tHi, const double*, const double*, const double* tNew,
                double* P, double* D) {
    auto* c = static_cast<HfCurve*>(data);
    ++c->evalCalls;
    // The call is counted before the comparison, so failAfter = 0 fails the first call and 2 fails
    // the third. A negative value turns this off.
    if (c->failAfter >= 0 && c->evalCalls > c->failAfter)
        return -1;
    // Every component must be asked for at the middle of its own interval. The components here
    // share one parameter, which is why tNew[0] serves for all of them below.
    for (int i = 0; i < n; ++i)
        EXPECT_DOUBLE_EQ(tNew[i], 0.5 * (tLo[i] + tHi[i]));
    c->eval(tNew[0], P, D);
    // Still returns 0, so the fitter has to notice the bad value by itself.
    if (c->nanPoint)
        P[0] = std::nan("");
    return 0;
}

int hfTester(int, int, void* data, int, const int*, const double* truePoint, const double* approx) {
    auto* c = static_cast<HfCurve*>(data);
    double d2 = 0;
    // One distance over all D coordinates together, compared squared to spare the root. Returning
    // 1 rejects the segment; with tol = 0 anything but an exact match is rejected.
    for (int i = 0; i < c->D; ++i)
        d2 += (truePoint[i] - approx[i]) * (truePoint[i] - approx[i]);
    return d2 > c->tol * c->tol ? 1 : 0;
}

// Owns the splines of one fit. Entries stay null when the fitter makes nothing. It must not be
// copied, as both copies would free the same splines.
struct HfFit {
    std::vector<AG_SPLINE*> out;
    int result = 0;
    ~HfFit() {
        for (AG_SPLINE*& s : out)
            ag_spline_free(&s);
    }
};

// Fits [t0, t1] of the curve as n components of dims.
void hfRun(HfCurve& c, double t0, double t1, int depthLimit, int start, std::vector<int> dims,
           HfFit& fit) {
    const int n = static_cast<int>(dims.size());
    // P0 sets the length and the others copy it. These values come straight from c.eval, so
    // evalCalls counts only the calls made by the fitter.
    std::vector<double> P0(static_cast<size_t>(c.D)), D0(P0), Pm(P0), Dm(P0), P1(P0), D1(P0);
    c.eval(t0, P0.data(), D0.data());
    c.eval(0.5 * (t0 + t1), Pm.data(), Dm.data());
    c.eval(t1, P1.data(), D1.data());
    std::vector<double> T0(static_cast<size_t>(n), t0), Tm(static_cast<size_t>(n), 0.5 * (t0 + t1)),
        T1(static_cast<size_t>(n), t1);
    // The fitter writes one spline per component through this array, so it needs its full length
    // before the call.
    fit.out.assign(static_cast<size_t>(n), nullptr);
    fit.result = ag_hermite_fit(hfTester, hfEvaluator, &c, n, dims.data(), nullptr, nullptr,
                                T0.data(), P0.data(), D0.data(), Tm.data(), Pm.data(), Dm.data(),
                                T1.data(), P1.data(), D1.data(), depthLimit, start, fit.out.data());
}

double hfFirstKnot(AG_SPLINE* bs) {
    return *bs->node0->t;
}

double hfLastKnot(AG_SPLINE* bs) {
    return *bs->noden->t;
}

// Largest distance from points of the spline (200 per span) to the curve,
// measured against a dense sampling of the curve refined by bisection.
double hfWorstGap(AG_SPLINE* bs, HfCurve& c, double t0, double t1) {
    const int samples = 200 * bs->n;
    const int dense = 4000;
    std::vector<double> curve;
    for (int i = 0; i <= dense; ++i) {
        std::vector<double> X(static_cast<size_t>(c.D)), D(X);
        c.eval(t0 + (t1 - t0) * i / dense, X.data(), D.data());
        curve.insert(curve.end(), X.begin(), X.end());
    }
    auto dist = [&](const double* Y, double t) {
        // The fixed buffers hold eight coordinates, so D must not exceed 8.
        double X[8], D[8];
        c.eval(t, X, D);
        double d2 = 0;
        for (int k = 0; k < c.D; ++k)
            d2 += (X[k] - Y[k]) * (X[k] - Y[k]);
        return std::sqrt(d2);
    };
    double worst = 0;
    int lastBest = 0;
    const double a = hfFirstKnot(bs), b = hfLastKnot(bs);
    for (int i = 0; i <= samples; ++i) {
        double Y[8];
        AG_CURVE* view = ag_curve_wrap_spline(bs);
        ag_curve_point_at(a + (b - a) * i / samples, view, Y);
        // The spline runs along the curve: search near the last foot (the
        // whole sampling for the first point).
        const int from = i == 0 ? 0 : std::max(0, lastBest - 200);
        const int to = i == 0 ? dense : std::min(dense, lastBest + 200);
        int best = from;
        double bd = 1e300;
        for (int j = from; j <= to; ++j) {
            double d2 = 0;
            for (int k = 0; k < c.D; ++k) {
                const double e =
                    curve[static_cast<size_t>(j * c.D + k)] - Y[static_cast<size_t>(k)];
                d2 += e * e;
            }
            if (d2 < bd) {
                bd = d2;
                best = j;
            }
        }
        lastBest = best;
        // Golden-section refinement around the best sample.
        double lo = t0 + (t1 - t0) * std::max(0, best - 1) / dense;
        double hi = t0 + (t1 - t0) * std::min(dense, best + 1) / dense;
        // Each step keeps 0.618 of the bracket, so 45 steps shrink it by a factor of about 4e-10.
        // The bracket is the two neighbours of the best sample, cut off at the ends of the curve.
        for (int it = 0; it < 45; ++it) {
            const double m1 = lo + (hi - lo) * 0.382, m2 = lo + (hi - lo) * 0.618;
            if (dist(Y, m1) < dist(Y, m2))
                hi = m2;
            else
                lo = m1;
        }
        worst = std::max(worst, dist(Y, 0.5 * (lo + hi)));
    }
    return worst;
}

HfCurve hfCircle(double r) {
    HfCurve c;
    // r is captured by value, so the curve can outlive this call.
    c.eval = [r](double t, double* P, double* D) {
        P[0] = r * std::cos(t);
        P[1] = r * std::sin(t);
        P[2] = 0;
        D[0] = -r * std::sin(t);
        D[1] = r * std::cos(t);
        D[2] = 0;
    };
    return c;
}

HfCurve hfEllipse() {
    HfCurve c;
    c.eval = [](double t, double* P, double* D) {
        P[0] = 3 * std::cos(t);
        P[1] = std::sin(t);
        P[2] = 0.5;
        D[0] = -3 * std::sin(t);
        D[1] = std::cos(t);
        D[2] = 0;
    };
    return c;
}

HfCurve hfHelix() {
    HfCurve c;
    c.eval = [](double t, double* P, double* D) {
        P[0] = std::cos(t);
        P[1] = std::sin(t);
        P[2] = 0.3 * t;
        D[0] = -std::sin(t);
        D[1] = std::cos(t);
        D[2] = 0.3;
    };
    return c;
}

} // namespace

TEST(agHermiteFit, StraightLineIsOneSegmentWithHandlesAtThirds) {
    HfCurve c;
    c.eval = [](double t, double* P, double* D) {
        P[0] = 1 + 2 * t;
        P[1] = -t;
        P[2] = 3 * t;
        D[0] = 2;
        D[1] = -1;
        D[2] = 3;
    };
    HfFit fit;
    hfRun(c, 2, 5, 6, 0, {3}, fit);
    ASSERT_EQ(fit.result, 0);
    AG_SPLINE* bs = fit.out[0];
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(bs->n, 1);
    EXPECT_EQ(bs->m, 3);
    EXPECT_DOUBLE_EQ(hfFirstKnot(bs), 2);
    EXPECT_DOUBLE_EQ(hfLastKnot(bs), 5);
    AG_CNODE* nd = bs->node0;
    // The parameters 2, 3, 4 and 5 give the control points (5, -2, 6), (7, -3, 9), (9, -4, 12) and
    // (11, -5, 15): the inner two lie one third and two thirds along the chord.
    for (int k = 0; k < 4; ++k, nd = nd->next) {
        double X[3], D[3];
        c.eval(2 + k, X, D); // thirds of [2, 5] in parameter are thirds of the chord
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(nd->Pw[i], X[i], 1e-12);
    }
}

TEST(agHermiteFit, QuarterCircleAtDepthZeroIsOneSegmentWithAFailureCode) {
    HfCurve c = hfCircle(1);
    c.tol = 1e-9; // tighter than one cubic can follow a quarter circle
    HfFit fit;
    // Depth 0 allows no split after a failed tolerance test, so the single segment is kept and the
    // result is a positive code instead of 0. A positive result therefore still comes with a
    // spline.
    hfRun(c, 0, M_PI / 2, 0, 0, {3}, fit);
    EXPECT_GE(fit.result, 1);
    EXPECT_LE(fit.result, 7);
    ASSERT_NE(fit.out[0], nullptr);
    EXPECT_EQ(fit.out[0]->n, 1);
    // With room to split, a reachable tolerance is met by every piece.
    c.tol = 1e-6;
    HfFit deeper;
    hfRun(c, 0, M_PI / 2, 8, 0, {3}, deeper);
    EXPECT_EQ(deeper.result, 0);
    ASSERT_NE(deeper.out[0], nullptr);
    EXPECT_GT(deeper.out[0]->n, 1);
}

TEST(agHermiteFit, HandleFailureAtTheTopStillSplitsOnce) {
    // A full turn: the chord vanishes, so the top interval has no handles
    // (code 8); with depth limit 0 one level of splitting is still allowed.
    HfCurve c = hfCircle(1);
    const auto circle = c.eval;
    // In floating point sin(2 pi) is not quite 0. Evaluating the end at t = 0 makes both ends
    // identical, so the chord is exactly zero.
    c.eval = [circle](double t, double* P, double* D) { circle(t == 2 * M_PI ? 0 : t, P, D); };
    c.tol = 1e-12;
    HfFit fit;
    hfRun(c, 0, 2 * M_PI, 0, 0, {3}, fit);
    EXPECT_EQ(fit.result, 1);
    ASSERT_NE(fit.out[0], nullptr);
    // The formula takes n as 2S - 1 for S segments, which fits a double knot at each junction: n =
    // 3 means 2 segments and n = 1 means one.
    EXPECT_EQ((fit.out[0]->n + 1) / 2, 2) << "n " << fit.out[0]->n << " m " << fit.out[0]->m;
    EXPECT_DOUBLE_EQ(hfLastKnot(fit.out[0]), 2 * M_PI);
}

TEST(agHermiteFit, ClosedCurvesStayWithinToleranceWithFewPieces) {
    struct Case {
        const char* name;
        HfCurve curve;
        double t1;
        int maxSegments;
    };
    Case cases[] = {{"circle", hfCircle(2), 2 * M_PI, 16},
                    {"ellipse", hfEllipse(), 2 * M_PI, 40},
                    {"helix", hfHelix(), 4 * M_PI, 32}};
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        HfFit fit;
        hfRun(k.curve, 0, k.t1, 10, 0, {3}, fit);
        ASSERT_GE(fit.result, 0);
        // 1 is accepted as well as 0, so some piece may have been left over its tolerance; the gap
        // measured below is what limits the damage.
        EXPECT_LE(fit.result, 1);
        AG_SPLINE* bs = fit.out[0];
        ASSERT_NE(bs, nullptr);
        const int segments = (bs->n + 1) / 2;
        EXPECT_LE(segments, k.maxSegments);
        EXPECT_DOUBLE_EQ(hfFirstKnot(bs), 0);
        EXPECT_NEAR(hfLastKnot(bs), k.t1, 1e-12);
        // hfTester sees one true point per call while hfWorstGap looks at 200 points per span, so
        // the curve may stray a little more between the tested points. The factor 2 allows for
        // that.
        EXPECT_LT(hfWorstGap(bs, k.curve, 0, k.t1), 2 * k.curve.tol);
    }
}

TEST(agHermiteFit, PlainComponentsShareTheKnotsOfTheFirst) {
    // A helix split into a 2-D and a 1-D component.
    HfCurve c = hfHelix();
    HfFit fit;
    // The first component takes x and y, the second takes z.
    hfRun(c, 1, 4, 8, 0, {2, 1}, fit);
    ASSERT_GE(fit.result, 0);
    ASSERT_NE(fit.out[0], nullptr);
    ASSERT_NE(fit.out[1], nullptr);
    EXPECT_EQ(fit.out[0]->dim, 2);
    EXPECT_EQ(fit.out[1]->dim, 1);
    EXPECT_EQ(fit.out[0]->n, fit.out[1]->n);
    // Walks both knot lists in step, which relies on the equal span counts checked just before.
    // The loop stops short of noden, so the last knot is checked separately.
    for (AG_CNODE *a = fit.out[0]->node0, *b = fit.out[1]->node0; a != fit.out[0]->noden;
         a = a->next, b = b->next)
        EXPECT_DOUBLE_EQ(*a->t, *b->t);
    EXPECT_DOUBLE_EQ(hfFirstKnot(fit.out[1]), 1);
    EXPECT_DOUBLE_EQ(hfLastKnot(fit.out[1]), 4);
}

TEST(agHermiteFit, ThreeCurveModeEndsEveryCurveAtThePolygonLength) {
    // A space curve with two parameter curves: (3, 2, 2).
    HfCurve c;
    c.D = 7;
    c.tol = 1e-5;
    c.eval = [](double t, double* P, double* D) {
        const double x[7] = {std::cos(t), std::sin(t), 0.3 * t,        t,
                             0.5 * t,     std::cos(t), std::sin(2 * t)};
        const double d[7] = {-std::sin(t), std::cos(t),        0.3, 1, 0.5,
                             -std::sin(t), 2 * std::cos(2 * t)};
        std::copy(x, x + 7, P);
        std::copy(d, d + 7, D);
    };
    HfFit fit;
    // The start value -3 together with dims (3, 2, 2) selects the three-curve mode.
    hfRun(c, 0, 3, 8, -3, {3, 2, 2}, fit);
    ASSERT_GE(fit.result, 0);
    for (AG_SPLINE* bs : fit.out)
        ASSERT_NE(bs, nullptr);
    // L: the length of the space curve's control polygon (its junction points
    // lie on the polygon's legs, so dropping them keeps the length).
    double L = 0;
    for (AG_CNODE* nd = fit.out[0]->node0; nd->next != nullptr && nd->next->Pw != nullptr;
         nd = nd->next)
        L += std::sqrt(std::pow(nd->next->Pw[0] - nd->Pw[0], 2) +
                       std::pow(nd->next->Pw[1] - nd->Pw[1], 2) +
                       std::pow(nd->next->Pw[2] - nd->Pw[2], 2));
    for (AG_SPLINE* bs : fit.out) {
        EXPECT_DOUBLE_EQ(hfFirstKnot(bs), 0);
        // The curve was given on [0, 3], but all three splines end at L, so their knots are no
        // longer the parameter of the original curve.
        EXPECT_NEAR(hfLastKnot(bs), L, 1e-9 * L);
        EXPECT_EQ(bs->n, fit.out[0]->n);
    }
    EXPECT_EQ(fit.out[1]->dim, 2);
    EXPECT_EQ(fit.out[2]->dim, 2);
}

TEST(agHermiteFit, FailuresAndInterruption) {
    // Non-finite input and a missing callback: nothing made.
    HfCurve c = hfCircle(1);
    {
        HfFit fit;
        const int dims[1] = {3};
        const double t0 = 0, tm = 1, t1 = 2;
        double P[3] = {std::nan(""), 0, 0}, D[3] = {0, 1, 0};
        // Preset to null so that a spline made in spite of the refusal would be seen.
        fit.out.assign(1, nullptr);
        EXPECT_EQ(ag_hermite_fit(hfTester, hfEvaluator, &c, 1, dims, nullptr, nullptr, &t0, P, D,
                                 &tm, P, D, &t1, P, D, 4, 0, fit.out.data()),
                  -1);
        EXPECT_EQ(fit.out[0], nullptr);
        // The finite D stands in for the points here, so the missing tester is the only reason
        // left to refuse.
        EXPECT_EQ(ag_hermite_fit(nullptr, hfEvaluator, &c, 1, dims, nullptr, nullptr, &t0, D, D,
                                 &tm, D, D, &t1, D, D, 4, 0, fit.out.data()),
                  -1);
    }
    // The evaluator fails at once: the top segment is stored with code 10.
    {
        HfCurve f = hfCircle(1);
        f.failAfter = 0;
        HfFit fit;
        hfRun(f, 0, 2, 6, 0, {3}, fit);
        EXPECT_EQ(fit.result, 10);
        ASSERT_NE(fit.out[0], nullptr);
        EXPECT_EQ(fit.out[0]->n, 1);
    }
    // An evaluator returning NaN counts as failing.
    {
        HfCurve f = hfCircle(1);
        f.nanPoint = true;
        HfFit fit;
        hfRun(f, 0, 2, 6, 0, {3}, fit);
        EXPECT_EQ(fit.result, 10);
    }
    // The interrupt hook is polled every 100th interval: an always-failing
    // tester with room for 2^9 intervals is interrupted and makes nothing.
    {
        // Static, so that the lambda can use it without a capture; only a lambda without captures
        // converts to a plain function pointer.
        static int polls = 0;
        polls = 0;
        AG_INTERRUPT_HOOK old = ag_set_interrupt_hook([]() -> void* {
            ++polls;
            static int token;
            // A non-null result asks the fitter to stop; the address only has to be valid.
            return &token;
        });
        HfCurve f = hfCircle(1);
        // Zero tolerance keeps the intervals splitting, which gets the fitter to the hundredth
        // interval and so to the first poll.
        f.tol = 0;
        agalgtest::AllocCounter counter;
        {
            HfFit fit;
            hfRun(f, 0, 6, 9, 0, {3}, fit);
            EXPECT_EQ(fit.result, -1);
            EXPECT_EQ(fit.out[0], nullptr);
        }
        // Read after HfFit has gone out of scope: 0 means that the segments built before the
        // interruption were released by the fitter itself.
        EXPECT_EQ(counter.live(), 0);
        // The first poll already ends the fit, so there is no second one.
        EXPECT_EQ(polls, 1);
        // The hook is global; left in place it would interrupt later fits too.
        ag_set_interrupt_hook(old);
    }
}

TEST(agHermiteFit, BoundsShortenHandlesOntoThem) {
    // From (0, 1) towards the bound y >= 0.5 with a tangent pointing down.
    const double P0[2] = {0, 1}, P1[2] = {3, 1}, D0[2] = {1, -1}, D1[2] = {1, 1};
    const double Pm[2] = {1.5, 0.6};
    const double lower[2] = {-10, 0.7}, t0[1] = {0}, t1[1] = {1};
    const int dims[1] = {2};
    double B1[2], B2[2];
    ASSERT_EQ(ag_hermite_bezier_from_data(P0, 2, 1, dims, 0, nullptr, nullptr, t0, t1, D0, P1, D1,
                                          Pm, B1, B2),
              0);
    // Establishes that the bound matters: a handle that stayed above 0.7 anyway would prove
    // nothing.
    ASSERT_LT(B1[1], 0.7); // without the bound the handle crosses it
    double C1[2], C2[2];
    ASSERT_EQ(ag_hermite_bezier_from_data(P0, 2, 1, dims, 0, lower, nullptr, t0, t1, D0, P1, D1, Pm,
                                          C1, C2),
              0);
    EXPECT_NEAR(C1[1], 0.7, 1e-12);
    EXPECT_NEAR(C2[1], 0.7, 1e-12);
    // Direction kept, length shortened.
    EXPECT_NEAR((C1[0] - P0[0]) / (B1[0] - P0[0]), (C1[1] - P0[1]) / (B1[1] - P0[1]), 1e-12);
    // A bound the handle would need shortening below 1/16 for is left alone.
    const double lower2[2] = {-10, 0.999};
    ASSERT_EQ(ag_hermite_bezier_from_data(P0, 2, 1, dims, 0, lower2, nullptr, t0, t1, D0, P1, D1,
                                          Pm, C1, C2),
              0);
    EXPECT_DOUBLE_EQ(C1[1], B1[1]);
}

TEST(agHermiteFit, EngineAdapterRunsTheFitter) {
    HfCurve c = hfCircle(1);
    const int dims[1] = {3};
    double P0[3], D0[3], Pm[3], Dm[3], P1[3], D1[3];
    c.eval(0, P0, D0);
    c.eval(1, Pm, Dm);
    c.eval(2, P1, D1);
    const double t0 = 0, tm = 1, t1 = 2;
    // The evaluator comes first here, whereas ag_hermite_fit takes the tester first.
    const AG_FIT_ADAPTIVE_CB cb{hfEvaluator, hfTester};
    AG_SPLINE* out[1] = {nullptr};
    AG_HERMITE_ACC state{};
    const int r = ag_fit_adaptive(&cb, &c, 1, dims, nullptr, nullptr, &t0, P0, D0, &tm, Pm, Dm, &t1,
                                  P1, D1, 8, 0, out, &state);
    EXPECT_GE(r, 0);
    ASSERT_NE(out[0], nullptr);
    EXPECT_LT(hfWorstGap(out[0], c, 0, 2), 2 * c.tol);
    EXPECT_EQ(state.buf, nullptr); // the buffer is returned at the end
    // This spline is not held by an HfFit, so it is freed by hand.
    ag_spline_free(&out[0]);
}
