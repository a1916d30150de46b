// Speed of the window toolkit's drawing into image memory beside pixman on
// the same buffers, in the same run:
//   BM_TileStrip  ktUI::tileIlImage (replace) of a 16 x 1 strip over a
//                 1000 x 1000 target, against pixman's SRC composite of the
//                 same strip with a repeating source;
//   BM_FillRect   ktUI::fillImageRect (replace) of one colour over the
//                 1000 x 1000 target, against pixman_fill.
// Both sides write the same pixels into the same target buffer (the paint
// core's rectangle copy may spread a large copy over its worker threads;
// the times are wall-clock times). Each
// iteration runs ours (the benchmark's time), then pixman, then a memcpy of
// the target's bytes, so load changes hit all three alike; warm-up and
// repetitions come from Google Benchmark (--benchmark_repetitions).
// Before timing, ours writes the target, the target is cleared to another
// value and pixman writes it: both must leave the same bytes (compared:
// equal; a difference stops the row). The memcpy is a bound: a copy of the
// same bytes, nothing to compare.
// Counters:
//   Mpix/s     our pixels per second
//   vs_pixman  pixman's time / our time (above 1: we are faster)
//   vs_memcpy  memcpy's time / our time

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIRectangle.h"

#include "bench/BesideReference.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kSide = 1000;
constexpr size_t kPixels = size_t(kSide) * kSide;

double secondsOf(const std::function<void()>& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void report(benchmark::State& state, const std::function<void()>& ours,
            const std::function<void()>& pixman, std::vector<uint32_t>& target) {
    std::vector<uint32_t> copy(target.size());
    ours();
    copy = target;
    std::fill(target.begin(), target.end(), 0x5a5a5a5au);
    pixman();
    const BenchComparison::Comparison found =
        BenchComparison::compareBytes(copy.data(), target.data(), target.size() * 4, 0);
    if (found.kind == BenchComparison::Comparison::Different) {
        state.SkipWithError(("outputs differ: " + found.detail).c_str());
        return;
    }
    double oursTotal = 0, pixmanTotal = 0, memcpyTotal = 0;
    // Warm-up: both sides once, untimed.
    ours();
    pixman();
    for (auto _ : state) {
        const double t = secondsOf(ours);
        state.SetIterationTime(t);
        oursTotal += t;
        pixmanTotal += secondsOf(pixman);
        memcpyTotal += secondsOf([&] {
            std::memcpy(copy.data(), target.data(), target.size() * sizeof(uint32_t));
            benchmark::DoNotOptimize(copy.data());
        });
    }
    const double n = double(state.iterations());
    state.counters["Mpix/s"] = double(kPixels) * n / oursTotal / 1e6;
    state.counters["vs_pixman"] = pixmanTotal / oursTotal;
    state.counters["vs_memcpy"] = memcpyTotal / oursTotal;
    BenchComparison::reportComparison(state, found);
}

void BM_TileStrip(benchmark::State& state) {
    std::vector<uint32_t> target(kPixels, 0xff000000u);
    std::vector<uint32_t> strip(16);
    for (int i = 0; i < 16; ++i)
        strip[i] = 0xff000000u | uint32_t(i * 0x0f0f0f);
    ilImageRef targetImage(new ilDKMemoryImg(target.data(), ilSize(kSide, kSide, 1, 4),
                                             DataType::UChar, DimensionOrder::Interleaved));
    ilImageRef stripImage(new ilDKMemoryImg(strip.data(), ilSize(16, 1, 1, 4), DataType::UChar,
                                            DimensionOrder::Interleaved));
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, target.data(), kSide * 4);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 16, 1, strip.data(), 16 * 4);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
    const ktUI::Rectangle all(0, 0, kSide, kSide);
    report(
        state,
        [&] {
            ktUI::tileIlImage(targetImage.get(), stripImage.get(), all, true);
            benchmark::ClobberMemory();
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSide,
                                     kSide);
            benchmark::ClobberMemory();
        },
        target);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

void BM_FillRect(benchmark::State& state) {
    std::vector<uint32_t> target(kPixels, 0u);
    kt::RefPtr<ktUI::Image> image = ktUI::imageFromPixels(kSide, kSide, target.data());
    kt::RefPtr<ktUI::Color> color;
    ktUI::makeColor(color, 255, 128, 0, 255);
    const uint32_t packed = color->toARGB();
    const ktUI::Rectangle all(0, 0, kSide, kSide);
    report(
        state,
        [&] {
            ktUI::fillImageRect(image.get(), color.get(), all, true);
            benchmark::ClobberMemory();
        },
        [&] {
            pixman_fill(target.data(), kSide, 32, 0, 0, kSide, kSide, packed);
            benchmark::ClobberMemory();
        },
        target);
}

} // namespace

BENCHMARK(BM_TileStrip)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRect)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
