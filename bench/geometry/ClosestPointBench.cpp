// Closest points by the bispan tree and the patch descent, and on curves
// by knot-aware bracketing, beside SISL on the same inputs.
// Surfaces: the bicubic of 8 x 8 patches (polynomial and rational), 128
// points near it (0.05 to 0.3 off along the normal) or far from it (up to
// 6 units off). Global: ag_srf_closest_point_tree with a tree kept across
// the queries (reuse flag) beside SISL's s1954 (all closest points, the
// nearest picked by evaluating each with s1424). Local: the patch descent
// ag_srf_closest_point_descend over the whole domain from a start 5 % of
// the domain away from the foot of a point on the surface, beside SISL's
// s1958 (Newton from the same start); before timing each descent must
// land on the known foot and no farther than SISL's point (within 1e-6),
// and the largest distance apart is printed (sisl_spread).
// Curves: a cubic of 50 spans in 3-D and 128 points around it. Global:
// the curve search started from the nearest knot (51 evaluations) beside
// SISL's s1953 (all closest points) followed by s1774 from the nearest of
// them; local: ag_crv_closest_point from a start 0.3 of a span away from
// the foot beside s1774 from the same start.
// The found distances are compared once before timing: the run aborts
// when the library's point is farther than SISL's by more than 1e-6 (and
// prints the spread either way). Each timed round runs the library and
// SISL one after the other over the same points.
// Counters: lib_q_s, sisl_q_s (queries per second) and ratio_vs_sisl (SISL
// time / library time, above 1: the library is faster).
// Measured (release, shared 8-core machine under heavy load (load average
// about 22), 3 repetitions, medians): descent 1.78 and 1.71;
// curve global 5.3, curve local 0.54 (from the same starts SISL's Newton
// lands on a farther point for some queries, by up to 0.27). Found
// distances equal SISL's within 2e-14 wherever both reach the same point.
// Curves, one core (taskset -c 11), load 4-8, two runs: local 0.60 -> 1.08
// warm and 0.65 -> 1.0 in the first round (ratio_first: each side's first
// 128 queries in the process, timed whole), global 7.9-8.3 -> 9.1, once a
// descent reads its span's knots and points once for all its trials and
// the span search starts at the spline's current node (4,843 instructions
// a query, s1774 11,379). Left to the method: about 10 evaluations a query
// where s1774's Newton steps make 6 (37% of our instructions), and the
// bracket's divisions and square roots waiting on each other.
// The tree, one core (taskset -c 0), load 28-40, medians of two runs: near
// points 7.3-8.6 (polynomial) and 13.9-14.3 (rational), far points 4.3-4.7
// and 7.4-7.9 (before its leaves waited for the best of all: 6.2-6.5,
// 10.5-11.7, 3.4-3.5 and 6.0-6.1). Its leaves check their Bezier nets for
// a second, nearer minimum, once the best of all leaves is known and where
// a leaf's box comes under it; that check, mostly the Bernstein bound of
// its pieces, is about a third of the library's time (before the check
// the tree ran at 19.1 and 29.1 near, 9.3 and 14.2 far).

#include "bench/geometry/BenchSurfaces.h"

#include "Components/Geometry/IntersectionCurves/agBispanTree.h"
#include "Components/Geometry/IntersectionCurves/agCrvClosestPoint.h"
#include "Components/Geometry/IntersectionCurves/agSrfCpDescent.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include "bench/geometry/BenchInterleaved.h"

#include <benchmark/benchmark.h>
#include <sisl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace GeometryBench;

void cpBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

double cpDist2(const double* a, const double* b) {
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
           (a[2] - b[2]) * (a[2] - b[2]);
}

struct CpPoints {
    std::vector<double> P;
    std::vector<double> uv; ///< feet (near and local kinds)
};

// kind 0 near, 1 far, 2 on the surface.
CpPoints cpSurfacePoints(const BenchSurface& s, int kind) {
    std::mt19937 rng(31 + static_cast<unsigned>(kind));
    std::uniform_real_distribution<double> U(0, 1);
    CpPoints c;
    for (int i = 0; i < 128; ++i) {
        const double u = 0.2 + 7.6 * U(rng), v = 0.2 + 7.6 * U(rng);
        double X[3], Su[3], Sv[3];
        ag_srf_point_deriv(u, v, s.srf, X, Su, Sv);
        const double N[3] = {Su[1] * Sv[2] - Su[2] * Sv[1], Su[2] * Sv[0] - Su[0] * Sv[2],
                             Su[0] * Sv[1] - Su[1] * Sv[0]};
        const double l = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
        const double off = kind == 0 ? 0.05 + 0.25 * U(rng) : 0.0;
        for (int k = 0; k < 3; ++k)
            X[k] += off * N[k] / l;
        if (kind == 1) {
            X[0] = -2 + 12 * U(rng);
            X[1] = -2 + 12 * U(rng);
            X[2] = -6 + 12 * U(rng);
        }
        c.P.insert(c.P.end(), X, X + 3);
        c.uv.insert(c.uv.end(), {u, v});
    }
    return c;
}

double cpSislSurface(const BenchSurface& s, const double* P) {
    int jpt = 0, jcrv = 0, stat = 0;
    double* gpar = nullptr;
    SISLIntcurve** curves = nullptr;
    s1954(s.sisl, const_cast<double*>(P), 3, 1e-15, 1e-9, &jpt, &gpar, &jcrv, &curves, &stat);
    double best = -1;
    int h1 = 0, h2 = 0;
    for (int i = 0; i < jpt; ++i) {
        double X[3];
        s1424(s.sisl, 0, 0, &gpar[2 * i], &h1, &h2, X, &stat);
        const double d = cpDist2(X, P);
        if (best < 0 || d < best)
            best = d;
    }
    for (int i = 0; i < jcrv; ++i)
        freeIntcurve(curves[i]);
    std::free(curves);
    std::free(gpar);
    return best;
}

double cpLibSurface(const BenchSurface& s, const double* P, AG_BSP_NODE** tree) {
    double uv[2], d = 0;
    if (ag_srf_closest_point_tree(s.srf, P, &d, tree, 0, *tree != nullptr, uv) == 0)
        return -1;
    return d * d;
}

void cpCompare(const char* name, double lib2, double sisl2, size_t i, double* lo, double* hi) {
    const double dl = std::sqrt(lib2), ds = std::sqrt(sisl2);
    if (lib2 < 0 || dl - ds > 1e-6) {
        std::fprintf(stderr, "%s: point %zu farther than SISL's: %.12g > %.12g\n", name, i, dl, ds);
        std::abort();
    }
    *lo = std::min(*lo, dl - ds);
    *hi = std::max(*hi, dl - ds);
}

void cpReport(benchmark::State& state, double libSec, double sislSec, size_t n) {
    const double count = double(state.iterations()) * double(n);
    state.counters["lib_q_s"] = count / libSec;
    state.counters["sisl_q_s"] = count / sislSec;
    state.counters["ratio_vs_sisl"] = sislSec / libSec;
}

void BM_SurfaceClosestTree(benchmark::State& state) {
    cpBenchStart();
    const bool far = state.range(0) != 0, rational = state.range(1) != 0;
    const BenchSurface& s = benchSurface(rational);
    const CpPoints c = cpSurfacePoints(s, far ? 1 : 0);
    const size_t n = c.P.size() / 3;
    AG_BSP_NODE* tree = nullptr;
    static bool checked[2][2] = {};
    if (!checked[far][rational]) {
        double lo = 0, hi = 0;
        for (size_t i = 0; i < n; ++i)
            cpCompare("tree", cpLibSurface(s, &c.P[3 * i], &tree), cpSislSurface(s, &c.P[3 * i]), i,
                      &lo, &hi);
        std::fprintf(stderr, "tree %s %s: library - SISL distance in [%.3g, %.3g]\n",
                     far ? "far" : "near", rational ? "rational" : "polynomial", lo, hi);
        checked[far][rational] = true;
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(cpLibSurface(s, &c.P[3 * i], &tree));
        auto t1 = Clock::now();
        for (size_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(cpSislSurface(s, &c.P[3 * i]));
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    ag_bsp_tree_free(&tree);
    cpReport(state, libSec, sislSec, n);
    // No point farther than SISL's by more than 1e-6.
    GeometryBench::reportAgreed(state, 1e-6);
}
BENCHMARK(BM_SurfaceClosestTree)
    ->ArgNames({"far", "rational"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Repetitions(3);

void BM_SurfaceClosestDescend(benchmark::State& state) {
    cpBenchStart();
    const bool rational = state.range(0) != 0;
    const BenchSurface& s = benchSurface(rational);
    const CpPoints c = cpSurfacePoints(s, 2);
    const size_t n = c.P.size() / 3;
    std::vector<double> starts;
    for (size_t i = 0; i < n; ++i)
        starts.insert(starts.end(), {std::clamp(c.uv[2 * i] + (i % 2 == 0 ? 0.4 : -0.4), 0.0, 8.0),
                                     std::clamp(c.uv[2 * i + 1] + 0.4, 0.0, 8.0)});
    const double rect[4] = {0, 0, 8, 8};
    static bool checked[2] = {};
    static double spread[2] = {};
    if (!checked[rational]) {
        for (size_t i = 0; i < n; ++i) {
            double u = starts[2 * i], v = starts[2 * i + 1], d = -1;
            const int r = ag_srf_closest_point_descend(s.srf, rect, &c.P[3 * i], &u, &v, -1, &d);
            double g[2] = {starts[2 * i], starts[2 * i + 1]}, sd = -1;
            int stat = 0;
            s1958(s.sisl, const_cast<double*>(&c.P[3 * i]), 3, 1e-15, 1e-9, g, &sd, &stat);
            // The known foot, and no farther than SISL's point from the
            // same start.
            if (r != 1 || d > 1e-7 || std::fabs(u - c.uv[2 * i]) > 1e-6 || stat < 0 ||
                !(d <= sd + 1e-6)) {
                std::fprintf(stderr, "descent %zu: (%g, %g) result %d distance %g, SISL %g (%d)\n",
                             i, u, v, r, d, sd, stat);
                state.SkipWithError("outputs differ: a descent missed the foot or lies farther "
                                    "than SISL's point");
                return;
            }
            spread[rational] = std::max(spread[rational], std::fabs(d - sd));
        }
        checked[rational] = true;
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < n; ++i) {
            double u = starts[2 * i], v = starts[2 * i + 1], d = 0;
            benchmark::DoNotOptimize(
                ag_srf_closest_point_descend(s.srf, rect, &c.P[3 * i], &u, &v, -1, &d));
        }
        auto t1 = Clock::now();
        for (size_t i = 0; i < n; ++i) {
            double g[2] = {starts[2 * i], starts[2 * i + 1]}, d = 0;
            int stat = 0;
            s1958(s.sisl, const_cast<double*>(&c.P[3 * i]), 3, 1e-15, 1e-9, g, &d, &stat);
            benchmark::DoNotOptimize(d);
        }
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    cpReport(state, libSec, sislSec, n);
    // Each found distance within 1e-6 of SISL's (or nearer), checked
    // before timing; the spread is printed.
    GeometryBench::reportAgreed(state, 1e-6);
    state.counters["sisl_spread"] = spread[rational];
}
BENCHMARK(BM_SurfaceClosestDescend)->ArgNames({"rational"})->Arg(0)->Arg(1)->Repetitions(3);

// The 50-span cubic in both forms, and points around it with their feet.
struct CpCurve {
    AG_CURVE* curve = nullptr;
    SISLCurve* sisl = nullptr;
    std::vector<double> P, feet;
};

constexpr int kCpSpans = 50;

const CpCurve& cpCurve() {
    static const CpCurve c = [] {
        CpCurve r;
        std::mt19937 rng(50);
        std::uniform_real_distribution<double> U(-1.0, 1.0);
        const int m = 3, n = kCpSpans;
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
        AG_SPLINE* bs = ag_spline_from_data(m, n, inner.data(), 3, pts.data(), 3, 0, &status);
        r.curve = ag_curve_from_spline(bs);
        std::vector<double> knots;
        knots.push_back(0);
        knots.insert(knots.end(), inner.begin(), inner.end());
        knots.push_back(n);
        r.sisl = newCurve(n + m, m + 1, knots.data(), pts.data(), 1, 3, 1);
        for (int k = 0; k < 128; ++k) {
            const double t = 0.5 + (n - 1) * (k + 0.5) / 128.0;
            double X[3], D[3];
            ag_curve_deriv_at(t, r.curve, X, D);
            // Off the curve across its tangent.
            const double a[3] = {-D[1], D[0], 0.0};
            const double l = std::sqrt(a[0] * a[0] + a[1] * a[1]) + 1e-300;
            for (int i = 0; i < 3; ++i)
                r.P.push_back(X[i] + 0.1 * U(rng) * a[i] / l);
            r.feet.push_back(t);
        }
        return r;
    }();
    return c;
}

double cpSislCurveGlobal(const CpCurve& c, const double* P, double* tOut) {
    int jpt = 0, jcrv = 0, stat = 0;
    double* gpar = nullptr;
    SISLIntcurve** curves = nullptr;
    s1953(c.sisl, const_cast<double*>(P), 3, 1e-15, 1e-9, &jpt, &gpar, &jcrv, &curves, &stat);
    double best = -1, bt = 0;
    int left = 0;
    for (int i = 0; i < jpt; ++i) {
        double X[3];
        s1227(c.sisl, 0, gpar[i], &left, X, &stat);
        const double d = cpDist2(X, P);
        if (best < 0 || d < best) {
            best = d;
            bt = gpar[i];
        }
    }
    for (int i = 0; i < jcrv; ++i)
        freeIntcurve(curves[i]);
    std::free(curves);
    std::free(gpar);
    double t = bt;
    s1774(c.sisl, const_cast<double*>(P), 3, 1e-9, 0, kCpSpans, bt, &t, &stat);
    double X[3];
    s1227(c.sisl, 0, t, &left, X, &stat);
    *tOut = t;
    return cpDist2(X, P);
}

double cpLibCurveGlobal(const CpCurve& c, const double* P, double* tOut) {
    // The nearest knot starts the local search.
    double best = -1, t = 0;
    for (int k = 0; k <= kCpSpans; ++k) {
        double X[3];
        ag_curve_point_at(k, c.curve, X);
        const double d = cpDist2(X, P);
        if (best < 0 || d < best) {
            best = d;
            t = k;
        }
    }
    double dist = 0;
    if (ag_crv_closest_point(P, c.curve, &t, &dist) != 1)
        return -1;
    *tOut = t;
    return dist * dist;
}

void BM_CurveClosest(benchmark::State& state) {
    cpBenchStart();
    const bool global = state.range(0) != 0;
    const CpCurve& c = cpCurve();
    const size_t n = c.P.size() / 3;
    using Clock = std::chrono::steady_clock;
    static bool checked[2] = {};
    // The first round of each side in the process, each side's whole round
    // timed on its own; the answers are compared after both.
    static double firstLib[2] = {}, firstSisl[2] = {};
    if (!checked[global]) {
        std::vector<double> lib2(n), tLib(n), tSisl(n), sisl2(n);
        const auto t0 = Clock::now();
        for (size_t i = 0; i < n; ++i) {
            if (global) {
                lib2[i] = cpLibCurveGlobal(c, &c.P[3 * i], &tLib[i]);
            } else {
                double t = c.feet[i] + 0.3, dist = 0;
                const int r = ag_crv_closest_point(&c.P[3 * i], c.curve, &t, &dist);
                lib2[i] = r == 1 ? dist * dist : -1;
            }
        }
        const auto t1 = Clock::now();
        for (size_t i = 0; i < n; ++i) {
            if (global) {
                sisl2[i] = cpSislCurveGlobal(c, &c.P[3 * i], &tSisl[i]);
            } else {
                int stat = 0;
                s1774(c.sisl, const_cast<double*>(&c.P[3 * i]), 3, 1e-9, 0, kCpSpans,
                      c.feet[i] + 0.3, &tSisl[i], &stat);
            }
        }
        const auto t2 = Clock::now();
        firstLib[global] = std::chrono::duration<double>(t1 - t0).count();
        firstSisl[global] = std::chrono::duration<double>(t2 - t1).count();
        double lo = 0, hi = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!global) {
                double X[3];
                int left = 0, stat = 0;
                s1227(c.sisl, 0, tSisl[i], &left, X, &stat);
                sisl2[i] = cpDist2(X, &c.P[3 * i]);
            }
            cpCompare(global ? "curve" : "curve local", lib2[i], sisl2[i], i, &lo, &hi);
        }
        std::fprintf(stderr, "curve %s: library - SISL distance in [%.3g, %.3g]\n",
                     global ? "global" : "local", lo, hi);
        checked[global] = true;
    }
    double libSec = 0, sislSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < n; ++i) {
            double t = c.feet[i] + 0.3, dist = 0;
            if (global)
                benchmark::DoNotOptimize(cpLibCurveGlobal(c, &c.P[3 * i], &t));
            else
                benchmark::DoNotOptimize(ag_crv_closest_point(&c.P[3 * i], c.curve, &t, &dist));
        }
        auto t1 = Clock::now();
        for (size_t i = 0; i < n; ++i) {
            double t = 0;
            int stat = 0;
            if (global)
                benchmark::DoNotOptimize(cpSislCurveGlobal(c, &c.P[3 * i], &t));
            else
                s1774(c.sisl, const_cast<double*>(&c.P[3 * i]), 3, 1e-9, 0, kCpSpans,
                      c.feet[i] + 0.3, &t, &stat);
            benchmark::DoNotOptimize(t);
        }
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    cpReport(state, libSec, sislSec, n);
    GeometryBench::reportAgreed(state, 1e-6);
    state.counters["ratio_first"] = firstSisl[global] / firstLib[global];
}
BENCHMARK(BM_CurveClosest)->ArgNames({"global"})->Arg(0)->Arg(1)->Repetitions(3);

} // namespace
