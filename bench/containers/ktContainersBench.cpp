// The framework's signals and plain containers beside the standard library
// doing the same work in the same run: signal emission against a vector of
// std::function, array appends against std::vector, string-keyed hash maps
// against std::unordered_map and ordered maps against std::map.

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktStringContainers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using ktString::IString;

namespace {

// The receiver for both signal benchmarks. The sum gives every call a visible effect, so the calls
// can't be dropped as dead code; the tracking signal is only used by the framework's side, which
// passes it to connect with each connection.
struct Listener {
    void onValue(int value) { sum += value; }
    long sum = 0;
    ktRTB::Signal tracking;
};

void BM_SignalEmit_kt(benchmark::State& state) {
    // Declared before the signal, so it is destroyed after it: the connections point at this
    // object and must not outlive it.
    Listener listener;
    ktRTB::SignalOf<int> signal;
    for (int64_t i = 0; i < state.range(0); ++i)
        ktRTB::connect(signal, ktRTB::makeFunction(&listener, &Listener::onValue),
                       listener.tracking);
    for (auto _ : state)
        signal.emit(1);
    benchmark::DoNotOptimize(listener.sum);
    // Items are listener calls, not emissions: with 64 connections one iteration counts 64 items,
    // which keeps the per-item rates of the 1, 8 and 64 rows comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SignalEmit_std(benchmark::State& state) {
    Listener listener;
    std::vector<std::function<void(int)>> listeners;
    for (int64_t i = 0; i < state.range(0); ++i)
        listeners.emplace_back([&listener](int v) { listener.onValue(v); });
    for (auto _ : state) {
        // Runs from the last added function to the first. The order doesn't affect the result, as
        // each call adds 1 to the same sum.
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
            (*it)(1);
    }
    benchmark::DoNotOptimize(listener.sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The array is created, grown from empty and destroyed inside the timed loop with no reserve, so
// reallocation while growing is part of the figure, as it is for the vector.
void BM_ArrayPush_kt(benchmark::State& state) {
    for (auto _ : state) {
        ktDynArrayOf<int32_t> array;
        for (int32_t i = 0; i < state.range(0); ++i)
            array.pushBack(i);
        // Making the data pointer escape keeps the compiler from discarding an array that nothing
        // reads afterwards.
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ArrayPush_std(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<int32_t> array;
        for (int32_t i = 0; i < state.range(0); ++i)
            array.push_back(i);
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The pointer array is driven through free functions and a run-time element type descriptor
// instead of a template. The same address is pushed every time, since only the cost of appending
// matters.
void BM_ArrayPushPointer_kt(benchmark::State& state) {
    int target = 0;
    for (auto _ : state) {
        ktDynArray array;
        dynArrayInitEmpty(&array, &ktDynArrayPointerType);
        for (int64_t i = 0; i < state.range(0); ++i)
            dynArrayPushPointer(&array, &target);
        benchmark::DoNotOptimize(array.data);
        // Each iteration initialises the array anew, so it has to be released here first. This
        // stays in the timed body because the vector's destructor is timed in the counterpart.
        dynArrayDestroy(&array);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ArrayPushPointer_std(benchmark::State& state) {
    int target = 0;
    for (auto _ : state) {
        std::vector<void*> array;
        for (int64_t i = 0; i < state.range(0); ++i)
            array.push_back(&target);
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Keys like preference and resource names.
std::vector<std::u16string> makeKeys(int64_t n) {
    // The fixed seed yields the same sequence on every call, so both sides of a pair get identical
    // keys.
    std::mt19937 rng(7);
    std::vector<std::u16string> keys;
    for (int64_t i = 0; i < n; ++i) {
        std::u16string key = u"preference.";
        for (int c = 0; c < 8; ++c)
            key += static_cast<char16_t>(u'a' + rng() % 26);
        key += u'.';
        // Writes the index with its lowest digit first: 120 becomes "021", and 0 adds nothing
        // after the dot. The last character is a nonzero leading digit, so different indexes never
        // give the same suffix and all keys are distinct, even if the random letters repeat.
        for (int64_t v = i; v > 0; v /= 10)
            key += static_cast<char16_t>(u'0' + v % 10);
        keys.push_back(key);
    }
    return keys;
}

// Keeps the order of the keys. Callers convert before their timed loop, so building the strings is
// not measured.
std::vector<IString> toIStrings(const std::vector<std::u16string>& keys) {
    std::vector<IString> out;
    for (const auto& k : keys)
        out.emplace_back(k.data(), static_cast<uint32_t>(k.size()));
    return out;
}

// Hashes through a view, which the standard guarantees to give the same value as hashing the
// string itself.
struct U16Hash {
    size_t operator()(const std::u16string& s) const {
        return std::hash<std::u16string_view>()(std::u16string_view(s));
    }
};

// Each iteration fills a new map from empty, so growth and destruction are timed along with the
// inserts. The keys are distinct, so no insert meets an existing entry.
void BM_HashMapInsert_kt(benchmark::State& state) {
    auto keys = toIStrings(makeKeys(state.range(0)));
    for (auto _ : state) {
        ktIStringHashMap<int> map;
        int v = 0;
        for (const IString& k : keys)
            map.insert(k, v++);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each emplace copies its key into a newly allocated node, so the string copy is part of the
// measured cost.
void BM_HashMapInsert_std(benchmark::State& state) {
    auto keys = makeKeys(state.range(0));
    for (auto _ : state) {
        std::unordered_map<std::u16string, int, U16Hash> map;
        int v = 0;
        for (const auto& k : keys)
            map.emplace(k, v++);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The map is filled once, outside the timing, and only successful lookups are measured. The result
// of find is dereferenced unchecked, which holds because the same key list filled the map.
void BM_HashMapFind_kt(benchmark::State& state) {
    auto keys = toIStrings(makeKeys(state.range(0)));
    ktIStringHashMap<int> map;
    int v = 0;
    for (const IString& k : keys)
        map.insert(k, v++);
    for (auto _ : state) {
        long sum = 0;
        for (const IString& k : keys)
            sum += *map.find(k);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HashMapFind_std(benchmark::State& state) {
    auto keys = makeKeys(state.range(0));
    std::unordered_map<std::u16string, int, U16Hash> map;
    int v = 0;
    for (const auto& k : keys)
        map.emplace(k, v++);
    for (auto _ : state) {
        // Adding up the found values forces each one to be read. With 100 keys the values are 0 to
        // 99 and the sum is 4950.
        long sum = 0;
        for (const auto& k : keys)
            sum += map.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Gives distinct keys for n up to 1000003: that modulus is prime and does not divide 7919, so no
// product repeats a remainder before then. For example, i = 126 gives 997794 and i = 127 wraps
// round to 5710.
std::vector<int> shuffledInts(int64_t n) {
    std::vector<int> keys;
    for (int64_t i = 0; i < n; ++i)
        keys.push_back(static_cast<int>(i * 7919 % 1000003));
    // Without the shuffle the first 100 keys would be in ascending order (the last is 783981), and
    // the trees would be timed on sorted input. The fixed seed gives both sides the same order.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(11));
    return keys;
}

void BM_TreeMapInsert_kt(benchmark::State& state) {
    auto keys = shuffledInts(state.range(0));
    for (auto _ : state) {
        ktTreeMapOf<int, int> map;
        for (int k : keys)
            map.insert(k, k);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TreeMapInsert_std(benchmark::State& state) {
    auto keys = shuffledInts(state.range(0));
    for (auto _ : state) {
        std::map<int, int> map;
        for (int k : keys)
            map.emplace(k, k);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Looks the keys up in their shuffled insertion order, so successive searches take unrelated paths
// down the tree instead of moving to a neighbour.
void BM_TreeMapFind_kt(benchmark::State& state) {
    auto keys = shuffledInts(state.range(0));
    ktTreeMapOf<int, int> map;
    for (int k : keys)
        map.insert(k, k);
    for (auto _ : state) {
        long sum = 0;
        for (int k : keys)
            sum += map.find(k).value();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TreeMapFind_std(benchmark::State& state) {
    auto keys = shuffledInts(state.range(0));
    std::map<int, int> map;
    for (int k : keys)
        map.emplace(k, k);
    for (auto _ : state) {
        long sum = 0;
        for (int k : keys)
            sum += map.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// All keys share the 11 characters of "preference.", so an ordering that compares from the front
// passes over them before it can tell two keys apart.
void BM_StringTreeMapFind_kt(benchmark::State& state) {
    auto keys = toIStrings(makeKeys(state.range(0)));
    ktIStringTreeMap<int> map;
    int v = 0;
    for (const IString& k : keys)
        map.insert(k, v++);
    for (auto _ : state) {
        long sum = 0;
        for (const IString& k : keys)
            sum += map.find(k).value();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StringTreeMapFind_std(benchmark::State& state) {
    auto keys = makeKeys(state.range(0));
    std::map<std::u16string, int> map;
    int v = 0;
    for (const auto& k : keys)
        map.emplace(k, v++);
    for (auto _ : state) {
        long sum = 0;
        for (const auto& k : keys)
            sum += map.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// Both rows of a pair must take the same arguments, or their figures can't be set side by side.
// Registering them one after the other also puts them together in the output.
BENCHMARK(BM_SignalEmit_kt)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_SignalEmit_std)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_ArrayPush_kt)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ArrayPush_std)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ArrayPushPointer_kt)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ArrayPushPointer_std)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_HashMapInsert_kt)->Arg(100)->Arg(10000);
BENCHMARK(BM_HashMapInsert_std)->Arg(100)->Arg(10000);
BENCHMARK(BM_HashMapFind_kt)->Arg(100)->Arg(10000);
BENCHMARK(BM_HashMapFind_std)->Arg(100)->Arg(10000);
BENCHMARK(BM_TreeMapInsert_kt)->Arg(100)->Arg(10000);
BENCHMARK(BM_TreeMapInsert_std)->Arg(100)->Arg(10000);
BENCHMARK(BM_TreeMapFind_kt)->Arg(100)->Arg(10000);
BENCHMARK(BM_TreeMapFind_std)->Arg(100)->Arg(10000);
BENCHMARK(BM_StringTreeMapFind_kt)->Arg(100)->Arg(10000);
BENCHMARK(BM_StringTreeMapFind_std)->Arg(100)->Arg(10000);

BENCHMARK_MAIN();
