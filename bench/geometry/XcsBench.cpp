// Curve/surface intersection: every crossing of a 50-span 3-D cubic with
// the 8 x 8 bicubic of the surface evaluation benchmark, found by the
// general subdivision (ag_xcs_intersect_general: the curve's span tree
// against the surface's patch tree, each span/patch pair searched by
// slab subdivision and Newton's method), beside SISL's s1858
// (curve/surface intersection) on the same curve and surface. Before
// timing, the crossings are compared once: the same count and every SISL
// curve parameter within 1e-7 of one of ours; the run aborts otherwise.
// Counters: lib_crossings_s, sisl_crossings_s and ratio (SISL time /
// library time; above 1 the library is faster). Measured (release, shared
// machine at load 28 on 8 cores): 10 crossings, about 1.2.

#include "Components/Geometry/IntersectionCurves/agXcsGeneral.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "bench/geometry/BenchSurfaces.h"

#include "bench/geometry/BenchInterleaved.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sisl.h>
#include <vector>

namespace {

constexpr int kXcsSpans = 50;

struct XcsCase {
    AG_CURVE* crv = nullptr;
    SISLCurve* sisl = nullptr;
    const GeometryBench::BenchSurface* srf = nullptr;
};

XcsCase xcsMakeCase() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
    XcsCase c;
    c.srf = &GeometryBench::benchSurface(false);
    const int m = 3, n = kXcsSpans;
    std::vector<double> inner, pts;
    for (int i = 0; i < m; ++i)
        inner.push_back(0);
    for (int i = 1; i < n; ++i)
        inner.push_back(i);
    for (int i = 0; i < m; ++i)
        inner.push_back(n);
    // Across the surface in x, swinging in y, up and down through it.
    for (int i = 0; i < n + m; ++i) {
        const double s = double(i) / (n + m - 1);
        pts.insert(pts.end(), {0.6 + 8.8 * s, 5 + 3.5 * std::sin(9 * s), 0.6 * std::sin(57 * s)});
    }
    int status = 0;
    AG_SPLINE* bs = ag_spline_from_data(m, n, inner.data(), 3, pts.data(), 3, 0, &status);
    c.crv = ag_curve_from_spline(bs);
    std::vector<double> knots;
    knots.push_back(0);
    knots.insert(knots.end(), inner.begin(), inner.end());
    knots.push_back(n);
    c.sisl = newCurve(n + m, m + 1, knots.data(), pts.data(), 1, 3, 1);
    return c;
}

void xcsOurs(XcsCase& c, std::vector<double>& out) {
    AG_XCS_HEADER h{22, 1e-9, c.crv, c.srf->srf, nullptr};
    int err = 0;
    ag_xcs_intersect_general(&h, nullptr, nullptr, 0, 0, &err);
    if (h.xcsd0 != nullptr) {
        AG_XCS_POINT* p = h.xcsd0;
        do {
            out.push_back(p->t);
            p = p->next;
        } while (p != h.xcsd0);
    }
    ag_xcs_ring_free(&h.xcsd0);
}

void xcsSisl(XcsCase& c, std::vector<double>& out) {
    int jpt = 0, jcrv = 0, stat = 0;
    double *par1 = nullptr, *par2 = nullptr;
    SISLIntcurve** wcurve = nullptr;
    s1858(c.srf->sisl, c.sisl, 1e-12, 1e-9, &jpt, &par1, &par2, &jcrv, &wcurve, &stat);
    for (int i = 0; i < jpt; ++i)
        out.push_back(par2[i]);
    std::free(par1);
    std::free(par2);
    if (wcurve != nullptr)
        freeIntcrvlist(wcurve, jcrv);
}

void BM_CurveSurfaceIntersection(benchmark::State& state) {
    XcsCase c = xcsMakeCase();
    std::vector<double> ours, sisl;
    xcsOurs(c, ours);
    xcsSisl(c, sisl);
    std::sort(sisl.begin(), sisl.end());
    bool ok = ours.size() == sisl.size();
    for (double s : sisl) {
        bool found = false;
        for (double o : ours)
            found = found || std::fabs(o - s) <= 1e-7;
        ok = ok && found;
    }
    if (!ok) {
        std::fprintf(stderr, "%zu crossings against SISL's %zu\n", ours.size(), sisl.size());
        for (double s : sisl)
            std::fprintf(stderr, " sisl %.12f\n", s);
        for (double o : ours)
            std::fprintf(stderr, " ours %.12f\n", o);
        std::abort();
    }
    const size_t crossings = ours.size();
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    std::vector<double> buf;
    buf.reserve(256);
    for (auto _ : state) {
        auto t0 = Clock::now();
        buf.clear();
        xcsOurs(c, buf);
        benchmark::DoNotOptimize(buf.data());
        auto t1 = Clock::now();
        buf.clear();
        xcsSisl(c, buf);
        benchmark::DoNotOptimize(buf.data());
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    const double total = double(state.iterations()) * double(crossings);
    state.counters["crossings"] = double(crossings);
    state.counters["lib_crossings_s"] = total / libSec;
    state.counters["sisl_crossings_s"] = total / sislSec;
    state.counters["ratio"] = sislSec / libSec;
    GeometryBench::reportAgreed(state, 1e-7);
    freeCurve(c.sisl);
    ag_curve_free(&c.crv);
}
BENCHMARK(BM_CurveSurfaceIntersection)->Repetitions(3);

} // namespace
