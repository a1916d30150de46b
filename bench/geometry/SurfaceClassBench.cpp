// The B-spline surface class (AG_SURFACE) beside plain references.
//
// Evaluation: 1,000,000 (u, v) pairs on a bicubic surface of 10 x 10 spans,
// orders 0, 1 and 2, through the generic ag_srf_eval_any (class record,
// wrap, patch location from the remembered patch, quadrant rules, output
// reordering) beside a plain tensor de Boor loop over flat arrays and
// SISL's s1421 (libsisl-dev; the surface made with newSurf) on the same
// surface. The class hands the located patch to the surface algorithms'
// patch evaluator, which is not part of the object classes: this program
// fills that service entry with the same de Boor kernel as the plain loop,
// so the ratio to the plain loop is the cost of the class's own work.
// Counters: class_evals_s, deboor_evals_s, sisl_evals_s, ratio_vs_deboor
// and ratio_vs_sisl (reference time / class time, above 1: the class is
// faster). The three are checked equal once before timing.
//
// Check and stream of a bicubic surface of 100 x 100 spans: ag_check beside
// a linear walk over every node of the grid; ag_write and ag_read on a
// temporary file beside fwrite/fread of the same number of doubles with one
// byte-swap pass each way. Counters: ratio (reference time / class time).

#include "bench/geometry/BenchCurves.h"
#include "bench/geometry/BenchSurfaces.h"

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"

#include <benchmark/benchmark.h>

#include <sisl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kDeg = GeometryBench::kSrfDeg;

// A clamped bicubic of n x n spans: its node grid, its flat arrays and the
// columns of the last node of each knot run (for the patch evaluator).
struct BenchSurface {
    int spans = 0;
    int count = 0;             // control points per direction
    std::vector<double> knots; // full clamped vector, both directions
    std::vector<double> coef;  // count x count x 3, u fastest
    AG_SURFACE* srf = nullptr;
    double* values = nullptr; // distinct knot values, one block
    std::vector<int> spanOfValue;
    SISLSurf* sisl = nullptr;
};

BenchSurface* gEvalSurface = nullptr;

// Tensor sums on the span (iu, iv) of the full knot vector: derivative
// (a, b) into out.
void tensor(const BenchSurface& s, int iu, int iv, const double (*Nu)[kDeg + 1],
            const double (*Nv)[kDeg + 1], int a, int b, double* out) {
    double acc[3] = {0, 0, 0};
    for (int q = 0; q <= kDeg; ++q) {
        double row[3] = {0, 0, 0};
        const double* P = &s.coef[static_cast<size_t>(((iv - kDeg + q) * s.count + iu - kDeg) * 3)];
        for (int r = 0; r <= kDeg; ++r, P += 3)
            for (int c = 0; c < 3; ++c)
                row[c] += Nu[a][r] * P[c];
        for (int c = 0; c < 3; ++c)
            acc[c] += Nv[b][q] * row[c];
    }
    out[0] = acc[0];
    out[1] = acc[1];
    out[2] = acc[2];
}

int spanOf(const BenchSurface& s, double t) {
    return GeometryBench::benchSpan(s.knots, s.count, t);
}

// The plain loop: S and partials to order k in the caller's order.
void plainEval(const BenchSurface& s, double u, double v, int k, double* out) {
    GeometryBench::plainTensorEval(s.knots, s.count, s.coef.data(), false, u, v, k, out);
}

// The patch evaluator the class calls: the patch is the one whose
// lower-left node the class located, outputs by v then u order.
int benchSpanEval(double u, double v, int uOrder, int, AG_SURFACE* srf, double** out) {
    const BenchSurface& s = *gEvalSurface;
    const int iu = s.spanOfValue[static_cast<size_t>(srf->node->u - s.values)];
    const int iv = s.spanOfValue[static_cast<size_t>(srf->node->v - s.values)];
    double Nu[kDeg + 1][kDeg + 1], Nv[kDeg + 1][kDeg + 1];
    GeometryBench::benchBasis(s.knots, iu, u, uOrder, Nu);
    GeometryBench::benchBasis(s.knots, iv, v, uOrder, Nv);
    int at = 0;
    for (int b = 0; b <= uOrder; ++b)
        for (int a = 0; a + b <= uOrder; ++a, ++at)
            if (out[at] != nullptr)
                tensor(s, iu, iv, Nu, Nv, a, b, out[at]);
    return 0;
}

AG_SNODE* benchNodeNew(AG_SNODE* unext, AG_SNODE* uprev, AG_SNODE* vnext, AG_SNODE* vprev,
                       double* Pw, double* u, double* v) {
    auto* nd = static_cast<AG_SNODE*>(ag_alloc(sizeof(AG_SNODE)));
    *nd = AG_SNODE{unext, uprev, vnext, vprev, Pw, u, v};
    if (unext != nullptr)
        unext->uprev = nd;
    if (uprev != nullptr)
        uprev->unext = nd;
    if (vnext != nullptr)
        vnext->vprev = nd;
    if (vprev != nullptr)
        vprev->vnext = nd;
    return nd;
}

void start() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_services.srf_span_eval = benchSpanEval;
        ag_services.snode_new = benchNodeNew;
        return true;
    }();
    (void)started;
}

BenchSurface makeSurface(int spans) {
    start();
    BenchSurface s;
    s.spans = spans;
    s.count = spans + kDeg;
    for (int i = 0; i <= kDeg; ++i)
        s.knots.push_back(0.0);
    for (int i = 1; i < spans; ++i)
        s.knots.push_back(i);
    for (int i = 0; i <= kDeg; ++i)
        s.knots.push_back(spans);
    for (int j = 0; j < s.count; ++j)
        for (int i = 0; i < s.count; ++i) {
            s.coef.push_back(i + 0.2 * std::sin(j));
            s.coef.push_back(j + 0.2 * std::cos(i));
            s.coef.push_back(std::sin(0.7 * i) * std::cos(0.5 * j));
        }
    // The grid: nodes of our knot vector (the full one without its outer
    // pair), equal values sharing one pointer into one block.
    const int n = static_cast<int>(s.knots.size()) - 2;
    s.values = static_cast<double*>(ag_alloc(sizeof(double) * static_cast<size_t>(spans + 1)));
    for (int i = 0; i <= spans; ++i)
        s.values[i] = i;
    s.spanOfValue.assign(static_cast<size_t>(spans + 1), 0);
    for (int i = 0; i <= spans; ++i)
        s.spanOfValue[static_cast<size_t>(i)] = spanOf(s, i);
    std::vector<double*> cell(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        cell[static_cast<size_t>(i)] =
            s.values + static_cast<int>(s.knots[static_cast<size_t>(i + 1)]);
    auto* srf = static_cast<AG_SURFACE*>(ag_create(AG_SURFACE_ID));
    srf->dim = 3;
    srf->mu = srf->mv = kDeg;
    srf->nu = srf->nv = spans;
    std::vector<AG_SNODE*> nodes(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            AG_SNODE* nd = static_cast<AG_SNODE*>(ag_alloc(sizeof(AG_SNODE)));
            *nd = AG_SNODE{};
            nd->u = cell[static_cast<size_t>(c)];
            nd->v = cell[static_cast<size_t>(r)];
            if (c >= kDeg - 1 && r >= kDeg - 1) {
                nd->Pw = ag_dbl_alloc(3);
                const double* P =
                    &s.coef[static_cast<size_t>(((r - kDeg + 1) * s.count + c - kDeg + 1) * 3)];
                std::copy(P, P + 3, nd->Pw);
            }
            nodes[static_cast<size_t>(r * n + c)] = nd;
        }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            AG_SNODE* nd = nodes[static_cast<size_t>(r * n + c)];
            nd->unext = c + 1 < n ? nodes[static_cast<size_t>(r * n + c + 1)] : nullptr;
            nd->uprev = c > 0 ? nodes[static_cast<size_t>(r * n + c - 1)] : nullptr;
            nd->vnext = r + 1 < n ? nodes[static_cast<size_t>((r + 1) * n + c)] : nullptr;
            nd->vprev = r > 0 ? nodes[static_cast<size_t>((r - 1) * n + c)] : nullptr;
        }
    srf->node0 = srf->node = nodes[static_cast<size_t>((kDeg - 1) * n + kDeg - 1)];
    srf->noden = nodes[static_cast<size_t>((kDeg - 1 + spans) * n + kDeg - 1 + spans)];
    s.srf = srf;
    s.sisl = newSurf(s.count, s.count, kDeg + 1, kDeg + 1, s.knots.data(), s.knots.data(),
                     s.coef.data(), 1, 3, 1);
    return s;
}

const std::vector<double>& parameters(int spans) {
    static std::vector<double> uv = [spans] {
        std::vector<double> r;
        unsigned long long state = 1234;
        for (int i = 0; i < 2000000; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            r.push_back(spans * (static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0)));
        }
        return r;
    }();
    return uv;
}

void checkOnce(BenchSurface& s, const std::vector<double>& uv, int k) {
    const int entries = (k + 1) * (k + 2) / 2;
    double a[18], b[18], c[18], normal[3];
    std::vector<double*> out;
    for (int e = 0; e < entries; ++e)
        out.push_back(a + 3 * e);
    int h1 = 0, h2 = 0, status = 0;
    for (size_t i = 0; i + 1 < uv.size(); i += 2002) {
        if (ag_srf_eval_any(uv[i], uv[i + 1], s.srf, 1, k, out.data()) < 0)
            std::abort();
        plainEval(s, uv[i], uv[i + 1], k, b);
        double par[2] = {uv[i], uv[i + 1]};
        s1421(s.sisl, k, par, &h1, &h2, c, normal, &status);
        for (int e = 0; e < 3 * entries; ++e)
            if (std::fabs(a[e] - b[e]) > 1e-9 * (1 + std::fabs(b[e])) ||
                std::fabs(a[e] - c[e]) > 1e-9 * (1 + std::fabs(c[e]))) {
                std::fprintf(stderr, "surface evaluations disagree at (%g, %g)\n", uv[i],
                             uv[i + 1]);
                std::abort();
            }
    }
}

void BM_SurfaceClassEvaluate(benchmark::State& state) {
    static BenchSurface s = makeSurface(10);
    gEvalSurface = &s;
    const std::vector<double>& uv = parameters(10);
    const int k = static_cast<int>(state.range(0));
    checkOnce(s, uv, k);
    double buf[18];
    double* out[6] = {buf, buf + 3, buf + 6, buf + 9, buf + 12, buf + 15};
    double classSec = 0, plainSec = 0, sislSec = 0;
    int h1 = 0, h2 = 0, status = 0;
    double normal[3];
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i + 1 < uv.size(); i += 2) {
            ag_srf_eval_any(uv[i], uv[i + 1], s.srf, 1, k, out);
            benchmark::DoNotOptimize(buf);
        }
        auto t1 = std::chrono::steady_clock::now();
        for (size_t i = 0; i + 1 < uv.size(); i += 2) {
            plainEval(s, uv[i], uv[i + 1], k, buf);
            benchmark::DoNotOptimize(buf);
        }
        auto t2 = std::chrono::steady_clock::now();
        for (size_t i = 0; i + 1 < uv.size(); i += 2) {
            double par[2] = {uv[i], uv[i + 1]};
            s1421(s.sisl, k, par, &h1, &h2, buf, normal, &status);
            benchmark::DoNotOptimize(buf);
        }
        auto t3 = std::chrono::steady_clock::now();
        classSec += std::chrono::duration<double>(t1 - t0).count();
        plainSec += std::chrono::duration<double>(t2 - t1).count();
        sislSec += std::chrono::duration<double>(t3 - t2).count();
    }
    const double evals =
        static_cast<double>(state.iterations()) * static_cast<double>(uv.size() / 2);
    state.counters["class_evals_s"] = evals / classSec;
    state.counters["deboor_evals_s"] = evals / plainSec;
    state.counters["sisl_evals_s"] = evals / sislSec;
    state.counters["ratio_vs_deboor"] = plainSec / classSec;
    state.counters["ratio_vs_sisl"] = sislSec / classSec;
}
BENCHMARK(BM_SurfaceClassEvaluate)
    ->ArgName("order")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

BenchSurface& largeSurface() {
    static BenchSurface s = makeSurface(100);
    return s;
}

// The reference of the check: every node visited once along the rows.
double linearWalk(const AG_SURFACE* srf) {
    AG_SNODE* corner = srf->node0;
    while (corner->uprev != nullptr)
        corner = corner->uprev;
    while (corner->vprev != nullptr)
        corner = corner->vprev;
    double sum = 0;
    for (AG_SNODE* row = corner; row != nullptr; row = row->vnext)
        for (AG_SNODE* nd = row; nd != nullptr; nd = nd->unext)
            sum += *nd->u + (nd->Pw != nullptr ? nd->Pw[0] : 0.0);
    return sum;
}

void BM_SurfaceClassCheck(benchmark::State& state) {
    BenchSurface& s = largeSurface();
    gEvalSurface = &s;
    if (ag_check(s.srf) != 0) {
        std::fprintf(stderr, "the large surface does not check clean\n");
        std::abort();
    }
    double classSec = 0, walkSec = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ag_check(s.srf));
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(linearWalk(s.srf));
        auto t2 = std::chrono::steady_clock::now();
        classSec += std::chrono::duration<double>(t1 - t0).count();
        walkSec += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = walkSec / classSec;
}
BENCHMARK(BM_SurfaceClassCheck)->Unit(benchmark::kMillisecond);

void BM_SurfaceClassStream(benchmark::State& state) {
    BenchSurface& s = largeSurface();
    AG_MEM_IMAGE* image = ag_write_to_memory(s.srf);
    const size_t bytes = image->count;
    ag_mem_image_free(&image);
    std::vector<double> values(bytes / sizeof(double));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 0.5 * static_cast<double>(i);
    std::vector<uint64_t> buffer(values.size());
    std::vector<double> back(values.size());
    FILE* f = std::tmpfile();
    if (f == nullptr)
        std::abort();
    std::rewind(f);
    ag_write(s.srf, f);
    std::fflush(f);
    std::rewind(f);
    void* again = ag_read(f);
    if (again == nullptr || ag_compare(s.srf, again) != 0) {
        std::fprintf(stderr, "the large surface does not stream back equal\n");
        std::abort();
    }
    ag_free(&again);
    double classSec = 0, stdioSec = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::rewind(f);
        ag_write(s.srf, f);
        std::fflush(f);
        std::rewind(f);
        void* read = ag_read(f);
        auto t1 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < values.size(); ++i) {
            uint64_t u;
            std::memcpy(&u, &values[i], sizeof u);
            buffer[i] = __builtin_bswap64(u);
        }
        std::rewind(f);
        std::fwrite(buffer.data(), sizeof(uint64_t), buffer.size(), f);
        std::fflush(f);
        std::rewind(f);
        if (std::fread(buffer.data(), sizeof(uint64_t), buffer.size(), f) != buffer.size())
            std::abort();
        for (size_t i = 0; i < values.size(); ++i) {
            const uint64_t u = __builtin_bswap64(buffer[i]);
            std::memcpy(&back[i], &u, sizeof u);
        }
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(back.data());
        ag_free(&read);
        classSec += std::chrono::duration<double>(t1 - t0).count();
        stdioSec += std::chrono::duration<double>(t2 - t1).count();
    }
    std::fclose(f);
    state.counters["ratio"] = stdioSec / classSec;
}
BENCHMARK(BM_SurfaceClassStream)->Unit(benchmark::kMillisecond);

} // namespace
