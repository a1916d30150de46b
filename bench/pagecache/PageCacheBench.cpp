// Paging 1000 pages of 64 KB out to the swap file and back in through the
// page cache, beside pwrite and pread of the same bytes in the same folder;
// and packing plus unpacking one 64 KB page beside memcpy of it. Pages are
// random bytes (stored raw), painted-like (runs and soft steps, packed) or
// one value (made constant, no file). The ratios follow the table.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/PaintCore/Stores/SmartImageCache.h"
#include "Components/PaintCore/Stores/SmartPageHandle.h"
#include "Components/PaintCore/Stores/SwapFile.h"

namespace {

constexpr int kPages = 1000;
constexpr int kPageBytes = 65536;
const char* const kPatternNames[] = {"random", "painted", "uniform"};

void fillPage(uint8_t* out, int pattern, uint32_t seed) {
    uint32_t state = seed * 2654435761u + 1u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    if (pattern == 0) {
        for (int i = 0; i < kPageBytes; ++i)
            out[i] = static_cast<uint8_t>(next() >> 24);
    } else if (pattern == 1) {
        // Premultiplied pixels of a few colours laid down in strokes.
        auto* px = reinterpret_cast<uint32_t*>(out);
        for (int i = 0; i < kPageBytes / 4;) {
            const uint32_t colour = next() | 0xff000000u;
            const int run = 40 + static_cast<int>(next() % 300);
            for (int k = 0; k < run && i < kPageBytes / 4; ++k, ++i)
                px[i] = k < 4 ? colour - k * 0x010101u : colour;
        }
    } else {
        std::memset(out, 0x7f, kPageBytes);
    }
}

void PageOutIn(benchmark::State& state) {
    const int pattern = static_cast<int>(state.range(0));
    SmartImageCache* cache = SmartImageCache::instance();
    std::vector<SmartPageHandle> pages(kPages);
    for (int i = 0; i < kPages; ++i) {
        pages[i].initConstant(0, 4);
        (void)pages[i].realize(SmartPageHandle::RealizeWrite);
        fillPage(static_cast<uint8_t*>(pages[i].page->data), pattern, static_cast<uint32_t>(i));
    }
    for (auto _ : state) {
        for (SmartPageHandle& h : pages)
            cache->evictPage(h.page);
        // Realized for writing: read back, and the copy on disk dropped so
        // that the next round writes again.
        for (SmartPageHandle& h : pages)
            benchmark::DoNotOptimize(h.realize(SmartPageHandle::RealizeWrite));
    }
    for (SmartPageHandle& h : pages)
        h.release(1);
    state.SetBytesProcessed(state.iterations() * kPages * kPageBytes * 2);
}

void PwritePread(benchmark::State& state) {
    const int pattern = static_cast<int>(state.range(0));
    char* folder = ktOS::tempDirectoryA();
    std::string path = std::string(folder ? folder : "/tmp") + "/bench-pagecache-XXXXXX";
    std::free(folder);
    const int fd = ::mkstemp(path.data());
    ::unlink(path.c_str());
    std::vector<std::vector<uint8_t>> pages(kPages, std::vector<uint8_t>(kPageBytes));
    for (int i = 0; i < kPages; ++i)
        fillPage(pages[i].data(), pattern, static_cast<uint32_t>(i));
    for (auto _ : state) {
        for (int i = 0; i < kPages; ++i)
            benchmark::DoNotOptimize(
                ::pwrite(fd, pages[i].data(), kPageBytes, static_cast<off_t>(i) * kPageBytes));
        for (int i = 0; i < kPages; ++i)
            benchmark::DoNotOptimize(
                ::pread(fd, pages[i].data(), kPageBytes, static_cast<off_t>(i) * kPageBytes));
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * kPages * kPageBytes * 2);
}

void PackUnpack(benchmark::State& state) {
    const int pattern = static_cast<int>(state.range(0));
    SwapFile file;
    file.configure(kPageBytes, true, true);
    std::vector<uint8_t> page(kPageBytes), out(kPageBytes);
    fillPage(page.data(), pattern, 7);
    for (auto _ : state) {
        const int32_t length = file.packPage(page.data(), kPageBytes);
        if (length < kPageBytes)
            file.unpackPage(length, out.data());
        else
            std::memcpy(out.data(), page.data(), kPageBytes); // stored raw
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPageBytes);
}

void Memcpy(benchmark::State& state) {
    const int pattern = static_cast<int>(state.range(0));
    std::vector<uint8_t> page(kPageBytes), out(kPageBytes);
    fillPage(page.data(), pattern, 7);
    for (auto _ : state) {
        std::memcpy(out.data(), page.data(), kPageBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPageBytes);
}

BENCHMARK(PageOutIn)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PwritePread)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackUnpack)->DenseRange(0, 2);
BENCHMARK(Memcpy)->DenseRange(0, 2);

// Prints the usual table, then each operation's time over its reference's.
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
            const int pattern = std::atoi(name.c_str() + slash + 1);
            times_[name.substr(0, slash)][pattern] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        ratio("page cache out + in / pwrite + pread", "PageOutIn", "PwritePread");
        ratio("pack + unpack / memcpy", "PackUnpack", "Memcpy");
    }

private:
    void ratio(const char* title, const std::string& measured, const std::string& reference) {
        std::printf("\n%s (real time):\n", title);
        for (int pattern = 0; pattern < 3; ++pattern) {
            const double m = times_[measured][pattern];
            const double r = times_[reference][pattern];
            if (m > 0 && r > 0)
                std::printf("  %-10s %8.2f\n", kPatternNames[pattern], m / r);
        }
    }
    std::map<std::string, std::map<int, double>> times_;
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
