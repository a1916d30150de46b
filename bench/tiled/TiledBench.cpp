// Speed of the tiled store's region operations on a 4096 x 4096 image of
// 4-byte pixels (1,024 tiles), each beside the plain memory operation that
// moves the same bytes in the same run; and of the exchange of a tiled
// image with a smart image of the same size, square by square, beside
// memcpy of its bytes.
//
// Counters: MB/s is our throughput; vs_memcpy or vs_memset is our speed over
// the reference's (above 1: we are faster, as whole-tile fills are when they
// only set one value per tile).

#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilKTTiledImage.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "Components/PaintCore/Stores/ktTiledImageImage.h"
#include "Components/PaintCore/Stores/ktTiledImageRegionOps.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace ktTiledImage;

constexpr int32_t kSide = 4096;
constexpr size_t kBytes = size_t(kSide) * kSide * 4;
const Rect kAll{0, 0, kSide, kSide};
/// A rect that meets the tile grid nowhere: every border tile is covered in
/// part.
const Rect kUnaligned{37, 53, 4000, 4000};

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& fn) {
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

/// Runs setup (untimed), ours (the benchmark's time) and the reference once
/// per iteration and reports our speed over the reference's as `ratioName`.
void compare(benchmark::State& state, size_t bytes, const char* ratioName,
             const std::function<void()>& setup, const std::function<void()>& ours,
             const std::function<void()>& reference) {
    double oursTotal = 0;
    double referenceTotal = 0;
    for (auto _ : state) {
        if (setup)
            setup();
        const double t = secondsOf(ours);
        state.SetIterationTime(t);
        oursTotal += t;
        referenceTotal += secondsOf(reference);
    }
    const double iterations = double(state.iterations());
    state.counters["MB/s"] = double(bytes) * iterations / oursTotal / 1e6;
    state.counters[ratioName] = referenceTotal / oursTotal;
    state.SetBytesProcessed(int64_t(double(bytes) * iterations));
}

/// A 4096 x 4096 image whose tiles are all filled, the pixels written into
/// it, and a buffer of the same size for the reference to write.
struct Filled {
    std::vector<uint8_t> source = std::vector<uint8_t>(kBytes);
    std::vector<uint8_t> target = std::vector<uint8_t>(kBytes);
    TypedImage<ktImage::Byte4> image;

    Filled() {
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t(i * 7 + (i >> 12));
        image.setSize(kSide, kSide);
        prepareTiles(image, kAll, Tile::Filled, false);
        writeTiles(image, source.data(), kAll);
    }
    /// The reference of the region transfers: the same bytes in one copy.
    void copyBytes() {
        std::memcpy(target.data(), source.data(), kBytes);
        benchmark::DoNotOptimize(target.data());
    }
};

void BM_WriteRegion(benchmark::State& state) {
    Filled f;
    compare(
        state, kBytes, "vs_memcpy", nullptr, [&] { writeTiles(f.image, f.source.data(), kAll); },
        [&] { f.copyBytes(); });
}

void BM_ReadRegion(benchmark::State& state) {
    Filled f;
    compare(
        state, kBytes, "vs_memcpy", nullptr,
        [&] {
            readTiles(f.image, f.target.data(), kAll);
            benchmark::DoNotOptimize(f.target.data());
        },
        [&] { f.copyBytes(); });
}

/// Filling a rect of filled tiles: prepared for a fill (tiles wholly inside
/// become solid), then filled. The tiles are made filled again, untimed,
/// before each round.
void fill(benchmark::State& state, const Rect& rect) {
    Filled f;
    const uint32_t value = 0xff336699u;
    const size_t bytes = size_t(rect.width) * rect.height * 4;
    compare(
        state, bytes, "vs_memset", [&] { prepareTiles(f.image, kAll, Tile::Filled, true); },
        [&] {
            prepareTiles(f.image, rect, Tile::Solid, true);
            fillTiles(f.image, &value, rect);
        },
        [&] {
            const size_t stride = size_t(kSide) * 4;
            uint8_t* first = f.target.data() + size_t(rect.y) * stride + size_t(rect.x) * 4;
            for (int32_t y = 0; y < rect.height; ++y)
                std::memset(first + y * stride, 0x66, size_t(rect.width) * 4);
            benchmark::DoNotOptimize(f.target.data());
        });
}

void BM_FillWholeTiles(benchmark::State& state) {
    fill(state, kAll);
}

void BM_FillUnalignedRect(benchmark::State& state) {
    fill(state, kUnaligned);
}

/// A smart image holding the pixels of a Filled, every page in memory.
ilImageRef smartOf(Filled& f) {
    ilImageRef smart(new ilSmartImage(PixelValue(DataType::UChar, 4)));
    smart->writeRegion(0, 0, 0, kSide, kSide, 1, f.source.data(), 0, 0, 0, kSide, kSide, 1,
                       nullptr);
    return smart;
}

const ImageBox kWholeBox(0, 0, 0, kSide, kSide, 1);

void BM_CopyFromSmartImage(benchmark::State& state) {
    Filled f;
    ilImageRef smart = smartOf(f);
    ilImageRef tiled;
    compare(
        state, kBytes, "vs_memcpy",
        [&] { tiled = ilImageRef(new ilKTTiledImage(kSide, kSide, 1, 4, PixelValue())); },
        [&] {
            static_cast<ilKTTiledImage*>(tiled.get())
                ->copyFromSmartImage(static_cast<ilSmartImage*>(smart.get()), kWholeBox);
        },
        [&] { f.copyBytes(); });
}

void BM_CopyToSmartImage(benchmark::State& state) {
    Filled f;
    ilImageRef tiled(new ilKTTiledImage(kSide, kSide, 1, 4, f.source.data()));
    ilImageRef smart;
    compare(
        state, kBytes, "vs_memcpy",
        [&] { smart = ilImageRef(new ilSmartImage(PixelValue(DataType::UChar, 4))); },
        [&] {
            static_cast<ilKTTiledImage*>(tiled.get())
                ->copyToSmartImage(static_cast<ilSmartImage*>(smart.get()), kWholeBox);
        },
        [&] { f.copyBytes(); });
}

} // namespace

BENCHMARK(BM_CopyFromSmartImage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyToSmartImage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRegion)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRegion)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillWholeTiles)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillUnalignedRect)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Tile memory comes from the paint-core memory manager, as in the
    // program.
    PaintCoreMemoryManager::start();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
