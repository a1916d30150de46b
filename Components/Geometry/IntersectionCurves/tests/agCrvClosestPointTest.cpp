#include "Components/Geometry/IntersectionCurves/agCrvClosestPoint.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

AG_SPLINE* ccSpline(int m, const std::vector<double>& knots, const std::vector<double>& pts) {
    const int n = static_cast<int>(knots.size()) - 2 * m + 1;
    EXPECT_EQ(pts.size(), static_cast<size_t>(3 * (n + m)));
    int status = 0;
    AG_SPLINE* bs = ag_spline_from_data(m, n, knots.data(), 3, pts.data(), 3, 0, &status);
    EXPECT_EQ(status, 0);
    return bs;
}

double ccDistAt(AG_CURVE* c, const double* P, double t) {
    double X[3];
    ag_curve_point_at(t, c, X);
    return std::sqrt((X[0] - P[0]) * (X[0] - P[0]) + (X[1] - P[1]) * (X[1] - P[1]) +
                     (X[2] - P[2]) * (X[2] - P[2]));
}

// Dense sampling refined by golden-section search: the global nearest
// distance and its parameter.
double ccReference(AG_CURVE* c, const double* P, double a, double b, double* tOut) {
    const int N = 20000;
    int best = 0;
    double bd = 1e300;
    for (int i = 0; i <= N; ++i) {
        const double d = ccDistAt(c, P, a + (b - a) * i / N);
        if (d < bd) {
            bd = d;
            best = i;
        }
    }
    double lo = a + (b - a) * std::max(0, best - 1) / N,
           hi = a + (b - a) * std::min(N, best + 1) / N;
    for (int it = 0; it < 80; ++it) {
        const double m1 = lo + 0.382 * (hi - lo), m2 = lo + 0.618 * (hi - lo);
        if (ccDistAt(c, P, m1) < ccDistAt(c, P, m2))
            hi = m2;
        else
            lo = m1;
    }
    *tOut = 0.5 * (lo + hi);
    return std::min(bd, ccDistAt(c, P, *tOut));
}

} // namespace

TEST(agCrvClosestPoint, RandomCubicSplinesAgainstDenseSampling) {
    std::mt19937 rng(179);
    std::uniform_real_distribution<double> U(-2, 2);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        std::vector<double> knots = {0, 0, 0};
        const int spans = 4 + k;
        for (int i = 1; i < spans; ++i)
            knots.push_back(i + (k % 2 == 1 && i == 2 ? 0.0 : 0.3 * (U(rng) / 2)));
        if (k % 2 == 1)
            knots.push_back(knots.back()); // a double knot
        knots.insert(knots.end(), {double(spans), double(spans), double(spans)});
        std::sort(knots.begin(), knots.end());
        const int n = static_cast<int>(knots.size()) - 5;
        std::vector<double> pts;
        for (int i = 0; i < 3 * (n + 3); ++i)
            pts.push_back(U(rng));
        AG_CURVE* c = ag_curve_from_spline(ccSpline(3, knots, pts));
        ASSERT_NE(c, nullptr);
        for (int q = 0; q < 8; ++q) {
            const double P[3] = {U(rng), U(rng), U(rng)};
            double tref = 0;
            const double dref = ccReference(c, P, 0, spans, &tref);
            // Start from the nearest of a coarse sampling, so that the local
            // search runs in the global minimum's basin.
            double t = 0, bd = 1e300;
            for (int i = 0; i <= 100; ++i) {
                const double d = ccDistAt(c, P, spans * i / 100.0);
                if (d < bd) {
                    bd = d;
                    t = spans * i / 100.0;
                }
            }
            double dist = -1;
            EXPECT_EQ(ag_crv_closest_point(P, c, &t, &dist), 1);
            EXPECT_GE(t, 0);
            EXPECT_LE(t, spans);
            EXPECT_NEAR(dist, ccDistAt(c, P, t), 1e-12);
            EXPECT_NEAR(dist, dref, 1e-9);
        }
        ag_curve_free(&c);
    }
}

TEST(agCrvClosestPoint, EndsStartsAndCorners) {
    // A straight cubic on [0, 3] along x with a point beside its middle.
    AG_CURVE* line =
        ag_curve_from_spline(ccSpline(3, {0, 0, 0, 3, 3, 3}, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}));
    struct Case {
        double P[3];
        double start;
        double t;
    };
    const Case cases[] = {
        {{1.3, 2, 0}, 0.2, 1.3},  // the foot of the perpendicular
        {{5, 1, 1}, 1.0, 3.0},    // beyond the end: the end
        {{-4, 0, 1}, 2.0, 0.0},   // before the start: the start
        {{1.3, 2, 0}, -5.0, 1.3}, // a start outside the curve is clamped
        {{2.2, -1, 0}, 17.0, 2.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.P[0] << " from " << c.start);
        double t = c.start, dist = -1;
        EXPECT_EQ(ag_crv_closest_point(c.P, line, &t, &dist), 1);
        EXPECT_NEAR(t, c.t, ag_tol_param + 1e-12);
        EXPECT_NEAR(dist, ccDistAt(line, c.P, c.t), 1e-12);
    }
    ag_curve_free(&line);

    // Two B-splines meeting at a corner: the joint is the nearest point of a
    // point outside the corner, reached from either side.
    AG_CURVE* ell = ag_curve_from_spline(ccSpline(1, {0, 1}, {0, 0, 0, 1, 0, 0}));
    ag_curve_append_spline(ell, ccSpline(1, {1, 2}, {1, 0, 0, 1, 1, 0}));
    ASSERT_EQ(ell->nbs, 2);
    for (double start : {0.2, 1.8, 1.0}) {
        SCOPED_TRACE(start);
        const double P[3] = {1.5, -0.5, 0};
        double t = start, dist = -1;
        EXPECT_EQ(ag_crv_closest_point(P, ell, &t, &dist), 1);
        EXPECT_NEAR(t, 1, ag_tol_param + 1e-12);
        EXPECT_NEAR(dist, std::sqrt(0.5), 1e-12);
    }
    // Along the second B-spline.
    const double Q[3] = {1.4, 0.6, 0};
    double t = 0.1, dist = -1;
    EXPECT_EQ(ag_crv_closest_point(Q, ell, &t, &dist), 1);
    EXPECT_NEAR(t, 1.6, 1e-9);
    // Unusable input.
    const double bad[3] = {std::nan(""), 0, 0};
    EXPECT_EQ(ag_crv_closest_point(bad, ell, &t, &dist), -1);
    ag_curve_free(&ell);
}

TEST(agCrvClosestPoint, SingleSplineStartsFromItsSamples) {
    // A cubic arc-like span; the fitter's single-span use.
    AG_SPLINE* bs = ccSpline(3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0});
    agalgtest::AllocCounter counter;
    for (double x : {-1.0, 0.4, 1.5, 2.9, 4.0}) {
        SCOPED_TRACE(x);
        const double P[3] = {x, 2, 0.5};
        AG_CURVE* view = ag_curve_wrap_spline(bs);
        double tref = 0;
        const double dref = ccReference(view, P, 0, 1, &tref);
        double t = -1, dist = -1;
        EXPECT_EQ(ag_spline_closest_point(P, bs, &t, &dist), 1);
        EXPECT_NEAR(dist, dref, 1e-9);
    }
    EXPECT_EQ(counter.live(), 0);
    ag_spline_free(&bs);
}

namespace {

// FNV-1a over the bytes of a value.
void ccMix(uint64_t* h, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
        *h ^= b[i];
        *h *= 1099511628211ull;
    }
}

} // namespace

// The searches' answers are pinned bit for bit: parameter, distance and
// result of 24 searches on each of a table of random curves (the small
// evaluation kernel's forms, a rational one, and ones the general kernel
// evaluates), and of the single-span search the fitter makes on each span.
// A change in the order of the steps or the evaluation's arithmetic shows.
TEST(agCrvClosestPoint, AnswersArePinnedBitForBit) {
    struct Case {
        const char* name;
        int m, dim, rational;
        uint64_t curvePin, spanPin;
    };
    const Case cases[] = {
        {"cubic 3-D", 3, 3, 0, 16823460437715936515ull, 10697539867132577558ull},
        {"cubic 2-D", 3, 2, 0, 2700440570389852850ull, 12274104522538517450ull},
        {"cubic 1-D", 3, 1, 0, 4065325412470385016ull, 16363652882629186420ull},
        {"quadratic 3-D", 2, 3, 0, 845521025942441096ull, 7906205907637795134ull},
        {"quintic 4-D", 5, 4, 0, 7713859820569009036ull, 3686597896176439876ull},
        {"rational cubic 3-D", 3, 3, 1, 7142246848165100562ull, 16062297242463490833ull},
        {"degree 9 3-D", 9, 3, 0, 16939942790290909736ull, 1303888390257990121ull},
        {"cubic 6-D", 3, 6, 0, 8164785612739564669ull, 15753049973412684823ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7u + static_cast<unsigned>(c.m * 10 + c.dim));
        auto U = [&] { return rng() / 4294967296.0; };
        const int n = 12;
        std::vector<double> knots, pts;
        for (int i = 0; i < c.m; ++i)
            knots.push_back(0);
        for (int i = 1; i < n; ++i)
            knots.push_back(i + 0.4 * (U() - 0.5));
        for (int i = 0; i < c.m; ++i)
            knots.push_back(n);
        const int width = c.dim + c.rational;
        for (int i = 0; i < n + c.m; ++i) {
            pts.push_back(0.5 * i + 0.3 * U());
            for (int k = 1; k < c.dim; ++k)
                pts.push_back(2 * U() - 1);
            if (c.rational)
                pts.push_back(0.5 + U());
        }
        int status = 0;
        AG_SPLINE* bs = ag_spline_from_data(c.m, n, knots.data(), width, pts.data(), c.dim,
                                            c.rational, &status);
        ASSERT_EQ(status, 0);
        AG_CURVE* curve = ag_curve_from_spline(bs);
        uint64_t hCurve = 1469598103934665603ull, hSpan = hCurve;
        for (int q = 0; q < 24; ++q) {
            double P[6];
            const double foot = n * U();
            ag_curve_point_at(foot, curve, P);
            for (int k = 0; k < c.dim; ++k)
                P[k] += 0.6 * (U() - 0.5);
            double t = foot + 1.5 * (U() - 0.5), dist = -1;
            const int r = ag_crv_closest_point(P, curve, &t, &dist);
            ccMix(&hCurve, &r, sizeof r);
            ccMix(&hCurve, &t, sizeof t);
            ccMix(&hCurve, &dist, sizeof dist);
        }
        // One span on its own, as the fitter searches it.
        AG_SPLINE* span =
            ag_spline_from_data(c.m, 1, nullptr, width, pts.data(), c.dim, c.rational, &status);
        ASSERT_EQ(status, 0);
        for (int q = 0; q < 8; ++q) {
            double P[6];
            ag_spline_eval_point(U(), span, P);
            for (int k = 0; k < c.dim; ++k)
                P[k] += 0.4 * (U() - 0.5);
            double t = -1, dist = -1;
            const int r = ag_spline_closest_point(P, span, &t, &dist);
            ccMix(&hSpan, &r, sizeof r);
            ccMix(&hSpan, &t, sizeof t);
            ccMix(&hSpan, &dist, sizeof dist);
        }
        EXPECT_EQ(hCurve, c.curvePin);
        EXPECT_EQ(hSpan, c.spanPin);
        ag_spline_free(&span);
        ag_curve_free(&curve);
    }
}

// The span search may start at the spline's current node: wherever an
// earlier evaluation left it (before the first span, on a double knot, at
// the end, past it), a search gives what it gives from a spline whose
// current node is its first.
TEST(agCrvClosestPoint, TheSplinesCurrentNodeDoesNotChangeTheAnswer) {
    AG_SPLINE* bs = ccSpline(3, {0, 0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 8, 8},
                             {0,   0,   0,   0.5, 1,  0.2,  1.2, -0.5, 0.4,  2,   0.3,  -0.2,
                              2.6, 1,   0.6, 3.1, -1, 0.1,  3.9, 0.7,  -0.3, 4.4, -0.6, 0.5,
                              5.2, 0.8, 0.2, 6,   0,  -0.1, 6.5, 1.1,  0.4,  7.2, 0.2,  -0.3});
    AG_CURVE* curve = ag_curve_from_spline(bs);
    std::vector<AG_CNODE*> nodes;
    AG_CNODE* first = bs->node0;
    while (first->prev != nullptr)
        first = first->prev;
    for (AG_CNODE* nd = first; nd != nullptr; nd = nd->next)
        nodes.push_back(nd);
    ASSERT_GE(nodes.size(), 14u);
    const double points[][3] = {{0.3, 0.9, 0.1},  {2.2, -1, 0.4},  {3.5, 1.2, -0.6},
                                {4.1, -0.4, 0.9}, {5.9, 0.5, 0.3}, {7, 2, -1}};
    const double starts[] = {0.0, 0.7, 3.9999, 4.0, 4.5, 6.2, 8.0};
    for (const auto& P : points)
        for (double start : starts) {
            bs->node = bs->node0;
            double t0 = start, d0 = -1;
            const int r0 = ag_crv_closest_point(P, curve, &t0, &d0);
            for (size_t i = 0; i < nodes.size(); ++i) {
                SCOPED_TRACE(testing::Message()
                             << "point " << P[0] << " from " << start << ", current node " << i);
                bs->node = nodes[i];
                double t = start, d = -1;
                EXPECT_EQ(ag_crv_closest_point(P, curve, &t, &d), r0);
                EXPECT_EQ(t, t0);
                EXPECT_EQ(d, d0);
            }
        }
    ag_curve_free(&curve);
}
