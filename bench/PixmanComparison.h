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

#include <algorithm>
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

/// Runs each side once on the target as it is now and compares what they
/// leave (each byte within `tolerance`: pixman divides by 255, we by 256 and
/// dither), then puts the target back. Counters compared (1 equal, 2 within
/// max_difference, 3 differ: the benchmark stops with an error) and, where
/// pixman runs its generic combiners, reference_slow. Call before the timed
/// loop.
inline bool compareBesidePixman(benchmark::State& state, const std::function<void()>& ours,
                                const std::function<void()>& pixman, void* target,
                                std::size_t targetBytes, int tolerance, bool pixmanSlowPath) {
    auto* bytes = static_cast<uint8_t*>(target);
    const std::vector<uint8_t> before(bytes, bytes + targetBytes);
    ours();
    const std::vector<uint8_t> oursOut(bytes, bytes + targetBytes);
    std::memcpy(bytes, before.data(), targetBytes);
    pixman();
    int worst = 0;
    for (std::size_t i = 0; i < targetBytes; ++i) {
        const int d = int(oursOut[i]) - int(bytes[i]);
        worst = std::max(worst, d < 0 ? -d : d);
    }
    std::memcpy(bytes, before.data(), targetBytes);
    if (pixmanSlowPath)
        state.counters["reference_slow"] = 1;
    if (worst > tolerance) {
        state.counters["compared"] = 3;
        state.SkipWithError("outputs differ beyond the tolerance");
        return false;
    }
    state.counters["compared"] = worst == 0 ? 1 : 2;
    if (worst > 0)
        state.counters["max_difference"] = worst;
    return true;
}

} // namespace BenchComparison
