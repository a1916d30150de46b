// The parameter-space image of a cubic lying on the bicubic of 8 x 8
// patches (ag_spline_to_uv: patch walk, one adaptive fit per patch crossed,
// pieces joined) beside a plain reference in the same binary on the same
// curve: 2,000 samples of the curve each projected with ag_srf_closest_uv,
// then one least-squares fit of a 2-D cubic on the curve's own knots
// through them (ag_spline_fit_points_service).
// The curve is the image of a 2-D arc across the domain fitted within 1e-8
// (a C1 cubic; its span count is printed). Before timing, each result's
// largest deviation is measured: 2,000 points of its surface image, each
// projected onto the 3-D curve. Counters: spans (of the 3-D curve),
// dev_walk and dev_ref (largest deviation), walks_s, ratio_vs_ref
// (reference time / walk time, above 1 the walk is faster).
// Measured (release, 3 repetitions, shared machine at load 8-10): the walk
// takes about 7 ms for the 348-span curve, ratio_vs_ref 25.5 (the walk about
// 25 times faster than projecting 2,000 samples and fitting them); largest
// deviation walk 9.5e-7, reference 1.0e-8.

#include "bench/geometry/BenchSurfaces.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Projection/agSplineToUv.h"
#include "Components/Geometry/Projection/agUvCurveImage.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agFit.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace GeometryBench;

constexpr int kS2uvBenchSamples = 2000;

void s2uvBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

void s2uvBenchFreeRing(AG_SPLINE* bs) {
    while (bs != nullptr) {
        AG_SPLINE* next = bs->next != bs && bs->next != nullptr ? bs->next : nullptr;
        if (next != nullptr) {
            bs->prev->next = bs->next;
            bs->next->prev = bs->prev;
        }
        bs->next = bs->prev = nullptr;
        ag_spline_free(&bs);
        bs = next;
    }
}

// The reference: samples projected one by one, then one least-squares fit.
AG_SPLINE* s2uvBenchReference(AG_SPLINE* C, AG_SURFACE* S, const std::vector<double>& ts) {
    std::vector<double> uv(2 * ts.size());
    std::vector<double*> ptrs(ts.size());
    double guess[2] = {4, 4};
    for (size_t i = 0; i < ts.size(); ++i) {
        double P[3];
        ag_spline_point_at(ts[i], C, P);
        int err = 0;
        double* q = &uv[2 * i];
        q[0] = guess[0];
        q[1] = guess[1];
        ag_srf_closest_uv(S, P, q, &err);
        ptrs[i] = q;
    }
    AG_SPLINE* R = ag_spline_copy(C, nullptr, nullptr);
    ag_spline_drop_coordinate(R, 2);
    if (ag_spline_fit_points_service(R, static_cast<int>(ts.size()), ptrs.data(), ts.data(),
                                     ptrs.front(), ptrs.back(), nullptr, nullptr, 0, 0) != 0) {
        std::fprintf(stderr, "reference fit failed\n");
        std::abort();
    }
    return R;
}

// Largest distance of the uv ring's surface image from the 3-D curve.
double s2uvBenchDeviation(AG_SPLINE* uv, AG_SURFACE* S, AG_SPLINE* C) {
    double worst = 0;
    AG_SPLINE* s = uv;
    do {
        double d[2];
        ag_spline_domain(s, d);
        for (int i = 0; i <= kS2uvBenchSamples; ++i) {
            // Both images share the curve's parameter: the projection starts
            // there (from 0 it can settle on a far turn of the curve).
            double q[2], P[3], Q[3], t = d[0] + (d[1] - d[0]) * i / kS2uvBenchSamples;
            ag_spline_point_at(t, s, q);
            ag_srf_eval_point(q[0], q[1], S, P);
            if (ag_crv_project_point(C, P, 8, &t) < 0)
                return 1e30;
            ag_spline_point_at(t, C, Q);
            worst = std::max(worst, ag_v_dist(P, Q, 3));
        }
        s = s->next;
    } while (s != nullptr && s != uv);
    return worst;
}

void BM_SplineToUv(benchmark::State& state) {
    s2uvBenchStart();
    AG_SURFACE* S = benchSurface(false).srf;
    // The arc's circle stays inside [0, 8]^2 (leftmost u = 0.39, top v = 5):
    // outside the domain the surface has no image to walk on.
    const double a[2] = {0.5, 0.5}, b[2] = {4, 5}, c[2] = {7.5, 0.5};
    int st = 0;
    AG_SPLINE* arc = ag_spline_arc_3pt(a, b, c, 2, &st);
    double d[2];
    ag_spline_domain(arc, d);
    AG_SPLINE* C = nullptr;
    if (ag_uv_curve_image(arc, S, d[0], nullptr, nullptr, d[1], nullptr, nullptr, 1e-8, 14, &C) !=
            0 ||
        C == nullptr) {
        std::fprintf(stderr, "no curve on the surface\n");
        std::abort();
    }
    ag_spline_free(&arc);
    ag_spline_domain(C, d);
    std::vector<double> ts(kS2uvBenchSamples);
    for (int i = 0; i < kS2uvBenchSamples; ++i)
        ts[static_cast<size_t>(i)] = d[0] + (d[1] - d[0]) * i / (kS2uvBenchSamples - 1);
    st = 0;
    AG_SPLINE* ours = ag_spline_to_uv(C, S, 1e-6, 1e-6, &st);
    AG_SPLINE* ref = s2uvBenchReference(C, S, ts);
    if (ours == nullptr || st != 0) {
        std::fprintf(stderr, "walk failed (status %d)\n", st);
        std::abort();
    }
    const double devWalk = s2uvBenchDeviation(ours, S, C);
    const double devRef = s2uvBenchDeviation(ref, S, C);
    std::printf("spline_to_uv: %d spans, largest deviation walk %.3g, reference %.3g\n",
                ag_spline_num_spans(C), devWalk, devRef);
    s2uvBenchFreeRing(ours);
    ag_spline_free(&ref);
    using Clock = std::chrono::steady_clock;
    double walkSec = 0, refSec = 0;
    long walks = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int s = 0;
        AG_SPLINE* w = ag_spline_to_uv(C, S, 1e-6, 1e-6, &s);
        benchmark::DoNotOptimize(w);
        s2uvBenchFreeRing(w);
        auto t1 = Clock::now();
        AG_SPLINE* r = s2uvBenchReference(C, S, ts);
        benchmark::DoNotOptimize(r);
        ag_spline_free(&r);
        auto t2 = Clock::now();
        ++walks;
        walkSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["spans"] = ag_spline_num_spans(C);
    state.counters["dev_walk"] = devWalk;
    state.counters["dev_ref"] = devRef;
    state.counters["walks_s"] = double(walks) / walkSec;
    state.counters["ratio_vs_ref"] = refSec / walkSec;
    ag_spline_free(&C);
}

} // namespace

BENCHMARK(BM_SplineToUv)->Repetitions(3);
