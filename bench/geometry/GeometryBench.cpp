// B-spline evaluation of the geometry kernel beside a plain de Boor over a
// flat knot array and beside SISL's s1221, on the same curves and
// parameters: a 64-span cubic in 3-D and a rational quadratic circle in 2-D,
// 4096 parameters sorted and shuffled, point with first and second
// derivatives. Two kernel entries: the generic ag_eval (span search through
// the class record) and ag_spline_eval on a span located beforehand.
// Counters: kernel_evals_s, deboor_evals_s, sisl_evals_s and the ratios
// ratio_vs_deboor and ratio_vs_sisl (reference time / kernel time, above 1:
// the kernel is faster). The results of all three are checked equal once.
//
// Beside SISL in interleaved rounds (each benchmark iteration runs ours over
// every parameter, then SISL over the same ones; counters lib_pairs_s,
// sisl_pairs_s and ratio = SISL time / ours, above 1 we are faster), on a
// cubic through 100 control points in 3-D:
// - BM_AgEvalPositionBesideS1221: ag_eval of the position at 4096 shuffled
//   parameters against s1221 (order 0), each side keeping its own span hint
//   from call to call.
// - BM_KnotInsertedCopyBesideS1017: a copy of the curve with one knot
//   inserted, then freed, at 256 shuffled interior parameters:
//   ag_spline_dup + ag_spline_insert_knot + ag_free against s1017 +
//   freeCurve. The new control points of both are checked equal once.
// Measured (release, 3 repetitions, medians, the old and new binaries in
// turns over four rounds, load 16-20 on 8 processors): copy with an
// inserted knot 1.02-1.06 (the binary before the node books 0.66-0.71 in
// the same rounds; at load 21-25, 0.96-1.03 beside the old binary's
// 0.64-0.67; 0.03 before the spline blocks); position
// 1.16-1.31 (the old binary 1.21-1.29 in the same rounds; runs swing with
// the load, both sides alike). Where the copy spends its time, about 0.55
// us beside SISL's 0.55 us: writing the copy's node array (a 32-byte
// record per knot, every pointer moved by the distance between the blocks,
// four nodes a step: about 0.1 us), copying the points and knot records (a
// plain memcpy, about 0.1 us, as on SISL's side), the insertion (span
// search, the small-box test, three new points: about 0.15 us) and
// the header and block bookkeeping. The copy and the free trust the source's
// and the copy's block books (the count of node pointer writes has not moved
// since the block last knew its list), so neither reads the node array to
// check it; the first copy of a source reads it once, the span search in a
// block first probes where the parameter falls on evenly spaced knots.
// BM_KnotInsertedCopyBesideS1017 copies one unchanged source again and
// again, so the books hold on every copy (a best case, not typical use);
// BM_KnotInsertedCopyChangedSourceBesideS1017 moves a control point of the
// source before every copy, writing a node field, the typical case; after a node write anywhere
// between two copies the next copy reads and checks the list (the 0.66-0.71 path) and marks it
// again. Near idle (load 4, one processor), three rounds: copy 1.096-1.099,
// position 1.587-1.591.

#include "bench/geometry/BenchCurves.h"
#include "bench/geometry/BenchInterleaved.h"

#include "Components/Geometry/Kernel/agKnotOps.h"

#include <sisl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using GeometryBench::Curve;

const Curve& curveOf(int which) {
    return which == 0 ? GeometryBench::cubic3d() : GeometryBench::rationalQuadratic2d();
}

void BM_AgEval(benchmark::State& state) {
    const Curve& c = curveOf(static_cast<int>(state.range(0)));
    const std::vector<double>& ts = GeometryBench::parameters(c, state.range(1) != 0);
    const int nd = 2;
    GeometryBench::checkAgreement(c, ts, nd);
    double P[3], D1[3], D2[3];
    double* out[3] = {P, D1, D2};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (double t : ts) {
            ag_eval(t, c.bs, 1, nd, out);
            benchmark::DoNotOptimize(P);
        }
    }
    const double sec =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    GeometryBench::reportBesideReferences(state, c, ts, nd, sec);
}
BENCHMARK(BM_AgEval)
    ->ArgNames({"curve", "sorted"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0});

void BM_AgSplineEvalLocated(benchmark::State& state) {
    const Curve& c = curveOf(static_cast<int>(state.range(0)));
    const std::vector<double>& ts = GeometryBench::parameters(c, state.range(1) != 0);
    const int nd = 2;
    double P[3], D1[3], D2[3];
    double* out[3] = {P, D1, D2};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (double t : ts) {
            ag_spline_locate_span_right(t, c.bs);
            ag_spline_eval(t, nd, c.bs, out);
            benchmark::DoNotOptimize(P);
        }
    }
    const double sec =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    GeometryBench::reportBesideReferences(state, c, ts, nd, sec);
}
BENCHMARK(BM_AgSplineEvalLocated)
    ->ArgNames({"curve", "sorted"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0});

void BM_AgEvalPositionBesideS1221(benchmark::State& state) {
    const Curve& c = GeometryBench::cubic100();
    const std::vector<double>& ts = GeometryBench::parameters(c, false);
    GeometryBench::checkAgreement(c, ts, 0);
    double P[3];
    double* out[1] = {P};
    int hint = 0;
    GeometryBench::timePairsInterleaved(
        state, ts,
        [&](double t) {
            ag_eval(t, c.bs, 1, 0, out);
            return P[0];
        },
        [&](double t) {
            int status = 0;
            s1221(c.sisl, 0, t, &hint, P, &status);
            return P[0];
        });
}
BENCHMARK(BM_AgEvalPositionBesideS1221);

// The copy's control points against SISL's, once; aborts when they differ.
void checkInsertedKnotCopies(const Curve& c, const std::vector<double>& ts) {
    for (double t : ts) {
        AG_SPLINE* copy = ag_spline_dup(c.bs);
        SISLCurve* ref = nullptr;
        int status = 0;
        s1017(c.sisl, &ref, t, &status);
        bool same = copy != nullptr && ref != nullptr &&
                    ag_spline_insert_knot(t, 1, copy, AG_TOL_T) == 1 && ref->in == c.sisl->in + 1;
        int i = 0;
        for (AG_CNODE* nd = same ? copy->node0 : nullptr; nd != nullptr && nd->Pw != nullptr;
             nd = nd->next, ++i)
            for (int k = 0; k < c.dim; ++k) {
                const double a = nd->Pw[k], b = ref->ecoef[i * c.dim + k];
                if (std::fabs(a - b) > 1e-12 * (1 + std::fabs(a)))
                    same = false;
            }
        if (!same || i != ref->in) {
            std::fprintf(stderr, "inserted-knot copies differ at t %g\n", t);
            std::abort();
        }
        ag_free(&copy);
        freeCurve(ref);
    }
}

void BM_KnotInsertedCopyBesideS1017(benchmark::State& state) {
    const Curve& c = GeometryBench::cubic100();
    const std::vector<double>& all = GeometryBench::parameters(c, false);
    const std::vector<double> ts(all.begin(), all.begin() + 256);
    checkInsertedKnotCopies(c, ts);
    GeometryBench::timePairsInterleaved(
        state, ts,
        [&](double t) {
            AG_SPLINE* copy = ag_spline_dup(c.bs);
            const int r = ag_spline_insert_knot(t, 1, copy, AG_TOL_T);
            ag_free(&copy);
            return r;
        },
        [&](double t) {
            SISLCurve* ref = nullptr;
            int status = 0;
            s1017(c.sisl, &ref, t, &status);
            freeCurve(ref);
            return status;
        });
    state.counters["compared"] = 1;
}
BENCHMARK(BM_KnotInsertedCopyBesideS1017);

// The source changed between every two copies, as a curve being edited is:
// one control point moved (on both sides alike, untimed) and, on ours, the
// point written through a node field, as every edit of the kernel writes
// node fields; so the copy cannot trust books noted at an earlier copy.
// Each copy is timed alone on both sides (the clock's own cost, about
// 20 ns, falls on both alike).
void moveControlPoint(const Curve& c, size_t index, double by) {
    AG_CNODE* nd = c.bs->node0;
    for (size_t i = 0; i < index && nd->next != nullptr; ++i)
        nd = nd->next;
    nd->Pw[0] += by;
    nd->Pw = nd->Pw;
    c.sisl->ecoef[index * size_t(c.dim)] += by;
}

void BM_KnotInsertedCopyChangedSourceBesideS1017(benchmark::State& state) {
    const Curve& c = GeometryBench::cubic100();
    const std::vector<double>& all = GeometryBench::parameters(c, false);
    const std::vector<double> ts(all.begin(), all.begin() + 256);
    const size_t points = size_t(c.sisl->in);
    // The first coordinate of every point, put back at the end for the
    // benchmarks that follow.
    std::vector<double> firstCoordinates;
    for (size_t i = 0; i < points; ++i)
        firstCoordinates.push_back(c.sisl->ecoef[i * size_t(c.dim)]);
    moveControlPoint(c, 7, 0.25);
    checkInsertedKnotCopies(c, ts);
    moveControlPoint(c, 7, -0.25);
    using Clock = std::chrono::steady_clock;
    double oursSec = 0, sislSec = 0;
    size_t edit = 0;
    for (auto _ : state) {
        for (double t : ts) {
            // Each point moves out on one round of the points and back on
            // the next.
            moveControlPoint(c, edit % points, ((edit / points) & 1) != 0 ? -0.25 : 0.25);
            ++edit;
            const auto t0 = Clock::now();
            AG_SPLINE* copy = ag_spline_dup(c.bs);
            benchmark::DoNotOptimize(ag_spline_insert_knot(t, 1, copy, AG_TOL_T));
            ag_free(&copy);
            const auto t1 = Clock::now();
            const auto t2 = Clock::now();
            SISLCurve* ref = nullptr;
            int status = 0;
            s1017(c.sisl, &ref, t, &status);
            freeCurve(ref);
            benchmark::DoNotOptimize(status);
            const auto t3 = Clock::now();
            oursSec += std::chrono::duration<double>(t1 - t0).count();
            sislSec += std::chrono::duration<double>(t3 - t2).count();
        }
    }
    for (size_t i = 0; i < points; ++i)
        moveControlPoint(c, i, firstCoordinates[i] - c.sisl->ecoef[i * size_t(c.dim)]);
    const double total = double(state.iterations()) * double(ts.size());
    state.counters["lib_pairs_s"] = total / oursSec;
    state.counters["sisl_pairs_s"] = total / sislSec;
    state.counters["ours_ms"] = 1e3 * oursSec / double(state.iterations());
    state.counters["reference_ms"] = 1e3 * sislSec / double(state.iterations());
    state.counters["ratio"] = sislSec / oursSec;
    state.counters["compared"] = 1;
}
BENCHMARK(BM_KnotInsertedCopyChangedSourceBesideS1017);

} // namespace

BENCHMARK_MAIN();
