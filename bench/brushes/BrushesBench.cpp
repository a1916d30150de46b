// Stamp images against the plain way of computing them, in the same run.
// Counters:
//   items_per_second   our pixels per second (from the timed loop)
//   naive_Mpix_s       a loop computing the same coverage per pixel with
//                      sqrtf and the profile function, times the colour
//   ratio_vs_naive     the naive loop's time / our time (above 1: faster)

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"
#include "bench/PixmanComparison.h"

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Components/PaintCore/Brushes/GenericFunction.h"
#include "Components/PaintCore/Brushes/ILStampImg.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampFill.h"
#include "Components/PaintCore/Brushes/StampTables.h"

namespace {

/// The stamp image's coverage the obvious way: the distance of each pixel
/// from the centre over the radius, the profile there, the opacity scale,
/// the colour times it.
void naiveStamp(const GenericFunction& profile, float radius, float scale, const uint8_t colour[4],
                int side, uint8_t* out) {
    const float centre = float(side / 2);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = float(x) - centre, dy = float(y) - centre;
            const float r = std::sqrt(dx * dx + dy * dy) / radius;
            float v = r >= 1.0f ? 0.0f : profile.value(r) * scale;
            v = v <= 0.0f ? 0.0f : v >= 1.0f ? 1.0f : v;
            const uint32_t d = uint32_t(v * 255.0f);
            uint8_t* p = out + (size_t(y) * size_t(side) + size_t(x)) * 4;
            for (int k = 0; k < 4; ++k)
                p[k] = uint8_t((colour[k] * d) >> 8);
        }
    }
}

/// Routine 0 (the untransformed stamp, what the image computes itself) or
/// routine 4 (the transformed one, on the same stamp) of a radius.
void stampImage(benchmark::State& state) {
    const float radius = float(state.range(0));
    const int routine = int(state.range(1));
    auto* stamp = new Stamp;
    stamp->ref();
    stamp->setRadius(radius);
    stamp->setOpacity(0.5f);
    stamp->setColor(0.8f, 0.4f, 0.2f, 1.0f);
    auto* image = new ILStampImg(stamp);
    image->ref();
    image->validate();
    const StampFillInputs in = image->fillInputs();
    const int side = in.width;
    auto ours = [&] { (void)runStampFill(routine, in); };

    const uint8_t colour[4] = {204, 102, 51, 255};
    const float scale = opacityScales()[profileTableIndex(0.5f)];
    std::vector<uint8_t> naive(size_t(side) * size_t(side) * 4);
    auto theirs = [&] { naiveStamp(*stamp->profile(), radius, scale, colour, side, naive.data()); };
    // One run of each, compared before timing: ours reads its profile from
    // tables, the loop works it out with sqrtf, so bytes may land a few
    // steps apart; the share of the pixels with a byte more than 4 apart is
    // printed, and above 1% the case stops.
    ours();
    theirs();
    int64_t differing = 0;
    for (int y = 0; y < in.height && in.channels == 4; ++y)
        for (int x = 0; x < side; ++x)
            differing += BenchComparison::maxByteDifference(
                             in.pixels + size_t(y) * size_t(in.rowStride) +
                                 size_t(x) * size_t(in.pixelStride),
                             naive.data() + (size_t(y) * size_t(side) + size_t(x)) * 4, 4) > 4;
    const double percent = 100.0 * double(differing) / (double(side) * double(in.height));
    if (in.channels != 4 || in.height != side || percent > 1.0) {
        state.SkipWithError(
            ("outputs differ: " + std::to_string(percent) + "% of the pixels differ").c_str());
        image->unref();
        stamp->unref();
        return;
    }
    BenchComparison::reportComparison(
        state, BenchComparison::Comparison::within(percent, BenchComparison::Comparison::Percent));

    for (auto _ : state) {
        ours();
        benchmark::ClobberMemory();
    }
    const int64_t n = state.iterations();
    const int64_t pixels = int64_t(side) * side;
    state.SetItemsProcessed(n * pixels);
    const double oursSec = BenchComparison::secondsFor(n, ours);
    const double naiveSec = BenchComparison::secondsFor(n, [&] {
        theirs();
        benchmark::DoNotOptimize(naive.data());
    });
    state.counters["naive_Mpix_s"] = double(n) * double(pixels) / 1e6 / naiveSec;
    state.counters["ratio_vs_naive"] = naiveSec / oursSec;
    image->unref();
    stamp->unref();
}

} // namespace

BENCHMARK(stampImage)
    ->Name("StampImage/radius/routine")
    ->Args({25, 0})
    ->Args({25, 4})
    ->Args({150, 0})
    ->Args({150, 4});

int main(int argc, char** argv) {
    // libmypaint renders its queued dabs with OpenMP: one thread, as ours.
    setenv("OMP_NUM_THREADS", "1", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
