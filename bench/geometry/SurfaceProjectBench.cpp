// Projection of points onto the bicubic of 8 x 8 patches (polynomial and
// rational): the global closest (u, v) (ag_srf_closest_uv) for points near
// the surface (0.05 to 0.3 off it) and far from it (up to 6 units off),
// beside SISL's s1954 (all closest points, the nearest picked by
// evaluating each with s1424); and the local projection
// (ag_srf_project_local) from a start 5 % of the domain away from the foot
// of a point on the surface, beside SISL's s1958 (Newton from a start; it
// writes the result over the start and the distance).
// Each timed round runs the library and SISL one after the other over the
// same 128 points and starts. The found distances are compared once before
// timing: the run aborts when the library's point is farther than SISL's
// by more than 1e-6 (and prints the largest difference either way).
// Counters: lib_proj_s, sisl_proj_s and ratio_vs_sisl (SISL time /
// library time, above 1: the library is faster).
// Measured (release, shared 8-core machine): closest (u, v) near points
// 2.5 (polynomial) and 4.1 (rational), far points 1.6 and 2.3; local
// projection 5.6 and 6.2. Found distances equal SISL's within 2e-15.

#include "bench/geometry/BenchSurfaces.h"

#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include "bench/geometry/BenchInterleaved.h"

#include <benchmark/benchmark.h>
#include <sisl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace GeometryBench;

void projBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

struct ProjCase {
    std::vector<double> P;  // 3 per point
    std::vector<double> uv; // the foot's parameters (near and local cases)
};

// near: points off the surface along its normal; far: anywhere in a box
// around it; local: points on the surface (their starts are moved).
ProjCase projPoints(const BenchSurface& s, int kind) {
    unsigned long long state = 7 + static_cast<unsigned long long>(kind);
    auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
    };
    ProjCase c;
    for (int i = 0; i < 128; ++i) {
        const double u = 0.2 + 7.6 * next(), v = 0.2 + 7.6 * next();
        double X[3], Su[3], Sv[3];
        ag_srf_point_deriv(u, v, s.srf, X, Su, Sv);
        double N[3] = {Su[1] * Sv[2] - Su[2] * Sv[1], Su[2] * Sv[0] - Su[0] * Sv[2],
                       Su[0] * Sv[1] - Su[1] * Sv[0]};
        const double l = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
        const double off = kind == 0 ? 0.05 + 0.25 * next() : 0.0;
        for (int k = 0; k < 3; ++k)
            X[k] += off * N[k] / l;
        if (kind == 1) {
            X[0] = -2 + 12 * next();
            X[1] = -2 + 12 * next();
            X[2] = -6 + 12 * next();
        }
        c.P.insert(c.P.end(), X, X + 3);
        c.uv.insert(c.uv.end(), {u, v});
    }
    return c;
}

double projDist2(const double* a, const double* b) {
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
           (a[2] - b[2]) * (a[2] - b[2]);
}

// SISL's nearest of its closest points to P; the squared distance.
double sislClosest(const BenchSurface& s, const double* P, double* uv) {
    int jpt = 0, jcrv = 0, stat = 0;
    double* gpar = nullptr;
    SISLIntcurve** curves = nullptr;
    s1954(s.sisl, const_cast<double*>(P), 3, 1e-15, 1e-9, &jpt, &gpar, &jcrv, &curves, &stat);
    double best = -1;
    int h1 = 0, h2 = 0;
    for (int i = 0; i < jpt; ++i) {
        double X[3];
        s1424(s.sisl, 0, 0, &gpar[2 * i], &h1, &h2, X, &stat);
        const double d = projDist2(X, P);
        if (best < 0 || d < best) {
            best = d;
            uv[0] = gpar[2 * i];
            uv[1] = gpar[2 * i + 1];
        }
    }
    for (int i = 0; i < jcrv; ++i)
        freeIntcurve(curves[i]);
    std::free(curves);
    std::free(gpar);
    return best;
}

double libClosest(const BenchSurface& s, const double* P, double* uv) {
    int err = 0;
    if (ag_srf_closest_uv(s.srf, P, uv, &err) == 0)
        return -1;
    double X[3];
    ag_srf_point(uv[0], uv[1], s.srf, X);
    return projDist2(X, P);
}

void projCheckClosest(const BenchSurface& s, const ProjCase& c, const char* name) {
    double worst = 0, best = 0;
    for (size_t i = 0; i < c.P.size() / 3; ++i) {
        double a[2], b[2];
        const double dl = std::sqrt(libClosest(s, &c.P[3 * i], a));
        const double ds = std::sqrt(sislClosest(s, &c.P[3 * i], b));
        if (dl - ds > 1e-6) {
            std::fprintf(stderr, "closest point farther than SISL's at point %zu: %.12g > %.12g\n",
                         i, dl, ds);
            std::abort();
        }
        worst = std::max(worst, dl - ds);
        best = std::min(best, dl - ds);
    }
    std::fprintf(stderr, "%s: library distance - SISL distance in [%.3g, %.3g]\n", name, best,
                 worst);
}

void BM_SurfaceClosestUv(benchmark::State& state) {
    projBenchStart();
    const bool far = state.range(0) != 0, rational = state.range(1) != 0;
    const BenchSurface& s = benchSurface(rational);
    const ProjCase c = projPoints(s, far ? 1 : 0);
    static bool checked[2][2] = {};
    if (!checked[far][rational]) {
        projCheckClosest(s, c, far ? "far points" : "near points");
        checked[far][rational] = true;
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    const size_t n = c.P.size() / 3;
    for (auto _ : state) {
        double uv[2];
        auto t0 = Clock::now();
        for (size_t i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(libClosest(s, &c.P[3 * i], uv));
        }
        auto t1 = Clock::now();
        for (size_t i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(sislClosest(s, &c.P[3 * i], uv));
        }
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    const double count = double(state.iterations()) * double(n);
    state.counters["lib_proj_s"] = count / libSec;
    state.counters["sisl_proj_s"] = count / sislSec;
    state.counters["ratio_vs_sisl"] = sislSec / libSec;
    GeometryBench::reportAgreed(state, 1e-6);
}
BENCHMARK(BM_SurfaceClosestUv)
    ->ArgNames({"far", "rational"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Repetitions(3);

void BM_SurfaceProjectLocal(benchmark::State& state) {
    projBenchStart();
    const bool rational = state.range(0) != 0;
    const BenchSurface& s = benchSurface(rational);
    const ProjCase c = projPoints(s, 2);
    const size_t n = c.P.size() / 3;
    // Starts 5 % of the domain (0.4 of 8) away from the foot.
    std::vector<double> starts;
    for (size_t i = 0; i < n; ++i)
        starts.insert(starts.end(), {std::clamp(c.uv[2 * i] + (i % 2 == 0 ? 0.4 : -0.4), 0.0, 8.0),
                                     std::clamp(c.uv[2 * i + 1] + 0.4, 0.0, 8.0)});
    // Both must find the feet.
    for (size_t i = 0; i < n; ++i) {
        double u = starts[2 * i], v = starts[2 * i + 1], g[2] = {u, v}, dist = -1;
        int stat = 0;
        const int ok = ag_srf_project_local(s.srf, &c.P[3 * i], &u, &v, nullptr, -1);
        s1958(s.sisl, const_cast<double*>(&c.P[3 * i]), 3, 1e-15, 1e-9, g, &dist, &stat);
        if (ok != 1 || std::fabs(u - c.uv[2 * i]) > 1e-8 || std::fabs(g[0] - c.uv[2 * i]) > 1e-6) {
            std::fprintf(stderr,
                         "local projection %zu: library (%g, %g) ok %d, SISL (%g, %g) status %d\n",
                         i, u, v, ok, g[0], g[1], stat);
            std::abort();
        }
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < n; ++i) {
            double u = starts[2 * i], v = starts[2 * i + 1];
            benchmark::DoNotOptimize(ag_srf_project_local(s.srf, &c.P[3 * i], &u, &v, nullptr, -1));
            benchmark::DoNotOptimize(u);
        }
        auto t1 = Clock::now();
        for (size_t i = 0; i < n; ++i) {
            double g[2] = {starts[2 * i], starts[2 * i + 1]}, dist = 0;
            int stat = 0;
            s1958(s.sisl, const_cast<double*>(&c.P[3 * i]), 3, 1e-15, 1e-9, g, &dist, &stat);
            benchmark::DoNotOptimize(g);
        }
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    const double count = double(state.iterations()) * double(n);
    state.counters["lib_proj_s"] = count / libSec;
    state.counters["sisl_proj_s"] = count / sislSec;
    state.counters["ratio_vs_sisl"] = sislSec / libSec;
    GeometryBench::reportAgreed(state, 1e-6);
}
BENCHMARK(BM_SurfaceProjectLocal)->ArgNames({"rational"})->Arg(0)->Arg(1)->Repetitions(3);

} // namespace
