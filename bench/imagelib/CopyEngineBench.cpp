// Copy and convert engine on 1024 x 1024 images. Each conversion runs beside
// a plain loop doing the same conversion on the same buffers (vs_loop: the
// loop's time over the engine's) and is checked, before timing, to give the
// loop's bytes; the
// memcpy rows are the ceiling a conversion can approach.

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Components/PaintCore/Memory/PixelBlock.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

namespace {

constexpr int kSide = 1024;

std::vector<uint8_t> sourceBytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 31 + 7);
    return v;
}

// Runs the engine and the loop once untimed and checks that they wrote the
// same bytes (same() answers), then the engine (the benchmark's own time)
// and a plain loop doing the same conversion on the same buffers once per
// iteration; vs_loop is the loop's time over the engine's (above 1: the
// engine is faster).
template <class Engine, class Loop, class Same>
void againstLoop(benchmark::State& state, int64_t bytesWritten, Engine engine, Loop loop,
                 Same same) {
    using Clock = std::chrono::steady_clock;
    engine();
    loop();
    if (!same()) {
        state.SkipWithError("outputs differ: the engine and the loop");
        return;
    }
    state.counters["compared"] = 1;
    double engineTotal = 0, loopTotal = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        engine();
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        loop();
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        const double e = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(e);
        engineTotal += e;
        loopTotal += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["vs_loop"] = loopTotal / engineTotal;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytesWritten);
}

PixelBlock interleaved(void* data, int32_t type, int32_t channels, const int32_t* list = nullptr) {
    return PixelBlock::makeBuffer(data, type, DimensionOrder::Interleaved, channels, list, kSide,
                                  kSide, 1, 0, 0, 0, 0);
}

// Unsigned 8-bit to float, 4 interleaved channels.
void BM_U8ToFloat4(benchmark::State& state) {
    std::vector<uint8_t> src = sourceBytes(size_t(kSide) * kSide * 4);
    std::vector<float> dst(src.size()), ref(src.size());
    PixelBlock s = interleaved(src.data(), DataType::UChar, 4);
    PixelBlock d = interleaved(dst.data(), DataType::Float, 4);
    againstLoop(
        state, int64_t(dst.size() * sizeof(float)), [&] { copyPixels(d, s); },
        [&] {
            for (size_t i = 0; i < src.size(); ++i)
                ref[i] = float(src[i]);
        },
        [&] { return dst == ref; });
}
BENCHMARK(BM_U8ToFloat4)->UseManualTime();

// Float to unsigned 8-bit, 4 interleaved channels: truncation toward zero to
// 32 bits (out of range gives the most negative value), low byte kept.
void BM_FloatToU8x4(benchmark::State& state) {
    std::vector<float> src(size_t(kSide) * kSide * 4);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = float(int(i % 1000) - 300) * 0.37f;
    std::vector<uint8_t> dst(src.size()), ref(src.size());
    PixelBlock s = interleaved(src.data(), DataType::Float, 4);
    PixelBlock d = interleaved(dst.data(), DataType::UChar, 4);
    againstLoop(
        state, int64_t(dst.size()), [&] { copyPixels(d, s); },
        [&] {
            for (size_t i = 0; i < src.size(); ++i) {
                const float v = src[i];
                const int32_t t = v >= -2147483648.0f && v < 2147483648.0f ? int32_t(v) : INT32_MIN;
                ref[i] = uint8_t(uint32_t(t));
            }
        },
        [&] { return dst == ref; });
}
BENCHMARK(BM_FloatToU8x4)->UseManualTime();

// memcpy of the float image's bytes.
void BM_MemcpyFloat4(benchmark::State& state) {
    std::vector<float> src(size_t(kSide) * kSide * 4, 1.0f), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(float));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size() * sizeof(float)));
}
BENCHMARK(BM_MemcpyFloat4);

// 4-channel to 1-channel (channel 3 alone), unsigned 8-bit.
void BM_Rgba8ToAlpha8(benchmark::State& state) {
    std::vector<uint8_t> src = sourceBytes(size_t(kSide) * kSide * 4);
    std::vector<uint8_t> dst(size_t(kSide) * kSide), ref(dst.size());
    const int32_t alpha[1] = {3};
    PixelBlock s = interleaved(src.data(), DataType::UChar, 4);
    PixelBlock d = interleaved(dst.data(), DataType::UChar, 1, alpha);
    againstLoop(
        state, int64_t(dst.size()), [&] { copyPixels(d, s); },
        [&] {
            for (size_t i = 0; i < ref.size(); ++i)
                ref[i] = src[i * 4 + 3];
        },
        [&] { return dst == ref; });
}
BENCHMARK(BM_Rgba8ToAlpha8)->UseManualTime();

// memcpy of the 1-channel image's bytes.
void BM_MemcpyAlpha8(benchmark::State& state) {
    std::vector<uint8_t> src(size_t(kSide) * kSide, 1), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}
BENCHMARK(BM_MemcpyAlpha8);

// Same format both sides: the engine's memory path.
void BM_Rgba8Copy(benchmark::State& state) {
    std::vector<uint8_t> src = sourceBytes(size_t(kSide) * kSide * 4), dst(src.size());
    PixelBlock s = PixelBlock::makeBuffer(src.data(), DataType::UChar, DimensionOrder::Interleaved,
                                          4, nullptr, kSide, kSide, 1, 0, 0, 0, 0);
    PixelBlock d = PixelBlock::makeBuffer(dst.data(), DataType::UChar, DimensionOrder::Interleaved,
                                          4, nullptr, kSide, kSide, 1, 0, 0, 0, 0);
    for (auto _ : state) {
        copyPixels(d, s);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}
BENCHMARK(BM_Rgba8Copy);

void BM_MemcpyRgba8(benchmark::State& state) {
    std::vector<uint8_t> src(size_t(kSide) * kSide * 4, 1), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}
BENCHMARK(BM_MemcpyRgba8);

// A whole-image read of a memory image through the general region path
// into a float buffer, as a layer export would do.
void BM_MemoryImageReadAsFloat(benchmark::State& state) {
    ilDKMemoryImg image(ilSize(kSide, kSide, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    image.validate();
    std::vector<float> dst(size_t(kSide) * kSide * 4);
    PixelLayout layout(DataType::Float, DimensionOrder::Interleaved, 4, nullptr, 0,
                       CoordinateSpace::LowerLeft, ColorModel::ABGR);
    for (auto _ : state) {
        image.readRegion(0, 0, 0, kSide, kSide, 1, dst.data(), 0, 0, 0, kSide, kSide, 1, &layout);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size() * sizeof(float)));
}
BENCHMARK(BM_MemoryImageReadAsFloat);

} // namespace

BENCHMARK_MAIN();
