// Unit normals and first-order frames (point, Su, Sv, unit normal) of the
// surface algorithms (ag_srf_unit_normal_at, ag_srf_point_frame) on the
// bicubic of 8 x 8 patches, polynomial and rational, at 4096 random (u, v),
// beside SISL's s1421 at order 1 (which writes Su x Sv, normalised here)
// and a plain cross product of the plain tensor de Boor's partials. Each
// timed round runs the library, the plain de Boor and SISL one after the
// other over the same pairs; every side produces the same outputs (the
// normal alone, or the point, both partials and the normal).
// Counters: lib_frames_s, deboor_frames_s, sisl_frames_s and the ratios
// ratio_vs_deboor and ratio_vs_sisl (reference time / library time, above
// 1: the library is faster). Results are checked equal once; the run
// aborts when they disagree.

#include "bench/geometry/BenchSurfaces.h"

#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace GeometryBench;

void frameBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

void unitCross(const double* a, const double* b, double* n) {
    n[0] = a[1] * b[2] - a[2] * b[1];
    n[1] = a[2] * b[0] - a[0] * b[2];
    n[2] = a[0] * b[1] - a[1] * b[0];
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0) {
        n[0] /= len;
        n[1] /= len;
        n[2] /= len;
    }
}

// out: P, Su, Sv, N (12 doubles); frame false fills N alone.
void libFrame(AG_SURFACE* srf, double u, double v, bool frame, double* out) {
    if (frame)
        ag_srf_point_frame(u, v, srf, out, out + 3, out + 6, out + 9);
    else
        ag_srf_unit_normal_at(u, v, srf, out + 9);
}

void plainFrame(const BenchSurface& s, double u, double v, double* out) {
    plainSrfEval(s, u, v, 1, out);
    unitCross(out + 3, out + 6, out + 9);
}

void sislFrame(const BenchSurface& s, double u, double v, double* out, int& h1, int& h2) {
    double normal[3];
    sislSrfEval(s, u, v, 1, out, normal, h1, h2);
    const double len =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    for (int i = 0; i < 3; ++i)
        out[9 + i] = len > 0 ? normal[i] / len : normal[i];
}

void frameBenchCheck(const BenchSurface& s, const std::vector<double>& us,
                     const std::vector<double>& vs) {
    double a[12], b[12], c[12];
    int h1 = 0, h2 = 0;
    for (size_t i = 0; i < us.size(); i += 5) {
        libFrame(s.srf, us[i], vs[i], true, a);
        plainFrame(s, us[i], vs[i], b);
        sislFrame(s, us[i], vs[i], c, h1, h2);
        for (int e = 0; e < 12; ++e)
            if (std::fabs(a[e] - b[e]) > 1e-9 * (1 + std::fabs(b[e])) ||
                std::fabs(a[e] - c[e]) > 1e-9 * (1 + std::fabs(c[e]))) {
                std::fprintf(stderr, "surface frames disagree at (%g, %g) entry %d\n", us[i], vs[i],
                             e);
                std::abort();
            }
    }
}

void BM_SurfaceFrame(benchmark::State& state) {
    frameBenchStart();
    const bool frame = state.range(0) != 0;
    const bool rational = state.range(1) != 0;
    const BenchSurface& s = benchSurface(rational);
    std::vector<double> us, vs;
    benchParams(false, us, vs);
    frameBenchCheck(s, us, vs);
    double buf[12];
    using Clock = std::chrono::steady_clock;
    double libSec = 0, plainSec = 0, sislSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < us.size(); ++i) {
            libFrame(s.srf, us[i], vs[i], frame, buf);
            benchmark::DoNotOptimize(buf);
        }
        auto t1 = Clock::now();
        for (size_t i = 0; i < us.size(); ++i) {
            plainFrame(s, us[i], vs[i], buf);
            benchmark::DoNotOptimize(buf);
        }
        auto t2 = Clock::now();
        int h1 = 0, h2 = 0;
        for (size_t i = 0; i < us.size(); ++i) {
            sislFrame(s, us[i], vs[i], buf, h1, h2);
            benchmark::DoNotOptimize(buf);
        }
        auto t3 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        plainSec += std::chrono::duration<double>(t2 - t1).count();
        sislSec += std::chrono::duration<double>(t3 - t2).count();
    }
    const double frames = double(state.iterations()) * double(us.size());
    state.counters["lib_frames_s"] = frames / libSec;
    state.counters["deboor_frames_s"] = frames / plainSec;
    state.counters["sisl_frames_s"] = frames / sislSec;
    state.counters["ratio_vs_deboor"] = plainSec / libSec;
    state.counters["ratio_vs_sisl"] = sislSec / libSec;
}
BENCHMARK(BM_SurfaceFrame)
    ->ArgNames({"frame", "rational"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Repetitions(3);

} // namespace
