// Arc length on a guide curve: per pen sample, the length along the curve
// to the pen's nearest point (ag_length_to) and the point back at that
// length (ag_curve_param_at_length), on a closed 30-span cubic in view
// pixels with its length cache warm; and the whole length (ag_spline_length)
// with the cache dropped before every call. Beside each, a plain reference
// in the same binary: the curve sampled into a 10,000-point polyline with
// cumulative lengths, the pen projected onto its segments and the length
// mapped back by binary search; for the cold length, building that
// polyline. Counters: kernel_queries_s, polyline_queries_s and ratio
// (reference time / kernel time, above 1: the kernel is faster).

#include "bench/geometry/BenchCurves.h"

#include "bench/geometry/BenchInterleaved.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using GeometryBench::secondsFor;

constexpr int kSpans = 30;
constexpr int kPolyline = 10000;
constexpr int kPens = 1024;

// A closed cubic round an ellipse in view pixels, clamped at its seam.
AG_SPLINE* makeGuide() {
    ag_library_init();
    const int m = 3, n = kSpans;
    std::vector<double> knots, pts;
    for (int i = 0; i < n + 2 * m - 1; ++i)
        knots.push_back(i - (m - 1));
    for (int i = 0; i < n + m; ++i) {
        const double u = 2 * M_PI * (i % n) / n;
        pts.push_back(400 + 260 * std::cos(u) + 20 * std::cos(5 * u));
        pts.push_back(300 + 150 * std::sin(u));
    }
    int status = 0;
    AG_SPLINE* bs = ag_spline_from_data(m, n, knots.data(), 0, pts.data(), 2, 0, &status);
    if (bs == nullptr) {
        std::fprintf(stderr, "guide curve not built (%d)\n", status);
        std::abort();
    }
    bs->form = -2;
    ag_spline_check_ends(bs, 0);
    return bs;
}

struct Guide {
    AG_SPLINE* bs = nullptr;
    AG_CURVE* curve = nullptr;
    std::vector<double> pens;  // kPens points near the curve
    std::vector<double> poly;  // kPolyline points
    std::vector<double> cumul; // cumulative lengths along poly
    double t0 = 0, t1 = 0;
};

void buildPolyline(AG_SPLINE* bs, double t0, double t1, std::vector<double>& poly,
                   std::vector<double>& cumul) {
    poly.resize(2 * kPolyline);
    cumul.resize(kPolyline);
    for (int i = 0; i < kPolyline; ++i)
        ag_eval_point(t0 + (t1 - t0) * i / (kPolyline - 1), bs, &poly[2 * static_cast<size_t>(i)]);
    cumul[0] = 0;
    for (int i = 1; i < kPolyline; ++i) {
        const double* a = &poly[2 * static_cast<size_t>(i - 1)];
        const double* b = &poly[2 * static_cast<size_t>(i)];
        cumul[static_cast<size_t>(i)] =
            cumul[static_cast<size_t>(i - 1)] + std::hypot(b[0] - a[0], b[1] - a[1]);
    }
}

const Guide& guide() {
    static Guide g = [] {
        Guide r;
        r.bs = makeGuide();
        r.curve = ag_curve_from_spline(r.bs);
        double d[2];
        ag_curve_domain(r.curve, d);
        r.t0 = d[0];
        r.t1 = d[1];
        unsigned long long state = 12345;
        auto next = [&] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
        };
        for (int i = 0; i < kPens; ++i) {
            const double t = r.t0 + (r.t1 - r.t0) * next();
            double P[2], D[2];
            ag_eval_deriv(t, r.bs, P, D);
            const double len = std::hypot(D[0], D[1]);
            const double off = 12 * (next() - 0.5);
            r.pens.push_back(P[0] - off * D[1] / len);
            r.pens.push_back(P[1] + off * D[0] / len);
        }
        buildPolyline(r.bs, r.t0, r.t1, r.poly, r.cumul);
        return r;
    }();
    return g;
}

// The reference: nearest point on the polyline's segments, its length, and
// the point at that length by binary search.
double polylineQuery(const Guide& g, const double* pen, double* out) {
    double best = 1e300, bestS = 0;
    for (int i = 1; i < kPolyline; ++i) {
        const double* a = &g.poly[2 * static_cast<size_t>(i - 1)];
        const double* b = &g.poly[2 * static_cast<size_t>(i)];
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        const double L2 = dx * dx + dy * dy;
        double u = L2 > 0 ? ((pen[0] - a[0]) * dx + (pen[1] - a[1]) * dy) / L2 : 0;
        u = std::clamp(u, 0.0, 1.0);
        const double qx = a[0] + u * dx - pen[0], qy = a[1] + u * dy - pen[1];
        const double d = qx * qx + qy * qy;
        if (d < best) {
            best = d;
            bestS = g.cumul[static_cast<size_t>(i - 1)] + u * std::sqrt(L2);
        }
    }
    const auto it = std::lower_bound(g.cumul.begin(), g.cumul.end(), bestS);
    size_t j = static_cast<size_t>(std::max<long>(1, it - g.cumul.begin()));
    if (j >= g.cumul.size())
        j = g.cumul.size() - 1;
    const double seg = g.cumul[j] - g.cumul[j - 1];
    const double f = seg > 0 ? (bestS - g.cumul[j - 1]) / seg : 0;
    out[0] = g.poly[2 * (j - 1)] + f * (g.poly[2 * j] - g.poly[2 * (j - 1)]);
    out[1] = g.poly[2 * (j - 1) + 1] + f * (g.poly[2 * j + 1] - g.poly[2 * (j - 1) + 1]);
    return bestS;
}

double kernelQuery(const Guide& g, const double* pen, double* out) {
    double s = 0, t = 0;
    int flag = 0;
    ag_length_to(g.curve, pen, nullptr, &s);
    ag_curve_param_at_length(g.curve, s, 0, out, &t, &flag);
    return s;
}

// Once: the kernel and the polyline agree to a small fraction of a pixel.
void checkAgreement(const Guide& g) {
    static bool done = false;
    if (done)
        return;
    done = true;
    for (int i = 0; i < kPens; ++i) {
        double P[2], Q[2];
        const double s = kernelQuery(g, &g.pens[2 * static_cast<size_t>(i)], P);
        const double r = polylineQuery(g, &g.pens[2 * static_cast<size_t>(i)], Q);
        if (std::fabs(s - r) > 0.05 || std::hypot(P[0] - Q[0], P[1] - Q[1]) > 0.05) {
            std::fprintf(stderr, "arc length disagrees at pen %d: %.9g vs %.9g\n", i, s, r);
            std::abort();
        }
    }
}

void BM_PenSampleLengthAndPoint(benchmark::State& state) {
    const Guide& g = guide();
    int count = 0;
    ag_curve_length(g.curve, 0, &count); // warm the cache
    checkAgreement(g);
    double P[2];
    int64_t queries = 0;
    const double kernelSec = secondsFor(1, [&] {
        for (auto _ : state) {
            for (int i = 0; i < kPens; ++i) {
                benchmark::DoNotOptimize(kernelQuery(g, &g.pens[2 * static_cast<size_t>(i)], P));
                ++queries;
            }
        }
    });
    const double refSec = secondsFor(queries / kPens, [&] {
        for (int i = 0; i < kPens; ++i)
            benchmark::DoNotOptimize(polylineQuery(g, &g.pens[2 * static_cast<size_t>(i)], P));
    });
    state.counters["kernel_queries_s"] = static_cast<double>(queries) / kernelSec;
    state.counters["polyline_queries_s"] = static_cast<double>(queries) / refSec;
    state.counters["ratio"] = refSec / kernelSec;
    // Lengths and points agreed within 0.05 pixel.
    GeometryBench::reportAgreed(state, 0.05);
}
BENCHMARK(BM_PenSampleLengthAndPoint)->Unit(benchmark::kMillisecond);

void BM_SplineLengthCold(benchmark::State& state) {
    const Guide& g = guide();
    // Before timing: a cold length (the kept attributes dropped first) and
    // the fine polyline's agree, or the row stops instead of timing two
    // different answers.
    std::vector<double> poly, cumul;
    {
        ag_attr_free_all(&g.bs->attr);
        int count = 0;
        const double L = ag_spline_length(g.bs, 0, &count);
        buildPolyline(g.bs, g.t0, g.t1, poly, cumul);
        if (!(std::fabs(L - cumul.back()) <= 1e-3)) {
            std::fprintf(stderr, "lengths disagree: %.9g vs %.9g\n", L, cumul.back());
            state.SkipWithError("outputs differ: the lengths disagree by more than 1e-3");
            return;
        }
    }
    int64_t calls = 0;
    const double kernelSec = secondsFor(1, [&] {
        for (auto _ : state) {
            ag_attr_free_all(&g.bs->attr);
            int count = 0;
            benchmark::DoNotOptimize(ag_spline_length(g.bs, 0, &count));
            ++calls;
        }
    });
    const double refSec = secondsFor(calls, [&] {
        buildPolyline(g.bs, g.t0, g.t1, poly, cumul);
        benchmark::DoNotOptimize(cumul.back());
    });
    state.counters["kernel_queries_s"] = static_cast<double>(calls) / kernelSec;
    state.counters["polyline_queries_s"] = static_cast<double>(calls) / refSec;
    state.counters["ratio"] = refSec / kernelSec;
    // The lengths agreed within 1e-3 before timing.
    GeometryBench::reportAgreed(state, 1e-3);
}
BENCHMARK(BM_SplineLengthCold)->Unit(benchmark::kMicrosecond);

} // namespace
