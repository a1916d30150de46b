// GDI blits over 32-bit sections beside the reference that does the same
// work: BitBlt of 1920 x 1080 beside memcpy of the same bytes, AlphaBlend
// (per-pixel alpha) of 1024 x 1024 beside pixman's OVER, StretchBlt by 2
// (COLORONCOLOR) beside pixman's nearest scaled composite. Each prints the
// ratio (reference time / our time: above 1, we are faster). The reading of
// a packed DIB whose 70 bytes of 4-bit run-length rows declare 1024 x 12801
// pixels runs beside a plain fill of the same pixel bytes: its cost must be
// that of the fill, not of visiting every declared pixel.
#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/GDI/PackedDib.h"

#include "bench/BesideReference.h"

#include "bench/PixmanComparison.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <vector>

namespace {

struct Section {
    Section(int w, int h) : width(w), height(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h; // bottom-up, as the program's buffers are
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        auto* p = static_cast<uint32_t*>(bits);
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
            p[i] = 0x80402010u + uint32_t(i * 2654435761u >> 8) % 0x7F;
    }
    ~Section() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    size_t bytes() const { return size_t(width) * size_t(height) * 4; }
    pixman_image_t* pixman() {
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height,
                                        static_cast<uint32_t*>(bits), width * 4);
    }
    int width, height;
    void* bits = nullptr;
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
};

void BM_BitBlt_1920x1080(benchmark::State& state) {
    Section src(1920, 1080), dst(1920, 1080);
    for (auto _ : state) {
        BitBlt(dst.dc, 0, 0, 1920, 1080, src.dc, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    const int64_t n = state.iterations();
    std::vector<uint8_t> copy(src.bytes());
    double ours = BenchComparison::secondsFor(n, [&] {
        BitBlt(dst.dc, 0, 0, 1920, 1080, src.dc, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    });
    double reference = BenchComparison::secondsFor(n, [&] {
        std::memcpy(copy.data(), src.bits, src.bytes());
        benchmark::DoNotOptimize(copy.data());
    });
    state.SetItemsProcessed(n * 1920 * 1080);
    state.counters["ratio_vs_memcpy"] = reference / ours;
}

void BM_AlphaBlend_1024(benchmark::State& state) {
    Section src(1024, 1024), dst(1024, 1024);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    auto ours = [&] {
        AlphaBlend(dst.dc, 0, 0, 1024, 1024, src.dc, 0, 0, 1024, 1024, bf);
        benchmark::ClobberMemory();
    };
    pixman_image_t* ps = src.pixman();
    pixman_image_t* pd = dst.pixman();
    auto theirs = [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, 1024, 1024);
    };
    // Both blend onto the same section's pixels: compared before timing.
    if (BenchComparison::compareBesidePixman(state, ours, theirs, dst.bits, dst.bytes(), 4,
                                             false)) {
        for (auto _ : state)
            ours();
        BenchComparison::reportBesidePixman(state, 1024 * 1024, ours, theirs, dst.bits,
                                            dst.bytes());
    }
    pixman_image_unref(ps);
    pixman_image_unref(pd);
}

void BM_StretchBlt_by2(benchmark::State& state) {
    Section src(960, 540), dst(1920, 1080);
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    auto ours = [&] {
        StretchBlt(dst.dc, 0, 0, 1920, 1080, src.dc, 0, 0, 960, 540, SRCCOPY);
        benchmark::ClobberMemory();
    };
    pixman_image_t* ps = src.pixman();
    pixman_image_t* pd = dst.pixman();
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(ps, &scale);
    pixman_image_set_filter(ps, PIXMAN_FILTER_NEAREST, nullptr, 0);
    auto theirs = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, 1920, 1080);
    };
    // Both write the same section's pixels: compared before timing.
    if (BenchComparison::compareBesidePixman(state, ours, theirs, dst.bits, dst.bytes(), 0,
                                             false)) {
        for (auto _ : state)
            ours();
        BenchComparison::reportBesidePixman(state, 1920 * 1080, ours, theirs, dst.bits,
                                            dst.bytes());
    }
    pixman_image_unref(ps);
    pixman_image_unref(pd);
}

void BM_ReadRle4_FewBytesLargeImage(benchmark::State& state) {
    constexpr int32_t w = 1024, h = 12801;
    std::vector<uint8_t> block;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            block.push_back(uint8_t(v >> (8 * i)));
    };
    std::vector<uint8_t> rle = {7, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0};
    for (int k = 0; k < 10; ++k)
        rle.insert(rle.end(), {0, 2, 250, 200, 9, 0x9A});
    u32(40);
    u32(w);
    u32(h);
    u32(1 | (4u << 16)); // planes, bits
    u32(BI_RLE4);
    u32(uint32_t(rle.size()));
    u32(2835);
    u32(2835);
    u32(16);
    u32(0);
    for (uint32_t i = 0; i < 16; ++i)
        u32(i * 0x0F0B07u);
    block.insert(block.end(), rle.begin(), rle.end());
    PackedDibLayout layout;
    if (platCheckPackedDib(block.data(), block.size(), &layout) != DibCheck::Ok) {
        state.SkipWithError("the block is refused");
        return;
    }
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    BenchComparison::runBesideReference(
        state,
        [&] {
            benchmark::DoNotOptimize(
                platReadDibPixels(block.data(), block.size(), layout, pixels.data(), nullptr));
        },
        [&] {
            std::memset(pixels.data(), 0x5A, pixels.size());
            benchmark::ClobberMemory();
        });
    // The reference fills the same bytes: the least a reader of them does,
    // no output of its own to compare.
    state.counters["reference_bound"] = 1;
}

BENCHMARK(BM_BitBlt_1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRle4_FewBytesLargeImage)
    ->UseManualTime()
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaBlend_1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchBlt_by2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
