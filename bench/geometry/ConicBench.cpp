// Conic arcs and conic recognition.
//  - BM_ConicArc: one-span conic arcs from start, tangent apex, end and a
//    shape factor (rho 0.3, 0.5 and 0.7: ellipse, parabola, hyperbola) by
//    ag_conic_arc_rho beside SISL's s1011 on the same points. Each round
//    makes and frees 64 arcs on each side, the library first, SISL right
//    after it. Before timing, 101 points sampled on each pair of arcs (the
//    same fraction of each domain) must agree within 1e-12; the run aborts
//    otherwise.
//  - BM_ConicRecognition: the description of an elliptic span (type,
//    centre, foci, vertices and semi-axes through ag_spline_span_conic_desc)
//    beside a plain closed-form evaluation of the same span at three
//    parameters (the cheapest complete look at it), 64 per round each.
// Counters: lib_ops_s, ref_ops_s and ratio (reference time / library time;
// above 1 the library is faster). Measured (release, loaded machine): arc
// 0.27-0.30, recognition 0.05-0.07. The arc's time goes into making and
// freeing the spline's node list (allocation and release half of its
// profile); the recognition works out the conic from the span's control
// points (type, centre, axes and foci: ag_spline_span_conic and
// ag_spline_span_ellipse 55% of its profile) where the reference only
// evaluates three points, so neither row reaches 1.

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Projection/agConicArc.h"
#include "Components/Geometry/Projection/agConicSpan.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sisl.h>

namespace {

constexpr int kConicsPerRound = 64;

void conicBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

const double kConicP0[3] = {1.0, 0.0, 0.25};
const double kConicTop[3] = {1.5, 1.2, 0.5};
const double kConicP2[3] = {0.0, 2.0, -0.25};

void conicCounters(benchmark::State& state, double libSec, double refSec) {
    const double ops = double(state.iterations()) * kConicsPerRound;
    state.counters["lib_ops_s"] = ops / libSec;
    state.counters["ref_ops_s"] = ops / refSec;
    state.counters["ratio"] = refSec / libSec;
}

void conicCompare(AG_SPLINE* ours, SISLCurve* theirs) {
    double dom[2];
    ag_domain(ours, dom);
    const double s0 = theirs->et[theirs->ik - 1], s1 = theirs->et[theirs->in];
    for (int k = 0; k <= 100; ++k) {
        const double f = k / 100.0;
        double a[3], b[3];
        ag_eval_point(dom[0] + f * (dom[1] - dom[0]), ours, a);
        int left = 0, status = 0;
        s1221(theirs, 0, s0 + f * (s1 - s0), &left, b, &status);
        for (int g = 0; g < 3; ++g)
            if (status < 0 || std::fabs(a[g] - b[g]) > 1e-12 * (1 + std::fabs(b[g]))) {
                std::fprintf(stderr, "conic arcs disagree at %g: %.17g against %.17g (%d)\n", f,
                             a[g], b[g], status);
                std::abort();
            }
    }
}

void BM_ConicArc(benchmark::State& state) {
    conicBenchStart();
    const double rho = double(state.range(0)) / 10.0;
    double P0[3], T[3], P2[3];
    for (int g = 0; g < 3; ++g) {
        P0[g] = kConicP0[g];
        T[g] = kConicTop[g];
        P2[g] = kConicP2[g];
    }
    {
        AG_SPLINE* ours = ag_conic_arc_rho(P0, T, P2, rho, 3);
        SISLCurve* theirs = nullptr;
        int status = 0;
        s1011(P0, T, P2, rho, 3, &theirs, &status);
        if (ours == nullptr || theirs == nullptr || status < 0) {
            std::fprintf(stderr, "conic arc failed (SISL status %d)\n", status);
            std::abort();
        }
        conicCompare(ours, theirs);
        ag_spline_free(&ours);
        freeCurve(theirs);
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, refSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int k = 0; k < kConicsPerRound; ++k) {
            AG_SPLINE* ours = ag_conic_arc_rho(P0, T, P2, rho, 3);
            benchmark::DoNotOptimize(ours);
            ag_spline_free(&ours);
        }
        auto t1 = Clock::now();
        for (int k = 0; k < kConicsPerRound; ++k) {
            SISLCurve* theirs = nullptr;
            int status = 0;
            s1011(P0, T, P2, rho, 3, &theirs, &status);
            benchmark::DoNotOptimize(theirs);
            freeCurve(theirs);
        }
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
    }
    conicCounters(state, libSec, refSec);
}
BENCHMARK(BM_ConicArc)->ArgName("rho10")->Arg(3)->Arg(5)->Arg(7)->Repetitions(3);

// The rational quadratic at t from its three points and middle weight.
void conicPlainPoint(const double* P, double w, double t, double* out) {
    const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t) * w, b2 = t * t;
    const double den = b0 + b1 + b2;
    for (int g = 0; g < 3; ++g)
        out[g] = (b0 * P[g] + b1 * P[4 + g] + b2 * P[8 + g]) / den;
}

void BM_ConicRecognition(benchmark::State& state) {
    conicBenchStart();
    AG_SPLINE* arc = ag_conic_arc_rho(kConicP0, kConicTop, kConicP2, 0.3, 3);
    if (arc == nullptr || ag_spline_span_conic_type(arc) != AG_CTYPE_ELLIPSE) {
        std::fprintf(stderr, "the elliptic span was not recognised\n");
        std::abort();
    }
    double plain[12];
    AG_CNODE* n = arc->node0;
    for (int j = 0; j < 3; ++j, n = n->next)
        for (int g = 0; g < 4; ++g)
            plain[4 * j + g] = n->Pw[g];
    const double w = plain[7];
    // The description must hold the span: each of the reference's three
    // points has distances to the two foci adding up to the major axis.
    {
        AG_CONIC_DESC desc;
        ag_spline_span_conic_desc(arc, &desc, nullptr);
        for (double t : {0.0, 0.5, 1.0}) {
            double P[3];
            conicPlainPoint(plain, w, t, P);
            const double sum =
                ag_v_dist(P, desc.ellipse.focus1, 3) + ag_v_dist(P, desc.ellipse.focus2, 3);
            if (desc.type != AG_CTYPE_ELLIPSE || !(std::fabs(sum - 2 * desc.ellipse.a) <= 1e-9)) {
                std::fprintf(stderr, "the ellipse's description misses its point at %g\n", t);
                std::abort();
            }
        }
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, refSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int k = 0; k < kConicsPerRound; ++k) {
            AG_CONIC_DESC desc;
            benchmark::DoNotOptimize(ag_spline_span_conic_desc(arc, &desc, nullptr));
            benchmark::DoNotOptimize(desc);
        }
        auto t1 = Clock::now();
        for (int k = 0; k < kConicsPerRound; ++k) {
            double out[9];
            conicPlainPoint(plain, w, 0.0, out);
            conicPlainPoint(plain, w, 0.5, out + 3);
            conicPlainPoint(plain, w, 1.0, out + 6);
            benchmark::DoNotOptimize(out);
        }
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
    }
    ag_spline_free(&arc);
    conicCounters(state, libSec, refSec);
}
BENCHMARK(BM_ConicRecognition)->Repetitions(3);

} // namespace
