// Spline/plane crossings: every crossing of a 50-span 3-D cubic with each of
// 100 planes, found span by span by ag_span_plane_param (the signs at five
// points of every span whose control points lie on both sides of the
// plane bracket the crossings; each bracket starts one solve at its
// middle), beside SISL's s1850 (curve/plane intersection) on the same spline
// and planes. Before timing, the parameters are compared once: the same
// count per plane and every SISL parameter within 1e-9 of one of ours; the
// run aborts otherwise. Each round runs all 100 planes on both sides.
// Counters: lib_crossings_s, sisl_crossings_s and ratio (SISL time /
// library time; above 1 the library is faster). Measured (release, shared
// machine): about 4.3.

#include "Components/Geometry/IntersectionCurves/agSplinePlane.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"

#include "bench/geometry/BenchInterleaved.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sisl.h>
#include <vector>

namespace {

constexpr int kPlaneSpans = 50;
constexpr int kPlaneCount = 100;

struct PlaneCase {
    AG_SPLINE* bs = nullptr;
    SISLCurve* sisl = nullptr;
    std::vector<double> P, N; // three doubles per plane
};

PlaneCase planeMakeCase() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
    PlaneCase c;
    std::mt19937 rng(152);
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    const int m = 3, n = kPlaneSpans;
    std::vector<double> inner, pts;
    for (int i = 0; i < m; ++i)
        inner.push_back(0);
    for (int i = 1; i < n; ++i)
        inner.push_back(i);
    for (int i = 0; i < m; ++i)
        inner.push_back(n);
    for (int i = 0; i < n + m; ++i) {
        pts.push_back(0.5 * i + 0.2 * U(rng));
        pts.push_back(2 * U(rng));
        pts.push_back(2 * U(rng));
    }
    int status = 0;
    c.bs = ag_spline_from_data(m, n, inner.data(), 3, pts.data(), 3, 0, &status);
    std::vector<double> knots;
    knots.push_back(0);
    knots.insert(knots.end(), inner.begin(), inner.end());
    knots.push_back(n);
    c.sisl = newCurve(n + m, m + 1, knots.data(), pts.data(), 1, 3, 1);
    for (int k = 0; k < kPlaneCount; ++k) {
        const double nx = U(rng), ny = U(rng), nz = U(rng);
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        c.P.insert(c.P.end(), {12.5 + 10 * U(rng), U(rng), U(rng)});
        c.N.insert(c.N.end(), {nx / len, ny / len, nz / len});
    }
    return c;
}

// Every crossing of the spline with plane k, span by span.
void planeOurs(PlaneCase& c, int k, std::vector<double>& out) {
    const double* P0 = &c.P[3 * static_cast<size_t>(k)];
    const double* N = &c.N[3 * static_cast<size_t>(k)];
    AG_SPLINE* bs = c.bs;
    AG_CNODE* nd = bs->node0;
    for (int s = 0; s < kPlaneSpans; ++s, nd = nd->next) {
        double lo = 0, hi = 0;
        AG_CNODE* q = nd;
        for (int i = 0; i <= bs->m; ++i, q = q->next) {
            const double f =
                (q->Pw[0] - P0[0]) * N[0] + (q->Pw[1] - P0[1]) * N[1] + (q->Pw[2] - P0[2]) * N[2];
            lo = i == 0 ? f : std::min(lo, f);
            hi = i == 0 ? f : std::max(hi, f);
        }
        if (lo > 0 || hi < 0)
            continue;
        // Signs at five points of the span bracket its crossings; each
        // bracket starts one solve at its middle.
        const double a = *nd->t, b = *nd->next->t;
        double prevF = 0.0;
        for (int j = 0; j <= 4; ++j) {
            const double u = a + (b - a) * j / 4.0;
            double C[3];
            bs->node = nd;
            ag_spline_eval_point(u, bs, C);
            const double f = (C[0] - P0[0]) * N[0] + (C[1] - P0[1]) * N[1] + (C[2] - P0[2]) * N[2];
            if (j > 0 && (f == 0.0 || (f > 0.0) != (prevF > 0.0))) {
                bs->node = nd;
                double t = u - (b - a) / 8.0, P[3];
                if (ag_span_plane_param(bs, &t, P0, N, P, 1e-13) > 0 &&
                    (out.empty() || std::fabs(out.back() - t) > 1e-9))
                    out.push_back(t);
            }
            prevF = f;
        }
    }
}

void planeSisl(PlaneCase& c, int k, std::vector<double>& out) {
    int jpt = 0, jcrv = 0, stat = 0;
    double* par = nullptr;
    SISLIntcurve** wcurve = nullptr;
    s1850(c.sisl, &c.P[3 * static_cast<size_t>(k)], &c.N[3 * static_cast<size_t>(k)], 3, 1e-12,
          1e-9, &jpt, &par, &jcrv, &wcurve, &stat);
    for (int i = 0; i < jpt; ++i)
        out.push_back(par[i]);
    std::free(par);
    if (wcurve != nullptr)
        freeIntcrvlist(wcurve, jcrv);
}

void BM_SplinePlaneCrossings(benchmark::State& state) {
    PlaneCase c = planeMakeCase();
    size_t crossings = 0;
    for (int k = 0; k < kPlaneCount; ++k) {
        std::vector<double> ours, sisl;
        planeOurs(c, k, ours);
        planeSisl(c, k, sisl);
        std::sort(ours.begin(), ours.end());
        bool ok = ours.size() == sisl.size();
        for (double s : sisl) {
            bool found = false;
            for (double o : ours)
                found = found || std::fabs(o - s) <= 1e-9;
            ok = ok && found;
        }
        if (!ok) {
            std::fprintf(stderr, "plane %d: %zu crossings against SISL's %zu\n", k, ours.size(),
                         sisl.size());
            std::abort();
        }
        crossings += ours.size();
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    std::vector<double> buf;
    buf.reserve(64);
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int k = 0; k < kPlaneCount; ++k) {
            buf.clear();
            planeOurs(c, k, buf);
            benchmark::DoNotOptimize(buf.data());
        }
        auto t1 = Clock::now();
        for (int k = 0; k < kPlaneCount; ++k) {
            buf.clear();
            planeSisl(c, k, buf);
            benchmark::DoNotOptimize(buf.data());
        }
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    const double total = double(state.iterations()) * double(crossings);
    state.counters["lib_crossings_s"] = total / libSec;
    state.counters["sisl_crossings_s"] = total / sislSec;
    state.counters["ratio"] = sislSec / libSec;
    GeometryBench::reportAgreed(state, 1e-9);
    freeCurve(c.sisl);
    ag_spline_free(&c.bs);
}
BENCHMARK(BM_SplinePlaneCrossings)->Repetitions(3);

} // namespace
