// Light curve/curve intersection (ag_ccx_compute) on four pairs:
//   0 a segment against a full circle (2-D), 1 a segment against an
//   elliptic arc (2-D), 2 two full circles (2-D), 3 two cubic splines with
//   20 crossings (a 20-span wave against a 5-span near-flat curve).
// Beside it, on the same curves, SISL's s1857 (curve/curve intersection)
// and, for the first three, the closed forms a caller would write by hand
// (a quadratic in the line parameter, the radical line of two circles), each
// giving the same points and curve parameters. Before timing, the counts and
// the parameters of the three are compared once (SISL's within 1e-7, the
// closed forms' within 1e-9); the run aborts when they disagree. Each round
// intersects the pair 16 times on every side, interleaved.
// BM_XccCompute: the tolerance intersection (ag_xcc_compute, eps 1e-6)
// beside the light one (ag_ccx_compute, whose span pairs go through the
// capsule-tree span pair driver) and SISL's s1857 on four pairs:
//   0 the 20-crossing cubics above, 1 a parabola touching a flat cubic,
//   2 a cubic and a copy of it (an overlap), 3 two 3-D cubics crossing
//   once at a shallow angle (0.02 rad, near-parallel).
// Compared once before timing: the tolerance and light results give the
// same parameters within 1e-9 (1e-8 at the touch, where the light one
// lands on the touching point and the tolerance one a few 1e-9 short of
// it; on the overlap both give its two ends), and SISL's points are among
// them within 1e-6 (its intersection curves are not compared). Counters:
// xcc_pairs_s, ccx_pairs_s, sisl_pairs_s and ratio_sisl, ratio_ccx
// (reference time / ag_xcc_compute time).
// BM_SpanPairIntersect: the span pair driver alone (ag_span_pair_intersect:
// end tests, capsule trees, Newton) beside SISL's s1857 on the same
// one-span curves: 0 two quintic wiggles crossing four times, 1 a cubic
// touching a straight cubic, 2 two cubics crossing once at about 50
// degrees, 3 3-D quintics crossing once at 0.02 rad. Counts compared once
// and SISL's parameters found among ours within 1e-6. Counters:
// span_pairs_s, sisl_pairs_s, ratio_sisl (SISL time / driver time).
// Last run (release, 3 repetitions, medians) on a shared machine at load
// 33, so indicative only: BM_XccCompute ratio_sisl 0.66 (crossings), 0.49
// (touch), 7.2 (overlap), 1.8 (near-parallel); ratio_ccx 0.42, 0.33, 1.9,
// 0.61 (on crossings, touch and near-parallel pairs the light
// intersection is 1.6 to 3 times as fast as the tolerance one, which also
// samples every stretch between neighbouring points for the overlap codes;
// on the overlap it takes about twice as long, every span pair of the copy
// running its end tests); BM_SpanPairIntersect ratio_sisl 2.2 (wiggles), 1.8
// (touch), 1.06 (one crossing), 4.1 (near-parallel 3-D).
// Then the Newton steps read a polynomial span's points straight from its
// nodes (the nested multiplication of the power-form evaluation without
// its work record and output list) and the tangent step took each power of
// its shift once: the same operations on the same values. Instructions per
// touching pair 466 thousand -> 369 thousand (s1857 294 thousand); two runs
// on one processor (core 14, load 8-17), the main branch's build beside
// this one: ratio_sisl crossings 0.97-0.98 -> 1.07, touch 0.56 -> 0.65-0.66.
// What holds the touch back is the method: damped Newton (a tenth, three
// and seven tenths of the first three steps) whose steps near the touch
// are second-order steps over the common tangent, each solving its cubic
// by the splitting root finder (Brent's method down to rounding): Newton
// 59% of our instructions on the pair, the tangent steps 35%, their cubic
// roots 25%.
//
// Counters: lib_pairs_s, sisl_pairs_s, closed_pairs_s and the ratios
// ratio_sisl, ratio_closed (reference time / library time; above 1 the
// library is faster). Measured (release, shared machine): against SISL
// about 20 (segment/circle), 7 (segment/ellipse arc), 33 (two circles) and
// 2.0 (the 20-crossing cubics, through the span pair driver; at load 33,
// indicative only; 1.06 with the earlier box subdivision); against the hand-written closed forms
// 0.04-0.06 (the library confirms every candidate on both curves and
// builds a sorted ring). SISL's s1857 reports 19 of the 20 crossings of the
// cubic pair (it misses the second crossing inside the wave's first span,
// which the tests confirm by a dense polyline refined by Newton), so SISL's
// points are checked to be among ours rather than equal in number.

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Projection/agCcxCompute.h"
#include "Components/Geometry/Projection/agCcxPair.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSpanIntersect.h"

#include "bench/geometry/BenchInterleaved.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sisl.h>
#include <vector>

namespace {

constexpr int kCcxPairsPerRound = 16;

void ccxBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

// The spline as a SISL curve: the full clamped knot vector (the kernel
// leaves the outer pair out) and homogeneous control points when rational.
SISLCurve* ccxToSisl(AG_SPLINE* bs) {
    const int m = bs->m, n = bs->n, dim = bs->dim;
    std::vector<double> knots;
    AG_CNODE* nd = ag_spline_first_node(bs);
    for (int i = 0; i < n + 2 * m - 1 && nd != nullptr; ++i, nd = nd->next)
        knots.push_back(*nd->t);
    knots.insert(knots.begin(), knots.front());
    knots.push_back(knots.back());
    std::vector<double> coef;
    nd = bs->node0;
    for (int i = 0; i < n + m; ++i, nd = nd->next) {
        const double w = bs->rat != 0 ? nd->Pw[dim] : 1.0;
        for (int k = 0; k < dim; ++k)
            coef.push_back(bs->rat == AG_RAT_HOMOGENEOUS ? nd->Pw[k] : nd->Pw[k] * w);
        if (bs->rat != 0)
            coef.push_back(w);
    }
    return newCurve(n + m, m + 1, knots.data(), coef.data(), bs->rat != 0 ? 2 : 1, dim, 1);
}

struct CcxCase {
    AG_CURVE* A = nullptr;
    AG_CURVE* B = nullptr;
    SISLCurve* sA = nullptr;
    SISLCurve* sB = nullptr;
    // Closed form: (a, b) pairs into the vector; null for the cubic pair.
    std::function<void(std::vector<double>&)> closed;
};

AG_CURVE* ccxWave(int points, double amp, double dx, double y0, double slope) {
    std::vector<double> knots, pts;
    const int n = points - 3;
    for (int i = 0; i < 3; ++i)
        knots.push_back(0);
    for (int i = 1; i < n; ++i)
        knots.push_back(i);
    for (int i = 0; i < 3; ++i)
        knots.push_back(n);
    for (int i = 0; i < points; ++i) {
        pts.push_back(dx * i - (amp == 0 ? 0.2 : 0.0));
        pts.push_back(amp != 0 ? (i % 2 == 0 ? amp : -amp) : y0 + slope * i);
    }
    int status = 0;
    return ag_curve_from_spline(
        ag_spline_from_data(3, n, knots.data(), 2, pts.data(), 2, 0, &status));
}

// Parameter on a full circle made by the kernel from the point's angle:
// four quarter pieces of equal knot length from the circle's start point,
// turning one way; on each piece (middle weight cos(pi / 4)) the half-angle
// tangent from the piece's middle is linear in the parameter. The start
// angle, the turning sense and the domain are read once when the case is
// made.
struct CcxCircleFrame {
    double Z[2] = {}, start = 0, sense = 1, t0 = 0, t1 = 1;
};

CcxCircleFrame ccxCircleFrame(AG_CURVE* c, const double* Z) {
    CcxCircleFrame f;
    f.Z[0] = Z[0];
    f.Z[1] = Z[1];
    double dom[2], P[3] = {}, Q[3] = {};
    ag_curve_domain(c, dom);
    f.t0 = dom[0];
    f.t1 = dom[1];
    ag_curve_point_at(dom[0], c, P);
    ag_curve_point_at(dom[0] + 0.125 * (dom[1] - dom[0]), c, Q);
    f.start = std::atan2(P[1] - Z[1], P[0] - Z[0]);
    const double next = std::atan2(Q[1] - Z[1], Q[0] - Z[0]);
    f.sense = std::sin(next - f.start) >= 0 ? 1.0 : -1.0;
    return f;
}

double ccxCircleParam(const CcxCircleFrame& f, const double* P) {
    double ang = f.sense * (std::atan2(P[1] - f.Z[1], P[0] - f.Z[0]) - f.start);
    ang = std::fmod(ang, 2 * M_PI);
    if (ang < 0)
        ang += 2 * M_PI;
    const int q = std::min(3, static_cast<int>(ang / (M_PI / 2)));
    const double psi = ang - q * (M_PI / 2) - M_PI / 4;
    const double u = 0.5 * (std::tan(psi / 2) / std::tan(M_PI / 8) + 1);
    return f.t0 + (f.t1 - f.t0) / 4 * (q + u);
}

CcxCase ccxMakeCase(int which) {
    CcxCase c;
    const double Z1[2] = {0.3, -0.2};
    const double r1 = 1.7;
    double N[3] = {0, 0, 1};
    int st = 0;
    switch (which) {
    case 0: {
        const double P[2] = {-3, -1}, Q[2] = {3, 0.6};
        c.A = ag_curve_from_spline(ag_spline_line_on(0, 1, P, Q, 2));
        c.B = ag_curve_from_spline(ag_spline_circle(Z1, r1, N, 2, &st));
        c.closed = [P, Q, Z1, r1, fB = ccxCircleFrame(c.B, Z1)](std::vector<double>& out) {
            const double ex = Q[0] - P[0], ey = Q[1] - P[1], qx = P[0] - Z1[0], qy = P[1] - Z1[1];
            const double a = ex * ex + ey * ey, b = 2 * (ex * qx + ey * qy),
                         cc = qx * qx + qy * qy - r1 * r1;
            const double disc = std::sqrt(b * b - 4 * a * cc);
            for (double u : {(-b - disc) / (2 * a), (-b + disc) / (2 * a)}) {
                const double X[2] = {P[0] + u * ex, P[1] + u * ey};
                out.push_back(u);
                out.push_back(ccxCircleParam(fB, X));
            }
        };
        break;
    }
    case 1: {
        // The ellipse (2 cos s, sin s) for s in [-1.2, 1.2] as one rational
        // quadratic; the line x = 1.5 + 0.1 y.
        const double h = 1.2;
        const double P0[3] = {2 * std::cos(h), -std::sin(h), 1};
        const double P1[3] = {2 / std::cos(h), 0, std::cos(h)};
        const double P2[3] = {2 * std::cos(h), std::sin(h), 1};
        const double pts[9] = {P0[0], P0[1], P0[2], P1[0], P1[1], P1[2], P2[0], P2[1], P2[2]};
        c.B = ag_curve_from_spline(ag_spline_from_data(2, 1, nullptr, 3, pts, 2, 1, &st));
        const double L0[2] = {1.4, -1}, L1[2] = {1.6, 1};
        c.A = ag_curve_from_spline(ag_spline_line_on(0, 1, L0, L1, 2));
        c.closed = [L0, L1, h](std::vector<double>& out) {
            // (x / 2)^2 + y^2 = 1 along the line, then the rational
            // parameter of the arc from the angle.
            const double ex = L1[0] - L0[0], ey = L1[1] - L0[1];
            const double a = ex * ex / 4 + ey * ey, b = 2 * (L0[0] * ex / 4 + L0[1] * ey),
                         cc = L0[0] * L0[0] / 4 + L0[1] * L0[1] - 1;
            const double disc = std::sqrt(b * b - 4 * a * cc);
            for (double u : {(-b - disc) / (2 * a), (-b + disc) / (2 * a)}) {
                const double x = L0[0] + u * ex, y = L0[1] + u * ey;
                const double s = std::atan2(y, x / 2);
                out.push_back(u);
                out.push_back(0.5 * (std::tan(s / 2) / std::tan(h / 2) + 1));
            }
        };
        break;
    }
    case 2: {
        const double Z2[2] = {1.5, 0.7};
        const double r2 = 1.1;
        c.A = ag_curve_from_spline(ag_spline_circle(Z1, r1, N, 2, &st));
        c.B = ag_curve_from_spline(ag_spline_circle(Z2, r2, N, 2, &st));
        c.closed = [Z1, Z2, r1, r2, fA = ccxCircleFrame(c.A, Z1),
                    fB = ccxCircleFrame(c.B, Z2)](std::vector<double>& out) {
            const double vx = Z2[0] - Z1[0], vy = Z2[1] - Z1[1];
            const double d2 = vx * vx + vy * vy, d = std::sqrt(d2);
            const double x = (d2 + r1 * r1 - r2 * r2) / (2 * d), h = std::sqrt(r1 * r1 - x * x);
            for (double sgn : {-1.0, 1.0}) {
                const double X[2] = {Z1[0] + (x * vx - sgn * h * vy) / d,
                                     Z1[1] + (x * vy + sgn * h * vx) / d};
                out.push_back(ccxCircleParam(fA, X));
                out.push_back(ccxCircleParam(fB, X));
            }
        };
        break;
    }
    default:
        c.A = ccxWave(21, 1.0, 0.5, 0, 0);
        c.B = ccxWave(8, 0.0, 12.4 / 7.0, -0.1, 0.02);
        break;
    }
    if (c.A == nullptr || c.B == nullptr) {
        std::fprintf(stderr, "intersection benchmark curves not built\n");
        std::abort();
    }
    c.sA = ccxToSisl(c.A->bs0);
    c.sB = ccxToSisl(c.B->bs0);
    return c;
}

void ccxOurs(const CcxCase& c, std::vector<double>& out) {
    AG_CCX_PAIR pair{c.A, c.B, nullptr};
    int status = 0;
    ag_ccx_compute(&pair, &status);
    if (pair.pts != nullptr) {
        const AG_CCX_NODE* n = pair.pts;
        do {
            out.push_back(n->a);
            out.push_back(n->b);
            n = n->next;
        } while (n != pair.pts);
    }
    ag_ccx_ring_free(&pair.pts);
}

void ccxSisl(const CcxCase& c, std::vector<double>& out) {
    int jpt = 0, jcrv = 0, stat = 0;
    double *g1 = nullptr, *g2 = nullptr;
    SISLIntcurve** wcurve = nullptr;
    s1857(c.sA, c.sB, 1e-12, 1e-9, &jpt, &g1, &g2, &jcrv, &wcurve, &stat);
    for (int i = 0; i < jpt; ++i) {
        out.push_back(g1[i]);
        out.push_back(g2[i]);
    }
    std::free(g1);
    std::free(g2);
    if (wcurve != nullptr)
        freeIntcrvlist(wcurve, jcrv);
}

// (a, b) pairs sorted by a.
std::vector<double> ccxSorted(std::vector<double> v) {
    std::vector<std::pair<double, double>> p;
    for (size_t i = 0; i + 1 < v.size(); i += 2)
        p.emplace_back(v[i], v[i + 1]);
    std::sort(p.begin(), p.end());
    std::vector<double> out;
    for (const auto& q : p) {
        out.push_back(q.first);
        out.push_back(q.second);
    }
    return out;
}

// Every reference point is one of ours (within tol); with `same` the counts
// agree too.
void ccxAgree(const char* what, const std::vector<double>& ours, const std::vector<double>& ref,
              double tol, bool same) {
    const std::vector<double> a = ccxSorted(ours), b = ccxSorted(ref);
    bool ok = !same || a.size() == b.size();
    for (size_t j = 0; ok && j < b.size(); j += 2) {
        bool found = false;
        for (size_t i = 0; !found && i < a.size(); i += 2)
            found = std::fabs(a[i] - b[j]) <= tol && std::fabs(a[i + 1] - b[j + 1]) <= tol;
        ok = found;
    }
    if (!ok) {
        std::fprintf(stderr, "curve/curve intersection disagrees with %s (%zu against %zu)\n", what,
                     a.size() / 2, b.size() / 2);
        std::abort();
    }
    static bool told = false;
    if (a.size() != b.size() && !told) {
        told = true;
        std::fprintf(stderr, "%s found %zu of the %zu crossings\n", what, b.size() / 2,
                     a.size() / 2);
    }
}

void BM_CcxCompute(benchmark::State& state) {
    ccxBenchStart();
    CcxCase c = ccxMakeCase(static_cast<int>(state.range(0)));
    {
        std::vector<double> ours, sisl, closed;
        ccxOurs(c, ours);
        ccxSisl(c, sisl);
        ccxAgree("SISL s1857", ours, sisl, 1e-7, false);
        if (c.closed) {
            c.closed(closed);
            ccxAgree("the closed form", ours, closed, 1e-9, true);
        }
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0, closedSec = 0;
    std::vector<double> buf;
    buf.reserve(64);
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int k = 0; k < kCcxPairsPerRound; ++k) {
            buf.clear();
            ccxOurs(c, buf);
            benchmark::DoNotOptimize(buf.data());
        }
        auto t1 = Clock::now();
        for (int k = 0; k < kCcxPairsPerRound; ++k) {
            buf.clear();
            ccxSisl(c, buf);
            benchmark::DoNotOptimize(buf.data());
        }
        auto t2 = Clock::now();
        if (c.closed) {
            for (int k = 0; k < kCcxPairsPerRound; ++k) {
                buf.clear();
                c.closed(buf);
                benchmark::DoNotOptimize(buf.data());
            }
        }
        auto t3 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
        closedSec += std::chrono::duration<double>(t3 - t2).count();
    }
    const double pairs = double(state.iterations()) * kCcxPairsPerRound;
    state.counters["lib_pairs_s"] = pairs / libSec;
    state.counters["sisl_pairs_s"] = pairs / sislSec;
    state.counters["ratio_sisl"] = sislSec / libSec;
    if (c.closed) {
        state.counters["closed_pairs_s"] = pairs / closedSec;
        state.counters["ratio_closed"] = closedSec / libSec;
    }
    // SISL's within 1e-7, the closed forms' within 1e-9.
    GeometryBench::reportAgreed(state, 1e-7);
    freeCurve(c.sA);
    freeCurve(c.sB);
    ag_curve_free(&c.A);
    ag_curve_free(&c.B);
}
BENCHMARK(BM_CcxCompute)->ArgName("pair")->DenseRange(0, 3)->Repetitions(3);

AG_CURVE* xcxCubic(const std::vector<std::array<double, 3>>& ctl, int dim) {
    const int n = static_cast<int>(ctl.size()) - 3;
    std::vector<double> knots, pts;
    for (int i = 0; i < 3; ++i)
        knots.push_back(0);
    for (int i = 1; i < n; ++i)
        knots.push_back(i);
    for (int i = 0; i < 3; ++i)
        knots.push_back(n);
    for (const auto& p : ctl)
        pts.insert(pts.end(), p.begin(), p.begin() + dim);
    int status = 0;
    return ag_curve_from_spline(
        ag_spline_from_data(3, n, knots.data(), dim, pts.data(), dim, 0, &status));
}

CcxCase xcxMakeCase(int which) {
    CcxCase c;
    switch (which) {
    case 0:
        c = ccxMakeCase(3);
        return c;
    case 1:
        c.A = xcxCubic(
            {{0, 0.16, 0}, {1.0 / 3, 0.16 - 0.8 / 3, 0}, {2.0 / 3, -0.04, 0}, {1, 0.36, 0}}, 2);
        c.B = xcxCubic({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2);
        break;
    case 2:
        c.A = xcxCubic({{0, 1, 0}, {0.5, -1, 0}, {1, 1, 0}, {1.5, -1, 0}}, 2);
        c.B = xcxCubic({{0, 1, 0}, {0.5, -1, 0}, {1, 1, 0}, {1.5, -1, 0}}, 2);
        break;
    default: {
        std::vector<std::array<double, 3>> a, b;
        const double ang = 0.02;
        for (int i = 0; i < 6; ++i) {
            const std::array<double, 3> p{0.8 * i, 0.3 * std::sin(1.1 * i),
                                          0.2 * std::cos(0.7 * i)};
            a.push_back(p);
            // Turned about the z axis through the middle control point.
            const double x = p[0] - 2.0, y = p[1];
            b.push_back({2.0 + x * std::cos(ang) - y * std::sin(ang),
                         x * std::sin(ang) + y * std::cos(ang), p[2]});
        }
        c.A = xcxCubic(a, 3);
        c.B = xcxCubic(b, 3);
        break;
    }
    }
    c.sA = ccxToSisl(c.A->bs0);
    c.sB = ccxToSisl(c.B->bs0);
    return c;
}

void xcxOurs(const CcxCase& c, std::vector<double>& out) {
    AG_XCC_HEADER h{AG_XCC_HEADER_ID, 1e-6, c.A, c.B, nullptr};
    int status = 0;
    ag_xcc_compute(&h, &status);
    if (h.ccxd0 != nullptr) {
        const AG_CCXD* p = h.ccxd0;
        do {
            out.push_back(p->s);
            out.push_back(p->t);
            p = p->next;
        } while (p != h.ccxd0);
    }
    ag_xpt_ring_free(&h.ccxd0);
}

void BM_XccCompute(benchmark::State& state) {
    ccxBenchStart();
    const int which = static_cast<int>(state.range(0));
    CcxCase c = xcxMakeCase(which);
    {
        std::vector<double> ours, ccx, sisl;
        xcxOurs(c, ours);
        ccxSisl(c, sisl);
        ccxAgree("SISL s1857", ours, sisl, 1e-6, false);
        ccxOurs(c, ccx);
        // At the touch the light one lands on the touching point (0.4)
        // and the tolerance one a few 1e-9 short of it.
        ccxAgree("the light intersection", ours, ccx, which == 1 ? 1e-8 : 1e-9, true);
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0, ccxSec = 0;
    std::vector<double> buf;
    buf.reserve(64);
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int k = 0; k < kCcxPairsPerRound; ++k) {
            buf.clear();
            xcxOurs(c, buf);
            benchmark::DoNotOptimize(buf.data());
        }
        auto t1 = Clock::now();
        for (int k = 0; k < kCcxPairsPerRound; ++k) {
            buf.clear();
            ccxSisl(c, buf);
            benchmark::DoNotOptimize(buf.data());
        }
        auto t2 = Clock::now();
        for (int k = 0; k < kCcxPairsPerRound; ++k) {
            buf.clear();
            ccxOurs(c, buf);
            benchmark::DoNotOptimize(buf.data());
        }
        auto t3 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
        ccxSec += std::chrono::duration<double>(t3 - t2).count();
    }
    const double pairs = double(state.iterations()) * kCcxPairsPerRound;
    state.counters["xcc_pairs_s"] = pairs / libSec;
    state.counters["sisl_pairs_s"] = pairs / sislSec;
    state.counters["ratio_sisl"] = sislSec / libSec;
    state.counters["ccx_pairs_s"] = pairs / ccxSec;
    state.counters["ratio_ccx"] = ccxSec / libSec;
    // SISL's within 1e-6, the light intersection's within 1e-8.
    GeometryBench::reportAgreed(state, 1e-6);
    freeCurve(c.sA);
    freeCurve(c.sB);
    ag_curve_free(&c.A);
    ag_curve_free(&c.B);
}
BENCHMARK(BM_XccCompute)->ArgName("pair")->DenseRange(0, 3)->Repetitions(3);

// One-span Bezier curve of degree ctl.size() - 1 on [0, 1].
AG_CURVE* spxBezier(const std::vector<std::array<double, 3>>& ctl, int dim) {
    const int m = static_cast<int>(ctl.size()) - 1;
    std::vector<double> knots(static_cast<size_t>(m), 0.0), pts;
    knots.insert(knots.end(), static_cast<size_t>(m), 1.0);
    for (const auto& p : ctl)
        pts.insert(pts.end(), p.begin(), p.begin() + dim);
    int status = 0;
    return ag_curve_from_spline(
        ag_spline_from_data(m, 1, knots.data(), dim, pts.data(), dim, 0, &status));
}

CcxCase spxMakeCase(int which) {
    CcxCase c;
    switch (which) {
    case 0:
        // Two quintic wiggles crossing four times.
        c.A = spxBezier({{0, 0, 0}, {1, 3, 0}, {2, -3, 0}, {3, 3, 0}, {4, -3, 0}, {5, 0, 0}}, 2);
        c.B =
            spxBezier({{0, 0.1, 0}, {1, -3, 0}, {2, 3, 0}, {3, -3, 0}, {4, 3, 0}, {5, 0.2, 0}}, 2);
        break;
    case 1:
        // A cubic touching a straight cubic.
        c.A = spxBezier(
            {{0, 0.16, 0}, {1.0 / 3, 0.16 - 0.8 / 3, 0}, {2.0 / 3, -0.04, 0}, {1, 0.36, 0}}, 2);
        c.B = spxBezier({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2);
        break;
    case 2:
        // Two cubics crossing once, at about 50 degrees.
        c.A = spxBezier({{0, 0, 0}, {1, 0.8, 0}, {2, -0.3, 0}, {3, 0.4, 0}}, 2);
        c.B = spxBezier({{1.2, -1, 0}, {1.4, -0.2, 0}, {1.9, 0.4, 0}, {2.1, 1.2, 0}}, 2);
        break;
    default: {
        // Quintic 3-D spans crossing once at a shallow angle (0.02 rad).
        std::vector<std::array<double, 3>> a, b;
        const double ang = 0.02;
        for (int i = 0; i < 6; ++i) {
            const std::array<double, 3> p{0.8 * i, 0.3 * std::sin(1.1 * i),
                                          0.2 * std::cos(0.7 * i)};
            a.push_back(p);
            const double x = p[0] - 2.0, y = p[1];
            b.push_back({2.0 + x * std::cos(ang) - y * std::sin(ang),
                         x * std::sin(ang) + y * std::cos(ang), p[2]});
        }
        c.A = spxBezier(a, 3);
        c.B = spxBezier(b, 3);
        break;
    }
    }
    if (c.A == nullptr || c.B == nullptr) {
        std::fprintf(stderr, "span pair benchmark curves not built\n");
        std::abort();
    }
    c.sA = ccxToSisl(c.A->bs0);
    c.sB = ccxToSisl(c.B->bs0);
    return c;
}

void spxOurs(const CcxCase& c, std::vector<double>& out) {
    AG_CCX_PAIR pair{c.A, c.B, nullptr};
    AG_SPAN_REF ra{c.A->bs0, c.A->bs0->node0, 0};
    AG_SPAN_REF rb{c.B->bs0, c.B->bs0->node0, 0};
    int err = 0;
    ag_span_pair_intersect(&ra, &rb, &pair, c.A->dim, &err);
    if (err != 0) {
        std::fprintf(stderr, "span pair intersection failed (%d)\n", err);
        std::abort();
    }
    if (pair.pts != nullptr) {
        const AG_CCX_NODE* n = pair.pts;
        do {
            out.push_back(n->a);
            out.push_back(n->b);
            n = n->next;
        } while (n != pair.pts);
    }
    ag_ccx_ring_free(&pair.pts);
}

// The span pair driver alone (ag_span_pair_intersect: end tests, capsule
// trees, Newton) against SISL's s1857 on the same one-span curves.
void BM_SpanPairIntersect(benchmark::State& state) {
    ccxBenchStart();
    CcxCase c = spxMakeCase(static_cast<int>(state.range(0)));
    {
        std::vector<double> ours, sisl;
        spxOurs(c, ours);
        ccxSisl(c, sisl);
        ccxAgree("SISL s1857", ours, sisl, 1e-6, true);
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    std::vector<double> buf;
    buf.reserve(64);
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int k = 0; k < kCcxPairsPerRound; ++k) {
            buf.clear();
            spxOurs(c, buf);
            benchmark::DoNotOptimize(buf.data());
        }
        auto t1 = Clock::now();
        for (int k = 0; k < kCcxPairsPerRound; ++k) {
            buf.clear();
            ccxSisl(c, buf);
            benchmark::DoNotOptimize(buf.data());
        }
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    const double pairs = double(state.iterations()) * kCcxPairsPerRound;
    state.counters["span_pairs_s"] = pairs / libSec;
    state.counters["sisl_pairs_s"] = pairs / sislSec;
    state.counters["ratio_sisl"] = sislSec / libSec;
    GeometryBench::reportAgreed(state, 1e-6);
    freeCurve(c.sA);
    freeCurve(c.sB);
    ag_curve_free(&c.A);
    ag_curve_free(&c.B);
}
BENCHMARK(BM_SpanPairIntersect)->ArgName("pair")->DenseRange(0, 3)->Repetitions(3);

} // namespace
