/*
 * Exercises fitting several splines onto one shared knot vector, for open curves, closed loops and
 * two edges of a planar face. The helpers build small input curves, evaluate them and measure
 * length and deviation. Each fitting test passes an array of spline pointers in, gets a status and
 * an array of output pointers back, and then checks knots, domain and distance from the inputs.
 * Null output slots ask the fit to create splines, while filled slots hand it curves whose knots
 * are to be used. Expected refusals are checked through their distinct status values.
 */
#include "Components/Geometry/IntersectionCurves/agCplInterp.h"
#include "Components/Geometry/IntersectionCurves/agFitCompat.h"
#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"
#include "Components/Geometry/IntersectionCurves/tests/agFitCompatTestSupport.h"
#include "Components/Geometry/Kernel/agKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using V3 = std::array<double, 3>;
constexpr double kFitCompatPi = 3.14159265358979323846;

// Builds an open degree 3 spline on [0, 1] from its interior knots, which must be ascending and
// lie inside that range. Each end knot is given three times, so {0.5} becomes 0, 0, 0, 0.5, 1, 1,
// 1. That makes two spans and needs five control points; in general cps must hold interior.size()
// + 4 points. The caller owns the result.
AG_SPLINE* fitCompatTestSpline(const std::vector<double>& interior, const std::vector<V3>& cps) {
    std::vector<double> knots{0, 0, 0};
    knots.insert(knots.end(), interior.begin(), interior.end());
    knots.insert(knots.end(), {1, 1, 1});
    std::vector<double> flat;
    for (const V3& P : cps)
        flat.insert(flat.end(), P.begin(), P.end());
    int status = 0;
    AG_SPLINE* bs = ag_spline_from_data(3, static_cast<int>(interior.size()) + 1, knots.data(), 3,
                                        flat.data(), 3, 0, &status);
    EXPECT_EQ(status, 0);
    return bs;
}

// Places the control points over an arc from 0 to 108 degrees at height z. The radius ripples
// between 1.7 and 2.3 times scale, and z also shifts the phase of the ripple, so sections at
// different heights are not just scaled copies of each other. With two interior knots n is 3,
// giving six points 21.6 degrees apart.
AG_SPLINE* fitCompatTestSection(double z, const std::vector<double>& interior, double scale) {
    const int n = static_cast<int>(interior.size()) + 1;
    std::vector<V3> cps;
    for (int i = 0; i < n + 3; ++i) {
        const double a = 0.6 * kFitCompatPi * i / (n + 2);
        const double r = scale * (2 + 0.3 * std::sin(3 * a + z));
        cps.push_back({r * std::cos(a), r * std::sin(a), z});
    }
    return fitCompatTestSpline(interior, cps);
}

// Interpolates a closed loop through eight points of an ellipse with half axes r and 0.7 r, lying
// at height r. The point list is only scaffolding and is freed here; the caller owns the spline.
AG_SPLINE* fitCompatTestLoop(double r) {
    const int s = 8;
    AG_CP_LIST* cpl = ag_cp_list_new(nullptr, nullptr, s + 1, 3);
    AG_CPOINT* p = cpl->cp1;
    for (int k = 0; k <= s; ++k, p = p->next) {
        // The list has nine entries, and k % s sends the last one back to angle 0. The closing
        // point is then bit for bit equal to the first, which sin(2 pi) in floating point would
        // not give.
        const double a = 2 * kFitCompatPi * (k % s) / s;
        p->P[0] = r * std::cos(a);
        p->P[1] = 0.7 * r * std::sin(a);
        p->P[2] = r;
    }
    int status = 0;
    AG_SPLINE* bs = ag_cpl_interp_periodic(cpl, 0, &status);
    ag_free(reinterpret_cast<void**>(&cpl));
    return bs;
}

// The result has room for three coordinates, so bs must not have a higher dimension.
V3 fitCompatTestAt(AG_SPLINE* bs, double t) {
    V3 P{};
    ag_eval_point(t, bs, P.data());
    return P;
}

double fitCompatTestDist(const V3& a, const V3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Largest distance from samples of a to dense samples of b.
double fitCompatTestDeviation(AG_SPLINE* a, AG_SPLINE* b) {
    return agfitcompattest::deviation(a, b);
}

// Sums 4000 chords over the spline's own domain, so it works whether that is [0, 1] or a length.
// Chords cut corners, so the sum falls slightly short of the true arc length, and comparisons need
// a relative tolerance.
double fitCompatTestLength(AG_SPLINE* bs) {
    double L = 0;
    const double a = *bs->node0->t, b = *bs->noden->t;
    V3 prev = fitCompatTestAt(bs, a);
    for (int k = 1; k <= 4000; ++k) {
        const V3 P = fitCompatTestAt(bs, a + (b - a) * k / 4000);
        L += fitCompatTestDist(P, prev);
        prev = P;
    }
    return L;
}

// Frees its splines when a test ends, including when an ASSERT returns early. Null entries are
// skipped, so slots a fit never filled are fine. Keep one owner per spline: a copy of this struct
// would free the same pointers again.
struct FitCompatTestOwned {
    std::vector<AG_SPLINE*> v;
    ~FitCompatTestOwned() {
        for (AG_SPLINE*& bs : v)
            if (bs != nullptr)
                ag_spline_free(&bs);
    }
};

} // namespace

TEST(FitCompat, SplinesOnTheirOwnKnotsGiveOneKnotVectorOnTheMeanLength) {
    FitCompatTestOwned in;
    in.v = {fitCompatTestSection(0, {0.3, 0.7}, 1.0), fitCompatTestSection(1, {0.5}, 1.4),
            fitCompatTestSection(2, {0.2, 0.4, 0.9}, 0.8)};
    FitCompatTestOwned out;
    // Null slots leave the choice of knots to the fit.
    out.v.assign(3, nullptr);
    const double tol = 1e-3;
    ASSERT_EQ(ag_splines_fit_compat(3, in.v.data(), tol, 3, out.v.data()), 0);
    double mean = 0;
    for (AG_SPLINE* bs : in.v)
        mean += fitCompatTestLength(bs) / 3;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        AG_SPLINE* q = out.v[static_cast<size_t>(k)];
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->m, 3);
        // For k = 0 this compares a spline with itself; the later rounds do the real check.
        EXPECT_EQ(ag_splines_same_knots(q, out.v[0]), 1);
        EXPECT_EQ(*q->node0->t, 0.0);
        EXPECT_NEAR(*q->noden->t, mean, 1e-3 * mean);
        // Deviation is measured both ways because one direction alone would miss a stretch of the
        // other curve that has no counterpart. The bound of 1.5 * tol lets a fit exceed the
        // tolerance by half and still pass.
        EXPECT_LT(fitCompatTestDeviation(in.v[static_cast<size_t>(k)], q), 1.5 * tol);
        EXPECT_LT(fitCompatTestDeviation(q, in.v[static_cast<size_t>(k)]), 1.5 * tol);
        // The ends are met exactly.
        EXPECT_LT(fitCompatTestDist(fitCompatTestAt(q, 0),
                                    fitCompatTestAt(in.v[static_cast<size_t>(k)], 0)),
                  1e-9);
    }
}

TEST(FitCompat, PeriodicInputsGivePeriodicOutputs) {
    FitCompatTestOwned in;
    in.v = {fitCompatTestLoop(1.0), fitCompatTestLoop(1.5)};
    FitCompatTestOwned out;
    out.v.assign(2, nullptr);
    const double tol = 1e-3;
    ASSERT_EQ(ag_splines_fit_compat(2, in.v.data(), tol, 3, out.v.data()), 0);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        AG_SPLINE* q = out.v[static_cast<size_t>(k)];
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(ag_spline_form(q), 2);
        EXPECT_GE(q->n, 4);
        EXPECT_EQ(ag_splines_same_knots(q, out.v[0]), 1);
        EXPECT_LT(fitCompatTestDeviation(in.v[static_cast<size_t>(k)], q), 1.5 * tol);
    }
}

TEST(FitCompat, CorrespondingBreakpointsLandOnTheirMeanPositions) {
    FitCompatTestOwned in;
    in.v = {fitCompatTestSection(0, {0.3, 0.6}, 1.0), fitCompatTestSection(1, {0.4, 0.8}, 1.3)};
    FitCompatTestOwned out;
    out.v.assign(2, nullptr);
    const double tol = 1e-3;
    ASSERT_EQ(ag_splines_fit_compat_breaks(2, in.v.data(), tol, out.v.data()), 0);
    for (int k = 0; k < 2; ++k)
        ASSERT_NE(out.v[static_cast<size_t>(k)], nullptr);
    EXPECT_EQ(ag_splines_same_knots(out.v[0], out.v[1]), 1);
    // Each output passes through its input's breakpoints, and both at one
    // parameter: the mean of the breakpoints' normalised chord positions.
    const double S = *out.v[0]->noden->t;
    std::vector<double> knots;
    // Stops before the last node, so the end of the domain is not a candidate for an interior
    // breakpoint.
    for (AG_CNODE* nd = out.v[0]->node0; nd != nullptr && nd != out.v[0]->noden; nd = nd->next)
        knots.push_back(*nd->t);
    const double inner[2] = {0.3, 0.6};
    const double inner1[2] = {0.4, 0.8};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Chord positions of the breakpoints, estimated densely.
        double est = 0;
        for (int k = 0; k < 2; ++k) {
            AG_SPLINE* input = in.v[static_cast<size_t>(k)];
            const double b = k == 0 ? inner[i] : inner1[i];
            double upto = 0, total = 0;
            V3 prev = fitCompatTestAt(input, 0);
            for (int j = 1; j <= 20000; ++j) {
                const double t = j / 20000.0;
                const V3 P = fitCompatTestAt(input, t);
                total += fitCompatTestDist(P, prev);
                // The running length is kept up to and including b. The breakpoints fall on sample
                // parameters, for example 0.3 at j = 6000, so no partial chord is lost.
                if (t <= b)
                    upto = total;
                prev = P;
            }
            // Averages the two length fractions. Fractions of 0.30 and 0.40, say, would give 0.35,
            // which is then scaled by S to the output domain.
            est += upto / total / 2;
        }
        est *= S;
        // Picks the knot nearest to the estimate. Some knot is nearest whatever the fit did, so
        // the check that follows must confirm that it is really close.
        const double at = *std::min_element(knots.begin(), knots.end(), [&](double x, double y) {
            return std::fabs(x - est) < std::fabs(y - est);
        });
        EXPECT_NEAR(at, est, 1e-3 * S);
        // Evaluates at the knot itself, not at est, whose sampling error would swamp a bound of
        // 1e-9. A bound this far below tol shows that breakpoints are interpolated and not merely
        // approximated.
        EXPECT_LT(
            fitCompatTestDist(fitCompatTestAt(out.v[0], at), fitCompatTestAt(in.v[0], inner[i])),
            1e-9);
        EXPECT_LT(
            fitCompatTestDist(fitCompatTestAt(out.v[1], at), fitCompatTestAt(in.v[1], inner1[i])),
            1e-9);
    }
    for (int k = 0; k < 2; ++k)
        EXPECT_LT(
            fitCompatTestDeviation(in.v[static_cast<size_t>(k)], out.v[static_cast<size_t>(k)]),
            1.5 * tol);
    // Mixed inputs are refused.
    FitCompatTestOwned more;
    more.v = {fitCompatTestSection(0, {0.5}, 1.0), fitCompatTestLoop(1.0)};
    AG_SPLINE* q2[2] = {nullptr, nullptr};
    // Two interior knots against one leave no one-to-one pairing of breakpoints, which gives
    // status 2. An open curve beside a closed one gives status 1 below.
    AG_SPLINE* differentCounts[2] = {in.v[0], more.v[0]};
    EXPECT_EQ(ag_splines_fit_compat_breaks(2, differentCounts, tol, q2), 2);
    AG_SPLINE* mixed[2] = {more.v[0], more.v[1]};
    EXPECT_EQ(ag_splines_fit_compat_breaks(2, mixed, tol, q2), 1);
    EXPECT_EQ(q2[0], nullptr);
}

TEST(FitCompat, RefitKeepsTheOutputsCompatibleOnTheirDomain) {
    FitCompatTestOwned in;
    in.v = {fitCompatTestSection(0, {0.5}, 1.0), fitCompatTestSection(1, {0.5}, 1.2)};
    FitCompatTestOwned out;
    // Both outputs start with the same knots but with a shape about half the size of the inputs.
    // The deviation check can therefore pass only if the refit really replaces their control
    // points.
    out.v = {fitCompatTestSection(0, {0.5}, 0.5), fitCompatTestSection(0, {0.5}, 0.5)};
    const double tol = 1e-3;
    ASSERT_EQ(ag_splines_refit_compat(2, in.v.data(), tol, out.v.data()), 0);
    EXPECT_EQ(ag_splines_same_knots(out.v[0], out.v[1]), 1);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(*out.v[static_cast<size_t>(k)]->node0->t, 0.0);
        EXPECT_EQ(*out.v[static_cast<size_t>(k)]->noden->t, 1.0);
        EXPECT_LT(
            fitCompatTestDeviation(in.v[static_cast<size_t>(k)], out.v[static_cast<size_t>(k)]),
            1.5 * tol);
    }
    // Outputs on another domain are refused before any sampling.
    ag_spline_reparam(out.v[0], 0, 2);
    ag_spline_reparam(out.v[1], 0, 2);
    EXPECT_EQ(ag_splines_refit_compat(2, in.v.data(), tol, out.v.data()), 3);
    // A null slot is not a request for a new spline here, unlike in the fit. The other output
    // still runs to 2, so status 2 also shows that the missing output is reported ahead of the
    // domain mismatch.
    AG_SPLINE* missing[2] = {out.v[0], nullptr};
    EXPECT_EQ(ag_splines_refit_compat(2, in.v.data(), tol, missing), 2);
}

TEST(FitCompat, CarelessInputGivesItsStatus) {
    FitCompatTestOwned in;
    in.v = {fitCompatTestSection(0, {0.5}, 1.0)};
    {
        // A planar spline with two coordinates per point: five points in ten numbers, to clash
        // with the three-dimensional one before it.
        const double knots[7] = {0, 0, 0, 0.5, 1, 1, 1};
        const double pts[10] = {0, 0, 1, 0, 1, 1, 0, 1, 0, 2};
        int st = 0;
        in.v.push_back(ag_spline_from_data(3, 2, knots, 2, pts, 2, 0, &st));
    }
    AG_SPLINE* q[2] = {nullptr, nullptr};
    EXPECT_EQ(ag_splines_fit_compat(0, in.v.data(), 1e-3, 3, q), 1);
    EXPECT_EQ(ag_splines_fit_compat(2, in.v.data(), 1e-3, 3, q), 1); // dimensions differ
    EXPECT_EQ(ag_splines_fit_compat(1, in.v.data(), 1e-3, 0, q), 1);
    // NaN compares false with every number, so a plain test for tol <= 0 would let it through.
    EXPECT_EQ(ag_splines_fit_compat(1, in.v.data(), std::nan(""), 3, q), 1);
    EXPECT_EQ(q[0], nullptr);
    // Given outputs on different knots.
    FitCompatTestOwned given;
    given.v = {fitCompatTestSection(0, {0.5}, 1.0), fitCompatTestSection(0, {0.4}, 1.0)};
    // The same input twice rules out any mismatch between inputs, leaving the outputs' knots at
    // 0.5 and 0.4 as the cause of status 2. This array only borrows the pointer.
    AG_SPLINE* two[2] = {in.v[0], in.v[0]};
    EXPECT_EQ(ag_splines_fit_compat(2, two, 1e-3, 3, given.v.data()), 2);
    AG_TEDGE* none[2] = {nullptr, nullptr};
    EXPECT_EQ(ag_tedges_fit_compat(none, 1e-3, 3, q), 1);
}

TEST(FitCompat, SampleCountsAreClampedToTenTimesTheirFloor) {
    FitCompatTestOwned in;
    in.v = {fitCompatTestSection(0, {0.5}, 1.0)};
    // One count per span: the single interior knot at 0.5 makes two spans.
    int counts[2] = {0, 0};
    EXPECT_EQ(ag_spline_span_samples(0.0, counts, in.v[0]), 0);
    EXPECT_EQ(counts[0], 6);
    EXPECT_EQ(counts[1], 6);
    EXPECT_EQ(ag_spline_span_samples(1e9, counts, in.v[0]), 0);
    EXPECT_EQ(counts[0], 60);
    EXPECT_EQ(counts[1], 60);
    // The curve gets its own copy because the original is still freed by in.
    AG_CURVE* c = ag_curve_from_spline(static_cast<AG_SPLINE*>(ag_copy(in.v[0])));
    EXPECT_EQ(ag_curve_span_samples(c, 0.01, counts), 0);
    // The array held 60 from the call before, so reading 6 shows that the count was written anew.
    EXPECT_EQ(counts[0], 6);
    ag_curve_free(&c);
}

TEST(FitCompat, TwoEdgesOfAFaceGiveCompatibleCurvesAlongThem) {
    const double O[3] = {0, 0, 0}, A[3] = {1, 0, 0}, B[3] = {0, 1, 0};
    const double rect[4] = {0, 0, 3, 1};
    AG_SURFACE* srf = ag_srf_plane_rect(O, A, B, rect);
    ASSERT_NE(srf, nullptr);
    AG_FACE* face = ag_face_from_srf(srf);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->ob, nullptr);
    AG_TEDGE* e0 = face->ob->te0;
    ASSERT_NE(e0, nullptr);
    // Two steps round the four-sided boundary reach the opposite side. Opposite sides of a loop
    // run in opposing directions, so one curve has to be turned for the starts to match at the end
    // of the test.
    AG_TEDGE* e2 = e0->next->next;
    AG_TEDGE* edges[2] = {e0, e2};
    AG_SPLINE* q[2] = {nullptr, nullptr};
    ASSERT_EQ(ag_tedges_fit_compat(edges, 1e-4, 3, q), 0);
    ASSERT_NE(q[0], nullptr);
    ASSERT_NE(q[1], nullptr);
    EXPECT_EQ(ag_splines_same_knots(q[0], q[1]), 1);
    // Both are straight sides of the 3 x 1 rectangle, of mean length 3.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const V3 P = fitCompatTestAt(q[k], *q[k]->node0->t);
        const V3 Q = fitCompatTestAt(q[k], *q[k]->noden->t);
        EXPECT_NEAR(fitCompatTestDist(P, Q), 3.0, 1e-9);
        EXPECT_NEAR(*q[k]->noden->t, 3.0, 1e-9);
        EXPECT_NEAR(P[1], Q[1], 1e-9);
        // Steps of 0.3 cover the whole domain from 0 to 3, checking that the curve stays on its
        // side between the ends too.
        for (int j = 0; j <= 10; ++j)
            EXPECT_NEAR(fitCompatTestAt(q[k], 0.3 * j)[1], P[1], 1e-6);
    }
    // The two sides come out running the same way.
    EXPECT_NEAR(fitCompatTestAt(q[0], 0)[0], fitCompatTestAt(q[1], 0)[0], 1e-9);
    // These outputs sit in a plain array with no owner, so they are freed by hand.
    ag_spline_free(&q[0]);
    ag_spline_free(&q[1]);
    ag_free(&face);
}
