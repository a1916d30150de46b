// Stream speed of the geometry object classes beside plain stdio: a
// control-point list of 100,000 3-D points and a curve list of 2,000 line
// curves are written with ag_write and read back with ag_read through the
// library's default file hooks, on a temporary file; the reference writes
// the same number of doubles with one fwrite after one byte-swap pass into
// a buffer and reads them back with one fread and one swap pass. Each
// iteration runs both, interleaved, on the same file. Counters:
// objects_mb_s, stdio_mb_s and ratio (reference time / object time, above
// 1: the object streams are faster). Both read-backs are checked equal to
// what was written, once, before timing.

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kPoints = 100000;
constexpr int kCurves = 2000;

void start() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        return true;
    }();
    (void)started;
}

void* makePoints() {
    AG_CP_LIST* l = ag_cp_list_new(nullptr, nullptr, kPoints, 3);
    int i = 0;
    for (AG_CPOINT* p = l->cp1; p != nullptr; p = p->next, ++i) {
        p->P[0] = i * 0.25;
        p->P[1] = -i * 0.5;
        p->P[2] = 1.0 / (i + 1);
    }
    return l;
}

void* makeCurves() {
    AG_CRVS_LIST* l = ag_crvs_list_new(nullptr);
    for (int i = 0; i < kCurves; ++i) {
        const double P[3] = {1.0 * i, 0.0, 0.5 * i}, Q[3] = {1.0 * i + 1.0, 2.0, 0.0};
        ag_crvs_list_append(l, ag_curve_line(P, Q, 3));
    }
    return l;
}

uint64_t swapped(uint64_t v) {
    return __builtin_bswap64(v);
}

// The reference: n doubles out with one swap pass and one fwrite, back
// with one fread and one swap pass.
void stdioRoundTrip(FILE* f, const std::vector<double>& values, std::vector<uint64_t>& buffer,
                    std::vector<double>& back) {
    const size_t n = values.size();
    buffer.resize(n);
    for (size_t i = 0; i < n; ++i) {
        uint64_t u;
        std::memcpy(&u, &values[i], sizeof u);
        buffer[i] = swapped(u);
    }
    std::rewind(f);
    if (std::fwrite(buffer.data(), sizeof(uint64_t), n, f) != n)
        std::abort();
    std::fflush(f);
    std::rewind(f);
    if (std::fread(buffer.data(), sizeof(uint64_t), n, f) != n)
        std::abort();
    back.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t u = swapped(buffer[i]);
        std::memcpy(&back[i], &u, sizeof u);
    }
}

void* objectRoundTrip(FILE* f, void* ob) {
    std::rewind(f);
    if (ag_write(ob, f) != 0)
        std::abort();
    std::fflush(f);
    std::rewind(f);
    return ag_read(f);
}

void runBeside(benchmark::State& state, void* (*make)()) {
    start();
    void* ob = make();
    // The reference moves as many doubles as the object's stream holds.
    AG_MEM_IMAGE* image = ag_write_to_memory(ob);
    const size_t bytes = image->count;
    ag_mem_image_free(&image);
    std::vector<double> values(bytes / sizeof(double));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<double>(i) * 0.125;
    std::vector<uint64_t> buffer;
    std::vector<double> back;
    FILE* f = std::tmpfile();
    if (f == nullptr)
        std::abort();

    // Agreement, once, which also warms the file and the caches.
    void* again = objectRoundTrip(f, ob);
    stdioRoundTrip(f, values, buffer, back);
    if (again == nullptr || ag_compare(ob, again) != 0 || back != values) {
        std::fprintf(stderr, "stream round trips disagree\n");
        std::abort();
    }
    ag_free(&again);

    double objectSec = 0.0, stdioSec = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        void* read = objectRoundTrip(f, ob);
        auto t1 = std::chrono::steady_clock::now();
        stdioRoundTrip(f, values, buffer, back);
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(back.data());
        ag_free(&read);
        objectSec += std::chrono::duration<double>(t1 - t0).count();
        stdioSec += std::chrono::duration<double>(t2 - t1).count();
    }
    std::fclose(f);
    ag_free(&ob);
    const double mb =
        static_cast<double>(bytes) * 2.0 * static_cast<double>(state.iterations()) / 1e6;
    state.counters["objects_mb_s"] = mb / objectSec;
    state.counters["stdio_mb_s"] = mb / stdioSec;
    state.counters["ratio"] = stdioSec / objectSec;
}

void BM_StreamControlPoints(benchmark::State& state) {
    runBeside(state, makePoints);
}
BENCHMARK(BM_StreamControlPoints)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_StreamCurveList(benchmark::State& state) {
    runBeside(state, makeCurves);
}
BENCHMARK(BM_StreamCurveList)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace
