#pragma once

// Timing shared by the benchmarks that set our work beside a reference
// doing the same operation on the same bytes. One untimed warm-up run of
// each side, then every iteration runs ours (the benchmark's manual time)
// and the reference straight after it, so that the load of a shared machine
// falls on both alike; register with UseManualTime() and a few repetitions.
// Counters:
//   ours_ms        our milliseconds per run
//   reference_ms   the reference's milliseconds per run
//   ratio          reference time / our time (above 1: we are faster)
// An optional setup runs untimed before each side's run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace BenchComparison {

inline double secondsOfRun(const std::function<void()>& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline void runBesideReference(benchmark::State& state, const std::function<void()>& ours,
                               const std::function<void()>& reference,
                               const std::function<void()>& setup = {}) {
    auto timed = [&](const std::function<void()>& side) {
        if (setup)
            setup();
        return secondsOfRun(side);
    };
    timed(ours);
    timed(reference);
    double oursTotal = 0, referenceTotal = 0;
    for (auto _ : state) {
        const double t = timed(ours);
        state.SetIterationTime(t);
        oursTotal += t;
        referenceTotal += timed(reference);
    }
    const double n = double(state.iterations());
    if (n <= 0 || oursTotal <= 0)
        return;
    state.counters["ours_ms"] = 1e3 * oursTotal / n;
    state.counters["reference_ms"] = 1e3 * referenceTotal / n;
    state.counters["ratio"] = referenceTotal / oursTotal;
}

} // namespace BenchComparison
