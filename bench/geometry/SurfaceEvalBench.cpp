// Point, first and second partials of the surface algorithms' evaluator
// (ag_srf_point, ag_srf_point_deriv, ag_srf_point_deriv2) on a bicubic of
// 8 x 8 patches, polynomial and rational, at 4096 sorted or random (u, v),
// beside a plain tensor de Boor written here and SISL's s1421 on the same
// surface (newSurf kinds 1 and 2). Each timed round runs the library, the
// plain de Boor and SISL one after the other over the same pairs.
// Counters: lib_evals_s, deboor_evals_s, sisl_evals_s, the ratios
// ratio_vs_deboor and ratio_vs_sisl (reference time / library time, above
// 1: the library is faster), and allocations (blocks the library took
// during the timed rounds; 0 expected). Results are checked equal once;
// the run aborts when they disagree. The slowest variant (point only,
// random order) measures 0.5-0.7: each call finds its patch along the
// node list (ag_srf_find_patch 9% of the profile) and loads its 16 control
// points from the nodes (ag_srf_patch_load 15%) before the tensor
// evaluation, where s1421 indexes flat arrays. Now a patch's points are
// loaded by a copy written out for widths 3 and 4 and the de Boor steps
// blend two values at a time: two runs on one processor (core 11, load
// 13-20), the main branch's build beside this one, point only: random
// order 0.68-0.69 -> 0.86-0.87 polynomial, 0.87 -> 0.97-0.98 rational;
// sorted 0.67-0.68 -> 0.83-0.85 and 0.84-0.86 -> 0.94-0.99. The first
// pass over the 4096 pairs in a process (first_ratio_vs_sisl) 0.65-0.68
// -> 0.82-0.86 polynomial. What is left is finding the patch along the
// node list and the loads from the nodes.
// Then bicubic patches got the kernel and the load with their degrees
// known to the compiler, the load picked its links (before or after, for
// the side of the patch's middle the point lies on) once instead of by a
// branch per point, and the point entry went from the patch search
// straight to the kernel: the same operations on the same values (a test
// compares every order with the general kernel bit for bit). Instructions
// per point, sorted, polynomial: 2,014 -> 1,578 (s1421 1,915). Two runs on
// one processor (core 14, load 8-17), the main branch's build beside this
// one, point only: sorted 0.90-0.92 -> 1.08-1.12 polynomial, 0.98-1.00 ->
// 1.15-1.24 rational; random 0.84-0.88 -> 0.97-1.00 and 0.96-0.98 ->
// 1.10-1.12; the first pass, sorted polynomial, 0.71-0.93 -> 1.11-1.14.
// Orders 1 and 2 moved with it (one run: 1.22-1.40 -> 1.27-1.61).

#include "bench/geometry/BenchSurfaces.h"

#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace GeometryBench;

long gSrfBenchAllocs = 0;
AG_ALLOC_HOOK gSrfBenchPrevAlloc = nullptr;

void* srfBenchCountingAlloc(size_t bytes) {
    ++gSrfBenchAllocs;
    return gSrfBenchPrevAlloc(bytes);
}

void srfBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

void libEval(AG_SURFACE* srf, double u, double v, int k, double* out) {
    if (k == 0)
        ag_srf_point(u, v, srf, out);
    else if (k == 1)
        ag_srf_point_deriv(u, v, srf, out, out + 3, out + 6);
    else
        ag_srf_point_deriv2(u, v, srf, out, out + 3, out + 6, out + 9, out + 12, out + 15);
}

void srfBenchCheck(const BenchSurface& s, const std::vector<double>& us,
                   const std::vector<double>& vs, int k) {
    const int n = 3 * (k + 1) * (k + 2) / 2;
    double a[18], b[18], c[18], normal[3];
    int h1 = 0, h2 = 0;
    for (size_t i = 0; i < us.size(); i += 5) {
        libEval(s.srf, us[i], vs[i], k, a);
        plainSrfEval(s, us[i], vs[i], k, b);
        sislSrfEval(s, us[i], vs[i], k, c, normal, h1, h2);
        for (int e = 0; e < n; ++e)
            if (std::fabs(a[e] - b[e]) > 1e-9 * (1 + std::fabs(b[e])) ||
                std::fabs(a[e] - c[e]) > 1e-9 * (1 + std::fabs(c[e]))) {
                std::fprintf(stderr, "surface evaluations disagree at (%g, %g) entry %d\n", us[i],
                             vs[i], e);
                std::abort();
            }
    }
}

// The first pass of each side over a row's pairs in this process, where a
// user meets it (caches cold when the row runs alone), recorded once so
// every repetition prints the same figures.
struct SrfFirstPass {
    double lib = -1, sisl = -1;
};

void srfFirstPass(const BenchSurface& s, const std::vector<double>& us,
                  const std::vector<double>& vs, int k, SrfFirstPass& first) {
    if (first.lib >= 0)
        return;
    using Clock = std::chrono::steady_clock;
    double buf[18], normal[3];
    int h1 = 0, h2 = 0;
    auto t0 = Clock::now();
    for (size_t i = 0; i < us.size(); ++i) {
        libEval(s.srf, us[i], vs[i], k, buf);
        benchmark::DoNotOptimize(buf);
    }
    auto t1 = Clock::now();
    for (size_t i = 0; i < us.size(); ++i) {
        sislSrfEval(s, us[i], vs[i], k, buf, normal, h1, h2);
        benchmark::DoNotOptimize(buf);
    }
    auto t2 = Clock::now();
    first.lib = std::chrono::duration<double>(t1 - t0).count();
    first.sisl = std::chrono::duration<double>(t2 - t1).count();
}

void BM_SurfaceEvaluate(benchmark::State& state) {
    srfBenchStart();
    const int k = static_cast<int>(state.range(0));
    const bool rational = state.range(1) != 0;
    const bool sorted = state.range(2) != 0;
    const BenchSurface& s = benchSurface(rational);
    std::vector<double> us, vs;
    benchParams(sorted, us, vs);
    static SrfFirstPass firstPass[3][2][2];
    SrfFirstPass& first = firstPass[k][rational ? 1 : 0][sorted ? 1 : 0];
    srfFirstPass(s, us, vs, k, first);
    srfBenchCheck(s, us, vs, k);
    double buf[18], normal[3];
    using Clock = std::chrono::steady_clock;
    double libSec = 0, plainSec = 0, sislSec = 0;
    ag_get_alloc_hooks(&gSrfBenchPrevAlloc, nullptr);
    AG_FREE_HOOK prevFree = nullptr;
    ag_get_alloc_hooks(nullptr, &prevFree);
    gSrfBenchAllocs = 0;
    ag_set_alloc_hooks(srfBenchCountingAlloc, prevFree);
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < us.size(); ++i) {
            libEval(s.srf, us[i], vs[i], k, buf);
            benchmark::DoNotOptimize(buf);
        }
        auto t1 = Clock::now();
        for (size_t i = 0; i < us.size(); ++i) {
            plainSrfEval(s, us[i], vs[i], k, buf);
            benchmark::DoNotOptimize(buf);
        }
        auto t2 = Clock::now();
        int h1 = 0, h2 = 0;
        for (size_t i = 0; i < us.size(); ++i) {
            sislSrfEval(s, us[i], vs[i], k, buf, normal, h1, h2);
            benchmark::DoNotOptimize(buf);
        }
        auto t3 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        plainSec += std::chrono::duration<double>(t2 - t1).count();
        sislSec += std::chrono::duration<double>(t3 - t2).count();
    }
    ag_set_alloc_hooks(gSrfBenchPrevAlloc, prevFree);
    const double evals = double(state.iterations()) * double(us.size());
    state.counters["lib_evals_s"] = evals / libSec;
    state.counters["deboor_evals_s"] = evals / plainSec;
    state.counters["sisl_evals_s"] = evals / sislSec;
    state.counters["ratio_vs_deboor"] = plainSec / libSec;
    state.counters["ratio_vs_sisl"] = sislSec / libSec;
    state.counters["allocations"] = static_cast<double>(gSrfBenchAllocs);
    state.counters["first_us"] = 1e6 * first.lib;
    state.counters["sisl_first_us"] = 1e6 * first.sisl;
    state.counters["first_ratio_vs_sisl"] = first.sisl / first.lib;
}
BENCHMARK(BM_SurfaceEvaluate)
    ->ArgNames({"order", "rational", "sorted"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {1, 0}})
    ->Repetitions(3);

} // namespace
