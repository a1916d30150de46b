// The compact surface's evaluate (pooled evaluator) on a bicubic surface of
// 8 x 8 patches, orders 0, 1 and 2 (point; partials; second partials),
// beside a plain tensor de Boor written here and SISL's s1421 (libsisl-dev,
// the surface made with newSurf) on the same surface and the same 4096
// (u, v) pairs. Counters: kernel_evals_s, deboor_evals_s, sisl_evals_s and
// the ratios ratio_vs_deboor and ratio_vs_sisl (reference time / compact
// time, above 1: the compact surface is faster). Results are checked equal
// once.

#include "bench/geometry/BenchCurves.h"
#include "bench/geometry/BenchSurfaces.h"

#include <benchmark/benchmark.h>

#include <sisl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kPatches = 8;
constexpr int kDeg = GeometryBench::kSrfDeg;
constexpr int kCount = kPatches + kDeg; // control points per direction

struct Surface {
    ktAG::agCompactSurface* compact = nullptr;
    std::vector<double> knots; // full clamped vector, shared by u and v
    std::vector<double> coef;  // kCount x kCount x 3, u fastest
    SISLSurf* sisl = nullptr;
    std::vector<double> us, vs;
};

const Surface& surface() {
    static Surface s = [] {
        ag_library_init();
        Surface r;
        for (int i = 0; i <= kDeg; ++i)
            r.knots.push_back(0.0);
        for (int i = 1; i < kPatches; ++i)
            r.knots.push_back(i);
        for (int i = 0; i <= kDeg; ++i)
            r.knots.push_back(kPatches);
        for (int j = 0; j < kCount; ++j)
            for (int i = 0; i < kCount; ++i) {
                r.coef.push_back(i + 0.2 * std::sin(j));
                r.coef.push_back(j + 0.2 * std::cos(i));
                r.coef.push_back(std::sin(0.7 * i) * std::cos(0.5 * j));
            }
        r.compact = new ktAG::agCompactSurface(kPatches, kPatches, kDeg, kDeg, 0, 0, 3, false);
        // The compact knot vectors run from -m to n + m: the full vector.
        for (int k = -kDeg; k <= kPatches + kDeg; ++k) {
            r.compact->uKnots[k] = r.knots[static_cast<size_t>(k + kDeg)];
            r.compact->vKnots[k] = r.knots[static_cast<size_t>(k + kDeg)];
        }
        for (int j = 0; j < kCount; ++j)
            for (int i = 0; i < kCount; ++i)
                std::copy(&r.coef[static_cast<size_t>((j * kCount + i) * 3)],
                          &r.coef[static_cast<size_t>((j * kCount + i) * 3)] + 3,
                          r.compact->cv(i, j));
        r.sisl = newSurf(kCount, kCount, kDeg + 1, kDeg + 1, r.knots.data(), r.knots.data(),
                         r.coef.data(), 1, 3, 1);
        unsigned long long state = 99;
        auto next = [&] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
        };
        for (int i = 0; i < 4096; ++i) {
            r.us.push_back(kPatches * next());
            r.vs.push_back(kPatches * next());
        }
        return r;
    }();
    return s;
}

// Plain tensor de Boor: S and partials to order k, 3 doubles each, in the
// order S, Su, Sv, Suu, Suv, Svv.
void plainSurface(const Surface& s, double u, double v, int k, double* out) {
    GeometryBench::plainTensorEval(s.knots, kCount, s.coef.data(), false, u, v, k, out);
}

void sislSurface(const Surface& s, double u, double v, int k, double* out, int& h1, int& h2) {
    double par[2] = {u, v}, normal[3];
    int status = 0;
    s1421(s.sisl, k, par, &h1, &h2, out, normal, &status);
}

void checkOnce(const Surface& s, int k) {
    const int entries = (k + 1) * (k + 2) / 2;
    double a[18], b[18], c[18];
    std::vector<double*> o;
    for (int e = 0; e < entries; ++e)
        o.push_back(a + 3 * e);
    int h1 = 0, h2 = 0;
    for (size_t i = 0; i < s.us.size(); i += 7) {
        s.compact->evaluate(s.us[i], s.vs[i], 1, 1, o.data(), k);
        plainSurface(s, s.us[i], s.vs[i], k, b);
        sislSurface(s, s.us[i], s.vs[i], k, c, h1, h2);
        for (int e = 0; e < 3 * entries; ++e)
            if (std::fabs(a[e] - b[e]) > 1e-9 * (1 + std::fabs(b[e])) ||
                std::fabs(a[e] - c[e]) > 1e-9 * (1 + std::fabs(c[e]))) {
                std::fprintf(stderr, "surface evaluations disagree at (%g, %g)\n", s.us[i],
                             s.vs[i]);
                std::abort();
            }
    }
}

void BM_CompactSurfaceEvaluate(benchmark::State& state) {
    const Surface& s = surface();
    const int k = static_cast<int>(state.range(0));
    checkOnce(s, k);
    double buf[18];
    double* out[6] = {buf, buf + 3, buf + 6, buf + 9, buf + 12, buf + 15};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (size_t i = 0; i < s.us.size(); ++i) {
            s.compact->evaluate(s.us[i], s.vs[i], 1, 1, out, k);
            benchmark::DoNotOptimize(buf);
        }
    }
    const double sec =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int64_t n = state.iterations();
    const double plainSec = GeometryBench::secondsFor(n, [&] {
        for (size_t i = 0; i < s.us.size(); ++i) {
            plainSurface(s, s.us[i], s.vs[i], k, buf);
            benchmark::DoNotOptimize(buf);
        }
    });
    const double sislSec = GeometryBench::secondsFor(n, [&] {
        int h1 = 0, h2 = 0;
        for (size_t i = 0; i < s.us.size(); ++i) {
            sislSurface(s, s.us[i], s.vs[i], k, buf, h1, h2);
            benchmark::DoNotOptimize(buf);
        }
    });
    const double evals = double(n) * double(s.us.size());
    state.counters["kernel_evals_s"] = evals / sec;
    state.counters["deboor_evals_s"] = evals / plainSec;
    state.counters["sisl_evals_s"] = evals / sislSec;
    state.counters["ratio_vs_deboor"] = plainSec / sec;
    state.counters["ratio_vs_sisl"] = sislSec / sec;
}
BENCHMARK(BM_CompactSurfaceEvaluate)->ArgName("order")->Arg(0)->Arg(1)->Arg(2);

} // namespace
