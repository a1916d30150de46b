#pragma once

// Timing shared by the benchmarks that run pixman beside our code: after
// Google Benchmark's timed loop, ours, pixman's and a memcpy of the target's
// bytes run the same number of times, timed alike, and the ratios go into
// the benchmark's counters:
//   pixman_Mpix_s     pixman's pixels per second on the same work
//   ratio_vs_pixman   pixman's time / our time (above 1: we are faster)
//   memcpy_Mpix_s     memcpy of the target's bytes: the bandwidth ceiling
//   ratio_vs_memcpy   memcpy's time / our time

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace BenchComparison {

template <class F> double secondsFor(int64_t n, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < n; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline void reportBesidePixman(benchmark::State& state, int64_t pixels,
                               const std::function<void()>& ours,
                               const std::function<void()>& pixman, const void* target,
                               std::size_t targetBytes) {
    const int64_t n = state.iterations();
    state.SetItemsProcessed(n * pixels);
    std::vector<uint8_t> copy(targetBytes);
    const double oursSec = secondsFor(n, ours);
    const double pixmanSec = secondsFor(n, pixman);
    const double memcpySec = secondsFor(n, [&] {
        std::memcpy(copy.data(), target, targetBytes);
        benchmark::DoNotOptimize(copy.data());
    });
    const double mpix = double(n) * double(pixels) / 1e6;
    state.counters["pixman_Mpix_s"] = mpix / pixmanSec;
    state.counters["ratio_vs_pixman"] = pixmanSec / oursSec;
    state.counters["memcpy_Mpix_s"] = mpix / memcpySec;
    state.counters["ratio_vs_memcpy"] = memcpySec / oursSec;
}

} // namespace BenchComparison
