// Allocation and release of 32 B, 4 KB and 64 KB units through the
// paint-core memory manager, the C library's allocator and jemalloc, on 1
// and 8 threads, in the same run, in steady state:
// - Pair: one allocation and its release;
// - Batch: 64 allocations, then their 64 releases;
// - Churn: each thread allocates units into a queue that the next thread
//   (itself on one thread) empties and releases, so units are released on
//   another thread than the one that made them.
// The C library is told not to give memory back to the system and not to
// map large units by themselves (mallopt), and every allocator is warmed, so
// that all three reuse their memory as a long-running program does. jemalloc
// is linked into this benchmark only; the C library's allocator is called by
// its own names so that both stand side by side. After the table, the
// manager's speed over each other allocator's is printed per case: the
// manager is at least as fast where the number is at least 1.

#include <benchmark/benchmark.h>
#include <jemalloc/jemalloc.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Components/PaintCore/Memory/MemoryManager.h"
#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void __libc_free(void* p);

namespace {

constexpr int kBatch = 64;
constexpr int kMaxThreads = 8;

struct Manager {
    static MemoryManager* m() {
        static MemoryManager* manager = [] {
            PaintCoreMemoryManager::start();
            return PaintCoreMemoryManager::instance();
        }();
        return manager;
    }
    static void* allocate(std::size_t size) { return m()->allocate(size); }
    static void release(void* p) {
        if (!m()->release(p))
            std::free(p);
    }
};

struct Glibc {
    static void* allocate(std::size_t size) { return __libc_malloc(size); }
    static void release(void* p) { __libc_free(p); }
};

struct Jemalloc {
    static void* allocate(std::size_t size) { return mallocx(size, 0); }
    static void release(void* p) { dallocx(p, 0); }
};

void settleGlibc() {
    static const bool settled = [] {
        // Keep freed memory in the heap and serve every size from it.
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TOP_PAD, 64 << 20);
        return true;
    }();
    (void)settled;
}

// Each allocator takes and gives back what a thread of the run will hold
// at most, so that the timed loop starts in steady state.
template <typename A> void warm(std::size_t size) {
    void* held[4 * kBatch];
    for (int round = 0; round < 4; ++round) {
        for (void*& p : held) {
            p = A::allocate(size);
            static_cast<char*>(p)[0] = 1;
        }
        for (void* p : held)
            A::release(p);
    }
}

template <typename A> void Pair(benchmark::State& state) {
    settleGlibc();
    const auto size = static_cast<std::size_t>(state.range(0));
    warm<A>(size);
    for (auto _ : state) {
        void* p = A::allocate(size);
        static_cast<char*>(p)[0] = 1;
        benchmark::DoNotOptimize(p);
        A::release(p);
    }
    state.SetItemsProcessed(state.iterations());
}

template <typename A> void Batch(benchmark::State& state) {
    settleGlibc();
    const auto size = static_cast<std::size_t>(state.range(0));
    warm<A>(size);
    void* units[kBatch];
    for (auto _ : state) {
        for (void*& u : units) {
            u = A::allocate(size);
            static_cast<char*>(u)[0] = 1;
        }
        benchmark::DoNotOptimize(units);
        for (void* u : units)
            A::release(u);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// A queue with one producer and one consumer.
struct alignas(64) Ring {
    static constexpr unsigned kCapacity = 256;
    std::atomic<unsigned> head{0};             // next to take
    alignas(64) std::atomic<unsigned> tail{0}; // next to fill
    alignas(64) void* slots[kCapacity];

    bool push(void* p) {
        const unsigned t = tail.load(std::memory_order_relaxed);
        if (t - head.load(std::memory_order_acquire) == kCapacity)
            return false;
        slots[t % kCapacity] = p;
        tail.store(t + 1, std::memory_order_release);
        return true;
    }
    void* pop() {
        const unsigned h = head.load(std::memory_order_relaxed);
        if (h == tail.load(std::memory_order_acquire))
            return nullptr;
        void* p = slots[h % kCapacity];
        head.store(h + 1, std::memory_order_release);
        return p;
    }
};
Ring gRings[kMaxThreads];

template <typename A> void Churn(benchmark::State& state) {
    settleGlibc();
    const auto size = static_cast<std::size_t>(state.range(0));
    warm<A>(size);
    const int self = state.thread_index();
    Ring& out = gRings[self];
    Ring& in = gRings[(self + state.threads() - 1) % state.threads()];
    for (auto _ : state) {
        void* p = A::allocate(size);
        static_cast<char*>(p)[0] = 1;
        // A full queue means the consumer lags: the unit is released here.
        if (!out.push(p))
            A::release(p);
        if (void* q = in.pop())
            A::release(q);
    }
    // Every producer has stopped (the loop ends together on all threads).
    while (void* q = in.pop())
        A::release(q);
    state.SetItemsProcessed(state.iterations());
}

void sizesAndThreads(benchmark::internal::Benchmark* b) {
    for (int size : {32, 4096, 65536})
        b->Arg(size);
    b->Threads(1)->Threads(kMaxThreads)->UseRealTime();
}

BENCHMARK_TEMPLATE(Pair, Manager)->Apply(sizesAndThreads);
BENCHMARK_TEMPLATE(Pair, Glibc)->Apply(sizesAndThreads);
BENCHMARK_TEMPLATE(Pair, Jemalloc)->Apply(sizesAndThreads);
BENCHMARK_TEMPLATE(Batch, Manager)->Apply(sizesAndThreads);
BENCHMARK_TEMPLATE(Batch, Glibc)->Apply(sizesAndThreads);
BENCHMARK_TEMPLATE(Batch, Jemalloc)->Apply(sizesAndThreads);
BENCHMARK_TEMPLATE(Churn, Manager)->Apply(sizesAndThreads);
BENCHMARK_TEMPLATE(Churn, Glibc)->Apply(sizesAndThreads);
BENCHMARK_TEMPLATE(Churn, Jemalloc)->Apply(sizesAndThreads);

// Prints the table, then per case the manager's speed over the C library's
// and over jemalloc's (items per second, so higher favours the manager; 1.0
// is a tie). Each case runs in several repetitions interleaved at random
// with the other cases, so that a spell of load on a shared machine hits
// every allocator alike; the ratio compares each allocator's best
// repetition, and the table shows the medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    shown.push_back(run);
                continue;
            }
            if (run.repetitions <= 1)
                shown.push_back(run);
            if (run.iterations == 0)
                continue;
            // "Pair<Manager>/32/real_time/threads:8"
            const std::string name = run.benchmark_name();
            const std::size_t open = name.find('<');
            const std::size_t close = name.find('>');
            if (open == std::string::npos || close == std::string::npos)
                continue;
            const std::string key = name.substr(0, open) + name.substr(close + 1);
            const auto rate = run.counters.find("items_per_second");
            if (rate == run.counters.end())
                continue;
            double& best = rates_[key][name.substr(open + 1, close - open - 1)];
            best = std::max(best, static_cast<double>(rate->second));
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nmanager speed / other allocator's speed, best repetitions "
                    "(>= 1: the manager is faster):\n");
        std::printf("  %-36s %8s %9s\n", "case", "glibc", "jemalloc");
        for (const auto& [key, byName] : rates_) {
            const auto m = byName.find("Manager");
            const auto g = byName.find("Glibc");
            const auto j = byName.find("Jemalloc");
            if (m == byName.end())
                continue;
            std::printf("  %-36s %8.2f %9.2f\n", key.c_str(),
                        g != byName.end() && g->second > 0 ? m->second / g->second : 0.0,
                        j != byName.end() && j->second > 0 ? m->second / j->second : 0.0);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> rates_;
};

} // namespace

int main(int argc, char** argv) {
    // Unless told otherwise: ten short repetitions of each case, interleaved.
    std::vector<char*> args(argv, argv + argc);
    auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
                return true;
        return false;
    };
    char repetitions[] = "--benchmark_repetitions=10";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char minTime[] = "--benchmark_min_time=0.1";
    if (!given("--benchmark_repetitions"))
        args.push_back(repetitions);
    if (!given("--benchmark_enable_random_interleaving"))
        args.push_back(interleave);
    if (!given("--benchmark_min_time"))
        args.push_back(minTime);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
