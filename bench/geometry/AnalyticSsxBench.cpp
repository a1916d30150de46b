// Surface/surface intersection of analytic pairs in closed form
// (ag_ssx_analytic_special: the angle sweep of cylinder/cone, cone/sphere,
// cone/cone, plane/cone and plane/cylinder, the circles of cylinder/sphere
// and sphere/sphere), beside SISL on the same exact rational surfaces:
// s1859 (the intersection topology) followed by s1310 (marching each
// curve), both at the geometric tolerance 1e-6. Before timing, each side's
// curves are sampled once and the largest distance of a sample from either
// surface (through the closed forms) is printed; a side that finds no
// curve aborts the run. Counters: lib_pairs_s, sisl_pairs_s and ratio
// (SISL time / library time; above 1 the library is faster).
// Measured (release, 5 repetitions, shared machine at load 11 on 8 cores):
// ratio 16.3 (median; 15.5 to 17.3), about 900 pairs/s against SISL's 58.

#include "Components/Geometry/IntersectionCurves/agSsxAnalyticSpecial.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "bench/geometry/BenchInterleaved.h"
#include "bench/geometry/BenchSislSsx.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sisl.h>
#include <string>
#include <vector>

namespace {

using AsbPt = std::array<double, 3>;

// A shape in space for the closed-form distance: 1 plane (O, A normal),
// 2 cylinder (O on the axis, A axis, r), 3 cone (O apex, A axis away from
// the apex, r = tan of the half-angle), 4 sphere (O centre, r).
struct AsbShape {
    int type = 0;
    AsbPt O{}, A{};
    double r = 0;
};

double asbDot(const AsbPt& a, const AsbPt& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double asbDist(const AsbShape& s, const AsbPt& P) {
    const AsbPt v = {P[0] - s.O[0], P[1] - s.O[1], P[2] - s.O[2]};
    const double h = asbDot(v, s.A);
    const double rad = std::sqrt(std::fmax(0.0, asbDot(v, v) - h * h));
    switch (s.type) {
    case 1:
        return h;
    case 2:
        return rad - s.r;
    case 3:
        return (rad - h * s.r) / std::sqrt(1 + s.r * s.r);
    default:
        return std::sqrt(asbDot(v, v)) - s.r;
    }
}

// Frame taking z to the unit direction d, origin p.
struct AsbFrame {
    AsbPt e1{}, e2{}, d{}, p{};
    AsbPt at(double x, double y, double z) const {
        AsbPt o;
        for (size_t i = 0; i < 3; ++i)
            o[i] = p[i] + x * e1[i] + y * e2[i] + z * d[i];
        return o;
    }
};

AsbFrame asbFrame(AsbPt d, AsbPt p) {
    const double n = std::sqrt(asbDot(d, d));
    for (double& x : d)
        x /= n;
    AsbPt a = std::fabs(d[0]) < 0.9 ? AsbPt{1, 0, 0} : AsbPt{0, 1, 0};
    const double k = asbDot(a, d);
    AsbPt e1 = {a[0] - k * d[0], a[1] - k * d[1], a[2] - k * d[2]};
    const double l = std::sqrt(asbDot(e1, e1));
    for (double& x : e1)
        x /= l;
    const AsbPt e2 = {d[1] * e1[2] - d[2] * e1[1], d[2] * e1[0] - d[0] * e1[2],
                      d[0] * e1[1] - d[1] * e1[0]};
    return {e1, e2, d, p};
}

// One analytic surface as a library surface and a SISL surface.
struct AsbSurface {
    AG_SURFACE* srf = nullptr;
    SISLSurf* sisl = nullptr;
    AsbShape shape;
};

// A profile (degree m, all n + 2m - 1 knots, radius, height, weight)
// turned about the frame's z axis: the profile runs in u, the circle in v.
AsbSurface asbRevolve(int m, const std::vector<double>& knots, const std::vector<double>& rho,
                      const std::vector<double>& z, const std::vector<double>& w, int stype,
                      const AsbFrame& f, bool polar) {
    const double h = std::sqrt(2.0) / 2;
    const std::vector<double> cknots = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    std::vector<double> cx, cy, cw;
    for (int k = 0; k <= 8; ++k) {
        const double a = k * M_PI / 4, s = k % 2 == 1 ? 1 / h : 1.0;
        cx.push_back(s * std::cos(a));
        cy.push_back(s * std::sin(a));
        cw.push_back(k % 2 == 1 ? h : 1.0);
    }
    const int cu = static_cast<int>(rho.size()), cv = 9;
    std::vector<double> P, W, H;
    for (int j = 0; j < cv; ++j)
        for (int i = 0; i < cu; ++i) {
            const AsbPt X = f.at(cx[static_cast<size_t>(j)] * rho[static_cast<size_t>(i)],
                                 cy[static_cast<size_t>(j)] * rho[static_cast<size_t>(i)],
                                 z[static_cast<size_t>(i)]);
            const double wt = cw[static_cast<size_t>(j)] * w[static_cast<size_t>(i)];
            P.insert(P.end(), X.begin(), X.end());
            W.push_back(wt);
            H.insert(H.end(), {wt * X[0], wt * X[1], wt * X[2], wt});
        }
    const int nu = cu - m, nv = cv - 2;
    AsbSurface s;
    s.srf = ag_srf_from_full_knots(3, stype, m, 2, nu, nv, 1, 1, P.data(), W.data(), 0, 0,
                                   knots.data(), cknots.data());
    if (s.srf != nullptr && polar)
        ag_srf_set_poles(s.srf);
    std::vector<double> su, sv;
    su.push_back(knots.front());
    su.insert(su.end(), knots.begin(), knots.end());
    su.push_back(knots.back());
    sv.push_back(0);
    sv.insert(sv.end(), cknots.begin(), cknots.end());
    sv.push_back(4);
    s.sisl = newSurf(cu, cv, m + 1, 3, su.data(), sv.data(), H.data(), 2, 3, 1);
    return s;
}

AsbSurface asbCylinder(double r, double z0, double z1, const AsbFrame& f) {
    AsbSurface s = asbRevolve(1, {0, 1}, {r, r}, {z0, z1}, {1, 1}, 2, f, false);
    s.shape = {2, f.p, f.d, r};
    return s;
}

AsbSurface asbCone(double r0, double z0, double r1, double z1, const AsbFrame& f) {
    AsbSurface s = asbRevolve(1, {0, 1}, {r0, r1}, {z0, z1}, {1, 1}, 3, f, r0 == 0);
    const double k = (r1 - r0) / (z1 - z0);
    s.shape = {3, f.at(0, 0, z0 - r0 / k), f.d, k};
    return s;
}

AsbSurface asbSphere(double R, const AsbFrame& f) {
    const double h = std::sqrt(2.0) / 2;
    AsbSurface s = asbRevolve(2, {0, 0, 1, 1, 2, 2}, {0, R, R, R, 0}, {-R, -R, 0, R, R},
                              {1, h, 1, h, 1}, 4, f, true);
    s.shape = {4, f.p, f.d, R};
    return s;
}

AsbSurface asbPlane(double half, const AsbFrame& f) {
    AsbSurface s;
    std::vector<double> P, H;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const AsbPt X = f.at(i == 0 ? -half : half, j == 0 ? -half : half, 0);
            P.insert(P.end(), X.begin(), X.end());
            H.insert(H.end(), {X[0], X[1], X[2], 1.0});
        }
    const double U[2] = {0, 1};
    s.srf = ag_srf_from_full_knots(3, 1, 1, 1, 1, 1, 0, 0, P.data(), nullptr, 0, 0, U, U);
    const double su[4] = {0, 0, 1, 1};
    s.sisl =
        newSurf(2, 2, 2, 2, const_cast<double*>(su), const_cast<double*>(su), H.data(), 2, 3, 1);
    s.shape = {1, f.p, f.d, 0};
    return s;
}

struct AsbPair {
    std::string name;
    AsbSurface a, b;
};

std::vector<AsbPair>& asbPairs() {
    static std::vector<AsbPair> pairs = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        const AsbFrame id = asbFrame({0, 0, 1}, {0, 0, 0});
        std::vector<AsbPair> v;
        v.push_back({"cylinder/cone", asbCylinder(1, -3, 3, id),
                     asbCone(0.3, 0, 1.6, 5, asbFrame({1, 0.1, 0.3}, {-2.5, 0.2, 0}))});
        v.push_back({"cone/sphere", asbCone(0.5, -1, 1.5, 2, id),
                     asbSphere(1.2, asbFrame({0.1, 1, 0.4}, {0.9, 0.05, 0.5}))});
        v.push_back({"cone/cone", asbCone(0.4, -2, 1.2, 2, id),
                     asbCone(0.3, 0, 1.0, 5, asbFrame({1, 0.1, 0.2}, {-2.5, 0.05, 0.3}))});
        v.push_back({"plane/cone", asbPlane(4, asbFrame({0.3, 0.05, 1}, {0, 0, 0.5})),
                     asbCone(0.5, -1, 1.5, 2, id)});
        v.push_back({"plane/cylinder", asbPlane(4, asbFrame({0.6, 0.1, 1}, {0, 0, 0.1})),
                     asbCylinder(1, -3, 3, id)});
        v.push_back({"cylinder/sphere", asbCylinder(1, -3, 3, id),
                     asbSphere(1.5, asbFrame({0.1, 1, 0.2}, {0, 0, 0.5}))});
        v.push_back({"sphere/sphere", asbSphere(1, id),
                     asbSphere(1.2, asbFrame({0.1, 1, 0.3}, {1, 0.3, 0.1}))});
        return v;
    }();
    return pairs;
}

// Our curves: the dispatch into a fresh header; the samples' worst
// distance from either surface when dev is given.
int asbOurs(AsbPair& p, double* dev) {
    AG_XSS_3D_HEADER* h = ag_xss_3d_header_new(p.a.srf, p.b.srf, nullptr, nullptr, nullptr, 1e-6);
    int err = 0;
    ag_ssx_analytic_special(h, 1e-6, &err);
    const int n = h->x_crvs != nullptr ? h->x_crvs->n : 0;
    if (dev != nullptr) {
        double worst = 0;
        for (AG_LINK* l = h->x_crvs != nullptr ? h->x_crvs->crvs0 : nullptr; l != nullptr;
             l = l->next) {
            auto* c = static_cast<AG_CURVE*>(l->ob);
            if (c == nullptr || c->bs0 == nullptr)
                continue;
            for (AG_SPLINE* bs : agring::members(c->bs0, size_t(std::max(c->nbs, 1)))) {
                const double t0 = *bs->node0->t, t1 = *bs->noden->t;
                for (int i = 0; i <= 1000; ++i) {
                    AsbPt X;
                    if (ag_eval_point(t0 + (t1 - t0) * i / 1000, bs, X.data()) != 0)
                        continue;
                    worst = std::fmax(worst, std::fmax(std::fabs(asbDist(p.a.shape, X)),
                                                       std::fabs(asbDist(p.b.shape, X))));
                }
            }
        }
        *dev = worst;
    }
    ag_xss_3d_header_free(&h);
    return n;
}

int asbSisl(AsbPair& p, double* dev) {
    return GeometryBench::sislSurfacePairCurves(p.a.sisl, p.b.sisl, dev, [&p](const double* X) {
        const AsbPt P = {X[0], X[1], X[2]};
        return std::fmax(std::fabs(asbDist(p.a.shape, P)), std::fabs(asbDist(p.b.shape, P)));
    });
}

void BM_AnalyticSurfacePairs(benchmark::State& state) {
    std::vector<AsbPair>& pairs = asbPairs();
    for (AsbPair& p : pairs) {
        double dOurs = 0, dSisl = 0;
        const int nOurs = asbOurs(p, &dOurs), nSisl = asbSisl(p, &dSisl);
        std::fprintf(stderr,
                     "%-16s ours %d curves, deviation %.3g; SISL %d curves, deviation %.3g\n",
                     p.name.c_str(), nOurs, dOurs, nSisl, dSisl);
        if (nOurs == 0 || nSisl == 0) {
            std::fprintf(stderr, "%s: a side found no curve\n", p.name.c_str());
            std::abort();
        }
    }
    GeometryBench::timePairsInterleaved(
        state, pairs, [](AsbPair& p) { return asbOurs(p, nullptr); },
        [](AsbPair& p) { return asbSisl(p, nullptr); });
}

} // namespace

BENCHMARK(BM_AnalyticSurfacePairs)->Unit(benchmark::kMillisecond)->MinTime(1.0);
