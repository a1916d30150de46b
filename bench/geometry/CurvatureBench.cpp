// Principal curvatures with their principal and asymptotic directions
// (ag_srf_curvature) on the bicubic of 8 x 8 patches, polynomial and
// rational, at 4096 random (u, v), beside SISL's s2500 (Gaussian
// curvature) and s2502 (mean curvature) called one after the other on the
// same surface and pairs: both sides give the Gaussian and mean curvature
// of every point (ours as k1 k2 and (k1 + k2) / 2). Each timed round runs
// the library, then SISL over the same pairs.
// Counters: lib_curv_s, sisl_curv_s (points per second) and ratio_vs_sisl
// (SISL time / library time, above 1: the library is faster).
// Checked once before timing, aborting on a disagreement above 1e-9: the
// Gaussian and mean curvature of both bicubics at every tenth pair and of
// a plane, a sphere, a cylinder, a torus and the saddle z = x y on a grid,
// each given to both libraries as the same exact rational net.

#include "bench/geometry/BenchSurfaces.h"

#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Projection/agSrfCurvature.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"

#include <benchmark/benchmark.h>
#include <sisl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace GeometryBench;

void curvBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

// Gaussian and mean curvature through the library.
bool libCurvature(AG_SURFACE* srf, double u, double v, double& K, double& H) {
    double uv[2] = {u, v}, P[3], Su[3], Sv[3], n[3];
    AG_SRF_EVAL_REQ req;
    ag_srf_eval_req_init(srf, uv, P, Su, Sv, n, nullptr, nullptr, &req);
    double k[2], pdir[2][3], puv[2][2], adir[2][3], auv[2][2];
    int status = 0;
    ag_srf_curvature(&req, nullptr, k, pdir, puv, adir, auv, &status);
    K = k[0] * k[1];
    H = 0.5 * (k[0] + k[1]);
    return status == 0;
}

bool sislCurvature(SISLSurf* s, double u, double v, double& K, double& H, int& l1, int& l2) {
    double par[2] = {u, v};
    int stat1 = 0, stat2 = 0;
    s2500(s, 0, 1, 1, par, &l1, &l2, &K, &stat1);
    s2502(s, 0, 1, 1, par, &l1, &l2, &H, &stat2);
    return stat1 >= 0 && stat2 >= 0;
}

// A rational net given to both libraries: all knots of each direction
// (order-fold ends), the points plain with their weights.
struct CheckNet {
    int degU, degV;
    std::vector<double> U, V, P, W;
    int stype;
};

struct CheckProfile {
    int deg;
    std::vector<double> knots, rho, z, w;
};

CheckProfile checkLine(double r0, double z0, double r1, double z1) {
    return {1, {0, 0, 1, 1}, {r0, r1}, {z0, z1}, {1, 1}};
}

// Quarter arcs of the circle of radius r about (c, zc) from angle a0.
CheckProfile checkArcs(double c, double zc, double r, double a0, int quarters) {
    CheckProfile p{2, {0}, {}, {}, {}};
    const double h = std::sqrt(0.5);
    for (int k = 0; k <= quarters; ++k) {
        p.knots.push_back(k);
        p.knots.push_back(k);
    }
    p.knots.push_back(quarters);
    for (int k = 0; k <= 2 * quarters; ++k) {
        const double a = a0 + k * M_PI / 4, s = k % 2 == 1 ? 1 / h : 1.0;
        p.rho.push_back(c + r * s * std::cos(a));
        p.z.push_back(zc + r * s * std::sin(a));
        p.w.push_back(k % 2 == 1 ? h : 1.0);
    }
    return p;
}

// The profile (in v) turned about the z axis (in u).
CheckNet checkRevolve(const CheckProfile& p, int stype) {
    const CheckProfile c = checkArcs(0, 0, 1, 0, 4);
    CheckNet n{c.deg, p.deg, c.knots, p.knots, {}, {}, stype};
    for (size_t j = 0; j < p.rho.size(); ++j)
        for (size_t i = 0; i < c.rho.size(); ++i) {
            n.P.insert(n.P.end(), {c.rho[i] * p.rho[j], c.z[i] * p.rho[j], p.z[j]});
            n.W.push_back(c.w[i] * p.w[j]);
        }
    return n;
}

CheckNet checkBilinear(std::vector<double> corners, int stype) {
    return {1, 1, {-1, -1, 1, 1}, {-1, -1, 1, 1}, std::move(corners), {1, 1, 1, 1}, stype};
}

void checkNet(const CheckNet& n, const char* name) {
    const int cu = static_cast<int>(n.U.size()) - n.degU - 1;
    const int cv = static_cast<int>(n.V.size()) - n.degV - 1;
    const std::vector<double> iu(n.U.begin() + 1, n.U.end() - 1),
        iv(n.V.begin() + 1, n.V.end() - 1);
    AG_SURFACE* srf =
        ag_srf_from_full_knots(3, n.stype, n.degU, n.degV, cu - n.degU, cv - n.degV, 1, 1,
                               n.P.data(), n.W.data(), 0, 0, iu.data(), iv.data());
    if (srf == nullptr) {
        std::fprintf(stderr, "curvature check: %s not built\n", name);
        std::abort();
    }
    ag_srf_set_poles(srf);
    std::vector<double> coef;
    for (size_t i = 0; i < n.W.size(); ++i)
        coef.insert(coef.end(), {n.W[i] * n.P[3 * i], n.W[i] * n.P[3 * i + 1],
                                 n.W[i] * n.P[3 * i + 2], n.W[i]});
    SISLSurf* s = newSurf(cu, cv, n.degU + 1, n.degV + 1, const_cast<double*>(n.U.data()),
                          const_cast<double*>(n.V.data()), coef.data(), 2, 3, 1);
    int l1 = 0, l2 = 0;
    for (int a = 1; a < 10; ++a)
        for (int b = 1; b < 10; ++b) {
            const double u = n.U.front() + (n.U.back() - n.U.front()) * (a / 10.0 + 0.013);
            const double v = n.V.front() + (n.V.back() - n.V.front()) * (b / 10.0 + 0.007);
            double K0 = 0, H0 = 0, K1 = 0, H1 = 0;
            if (!libCurvature(srf, u, v, K0, H0) || !sislCurvature(s, u, v, K1, H1, l1, l2) ||
                std::fabs(K0 - K1) > 1e-9 * (1 + std::fabs(K1)) ||
                std::fabs(H0 - H1) > 1e-9 * (1 + std::fabs(H1))) {
                std::fprintf(stderr, "curvature of the %s disagrees at (%g, %g): %g %g / %g %g\n",
                             name, u, v, K0, H0, K1, H1);
                std::abort();
            }
        }
    freeSurf(s);
    ag_srf_free_direct(&srf);
}

void curvBenchCheck(const BenchSurface& s, const std::vector<double>& us,
                    const std::vector<double>& vs) {
    static const bool shapesChecked = [] {
        checkNet(checkBilinear({0, 0, 0, 2, 0, 1, 0, 3, 0, 2, 3, 1}, 1), "plane");
        checkNet(checkBilinear({-1, -1, 1, 1, -1, -1, -1, 1, -1, 1, 1, 1}, 0), "saddle");
        checkNet(checkRevolve(checkArcs(0, 0, 1.5, -M_PI / 2, 2), 4), "sphere");
        checkNet(checkRevolve(checkLine(1.5, -1, 1.5, 2), 2), "cylinder");
        checkNet(checkRevolve(checkArcs(3, 0, 0.75, 0, 4), 5), "torus");
        return true;
    }();
    (void)shapesChecked;
    int l1 = 0, l2 = 0;
    for (size_t i = 0; i < us.size(); i += 10) {
        double K0 = 0, H0 = 0, K1 = 0, H1 = 0;
        if (!libCurvature(s.srf, us[i], vs[i], K0, H0) ||
            !sislCurvature(s.sisl, us[i], vs[i], K1, H1, l1, l2) ||
            std::fabs(K0 - K1) > 1e-9 * (1 + std::fabs(K1)) ||
            std::fabs(H0 - H1) > 1e-9 * (1 + std::fabs(H1))) {
            std::fprintf(stderr, "bicubic curvature disagrees at (%g, %g): %g %g / %g %g\n", us[i],
                         vs[i], K0, H0, K1, H1);
            std::abort();
        }
    }
}

void BM_SurfaceCurvature(benchmark::State& state) {
    curvBenchStart();
    const bool rational = state.range(0) != 0;
    const BenchSurface& s = benchSurface(rational);
    std::vector<double> us, vs;
    benchParams(false, us, vs);
    curvBenchCheck(s, us, vs);
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < us.size(); ++i) {
            double K, H;
            libCurvature(s.srf, us[i], vs[i], K, H);
            benchmark::DoNotOptimize(K);
            benchmark::DoNotOptimize(H);
        }
        auto t1 = Clock::now();
        int l1 = 0, l2 = 0;
        for (size_t i = 0; i < us.size(); ++i) {
            double K, H;
            sislCurvature(s.sisl, us[i], vs[i], K, H, l1, l2);
            benchmark::DoNotOptimize(K);
            benchmark::DoNotOptimize(H);
        }
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    const double points = double(state.iterations()) * double(us.size());
    state.counters["lib_curv_s"] = points / libSec;
    state.counters["sisl_curv_s"] = points / sislSec;
    state.counters["ratio_vs_sisl"] = sislSec / libSec;
}
BENCHMARK(BM_SurfaceCurvature)->ArgNames({"rational"})->Arg(0)->Arg(1)->Repetitions(3);

} // namespace
