// Speed of the in-memory image's renders on a 2048 x 2048 4-channel image:
// bilinear zoom x0.5 and x2 and a 30 degree bilinear rotation beside pixman's
// bilinear transform of the same buffer, and the stacked box blur
// at radius 2, 8 and 32 beside a plain separable loop over the same four
// stacked windows. Before timing the two sides' pixels are compared: the
// share of the pixels with a byte more than 8 apart is printed (the two
// round differently), and above 1% the case stops. pixman is placed half a
// pixel over so that it samples the points the memory image samples. For
// the 30 degree turn that is the memory image's own affine walk: it starts
// a step past the bounding corner's source point and stretches the turned
// width over the block's whole pixels, in fixed point of 65,535 to the
// pixel (up to a pixel from a plain turn; with the plain turn over half the
// pixels differed).
//
// pixman reads the bytes as a8r8g8b8: the bilinear filter weighs every
// channel alike, so the output bytes are those of a8b8g8r8, where pixman's
// turn takes a path 2.5 times slower.
//
// Counters: Mpix/s is our throughput; vs_pixman (or vs_naive) is our speed
// over the reference's (above 1: we are faster); vs_memcpy is our speed over
// a memcpy of the bytes the operation writes (a bound, not the same work).

#include "Components/PaintCore/Memory/ConvolutionFilters.h"
#include "Components/PaintCore/Memory/RenderKernels.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "bench/BesideReference.h"
#include "bench/PixmanPlacement.h"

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

namespace {

constexpr int kSize = 2048;
constexpr size_t kPixels = size_t(kSize) * kSize;

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& fn) {
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::vector<uint32_t> makeImage(uint32_t seed) {
    return BenchComparison::randomPremultipliedPixels(kPixels, seed);
}

/// The two sides' pixels compared: the share of the pixels with a byte
/// more than kStepTolerance apart, in percent; above kMostDiffering the
/// case stops.
constexpr int kStepTolerance = 8;
constexpr double kMostDiffering = 1.0;

BenchComparison::Comparison samePixels(const uint32_t* ours, const uint32_t* theirs, size_t pixels,
                                       double mostDiffering) {
    size_t differing = 0;
    for (size_t i = 0; i < pixels; ++i)
        if (BenchComparison::maxByteDifference(ours + i, theirs + i, 4) > kStepTolerance)
            ++differing;
    const double percent = 100.0 * double(differing) / double(pixels);
    if (percent > mostDiffering)
        return BenchComparison::Comparison::different(std::to_string(percent) +
                                                      "% of the pixels differ");
    return differing == 0 && BenchComparison::maxByteDifference(ours, theirs, pixels * 4) == 0
               ? BenchComparison::Comparison::equal()
               : BenchComparison::Comparison::within(percent, BenchComparison::Comparison::Percent);
}

// Runs each side once (the first use, printed) and compares what they
// wrote, then ours (the benchmark's own time), the reference and memcpy
// of bytesWritten once per iteration, and reports the counters.
void report(benchmark::State& state, const char* refName, size_t pixels, size_t bytesWritten,
            const std::function<void()>& ours, const std::function<void()>& reference,
            const std::function<BenchComparison::Comparison()>& compare) {
    const double oursFirst = secondsOf(ours), referenceFirst = secondsOf(reference);
    const BenchComparison::Comparison found = compare();
    if (found.kind == BenchComparison::Comparison::Different) {
        state.SkipWithError(("outputs differ: " + found.detail).c_str());
        return;
    }
    std::vector<uint8_t> from(bytesWritten, 1), to(bytesWritten, 2);
    double oursTotal = 0, refTotal = 0, memcpyTotal = 0;
    for (auto _ : state) {
        const double t = secondsOf(ours);
        state.SetIterationTime(t);
        oursTotal += t;
        refTotal += secondsOf(reference);
        memcpyTotal += secondsOf([&] { std::memcpy(to.data(), from.data(), bytesWritten); });
        benchmark::DoNotOptimize(to.data());
    }
    const double n = double(state.iterations());
    state.counters["Mpix/s"] = double(pixels) * n / oursTotal / 1e6;
    state.counters[refName] = refTotal / oursTotal;
    state.counters["vs_memcpy"] = memcpyTotal / oursTotal;
    state.counters["first_ms"] = 1e3 * oursFirst;
    state.counters["reference_first_ms"] = 1e3 * referenceFirst;
    BenchComparison::reportComparison(state, found);
}

// Zoom (angle 0) or rotation of the whole source through slot 25, bilinear;
// pixman renders the same output size through the inverse transform.
void render(benchmark::State& state, float zoom, float angle) {
    std::vector<uint32_t> src = makeImage(3);
    ilDKMemoryImg image(src.data(), ilSize(kSize, kSize, 1, 4), DataType::UChar,
                        DimensionOrder::Interleaved);
    image.setMinFilter(1);
    image.setMagFilter(1);
    image.setRotZoom(zoom, zoom, angle, 0, 0);
    // x2 renders the top-left quarter so that every case writes at most
    // 2048 x 2048 pixels; the rotation renders the whole image.
    const float extent = zoom > 1.0f ? float(kSize) / zoom : float(kSize);
    int32_t outW = 0, outH = 0, left = 0, top = 0;
    image.getTransformedBounds(0, 0, int32_t(extent), int32_t(extent), &outW, &outH, &left, &top);
    std::vector<uint32_t> out(size_t(outW) * outH), pout(out.size());

    pixman_image_t* ps =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, src.data(), kSize * 4);
    pixman_image_t* pd =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, outW, outH, pout.data(), outW * 4);
    // The memory image's render takes the source pixel an output pixel maps
    // to at that pixel's corner, where pixman (and the smart image's
    // render) take its centre: half a pixel either side of the placement,
    // so that pixman samples the very points ours does.
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    pixman_f_transform_translate(&f, nullptr, -0.5, -0.5);
    pixman_f_transform_translate(&f, nullptr, left, top);
    pixman_f_transform_rotate(&f, nullptr, std::cos(-angle * M_PI / 180.0),
                              std::sin(-angle * M_PI / 180.0));
    pixman_f_transform_scale(&f, nullptr, 1.0 / zoom, 1.0 / zoom);
    pixman_f_transform_translate(&f, nullptr, 0.5, 0.5);
    if (angle != 0.0f) {
        // The turn walks its output block with fixed-point steppers: from
        // the source point of the block's bounding corner, one step before
        // the first pixel it writes, a row's step being the turned width
        // over the block's whole pixels, in fixed point of 65,535 to the
        // pixel. The same affine map, so that pixman samples where it does
        // (pixman's pixel centres half a pixel in on both sides).
        RenderSource placed;
        placed.width = kSize;
        placed.height = kSize;
        placed.zoomX = placed.zoomY = zoom;
        placed.angle = angle;
        const InverseCorners c = inverseQuadCorners(placed, 0, 0, extent, extent);
        const double k = 65535.0 / 65536.0;
        const double across = double(c.outW) * 65536.0 / 65535.0, down = double(c.outH);
        const double ax = k * (c.c[3][0] - c.c[0][0]) / across,
                     ay = k * (c.c[3][1] - c.c[0][1]) / across;
        const double dx = k * (c.c[1][0] - c.c[0][0]) / down,
                     dy = k * (c.c[1][1] - c.c[0][1]) / down;
        f.m[0][0] = ax;
        f.m[1][0] = ay;
        f.m[0][1] = dx;
        f.m[1][1] = dy;
        f.m[0][2] = k * c.c[0][0] + 0.5 * (ax + dx) + 0.5;
        f.m[1][2] = k * c.c[0][1] + 0.5 * (ay + dy) + 0.5;
        f.m[2][0] = f.m[2][1] = 0.0;
        f.m[2][2] = 1.0;
    }
    pixman_transform_t placement;
    pixman_transform_from_pixman_f_transform(&placement, &f);
    pixman_image_set_transform(ps, &placement);
    pixman_image_set_filter(ps, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    report(
        state, "vs_pixman", out.size(), out.size() * 4,
        [&] { image.resampleRect(0, 0, extent, extent, out.data(), 0, 0, outW, outH); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, outW, outH);
        },
        [&] { return samePixels(out.data(), pout.data(), out.size(), kMostDiffering); });
    pixman_image_unref(ps);
    pixman_image_unref(pd);
}

void BM_ZoomHalf(benchmark::State& state) {
    render(state, 0.5f, 0.0f);
}
void BM_ZoomDouble(benchmark::State& state) {
    render(state, 2.0f, 0.0f);
}
void BM_Rotate30(benchmark::State& state) {
    render(state, 1.0f, 30.0f);
}

// One pass of the stacked box along lines of n samples, worked plainly:
// each output sums the four windows of the stack (the radii the paint
// core's blur takes for the size, from the full radius down to a quarter of
// it) over the samples inside the line and divides by how many it summed.
// The cost grows with the radius.
void naiveStackedPass(const uint32_t* in, uint32_t* out, int32_t n, int32_t lines, int64_t step,
                      int64_t lineStep, int32_t size) {
    const int32_t h = size / 2;
    const int32_t radius[4] = {h, (176 * h + 128) >> 8, (122 * h + 128) >> 8, (65 * h + 128) >> 8};
    for (int32_t l = 0; l < lines; ++l) {
        const uint32_t* line = in + l * lineStep;
        uint32_t* dst = out + l * lineStep;
        for (int32_t j = 0; j < n; ++j) {
            uint32_t sum[4] = {0, 0, 0, 0}, count = 0;
            for (const int32_t r : radius)
                for (int32_t i = std::max(0, j - r); i <= std::min(n - 1, j + r); ++i, ++count) {
                    const uint32_t p = line[i * step];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (p >> (8 * c)) & 0xff;
                }
            uint32_t v = 0;
            for (int c = 0; c < 4; ++c)
                v |= ((sum[c] + count / 2) / count) << (8 * c);
            dst[j * step] = v;
        }
    }
}

void BM_StackedBoxBlur(benchmark::State& state) {
    const int32_t radius = int32_t(state.range(0));
    std::vector<uint32_t> src = makeImage(5);
    std::vector<uint32_t> out(kPixels), tmp(kPixels), nout(kPixels);
    report(
        state, "vs_naive", kPixels, kPixels * 4,
        [&] { stackedBoxBlur4(src.data(), kSize, kSize, 2 * radius + 1, out.data()); },
        [&] {
            naiveStackedPass(src.data(), tmp.data(), kSize, kSize, 1, kSize, 2 * radius + 1);
            naiveStackedPass(tmp.data(), nout.data(), kSize, kSize, kSize, 1, 2 * radius + 1);
        },
        [&] { return samePixels(out.data(), nout.data(), kPixels, kMostDiffering); });
}

BENCHMARK(BM_ZoomHalf)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomDouble)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackedBoxBlur)
    ->Arg(2)
    ->Arg(8)
    ->Arg(32)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
