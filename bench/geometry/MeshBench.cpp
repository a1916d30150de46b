// Polygon mesh building and copying beside a plain indexed mesh: a grid of
// 501 x 1001 vertices cut into 1,000,000 triangles is built with
// ag_mesh_from_arrays (vertices, edges found through each vertex's edge
// array, faces with their directions) and copied with ag_mesh_copy. The
// reference builds the same mesh into plain vectors, finding each edge
// through a hash map keyed by its vertex pair, and copies it as vectors
// (the vertex-to-edge lists deep-copied). Each iteration runs both,
// interleaved, on the same triples. Counters: ratio (reference time / mesh
// time, above 1: the library's mesh is faster), and the edge count of
// both, checked equal once before timing. Measured on the shared build
// machine (release): building about 6 to 7 (the vertex's own edge array
// answers the pair lookup without hashing), copying about 0.06 to 0.13
// (the plain copy is a handful of block copies; the library's copy
// allocates every element and relinks it through side tables hashed by
// address, so that the source keeps its labels).

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agMesh.h"
#include "Components/Geometry/Objects/agObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kColumns = 500;
constexpr int kRows = 1000;

void startMeshes() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        return true;
    }();
    (void)started;
}

struct Grid {
    std::vector<double> points;
    std::vector<double*> coords;
    std::vector<int> triples;
    int nverts = 0;
    int nfaces = 0;
};

const Grid& grid() {
    static const Grid g = [] {
        Grid out;
        const int w = kColumns + 1, h = kRows + 1;
        out.nverts = w * h;
        out.points.resize(static_cast<size_t>(3 * out.nverts));
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                double* P = &out.points[static_cast<size_t>(3 * (r * w + c))];
                P[0] = c;
                P[1] = r;
                P[2] = 0.01 * ((c * 7 + r * 3) % 11);
            }
        for (int i = 0; i < out.nverts; ++i)
            out.coords.push_back(&out.points[static_cast<size_t>(3 * i)]);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const int a = r * w + c + 1, b = a + 1, d = a + w, e = d + 1;
                out.triples.insert(out.triples.end(), {a, b, e, a, e, d});
            }
        out.nfaces = static_cast<int>(out.triples.size() / 3);
        return out;
    }();
    return g;
}

// The reference: plain arrays, edges found through a hash map of vertex
// pairs.
struct PlainMesh {
    std::vector<double> coords;
    std::vector<int> edgeEnds;  // two per edge
    std::vector<int> faceEdges; // three per face
    std::vector<unsigned char> faceReverse;
    std::vector<std::vector<int>> vertexEdges;
    std::vector<std::vector<int>> edgeFaces;
};

PlainMesh plainBuild(const Grid& g) {
    PlainMesh m;
    m.coords = g.points;
    m.vertexEdges.resize(static_cast<size_t>(g.nverts + 1));
    std::unordered_map<uint64_t, int> byPair;
    byPair.reserve(static_cast<size_t>(g.nfaces) * 2);
    auto edgeOf = [&](int x, int y, unsigned char* reverse) {
        const uint64_t lo = static_cast<uint64_t>(x < y ? x : y),
                       hi = static_cast<uint64_t>(x < y ? y : x);
        auto [it, made] = byPair.try_emplace(lo << 32 | hi, static_cast<int>(m.edgeFaces.size()));
        if (made) {
            m.edgeEnds.insert(m.edgeEnds.end(), {x, y});
            m.edgeFaces.emplace_back();
            m.vertexEdges[static_cast<size_t>(x)].push_back(it->second);
            m.vertexEdges[static_cast<size_t>(y)].push_back(it->second);
            *reverse = 0;
        } else {
            *reverse = m.edgeEnds[static_cast<size_t>(2 * it->second)] == y ? 1 : 0;
        }
        return it->second;
    };
    for (int k = 0; k < g.nfaces; ++k) {
        const int* t = &g.triples[static_cast<size_t>(3 * k)];
        unsigned char r[3];
        const int e[3] = {edgeOf(t[1], t[2], &r[0]), edgeOf(t[2], t[0], &r[1]),
                          edgeOf(t[0], t[1], &r[2])};
        for (int i = 0; i < 3; ++i) {
            m.faceEdges.push_back(e[i]);
            m.faceReverse.push_back(r[i]);
            m.edgeFaces[static_cast<size_t>(e[i])].push_back(k);
        }
    }
    return m;
}

AG_MESH* meshBuild(const Grid& g) {
    return ag_mesh_from_arrays(g.nverts, 0, g.nfaces, g.coords.data(), nullptr,
                               reinterpret_cast<const int(*)[3]>(g.triples.data()));
}

void checkAgreement(AG_MESH* mesh, const PlainMesh& plain) {
    if (mesh == nullptr || ag_mesh_count(mesh, 1) != static_cast<int>(plain.edgeFaces.size()) ||
        ag_mesh_count(mesh, 2) != static_cast<int>(plain.faceReverse.size() / 3)) {
        std::fprintf(stderr, "mesh and plain mesh disagree\n");
        std::abort();
    }
}

void BM_MeshBuildFromArrays(benchmark::State& state) {
    startMeshes();
    const Grid& g = grid();
    AG_MESH* warm = meshBuild(g);
    checkAgreement(warm, plainBuild(g));
    state.counters["edges"] = ag_mesh_count(warm, 1);
    ag_free(&warm);
    double meshSec = 0.0, plainSec = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        AG_MESH* mesh = meshBuild(g);
        auto t1 = std::chrono::steady_clock::now();
        PlainMesh plain = plainBuild(g);
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(mesh);
        benchmark::DoNotOptimize(plain.faceEdges.data());
        ag_free(&mesh);
        meshSec += std::chrono::duration<double>(t1 - t0).count();
        plainSec += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = plainSec / meshSec;
}
BENCHMARK(BM_MeshBuildFromArrays)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void BM_MeshCopy(benchmark::State& state) {
    startMeshes();
    const Grid& g = grid();
    AG_MESH* mesh = meshBuild(g);
    const PlainMesh plain = plainBuild(g);
    checkAgreement(mesh, plain);
    AG_MESH* warm = ag_mesh_copy(mesh);
    if (ag_compare(mesh, warm) != 0) {
        std::fprintf(stderr, "mesh copy differs\n");
        std::abort();
    }
    ag_free(&warm);
    double meshSec = 0.0, plainSec = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        AG_MESH* copy = ag_mesh_copy(mesh);
        auto t1 = std::chrono::steady_clock::now();
        PlainMesh plainCopy = plain;
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(copy);
        benchmark::DoNotOptimize(plainCopy.faceEdges.data());
        ag_free(&copy);
        meshSec += std::chrono::duration<double>(t1 - t0).count();
        plainSec += std::chrono::duration<double>(t2 - t1).count();
    }
    ag_free(&mesh);
    state.counters["ratio"] = plainSec / meshSec;
}
BENCHMARK(BM_MeshCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

} // namespace
