// The compact spline's evaluation beside the kernel's B-spline evaluation,
// a plain de Boor over a flat knot array and SISL's s1221, on the curves
// and parameters of the evaluation benchmark (a 64-span cubic in 3-D and a
// rational quadratic circle in 2-D, 4096 parameters sorted and shuffled),
// point with first and second derivatives. Two compact entries: evaluate
// (an evaluator taken from the pool per call) and evaluateWith (the caller's
// evaluator). Counters: kernel_evals_s (the compact spline), agspline_evals_s
// and ratio_vs_agspline (ag_spline_eval on a located span), and the de Boor
// and SISL counters and ratios of the evaluation benchmark (reference time /
// compact time, above 1: the compact spline is faster). The compact results
// are checked against ag_spline_eval once.

#include "bench/geometry/BenchCurves.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using GeometryBench::Curve;

const Curve& compactCurveOf(int which) {
    return which == 0 ? GeometryBench::cubic3d() : GeometryBench::rationalQuadratic2d();
}

void checkCompact(const Curve& c, ktAG::agCompactSpline& cs, const std::vector<double>& ts) {
    double P[3][3], Q[3][3];
    double* out[3] = {P[0], P[1], P[2]};
    double* ref[3] = {Q[0], Q[1], Q[2]};
    for (double t : ts) {
        cs.evaluate(t, 1, out, 2);
        ag_spline_locate_span_right(t, c.bs);
        ag_spline_eval(t, 2, c.bs, ref);
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < c.dim; ++i)
                if (std::fabs(P[k][i] - Q[k][i]) > 1e-9 * (1 + std::fabs(Q[k][i]))) {
                    std::fprintf(stderr, "compact spline disagrees at t = %.17g\n", t);
                    std::abort();
                }
    }
}

template <class Eval> void runCompact(benchmark::State& state, Eval&& eval) {
    const Curve& c = compactCurveOf(static_cast<int>(state.range(0)));
    const std::vector<double>& ts = GeometryBench::parameters(c, state.range(1) != 0);
    const int nd = 2;
    ktAG::agCompactSpline cs(c.bs);
    checkCompact(c, cs, ts);
    double P[3], D1[3], D2[3];
    double* out[3] = {P, D1, D2};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (double t : ts) {
            eval(cs, t, out);
            benchmark::DoNotOptimize(P);
        }
    }
    const double sec =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double agSec = GeometryBench::secondsFor(state.iterations(), [&] {
        for (double t : ts) {
            ag_spline_locate_span_right(t, c.bs);
            ag_spline_eval(t, nd, c.bs, out);
            benchmark::DoNotOptimize(P);
        }
    });
    GeometryBench::reportBesideReferences(state, c, ts, nd, sec);
    const double evals = double(state.iterations()) * double(ts.size());
    state.counters["agspline_evals_s"] = evals / agSec;
    state.counters["ratio_vs_agspline"] = agSec / sec;
}

void BM_CompactEvaluate(benchmark::State& state) {
    runCompact(state, [](ktAG::agCompactSpline& cs, double t, double** out) {
        cs.evaluate(t, 1, out, 2);
    });
}
BENCHMARK(BM_CompactEvaluate)
    ->ArgNames({"curve", "sorted"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0});

void BM_CompactEvaluateWith(benchmark::State& state) {
    ktAG::agCompactSplineEval* e = nullptr;
    runCompact(state, [&](ktAG::agCompactSpline& cs, double t, double** out) {
        if (e == nullptr)
            e = ktAG::acquireSplineEvalFor(&cs);
        cs.evaluateWith(e, t, 1, out, 2);
    });
    ktAG::releaseSplineEval(e);
}
BENCHMARK(BM_CompactEvaluateWith)
    ->ArgNames({"curve", "sorted"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0});

} // namespace
