// The smart image on a 4096 x 4096 4-channel image (64 MB), beside memcpy
// of the same 64 MB: a copy made like it and written once (one page
// copied); a copy made like it and written once in every page (every page
// copied); a full pixel copy into a fresh image at an unaligned offset; and
// a whole-image write and a whole-image read. The ratios follow the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

constexpr int32_t kSide = 4096;
constexpr size_t kBytes = size_t(kSide) * kSide * 4;

std::vector<uint32_t>& pixels() {
    static std::vector<uint32_t> p = [] {
        std::vector<uint32_t> v(size_t(kSide) * kSide);
        uint32_t s = 12345;
        for (uint32_t& x : v) {
            s = s * 214013u + 2531011u;
            x = s | 0xff000000u;
        }
        return v;
    }();
    return p;
}

ilSmartImage* newImage() {
    auto* image = new ilSmartImage(zeroPixelRGBA);
    image->ref();
    return image;
}

ilSmartImage* sourceImage() {
    static ilSmartImage* source = [] {
        ilSmartImage* s = newImage();
        s->writeRegion(0, 0, 0, kSide, kSide, 1, pixels().data(), 0, 0, 0, kSide, kSide, 1,
                       nullptr);
        return s;
    }();
    return source;
}

void LikeWrittenOnce(benchmark::State& state) {
    ilSmartImage* source = sourceImage();
    uint32_t v = 0x12345678;
    for (auto _ : state) {
        auto* copy = new ilSmartImage(source);
        copy->ref();
        copy->writeRegion(1000, 1000, 0, 1, 1, 1, &v, 1000, 1000, 0, 1, 1, 1, nullptr);
        copy->unref();
    }
}

void LikeWrittenInEveryPage(benchmark::State& state) {
    ilSmartImage* source = sourceImage();
    uint32_t v = 0x12345678;
    for (auto _ : state) {
        auto* copy = new ilSmartImage(source);
        copy->ref();
        for (int32_t y = 5; y < kSide; y += 128)
            for (int32_t x = 5; x < kSide; x += 128)
                copy->writeRegion(x, y, 0, 1, 1, 1, &v, x, y, 0, 1, 1, 1, nullptr);
        copy->unref();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void PixelCopyUnaligned(benchmark::State& state) {
    ilSmartImage* source = sourceImage();
    for (auto _ : state) {
        ilSmartImage* fresh = newImage();
        fresh->copyRegion(3, 5, 0, kSide, kSide, 1, source, 0, 0, 0, nullptr, true);
        fresh->unref();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void WholeWrite(benchmark::State& state) {
    ilSmartImage* image = newImage();
    for (auto _ : state)
        image->writeRegion(0, 0, 0, kSide, kSide, 1, pixels().data(), 0, 0, 0, kSide, kSide, 1,
                           nullptr);
    image->unref();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void WholeRead(benchmark::State& state) {
    ilSmartImage* source = sourceImage();
    std::vector<uint32_t> out(size_t(kSide) * kSide);
    for (auto _ : state) {
        source->readRegion(0, 0, 0, kSide, kSide, 1, out.data(), 0, 0, 0, kSide, kSide, 1, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void Memcpy(benchmark::State& state) {
    std::vector<uint32_t> out(size_t(kSide) * kSide);
    for (auto _ : state) {
        std::memcpy(out.data(), pixels().data(), kBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LikeWrittenOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LikeWrittenInEveryPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PixelCopyUnaligned)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WholeWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WholeRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual table, then each operation's time over memcpy's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            std::string name = run.benchmark_name();
            name = name.substr(0, name.find('/'));
            times_[name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double reference = times_["Memcpy"];
        if (reference <= 0)
            return;
        std::printf("\nsmart image / memcpy of 64 MB (real time):\n");
        for (const auto& [name, time] : times_)
            if (name != "Memcpy")
                std::printf("  %-24s %10.4f\n", name.c_str(), time / reference);
    }

private:
    std::map<std::string, double> times_;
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
