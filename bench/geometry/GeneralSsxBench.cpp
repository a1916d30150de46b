// The general surface/surface intersection engine (ag_xss_compute on pairs
// no closed form takes: bispan trees, leaf edges, common normal points,
// seeding, leaf pairs and closing passes, curve construction, reference
// points) beside SISL on the same bicubic surfaces: s1859 (the
// intersection topology) followed by s1310 (marching each curve), both at
// the geometric tolerance 1e-6. Two pairs: graphs crossing in two closed
// loops and one open curve, and a dome just cutting a sheet (a small loop
// near a tangency). Before timing, each side's curves are sampled once
// (1,000 samples a curve) and the largest distance of a sample from
// either surface (closest-point search on the library's surfaces) is
// printed. Counters: lib_pairs_s, sisl_pairs_s and ratio (SISL time /
// library time; above 1 the library is faster).
// Measured (release, 5 repetitions, shared machine at load 9-10 on 8 cores,
// with the curve construction in place): ratio 1.47 (median; 1.42 to
// 1.52), about 204 pairs/s against SISL's 136; deviations 2.7e-6 (ours)
// and 2.5e-6 (SISL) on the two-loop pair, 9e-11 and 5e-11 near tangency;
// both sides find 3 and 1 curves. With every fitted arc checked against
// both surfaces (not only with the refine flag), measured beside the
// unchecked build in one session: ratio 1.37 against 1.52, and the two-loop
// pair's deviation 8.1e-7 against 2.7e-6 (the tolerance asked is 1e-6).

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/SurfaceIntersection/agXssEntry.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "bench/geometry/BenchInterleaved.h"
#include "bench/geometry/BenchSislSsx.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sisl.h>
#include <string>
#include <vector>

namespace {

struct GsbSurface {
    AG_SURFACE* srf = nullptr;
    SISLSurf* sisl = nullptr;
};

struct GsbPair {
    std::string name;
    GsbSurface a, b;
};

// A bicubic graph (u, v, h(u, v)) over [0, 1]^2 with spans x spans uniform
// spans, control points at the Greville abscissae.
GsbSurface gsbGraph(int spans, const std::function<double(double, double)>& h) {
    std::vector<double> U = {0, 0, 0};
    for (int i = 1; i < spans; ++i)
        U.push_back(double(i) / spans);
    U.insert(U.end(), {1, 1, 1});
    const int n = spans + 3;
    std::vector<double> g(static_cast<size_t>(n)), P;
    for (size_t i = 0; i < g.size(); ++i)
        g[i] = (U[i] + U[i + 1] + U[i + 2]) / 3.0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = g[static_cast<size_t>(i)], y = g[static_cast<size_t>(j)];
            P.insert(P.end(), {x, y, h(x, y)});
        }
    GsbSurface s;
    s.srf = ag_srf_from_full_knots(3, 0, 3, 3, spans, spans, 0, 0, P.data(), nullptr, 0, 0,
                                   U.data(), U.data());
    std::vector<double> K;
    K.push_back(0);
    K.insert(K.end(), U.begin(), U.end());
    K.push_back(1);
    s.sisl = newSurf(n, n, 4, 4, K.data(), K.data(), P.data(), 1, 3, 1);
    return s;
}

double gsbBump(double x, double y, double cx, double cy, double r2) {
    return std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r2);
}

std::vector<GsbPair>& gsbPairs() {
    static std::vector<GsbPair> pairs = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        std::vector<GsbPair> v;
        v.push_back({"two loops, open",
                     gsbGraph(6,
                              [](double x, double y) {
                                  return 0.5 * gsbBump(x, y, 0.3, 0.3, 0.03) +
                                         0.5 * gsbBump(x, y, 0.72, 0.36, 0.02) +
                                         2.0 * std::pow(std::fmax(0.0, y - 0.55), 2);
                              }),
                     gsbGraph(3, [](double x, double y) {
                         return 0.2 + 0.05 * (x - 0.5) * (x - 0.5) + 0.02 * y;
                     })});
        auto dome = [](double x, double y) {
            return 0.3 - 0.8 * ((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5));
        };
        GsbSurface d = gsbGraph(3, dome);
        double top[3];
        ag_srf_point(0.5, 0.5, d.srf, top);
        const double h = top[2] - 1e-4;
        v.push_back({"near tangent", d, gsbGraph(2, [h](double, double) { return h; })});
        return v;
    }();
    return pairs;
}

double gsbDeviation(const GsbPair& p, const double* X) {
    double worst = 0;
    for (AG_SURFACE* s : {p.a.srf, p.b.srf}) {
        double uv[2] = {0, 0}, Q[3];
        int err = 0;
        if (ag_srf_closest_uv(s, X, uv, &err) == 0 || ag_srf_point(uv[0], uv[1], s, Q) < 0)
            return 1e300;
        worst = std::fmax(worst,
                          std::sqrt((Q[0] - X[0]) * (Q[0] - X[0]) + (Q[1] - X[1]) * (Q[1] - X[1]) +
                                    (Q[2] - X[2]) * (Q[2] - X[2])));
    }
    return worst;
}

// Our curves through the entry; the samples' worst distance from either
// surface when dev is given.
int gsbOurs(GsbPair& p, double* dev) {
    AG_XSS_3D_HEADER* h = ag_xss_3d_header_new(p.a.srf, p.b.srf, nullptr, nullptr, nullptr, 1e-6);
    int err = 0;
    ag_xss_compute(h, 0, 0, 0, &err);
    const int n = h->x_crvs != nullptr ? h->x_crvs->n : 0;
    if (dev != nullptr) {
        double worst = 0;
        for (AG_LINK* l = h->x_crvs != nullptr ? h->x_crvs->crvs0 : nullptr; l != nullptr;
             l = l->next) {
            auto* c = static_cast<AG_CURVE*>(l->ob);
            if (c == nullptr || c->bs0 == nullptr)
                continue;
            for (AG_SPLINE* bs : agring::members(c->bs0, size_t(std::max(c->nbs, 1)))) {
                const double t0 = *bs->node0->t, t1 = *bs->noden->t;
                for (int i = 0; i <= 1000; ++i) {
                    double X[3];
                    if (ag_eval_point(t0 + (t1 - t0) * i / 1000, bs, X) == 0)
                        worst = std::fmax(worst, gsbDeviation(p, X));
                }
            }
        }
        *dev = worst;
    }
    ag_xss_3d_header_free(&h);
    return err == 0 ? n : -1;
}

int gsbSisl(GsbPair& p, double* dev) {
    return GeometryBench::sislSurfacePairCurves(
        p.a.sisl, p.b.sisl, dev, [&p](const double* X) { return gsbDeviation(p, X); });
}

void BM_GeneralSsxPairs(benchmark::State& state) {
    std::vector<GsbPair>& pairs = gsbPairs();
    for (GsbPair& p : pairs) {
        double dOurs = 0, dSisl = 0;
        const int nOurs = gsbOurs(p, &dOurs), nSisl = gsbSisl(p, &dSisl);
        std::fprintf(stderr,
                     "%-16s ours %d curves, deviation %.3g; SISL %d curves, deviation %.3g\n",
                     p.name.c_str(), nOurs, dOurs, nSisl, dSisl);
        if (nOurs < 0 || nSisl == 0) {
            std::fprintf(stderr, "%s: a side failed\n", p.name.c_str());
            std::abort();
        }
    }
    GeometryBench::timePairsInterleaved(
        state, pairs, [](GsbPair& p) { return gsbOurs(p, nullptr); },
        [](GsbPair& p) { return gsbSisl(p, nullptr); });
}

} // namespace

BENCHMARK(BM_GeneralSsxPairs)->Unit(benchmark::kMillisecond)->MinTime(1.0);
