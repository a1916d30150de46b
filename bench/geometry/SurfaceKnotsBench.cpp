// Degree elevation and subdivision of the bicubic of 8 x 8 patches,
// polynomial and rational, beside SISL on the same surface:
//  - ag_srf_elevate_uv (both degrees raised by one, a new surface) beside
//    s1387 (the surface in a basis of orders 5 and 5);
//  - the split of the surface at u = 3.3 into two new surfaces
//    (ag_srf_sub_rect of both sides) beside s1711 (subdivision along a
//    parameter line).
// Each round makes and frees 16 results on each side, the library first,
// SISL right after it. Counters: lib_ops_s, sisl_ops_s and ratio (SISL
// time / library time, above 1: the library is faster). The results are
// compared once by evaluation at 200 (u, v) before timing; the run aborts
// when they disagree. Measured (release, one processor, loaded machine):
// elevation 0.10-0.15, subdivision 0.02-0.05 while the free walked every
// link with two hash sets; elevation 0.085-0.17, subdivision 0.03-0.054 once
// a whole grid is freed by rows. The surface is a grid of linked nodes, each
// with its own control point and knot records, where SISL copies two flat
// arrays. Now a new grid's nodes, points and knots are carved from one
// block and counted back to it when freed, a surface clamped in both
// directions reads its corners from its net instead of evaluating them, a
// copy cut in u works out its forms once (after the cut), and the clamp
// blends the points next to its end alone: subdivision 0.10-0.17. Its
// profile now: freeing 22% (the grid check and the knot records' sort),
// making the grid 16%, the clamp 12%, the copy of the spans 6%. Elevation
// raises every row at once, as one curve whose points are the rows' points
// side by side (each value with the bits of its own row's raise):
// 0.5-0.7. Its profile now: the raise's blossoms 17% beside SISL's 33%, the
// turn of the surface for the other direction 5.5%, and the allocation of
// the flat arrays and the intermediate surface; the step that holds it
// back is that turn and the intermediate surface (the v pass could read
// the u pass's arrays directly). The turn now walks the grid in place
// (it made a list of every line): elevation 0.59-0.63 polynomial, 0.68-0.72
// rational (two runs on one processor, load 12-20; the same build before
// 0.40-0.55 and 0.49-0.51). Of its instructions the raise itself is 52%
// (s1753 in s1387: 88% of SISL's), building the two surfaces from their
// arrays 14%, reading the net and the intermediate surface's free 14%:
// that intermediate surface still holds it back. Now both degrees are
// raised through flat arrays (the v raise reads the net the u raise's
// surface would hold, which is neither made nor freed; the same bits as
// the two steps, which a test pins), 11% fewer instructions (1.67 -> 1.49
// times s1387's), and a grid's free reads its block's room once for all
// its pieces (20% fewer instructions in the free). Two runs on one
// processor (core 11, load 13-23), the main branch's build beside this
// one: elevation 0.76-0.79 -> 0.91 polynomial, 0.82-0.89 -> 1.09-1.16
// rational; the first call in a process (first_ratio: the first grid
// block is made then) 0.46-0.47 -> 0.48-0.52 and 0.50-0.53 -> 0.68-0.73.
// Then the raise's blossoms of a window share the levels they take at its
// first knots (the same bits, which a test pins against the plain
// scheme): the elevation's instructions 1.20 times s1387's; four runs on
// one processor (core 11, load 8-13), the main branch's build beside this
// one: 0.55-0.60 -> 0.92-1.15 polynomial, 0.64-0.82 -> 1.06-1.26 rational,
// first call 0.41-0.49 -> 0.40-0.53 and 0.35-0.47 -> 0.61-0.90 (the first
// grid block and the first pages of the arrays are made then). What is
// left is the raise itself (its blends 60% of our instructions) and the
// grid made from the raised arrays.
// Subdivision 0.11 -> 0.16 polynomial, 0.26 -> 0.33-0.34 rational, first
// call 0.18-0.19 -> 0.21-0.22 and 0.20-0.21 -> 0.24-0.27. What holds the
// subdivision back is the linked grid: with its free our instructions are
// about 5.3 times s1711's, of them the free a third (every link checked
// against its neighbours and the knot records gathered before the block
// goes), making the two grids and copying the spans into them 37%, the
// clamp of the cut side 20%, where s1711 copies two flat arrays.
// Then a grid still laid out as its block made it is checked by place in
// one pass, its links two at a time, and goes with its block without a
// list of its nodes or a sort of its knot records; a grid from a block is
// linked row by row; the copy of spans leaves its points unzeroed for the
// copy and copies them without a loop; up to eight freed blocks are kept
// for the next of their sizes (the second grid of a split took an aligned
// allocation each time). Same bits. A split with its frees 66.7 -> 46.2
// thousand instructions (s1711 with its frees 12.4 thousand); four runs on
// one processor (core 13, two at load 13-15, two at 3), the main branch's
// build beside this one: 0.151-0.168 -> 0.204-0.240 polynomial,
// 0.305-0.339 -> 0.419-0.470 rational; the first call (one sample a run)
// 0.20-0.34 -> 0.12-0.28, no change shown, and 0.21-0.25 -> 0.77-1.03.
// What holds it back is still the linked grid: of our instructions the
// copy of the spans 34% (the new grid's links, then the points copied
// through the links), the clamp 29% (its blends, the ones s1711 makes,
// 14%; the lists of the lines and the knot records shared beyond the ends
// the rest), the free 25% (one pass over the seven fields of every node).

#include "bench/geometry/BenchSurfaces.h"

#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"
#include "Components/Geometry/Surfaces/agSrfElevate.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"

#include "bench/geometry/BenchInterleaved.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sisl.h>

namespace {

using namespace GeometryBench;

constexpr int kKnotOpsPerRound = 16;
constexpr double kSplitU = 3.3;

void knotsBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

void knotsSislPoint(SISLSurf* s, double u, double v, double* out) {
    double par[2] = {u, v}, normal[3], buf[3];
    int h1 = 0, h2 = 0, status = 0;
    s1421(s, 0, par, &h1, &h2, buf, normal, &status);
    if (status < 0) {
        std::fprintf(stderr, "s1421 failed: %d\n", status);
        std::abort();
    }
    for (int g = 0; g < 3; ++g)
        out[g] = buf[g];
}

void knotsCompare(AG_SURFACE* ours, SISLSurf* theirs, double u0, double u1) {
    std::mt19937 rng(1387);
    std::uniform_real_distribution<double> pu(u0, u1), pv(0.0, double(kSrfPatches));
    for (int k = 0; k < 200; ++k) {
        const double u = pu(rng), v = pv(rng);
        double a[3], b[3];
        ag_srf_point(u, v, ours, a);
        knotsSislPoint(theirs, u, v, b);
        for (int g = 0; g < 3; ++g)
            if (std::fabs(a[g] - b[g]) > 1e-9 * (1 + std::fabs(b[g]))) {
                std::fprintf(stderr, "results disagree at (%g, %g): %.17g against %.17g\n", u, v,
                             a[g], b[g]);
                std::abort();
            }
    }
}

void knotsCounters(benchmark::State& state, double libSec, double sislSec) {
    const double ops = double(state.iterations()) * kKnotOpsPerRound;
    state.counters["lib_ops_s"] = ops / libSec;
    state.counters["sisl_ops_s"] = ops / sislSec;
    state.counters["ratio"] = sislSec / libSec;
    // Both rows compared the surfaces at 200 points first (1e-9 relative).
    GeometryBench::reportAgreed(state, 1e-9);
}

// The first call of each side for a row in this process (the untimed one
// whose results are compared), where a user meets it: pools and pages not
// made yet when the row runs alone. Recorded once, so every repetition
// prints the same figures.
struct KnotsFirstUse {
    double lib = -1, sisl = -1;
};

double knotsSecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void knotsFirstCounters(benchmark::State& state, KnotsFirstUse& first, double libSec,
                        double sislSec) {
    if (first.lib < 0) {
        first.lib = libSec;
        first.sisl = sislSec;
    }
    state.counters["first_us"] = 1e6 * first.lib;
    state.counters["sisl_first_us"] = 1e6 * first.sisl;
    state.counters["first_ratio"] = first.sisl / first.lib;
}

void BM_SurfaceElevate(benchmark::State& state) {
    knotsBenchStart();
    const BenchSurface& s = benchSurface(state.range(0) != 0);
    static KnotsFirstUse firstUse[2];
    double firstLib = 0, firstSisl = 0;
    {
        auto f0 = std::chrono::steady_clock::now();
        AG_SURFACE* R = ag_srf_elevate_uv(s.srf);
        firstLib = knotsSecondsSince(f0);
        SISLSurf* Q = nullptr;
        int status = 0;
        f0 = std::chrono::steady_clock::now();
        s1387(s.sisl, kSrfDeg + 2, kSrfDeg + 2, &Q, &status);
        firstSisl = knotsSecondsSince(f0);
        if (R == nullptr || Q == nullptr || status < 0) {
            std::fprintf(stderr, "elevation failed (SISL status %d)\n", status);
            std::abort();
        }
        knotsCompare(R, Q, 0.0, double(kSrfPatches));
        (void)ag_srf_free_direct(&R);
        freeSurf(Q);
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int k = 0; k < kKnotOpsPerRound; ++k) {
            AG_SURFACE* R = ag_srf_elevate_uv(s.srf);
            benchmark::DoNotOptimize(R);
            (void)ag_srf_free_direct(&R);
        }
        auto t1 = Clock::now();
        for (int k = 0; k < kKnotOpsPerRound; ++k) {
            SISLSurf* Q = nullptr;
            int status = 0;
            s1387(s.sisl, kSrfDeg + 2, kSrfDeg + 2, &Q, &status);
            benchmark::DoNotOptimize(Q);
            freeSurf(Q);
        }
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    knotsCounters(state, libSec, sislSec);
    knotsFirstCounters(state, firstUse[state.range(0) != 0 ? 1 : 0], firstLib, firstSisl);
}
BENCHMARK(BM_SurfaceElevate)->ArgName("rational")->Arg(0)->Arg(1)->Repetitions(3);

void libSplit(AG_SURFACE* srf, AG_SURFACE*& lower, AG_SURFACE*& upper) {
    const double lo0[2] = {0.0, 0.0}, hi0[2] = {kSplitU, double(kSrfPatches)};
    const double lo1[2] = {kSplitU, 0.0}, hi1[2] = {double(kSrfPatches), double(kSrfPatches)};
    lower = ag_srf_sub_rect(lo0, hi0, srf);
    upper = ag_srf_sub_rect(lo1, hi1, srf);
}

void BM_SurfaceSubdivide(benchmark::State& state) {
    knotsBenchStart();
    const BenchSurface& s = benchSurface(state.range(0) != 0);
    static KnotsFirstUse firstUse[2];
    double firstLib = 0, firstSisl = 0;
    {
        AG_SURFACE *A = nullptr, *B = nullptr;
        auto f0 = std::chrono::steady_clock::now();
        libSplit(s.srf, A, B);
        firstLib = knotsSecondsSince(f0);
        SISLSurf *P = nullptr, *Q = nullptr;
        int status = 0;
        f0 = std::chrono::steady_clock::now();
        s1711(s.sisl, 1, kSplitU, &P, &Q, &status);
        firstSisl = knotsSecondsSince(f0);
        if (A == nullptr || B == nullptr || P == nullptr || Q == nullptr || status < 0) {
            std::fprintf(stderr, "subdivision failed (SISL status %d)\n", status);
            std::abort();
        }
        knotsCompare(A, P, 0.0, kSplitU);
        knotsCompare(B, Q, kSplitU, double(kSrfPatches));
        (void)ag_srf_free_direct(&A);
        (void)ag_srf_free_direct(&B);
        freeSurf(P);
        freeSurf(Q);
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int k = 0; k < kKnotOpsPerRound; ++k) {
            AG_SURFACE *A = nullptr, *B = nullptr;
            libSplit(s.srf, A, B);
            benchmark::DoNotOptimize(A);
            benchmark::DoNotOptimize(B);
            (void)ag_srf_free_direct(&A);
            (void)ag_srf_free_direct(&B);
        }
        auto t1 = Clock::now();
        for (int k = 0; k < kKnotOpsPerRound; ++k) {
            SISLSurf *P = nullptr, *Q = nullptr;
            int status = 0;
            s1711(s.sisl, 1, kSplitU, &P, &Q, &status);
            benchmark::DoNotOptimize(P);
            benchmark::DoNotOptimize(Q);
            freeSurf(P);
            freeSurf(Q);
        }
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    knotsCounters(state, libSec, sislSec);
    knotsFirstCounters(state, firstUse[state.range(0) != 0 ? 1 : 0], firstLib, firstSisl);
}
BENCHMARK(BM_SurfaceSubdivide)->ArgName("rational")->Arg(0)->Arg(1)->Repetitions(3);

} // namespace
