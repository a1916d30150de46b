// Arc fitting and point-list interpolation of the intersection-curve
// construction, each beside a reference in the same binary.
//
// BM_ArcFitCurves: rational cubic arcs fitted within 1e-4 to a tilted
// circle, a tilted ellipse and a cubic (three closed-form evaluators), all
// three per round. The reference is a plain closed-form conic evaluation:
// the same three curves evaluated (point and unit tangent, cos/sin and a
// square root) as many times as the fitter called its evaluator, so the
// ratio (reference time / fitting time) is the share of the fitting time
// that evaluating the curve alone would take. Counters: arcs_s (arcs made
// per second), evals_per_arc, ratio. Measured (release, shared and loaded
// machine): ratio about 0.20 (evaluating alone takes a fifth of the
// fitting time), about 340 000 arcs per second, 30 evaluations per arc.
// The fit splits the curve and solves each half's middle point by Brent's
// method on the span's plane (ag_arc_mid_solve_3d and ag_span_plane_param,
// 60% of its profile): the evaluations alone cannot be reached.
// Profile of the fit now (instructions, 176,000 a round of three curves,
// 1% fewer since the crossings evaluate their point on the span they
// gathered): the check of each split arc (where the arc crosses the plane
// normal to each half's mid tangent, to 0.01 x the point tolerance) 47%,
// the halves' mid points by Brent's method to 2 eps |t| 32% (Brent's own
// steps 22%), the curve's evaluator 10%. Both the check and the Brent
// solve to that tolerance are the method's; ratio 0.24-0.25 before and
// 0.26 after on processor 11 (two runs each, load 12-13).
//
// BM_PointListInterpolation: the natural cubic through 200 points of a
// noisy 3-D spiral with chord-length parameters, by ag_cpl_interp_cubic
// (free ends) beside SISL's s1356 (chord length, zero second derivative at
// both ends) on the same points. Before timing the two curves are compared
// once at 2000 parameters (every coordinate within 1e-9; the run aborts
// otherwise). Counter ratio = SISL time / library time (above 1 the library
// is faster). Measured (release, shared and loaded machine): about 1.2.

#include "bench/geometry/BenchCurves.h"

#include "Components/Geometry/IntersectionCurves/agArcFit.h"
#include "Components/Geometry/IntersectionCurves/agCplInterp.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"

#include "bench/geometry/BenchInterleaved.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sisl.h>
#include <vector>

namespace {

void arcStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

// kind 0 tilted circle, 1 tilted ellipse, 2 cubic; counts its calls.
struct ArcCurve {
    int kind;
    long calls = 0;
};

void arcClosedForm(int kind, double s, double* P, double* T) {
    double D[3];
    if (kind == 2) {
        P[0] = s;
        P[1] = s * s * s - 1.5 * s * s;
        P[2] = 0.4 * s * s;
        D[0] = 1;
        D[1] = 3 * s * s - 3 * s;
        D[2] = 0.8 * s;
    } else {
        const double a = kind == 0 ? 2.0 : 3.0, b = 2.0, c = std::cos(0.6), d = std::sin(0.6);
        const double cs = std::cos(s), sn = std::sin(s);
        P[0] = a * cs;
        P[1] = b * sn * c;
        P[2] = b * sn * d;
        D[0] = -a * sn;
        D[1] = b * cs * c;
        D[2] = b * cs * d;
    }
    if (T != nullptr) {
        const double L = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
        T[0] = D[0] / L;
        T[1] = D[1] / L;
        T[2] = D[2] / L;
    }
}

int arcEval(double t, void* data, double* P, double* T) {
    auto* c = static_cast<ArcCurve*>(data);
    ++c->calls;
    arcClosedForm(c->kind, t, P, T);
    return 0;
}

int arcSpanCount(const AG_SPLINE* bs) {
    int count = 0;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next)
        if (*nd->next->t > *nd->t)
            ++count;
    return count;
}

void BM_ArcFitCurves(benchmark::State& state) {
    arcStart();
    const double range[3][2] = {{0, 6}, {0.2, 5.5}, {-0.5, 2}};
    using Clock = std::chrono::steady_clock;
    double libSec = 0, refSec = 0;
    long arcs = 0, evals = 0;
    double sink = 0;
    for (auto _ : state) {
        long calls = 0;
        auto t0 = Clock::now();
        for (int k = 0; k < 3; ++k) {
            ArcCurve c{k};
            int status = 0;
            AG_SPLINE* bs =
                ag_curve_fit_arcs_3d(range[k][0], range[k][1], arcEval, &c, 1e-4, &status);
            if (bs == nullptr || status != 0) {
                std::fprintf(stderr, "curve %d: no arcs (status %d)\n", k, status);
                std::abort();
            }
            arcs += arcSpanCount(bs);
            calls += c.calls;
            ag_spline_free(&bs);
        }
        auto t1 = Clock::now();
        for (long i = 0; i < calls; ++i) {
            double P[3], T[3];
            const int k = static_cast<int>(i % 3);
            arcClosedForm(k, range[k][0] + (range[k][1] - range[k][0]) * double(i % 97) / 97.0, P,
                          T);
            sink += P[0] + T[1];
        }
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(sink);
        evals += calls;
        libSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["arcs_s"] = double(arcs) / libSec;
    state.counters["evals_per_arc"] = double(evals) / double(arcs);
    state.counters["ratio"] = refSec / libSec;
}
BENCHMARK(BM_ArcFitCurves)->Repetitions(3);

constexpr int kInterpPoints = 200;

void BM_PointListInterpolation(benchmark::State& state) {
    arcStart();
    std::mt19937 rng(114);
    std::uniform_real_distribution<double> U(-0.05, 0.05);
    std::vector<double> pts;
    AG_CP_LIST* cpl = ag_cp_list_new(nullptr, nullptr, kInterpPoints, 3);
    AG_CPOINT* p = cpl->cp1;
    for (int i = 0; i < kInterpPoints; ++i, p = p->next) {
        const double s = 0.1 * i;
        p->P[0] = (1 + 0.05 * s) * std::cos(s) + U(rng);
        p->P[1] = (1 + 0.05 * s) * std::sin(s) + U(rng);
        p->P[2] = 0.2 * s + U(rng);
        pts.insert(pts.end(), p->P, p->P + 3);
    }
    {
        int status = 0;
        AG_SPLINE* ours = ag_cpl_interp_cubic(cpl, nullptr, 3, nullptr, 3, 0, &status);
        GeometryBench::SislCubicInterpolant rc(pts.data(), kInterpPoints, 3, 1);
        SISLCurve* theirs = rc.curve;
        const double endPar = rc.endPar;
        if (ours == nullptr || status != 0) {
            std::fprintf(stderr, "no interpolant (status %d)\n", status);
            std::abort();
        }
        const double a = *ours->node0->t, b = *ours->noden->t;
        if (std::fabs(b - endPar) > 1e-9) {
            std::fprintf(stderr, "interpolation domains differ: %g against SISL's %g\n", b, endPar);
            std::abort();
        }
        int left = 0;
        for (int k = 0; k <= 2000; ++k) {
            const double t = a + (b - a) * k / 2000.0;
            double P[3], Q[3];
            int stat = 0;
            ag_eval_point(t, ours, P);
            s1221(theirs, 0, t, &left, Q, &stat);
            for (int i = 0; i < 3; ++i)
                if (!(std::fabs(P[i] - Q[i]) <= 1e-9)) {
                    std::fprintf(stderr, "t = %g: coordinate %d is %.12g against SISL's %.12g\n", t,
                                 i, P[i], Q[i]);
                    std::abort();
                }
        }
        ag_spline_free(&ours);
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int status = 0;
        AG_SPLINE* ours = ag_cpl_interp_cubic(cpl, nullptr, 3, nullptr, 3, 0, &status);
        benchmark::DoNotOptimize(ours);
        ag_spline_free(&ours);
        auto t1 = Clock::now();
        {
            GeometryBench::SislCubicInterpolant rc(pts.data(), kInterpPoints, 3, 1);
            benchmark::DoNotOptimize(rc.curve);
        }
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = sislSec / libSec;
    GeometryBench::reportAgreed(state, 1e-9);
    ag_free(&cpl);
}
BENCHMARK(BM_PointListInterpolation)->Repetitions(3);

} // namespace
