// Speed of the pixel primitives on 2048 x 2048 images, each variant pinned in
// turn, beside a reference doing the same job on the same buffers in the same
// run: pixman where it does the same operation (fills, the bilinear zoom),
// and for the Add blend, which pixman does not have (its ADD is a plain
// saturating sum), the plain per-pixel loop of Add's own formula (the scalar
// variant). The zoom runs at 0.7, 1.3 and 2.5, where every tap weighs, as
// well as at the exact half and double; every variant's zoom is checked to
// give the scalar reference's bits. Before timing, one run of each side is
// compared: Add with its loop and the fills with pixman's byte for byte;
// Overlay (where both pixels are opaque: pixman composites translucent
// ones by another rule) and the zooms with pixman within a tolerance (it
// divides by 255
// where we divide by 256, and weighs its taps in 7 bits), printed as the
// share of the pixels with a byte more than kStepTolerance apart; pixman's
// zoom is placed half a pixel over, so that it samples our points.
//
// Counters: Mpix/s is our throughput; vs_pixman and vs_loop are our speed
// over the reference's (above 1: we are faster); vs_memcpy is our speed over
// a memcpy of the bytes the operation writes (the bandwidth ceiling). The
// three run in turn in every iteration, and each ratio compares the fastest
// iteration of either side, so that a spell of load on a shared machine,
// which lengthens some iterations of both alike, does not tip it.

#include "Components/PaintCore/Pixel/BilinearResample.h"
#include "Components/PaintCore/Pixel/PixelDispatch.h"
#include "Components/PaintCore/Pixel/PixelPrimitives.h"
#include "Components/PaintCore/Pixel/TileFill.h"
#include "bench/BesideReference.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 2048;
constexpr size_t kPixels = static_cast<size_t>(kSize) * kSize;

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& fn) {
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Premultiplied pixels, a mix of opaque, translucent and empty ones.
std::vector<uint32_t> makeImage(uint32_t seed) {
    std::vector<uint32_t> px(kPixels);
    std::mt19937 rng(seed);
    for (auto& p : px) {
        const uint32_t r = rng();
        const uint32_t a = (r >> 24) < 32 ? 0 : ((r >> 24) > 200 ? 255 : r >> 24);
        p = a << 24;
        for (int j = 0; j < 3; ++j) {
            p |= ((((r >> (8 * j)) & 0xff) * a) / 255) << (8 * j);
        }
    }
    return px;
}

constexpr int kStepTolerance = 4;
/// The share of the pixels (percent) that may lie more than kStepTolerance
/// apart before a case stops.
constexpr double kMostDiffering = 1.0;

BenchComparison::Comparison samePixels(const uint32_t* ours, const uint32_t* theirs,
                                       size_t pixels) {
    if (BenchComparison::maxByteDifference(ours, theirs, pixels * 4) == 0)
        return BenchComparison::Comparison::equal();
    size_t differing = 0;
    for (size_t i = 0; i < pixels; ++i)
        differing += BenchComparison::maxByteDifference(ours + i, theirs + i, 4) > kStepTolerance;
    const double percent = 100.0 * double(differing) / double(pixels);
    if (percent > kMostDiffering)
        return BenchComparison::Comparison::different(std::to_string(percent) +
                                                      "% of the pixels differ");
    return BenchComparison::Comparison::within(percent, BenchComparison::Comparison::Percent);
}

pixman_image_t* wrap(std::vector<uint32_t>& px, int w, int h) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, px.data(), w * 4);
}

bool pin(benchmark::State& state) {
    const auto isa = static_cast<Pixel::Isa>(state.range(0));
    if (!Pixel::pinIsa(isa)) {
        state.SkipWithError("the processor lacks this variant");
        return false;
    }
    state.SetLabel(Pixel::isaName(isa));
    return true;
}

// Runs ours (timed as the benchmark's own time), pixman and memcpy of
// bytesWritten once per iteration, and reports the counters.
// With a comparison, each side runs once first and what they wrote is
// compared; a difference stops the case.
void report(benchmark::State& state, size_t pixelsPerIteration, size_t bytesWritten,
            const std::function<void()>& ours, const std::function<void()>& pixman,
            const char* versus = "vs_pixman",
            const std::function<BenchComparison::Comparison()>& compare = {}) {
    BenchComparison::Comparison found;
    if (compare) {
        found = compare();
        if (found.kind == BenchComparison::Comparison::Different) {
            state.SkipWithError(("outputs differ: " + found.detail).c_str());
            Pixel::unpinIsa();
            return;
        }
    }
    std::vector<uint8_t> from(bytesWritten, 1);
    std::vector<uint8_t> to(bytesWritten, 2);
    double oursTotal = 0;
    double oursBest = 1e30;
    double pixmanBest = 1e30;
    double memcpyBest = 1e30;
    for (auto _ : state) {
        const double t = secondsOf(ours);
        state.SetIterationTime(t);
        oursTotal += t;
        oursBest = std::min(oursBest, t);
        if (pixman) {
            pixmanBest = std::min(pixmanBest, secondsOf(pixman));
        }
        memcpyBest = std::min(
            memcpyBest, secondsOf([&] { std::memcpy(to.data(), from.data(), bytesWritten); }));
        benchmark::DoNotOptimize(to.data());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["Mpix/s"] = pixelsPerIteration * iterations / oursTotal / 1e6;
    if (pixman) {
        state.counters[versus] = pixmanBest / oursBest;
    }
    state.counters["vs_memcpy"] = memcpyBest / oursBest;
    if (compare)
        BenchComparison::reportComparison(state, found);
    state.SetBytesProcessed(static_cast<int64_t>(bytesWritten * iterations));
    Pixel::unpinIsa();
}

void composite(benchmark::State& state, pixman_op_t op,
               void (*span)(uint32_t*, const uint32_t*, int)) {
    if (!pin(state)) {
        return;
    }
    std::vector<uint32_t> src = makeImage(1);
    std::vector<uint32_t> dst = makeImage(2);
    std::vector<uint32_t> pdst = dst;
    pixman_image_t* ps = wrap(src, kSize, kSize);
    pixman_image_t* pd = wrap(pdst, kSize, kSize);
    auto ours = [&] {
        for (int y = 0; y < kSize; ++y) {
            span(dst.data() + static_cast<size_t>(y) * kSize,
                 src.data() + static_cast<size_t>(y) * kSize, kSize);
        }
    };
    auto theirs = [&] {
        pixman_image_composite32(op, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, kSize, kSize);
    };
    // pixman's Overlay composites translucent pixels by its own rule (the
    // blend weighed by both alphas, each colour showing through the
    // other's uncovered part), where ours weighs the blend by the smaller
    // alpha: the two rules meet where both pixels are opaque, and there the
    // pixels are compared.
    report(state, kPixels, kPixels * 4, ours, theirs, "vs_pixman", [&] {
        std::vector<uint32_t> opaque;
        for (size_t i = 0; i < kPixels; ++i)
            if (src[i] >> 24 == 255 && dst[i] >> 24 == 255)
                opaque.push_back(uint32_t(i));
        ours();
        theirs();
        std::vector<uint32_t> mine, their;
        for (uint32_t i : opaque) {
            mine.push_back(dst[i]);
            their.push_back(pdst[i]);
        }
        return samePixels(mine.data(), their.data(), mine.size());
    });
    // pixman runs its blend modes through its generic combiners.
    state.counters["reference_slow"] = 1;
    pixman_image_unref(ps);
    pixman_image_unref(pd);
}

// Add against the plain loop of its own formula on the same buffers.
void BM_Add(benchmark::State& state) {
    if (!pin(state)) {
        return;
    }
    const auto isa = static_cast<Pixel::Isa>(state.range(0));
    std::vector<uint32_t> src = makeImage(1);
    std::vector<uint32_t> dst = makeImage(2);
    std::vector<uint32_t> ref = dst;
    auto run = [&](std::vector<uint32_t>& d) {
        for (int y = 0; y < kSize; ++y) {
            Pixel::addBlendSpan(d.data() + static_cast<size_t>(y) * kSize,
                                src.data() + static_cast<size_t>(y) * kSize, kSize);
        }
    };
    auto loop = [&] {
        Pixel::pinIsa(Pixel::Isa::Scalar);
        run(ref);
        Pixel::pinIsa(isa);
    };
    report(
        state, kPixels, kPixels * 4, [&] { run(dst); }, loop, "vs_loop",
        [&] {
            run(dst);
            loop();
            return BenchComparison::compareBytes(dst.data(), ref.data(), kPixels * 4, 0);
        });
}

void BM_Overlay(benchmark::State& state) {
    composite(state, PIXMAN_OP_OVERLAY, Pixel::overlayBlendSpan);
}

void BM_FillPixels(benchmark::State& state) {
    if (!pin(state)) {
        return;
    }
    std::vector<uint32_t> dst(kPixels);
    const uint32_t value = 0xff336699u;
    std::vector<uint32_t> filled;
    auto ours = [&] {
        for (int y = 0; y < kSize; ++y) {
            Pixel::fillPixels(dst.data() + static_cast<size_t>(y) * kSize, value, kSize);
        }
    };
    auto theirs = [&] { pixman_fill(dst.data(), kSize, 32, 0, 0, kSize, kSize, value); };
    report(state, kPixels, kPixels * 4, ours, theirs, "vs_pixman", [&] {
        ours();
        filled = dst;
        std::fill(dst.begin(), dst.end(), 0u);
        theirs();
        return BenchComparison::compareBytes(filled.data(), dst.data(), kPixels * 4, 0);
    });
}

// The image as 256 pages of 128 x 128, each filled whole.
void BM_FillTile(benchmark::State& state) {
    if (!pin(state)) {
        return;
    }
    std::vector<uint32_t> pages(kPixels);
    const uint32_t value = 0xff336699u;
    std::vector<uint32_t> filled;
    auto ours = [&] {
        for (size_t p = 0; p < kPixels; p += Pixel::kTilePixels) {
            Pixel::fillTile(pages.data() + p, value);
        }
    };
    auto theirs = [&] {
        for (size_t p = 0; p < kPixels; p += Pixel::kTilePixels) {
            pixman_fill(pages.data() + p, Pixel::kTileSize, 32, 0, 0, Pixel::kTileSize,
                        Pixel::kTileSize, value);
        }
    };
    report(state, kPixels, kPixels * 4, ours, theirs, "vs_pixman", [&] {
        ours();
        filled = pages;
        std::fill(pages.begin(), pages.end(), 0u);
        theirs();
        return BenchComparison::compareBytes(filled.data(), pages.data(), kPixels * 4, 0);
    });
}

// Uniform pages: the worst case, every pixel compared. No pixman equivalent.
void BM_UniformTile32(benchmark::State& state) {
    if (!pin(state)) {
        return;
    }
    std::vector<uint32_t> pages(kPixels, 0xff336699u);
    int uniform = 0;
    report(
        state, kPixels, kPixels * 4,
        [&] {
            for (size_t p = 0; p < kPixels; p += Pixel::kTilePixels) {
                uniform += Pixel::isUniformTile32(pages.data() + p);
            }
        },
        nullptr);
    benchmark::DoNotOptimize(uniform);
}

void BM_UniformTile8(benchmark::State& state) {
    if (!pin(state)) {
        return;
    }
    std::vector<uint8_t> pages(kPixels, 0x42);
    int uniform = 0;
    report(
        state, kPixels, kPixels,
        [&] {
            for (size_t p = 0; p < kPixels; p += Pixel::kTilePixels) {
                uniform += Pixel::isUniformTile8(pages.data() + p);
            }
        },
        nullptr);
    benchmark::DoNotOptimize(uniform);
}

// Zoom of a 2048 x 2048 source: x0.5 renders the whole of it into 1024 x 1024,
// x2 renders its top-left quarter into 2048 x 2048.
void zoom(benchmark::State& state, float factor) {
    if (!pin(state)) {
        return;
    }
    std::vector<uint32_t> src = makeImage(3);
    const int outSize = factor < 1.0f ? static_cast<int>(kSize * factor) : kSize;
    const float srcExtent = static_cast<float>(outSize) / factor;
    std::vector<uint32_t> out(static_cast<size_t>(outSize) * outSize);
    std::vector<uint32_t> pout(out.size());
    const Pixel::ZoomSource zs{src.data(), kSize, kSize, kSize, factor, factor};
    pixman_image_t* ps = wrap(src, kSize, kSize);
    pixman_image_t* pd = wrap(pout, outSize, outSize);
    // Half a pixel either side of the scale: pixman samples at pixel
    // centres, we at the corners.
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    pixman_f_transform_translate(&f, nullptr, -0.5, -0.5);
    pixman_f_transform_scale(&f, nullptr, 1.0 / factor, 1.0 / factor);
    pixman_f_transform_translate(&f, nullptr, 0.5, 0.5);
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(ps, &t);
    pixman_image_set_filter(ps, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(ps, PIXMAN_REPEAT_PAD);
    const size_t outPixels = out.size();
    // Every variant gives the scalar reference's bits.
    std::vector<uint32_t> expected(out.size());
    const auto isa = static_cast<Pixel::Isa>(state.range(0));
    Pixel::pinIsa(Pixel::Isa::Scalar);
    Pixel::resampleBilinear(zs, 0, 0, srcExtent, srcExtent, expected.data(), 0, 0, outSize,
                            outSize);
    Pixel::pinIsa(isa);
    Pixel::resampleBilinear(zs, 0, 0, srcExtent, srcExtent, out.data(), 0, 0, outSize, outSize);
    if (out != expected) {
        state.SkipWithError("the variant differs from the scalar reference");
    }
    auto theirs = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, outSize,
                                 outSize);
    };
    report(
        state, outPixels, outPixels * 4,
        [&] {
            Pixel::resampleBilinear(zs, 0, 0, srcExtent, srcExtent, out.data(), 0, 0, outSize,
                                    outSize);
        },
        theirs, "vs_pixman",
        [&] {
            theirs();
            return samePixels(out.data(), pout.data(), outPixels);
        });
    pixman_image_unref(ps);
    pixman_image_unref(pd);
}

void BM_BilinearZoomHalf(benchmark::State& state) {
    zoom(state, 0.5f);
}
void BM_BilinearZoom0_7(benchmark::State& state) {
    zoom(state, 0.7f);
}
void BM_BilinearZoom1_3(benchmark::State& state) {
    zoom(state, 1.3f);
}
void BM_BilinearZoomDouble(benchmark::State& state) {
    zoom(state, 2.0f);
}
void BM_BilinearZoom2_5(benchmark::State& state) {
    zoom(state, 2.5f);
}

void variants(benchmark::internal::Benchmark* b) {
    for (Pixel::Isa isa :
         {Pixel::Isa::Scalar, Pixel::Isa::Sse2, Pixel::Isa::Sse41, Pixel::Isa::Avx2}) {
        b->Arg(static_cast<int>(isa));
    }
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Add)->Apply(variants);
BENCHMARK(BM_Overlay)->Apply(variants);
BENCHMARK(BM_FillPixels)->Apply(variants);
BENCHMARK(BM_FillTile)->Apply(variants);
BENCHMARK(BM_UniformTile32)->Apply(variants);
BENCHMARK(BM_UniformTile8)->Apply(variants);
BENCHMARK(BM_BilinearZoomHalf)->Apply(variants);
BENCHMARK(BM_BilinearZoom0_7)->Apply(variants);
BENCHMARK(BM_BilinearZoom1_3)->Apply(variants);
BENCHMARK(BM_BilinearZoomDouble)->Apply(variants);
BENCHMARK(BM_BilinearZoom2_5)->Apply(variants);

} // namespace

BENCHMARK_MAIN();
