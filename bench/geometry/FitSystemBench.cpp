// The fitting system's sparse solver and curve fit beside Eigen and
// LAPACK (through LAPACKE), in one program:
//  - the bordered least-squares system of a cubic spline fit (data rows,
//    fairness and four hard point constraints) of 500, 2,000 and 8,000
//    unknowns, solved by ag_spmat_* (tree rows filled from the same
//    triplets, turned into lists, eliminated with scaled row pivoting)
//    beside Eigen's SparseLU (setFromTriplets, analyse, factorise, solve)
//    and, at 500, LAPACKE_dgesv on the dense copy;
//  - 1,000 points of a 3-D curve fitted into a 50-span cubic by
//    ag_spline_fit_ends beside LAPACKE_dgels on the dense observation
//    matrix that the reference builds each round from the same basis
//    values (B-spline span located by binary search).
// Each round builds and solves afresh on both sides, the library first,
// the reference right after it. Solutions are compared once before timing
// (1e-8 relative); the run aborts when they disagree. The counters
// lib_solves_s, ref_solves_s, ratio (Eigen / dense reference time over the
// library time, above 1: the library is faster) and, at 500, dense_ratio
// are printed.

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agFit.h"
#include "Components/Geometry/Surfaces/agSpMat.h"

#include "bench/geometry/BenchInterleaved.h"

#include <benchmark/benchmark.h>

#include <Eigen/Sparse>
#include <Eigen/SparseLU>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <lapacke.h>
#include <random>
#include <vector>

namespace {

using FitClock = std::chrono::steady_clock;

void fitBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

[[noreturn]] void fitDisagree(const char* what, double a, double b) {
    std::fprintf(stderr, "%s: library %.17g, reference %.17g\n", what, a, b);
    std::abort();
}

void fitCheck(const char* what, double a, double b, double scale) {
    if (!(std::fabs(a - b) <= 1e-8 * std::max(1.0, scale)))
        fitDisagree(what, a, b);
}

// A clamped uniform cubic of n spans over [0, n] with zero control points.
AG_SPLINE* fitBenchSpline(int n, int dim) {
    std::vector<double> knots;
    for (int i = 0; i < 2; ++i)
        knots.push_back(0);
    for (int i = 0; i <= n; ++i)
        knots.push_back(i);
    for (int i = 0; i < 2; ++i)
        knots.push_back(n);
    std::vector<double> pts(static_cast<size_t>((n + 3) * dim), 0.0);
    int st = 0;
    return ag_spline_from_data(3, n, knots.data(), dim, pts.data(), dim, 0, &st);
}

struct FitTriplets {
    int n = 0;
    std::vector<int> row, col;
    std::vector<double> val, rhs;
};

// The assembled and completed system of a cubic fit with `unknowns` rows.
FitTriplets fitBenchSystem(int unknowns) {
    const int hard = 4, ncp = unknowns - hard, spans = ncp - 3;
    AG_SPLINE* bs = fitBenchSpline(spans, 1);
    int st = 0;
    AG_FIT* fit = ag_fit_create_one(bs, 1, &st);
    ag_fit_sys_create(fit, &st);
    std::mt19937 rng(unknowns);
    std::uniform_real_distribution<double> v(-1, 1), t(0, spans);
    for (int i = 0; i < 3 * ncp; ++i) {
        const double p = v(rng), x = t(rng);
        ag_fit_point_lsq1(fit, &p, 0, &x, 1, &st);
    }
    ag_fit_fair(fit, 0, 0.01, 2, 0, &st);
    for (int i = 0; i < hard; ++i) {
        const double p = v(rng), x = spans * (i + 0.5) / hard;
        ag_fit_point_hard1(fit, &p, 0, &x, &st);
    }
    AG_FIT_SYS* sys = fit->sys;
    sys->mat->nrows = sys->nrows;
    ag_spmat_convert(sys->mat, 1);
    ag_spmat_mirror_lower(sys->mat);
    FitTriplets T;
    T.n = sys->nrows;
    for (int i = 0; i < T.n; ++i) {
        for (const AG_SPENTRY* e = sys->mat->rows[i]; e != nullptr; e = e->next) {
            T.row.push_back(i);
            T.col.push_back(e->col);
            T.val.push_back(e->value);
        }
        T.rhs.push_back(sys->rhs[i][0]);
    }
    ag_fit_free(&fit, nullptr);
    ag_free(&bs);
    return T;
}

struct FitOurs {
    AG_SPMAT* m = nullptr;
    std::vector<double> x;
    std::vector<double*> rows;
    ~FitOurs() { ag_spmat_free(m); }
};

void fitSolveOurs(const FitTriplets& T, FitOurs& w) {
    if (w.m == nullptr) {
        w.m = ag_spmat_create(T.n, 2);
        w.x.resize(static_cast<size_t>(T.n));
        w.rows.resize(static_cast<size_t>(T.n));
    }
    ag_spmat_clear(w.m);
    w.m->kind = 2;
    w.m->nrows = T.n;
    for (size_t k = 0; k < T.val.size(); ++k)
        *ag_spmat_ref(w.m, T.row[k], T.col[k]) = T.val[k];
    for (int i = 0; i < T.n; ++i) {
        w.x[static_cast<size_t>(i)] = T.rhs[static_cast<size_t>(i)];
        w.rows[static_cast<size_t>(i)] = &w.x[static_cast<size_t>(i)];
    }
    int st = 1;
    ag_spmat_solve(w.m, w.rows.data(), 1, &st);
    if (st != 0)
        fitDisagree("ag_spmat_solve failed", 0, 1);
    // The solver exchanges the right-hand side pointers with the rows.
    for (int i = 0; i < T.n; ++i)
        benchmark::DoNotOptimize(*w.rows[static_cast<size_t>(i)]);
}

Eigen::VectorXd fitSolveEigen(const FitTriplets& T) {
    std::vector<Eigen::Triplet<double>> trip;
    trip.reserve(T.val.size());
    for (size_t k = 0; k < T.val.size(); ++k)
        trip.emplace_back(T.row[k], T.col[k], T.val[k]);
    Eigen::SparseMatrix<double> A(T.n, T.n);
    A.setFromTriplets(trip.begin(), trip.end());
    Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
    lu.compute(A);
    if (lu.info() != Eigen::Success)
        fitDisagree("SparseLU failed", 0, 1);
    Eigen::Map<const Eigen::VectorXd> b(T.rhs.data(), T.n);
    return lu.solve(b);
}

void fitSolveDense(const FitTriplets& T, std::vector<double>& a, std::vector<double>& b,
                   std::vector<lapack_int>& piv) {
    std::fill(a.begin(), a.end(), 0.0);
    for (size_t k = 0; k < T.val.size(); ++k)
        a[static_cast<size_t>(T.row[k]) * static_cast<size_t>(T.n) +
          static_cast<size_t>(T.col[k])] = T.val[k];
    std::copy(T.rhs.begin(), T.rhs.end(), b.begin());
    if (LAPACKE_dgesv(LAPACK_ROW_MAJOR, T.n, 1, a.data(), T.n, piv.data(), b.data(), 1) != 0)
        fitDisagree("dgesv failed", 0, 1);
}

void BM_FitSystemSolve(benchmark::State& state) {
    fitBenchStart();
    const int unknowns = static_cast<int>(state.range(0));
    const FitTriplets T = fitBenchSystem(unknowns);
    const bool dense = unknowns <= 500;
    FitOurs ours;
    std::vector<double> a, b;
    std::vector<lapack_int> piv;
    if (dense) {
        a.resize(static_cast<size_t>(T.n) * static_cast<size_t>(T.n));
        b.resize(static_cast<size_t>(T.n));
        piv.resize(static_cast<size_t>(T.n));
    }
    fitSolveOurs(T, ours);
    const Eigen::VectorXd ref = fitSolveEigen(T);
    const double scale = ref.cwiseAbs().maxCoeff();
    for (int i = 0; i < T.n; ++i)
        fitCheck("sparse solution", *ours.rows[static_cast<size_t>(i)], ref(i), scale);
    if (dense) {
        fitSolveDense(T, a, b, piv);
        for (int i = 0; i < T.n; ++i)
            fitCheck("dense solution", *ours.rows[static_cast<size_t>(i)],
                     b[static_cast<size_t>(i)], scale);
    }
    double libSec = 0, refSec = 0, denseSec = 0;
    for (auto _ : state) {
        auto t0 = FitClock::now();
        fitSolveOurs(T, ours);
        auto t1 = FitClock::now();
        benchmark::DoNotOptimize(fitSolveEigen(T).data());
        auto t2 = FitClock::now();
        if (dense) {
            fitSolveDense(T, a, b, piv);
            benchmark::DoNotOptimize(b.data());
        }
        auto t3 = FitClock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
        denseSec += std::chrono::duration<double>(t3 - t2).count();
    }
    const double solves = double(state.iterations());
    state.counters["lib_solves_s"] = solves / libSec;
    state.counters["ref_solves_s"] = solves / refSec;
    state.counters["ratio"] = refSec / libSec;
    // The solutions agreed within 1e-8 of their largest.
    GeometryBench::reportAgreed(state, 1e-8);
    if (dense)
        state.counters["dense_ratio"] = denseSec / libSec;
}
BENCHMARK(BM_FitSystemSolve)
    ->ArgName("unknowns")
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

// ---- 1,000 points into a 50-span cubic ----

constexpr int kFitPoints = 1000, kFitSpans = 50, kFitCps = kFitSpans + 3, kFitDim = 3;

struct FitCurveData {
    std::vector<double> pts, params;
    std::vector<double*> rows;
    std::vector<double> knots; // full, clamped ends included
};

FitCurveData fitCurveData() {
    FitCurveData d;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> noise(-0.01, 0.01);
    for (int i = 0; i < kFitPoints; ++i) {
        const double t = kFitSpans * (i + 0.5) / kFitPoints;
        d.params.push_back(t);
        d.pts.push_back(std::cos(0.3 * t) + noise(rng));
        d.pts.push_back(std::sin(0.2 * t) + noise(rng));
        d.pts.push_back(0.05 * t + noise(rng));
    }
    for (int i = 0; i < kFitPoints; ++i)
        d.rows.push_back(&d.pts[static_cast<size_t>(i * kFitDim)]);
    for (int i = 0; i < 3; ++i)
        d.knots.push_back(0);
    for (int i = 0; i <= kFitSpans; ++i)
        d.knots.push_back(i);
    for (int i = 0; i < 3; ++i)
        d.knots.push_back(kFitSpans);
    return d;
}

// Dense least squares: the observation matrix from the basis, dgels.
void fitCurveDense(const FitCurveData& d, std::vector<double>& A, std::vector<double>& B) {
    std::fill(A.begin(), A.end(), 0.0);
    double N[4];
    for (int i = 0; i < kFitPoints; ++i) {
        const double t = d.params[static_cast<size_t>(i)];
        // Span s: knots[s + 3] <= t < knots[s + 4] in the full vector.
        int s = static_cast<int>(std::upper_bound(d.knots.begin() + 3, d.knots.end() - 3, t) -
                                 (d.knots.begin() + 3)) -
                1;
        s = std::clamp(s, 0, kFitSpans - 1);
        ag_basis_derivs(&d.knots[static_cast<size_t>(s + 3)], 3, t, N, 0);
        for (int j = 0; j < 4; ++j)
            A[static_cast<size_t>((s + j) * kFitPoints + i)] = N[j];
        for (int k = 0; k < kFitDim; ++k)
            B[static_cast<size_t>(k * kFitPoints + i)] =
                d.pts[static_cast<size_t>(i * kFitDim + k)];
    }
    if (LAPACKE_dgels(LAPACK_COL_MAJOR, 'N', kFitPoints, kFitCps, kFitDim, A.data(), kFitPoints,
                      B.data(), kFitPoints) != 0)
        fitDisagree("dgels failed", 0, 1);
}

void BM_FitCurvePoints(benchmark::State& state) {
    fitBenchStart();
    const FitCurveData d = fitCurveData();
    AG_SPLINE* bs = fitBenchSpline(kFitSpans, kFitDim);
    std::vector<double> A(static_cast<size_t>(kFitPoints * kFitCps)),
        B(static_cast<size_t>(kFitPoints * kFitDim));
    auto ours = [&] {
        if (ag_spline_fit_ends(bs, kFitPoints, d.rows.data(), d.params.data(), nullptr, nullptr,
                               nullptr, nullptr, 0, 0) != 0)
            fitDisagree("ag_spline_fit_ends failed", 0, 1);
    };
    ours();
    fitCurveDense(d, A, B);
    AG_CNODE* nd = bs->node0;
    for (int j = 0; j < kFitCps; ++j, nd = nd->next)
        for (int k = 0; k < kFitDim; ++k)
            fitCheck("curve control point", nd->Pw[k], B[static_cast<size_t>(k * kFitPoints + j)],
                     1);
    double libSec = 0, refSec = 0;
    for (auto _ : state) {
        auto t0 = FitClock::now();
        ours();
        benchmark::DoNotOptimize(bs->node0->Pw);
        auto t1 = FitClock::now();
        fitCurveDense(d, A, B);
        benchmark::DoNotOptimize(B.data());
        auto t2 = FitClock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
    }
    ag_free(&bs);
    const double fits = double(state.iterations());
    state.counters["lib_solves_s"] = fits / libSec;
    state.counters["ref_solves_s"] = fits / refSec;
    state.counters["ratio"] = refSec / libSec;
    // The solutions agreed within 1e-8 of their largest.
    GeometryBench::reportAgreed(state, 1e-8);
}
BENCHMARK(BM_FitCurvePoints)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace
