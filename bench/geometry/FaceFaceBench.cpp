// The face/face intersection (ag_xff_compute: trimming-edge crossings,
// the general surface/surface engine on the two faces, segments cut to
// both faces and fitted into new trimming edges) beside SISL on the same
// bicubic surfaces: s1859 (the intersection topology) followed by s1310
// (marching each curve), both at the geometric tolerance 1e-6, on the
// faces' untrimmed surfaces (our faces are bounded by their whole
// parameter rectangles). The pair: a gently curved sheet and a curved
// wall standing across it. Before timing, each side's curves are sampled
// once (1,000 samples a curve) and the largest distance of a sample from
// either surface is printed. Counters: lib_pairs_s, sisl_pairs_s and
// ratio (SISL time / library time; above 1 the library is faster).
// Measured (release, one core with taskset -c 0, 3 repetitions, the
// shared machine at load 10-12, so only roughly): ratio 0.21 (0.20-0.23),
// up from 0.13 (0.11-0.16). Deviation from the surfaces: ours 1.6e-7,
// SISL 6.6e-7. Profile before (perf): the common-normal search between
// the bispan pairs was 62% of our time; on this pair it finds no common
// normal at all, and its Newton runs went to their 100-step limit going
// round a cycle of parameters they had entered within a few steps. A run
// now stops once its parameters repeat bit for bit (every later step
// would repeat one made), and it takes its points from the evaluation the
// next step reads instead of evaluating them again: the same answers,
// step for step. What is left: the tracing's Newton steps and closest
// points, the deviation checks of the trimmed edges and the boundary
// crossings (general curve/surface intersection).

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/SurfaceIntersection/agXffCompute.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "bench/geometry/BenchInterleaved.h"
#include "bench/geometry/BenchSislSsx.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sisl.h>
#include <vector>

namespace {

struct FfbPair {
    AG_SURFACE* a = nullptr;
    AG_SURFACE* b = nullptr;
    AG_FACE* fa = nullptr;
    AG_FACE* fb = nullptr;
    SISLSurf* sa = nullptr;
    SISLSurf* sb = nullptr;
};

// A bicubic patch of two spans each way over [0, 1]^2, control point
// (i, j) at P(i / 4, j / 4), as our surface and as SISL's.
void ffbSurface(const std::function<void(double, double, double*)>& P, AG_SURFACE** ours,
                SISLSurf** sisl) {
    std::vector<double> U = {0, 0, 0, 0.5, 1, 1, 1}, C;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            double q[3];
            P(i / 4.0, j / 4.0, q);
            C.insert(C.end(), q, q + 3);
        }
    *ours = ag_srf_from_full_knots(3, 0, 3, 3, 2, 2, 0, 0, C.data(), nullptr, 0, 0, U.data(),
                                   U.data());
    std::vector<double> K = {0};
    K.insert(K.end(), U.begin(), U.end());
    K.push_back(1);
    *sisl = newSurf(5, 5, 4, 4, K.data(), K.data(), C.data(), 1, 3, 1);
}

std::vector<FfbPair>& ffbPairs() {
    static std::vector<FfbPair> pairs = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        FfbPair p;
        ffbSurface(
            [](double u, double v, double* q) {
                q[0] = u;
                q[1] = v;
                q[2] = 0.2 * (u - 0.5) * (v - 0.3) + 0.1 * v * v;
            },
            &p.a, &p.sa);
        ffbSurface(
            [](double u, double v, double* q) {
                q[0] = 0.5 + 0.15 * (v - 0.5) * (v - 0.5) + 0.05 * u;
                q[1] = -0.2 + 1.4 * u;
                q[2] = -0.5 + v;
            },
            &p.b, &p.sb);
        p.fa = ag_face_new(nullptr, nullptr, nullptr, p.a, 0, 0, ag_srf_rect_boundary(p.a, 1));
        p.fb = ag_face_new(nullptr, nullptr, nullptr, p.b, 0, 0, ag_srf_rect_boundary(p.b, 1));
        return std::vector<FfbPair>{p};
    }();
    return pairs;
}

double ffbDeviation(const FfbPair& p, const double* X) {
    double worst = 0;
    for (AG_SURFACE* s : {p.a, p.b}) {
        double uv[2] = {0.5, 0.5}, Q[3];
        int err = 0;
        if (ag_srf_closest_uv(s, X, uv, &err) == 0 || ag_srf_point(uv[0], uv[1], s, Q) < 0)
            return 1e300;
        worst = std::fmax(worst, std::sqrt((Q[0] - X[0]) * (Q[0] - X[0]) +
                                           (Q[1] - X[1]) * (Q[1] - X[1]) +
                                           (Q[2] - X[2]) * (Q[2] - X[2])));
    }
    return worst;
}

// Our new edges (their number); the samples' worst distance from either
// surface when dev is given.
int ffbOurs(FfbPair& p, double* dev) {
    AG_XFF_HEADER h{};
    h.id = AG_XFF_HEADER_ID;
    h.fA = p.fa;
    h.fB = p.fb;
    h.ftol = 1e-6;
    int err = 0;
    (void)ag_xff_compute(&h, &err);
    auto* ra = static_cast<AG_TEDL*>(h.nteAdp);
    auto* rb = static_cast<AG_TEDL*>(h.nteBdp);
    int n = 0;
    double worst = 0;
    for (AG_TEDL *a = ra, *b = rb; a != nullptr && b != nullptr;) {
        ++n;
        void* c = a->te->edge != nullptr ? a->te->edge : b->te->edge;
        double dom[2];
        if (dev != nullptr && c != nullptr && ag_domain(c, dom) == 0)
            for (int i = 0; i <= 1000; ++i) {
                double X[3];
                if (ag_eval_point(dom[0] + (dom[1] - dom[0]) * i / 1000, c, X) == 0)
                    worst = std::fmax(worst, ffbDeviation(p, X));
            }
        a = a->next != ra ? a->next : nullptr;
        b = b->next != rb ? b->next : nullptr;
    }
    if (dev != nullptr)
        *dev = worst;
    ag_tedl_ring_free(&ra);
    ag_tedl_ring_free(&rb);
    return err == 0 ? n : -1;
}

int ffbSisl(FfbPair& p, double* dev) {
    return GeometryBench::sislSurfacePairCurves(
        p.sa, p.sb, dev, [&p](const double* X) { return ffbDeviation(p, X); });
}

void BM_FaceFacePairs(benchmark::State& state) {
    std::vector<FfbPair>& pairs = ffbPairs();
    for (FfbPair& p : pairs) {
        double dOurs = 0, dSisl = 0;
        const int nOurs = ffbOurs(p, &dOurs), nSisl = ffbSisl(p, &dSisl);
        std::fprintf(stderr,
                     "bicubic faces: ours %d edges, deviation %.3g; SISL %d curves, deviation "
                     "%.3g\n",
                     nOurs, dOurs, nSisl, dSisl);
        if (nOurs <= 0 || nSisl == 0) {
            std::fprintf(stderr, "a side failed\n");
            std::abort();
        }
    }
    GeometryBench::timePairsInterleaved(
        state, pairs, [](FfbPair& p) { return ffbOurs(p, nullptr); },
        [](FfbPair& p) { return ffbSisl(p, nullptr); });
}

} // namespace

BENCHMARK(BM_FaceFacePairs)->Unit(benchmark::kMillisecond)->MinTime(1.0);
