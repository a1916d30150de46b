// Adaptive least-squares fitting of a cubic to 1,000 points, beside two
// references in the same binary on the same points.
//
// BM_FitCubicPts: 1,000 points of a 3-D spiral fitted within 1e-4 by
// ag_fit_cubic_pts (least squares with the knots held, a knot in the middle
// of every span that misses a point, again until every span passes),
// starting from one span. References, timed in the same loop: SISL's s1356
// (the cubic interpolant through the same points with chord-length
// parameters) and a dense least-squares solve (LAPACKE_dgels) of all
// control points on the fit's final knots at the fit's chord-length data
// parameters (1,000 rows). Counters: spans (of the fit), max_dev (largest
// distance of a data point from the fit), fits_s (fits per second),
// ratio_sisl = s1356 time / fit time, ratio_dgels = dgels time / fit time
// (above 1 the fit is faster). Measured (release, three repetitions, load
// about 2 of 8 cores): 98 spans, max_dev 9.1e-5, ratio_dgels 1.39,
// ratio_sisl 0.035 (s1356 interpolates once; the fit refines in passes).
// The passes are the method: each solves the least-squares system again
// and checks every data point against its span, where s1356 makes one
// banded solve. Each datum is now checked first at its own parameter and a
// Newton step or two from there (a point of the span within the tolerance
// settles it; only the others are searched), and a batch of data rows adds
// into the normal-equation entries found for the first row of its span,
// with the same sums in the same order (same fit bit for bit): fits_s
// about 200 -> 435-760 and ratio_sisl 0.022-0.033 -> 0.070-0.087 (one
// processor, load about 25 of 8 cores). Profile now: the data rows 60%
// (basis values, row judging and the normal-equation updates), the
// smoothing rows 10%, the span tests 17% (of which the searches of the data
// not settled near their parameter 8%). The row stays far below 1 while
// the fit refines in passes.
// A curve's whole-point rows are now built in their own arrays and handed
// to the system whole: a batch of data points on a cubic in space made
// from each span's basis values at once, its usual row (four free control
// points in consecutive columns whose terms all stay) judged and summed in
// one written-out step; the span test's de Casteljau and the item checks
// run with their loops and bounds fixed and the span copies reuse the one
// that leaves the window (the same sums in the same order: same fit bit
// for bit): 19.4 -> 10.4 million instructions a fit (1,436 -> 608 a data
// row), s1356 1.2 million; ratio_sisl 0.079-0.082 -> 0.117-0.120 on
// processor 11 (two runs each, load 12-13, the other processors
// building). What holds the row back is the method's: 9 passes here, each
// a fresh least-squares system of all 1,000 data rows (the smoothing rows'
// weights depend on the span count, so no pass can reuse the last one's
// sums) and a test of every datum; the data rows are 52% of the fit's
// instructions (row judging and normal-equation sums 26%, basis values
// 9%), the smoothing rows 15%, the span tests 13%, the solves 6%.
// Reaching s1356 would need about 140 instructions a datum and pass for
// rows, solve and test together.

#include "bench/geometry/BenchCurves.h"

#include "Components/Geometry/IntersectionCurves/agCrvClosestPoint.h"
#include "Components/Geometry/IntersectionCurves/agFitRefine.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"

#include <benchmark/benchmark.h>
#include <lapacke.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sisl.h>
#include <vector>

namespace {

void fitRefineBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

constexpr int kFitRefineBenchPoints = 1000;
constexpr double kFitRefineBenchTol = 1e-4;

// Values of the fit's B-splines at the parameters, one row per datum.
std::vector<double> fitRefineBenchDesign(AG_SPLINE* fit, const std::vector<double>& params,
                                         int* L) {
    std::vector<double> knots;
    for (AG_CNODE* nd = ag_spline_first_node(fit); nd != nullptr; nd = nd->next)
        knots.push_back(*nd->t);
    const int spans = fit->n;
    *L = spans + 3;
    std::vector<double> A(params.size() * static_cast<size_t>(*L), 0.0);
    for (int i = 0; i < *L; ++i) {
        std::vector<double> unit(static_cast<size_t>(*L), 0.0);
        unit[static_cast<size_t>(i)] = 1.0;
        int st = 0;
        AG_SPLINE* basis = ag_spline_from_data(3, spans, knots.data(), 1, unit.data(), 1, 0, &st);
        for (size_t j = 0; j < params.size(); ++j)
            ag_eval_point(params[j], basis,
                          &A[j * static_cast<size_t>(*L) + static_cast<size_t>(i)]);
        ag_spline_free(&basis);
    }
    return A;
}

void BM_FitCubicPts(benchmark::State& state) {
    fitRefineBenchStart();
    std::vector<double> pts;
    std::vector<double*> ptr;
    for (int i = 0; i < kFitRefineBenchPoints; ++i) {
        const double s = 0.02 * i;
        pts.push_back((1 + 0.1 * s) * std::cos(s));
        pts.push_back((1 + 0.1 * s) * std::sin(s));
        pts.push_back(0.3 * s + 0.1 * std::sin(3 * s));
    }
    for (int i = 0; i < kFitRefineBenchPoints; ++i)
        ptr.push_back(&pts[static_cast<size_t>(3 * i)]);
    auto sislInterp = [&]() {
        GeometryBench::SislCubicInterpolant rc(pts.data(), kFitRefineBenchPoints, 3, 0);
        benchmark::DoNotOptimize(rc.curve);
    };
    auto fitOnce = [&](int* status) {
        return ag_fit_cubic_pts(3, kFitRefineBenchPoints, ptr.data(), nullptr, nullptr,
                                kFitRefineBenchTol, 0.001, 1, nullptr, status);
    };
    int status = 0;
    AG_SPLINE* fit = fitOnce(&status);
    if (fit == nullptr || status != 0) {
        std::fprintf(stderr, "no fit (status %d)\n", status);
        std::abort();
    }
    std::vector<double> params{0.0};
    for (int i = 1; i < kFitRefineBenchPoints; ++i)
        params.push_back(params.back() + ag_v_dist(ptr[static_cast<size_t>(i)],
                                                   ptr[static_cast<size_t>(i) - 1], 3));
    const int spans = ag_spline_num_spans(fit);
    // Distance of each datum from a dense polyline of the fit: a closest-point
    // search seeded from a handful of samples can settle on the wrong turn
    // of the spiral.
    std::vector<double> fitKnots;
    for (AG_CNODE* nd = ag_spline_first_node(fit); nd != nullptr; nd = nd->next)
        fitKnots.push_back(*nd->t);
    constexpr int kFitRefineBenchSamples = 20000;
    std::vector<double> line(3 * (kFitRefineBenchSamples + 1));
    for (int k = 0; k <= kFitRefineBenchSamples; ++k)
        ag_eval_point(fitKnots.front() +
                          (fitKnots.back() - fitKnots.front()) * k / kFitRefineBenchSamples,
                      fit, &line[3 * static_cast<size_t>(k)]);
    double maxDev = 0;
    for (int j = 0; j < kFitRefineBenchPoints; ++j) {
        const double* P = ptr[static_cast<size_t>(j)];
        double best = 1e300;
        for (int k = 0; k < kFitRefineBenchSamples; ++k) {
            const double* A = &line[3 * static_cast<size_t>(k)];
            double d[3], e[3], dd = 0, de = 0;
            for (int c = 0; c < 3; ++c) {
                d[c] = A[c + 3] - A[c];
                e[c] = P[c] - A[c];
                dd += d[c] * d[c];
                de += d[c] * e[c];
            }
            const double u = dd > 0 ? std::clamp(de / dd, 0.0, 1.0) : 0.0;
            double q = 0;
            for (int c = 0; c < 3; ++c)
                q += (e[c] - u * d[c]) * (e[c] - u * d[c]);
            best = std::min(best, q);
        }
        maxDev = std::max(maxDev, std::sqrt(best));
    }
    if (maxDev > kFitRefineBenchTol) {
        std::fprintf(stderr, "fit leaves the tolerance: %g\n", maxDev);
        std::abort();
    }
    int L = 0;
    const std::vector<double> design = fitRefineBenchDesign(fit, params, &L);
    ag_spline_free(&fit);
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0, dgelsSec = 0;
    long fits = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int st = 0;
        AG_SPLINE* ours = fitOnce(&st);
        benchmark::DoNotOptimize(ours);
        ag_spline_free(&ours);
        auto t1 = Clock::now();
        sislInterp();
        auto t2 = Clock::now();
        std::vector<double> A = design, B = pts;
        const int info = LAPACKE_dgels(LAPACK_ROW_MAJOR, 'N', kFitRefineBenchPoints, L, 3, A.data(),
                                       L, B.data(), 3);
        benchmark::DoNotOptimize(B.data());
        if (info != 0)
            std::abort();
        auto t3 = Clock::now();
        ++fits;
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
        dgelsSec += std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters["spans"] = spans;
    state.counters["max_dev"] = maxDev;
    state.counters["fits_s"] = double(fits) / libSec;
    state.counters["ratio_sisl"] = sislSec / libSec;
    state.counters["ratio_dgels"] = dgelsSec / libSec;
}
BENCHMARK(BM_FitCubicPts)->Repetitions(3);

} // namespace
