// The small solvers of the surface algorithms beside LAPACK (through
// LAPACKE) and Eigen, in one program:
//  - ag_solve_linear (row-equilibrated elimination) for n = 3, 6, 10
//    beside LAPACKE_dgesv on the same diagonally dominant systems;
//  - ag_solve_tridiag at n = 1000 beside LAPACKE_dgtsv;
//  - ag_solve_banded (2 below, 3 above) at n = 1000 beside LAPACKE_dgbsv;
//  - ag_poly_roots on [0, 1] for degrees 3 to 20 (roots spread over
//    [0, 1]) beside Eigen's PolynomialSolver with realRoots.
// Both sides solve a fresh copy of the same system in every round (each
// copies what its routine overwrites: LAPACK overwrites the matrix and the
// right side, ours the pivots and the right side), the library first, the
// reference right after it, over 64 systems per round. The counters
// lib_solves_s, ref_solves_s and ratio (reference time / library time,
// above 1: the library is faster) are printed. Solutions are checked once
// before timing; the run aborts when they disagree (roots: to 1e-9 up to
// degree 16; above, where the monomial form no longer separates
// neighbouring roots, every reported root within 0.8 / d of a true root:
// pairs at the rounding level are reported once or lost, so the library
// may report fewer roots there). The root finder splits at the roots of
// the derivative, recursively: with every root inside [0, 1] nothing can
// be cleared by its Bernstein bound and a degree 20 search solves up to
// 190 brackets by Brent's method (Brent's steps and their Horner values
// are three quarters of its profile), where Eigen takes the eigenvalues of
// one companion matrix; measured 0.28-0.40 at degree 20 (before 0.23),
// 0.47 at degree 12, 0.32 at degree 16. Since a piece that ends at a zero
// of the band is searched for the crossings its clear values show (high
// degrees lost simple roots beside stretches held within the rounding),
// only where a derivative level was not settled by clear changes of sign:
// 3.5-3.9 thousand solves a second at degree 20 beside 3.6-4.0 before the
// search (two alternating runs on one processor, load 12-20), ratio
// 0.39-0.51 as Eigen's own time moves. Still held back by the splitting.

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agPointLists.h"
#include "Components/Geometry/Surfaces/agSolvers.h"

#include <benchmark/benchmark.h>

#include <Eigen/Core>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <lapacke.h>
#include <random>
#include <unsupported/Eigen/Polynomials>
#include <vector>

namespace {

constexpr int kSolverSystems = 64;
using SolverClock = std::chrono::steady_clock;

void solverBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

[[noreturn]] void solverDisagree(const char* what, double a, double b) {
    std::fprintf(stderr, "%s: library %.17g, reference %.17g\n", what, a, b);
    std::abort();
}

void solverCheck(const char* what, double a, double b, double tol) {
    if (!(std::fabs(a - b) <= tol * std::max(1.0, std::fabs(b))))
        solverDisagree(what, a, b);
}

void solverCounters(benchmark::State& state, double libSec, double refSec) {
    const double solves = double(state.iterations()) * kSolverSystems;
    state.counters["lib_solves_s"] = solves / libSec;
    state.counters["ref_solves_s"] = solves / refSec;
    state.counters["ratio"] = refSec / libSec;
}

// ---- dense ----

struct DenseSystem {
    int n;
    std::vector<double> M; // row major
    std::vector<double> b;
};

std::vector<DenseSystem> denseSystems(int n) {
    std::mt19937 rng(700 + n);
    std::uniform_real_distribution<double> c(-1, 1);
    std::vector<DenseSystem> out(kSolverSystems);
    for (auto& s : out) {
        s.n = n;
        s.M.resize(static_cast<size_t>(n * n));
        s.b.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                s.M[static_cast<size_t>(i * n + j)] = c(rng) + (i == j ? n : 0);
            s.b[static_cast<size_t>(i)] = c(rng);
        }
    }
    return out;
}

void libDense(const DenseSystem& s, std::vector<double>& work, std::vector<double*>& rows,
              std::vector<double>& b, std::vector<double>& x) {
    std::copy(s.M.begin(), s.M.end(), work.begin());
    std::copy(s.b.begin(), s.b.end(), b.begin());
    for (int i = 0; i < s.n; ++i)
        rows[static_cast<size_t>(i)] = work.data() + i * s.n;
    if (ag_solve_linear(rows.data(), b.data(), x.data(), s.n) != 1)
        solverDisagree("ag_solve_linear failed", 0, 1);
}

void refDense(const DenseSystem& s, std::vector<double>& work, std::vector<double>& b,
              std::vector<lapack_int>& ipiv) {
    std::copy(s.M.begin(), s.M.end(), work.begin());
    std::copy(s.b.begin(), s.b.end(), b.begin());
    if (LAPACKE_dgesv(LAPACK_ROW_MAJOR, s.n, 1, work.data(), s.n, ipiv.data(), b.data(), 1) != 0)
        solverDisagree("dgesv failed", 0, 1);
}

void BM_SolveDense(benchmark::State& state) {
    solverBenchStart();
    const int n = static_cast<int>(state.range(0));
    const auto systems = denseSystems(n);
    std::vector<double> work(static_cast<size_t>(n * n)), b(static_cast<size_t>(n)),
        x(static_cast<size_t>(n)), rb(static_cast<size_t>(n));
    std::vector<double*> rows(static_cast<size_t>(n));
    std::vector<lapack_int> ipiv(static_cast<size_t>(n));
    for (const auto& s : systems) {
        libDense(s, work, rows, b, x);
        refDense(s, work, rb, ipiv);
        for (int i = 0; i < n; ++i)
            solverCheck("dense solution", x[static_cast<size_t>(i)], rb[static_cast<size_t>(i)],
                        1e-12);
    }
    double libSec = 0, refSec = 0;
    for (auto _ : state) {
        auto t0 = SolverClock::now();
        for (const auto& s : systems) {
            libDense(s, work, rows, b, x);
            benchmark::DoNotOptimize(x.data());
        }
        auto t1 = SolverClock::now();
        for (const auto& s : systems) {
            refDense(s, work, rb, ipiv);
            benchmark::DoNotOptimize(rb.data());
        }
        auto t2 = SolverClock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
    }
    solverCounters(state, libSec, refSec);
}
BENCHMARK(BM_SolveDense)->ArgName("n")->Arg(3)->Arg(6)->Arg(10)->Repetitions(3);

// ---- tridiagonal and banded, n = 1000, one right side ----

constexpr int kBandN = 1000;

struct BandSystem {
    std::vector<double> sub, diag, sup, rhs;
    std::vector<std::vector<double>> diags; // banded: 2 below, 3 above
};

BandSystem bandSystem(int seed) {
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::uniform_real_distribution<double> c(-1, 1);
    BandSystem s;
    s.sub.resize(kBandN);
    s.diag.resize(kBandN);
    s.sup.resize(kBandN);
    s.rhs.resize(kBandN);
    s.diags.assign(6, std::vector<double>(kBandN, 0.0));
    for (int i = 0; i < kBandN; ++i) {
        s.sub[static_cast<size_t>(i)] = i > 0 ? c(rng) : 0.0;
        s.sup[static_cast<size_t>(i)] = i + 1 < kBandN ? c(rng) : 0.0;
        s.diag[static_cast<size_t>(i)] = 4 + c(rng);
        s.rhs[static_cast<size_t>(i)] = c(rng);
        for (int k = -2; k <= 3; ++k)
            if (i + k >= 0 && i + k < kBandN)
                s.diags[static_cast<size_t>(2 + k)][static_cast<size_t>(i)] =
                    k == 0 ? 7 + c(rng) : c(rng);
    }
    return s;
}

struct TridiagWork {
    std::vector<double> diag;
    AG_CPOINT* chain = nullptr;
    std::vector<double> dl, d, du, b;
    TridiagWork() : diag(kBandN), dl(kBandN - 1), d(kBandN), du(kBandN - 1), b(kBandN) {
        for (int i = 0; i < kBandN; ++i)
            chain = ag_cpoint_new(chain, nullptr, 1);
    }
    ~TridiagWork() { ag_pt_node_list_free(&chain, 1); }
    TridiagWork(const TridiagWork&) = delete;
    TridiagWork& operator=(const TridiagWork&) = delete;
};

void libTridiag(const BandSystem& s, TridiagWork& w) {
    std::copy(s.diag.begin(), s.diag.end(), w.diag.begin());
    AG_CPOINT* nd = w.chain;
    for (int i = 0; i < kBandN; ++i, nd = nd->next)
        nd->P[0] = s.rhs[static_cast<size_t>(i)];
    int status = 0;
    ag_solve_tridiag(kBandN, s.sub.data(), w.diag.data(), s.sup.data(), w.chain, 1, &status);
    if (status != 0)
        solverDisagree("ag_solve_tridiag failed", status, 0);
}

void refTridiag(const BandSystem& s, TridiagWork& w) {
    std::copy(s.sub.begin() + 1, s.sub.end(), w.dl.begin());
    std::copy(s.diag.begin(), s.diag.end(), w.d.begin());
    std::copy(s.sup.begin(), s.sup.end() - 1, w.du.begin());
    std::copy(s.rhs.begin(), s.rhs.end(), w.b.begin());
    if (LAPACKE_dgtsv(LAPACK_COL_MAJOR, kBandN, 1, w.dl.data(), w.d.data(), w.du.data(), w.b.data(),
                      kBandN) != 0)
        solverDisagree("dgtsv failed", 0, 1);
}

void BM_SolveTridiagonal(benchmark::State& state) {
    solverBenchStart();
    std::vector<BandSystem> systems;
    for (int k = 0; k < kSolverSystems; ++k)
        systems.push_back(bandSystem(900 + k));
    TridiagWork w;
    for (const auto& s : systems) {
        libTridiag(s, w);
        refTridiag(s, w);
        AG_CPOINT* nd = w.chain;
        for (int i = 0; i < kBandN; ++i, nd = nd->next)
            solverCheck("tridiagonal solution", nd->P[0], w.b[static_cast<size_t>(i)], 1e-12);
    }
    double libSec = 0, refSec = 0;
    for (auto _ : state) {
        auto t0 = SolverClock::now();
        for (const auto& s : systems) {
            libTridiag(s, w);
            benchmark::DoNotOptimize(w.chain);
        }
        auto t1 = SolverClock::now();
        for (const auto& s : systems) {
            refTridiag(s, w);
            benchmark::DoNotOptimize(w.b.data());
        }
        auto t2 = SolverClock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
    }
    solverCounters(state, libSec, refSec);
}
BENCHMARK(BM_SolveTridiagonal)->Repetitions(3);

constexpr int kBandBelow = 2, kBandAbove = 3, kBandRows = 2 * kBandBelow + kBandAbove + 1;

struct BandedWork {
    std::vector<std::vector<double>> diags;
    std::vector<double*> dp, rp;
    std::vector<double> x, AB, b;
    std::vector<lapack_int> ipiv;
    BandedWork()
        : diags(6, std::vector<double>(kBandN)), x(kBandN), AB(kBandRows * kBandN), b(kBandN),
          ipiv(kBandN) {
        for (auto& d : diags)
            dp.push_back(d.data());
        for (int i = 0; i < kBandN; ++i)
            rp.push_back(&x[static_cast<size_t>(i)]);
    }
};

void libBanded(const BandSystem& s, BandedWork& w) {
    for (size_t k = 0; k < 6; ++k)
        std::copy(s.diags[k].begin(), s.diags[k].end(), w.diags[k].begin());
    std::copy(s.rhs.begin(), s.rhs.end(), w.x.begin());
    int flag = 1;
    ag_solve_banded(kBandN, w.dp.data(), kBandBelow, kBandAbove, w.rp.data(), 1, &flag);
    if (flag != 0)
        solverDisagree("ag_solve_banded failed", flag, 0);
}

void refBanded(const BandSystem& s, BandedWork& w) {
    // LAPACK band storage, column major: AB(kl + ku + r - col, col).
    for (int r = 0; r < kBandN; ++r)
        for (int k = -kBandBelow; k <= kBandAbove; ++k) {
            const int col = r + k;
            if (col >= 0 && col < kBandN)
                w.AB[static_cast<size_t>(col * kBandRows + (kBandBelow + kBandAbove + r - col))] =
                    s.diags[static_cast<size_t>(kBandBelow + k)][static_cast<size_t>(r)];
        }
    std::copy(s.rhs.begin(), s.rhs.end(), w.b.begin());
    if (LAPACKE_dgbsv(LAPACK_COL_MAJOR, kBandN, kBandBelow, kBandAbove, 1, w.AB.data(), kBandRows,
                      w.ipiv.data(), w.b.data(), kBandN) != 0)
        solverDisagree("dgbsv failed", 0, 1);
}

void BM_SolveBanded(benchmark::State& state) {
    solverBenchStart();
    std::vector<BandSystem> systems;
    for (int k = 0; k < kSolverSystems; ++k)
        systems.push_back(bandSystem(1900 + k));
    BandedWork w;
    for (const auto& s : systems) {
        libBanded(s, w);
        refBanded(s, w);
        for (int i = 0; i < kBandN; ++i)
            solverCheck("banded solution", w.x[static_cast<size_t>(i)], w.b[static_cast<size_t>(i)],
                        1e-12);
    }
    double libSec = 0, refSec = 0;
    for (auto _ : state) {
        auto t0 = SolverClock::now();
        for (const auto& s : systems) {
            libBanded(s, w);
            benchmark::DoNotOptimize(w.x.data());
        }
        auto t1 = SolverClock::now();
        for (const auto& s : systems) {
            refBanded(s, w);
            benchmark::DoNotOptimize(w.b.data());
        }
        auto t2 = SolverClock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
    }
    solverCounters(state, libSec, refSec);
}
BENCHMARK(BM_SolveBanded)->Repetitions(3);

// ---- polynomial roots ----

struct RootCase {
    std::vector<double> roots; // true, ascending
    std::vector<double> c;     // monomial coefficients, constant first
};

std::vector<RootCase> rootCases(int d) {
    std::mt19937 rng(static_cast<unsigned>(300 + d));
    std::uniform_real_distribution<double> pos(0.0, 1.0);
    std::vector<RootCase> out(kSolverSystems);
    for (auto& rc : out) {
        for (int i = 0; i < d; ++i)
            rc.roots.push_back((i + 0.2 + 0.6 * pos(rng)) / d);
        rc.c = {1.0};
        for (double r : rc.roots) {
            std::vector<double> n(rc.c.size() + 1, 0.0);
            for (size_t i = 0; i < rc.c.size(); ++i) {
                n[i] -= r * rc.c[i];
                n[i + 1] += rc.c[i];
            }
            rc.c = n;
        }
    }
    return out;
}

void BM_PolynomialRoots(benchmark::State& state) {
    solverBenchStart();
    const int d = static_cast<int>(state.range(0));
    const auto cases = rootCases(d);
    std::vector<double> ours(static_cast<size_t>(d + 1)), theirs;
    Eigen::PolynomialSolver<double, Eigen::Dynamic> solver;
    Eigen::VectorXd coeffs(d + 1);
    auto refRoots = [&](const RootCase& rc) {
        for (int i = 0; i <= d; ++i)
            coeffs[i] = rc.c[static_cast<size_t>(i)];
        solver.compute(coeffs);
        theirs.clear();
        solver.realRoots(theirs, 1e-6);
    };
    for (const auto& rc : cases) {
        const int count = ag_poly_roots(rc.c.data(), d, 0.0, 1, 1.0, 1, ours.data());
        refRoots(rc);
        if (d <= 16) {
            std::sort(theirs.begin(), theirs.end());
            if (count != static_cast<int>(theirs.size()))
                solverDisagree("root count", count, static_cast<double>(theirs.size()));
            for (int i = 0; i < count; ++i) {
                const double mine =
                    std::fabs(ours[static_cast<size_t>(i)] - rc.roots[static_cast<size_t>(i)]);
                const double ref =
                    std::fabs(theirs[static_cast<size_t>(i)] - rc.roots[static_cast<size_t>(i)]);
                solverCheck("root", ours[static_cast<size_t>(i)], theirs[static_cast<size_t>(i)],
                            mine + ref + 1e-9);
            }
        } else {
            for (int i = 0; i < count; ++i) {
                double best = 1.0;
                for (double r : rc.roots)
                    best = std::min(best, std::fabs(r - ours[static_cast<size_t>(i)]));
                if (best > 0.8 / d)
                    solverDisagree("root far from every true root", ours[static_cast<size_t>(i)],
                                   best);
            }
        }
    }
    double libSec = 0, refSec = 0;
    for (auto _ : state) {
        auto t0 = SolverClock::now();
        for (const auto& rc : cases) {
            benchmark::DoNotOptimize(ag_poly_roots(rc.c.data(), d, 0.0, 1, 1.0, 1, ours.data()));
            benchmark::DoNotOptimize(ours.data());
        }
        auto t1 = SolverClock::now();
        for (const auto& rc : cases) {
            refRoots(rc);
            benchmark::DoNotOptimize(theirs.data());
        }
        auto t2 = SolverClock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
    }
    solverCounters(state, libSec, refSec);
}
BENCHMARK(BM_PolynomialRoots)->ArgName("degree")->DenseRange(3, 20, 1)->Repetitions(3);

} // namespace
