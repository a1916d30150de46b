#pragma once

// Our routine and SISL's timed over the same pairs in interleaved rounds
// (ours, then SISL's, once per benchmark iteration), so load drifts hit
// both sides alike. Counters: lib_pairs_s, sisl_pairs_s and ratio (SISL
// time / ours; above 1 we are faster).

#include <benchmark/benchmark.h>

#include <chrono>

namespace GeometryBench {

/// The check a row made before timing, in the counters scripts/bench
/// reads: both sides' results agreed within `tolerance`, a length or a
/// parameter in the model's own units (compared 2, difference_unit 2), or
/// exactly (tolerance 0: compared 1). A row whose check fails aborts
/// before it gets here.
inline void reportAgreed(benchmark::State& state, double tolerance) {
    if (tolerance <= 0) {
        state.counters["compared"] = 1;
        return;
    }
    state.counters["compared"] = 2;
    state.counters["max_difference"] = tolerance;
    state.counters["difference_unit"] = 2;
}

template <class Pairs, class Ours, class Sisl>
void timePairsInterleaved(benchmark::State& state, Pairs& pairs, Ours ours, Sisl sisl) {
    using Clock = std::chrono::steady_clock;
    double libSec = 0, sislSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (auto& p : pairs)
            benchmark::DoNotOptimize(ours(p));
        auto t1 = Clock::now();
        for (auto& p : pairs)
            benchmark::DoNotOptimize(sisl(p));
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        sislSec += std::chrono::duration<double>(t2 - t1).count();
    }
    const double total = double(state.iterations()) * double(pairs.size());
    state.counters["lib_pairs_s"] = total / libSec;
    state.counters["sisl_pairs_s"] = total / sislSec;
    state.counters["ratio"] = sislSec / libSec;
}

} // namespace GeometryBench
