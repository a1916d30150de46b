// Triangular Bezier evaluation and tessellation-mesh edge collapse.
//
// BM_TribezierEval/n: 1,000,000 points with their first scaled partials
// (Su, Sv: the partials divided by n) of a polynomial patch of degree n
// (3 and 6) in three coordinates, by ag_tribezier_eval (de Casteljau on a
// copy of the net) beside a direct Bernstein sum over the same net (powers
// of u, v and w tabled per point, trinomial coefficients precomputed).
// Both run interleaved on the same parameter pairs; the outputs are checked
// equal once before timing.
//
// BM_TssCollapse: a tessellation mesh of 99,846 edges (a 129 x 129 grid of
// cells, two triangles each) loses 10 % of its edges by 1,664 collapses of
// cell diagonals (each removes the diagonal, its twin and both triangles).
// Every collapse scans all edges of the mesh for ends at the removed
// vertex; the reference is that scan alone over compact data: a plain loop
// over an array of 99,846 vertex pairs, once per collapse. The ratio shows
// what the collapse's own scan costs beside the cheapest possible one: the
// quadratic term of collapsing a fixed share of a mesh.
//
// Counters: ratio (reference time / library time, above 1: the library is
// faster). Measured on the shared build machine under load (release):
// evaluation about 1.9 at degree 3 and 0.95 at degree 6; collapse about
// 0.055 (each collapse walks the linked edge ring, 152-byte records spread
// over the pool blocks, where the reference streams 8 bytes per edge).

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Objects/agTribezier.h"
#include "Components/Geometry/Objects/agTssMesh.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

void startTessellation() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        return true;
    }();
    (void)started;
}

constexpr int kTriPoints = 1000000;

struct TriSetup {
    AG_TRIBEZIER* patch = nullptr;
    std::vector<double> uv;
    std::vector<double> multi; // trinomial coefficient per net point
};

TriSetup triSetup(int n) {
    TriSetup s;
    s.patch = ag_tribezier_new(n, 3, 0);
    std::mt19937 rng(42u + static_cast<unsigned>(n));
    std::uniform_real_distribution<double> coord(-1.0, 1.0), unit(0.0, 1.0);
    const int points = (n + 1) * (n + 2) / 2;
    for (int k = 0; k < 3 * points; ++k)
        s.patch->P[k] = coord(rng);
    for (int k = 0; k < kTriPoints; ++k) {
        double u = unit(rng), v = unit(rng);
        if (u + v > 1.0) {
            u = 1.0 - u;
            v = 1.0 - v;
        }
        s.uv.push_back(u);
        s.uv.push_back(v);
    }
    auto fact = [](int m) {
        double f = 1.0;
        for (int i = 2; i <= m; ++i)
            f *= i;
        return f;
    };
    for (int r = 0; r <= n; ++r)
        for (int j = 0; j <= r; ++j)
            s.multi.push_back(fact(n) / (fact(r - j) * fact(j) * fact(n - r)));
    return s;
}

// The reference: the Bernstein sum and its first partials divided by n.
void bernsteinSum(const TriSetup& s, int n, double u, double v, double* P, double* Su, double* Sv) {
    const double w = 1.0 - u - v;
    double pu[8], pv[8], pw[8];
    pu[0] = pv[0] = pw[0] = 1.0;
    for (int i = 1; i <= n; ++i) {
        pu[i] = pu[i - 1] * u;
        pv[i] = pv[i - 1] * v;
        pw[i] = pw[i - 1] * w;
    }
    for (int c = 0; c < 3; ++c)
        P[c] = Su[c] = Sv[c] = 0.0;
    const double* net = s.patch->P;
    int k = 0;
    for (int r = 0; r <= n; ++r)
        for (int j = 0; j <= r; ++j, ++k) {
            const int i = r - j, l = n - r;
            const double m = s.multi[static_cast<size_t>(k)];
            const double b = m * pu[i] * pv[j] * pw[l];
            const double dw = l > 0 ? l * pu[i] * pv[j] * pw[l - 1] : 0.0;
            const double du = (i > 0 ? i * pu[i - 1] * pv[j] * pw[l] : 0.0) - dw;
            const double dv = (j > 0 ? j * pu[i] * pv[j - 1] * pw[l] : 0.0) - dw;
            for (int c = 0; c < 3; ++c) {
                P[c] += b * net[3 * k + c];
                Su[c] += m * du * net[3 * k + c] / n;
                Sv[c] += m * dv * net[3 * k + c] / n;
            }
        }
}

void BM_TribezierEval(benchmark::State& state) {
    startTessellation();
    const int n = static_cast<int>(state.range(0));
    TriSetup s = triSetup(n);
    double out[3][3], ref[3][3];
    double* o[3] = {out[0], out[1], out[2]};
    for (int k = 0; k < 1000; ++k) {
        const double u = s.uv[static_cast<size_t>(2 * k)], v = s.uv[static_cast<size_t>(2 * k + 1)];
        ag_tribezier_eval(s.patch, u, v, 1, o);
        bernsteinSum(s, n, u, v, ref[0], ref[1], ref[2]);
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 3; ++c)
                if (std::fabs(out[a][c] - ref[a][c]) > 1e-9) {
                    std::fprintf(stderr, "tri-Bezier and Bernstein sum disagree\n");
                    std::abort();
                }
    }
    double libSec = 0.0, refSec = 0.0;
    for (auto _ : state) {
        double sum = 0.0;
        auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kTriPoints; ++k) {
            ag_tribezier_eval(s.patch, s.uv[static_cast<size_t>(2 * k)],
                              s.uv[static_cast<size_t>(2 * k + 1)], 1, o);
            sum += out[0][0] + out[1][1] + out[2][2];
        }
        auto t1 = std::chrono::steady_clock::now();
        for (int k = 0; k < kTriPoints; ++k) {
            bernsteinSum(s, n, s.uv[static_cast<size_t>(2 * k)],
                         s.uv[static_cast<size_t>(2 * k + 1)], ref[0], ref[1], ref[2]);
            sum += ref[0][0] + ref[1][1] + ref[2][2];
        }
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sum);
        libSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
    }
    ag_free(&s.patch);
    state.counters["ratio"] = refSec / libSec;
}
BENCHMARK(BM_TribezierEval)
    ->Arg(3)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3);

constexpr int kCells = 129;

struct GridMesh {
    AG_TSS_MESH* mesh = nullptr;
    std::vector<AG_TSS_EDGE*> diagonals; // to collapse, no two sharing a vertex
};

GridMesh gridMesh() {
    GridMesh g;
    g.mesh = ag_tss_mesh_new(1024, 2048, 1024);
    const int w = kCells + 1;
    std::vector<AG_TSS_VERTEX*> V;
    for (int r = 0; r <= kCells; ++r)
        for (int c = 0; c <= kCells; ++c) {
            AG_TSS_VERTEX* v = ag_tss_new_vertex(g.mesh);
            const double P[3] = {double(c), double(r), 0.0};
            ag_tss_vertex_set_position(v, P);
            ag_tss_add_vertex(g.mesh, v);
            V.push_back(v);
        }
    std::unordered_map<uint64_t, AG_TSS_EDGE*> byPair;
    auto triangle = [&](int a, int b, int c, bool keepDiagonal) {
        AG_TSS_POLYGON* p = ag_tss_new_polygon(g.mesh);
        ag_tss_add_polygon(g.mesh, p);
        const int loop[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            const int i = loop[k], j = loop[(k + 1) % 3];
            AG_TSS_EDGE* e = ag_tss_new_edge(g.mesh);
            ag_tss_add_edge(g.mesh, e);
            ag_tss_polygon_add_edge(p, e, nullptr);
            ag_tss_edge_set_vertex(e, 0, V[static_cast<size_t>(i)]);
            ag_tss_edge_set_vertex(e, 1, V[static_cast<size_t>(j)]);
            ag_tss_edge_set_end(e, 0, nullptr, i % w, i / w, 0, 0);
            ag_tss_edge_set_end(e, 1, nullptr, j % w, j / w, 0, 0);
            auto it = byPair.find(static_cast<uint64_t>(j) << 32 | static_cast<uint32_t>(i));
            if (it != byPair.end())
                ag_tss_edge_set_twins(e, it->second);
            byPair[static_cast<uint64_t>(i) << 32 | static_cast<uint32_t>(j)] = e;
            if (keepDiagonal && k == 0)
                g.diagonals.push_back(e);
        }
    };
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c) {
            const int a = r * w + c, b = a + 1, d = a + w, e = d + 1;
            triangle(a, b, e, false);
            // Diagonals of cells two apart in both directions: no two share a
            // vertex.
            triangle(a, e, d, r % 2 == 0 && c % 2 == 0);
        }
    g.diagonals.resize(1664);
    return g;
}

void BM_TssCollapse(benchmark::State& state) {
    startTessellation();
    double libSec = 0.0, refSec = 0.0;
    int edges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GridMesh g = gridMesh();
        edges = g.mesh->edge_count;
        std::vector<int> pairs;
        for (int i = 0; i < edges; ++i)
            pairs.insert(pairs.end(), {i % 16901, (i * 7) % 16901});
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        for (AG_TSS_EDGE* e : g.diagonals)
            if (ag_tss_edge_collapse(&e, 0, g.mesh) != 6)
                std::abort();
        auto t1 = std::chrono::steady_clock::now();
        long hits = 0;
        for (size_t k = 0; k < g.diagonals.size(); ++k) {
            const int x = static_cast<int>(k * 10);
            for (int i = 0; i < edges; ++i)
                hits += (pairs[static_cast<size_t>(2 * i)] == x) +
                        (pairs[static_cast<size_t>(2 * i + 1)] == x);
        }
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(hits);
        libSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
        state.PauseTiming();
        ag_tss_mesh_free(&g.mesh);
        state.ResumeTiming();
    }
    state.counters["edges"] = edges;
    state.counters["ratio"] = refSec / libSec;
}
BENCHMARK(BM_TssCollapse)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

} // namespace
