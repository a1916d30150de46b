/*
 * Checks cubic splines fitted to points, or to another spline, within a given distance. Known
 * curves are sampled into a TolFitList, a fitting function turns the list into a spline, and
 * tolFitTwoWay measures how far the curve and the fit lie apart, with one TolFitProjector for each
 * direction. Further tests cover the end points, the knots, the least-squares solve against LAPACK
 * and the status values for refused input. The tests own the splines they get back and destroy
 * them after the last evaluation.
 */
#include "Components/Geometry/IntersectionCurves/agCplInterp.h"
#include "Components/Geometry/IntersectionCurves/agTolFit.h"
#include "Components/Geometry/Kernel/agKernel.h"

#include <gtest/gtest.h>
#include <lapacke.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

using V3 = std::array<double, 3>;
using TolFitCurveFn = std::function<V3(double)>;

// Owns the point list it builds from pts; copying is off so that only one destructor frees the
// list.
struct TolFitList {
    AG_CP_LIST* cpl = nullptr;
    explicit TolFitList(const std::vector<V3>& pts) {
        cpl = ag_cp_list_new(nullptr, nullptr, static_cast<int>(pts.size()), 3);
        AG_CPOINT* p = cpl->cp1;
        for (const V3& P : pts) {
            for (int i = 0; i < 3; ++i)
                p->P[i] = P[static_cast<size_t>(i)];
            p = p->next;
        }
    }
    ~TolFitList() { ag_free(reinterpret_cast<void**>(&cpl)); }
    TolFitList(const TolFitList&) = delete;
    TolFitList& operator=(const TolFitList&) = delete;
};

// Samples are evenly spaced with both ends included, so n must be at least 2: five samples on [0,
// 2] fall at 0, 0.5, 1, 1.5 and 2.
std::vector<V3> tolFitSample(const TolFitCurveFn& f, int n, double a, double b) {
    std::vector<V3> out;
    for (int k = 0; k < n; ++k)
        out.push_back(f(a + (b - a) * k / (n - 1)));
    return out;
}

// Gives the breaks without repeats. Nodes are compared by the address of their knot, not its
// value, so repeated knots collapse when their nodes share one t. The first node is taken without
// a look at prev, and the walk ends at noden even if further nodes follow.
std::vector<double> tolFitBreaksOf(const AG_SPLINE* bs) {
    std::vector<double> out;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd == bs->node0 || nd->t != nd->prev->t)
            out.push_back(*nd->t);
        if (nd == bs->noden)
            break;
    }
    return out;
}

double tolFitDist(const V3& a, const V3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Distance from P to a spline: the nearest of dense samples refined by
// Newton's iteration on (C - P) . C'.
struct TolFitProjector {
    // Borrowed, not owned: the spline must outlive the projector, since distance() evaluates it
    // again.
    AG_SPLINE* bs;
    std::vector<double> ts;
    std::vector<V3> pts;
    std::vector<double> xyz; // pts flattened, for the nearest-sample scan
    explicit TolFitProjector(AG_SPLINE* s) : bs(s) {
        const std::vector<double> br = tolFitBreaksOf(s);
        const int n = 1500;
        // Takes 1,501 samples evenly spaced in the parameter, both ends included. They must be
        // dense enough that the nearest one lies close to the nearest point, since Newton's
        // iteration starts there.
        for (int k = 0; k <= n; ++k) {
            const double t = br.front() + (br.back() - br.front()) * k / n;
            V3 P{};
            ag_eval_point(t, s, P.data());
            ts.push_back(t);
            pts.push_back(P);
            xyz.insert(xyz.end(), P.begin(), P.end());
        }
    }
    // Each value taken is the distance to a real point of the spline, so apart from rounding the
    // result can be too large but not too small.
    double distance(const V3& P) const {
        // The nearest sample, each distance computed once: the test code runs
        // without optimisation, and this scan is most of the fit tests' time.
        const double px = P[0], py = P[1], pz = P[2];
        const double* q = xyz.data();
        size_t best = 0;
        double d = tolFitDist(pts.front(), P);
        for (size_t k = 1; k < pts.size(); ++k) {
            q += 3;
            const double dk = std::sqrt((q[0] - px) * (q[0] - px) + (q[1] - py) * (q[1] - py) +
                                        (q[2] - pz) * (q[2] - pz));
            if (dk < d) {
                best = k;
                d = dk;
            }
        }
        double t = ts[best];
        for (int it = 0; it < 8; ++it) {
            V3 C{}, D1{}, D2{};
            if (ag_eval_deriv2(t, bs, C.data(), D1.data(), D2.data()) != 0)
                break;
            // f is (C - P) . C' and fp its derivative, C' . C' + (C - P) . C''. For C(t) = (t, 0,
            // 0), P = (2, 1, 0) and t = 1.9: f = -0.1 and fp = 1, so the step lands on t = 2 and d
            // becomes 1.
            double f = 0, fp = 0;
            for (int i = 0; i < 3; ++i) {
                const double e = C[static_cast<size_t>(i)] - P[static_cast<size_t>(i)];
                f += e * D1[static_cast<size_t>(i)];
                fp += D1[static_cast<size_t>(i)] * D1[static_cast<size_t>(i)] +
                      e * D2[static_cast<size_t>(i)];
            }
            // A negative slope would lead towards a largest distance and a zero one cannot be
            // divided by; written this way the test also stops on NaN.
            if (!(fp > 0))
                break;
            // The nearest point may be an end of the spline, and a step must not leave the sampled
            // range.
            t = std::clamp(t - f / fp, ts.front(), ts.back());
            V3 Q{};
            ag_eval_point(t, bs, Q.data());
            // A step may overshoot, so only an improvement on the best distance counts.
            d = std::min(d, tolFitDist(Q, P));
        }
        return d;
    }
};

// Largest distance both ways between a curve given by f on [a, b] and a
// spline, from 2,000 samples of each. The way back projects onto the
// interpolant through 3,000 samples of the original, which stands for it
// far below any tolerance used here.
double tolFitTwoWay(const TolFitCurveFn& f, double a, double b, AG_SPLINE* fit) {
    // The two directions find different faults: the way there shows parts of the curve the fit
    // misses, the way back shows where the fit swings out or runs past the ends.
    TolFitProjector toFit(fit);
    double worst = 0;
    for (const V3& P : tolFitSample(f, 2000, a, b))
        worst = std::max(worst, toFit.distance(P));
    TolFitList dense(tolFitSample(f, 3000, a, b));
    int status = 0;
    AG_SPLINE* original = ag_cpl_interp_cubic(dense.cpl, nullptr, 1, nullptr, 1, 0, &status);
    // The function returns a value, so an ASSERT cannot be used here. The huge distance makes the
    // caller's check fail as well.
    EXPECT_NE(original, nullptr);
    if (original == nullptr)
        return 1e300;
    TolFitProjector toOriginal(original);
    const std::vector<double> br = tolFitBreaksOf(fit);
    for (int k = 0; k < 2000; ++k) {
        V3 Q{};
        ag_eval_point(br.front() + (br.back() - br.front()) * k / 1999.0, fit, Q.data());
        worst = std::max(worst, toOriginal.distance(Q));
    }
    ag_spline_destroy(&original);
    return worst;
}

const double kTolFitPi = 3.14159265358979323846;

} // namespace

// Points of known curves fitted within the tolerance, checked both ways at
// 2,000 samples; the fit is far leaner than the interpolant.
TEST(agTolFit, OpenFitsStayWithinTolerance) {
    std::mt19937 rng(115);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    std::array<V3, 4> c{};
    for (auto& v : c)
        for (double& x : v)
            x = u(rng);
    struct Case {
        const char* name;
        TolFitCurveFn f;
        double a, b;
        double x;
    } cases[] = {
        {"circle",
         [](double s) {
             return V3{std::cos(s), std::sin(s), 0.0};
         },
         0.0, 1.5 * kTolFitPi, 1e-3},
        {"helix",
         [](double s) {
             return V3{2 * std::cos(s), 2 * std::sin(s), 0.3 * s};
         },
         0.0, 4 * kTolFitPi, 1e-3},
        {"cubic",
         [c](double s) {
             V3 P{};
             for (int i = 0; i < 3; ++i)
                 P[static_cast<size_t>(i)] =
                     c[0][static_cast<size_t>(i)] +
                     s * (c[1][static_cast<size_t>(i)] +
                          s * (c[2][static_cast<size_t>(i)] + s * c[3][static_cast<size_t>(i)]));
             return P;
         },
         -1.0, 1.0, 1e-4},
    };
    for (const Case& k : cases) {
        TolFitList list(tolFitSample(k.f, 400, k.a, k.b));
        // Starts at -1 so that a 0 afterwards shows the call wrote it.
        int status = -1;
        AG_SPLINE* fit = ag_cpl_fit_open(list.cpl, k.x, nullptr, 1, nullptr, 1, 0, &status);
        ASSERT_NE(fit, nullptr) << k.name;
        EXPECT_EQ(status, 0) << k.name;
        EXPECT_EQ(fit->m, 3);
        // A cubic through 400 points with a knot at each has 399 spans, so a lower count shows
        // that knots were saved.
        EXPECT_LT(ag_spline_num_spans(fit), 399) << k.name;
        // The ends are the data's ends.
        V3 P{};
        ag_eval_point(tolFitBreaksOf(fit).front(), fit, P.data());
        EXPECT_LT(tolFitDist(P, k.f(k.a)), 1e-12) << k.name;
        EXPECT_LT(tolFitTwoWay(k.f, k.a, k.b, fit), k.x) << k.name;
        ag_spline_destroy(&fit);
    }
}

TEST(agTolFit, CollinearPointsGiveTwoSpans) {
    std::vector<V3> pts;
    for (int k = 0; k < 10; ++k)
        pts.push_back({1.0 + 0.5 * k, 2.0 - 0.25 * k, 0.1 * k});
    TolFitList list(pts);
    int status = -1;
    AG_SPLINE* fit = ag_cpl_fit_open_default(list.cpl, 1e-6, nullptr, 1, nullptr, 1, &status);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(status, 0);
    // Ten points would give nine spans when interpolated; the fit comes down to two, not one, even
    // on a straight line.
    EXPECT_EQ(ag_spline_num_spans(fit), 2);
    ag_spline_destroy(&fit);
}

// A tolerance that no lean spline meets answers the interpolant itself.
TEST(agTolFit, TinyToleranceGivesTheInterpolant) {
    TolFitCurveFn wave = [](double s) { return V3{s, std::sin(7 * s), std::cos(3 * s)}; };
    TolFitList list(tolFitSample(wave, 30, 0.0, 3.0));
    int status = -1;
    AG_SPLINE* fit = ag_cpl_fit_open(list.cpl, 1e-13, nullptr, 1, nullptr, 1, 0, &status);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(ag_spline_num_spans(fit), 29);
    int istatus = -1;
    AG_SPLINE* R = ag_cpl_interp_cubic(list.cpl, nullptr, 1, nullptr, 1, 0, &istatus);
    ASSERT_NE(R, nullptr);
    // Compared exactly: the fit must have the interpolant's own break values, not nearly equal
    // ones.
    EXPECT_EQ(tolFitBreaksOf(fit), tolFitBreaksOf(R));
    ag_spline_destroy(&R);
    ag_spline_destroy(&fit);
}

TEST(agTolFit, PeriodicFitOfACircle) {
    TolFitCurveFn circle = [](double s) { return V3{3 * std::cos(s), 3 * std::sin(s), 1.0}; };
    std::vector<V3> pts = tolFitSample(circle, 121, 0.0, 2 * kTolFitPi);
    // The sine of 2 pi is not exactly zero in floating point, so the last point is copied from the
    // first to close the list exactly.
    pts.back() = pts.front();
    TolFitList list(pts);
    int status = -1;
    AG_SPLINE* fit = ag_cpl_fit_periodic(list.cpl, 1e-3, 0, &status);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fit->form, 2);
    EXPECT_LT(ag_spline_num_spans(fit), 120);
    EXPECT_LT(tolFitTwoWay(circle, 0.0, 2 * kTolFitPi, fit), 1e-3);
    ag_spline_destroy(&fit);
}

TEST(agTolFit, ApproximationSampleCountsAndFit) {
    // From 0.001 to 0.00001 the tolerance tightens a hundredfold while the count only about
    // doubles, so the two are not proportional.
    EXPECT_EQ(ag_spline_approx_tol_samples(0.5), 17);
    EXPECT_EQ(ag_spline_approx_tol_samples(0.001), 500);
    EXPECT_EQ(ag_spline_approx_tol_samples(0.00001), 1025);
    // A degree-5 spline approximated by a cubic within 0.001.
    std::vector<double> knots = {0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2};
    std::vector<double> cps;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Two spans of degree 5 take 2 + 5 = 7 control points, and the knots number 7 + 5 - 1 = 11,
    // with each end repeated 5 times.
    for (int i = 0; i < 7 * 3; ++i)
        cps.push_back(u(rng));
    int st = 0;
    AG_SPLINE* S = ag_spline_from_data(5, 2, knots.data(), 3, cps.data(), 3, 0, &st);
    ASSERT_NE(S, nullptr);
    int status = -1;
    AG_SPLINE* fit = ag_spline_approx_tol(S, 0.001, &status);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fit->m, 3);
    // The lambda holds the pointer, so S must stay alive until tolFitTwoWay has returned.
    TolFitCurveFn f = [S](double t) {
        V3 P{};
        ag_eval_point(t, S, P.data());
        return P;
    };
    // Within the tolerance, give or take the chord between the samples.
    EXPECT_LT(tolFitTwoWay(f, 0.0, 2.0, fit), 1.1e-3);
    ag_spline_destroy(&fit);
    // A tolerance that is no number or not positive gives nothing.
    for (double x : {0.0, -1.0, std::nan("")}) {
        status = -1;
        EXPECT_EQ(ag_spline_approx_tol(S, x, &status), nullptr);
        EXPECT_EQ(status, 0);
    }
    ag_spline_destroy(&S);
}

// The promised distance holds between the samples too: random quintics of
// five spans at several tolerances, measured both ways by dense
// projection (1500 samples and Newton's iteration) onto the other curve.
TEST(agTolFit, ApproximationKeepsItsDistanceBetweenSamples) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const std::vector<double> knots = {0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 5, 5, 5, 5};
    for (int trial = 0; trial < 4; ++trial) {
        std::vector<double> cps;
        for (int i = 0; i < 10 * 3; ++i)
            cps.push_back(u(rng));
        int st = 0;
        AG_SPLINE* S = ag_spline_from_data(5, 5, knots.data(), 3, cps.data(), 3, 0, &st);
        ASSERT_NE(S, nullptr);
        TolFitCurveFn f = [S](double t) {
            V3 P{};
            ag_eval_point(t, S, P.data());
            return P;
        };
        // The same S serves all three tolerances and is the reference for each, so fitting must
        // leave it unchanged.
        for (const double x : {2e-2, 1e-2, 5e-3}) {
            SCOPED_TRACE(::testing::Message() << "trial " << trial << " x " << x);
            int status = -1;
            AG_SPLINE* fit = ag_spline_approx_tol(S, x, &status);
            ASSERT_NE(fit, nullptr);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(fit->m, 3);
            EXPECT_LT(tolFitTwoWay(f, 0.0, 5.0, fit), x);
            ag_spline_destroy(&fit);
        }
        ag_spline_destroy(&S);
    }
}

TEST(agTolFit, SpacingValuesPlaceTheStartingKnots) {
    std::vector<V3> pts;
    for (int k = 0; k < 12; ++k)
        pts.push_back({0.5 * k, 0.0, 0.0});
    std::vector<double*> ptrs;
    for (V3& P : pts)
        ptrs.push_back(P.data());
    // Only the proportions matter: 0, 1, 3, 6 over an extent of 6 put the inner knots at 1/6 and
    // 3/6 of the parameter range.
    const double spacing[] = {0, 1, 3, 6};
    int status = -1;
    // The points span 5.5, less than the tolerance of 10, so the fit has no reason to add knots
    // and the starting ones can be read off.
    AG_SPLINE* fit =
        ag_points_fit_tol(3, 12, ptrs.data(), nullptr, nullptr, 10.0, 0.0, 3, spacing, &status);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(status, 0);
    const std::vector<double> br = tolFitBreaksOf(fit);
    ASSERT_EQ(br.size(), 4u);
    const double t0 = br.front(), tn = br.back();
    EXPECT_NEAR(br[1], t0 + (tn - t0) / 6, 1e-12);
    EXPECT_NEAR(br[2], t0 + (tn - t0) / 2, 1e-12);
    ag_spline_destroy(&fit);
    // Spacing values of no extent: the unfitted spline with status 4.
    const double flat[] = {2, 2, 2, 2};
    fit = ag_points_fit_tol(3, 12, ptrs.data(), nullptr, nullptr, 10.0, 0.0, 3, flat, &status);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(status, 4);
    ag_spline_destroy(&fit);
}

TEST(agTolFit, LeastSquaresFitWithinTolerance) {
    TolFitCurveFn f = [](double s) { return V3{std::cos(s), std::sin(2 * s), 0.2 * s}; };
    std::vector<V3> pts = tolFitSample(f, 200, 0.0, 3.0);
    std::vector<double*> ptrs;
    for (V3& P : pts)
        ptrs.push_back(P.data());
    // The derivative of f at 0 is (0, 2, 0.2). This is half of it: the same direction with another
    // length.
    const double T0[] = {0, 1, 0.1};
    int status = -1;
    AG_SPLINE* fit =
        ag_points_fit_tol(3, 200, ptrs.data(), T0, nullptr, 1e-3, 0.0, 2, nullptr, &status);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_LT(ag_spline_num_spans(fit), 100);
    TolFitProjector p(fit);
    for (const V3& P : pts)
        EXPECT_LT(p.distance(P), 1e-3);
    // The ends are imposed.
    V3 E{};
    ag_eval_point(tolFitBreaksOf(fit).back(), fit, E.data());
    EXPECT_LT(tolFitDist(E, pts.back()), 1e-9);
    ag_spline_destroy(&fit);
}

// The banded least-squares solve gives the control points of a dense
// least-squares solve (LAPACK's dgels) on the same knots.
TEST(agTolFit, BandedLeastSquaresMatchesDenseSolve) {
    const int spans = 6, p = 3, L = spans + p, m = 80;
    std::vector<double> knots = {0, 0, 0, 0, 0.5, 1.5, 2, 3.5, 4, 5, 5, 5, 5};
    // The full list repeats each end p + 1 = 4 times. ag_spline_from_data takes it without the
    // outermost knot at either end, which leaves 13 - 2 = 11, that is L + p - 1.
    knots.erase(knots.begin());
    knots.pop_back();
    int st = 0;
    AG_SPLINE* bs = ag_spline_from_data(p, spans, knots.data(), 0, nullptr, 2, 0, &st);
    ASSERT_NE(bs, nullptr);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.0, 5.0), v(-1.0, 1.0);
    std::vector<double> t(static_cast<size_t>(m));
    std::vector<std::array<double, 2>> X(static_cast<size_t>(m));
    std::vector<double*> Xp;
    for (int j = 0; j < m; ++j) {
        t[static_cast<size_t>(j)] = u(rng);
        X[static_cast<size_t>(j)] = {std::sin(t[static_cast<size_t>(j)]) + 0.01 * v(rng),
                                     std::cos(2 * t[static_cast<size_t>(j)])};
        Xp.push_back(X[static_cast<size_t>(j)].data());
    }
    std::sort(t.begin(), t.end());
    int status = -1;
    ag_spline_lsq_fit(bs, m, t.data(), Xp.data(), 0, 0, &status);
    ASSERT_EQ(status, 0);
    // Dense design matrix from the spline's own basis (unit control data).
    std::vector<double> A(static_cast<size_t>(m * L)), B(static_cast<size_t>(m * 2));
    // A spline with control value 1 at i and 0 elsewhere is the i-th basis function, so its values
    // at the t[j] fill column i of A.
    for (int i = 0; i < L; ++i) {
        std::vector<double> unit(static_cast<size_t>(L), 0.0);
        unit[static_cast<size_t>(i)] = 1.0;
        AG_SPLINE* basis = ag_spline_from_data(p, spans, knots.data(), 1, unit.data(), 1, 0, &st);
        for (int j = 0; j < m; ++j) {
            double val = 0;
            ag_eval_point(t[static_cast<size_t>(j)], basis, &val);
            A[static_cast<size_t>(j * L + i)] = val;
        }
        ag_spline_destroy(&basis);
    }
    for (int j = 0; j < m; ++j)
        for (int g = 0; g < 2; ++g)
            B[static_cast<size_t>(j * 2 + g)] = X[static_cast<size_t>(j)][static_cast<size_t>(g)];
    // With 80 rows and 9 unknowns dgels solves the least-squares problem. It overwrites A and
    // leaves the solution in the first L rows of B, where the loop below reads it.
    ASSERT_EQ(LAPACKE_dgels(LAPACK_ROW_MAJOR, 'N', m, L, 2, A.data(), L, B.data(), 2), 0);
    int i = 0;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd->Pw != nullptr; nd = nd->next, ++i)
        for (int g = 0; g < 2; ++g)
            EXPECT_NEAR(nd->Pw[g], B[static_cast<size_t>(i * 2 + g)], 1e-10) << i;
    // Without this count, a walk that ended early would pass with control points left unchecked.
    EXPECT_EQ(i, L);
    // Fixed end control points keep their values.
    double* first = bs->node0->Pw;
    // A value far from the data, so a solve that moved this control point would show.
    first[0] = 42.0;
    ag_spline_lsq_fit(bs, m, t.data(), Xp.data(), 1, 0, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bs->node0->Pw[0], 42.0);
    ag_spline_destroy(&bs);
}

// Careless input gives the documented status and no spline.
TEST(agTolFit, CarelessInputIsRefused) {
    const double nan = std::nan("");
    // One point gives status 0 and the other cases 1, so the null pointer and not the status marks
    // the refusal.
    struct Case {
        const char* name;
        std::vector<V3> pts;
        double x;
        int status;
    } cases[] = {
        {"one point", {{0, 0, 0}}, 0.1, 0},
        {"repeated point", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 0}}, 0.1, 1},
        {"no number", {{0, 0, 0}, {1, nan, 0}, {2, 0, 0}}, 0.1, 1},
        {"zero tolerance", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 0.0, 1},
        {"negative tolerance", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, -1.0, 1},
    };
    for (const Case& c : cases) {
        TolFitList list(c.pts);
        int status = -1;
        EXPECT_EQ(ag_cpl_fit_open(list.cpl, c.x, nullptr, 1, nullptr, 1, 0, &status), nullptr)
            << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
    TolFitList three({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    int status = -1;
    EXPECT_EQ(ag_cpl_fit_periodic(three.cpl, 0.1, 0, &status), nullptr);
    EXPECT_EQ(status, 1);
    V3 a{0, 0, 0}, b{1, 0, 0};
    double* ab[] = {a.data(), b.data()};
    EXPECT_EQ(ag_points_fit_tol(3, 2, ab, nullptr, nullptr, 0.0, 0.0, 1, nullptr, &status),
              nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ag_points_fit_tol(0, 2, ab, nullptr, nullptr, 1.0, 0.0, 1, nullptr, &status),
              nullptr);
    EXPECT_EQ(status, 1);
    // Passing a twice makes a repeated point; here that gives status 2, while ag_cpl_fit_open
    // answers 1 for one.
    double* same[] = {a.data(), a.data(), b.data()};
    EXPECT_EQ(ag_points_fit_tol(3, 3, same, nullptr, nullptr, 1.0, 0.0, 1, nullptr, &status),
              nullptr);
    EXPECT_EQ(status, 2);
}
