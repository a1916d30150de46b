#pragma once

// Timing shared by the benchmarks that set our work beside a reference
// doing the same operation on the same bytes. One untimed warm-up run of
// each side, then every iteration runs ours (the benchmark's manual time)
// and the reference straight after it, so that the load of a shared machine
// falls on both alike; register with UseManualTime() and a few repetitions.
// Where one side takes microseconds and the other milliseconds, each side
// runs in a loop of its own instead (timeSidesApart, Honesty::timeApart).
// Counters:
//   ours_ms        our milliseconds per run
//   reference_ms   the reference's milliseconds per run
//   ratio          reference time / our time (above 1: we are faster)
// An optional setup runs untimed before each side's run.
//
// With Honesty (the second form) a benchmark also says what a reader of the
// ratio needs to trust it:
//   compared            1: both sides' outputs were checked equal before any
//                       timing; 2: checked within max_difference; 0: not
//                       compared (the note says why)
//   max_difference      the largest difference the check found (within what
//                       it allows): byte steps, or with difference_unit 1
//                       percent of the pixels
//   first_ms,           the first run of each side in this process, where a
//   reference_first_ms  user meets it (pages and pools not made yet)
//   reference_slow      1: the reference runs a slow path of its library, so
//                       the ratio flatters us
//   reference_bound     1: the reference only bounds the work (a copy or a
//                       fill of the same bytes), with no output to compare
// A failed comparison stops the benchmark with an error instead of timing
// two different jobs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace BenchComparison {

inline double secondsOfRun(const std::function<void()>& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// One run of a side, the setup (if any) untimed before it.
inline double secondsOfSide(const std::function<void()>& side, const std::function<void()>& setup) {
    if (setup)
        setup();
    return secondsOfRun(side);
}

/// The timed iterations: ours (the manual time), then the reference straight
/// after it; then ours_ms, reference_ms and ratio. False when nothing was
/// timed, and no counter is set.
inline bool timeSidesInTurn(benchmark::State& state, const std::function<void()>& ours,
                            const std::function<void()>& reference,
                            const std::function<void()>& setup) {
    double oursTotal = 0, referenceTotal = 0;
    for (auto _ : state) {
        const double t = secondsOfSide(ours, setup);
        state.SetIterationTime(t);
        oursTotal += t;
        referenceTotal += secondsOfSide(reference, setup);
    }
    const double n = double(state.iterations());
    if (n <= 0 || oursTotal <= 0)
        return false;
    state.counters["ours_ms"] = 1e3 * oursTotal / n;
    state.counters["reference_ms"] = 1e3 * referenceTotal / n;
    state.counters["ratio"] = referenceTotal / oursTotal;
    return true;
}

/// The timed iterations where one side takes microseconds and the other
/// milliseconds: in turn, the library's iteration count (picked for the
/// fast side) would run the slow side as often and the row would take
/// minutes. Here ours runs alone in the benchmark's loop (the manual time),
/// then the reference alone in a loop of its own until it has run as long
/// as ours did in all, at least once and never more often than ours; then
/// ours_ms, reference_ms and ratio as timeSidesInTurn sets them.
inline bool timeSidesApart(benchmark::State& state, const std::function<void()>& ours,
                           const std::function<void()>& reference,
                           const std::function<void()>& setup) {
    double oursTotal = 0;
    for (auto _ : state) {
        const double t = secondsOfSide(ours, setup);
        state.SetIterationTime(t);
        oursTotal += t;
    }
    const double n = double(state.iterations());
    if (n <= 0 || oursTotal <= 0)
        return false;
    double referenceTotal = 0, referenceRuns = 0;
    do {
        referenceTotal += secondsOfSide(reference, setup);
        referenceRuns += 1;
    } while (referenceTotal < oursTotal && referenceRuns < n);
    const double oursPerRun = oursTotal / n, referencePerRun = referenceTotal / referenceRuns;
    state.counters["ours_ms"] = 1e3 * oursPerRun;
    state.counters["reference_ms"] = 1e3 * referencePerRun;
    state.counters["reference_runs"] = referenceRuns;
    state.counters["ratio"] = referencePerRun / oursPerRun;
    return true;
}

inline void runBesideReference(benchmark::State& state, const std::function<void()>& ours,
                               const std::function<void()>& reference,
                               const std::function<void()>& setup = {}) {
    secondsOfSide(ours, setup);
    secondsOfSide(reference, setup);
    timeSidesInTurn(state, ours, reference, setup);
}

/// What a comparison of both sides' outputs found.
struct Comparison {
    enum Kind { NotCompared = 0, Equal = 1, WithinTolerance = 2, Different = 3 };
    /// What maxDifference counts: steps of one byte, or percent of the
    /// pixels (where one side softens edges the other keeps hard).
    enum Unit { ByteSteps = 0, Percent = 1 };
    Kind kind = NotCompared;
    double maxDifference = 0;
    Unit unit = ByteSteps;
    std::string detail; // what differs, for the error message

    static Comparison equal() { return {Equal, 0, ByteSteps, {}}; }
    static Comparison within(double found, Unit unit = ByteSteps) {
        return {WithinTolerance, found, unit, {}};
    }
    static Comparison different(std::string why) {
        return {Different, 0, ByteSteps, std::move(why)};
    }
};

/// The comparison's counters: compared, max_difference and difference_unit.
inline void reportComparison(benchmark::State& state, const Comparison& found) {
    state.counters["compared"] = double(found.kind);
    if (found.kind == Comparison::WithinTolerance) {
        state.counters["max_difference"] = found.maxDifference;
        state.counters["difference_unit"] = double(found.unit);
    }
}

/// The first run of a side in this process: a static of the benchmark's, so
/// that only the process's first call records it and every repetition
/// prints the same figure.
struct FirstUse {
    double ours = -1, reference = -1;
};

struct Honesty {
    /// Runs once before any timing, after one run of each side; null: the
    /// outputs cannot be compared.
    std::function<Comparison()> compare;
    /// Where the first use is recorded; null: not printed.
    FirstUse* firstUse = nullptr;
    bool referenceSlowPath = false;
    /// Time the sides in loops of their own (timeSidesApart) rather than in
    /// turn: for a side of microseconds beside one of milliseconds.
    bool timeApart = false;
};

inline void runBesideReference(benchmark::State& state, const std::function<void()>& ours,
                               const std::function<void()>& reference, const Honesty& honesty,
                               const std::function<void()>& setup = {}) {
    const double oursFirst = secondsOfSide(ours, setup);
    const double referenceFirst = secondsOfSide(reference, setup);
    if (honesty.firstUse && honesty.firstUse->ours < 0) {
        honesty.firstUse->ours = oursFirst;
        honesty.firstUse->reference = referenceFirst;
    }
    Comparison found;
    if (honesty.compare) {
        found = honesty.compare();
        if (found.kind == Comparison::Different) {
            std::fprintf(stderr, "outputs differ: %s\n", found.detail.c_str());
            state.SkipWithError(("outputs differ: " + found.detail).c_str());
            return;
        }
    }
    if (!(honesty.timeApart ? timeSidesApart(state, ours, reference, setup)
                            : timeSidesInTurn(state, ours, reference, setup)))
        return;
    reportComparison(state, found);
    if (honesty.firstUse) {
        state.counters["first_ms"] = 1e3 * honesty.firstUse->ours;
        state.counters["reference_first_ms"] = 1e3 * honesty.firstUse->reference;
    }
    if (honesty.referenceSlowPath)
        state.counters["reference_slow"] = 1;
}

/// The largest difference of one byte between two buffers of `bytes`.
inline int maxByteDifference(const void* a, const void* b, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    int worst = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const int d = p[i] > q[i] ? p[i] - q[i] : q[i] - p[i];
        worst = d > worst ? d : worst;
    }
    return worst;
}

/// Equal, within `tolerance` (one byte's largest difference) or different.
inline Comparison compareBytes(const void* ours, const void* reference, size_t bytes,
                               int tolerance) {
    const int worst = maxByteDifference(ours, reference, bytes);
    if (worst == 0)
        return Comparison::equal();
    if (worst <= tolerance)
        return Comparison::within(worst);
    return Comparison::different("a byte differs by " + std::to_string(worst) + " (allowed " +
                                 std::to_string(tolerance) + ")");
}

} // namespace BenchComparison
