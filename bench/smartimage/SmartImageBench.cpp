// The smart image on a 4096 x 4096 4-channel image (64 MB), beside memcpy
// of the same 64 MB: a copy made like it and written once (one page
// copied); a copy made like it and written once in every page (every page
// copied); a full pixel copy into a fresh image at an unaligned offset; and
// a whole-image write and a whole-image read. Each case runs interleaved
// with memcpy of the 64 MB between two warm buffers (the source pattern is
// built before any timing), after a warm-up of both; counters ours_ms,
// reference_ms (memcpy) and ratio = memcpy's time / ours (above 1: we are
// faster, as a copy that shares its pages should be).

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "bench/BesideReference.h"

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

/// memcpy of the same 64 MB between warm buffers: the reference of every
/// case.
void copyAll() {
    static std::vector<uint32_t> out(size_t(kSide) * kSide, 1u);
    std::memcpy(out.data(), pixels().data(), kBytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
}

void besideMemcpy(benchmark::State& state, const std::function<void()>& ours) {
    sourceImage();
    BenchComparison::runBesideReference(state, ours, copyAll);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void LikeWrittenOnce(benchmark::State& state) {
    ilSmartImage* source = sourceImage();
    uint32_t v = 0x12345678;
    besideMemcpy(state, [&] {
        auto* copy = new ilSmartImage(source);
        copy->ref();
        copy->writeRegion(1000, 1000, 0, 1, 1, 1, &v, 1000, 1000, 0, 1, 1, 1, nullptr);
        copy->unref();
    });
}

void LikeWrittenInEveryPage(benchmark::State& state) {
    ilSmartImage* source = sourceImage();
    uint32_t v = 0x12345678;
    besideMemcpy(state, [&] {
        auto* copy = new ilSmartImage(source);
        copy->ref();
        for (int32_t y = 5; y < kSide; y += 128)
            for (int32_t x = 5; x < kSide; x += 128)
                copy->writeRegion(x, y, 0, 1, 1, 1, &v, x, y, 0, 1, 1, 1, nullptr);
        copy->unref();
    });
}

void PixelCopyUnaligned(benchmark::State& state) {
    ilSmartImage* source = sourceImage();
    besideMemcpy(state, [&] {
        ilSmartImage* fresh = newImage();
        fresh->copyRegion(3, 5, 0, kSide, kSide, 1, source, 0, 0, 0, nullptr, true);
        fresh->unref();
    });
}

void WholeWrite(benchmark::State& state) {
    ilSmartImage* image = newImage();
    besideMemcpy(state, [&] {
        image->writeRegion(0, 0, 0, kSide, kSide, 1, pixels().data(), 0, 0, 0, kSide, kSide, 1,
                           nullptr);
    });
    image->unref();
}

void WholeRead(benchmark::State& state) {
    ilSmartImage* source = sourceImage();
    std::vector<uint32_t> out(size_t(kSide) * kSide);
    besideMemcpy(state, [&] {
        source->readRegion(0, 0, 0, kSide, kSide, 1, out.data(), 0, 0, 0, kSide, kSide, 1, nullptr);
        benchmark::DoNotOptimize(out.data());
    });
}

// A fixed count of runs: with ours timed alone, a case far quicker than the
// memcpy beside it would otherwise run for minutes.
#define SMART_IMAGE_CASE(name)                                                                     \
    BENCHMARK(name)->UseManualTime()->Iterations(20)->Repetitions(3)->Unit(benchmark::kMillisecond)
SMART_IMAGE_CASE(LikeWrittenOnce);
SMART_IMAGE_CASE(LikeWrittenInEveryPage);
SMART_IMAGE_CASE(PixelCopyUnaligned);
SMART_IMAGE_CASE(WholeWrite);
SMART_IMAGE_CASE(WholeRead);

} // namespace

BENCHMARK_MAIN();
