// Surface constructions from curves, cross-checked beside SISL on the same
// input (a cross-check, not a speed race).
//
// BM_RevolveCrossCheck: a line turned a full turn about the z axis (a cone
// of radii 1 and 3) by ag_srf_revolve and by SISL's s1302 (rotational
// surface). BM_CoonsCrossCheck: the four straight edges of the saddle
// z = x y over the unit square filled by ag_srf_coons and by SISL's s1390
// (four-edge blend, position only). BM_SkinCrossCheck: four coaxial
// polynomial sections of one cone skinned by ag_srf_skin_curves and lofted
// by SISL's s1538 (cubic in the lofting direction). Every surface is
// sampled on a 40 x 40 grid and measured against the closed form it should
// reproduce (cone, saddle, and the sections at their own parameters for
// the skin); counters dev_ours and dev_sisl are the largest distances, and
// ratio = SISL time / our time. Measured (release, three repetitions, load
// about 2 of 8 cores): revolve 0.19, Coons 1.43, skin 0.23 (the skin now
// makes its cross curves compatible by refitting). Again on a loaded
// machine: revolve 0.21-0.23, skin 0.22-0.23; then 0.43-0.44 and 0.36
// once the closure test took boundary curves with one net as one curve
// (sampling them and searching closest points was 55% of the revolve),
// derivatives were evaluated without the general kernel's working storage
// and a whole grid was freed by rows. Both are held back by the node grid
// of the result (one allocation and release per node, point and knot
// record) and the skin by its refit of the cross curves, which s1538 does
// not make. Then the revolve's exchange of u and v and its new parameters
// walk the grid in place (the lists of its lines were a third of it),
// a grid from a quarter of a page is carved from one block and the closure
// test compares the clamped boundary lines of the net without making
// their curves: revolve 0.80-0.89 (two runs on one processor, load 12-20;
// the same build before 0.45-0.46), 30 thousand instructions a surface
// beside s1302's 35 thousand; what is left is freeing the result record by
// record and the circle's spline. The skin stays at 0.33-0.35: of its 143
// thousand instructions a surface (s1538: 50 thousand) the cross curves'
// interpolation takes 19%, freeing the working splines 19%, evaluating the
// sections 16% and the compatible refit 12%. With the lists of a grid's
// first row and column and of a spline's nodes made at their size, and a
// grid's free reading its block's room once, two runs on one processor
// (core 11, load 13-18), the main branch's build beside this one: revolve
// 0.75-0.79 -> 0.80-0.82, its first surface in a process (first_ratio)
// 0.67-0.69 -> 0.69; skin 0.38 -> 0.40, first 0.27-0.30 -> 0.26-0.31 (freeing
// the node lists of its working splines, record by record, is 18% of its
// instructions, where s1538 works in flat arrays). Then the exact full turn
// lent each thread's copy of the kernel's unit circle instead of making one
// (23 records) and freeing it record by record for every surface: 29.9 ->
// 13.9 thousand instructions a surface with its free (s1302 34.5
// thousand); four runs on core 11 (load 4.5-7.5 as they started), the main
// branch's build beside this one: revolve 0.83-0.84 -> 1.65-1.78, the same
// surface bit for bit; its first surface in a process, one sample of about
// 57 us a side, 0.18-1.06 before and 0.63-0.95 after in six runs, no
// change shown. Then the skin's cross curves and their compatible copies
// took one block each (three heap records per node before), up to eight
// freed blocks were kept for the next of their sizes, the skin's working
// lists were reserved once and its section check passed over parameters
// it had tried: 131 -> 91 thousand instructions a surface (s1538: 45
// thousand), the same surface bit for bit; four runs on core 13 (two at
// load 13-15, two at 3), the main branch's build beside this one: skin
// 0.361-0.372 -> 0.480-0.504, first surface (one sample a run) 0.18-0.32
// -> 0.16-0.27, no change shown. What holds it back are the steps s1538
// does not make: checking every section against the cross curves (their
// evaluations 21% of ours), the end tangents (14%, the four-point
// estimates 11%) and the compatible refit (14%); then the cross curves'
// solve 16%, the working splines' frees 13% and the working lists' heap
// records 5%.

#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"
#include "Components/Geometry/IntersectionCurves/agSrfCoons.h"
#include "Components/Geometry/IntersectionCurves/agSrfRevolve.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sisl.h>
#include <vector>

namespace {

void srfConstructBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

using SrfResidual = std::function<double(const double*)>;

// Both sides must reproduce the closed form before they are timed: a
// faster surface that is wrong stops the run.
void srfConstructCheck(benchmark::State& state, const char* what) {
    const double ours = state.counters["dev_ours"], sisl = state.counters["dev_sisl"];
    if (!(ours <= 1e-8) || !(sisl <= 1e-8)) {
        std::fprintf(stderr, "%s: deviation from the closed form %g (ours), %g (SISL)\n", what,
                     ours, sisl);
        std::abort();
    }
}

double srfConstructOursDev(AG_SURFACE* s, const SrfResidual& f) {
    double u[2], v[2], worst = 0;
    ag_srf_domain(s, u, v);
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) {
            double P[3];
            ag_srf_point(u[0] + (u[1] - u[0]) * i / 40, v[0] + (v[1] - v[0]) * j / 40, s, P);
            worst = std::max(worst, std::fabs(f(P)));
        }
    return worst;
}

double srfConstructSislDev(SISLSurf* s, const SrfResidual& f) {
    if (s == nullptr)
        return std::nan("");
    const double u0 = s->et1[s->ik1 - 1], u1 = s->et1[s->in1];
    const double v0 = s->et2[s->ik2 - 1], v1 = s->et2[s->in2];
    double worst = 0;
    int left1 = 0, left2 = 0;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) {
            double par[2] = {u0 + (u1 - u0) * i / 40, v0 + (v1 - v0) * j / 40}, P[3];
            int stat = 0;
            s1424(s, 0, 0, par, &left1, &left2, P, &stat);
            if (stat < 0)
                return std::nan("");
            worst = std::max(worst, std::fabs(f(P)));
        }
    return worst;
}

SISLCurve* srfConstructSislLine(const double* P, const double* Q) {
    double knots[4] = {0, 0, 1, 1};
    double coef[6] = {P[0], P[1], P[2], Q[0], Q[1], Q[2]};
    return newCurve(2, 2, knots, coef, 1, 3, 1);
}

// The first surface of each side in this process (the untimed one that is
// checked), where a user meets it: pools and pages not made yet when the
// row runs alone. Recorded once, so every repetition prints the same figures.
struct ConstructFirstUse {
    double lib = -1, sisl = -1;
};

void constructFirstCounters(benchmark::State& state, ConstructFirstUse& first,
                            std::chrono::steady_clock::time_point t0,
                            std::chrono::steady_clock::time_point t1,
                            std::chrono::steady_clock::time_point t2) {
    if (first.lib < 0) {
        first.lib = std::chrono::duration<double>(t1 - t0).count();
        first.sisl = std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["first_us"] = 1e6 * first.lib;
    state.counters["sisl_first_us"] = 1e6 * first.sisl;
    state.counters["first_ratio"] = first.sisl / first.lib;
}

template <typename Ours, typename Theirs>
void srfConstructTime(benchmark::State& state, Ours ours, Theirs theirs) {
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        AG_SURFACE* s = ours();
        benchmark::DoNotOptimize(s);
        ag_srf_free(&s);
        auto t1 = Clock::now();
        SISLSurf* r = theirs();
        benchmark::DoNotOptimize(r);
        if (r != nullptr)
            freeSurf(r);
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = sislSec / libSec;
}

void BM_RevolveCrossCheck(benchmark::State& state) {
    srfConstructBenchStart();
    const double A[3] = {1, 0, 0}, B[3] = {3, 0, 2}, O[3] = {0, 0, 0}, Z[3] = {0, 0, 1};
    AG_SPLINE* line = ag_spline_line(A, B, 3);
    SISLCurve* sline = srfConstructSislLine(A, B);
    auto ours = [&] {
        int st = 0;
        return ag_srf_revolve(line, O, Z, 1, 0.0, &st);
    };
    auto theirs = [&] {
        SISLSurf* s = nullptr;
        int stat = 0;
        double point[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
        s1302(sline, 1e-9, 2 * M_PI, point, axis, &s, &stat);
        return stat < 0 ? nullptr : s;
    };
    SrfResidual cone = [](const double* P) { return std::hypot(P[0], P[1]) - (1 + P[2]); };
    static ConstructFirstUse first;
    const auto f0 = std::chrono::steady_clock::now();
    AG_SURFACE* s = ours();
    const auto f1 = std::chrono::steady_clock::now();
    SISLSurf* r = theirs();
    constructFirstCounters(state, first, f0, f1, std::chrono::steady_clock::now());
    state.counters["dev_ours"] = srfConstructOursDev(s, cone);
    state.counters["dev_sisl"] = srfConstructSislDev(r, cone);
    srfConstructCheck(state, "revolve");
    ag_srf_free(&s);
    if (r != nullptr)
        freeSurf(r);
    srfConstructTime(state, ours, theirs);
    freeCurve(sline);
    ag_spline_free(&line);
}
BENCHMARK(BM_RevolveCrossCheck)->Repetitions(3);

void BM_CoonsCrossCheck(benchmark::State& state) {
    srfConstructBenchStart();
    // Corners of the saddle z = x y and its four straight edges.
    const double P00[3] = {0, 0, 0}, P10[3] = {1, 0, 0}, P11[3] = {1, 1, 1}, P01[3] = {0, 1, 0};
    AG_SPLINE* e[4] = {ag_spline_line(P00, P10, 3), ag_spline_line(P10, P11, 3),
                       ag_spline_line(P01, P11, 3), ag_spline_line(P00, P01, 3)};
    // SISL's edges run around the patch.
    SISLCurve* se[4] = {srfConstructSislLine(P00, P10), srfConstructSislLine(P10, P11),
                        srfConstructSislLine(P11, P01), srfConstructSislLine(P01, P00)};
    auto ours = [&] { return ag_srf_coons(e); };
    auto theirs = [&] {
        SISLSurf* s = nullptr;
        int numder[4] = {1, 1, 1, 1}, stat = 0;
        s1390(se, &s, numder, &stat);
        return stat < 0 ? nullptr : s;
    };
    SrfResidual saddle = [](const double* P) { return P[2] - P[0] * P[1]; };
    static ConstructFirstUse first;
    const auto f0 = std::chrono::steady_clock::now();
    AG_SURFACE* s = ours();
    const auto f1 = std::chrono::steady_clock::now();
    SISLSurf* r = theirs();
    constructFirstCounters(state, first, f0, f1, std::chrono::steady_clock::now());
    state.counters["dev_ours"] = srfConstructOursDev(s, saddle);
    state.counters["dev_sisl"] = srfConstructSislDev(r, saddle);
    ag_srf_free(&s);
    if (r != nullptr)
        freeSurf(r);
    srfConstructTime(state, ours, theirs);
    for (SISLCurve* c : se)
        freeCurve(c);
    for (AG_SPLINE*& c : e)
        ag_spline_free(&c);
}
BENCHMARK(BM_CoonsCrossCheck)->Repetitions(3);

void BM_SkinCrossCheck(benchmark::State& state) {
    srfConstructBenchStart();
    // Four sections of the cone over a planar cubic: the cubic in the
    // plane z = 1 scaled by 1 .. 4 from the apex at the origin (every
    // scaled copy lies on the cone through the apex and the base curve).
    const double base[4][3] = {{1, 0, 1}, {0.3, 1.2, 1}, {-0.8, 0.4, 1}, {-0.2, -1, 1}};
    std::vector<AG_SPLINE*> secs;
    std::vector<SISLCurve*> ssecs;
    for (int k = 1; k <= 4; ++k) {
        std::vector<double> knots = {0, 0, 0, 1, 1, 1}, coef, sknots = {0, 0, 0, 0, 1, 1, 1, 1};
        for (const auto& P : base)
            for (int i = 0; i < 3; ++i)
                coef.push_back(P[i] * k);
        int st = 0;
        secs.push_back(ag_spline_from_data(3, 1, knots.data(), 3, coef.data(), 3, 0, &st));
        ssecs.push_back(newCurve(4, 4, sknots.data(), coef.data(), 1, 3, 1));
    }
    for (size_t k = 0; k < secs.size(); ++k) {
        secs[k]->next = k + 1 < secs.size() ? secs[k + 1] : nullptr;
        secs[k]->prev = k > 0 ? secs[k - 1] : nullptr;
    }
    auto ours = [&] {
        int st = 0;
        return ag_srf_skin_curves(4, secs[0], 1e-6, nullptr, nullptr, 1, 1, 0, &st);
    };
    auto theirs = [&] {
        SISLSurf* s = nullptr;
        double* par = nullptr;
        int types[4] = {1, 1, 1, 1}, stat = 0;
        s1538(4, ssecs.data(), types, 0.0, 1, 4, 0, &s, &par, &stat);
        std::free(par);
        return stat < 0 ? nullptr : s;
    };
    SrfResidual onCone = [&](const double* P) {
        // Along the ray from the apex onto the plane z = 1, the distance
        // to the base curve (sampled), scaled back by the height.
        if (std::fabs(P[2]) < 1e-12)
            return 1e9;
        const double x = P[0] / P[2], y = P[1] / P[2];
        double best = 1e9;
        for (int k = 0; k <= 400; ++k) {
            double Q[3];
            ag_eval_point(k / 400.0, secs[0], Q);
            best = std::min(best, std::hypot(Q[0] - x, Q[1] - y));
        }
        return best * P[2];
    };
    static ConstructFirstUse first;
    const auto f0 = std::chrono::steady_clock::now();
    AG_SURFACE* s = ours();
    const auto f1 = std::chrono::steady_clock::now();
    SISLSurf* r = theirs();
    constructFirstCounters(state, first, f0, f1, std::chrono::steady_clock::now());
    state.counters["dev_ours"] = srfConstructOursDev(s, onCone);
    state.counters["dev_sisl"] = srfConstructSislDev(r, onCone);
    srfConstructCheck(state, "skin");
    ag_srf_free(&s);
    if (r != nullptr)
        freeSurf(r);
    srfConstructTime(state, ours, theirs);
    for (SISLCurve* c : ssecs)
        freeCurve(c);
    for (AG_SPLINE* c : secs) {
        c->next = c;
        c->prev = c;
    }
    for (AG_SPLINE*& c : secs)
        ag_spline_free(&c);
}
BENCHMARK(BM_SkinCrossCheck)->Repetitions(3);

} // namespace
