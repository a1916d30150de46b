// B-spline evaluation of the geometry kernel beside a plain de Boor over a
// flat knot array and beside SISL's s1221, on the same curves and
// parameters: a 64-span cubic in 3-D and a rational quadratic circle in 2-D,
// 4096 parameters sorted and shuffled, point with first and second
// derivatives. Two kernel entries: the generic ag_eval (span search through
// the class record) and ag_spline_eval on a span located beforehand.
// Counters: kernel_evals_s, deboor_evals_s, sisl_evals_s and the ratios
// ratio_vs_deboor and ratio_vs_sisl (reference time / kernel time, above 1:
// the kernel is faster). The results of all three are checked equal once.

#include "bench/geometry/BenchCurves.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using GeometryBench::Curve;

const Curve& curveOf(int which) {
    return which == 0 ? GeometryBench::cubic3d() : GeometryBench::rationalQuadratic2d();
}

void BM_AgEval(benchmark::State& state) {
    const Curve& c = curveOf(static_cast<int>(state.range(0)));
    const std::vector<double>& ts = GeometryBench::parameters(c, state.range(1) != 0);
    const int nd = 2;
    GeometryBench::checkAgreement(c, ts, nd);
    double P[3], D1[3], D2[3];
    double* out[3] = {P, D1, D2};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (double t : ts) {
            ag_eval(t, c.bs, 1, nd, out);
            benchmark::DoNotOptimize(P);
        }
    }
    const double sec =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    GeometryBench::reportBesideReferences(state, c, ts, nd, sec);
}
BENCHMARK(BM_AgEval)
    ->ArgNames({"curve", "sorted"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0});

void BM_AgSplineEvalLocated(benchmark::State& state) {
    const Curve& c = curveOf(static_cast<int>(state.range(0)));
    const std::vector<double>& ts = GeometryBench::parameters(c, state.range(1) != 0);
    const int nd = 2;
    double P[3], D1[3], D2[3];
    double* out[3] = {P, D1, D2};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (double t : ts) {
            ag_spline_locate_span_right(t, c.bs);
            ag_spline_eval(t, nd, c.bs, out);
            benchmark::DoNotOptimize(P);
        }
    }
    const double sec =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    GeometryBench::reportBesideReferences(state, c, ts, nd, sec);
}
BENCHMARK(BM_AgSplineEvalLocated)
    ->ArgNames({"curve", "sorted"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0});

} // namespace

BENCHMARK_MAIN();
