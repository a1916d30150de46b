// Curve/surface intersection in closed form: every crossing of a 50-span
// 3-D cubic with a plane, a cylinder, a cone, a sphere and a torus (exact
// rational B-spline surfaces, analysed once before timing) by
// ag_xcs_compute, beside SISL on the same spline and the same surfaces
// given by their parameters: s1850 (curve/plane), s1372 (curve/cylinder:
// axis point, direction, radius), s1373 (curve/cone: apex, axis point, a
// point on the cone), s1371 (curve/sphere: centre, radius) and s1375
// (curve/torus: centre, axis, radii). Before timing the answers are
// compared once per surface: the same number of crossings and every SISL
// parameter within 1e-9 of one of ours (a disagreement is printed and
// the benchmark stops). Counters: lib_x_s and sisl_x_s (crossings per
// second) and ratio (SISL time / library time; above 1 the library is
// faster). Measured (release, one processor, machine under load 25-30):
// plane 1.5, cylinder 0.9-1.5, cone 0.6-1.1, sphere 0.85-0.95, torus 1.0
// (before: 1.4, 0.55, 0.2, 0.05, 0.05). Most of the time went into the
// knot lines, which the reference does not intersect: every span against
// every iso circle or line of the surface's net (a degree 12 polynomial
// per circle span for a cubic) and four point/curve feet per pair. The
// span's distance polynomial now clears the pairs that stay apart, and
// the root finder skips what its Bernstein bound clears. What is left on
// the sphere (profile: knot lines 25% of the whole run, SISL 43%, ours
// 52%) is that pass over the pairs that do come near. Then 45% of our
// instructions on the sphere went into checking the surface's cached
// description against its net (a hash of every control point and knot)
// for every span and point; it is checked once per intersection now:
// plane 1.8, cylinder 1.7, cone 1.2, sphere 0.97, torus 1.1 (two runs on
// one processor, load 12-20; the same build before: 1.5-1.6, 1.0-1.1,
// 0.7-0.8, 0.46-0.54, 0.60-0.63). The knot-line pass is now 52% of our
// instructions on the sphere (its iso circles against every span that
// comes near them, which the reference does not intersect): the step that
// holds the sphere back.
// Then the span's distance polynomials (its rows, squares, products and
// Wronskians against each iso circle) kept their coefficients in their own
// records instead of a block each (a cubic's stay within 32), and
// polynomial products summed each coefficient in a register in the order
// the row-by-row product adds it: the same bits. Instructions per
// intersection on the sphere 2.91 million -> 2.64 million (s1371 3.29
// million); two runs on one processor (core 14, load 8-17), the main
// branch's build beside this one: sphere 0.93-0.94 -> 1.00-1.02, torus
// 1.06 -> 1.17. What is left on the sphere is the method's: the knot-line
// pass is still half of our instructions, and the roots of the distance
// and foot polynomials (the splitting root finder's Brent brackets, whose
// divisions wait on each other) a fifth.

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Projection/agXcsCompute.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"

#include "bench/geometry/BenchInterleaved.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sisl.h>
#include <vector>

namespace {

constexpr int kXcsSpans = 50;

struct XcsCase {
    AG_SPLINE* bs = nullptr;
    AG_CURVE* crv = nullptr;
    SISLCurve* sisl = nullptr;
    AG_SURFACE* srf[5] = {};
};

// A full turn of the profile (rho, z) about the z axis, rational.
AG_SURFACE* xbRevolve(int stype, int mv, int nv, const std::vector<double>& V,
                      const std::vector<double>& rho, const std::vector<double>& z,
                      const std::vector<double>& w) {
    const double h = std::sqrt(0.5);
    const std::vector<double> U = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    std::vector<double> P, W;
    for (size_t j = 0; j < rho.size(); ++j)
        for (int k = 0; k <= 8; ++k) {
            const double a = k * M_PI / 4, s = k % 2 == 1 ? 1 / h : 1.0;
            P.insert(P.end(), {rho[j] * s * std::cos(a), rho[j] * s * std::sin(a), z[j]});
            W.push_back((k % 2 == 1 ? h : 1.0) * w[j]);
        }
    AG_SURFACE* s = ag_srf_from_full_knots(3, stype, 2, mv, 7, nv, 1, 1, P.data(), W.data(), 0, 0,
                                           U.data(), V.data());
    if (s != nullptr)
        ag_srf_set_poles(s);
    return s;
}

std::vector<double> xbArcKnots(int quarters) {
    std::vector<double> k;
    for (int q = 0; q <= quarters; ++q)
        k.insert(k.end(), {double(q), double(q)});
    return k;
}

void xbArcProfile(double c, double r, double a0, int quarters, std::vector<double>& rho,
                  std::vector<double>& z, std::vector<double>& w) {
    const double h = std::sqrt(0.5);
    for (int k = 0; k <= 2 * quarters; ++k) {
        const double a = a0 + k * M_PI / 4, s = k % 2 == 1 ? 1 / h : 1.0;
        rho.push_back(c + r * s * std::cos(a));
        z.push_back(r * s * std::sin(a));
        w.push_back(k % 2 == 1 ? h : 1.0);
    }
}

XcsCase xbMakeCase() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
    XcsCase c;
    std::mt19937 rng(132);
    std::uniform_real_distribution<double> U(-2.8, 2.8);
    const int m = 3, n = kXcsSpans;
    std::vector<double> inner, pts;
    for (int i = 0; i < m; ++i)
        inner.push_back(0);
    for (int i = 1; i < n; ++i)
        inner.push_back(i);
    for (int i = 0; i < m; ++i)
        inner.push_back(n);
    for (int i = 0; i < n + m; ++i)
        pts.insert(pts.end(), {U(rng), U(rng), U(rng)});
    int status = 0;
    c.bs = ag_spline_from_data(m, n, inner.data(), 3, pts.data(), 3, 0, &status);
    c.crv = ag_curve_from_spline(c.bs);
    std::vector<double> knots;
    knots.push_back(0);
    knots.insert(knots.end(), inner.begin(), inner.end());
    knots.push_back(n);
    c.sisl = newCurve(n + m, m + 1, knots.data(), pts.data(), 1, 3, 1);
    // Plane z = 0.3 over [-5, 5]^2.
    {
        const double P[] = {-5, -5, 0.3, 5, -5, 0.3, -5, 5, 0.3, 5, 5, 0.3};
        const double K[] = {0, 1};
        c.srf[0] = ag_srf_from_full_knots(3, 1, 1, 1, 1, 1, 0, 0, P, nullptr, 0, 0, K, K);
    }
    c.srf[1] = xbRevolve(2, 1, 1, {0, 1}, {1.5, 1.5}, {-4, 4}, {1, 1});
    c.srf[2] = xbRevolve(3, 1, 1, {0, 1}, {0.5, 2.5}, {-4, 4}, {1, 1});
    {
        std::vector<double> rho, z, w;
        xbArcProfile(0, 2, -M_PI / 2, 2, rho, z, w);
        c.srf[3] = xbRevolve(4, 2, 3, xbArcKnots(2), rho, z, w);
    }
    {
        std::vector<double> rho, z, w;
        xbArcProfile(2, 0.7, 0, 4, rho, z, w);
        c.srf[4] = xbRevolve(5, 2, 7, xbArcKnots(4), rho, z, w);
    }
    return c;
}

void xbOurs(XcsCase& c, int k, std::vector<double>& out) {
    AG_XCS_HEADER h{AG_XCS_HEADER_ID, 1e-9, c.crv, c.srf[k], nullptr};
    int status = 0;
    ag_xcs_compute(&h, &status);
    if (h.xcsd0 != nullptr) {
        AG_XCS_POINT* p = h.xcsd0;
        do {
            // A crossing on a seam is reported from both of its sides.
            if (out.empty() || std::fabs(out.back() - p->t) > 1e-9)
                out.push_back(p->t);
            p = p->next;
        } while (p != h.xcsd0);
        ag_xcs_points_free(&h.xcsd0);
    }
}

void xbSisl(XcsCase& c, int k, std::vector<double>& out) {
    int jpt = 0, jcrv = 0, stat = 0;
    double* par = nullptr;
    SISLIntcurve** wcurve = nullptr;
    double O[3] = {0, 0, 0.3}, N[3] = {0, 0, 1}, A[3] = {0, 0, 0}, D[3] = {0, 0, 1};
    double apex[3] = {0, 0, -6}, onCone[3] = {1.5, 0, 0};
    switch (k) {
    case 0:
        s1850(c.sisl, O, N, 3, 1e-12, 1e-9, &jpt, &par, &jcrv, &wcurve, &stat);
        break;
    case 1:
        s1372(c.sisl, A, D, 1.5, 3, 1e-12, 1e-9, &jpt, &par, &jcrv, &wcurve, &stat);
        break;
    case 2:
        s1373(c.sisl, apex, A, onCone, 3, 1e-12, 1e-9, &jpt, &par, &jcrv, &wcurve, &stat);
        break;
    case 3:
        s1371(c.sisl, A, 2.0, 3, 1e-12, 1e-9, &jpt, &par, &jcrv, &wcurve, &stat);
        break;
    default:
        s1375(c.sisl, A, D, 2.0, 0.7, 3, 1e-12, 1e-9, &jpt, &par, &jcrv, &wcurve, &stat);
        break;
    }
    for (int i = 0; i < jpt; ++i)
        out.push_back(par[i]);
    std::free(par);
    if (wcurve != nullptr)
        freeIntcrvlist(wcurve, jcrv);
}

void BM_XcsAnalytic(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    static const char* const names[] = {"plane", "cylinder", "cone", "sphere", "torus"};
    state.SetLabel(names[k]);
    XcsCase c = xbMakeCase();
    std::vector<double> ours, sisl;
    xbOurs(c, k, ours);
    xbSisl(c, k, sisl);
    std::sort(sisl.begin(), sisl.end());
    bool ok = ours.size() == sisl.size() && ag_srf_analytic_type(c.srf[k]) != 0;
    for (double s : sisl) {
        bool found = false;
        for (double o : ours)
            found = found || std::fabs(o - s) <= 1e-9;
        ok = ok && found;
    }
    if (!ok) {
        std::fprintf(stderr, "%s: %zu crossings against SISL's %zu\n", names[k], ours.size(),
                     sisl.size());
        std::abort();
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    std::vector<double> buf;
    buf.reserve(256);
    for (auto _ : state) {
        auto t0 = Clock::now();
        buf.clear();
        xbOurs(c, k, buf);
        benchmark::DoNotOptimize(buf.data());
        auto t1 = Clock::now();
        buf.clear();
        xbSisl(c, k, buf);
        benchmark::DoNotOptimize(buf.data());
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    const double total = double(state.iterations()) * double(ours.size());
    state.counters["crossings"] = double(ours.size());
    state.counters["lib_x_s"] = total / libSec;
    state.counters["sisl_x_s"] = total / sislSec;
    state.counters["ratio"] = sislSec / libSec;
    GeometryBench::reportAgreed(state, 1e-9);
    freeCurve(c.sisl);
    for (AG_SURFACE*& s : c.srf) {
        void* ob = s;
        ag_free(&ob);
    }
    void* ob = c.crv;
    ag_free(&ob);
    c.bs = nullptr; // owned by the curve
}
BENCHMARK(BM_XcsAnalytic)->DenseRange(0, 4)->Repetitions(3);

} // namespace
