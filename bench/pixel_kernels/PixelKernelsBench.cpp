// Throughput of the blend kernels and span routines on every instruction-set
// variant this processor runs, with pixman doing the same job on the same
// buffers in the same run. Counters:
//   items_per_second  our pixels per second (from the timed loop)
//   pixman_Mpix_s     pixman's pixels per second on the same work
//   ratio_vs_pixman   pixman's time / our time (above 1: we are faster)
//   memcpy_Mpix_s     memcpy of the target's bytes: the bandwidth ceiling
// Before timing each side runs once on the same target and the bytes they
// leave are compared: pixman rounds by 255 and we by 256 (and the stamp
// dithers), so a byte may differ by a step or two (compared, max_difference).
// Multiply and Screen run pixman's generic combiners, which are not
// vectorised: a slow path of pixman (reference_slow), so their ratio says
// more about pixman than about us.

#include "Components/PaintCore/Pixel/BlendKernels.h"
#include "Components/PaintCore/Pixel/BlendSpans.h"
#include "Components/PaintCore/Pixel/PixelKernelTable.h"

#include "bench/PixmanComparison.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Pixel;

namespace {

// Rounding by 256 against 255, and the stamp's dither: a byte of ours may
// land this many steps from pixman's.
constexpr int kRoundingTolerance = 4;

std::vector<uint32_t> premultipliedPixels(std::size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> v(n);
    for (auto& p : v) {
        const uint32_t a = rng() & 0xff;
        p = a << 24;
        for (int j = 0; j < 3; ++j)
            p |= (a ? rng() % (a + 1) : 0) << (8 * j);
    }
    return v;
}

// A round brush stamp: full coverage in the middle, falling to 0 at the rim
// and outside.
std::vector<uint8_t> stampMask(int side, int stride) {
    std::vector<uint8_t> m(std::size_t(stride) * side, 0);
    const double c = (side - 1) / 2.0, r = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x - c, y - c) / r;
            m[std::size_t(y) * stride + x] = d >= 1 ? 0 : uint8_t(255 * (1 - d * d));
        }
    return m;
}

pixman_image_t* wrap(pixman_format_code_t format, int width, int height, void* bits,
                     int strideBytes) {
    return pixman_image_create_bits(format, width, height, static_cast<uint32_t*>(bits),
                                    strideBytes);
}

struct Pinned {
    explicit Pinned(const char* variant) { pinPixelKernels(variant); }
    ~Pinned() { unpinPixelKernels(); }
};

// Whole buffers, source over target: the span of layer compositing and the
// (ONE, ONE_MINUS_SRC_ALPHA) kernel.
void overBench(benchmark::State& state, const char* variant, bool kernel) {
    Pinned pin(variant);
    const int w = int(state.range(0)), h = int(state.range(0));
    std::vector<uint32_t> target = premultipliedPixels(std::size_t(w) * h, 1);
    const std::vector<uint32_t> source = premultipliedPixels(std::size_t(w) * h, 2);
    auto ours = [&] {
        if (kernel)
            blendRect32x32({kBlendOne, kBlendOneMinusSrcAlpha}, 0, 0, w, h, target.data(), w,
                           0xffffffffu, source.data(), w, 0, 0, nullptr, 0, 0, 0);
        else
            overPixelsRect(target.data(), w, source.data(), w, w, h);
    };
    pixman_image_t* dst = wrap(PIXMAN_a8r8g8b8, w, h, target.data(), w * 4);
    pixman_image_t* src = wrap(PIXMAN_a8r8g8b8, w, h, const_cast<uint32_t*>(source.data()), w * 4);
    auto theirs = [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
    };
    if (!BenchComparison::compareBesidePixman(state, ours, theirs, target.data(), target.size() * 4,
                                              kRoundingTolerance, false))
        return;
    for (auto _ : state) {
        ours();
        benchmark::ClobberMemory();
    }
    BenchComparison::reportBesidePixman(state, int64_t(w) * h, ours, theirs, target.data(),
                                        target.size() * 4);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// One brush stamp of side x side pixels: a colour through a coverage mask,
// dithered, into a larger canvas.
void stampBench(benchmark::State& state, const char* variant) {
    Pinned pin(variant);
    const int side = int(state.range(0));
    const int canvas = side + 64;
    std::vector<uint32_t> target = premultipliedPixels(std::size_t(canvas) * canvas, 3);
    const int maskStride = (side + 3) & ~3; // pixman wants rows of whole words
    const std::vector<uint8_t> mask = stampMask(side, maskStride);
    const uint32_t color = 0xff3060c0u;
    uint32_t* at = target.data() + 17 * canvas + 13;
    auto ours = [&] {
        maskedMixPixelsUniformRect(at, canvas, color, mask.data(), maskStride, side, side,
                                   0x80808080u);
    };
    pixman_image_t* dst = wrap(PIXMAN_a8r8g8b8, canvas, canvas, target.data(), canvas * 4);
    pixman_image_t* msk =
        wrap(PIXMAN_a8, side, side, const_cast<uint8_t*>(mask.data()), maskStride);
    const pixman_color_t pc = {0x3030, 0x6060, 0xc0c0, 0xffff};
    pixman_image_t* src = pixman_image_create_solid_fill(&pc);
    auto theirs = [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, src, msk, dst, 0, 0, 0, 0, 13, 17, side, side);
    };
    if (!BenchComparison::compareBesidePixman(state, ours, theirs, target.data(), target.size() * 4,
                                              kRoundingTolerance, false))
        return;
    for (auto _ : state) {
        ours();
        benchmark::ClobberMemory();
    }
    BenchComparison::reportBesidePixman(state, int64_t(side) * side, ours, theirs, at,
                                        std::size_t(side) * side * 4);
    pixman_image_unref(src);
    pixman_image_unref(msk);
    pixman_image_unref(dst);
}

// The Multiply and Screen layer blend modes over whole buffers.
void modeBench(benchmark::State& state, const char* variant, bool multiply) {
    Pinned pin(variant);
    const int w = int(state.range(0)), h = int(state.range(0));
    std::vector<uint32_t> target = premultipliedPixels(std::size_t(w) * h, 4);
    const std::vector<uint32_t> source = premultipliedPixels(std::size_t(w) * h, 5);
    auto ours = [&] {
        if (multiply)
            multiplyPixelsRect(target.data(), w, source.data(), w, w, h);
        else
            screenPixelsRect(target.data(), w, source.data(), w, w, h);
    };
    pixman_image_t* dst = wrap(PIXMAN_a8r8g8b8, w, h, target.data(), w * 4);
    pixman_image_t* src = wrap(PIXMAN_a8r8g8b8, w, h, const_cast<uint32_t*>(source.data()), w * 4);
    const pixman_op_t op = multiply ? PIXMAN_OP_MULTIPLY : PIXMAN_OP_SCREEN;
    auto theirs = [&] { pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h); };
    if (!BenchComparison::compareBesidePixman(state, ours, theirs, target.data(), target.size() * 4,
                                              kRoundingTolerance, true))
        return;
    for (auto _ : state) {
        ours();
        benchmark::ClobberMemory();
    }
    BenchComparison::reportBesidePixman(state, int64_t(w) * h, ours, theirs, target.data(),
                                        target.size() * 4);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 0; i < pixelKernelVariantCount(); ++i) {
        const char* v = pixelKernelVariantName(i);
        if (!pixelKernelVariantSupported(v))
            continue;
        const std::string s = v;
        benchmark::RegisterBenchmark(("OverSpan/" + s).c_str(), overBench, v, false)
            ->Arg(64)
            ->Arg(512)
            ->Arg(2048);
        benchmark::RegisterBenchmark(("OverKernel/" + s).c_str(), overBench, v, true)
            ->Arg(64)
            ->Arg(512)
            ->Arg(2048);
        benchmark::RegisterBenchmark(("MaskedColorStamp/" + s).c_str(), stampBench, v)
            ->Arg(16)
            ->Arg(64)
            ->Arg(256)
            ->Arg(1024);
        benchmark::RegisterBenchmark(("Multiply/" + s).c_str(), modeBench, v, true)->Arg(2048);
        benchmark::RegisterBenchmark(("Screen/" + s).c_str(), modeBench, v, false)->Arg(2048);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
