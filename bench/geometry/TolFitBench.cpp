// Tolerance fitting of a cubic spline to 1,000 points, beside two
// references in the same binary on the same points.
//
// BM_TolFit: 1,000 points of a 3-D spiral fitted within 1e-4 by
// ag_cpl_fit_open (span bisection against the interpolant). References,
// timed in the same loop: SISL's s1356 (the cubic interpolant through the
// same points with chord-length parameters, the work the bisection fit
// starts from) and a dense least-squares solve (LAPACKE_dgels) of the
// control points on the fit's final knots at the data parameters (1,000
// rows). Counters: spans (of the fit), max_dev (largest distance of a data
// point from the fit, measured in its normal plane), fits_s (fits per
// second), ratio_sisl = s1356 time / fit time, ratio_dgels = dgels time /
// fit time (above 1 the fit is faster). Measured (release, one processor,
// loaded machine): 108 spans, ratio_dgels 3.5, ratio_sisl 0.04 while the
// span test walked all 1,000 of the interpolant's breaks for every span
// (36% of the run); 0.075-0.085 once they are read once per pass. The
// bisection is the method: every pass refits the spans that fail and
// checks each data point against its span where s1356 only interpolates
// once. The interpolant's point and unit tangent at each datum are now
// worked out once for all the passes, and its points at breaks a pass
// keeps are not evaluated again (same fit bit for bit): about twice as
// fast alone, ratio_sisl 0.083-0.129 on a machine loaded 25 of 8 cores.
// Profile now: the span tests 77% of the fit, of which the crossings of
// each datum's normal plane with the span (ag_span_plane_param, three
// evaluations of the span each on average) 50% and the interpolant's
// frames 17%; the interpolant itself 10%. The crossings now read their
// span's knots and points once for all their evaluations: 10% fewer
// instructions a fit, ratio_sisl 0.12-0.13 as before (one core, load 4-8).
// The span test now reads its span once for all its data's crossings,
// each crossing evaluates the point it found on that gathered span by the
// kernel the spline's own evaluation takes, and the samples of the
// interpolant stay in blocks reused from pass to pass (the same
// evaluations: same fit bit for bit): 8.05 -> 6.5 million instructions a
// fit (s1356 1.2 million, our own interpolant 0.69 million of them);
// ratio_sisl 0.132 -> 0.152 on processor 11 (two runs each, load 12-13,
// the other processors building). What holds it back is the method's:
// every pass refits and tests each datum of every span again by its
// normal-plane crossing, about two evaluations of the span and one of the
// point found a datum; the crossings are 47% of the fit's instructions,
// the span tests around them 75%, the interpolant 11%.

#include "bench/geometry/BenchCurves.h"

#include "Components/Geometry/IntersectionCurves/agCplInterp.h"
#include "Components/Geometry/IntersectionCurves/agSplinePlane.h"
#include "Components/Geometry/IntersectionCurves/agTolFit.h"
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

void tolFitBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

constexpr int kTolFitPoints = 1000;
constexpr double kTolFitTol = 1e-4;

// Values of the cubic B-splines of the fit's knots at t (4 of them, from
// control point first on), by evaluating unit control data.
std::vector<double> tolFitBenchDesign(AG_SPLINE* fit, const std::vector<double>& params, int* L) {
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

void BM_TolFit(benchmark::State& state) {
    tolFitBenchStart();
    std::vector<double> pts;
    AG_CP_LIST* cpl = ag_cp_list_new(nullptr, nullptr, kTolFitPoints, 3);
    AG_CPOINT* p = cpl->cp1;
    for (int i = 0; i < kTolFitPoints; ++i, p = p->next) {
        const double s = 0.02 * i;
        p->P[0] = (1 + 0.1 * s) * std::cos(s);
        p->P[1] = (1 + 0.1 * s) * std::sin(s);
        p->P[2] = 0.3 * s + 0.1 * std::sin(3 * s);
        pts.insert(pts.end(), p->P, p->P + 3);
    }
    auto sislInterp = [&]() {
        GeometryBench::SislCubicInterpolant rc(pts.data(), kTolFitPoints, 3, 0);
        benchmark::DoNotOptimize(rc.curve);
    };
    // The data parameters: the interpolant's knots.
    std::vector<double> params;
    {
        int status = 0;
        AG_SPLINE* R = ag_cpl_interp_cubic(cpl, nullptr, 1, nullptr, 1, 0, &status);
        for (AG_CNODE* nd = R->node0; nd != nullptr; nd = nd->next) {
            if (nd == R->node0 || nd->t != nd->prev->t)
                params.push_back(*nd->t);
            if (nd == R->noden)
                break;
        }
        ag_spline_free(&R);
    }
    int status = 0;
    AG_SPLINE* fit = ag_cpl_fit_open(cpl, kTolFitTol, nullptr, 1, nullptr, 1, 0, &status);
    if (fit == nullptr || status != 0) {
        std::fprintf(stderr, "no fit (status %d)\n", status);
        std::abort();
    }
    const int spans = ag_spline_num_spans(fit);
    double maxDev = 0;
    for (int j = 0; j < kTolFitPoints; ++j) {
        const double* P = &pts[static_cast<size_t>(3 * j)];
        double Q[3], D[3], C[3];
        ag_eval_deriv(params[static_cast<size_t>(j)], fit, Q, D);
        double t = params[static_cast<size_t>(j)];
        ag_v_normalize(D, 3);
        if (ag_spline_plane_param(fit, &t, P, D, C, 1e-9) == 0) {
            std::fprintf(stderr, "datum %d: no crossing\n", j);
            std::abort();
        }
        maxDev = std::max(maxDev, ag_v_dist(C, P, 3));
    }
    if (maxDev > kTolFitTol) {
        std::fprintf(stderr, "fit leaves the tolerance: %g\n", maxDev);
        std::abort();
    }
    int L = 0;
    const std::vector<double> design = tolFitBenchDesign(fit, params, &L);
    ag_spline_free(&fit);
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0, dgelsSec = 0;
    long fits = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int st = 0;
        AG_SPLINE* ours = ag_cpl_fit_open(cpl, kTolFitTol, nullptr, 1, nullptr, 1, 0, &st);
        benchmark::DoNotOptimize(ours);
        ag_spline_free(&ours);
        auto t1 = Clock::now();
        sislInterp();
        auto t2 = Clock::now();
        std::vector<double> A = design, B = pts;
        const int info =
            LAPACKE_dgels(LAPACK_ROW_MAJOR, 'N', kTolFitPoints, L, 3, A.data(), L, B.data(), 3);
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
    ag_free(reinterpret_cast<void**>(&cpl));
}
BENCHMARK(BM_TolFit)->Repetitions(3);

} // namespace
