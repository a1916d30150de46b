// Allocation and release of 32 B, 4 KB and 64 KB units through the
// paint-core memory manager and through the C heap, on 1 and 8 threads, in
// the same run; the ratios (manager time over C-heap time) follow the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Components/PaintCore/Memory/MemoryManager.h"

namespace {

constexpr int kBatch = 64;

MemoryManager& sharedManager() {
    static MemoryManager* manager = [] {
        auto* m = new MemoryManager();
        m->start();
        return m;
    }();
    return *manager;
}

void Manager(benchmark::State& state) {
    MemoryManager& m = sharedManager();
    const auto size = static_cast<std::uint64_t>(state.range(0));
    void* units[kBatch];
    for (auto _ : state) {
        for (void*& u : units) {
            u = m.allocate(size);
            static_cast<char*>(u)[0] = 1;
        }
        for (void* u : units)
            if (!m.release(u))
                std::free(u);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void Malloc(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    void* units[kBatch];
    for (auto _ : state) {
        for (void*& u : units) {
            u = std::malloc(size);
            static_cast<char*>(u)[0] = 1;
        }
        for (void* u : units)
            std::free(u);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(Manager)->Arg(32)->Arg(4096)->Arg(65536)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Malloc)->Arg(32)->Arg(4096)->Arg(65536)->Threads(1)->Threads(8)->UseRealTime();

// Prints the usual table, then the manager's time over the C heap's for
// each size and thread count.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const std::string name = run.benchmark_name();
            const std::size_t slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            times_[name.substr(slash)][name.substr(0, slash)] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nmanager / malloc (real time):\n");
        for (const auto& [config, byName] : times_) {
            const auto m = byName.find("Manager");
            const auto c = byName.find("Malloc");
            if (m != byName.end() && c != byName.end() && c->second > 0)
                std::printf("  %-28s %6.2f\n", config.c_str(), m->second / c->second);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
