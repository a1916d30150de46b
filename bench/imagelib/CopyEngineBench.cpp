// Copy and convert engine on 1024 x 1024 images beside a plain memcpy of the
// same bytes. The counters report bytes moved per second; the memcpy rows
// are the ceiling a conversion can approach.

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

// Unsigned 8-bit to float, 4 interleaved channels: one element loop per row.
void BM_U8ToFloat4(benchmark::State& state) {
    std::vector<uint8_t> src = sourceBytes(size_t(kSide) * kSide * 4);
    std::vector<float> dst(size_t(kSide) * kSide * 4);
    PixelBlock s = PixelBlock::makeBuffer(src.data(), DataType::UChar, DimensionOrder::Interleaved,
                                          4, nullptr, kSide, kSide, 1, 0, 0, 0, 0);
    PixelBlock d = PixelBlock::makeBuffer(dst.data(), DataType::Float, DimensionOrder::Interleaved,
                                          4, nullptr, kSide, kSide, 1, 0, 0, 0, 0);
    for (auto _ : state) {
        copyPixels(d, s);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size() * sizeof(float)));
}
BENCHMARK(BM_U8ToFloat4);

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

// 4-channel to 1-channel (channel 3 alone), unsigned 8-bit: a strided loop.
void BM_Rgba8ToAlpha8(benchmark::State& state) {
    std::vector<uint8_t> src = sourceBytes(size_t(kSide) * kSide * 4);
    std::vector<uint8_t> dst(size_t(kSide) * kSide);
    const int32_t alpha[1] = {3};
    PixelBlock s = PixelBlock::makeBuffer(src.data(), DataType::UChar, DimensionOrder::Interleaved,
                                          4, nullptr, kSide, kSide, 1, 0, 0, 0, 0);
    PixelBlock d = PixelBlock::makeBuffer(dst.data(), DataType::UChar, DimensionOrder::Interleaved,
                                          1, alpha, kSide, kSide, 1, 0, 0, 0, 0);
    for (auto _ : state) {
        copyPixels(d, s);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}
BENCHMARK(BM_Rgba8ToAlpha8);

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
