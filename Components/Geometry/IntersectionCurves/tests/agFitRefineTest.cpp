/*
 * Exercises the least-squares spline fit that halves failing spans until the data lie within a
 * tolerance, from the whole-fit entry points down to the verdict on a single span. The helpers
 * sample analytic curves into point arrays, build blank cubics to be refined, and measure
 * distances without relying on the fitter. Splines handed out by the library belong to the test,
 * which releases them with ag_spline_free. One test changes the global point tolerance and puts it
 * back at its end.
 */
#include "Components/Geometry/IntersectionCurves/agFitRefine.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Surfaces/agFit.h"

#include <gtest/gtest.h>
#include <lapacke.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using V3 = std::array<double, 3>;
constexpr double kFitRefinePi = 3.14159265358979323846;

// Owns the coordinates together with the table of pointers that the fitter takes. The pointers
// lead into the buffer of pts, so coordinates may be changed in place, but pts must not grow and
// the object must not be copied: the table would still point into the old buffer.
struct FitRefinePoints {
    std::vector<V3> pts;
    std::vector<double*> ptr;
    explicit FitRefinePoints(std::vector<V3> p) : pts(std::move(p)) {
        for (V3& P : pts)
            ptr.push_back(P.data());
    }
    int size() const { return static_cast<int>(pts.size()); }
    double* const* data() { return ptr.data(); }
};

// Samples f at n even steps with both ends included: k = 0 gives 0 and k = n - 1 gives exactly 1.
// n must be at least 2, since the step divides by n - 1.
FitRefinePoints fitRefineSample(const std::function<V3(double)>& f, int n) {
    std::vector<V3> out;
    for (int k = 0; k < n; ++k)
        out.push_back(f(static_cast<double>(k) / (n - 1)));
    return FitRefinePoints(out);
}

// One and a half turns of radius 2 that rise by 1.5: s = 0 gives (2, 0, 0), and s = 1 has the
// angle 3 pi and gives (-2, 0, 1.5).
V3 fitRefineHelix(double s) {
    const double a = 3 * kFitRefinePi * s;
    return {2 * std::cos(a), 2 * std::sin(a), 1.5 * s};
}

V3 fitRefineAt(AG_SPLINE* bs, double t) {
    V3 P{};
    ag_eval_point(t, bs, P.data());
    return P;
}

double fitRefineDist(const V3& a, const V3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Distance from P to the spline: nearest of dense samples, then Newton.
double fitRefineDistTo(AG_SPLINE* bs, const V3& P) {
    const double a = *bs->node0->t, b = *bs->noden->t;
    const int n = 2000;
    // Starting from the largest double lets the first sample win, so bt is a sampled parameter
    // before Newton begins.
    double best = std::numeric_limits<double>::max(), bt = a;
    for (int k = 0; k <= n; ++k) {
        const double t = a + (b - a) * k / n;
        const double d = fitRefineDist(fitRefineAt(bs, t), P);
        if (d < best) {
            best = d;
            bt = t;
        }
    }
    // Each step projects the offset C - P onto the tangent and moves by (C - P).D / D.D, which
    // leaves out the second derivative. That is enough here because the scan has already put bt
    // within about a two-thousandth of the domain of the foot.
    for (int it = 0; it < 10; ++it) {
        V3 C{}, D{};
        ag_eval_deriv(bt, bs, C.data(), D.data());
        double num = 0, den = 0;
        for (int i = 0; i < 3; ++i) {
            num += (C[i] - P[i]) * D[i];
            den += D[i] * D[i];
        }
        // A vanishing tangent gives no direction to move in and would make the step a division by
        // zero.
        if (den <= 0)
            break;
        // The foot may lie at an end of the curve, where a free step would leave the knot range.
        bt = std::clamp(bt - num / den, a, b);
    }
    // The scan's distance stays in the running, so a Newton step that went astray cannot make the
    // answer worse than the best sample.
    return std::min(best, fitRefineDist(fitRefineAt(bs, bt), P));
}

// Running chord length with one entry per point, starting at 0: points at x = 0, 3 and 7 on a line
// give 0, 3, 7. Tests that let the fitter choose its own parameters use these values to know where
// on the fitted curve a datum belongs.
std::vector<double> fitRefineChords(const FitRefinePoints& p) {
    std::vector<double> t{0};
    for (size_t i = 1; i < p.pts.size(); ++i)
        t.push_back(t.back() + fitRefineDist(p.pts[i], p.pts[i - 1]));
    return t;
}

// Builds a cubic with equal spans on [a, b] and all control points at the origin, ready to be
// fitted or filled in. With 2 spans on [0, 1] the knots are 0, 0.5 and 1. The caller frees it.
AG_SPLINE* fitRefineCubic(int spans, double a, double b) {
    AG_SPLINE* bs = ag_spline_alloc_knots(3, nullptr, nullptr, AG_CTYPE_NONE, 3, spans, 0, 0, 1);
    bs->form = 0;
    AG_CNODE* nd = bs->node0;
    for (int i = 0; i <= spans; ++i, nd = nd->next)
        *nd->t = a + (b - a) * i / spans;
    // There are spans + 3 control points but only spans + 1 knots in the domain, so this walk runs
    // past noden and ends at the first node without a control point.
    for (nd = bs->node0; nd != nullptr && nd->Pw != nullptr; nd = nd->next)
        nd->Pw[0] = nd->Pw[1] = nd->Pw[2] = 0;
    return bs;
}

} // namespace

// Each curve goes in as 300 points without parameters and starts from a single span, so the knots
// in the result come from refinement.
TEST(FitRefine, PointsFromKnownCurvesAreFollowedWithinTolerance) {
    struct Case {
        const char* what;
        std::function<V3(double)> f;
    };
    const Case cases[] = {
        {"helix", fitRefineHelix},
        {"circle arc",
         [](double s) {
             return V3{3 * std::cos(1.5 * kFitRefinePi * s), 3 * std::sin(1.5 * kFitRefinePi * s),
                       0};
         }},
        {"cubic",
         [](double s) {
             return V3{s, 2 * s * s - s, 4 * s * s * s - 3 * s * s};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FitRefinePoints p = fitRefineSample(c.f, 300);
        const double tol = 1e-3;
        // No expectation accepts -5, so a status that was never written shows up as a failure.
        int status = -5;
        AG_SPLINE* bs = ag_fit_cubic_pts(3, p.size(), p.data(), nullptr, nullptr, tol, 0.001, 1,
                                         nullptr, &status);
        ASSERT_NE(bs, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(bs->m, 3);
        EXPECT_LT(bs->n, 40); // far leaner than the data
        double worst = 0;
        // The distance is taken to the nearest point of the curve, not to the point at the datum's
        // parameter, which is the sense in which the tolerance is promised.
        for (const V3& P : p.pts)
            worst = std::max(worst, fitRefineDistTo(bs, P));
        EXPECT_LT(worst, tol);
        // The first and last data are imposed rather than approximated, hence a bound of 1e-12
        // where the other points get 1e-3.
        EXPECT_LT(fitRefineDist(fitRefineAt(bs, *bs->node0->t), p.pts.front()), 1e-12);
        EXPECT_LT(fitRefineDist(fitRefineAt(bs, *bs->noden->t), p.pts.back()), 1e-12);
        ag_spline_free(&bs);
    }
}

// A tolerance too small for the data is replaced by a thousand point
// tolerances; the caller learns which tolerance the fit worked to, and the
// points (measured on the curve by a dense scan) lie within it.
TEST(FitRefine, TheToleranceUsedIsReported) {
    FitRefinePoints p = fitRefineSample(fitRefineHelix, 200);
    // The point tolerance is global to the process, so the old value is kept for the last line of
    // the test to restore.
    const double savedPoint = ag_tol_point;
    ag_tol_derive_point(1e-6);
    // With a point tolerance of 1e-6 the replacement is 1000 * 1e-6 = 1e-3, which the requests 0,
    // 1e-9 and 5e-7 receive. The request 1e-4 is kept although it is smaller than 1e-3, so the
    // replacement is not a lower limit on what may be asked.
    const struct {
        double asked, used;
    } rows[] = {
        {0.0, 1e-3}, {1e-9, 1e-3}, {5e-7, 1e-3}, {1e-4, 1e-4}, {1e-2, 1e-2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.asked);
        int status = -5;
        double used = -1;
        AG_SPLINE* bs = ag_fit_spline_pts(3, 3, p.size(), p.data(), nullptr, nullptr, r.asked, 0.0,
                                          1, nullptr, &status, &used);
        ASSERT_NE(bs, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(used, r.used, 1e-15);
        if (r.used >= 1e-4) {
            double worst = 0;
            for (const V3& P : p.pts)
                worst = std::max(worst, fitRefineDistTo(bs, P));
            EXPECT_LT(worst, used);
        }
        ag_spline_free(&bs);
    }
    // Refused arguments leave the output alone.
    double used = -1;
    int status = -5;
    // Dimension 0 is refused with status 1. The -1 put into used beforehand is still there
    // afterwards, so callers must not read it after a refusal.
    EXPECT_EQ(ag_fit_spline_pts(0, 3, p.size(), p.data(), nullptr, nullptr, 1e-3, 0.0, 1, nullptr,
                                &status, &used),
              nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(used, -1);
    ag_tol_derive_point(savedPoint);
}

TEST(FitRefine, AToleranceAboveTheSpreadKeepsTheFirstSpans) {
    FitRefinePoints p = fitRefineSample(fitRefineHelix, 50);
    int status = -5;
    // Only the ratios of the breaks matter: measured from 10 they are 1, 3 and 6 out of 6, which
    // puts the knots at L/6, L/2 and L. The tolerance of 100 is far larger than the helix, which
    // is 4 across, so no span fails and none is added.
    const double breaks[4] = {10, 11, 13, 16};
    AG_SPLINE* bs =
        ag_fit_spline_pts(3, 2, p.size(), p.data(), nullptr, nullptr, 100, 0.0, 3, breaks, &status);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bs->n, 3);
    EXPECT_EQ(bs->m, 2);
    // The breaks' ratios placed over the chord length.
    const double L = fitRefineChords(p).back();
    EXPECT_NEAR(*bs->node0->next->t, L / 6, 1e-12);
    EXPECT_NEAR(*bs->node0->next->next->t, L / 2, 1e-12);
    EXPECT_NEAR(*bs->noden->t, L, 1e-12);
    ag_spline_free(&bs);
}

TEST(FitRefine, TheFitIsTheDenseLeastSquaresSolutionOnItsKnots) {
    // 80 points of a wavy curve, 5 spans, no smoothing, tolerance far above
    // the spread: one fit, no refinement. The end points are imposed, so
    // the dense problem has the inner control points as unknowns.
    FitRefinePoints p = fitRefineSample(
        [](double s) {
            return V3{4 * s, std::sin(5 * s), 0.3 * std::cos(7 * s)};
        },
        80);
    int status = -5;
    AG_SPLINE* bs =
        ag_fit_cubic_pts(3, p.size(), p.data(), nullptr, nullptr, 1e3, 0.0, 5, nullptr, &status);
    ASSERT_NE(bs, nullptr);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(bs->n, 5);
    const int ncp = bs->n + bs->m;
    const std::vector<double> t = fitRefineChords(p);
    const int rows = p.size();
    // Basis values: the fit's knots with unit control points.
    AG_SPLINE* basis = static_cast<AG_SPLINE*>(ag_copy(bs));
    std::vector<double> N(static_cast<size_t>(rows) * ncp);
    // Column j of N holds basis function j at every datum: with control point j at 1 and the
    // others at 0, a coordinate of the curve at t is the value of that function.
    for (int j = 0; j < ncp; ++j) {
        AG_CNODE* nd = basis->node0;
        for (int k = 0; k < ncp; ++k, nd = nd->next)
            nd->Pw[0] = nd->Pw[1] = nd->Pw[2] = k == j ? 1.0 : 0.0;
        ag_box_reset(basis);
        for (int i = 0; i < rows; ++i)
            N[static_cast<size_t>(i) * ncp + j] = fitRefineAt(basis, t[static_cast<size_t>(i)])[0];
    }
    ag_spline_free(&basis);
    // 5 spans of degree 3 have 8 control points; the first and last are fixed to the end data,
    // which leaves 6 unknown.
    const int inner = ncp - 2;
    std::vector<double> A(static_cast<size_t>(rows) * inner), B(static_cast<size_t>(rows) * 3);
    // The share of the two fixed control points is known, so it moves to the right-hand side: the
    // system solved is the inner basis functions times the unknowns = P - N_first * P_first -
    // N_last * P_last.
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < inner; ++j)
            A[static_cast<size_t>(i) * inner + j] = N[static_cast<size_t>(i) * ncp + j + 1];
        for (int c = 0; c < 3; ++c)
            B[static_cast<size_t>(i) * 3 + c] =
                p.pts[static_cast<size_t>(i)][c] -
                N[static_cast<size_t>(i) * ncp] * p.pts.front()[c] -
                N[static_cast<size_t>(i) * ncp + ncp - 1] * p.pts.back()[c];
    }
    // 80 equations in 6 unknowns, with x, y and z as three right-hand sides. In row-major layout
    // the leading dimensions are the column counts, 6 and 3. The solution overwrites the first 6
    // rows of B.
    ASSERT_EQ(LAPACKE_dgels(LAPACK_ROW_MAJOR, 'N', rows, inner, 3, A.data(), inner, B.data(), 3),
              0);
    // Row 0 of the solution is the second control point, as the first was not an unknown.
    AG_CNODE* nd = bs->node0->next;
    for (int j = 0; j < inner; ++j, nd = nd->next)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(nd->Pw[c], B[static_cast<size_t>(j) * 3 + c], 1e-10) << j << " " << c;
    ag_spline_free(&bs);
}

TEST(FitRefine, RefinementStopsAtItsSpanLimit) {
    // Data in pairs at one parameter but 0.1 apart: no spline meets both,
    // so every span holding a pair fails on every pass.
    struct Case {
        const char* what;
        int ndata;
        int spans;
        int limit;
    };
    // The three limits agree with the largest of 100, twice the number of data and the spline's
    // own span count: max(100, 80, 1) = 100, max(100, 120, 1) = 120 and max(100, 80, 150) = 150.
    const Case cases[] = {
        {"fewer than 50 data", 40, 1, 100},
        {"60 data", 60, 1, 120},
        {"the spline's own count", 40, 150, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every parameter carries two points 0.1 apart.
        std::vector<V3> pts;
        std::vector<double> par;
        // Half as many parameters as data: 40 data sit at the 20 parameters i / 19. At best a
        // curve passes midway between the two points of a pair and misses both by 0.05, fifty
        // times the tolerance of 1e-3.
        const int half = c.ndata / 2;
        for (int i = 0; i < half; ++i) {
            const double t = static_cast<double>(i) / (half - 1);
            par.push_back(t);
            par.push_back(t);
            pts.push_back({t, 0, 0});
            pts.push_back({t, 0.1, 0});
        }
        FitRefinePoints p(pts);
        AG_SPLINE* bs = fitRefineCubic(c.spans, 0, 1);
        const int st =
            ag_spline_fit_refine(bs, p.size(), p.data(), nullptr, nullptr, par.data(), 0, nullptr,
                                 nullptr, nullptr, nullptr, 1e-3, 0.1, 0.1, 0.001);
        // Status 4 says that refinement ended with data still out of tolerance. The spline remains
        // usable and is still the caller's to free.
        EXPECT_EQ(st, 4);
        // The count ends one past the limit in each row: 101, 121 and 151 spans.
        EXPECT_EQ(bs->n, c.limit + 1);
        ag_spline_free(&bs);
    }
}

TEST(FitRefine, ASpanTestMeasuresEachDatumFromTheSpanNotFromItsParameter) {
    // One cubic span bent through a half turn. A datum passes when some
    // point of the span is within the tolerance, wherever its own
    // parameter puts it along the span; a datum beyond the tolerance fails
    // however near its parameter's point is to its foot. The same verdicts
    // on a rational copy of the span (weights 1), searched in the general
    // way.
    const double tol = 1e-3;
    // Four control points as x, y, z triples.
    const double cps[12] = {0, 0, 0, 1, 1.5, 0, 2, -1, 0.5, 3, 0.5, 0.2};
    struct Case {
        const char* name;
        double foot;   // parameter of the nearest point of the span
        double param;  // the datum's own parameter
        double offset; // distance from the span along its normal, in tolerances
        int ok;
    };
    const Case cases[] = {
        {"on the span at its parameter", 0.3, 0.3, 0, 1},
        {"on the span, parameter far along", 0.3, 0.95, 0, 1},
        {"on the span, parameter at the start", 0.8, 0.0, 0, 1},
        {"just within, parameter off", 0.55, 0.45, 0.9, 1},
        {"just beyond at its parameter", 0.55, 0.55, 1.1, 0},
        {"well beyond, parameter far", 0.2, 0.9, 3, 0},
        {"at the end point", 1.0, 0.7, 0.5, 1},
    };
    for (int rational = 0; rational < 2; ++rational) {
        int st = 0;
        double wcps[16];
        for (int j = 0; j < 4; ++j) {
            // With weight 1 the weighted coordinates equal the plain ones, so both passes describe
            // the same curve and must give the same verdicts.
            for (int c = 0; c < 3; ++c)
                wcps[4 * j + c] = cps[3 * j + c];
            wcps[4 * j + 3] = 1;
        }
        // End knots are repeated as often as the degree, three times and not four, so one cubic
        // span takes six values.
        const double knots[6] = {0, 0, 0, 1, 1, 1};
        AG_SPLINE* span = ag_spline_from_data(3, 1, knots, rational ? 4 : 3, rational ? wcps : cps,
                                              3, rational, &st);
        ASSERT_NE(span, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (rational ? " (rational)" : ""));
            V3 C{}, D{};
            ag_eval_deriv(c.foot, span, C.data(), D.data());
            // A normal of the span at the foot: the tangent crossed with z
            // (the span leaves the z = 0 plane only a little).
            V3 N = {D[1], -D[0], 0};
            const double len = std::hypot(N[0], N[1]);
            V3 P{};
            // The offset counts tolerances: 0.9 places the datum 9e-4 from the span, just inside
            // 1e-3, and 1.1 places it 1.1e-3 away, just outside.
            for (int i = 0; i < 3; ++i)
                P[i] = C[i] + c.offset * tol * N[i] / len;
            // Away from the ends the foot is the nearest point for these
            // small offsets; the reference distance says so.
            const double d = fitRefineDistTo(span, P);
            // Checks the table itself first. If the span curved back towards P, the nearest point
            // would not be the chosen foot and the expected verdict would mean nothing.
            ASSERT_EQ(d < tol, c.ok == 1) << d;
            FitRefinePoints p({P});
            const double par = c.param;
            EXPECT_EQ(ag_span_pts_ok(nullptr, span, nullptr, &par, p.data(), tol, 1), c.ok);
        }
        ag_spline_free(&span);
    }
}

TEST(FitRefine, DataNoKnotCanMeetAreNotReportedAsMet) {
    // One pair at one parameter 0.1 apart: the span holding it is halved
    // until it cannot be halved any more, long before the span limit.
    std::vector<V3> pts;
    std::vector<double> par;
    for (int i = 0; i < 20; ++i) {
        par.push_back(i / 19.0);
        pts.push_back({par.back(), 0, 0});
    }
    // Datum 10 takes the parameter of datum 9, so 9/19 occurs twice and the parameters still never
    // decrease. The pair differs only in y, by 0.1.
    par[10] = par[9];
    pts[10] = {par[9], 0.1, 0};
    FitRefinePoints p(pts);
    AG_SPLINE* bs = fitRefineCubic(1, 0, 1);
    EXPECT_EQ(ag_spline_fit_refine(bs, p.size(), p.data(), nullptr, nullptr, par.data(), 0, nullptr,
                                   nullptr, nullptr, nullptr, 1e-3, 0.1, 0.1, 0.001),
              4);
    // The limit for fewer than 50 data is 100 spans. Ending below it with the same status 4 shows
    // that refinement stopped because the span could not be halved again, not because of the
    // count.
    EXPECT_LT(bs->n, 100);
    ag_spline_free(&bs);
}

TEST(FitRefine, OnePassSplitsTheFailingSpansAndKeepsTheFirstFit) {
    FitRefinePoints p = fitRefineSample(fitRefineHelix, 120);
    std::vector<double> par = fitRefineChords(p);
    const double L = par.back();
    AG_SPLINE* bs = fitRefineCubic(2, 0, L);
    AG_SPLINE* once = fitRefineCubic(2, 0, L);
    // The reference is a plain fit without refinement on the same two spans and data.
    ASSERT_EQ(ag_spline_fit(once, p.size(), p.data(), nullptr, nullptr, par.data(), 0, nullptr,
                            nullptr, nullptr, nullptr, 0.0001, 0.0),
              0);
    // One pass fits, tests the spans and splits those that fail, but nothing is fitted afterwards.
    // It returns 0 here even though both spans failed, so after a limited number of passes 0 does
    // not mean that the tolerance is met.
    EXPECT_EQ(ag_spline_fit_refine_n(bs, 1, p.size(), p.data(), nullptr, nullptr, par.data(), 0,
                                     nullptr, nullptr, nullptr, nullptr, 1e-4, 0.1, 0.1, 0.001),
              0);
    EXPECT_EQ(bs->n, 4); // both spans failed and were halved
    // Splitting only inserts knots and leaves the shape alone, so the four-span spline must still
    // trace the two-span fit at every parameter.
    for (int k = 0; k <= 50; ++k) {
        const double t = L * k / 50;
        EXPECT_LT(fitRefineDist(fitRefineAt(bs, t), fitRefineAt(once, t)), 1e-12);
    }
    // No pass at all: nothing is fitted.
    AG_SPLINE* untouched = fitRefineCubic(2, 0, L);
    EXPECT_EQ(ag_spline_fit_refine_n(untouched, 0, p.size(), p.data(), nullptr, nullptr, par.data(),
                                     0, nullptr, nullptr, nullptr, nullptr, 1e-4, 0.1, 0.1, 0.001),
              0);
    EXPECT_EQ(untouched->n, 2);
    // The zero control points from fitRefineCubic are still in place, as any fit to the helix
    // would have moved them.
    EXPECT_EQ(untouched->node0->next->Pw[0], 0.0);
    ag_spline_free(&untouched);
    ag_spline_free(&once);
    ag_spline_free(&bs);
}

TEST(FitRefine, ConstraintsTheKnotsCannotCarrySplitEverySpan) {
    // Five points to pass through exactly on one cubic span (four control
    // points): the first fit cannot impose them, the second can.
    FitRefinePoints p = fitRefineSample(fitRefineHelix, 30);
    std::vector<double> par = fitRefineChords(p);
    const double L = par.back();
    std::vector<double*> cp;
    std::vector<double> cpar;
    // Both ends and three points between them. The pointers lead into p, which therefore has to
    // outlive the fit.
    for (int i : {0, 7, 15, 22, 29}) {
        cp.push_back(p.pts[static_cast<size_t>(i)].data());
        cpar.push_back(par[static_cast<size_t>(i)]);
    }
    AG_SPLINE* bs = fitRefineCubic(1, 0, L);
    const int st =
        ag_spline_fit_refine(bs, p.size(), p.data(), nullptr, nullptr, par.data(), 5, cp.data(),
                             nullptr, nullptr, cpar.data(), 1e-2, 0.1, 0.1, 0.001);
    EXPECT_EQ(st, 0);
    // n spans of a cubic have n + 3 control points, so five independent points need at least two
    // spans.
    EXPECT_GE(bs->n, 2);
    for (size_t j = 0; j < cp.size(); ++j) {
        const V3 C = fitRefineAt(bs, cpar[j]);
        // The constraints are held to 1e-9 while the ordinary data only have to come within 1e-2.
        EXPECT_LT(fitRefineDist(C, V3{cp[j][0], cp[j][1], cp[j][2]}), 1e-9) << j;
    }
    ag_spline_free(&bs);
}

TEST(FitRefine, DerivativeAndNormalDataAreTestedByAngle) {
    // A straight cubic span along x and data on it.
    AG_SPLINE* line = fitRefineCubic(1, 0, 1);
    AG_CNODE* nd = line->node0;
    // Control points at x = 0, 1/3, 2/3 and 1 make x(t) = t, so a datum at x = par lies exactly at
    // its own parameter. y and z stay 0 from fitRefineCubic.
    for (int i = 0; i < 4; ++i, nd = nd->next)
        nd->Pw[0] = i / 3.0;
    std::vector<V3> pts;
    std::vector<double> par;
    for (int i = 0; i < 10; ++i) {
        par.push_back(i / 9.0);
        pts.push_back({par.back(), 0, 0});
    }
    FitRefinePoints p(pts);
    // The span tests below work on this separate object, which is freed in addition to the line it
    // came from.
    AG_SPLINE* span = ag_spline_span_power(line, nullptr, nullptr);
    ASSERT_NE(span, nullptr);
    struct Case {
        const char* what;
        V3 deriv;
        V3 normal;
        double angleTol;
        int ok;
    };
    // Angles are in radians: 30 degrees is 0.52, inside a tolerance of 1.0 and outside 0.1. A
    // normal is judged by how far it is from perpendicular to the tangent: 80 degrees is 10 off,
    // or 0.17, and fails at 0.1, while 87 degrees is 3 off, or 0.05, and passes.
    const double c30 = std::cos(kFitRefinePi / 6), s30 = std::sin(kFitRefinePi / 6);
    const Case cases[] = {
        {"30 degrees off, loose", {c30, s30, 0}, {0, 0, 1}, 1.0, 1},
        {"30 degrees off, tight", {c30, s30, 0}, {0, 0, 1}, 0.1, 0},
        {"reversed and long: the sense and the length do not count",
         {-5, 0, 0},
         {0, 1, 0},
         0.01,
         1},
        {"a normal along the line", {1, 0, 0}, {1, 0, 0}, 0.1, 0},
        {"a normal at 80 degrees",
         {1, 0, 0},
         {std::cos(80 * kFitRefinePi / 180), std::sin(80 * kFitRefinePi / 180), 0},
         0.1,
         0},
        {"a normal at 87 degrees",
         {1, 0, 0},
         {std::cos(87 * kFitRefinePi / 180), std::sin(87 * kFitRefinePi / 180), 0},
         0.1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        V3 D = c.deriv, N = c.normal;
        // All ten data share one derivative and one normal, so each row tests a single angle.
        std::vector<double*> d(10, D.data()), n(10, N.data());
        EXPECT_EQ(ag_span_fit_data_ok(p.size(), nullptr, span, nullptr, par.data(), p.data(),
                                      d.data(), n.data(), 1e-9, c.angleTol, 0.1),
                  c.ok);
    }
    // A point off the span by more than the tolerance fails it.
    p.pts[4][1] = 1e-3;
    EXPECT_EQ(ag_span_pts_normals_ok(p.size(), nullptr, span, nullptr, par.data(), p.data(),
                                     nullptr, 1e-4, 0.1),
              0);
    EXPECT_EQ(ag_span_pts_normals_ok(p.size(), nullptr, span, nullptr, par.data(), p.data(),
                                     nullptr, 1e-2, 0.1),
              1);
    ag_spline_free(&span);
    ag_spline_free(&line);
}

TEST(FitRefine, DesignatedPointsAreMetAndTheirNormalsHeld) {
    FitRefinePoints p = fitRefineSample(fitRefineHelix, 100);
    // The designated points are taken from the data and listed in data order.
    std::vector<double*> con{p.ptr[20], p.ptr[60]};
    V3 n1{0, 0, 1};
    // A null entry leaves that point without a normal, so the second point is only to be met in
    // position.
    std::vector<double*> cn{n1.data(), nullptr};
    int status = -5;
    AG_SPLINE* bs = ag_fit_cubic_pts_normals(p.size(), p.data(), nullptr, 2, con.data(), cn.data(),
                                             1e-3, 0.1, 0.001, 1, nullptr, &status);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(status, 0);
    const std::vector<double> t = fitRefineChords(p);
    EXPECT_LT(fitRefineDist(fitRefineAt(bs, t[20]), p.pts[20]), 1e-9);
    EXPECT_LT(fitRefineDist(fitRefineAt(bs, t[60]), p.pts[60]), 1e-9);
    V3 C{}, D{};
    ag_eval_deriv(t[20], bs, C.data(), D.data());
    // A normal along z forces the tangent to be level there. The helix itself climbs steadily, so
    // a fit that merely followed the data would not pass.
    EXPECT_LT(std::fabs(D[2]), 1e-9);
    ag_spline_free(&bs);
    // Out of order: not found.
    std::vector<double*> swapped{p.ptr[60], p.ptr[20]};
    bs = ag_fit_cubic_pts_normals(p.size(), p.data(), nullptr, 2, swapped.data(), nullptr, 1e-3,
                                  0.1, 0.001, 1, nullptr, &status);
    EXPECT_EQ(bs, nullptr);
    // Status 2 reports designated points that could not be matched, and no spline is made.
    EXPECT_EQ(status, 2);
}

TEST(FitRefine, ApproximationSamplesBySpanCountAndKeepsTheDomain) {
    AG_SPLINE* three = fitRefineCubic(3, 0, 1);
    AG_SPLINE* eighty = fitRefineCubic(80, 0, 1);
    // Both splines have all their control points at the origin, so only the span count can account
    // for the different sample numbers.
    EXPECT_EQ(ag_crv_approx_spline_samples(three), 100);
    EXPECT_EQ(ag_crv_approx_spline_samples(eighty), 500);
    ag_spline_free(&eighty);
    // A helix on [2, 5] as a fine cubic, approximated by a quartic.
    FitRefinePoints p = fitRefineSample(fitRefineHelix, 200);
    int status = -5;
    AG_SPLINE* fine =
        ag_fit_cubic_pts(3, p.size(), p.data(), nullptr, nullptr, 1e-6, 0.0, 40, nullptr, &status);
    ASSERT_NE(fine, nullptr);
    // The fit came out on a chord-length domain; moving it to [2, 5] gives the approximation a
    // domain that it could not arrive at by chance.
    ag_spline_reparam(fine, 2, 5);
    AG_SPLINE* approx = ag_crv_approx_spline(fine, 4, 1e-3, &status);
    ASSERT_NE(approx, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(approx->m, 4);
    // Compared exactly: the ends of the domain must be carried over, not recomputed with rounding.
    EXPECT_EQ(*approx->node0->t, 2.0);
    EXPECT_EQ(*approx->noden->t, 5.0);
    for (int k = 0; k <= 200; ++k)
        EXPECT_LT(fitRefineDistTo(approx, fitRefineAt(fine, 2 + 3.0 * k / 200)), 1e-3);
    // A null curve returns before the status is touched, so the 7 has to survive.
    status = 7;
    EXPECT_EQ(ag_crv_approx_spline(nullptr, 3, 1e-3, &status), nullptr);
    EXPECT_EQ(status, 7);
    ag_spline_free(&approx);
    ag_spline_free(&fine);
    ag_spline_free(&three);
}

TEST(FitRefine, CarelessInputGivesItsStatus) {
    FitRefinePoints p = fitRefineSample(fitRefineHelix, 20);
    // Coincident points have a total chord length of 0, which leaves nothing to derive parameters
    // from.
    FitRefinePoints same(std::vector<V3>(5, V3{1, 2, 3}));
    FitRefinePoints nan({{0, 0, 0}, {1, std::nan(""), 0}, {2, 0, 0}});
    // Equal breaks span no length and give no ratios to place knots by. Unlike the other rows this
    // one reports status 3 and still returns a spline, so a caller has to free the result even
    // when the status is not 0.
    const double flat[3] = {1, 1, 1};
    struct Case {
        const char* what;
        int dim, degree, npts;
        double* const* pts;
        int nspans;
        const double* breaks;
        int status;
        bool spline;
    };
    const Case cases[] = {
        {"one point", 3, 3, 1, p.data(), 1, nullptr, 1, false},
        {"no points", 3, 3, 5, nullptr, 1, nullptr, 1, false},
        {"no spans", 3, 3, p.size(), p.data(), 0, nullptr, 1, false},
        {"degree 0", 3, 0, p.size(), p.data(), 1, nullptr, 1, false},
        {"all points at one place", 3, 3, same.size(), same.data(), 1, nullptr, 1, false},
        {"a point that is no number", 3, 3, nan.size(), nan.data(), 1, nullptr, 1, false},
        {"flat breaks", 3, 3, p.size(), p.data(), 2, flat, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = -5;
        AG_SPLINE* bs = ag_fit_spline_pts(c.dim, c.degree, c.npts, c.pts, nullptr, nullptr, 1e-3,
                                          0.001, c.nspans, c.breaks, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(bs != nullptr, c.spline);
        if (bs != nullptr)
            ag_spline_free(&bs);
    }
    AG_SPLINE* bs = fitRefineCubic(1, 0, 1);
    std::vector<double> par(20, 0.5);
    EXPECT_EQ(ag_spline_fit_refine(nullptr, 20, p.data(), nullptr, nullptr, par.data(), 0, nullptr,
                                   nullptr, nullptr, nullptr, 1e-3, 0.1, 0.1, 0.001),
              1);
    EXPECT_EQ(ag_spline_fit_refine(bs, 1, p.data(), nullptr, nullptr, par.data(), -3, nullptr,
                                   nullptr, nullptr, nullptr, 1e-3, 0.1, 0.1, 0.001),
              1);
    // Every ordered comparison with NaN is false, so a tolerance that is no number needs a test of
    // its own to be refused.
    EXPECT_EQ(ag_spline_fit_refine(bs, 20, p.data(), nullptr, nullptr, par.data(), 0, nullptr,
                                   nullptr, nullptr, nullptr, std::nan(""), 0.1, 0.1, 0.001),
              1);
    ag_spline_free(&bs);
}
