// Strokes of soft round dabs through the paint chain into a 2048 x 2048
// smart image, beside libmypaint drawing the same dabs (same positions,
// radius, colour and opacity, hardness 0.5) on its fixed tiled surface, one
// stroke per atomic block. The two soften the edge differently, so before
// timing one stroke of each on a clear canvas is compared by its cover:
// the share of the pixels either side covers where the two alphas differ by
// more than kCoverTolerance is printed (max_difference, in percent of the
// pixels), and a share above kMostDiffering stops the case. Counters:
//   items_per_second   our dabs per second
//   mypaint_dabs_s     libmypaint's dabs per second on the same stroke
//   ratio_vs_mypaint   libmypaint's time / our time (above 1: we are faster)

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"
#include "bench/PixmanComparison.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <vector>

extern "C" {
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Brushes/FltInterpolate2D.h"
#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampStrokeImpl.h"
#include "Components/PaintCore/Brushes/Stroke.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

constexpr int kCanvas = 2048;
constexpr float kStrokeLength = 2000.0f;
constexpr float kColour[3] = {0.8f, 0.4f, 0.2f};
constexpr float kOpacity = 0.5f;

/// The stroke: a diagonal of 2000 pixels from (24, 24).
const float kStart[2] = {24.0f, 24.0f};
const float kEnd[2] = {24.0f + kStrokeLength * 0.70710678f, 24.0f + kStrokeLength * 0.70710678f};

ilDKMemoryImg* colourImage() {
    auto* image =
        new ilDKMemoryImg(ilSize(64, 64, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    image->validate();
    auto* bytes = static_cast<uint8_t*>(image->getBuffer());
    for (int i = 0; i < 64 * 64; ++i) {
        bytes[i * 4 + 0] = uint8_t(kColour[0] * 255.0f);
        bytes[i * 4 + 1] = uint8_t(kColour[1] * 255.0f);
        bytes[i * 4 + 2] = uint8_t(kColour[2] * 255.0f);
        bytes[i * 4 + 3] = 255;
    }
    return image;
}

/// The stamp positions our stroke places: the first point, then every
/// spacing along the line.
std::vector<std::pair<float, float>> dabPositions(float spacing) {
    std::vector<std::pair<float, float>> dabs;
    const float dx = (kEnd[0] - kStart[0]) / kStrokeLength,
                dy = (kEnd[1] - kStart[1]) / kStrokeLength;
    for (float d = 0.0f; d <= kStrokeLength; d += spacing)
        dabs.emplace_back(kStart[0] + d * dx, kStart[1] + d * dy);
    return dabs;
}

/// Alphas (0-255) further apart than this count as differing pixels.
constexpr int kCoverTolerance = 16;
/// The share of the covered pixels (percent) that may differ so. Measured:
/// across the stroke both alphas agree within 2 levels out to half the
/// radius; beyond it ours falls off sooner (at 0.8 of the radius 118
/// against 158), so about 42% of the covered pixels differ by more than 16.
constexpr double kMostDiffering = 50.0;

/// One stroke of each side on a clear canvas, compared by cover: the
/// alpha of each pixel, ours 8-bit, libmypaint's 15-bit fixed point.
BenchComparison::Comparison sameCover(const std::function<void(ilSmartImage*)>& ours,
                                      const std::function<void(MyPaintSurface*)>& theirs) {
    auto* target = new ilSmartImage(zeroPixelRGBA);
    target->ref();
    ours(target);
    std::vector<uint8_t> mine(size_t(kCanvas) * kCanvas * 4);
    target->readRegion(0, 0, 0, kCanvas, kCanvas, 1, mine.data(), 0, 0, 0, kCanvas, kCanvas, 1,
                       nullptr);
    target->unref();
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kCanvas, kCanvas);
    auto* tiled = reinterpret_cast<MyPaintTiledSurface*>(fixed);
    // The fixed surface's memory starts as it was allocated: clear first.
    for (int ty = 0; ty < kCanvas / MYPAINT_TILE_SIZE; ++ty)
        for (int tx = 0; tx < kCanvas / MYPAINT_TILE_SIZE; ++tx) {
            MyPaintTileRequest request;
            mypaint_tile_request_init(&request, 0, tx, ty, FALSE);
            mypaint_tiled_surface_tile_request_start(tiled, &request);
            std::memset(request.buffer, 0,
                        sizeof(uint16_t) * 4 * MYPAINT_TILE_SIZE * MYPAINT_TILE_SIZE);
            mypaint_tiled_surface_tile_request_end(tiled, &request);
        }
    theirs(mypaint_fixed_tiled_surface_interface(fixed));
    int64_t covered = 0, differing = 0;
    for (int ty = 0; ty < kCanvas / MYPAINT_TILE_SIZE; ++ty)
        for (int tx = 0; tx < kCanvas / MYPAINT_TILE_SIZE; ++tx) {
            MyPaintTileRequest request;
            mypaint_tile_request_init(&request, 0, tx, ty, TRUE);
            mypaint_tiled_surface_tile_request_start(tiled, &request);
            for (int j = 0; j < MYPAINT_TILE_SIZE; ++j)
                for (int i = 0; i < MYPAINT_TILE_SIZE; ++i) {
                    const int x = tx * MYPAINT_TILE_SIZE + i, y = ty * MYPAINT_TILE_SIZE + j;
                    const int a = mine[(size_t(y) * kCanvas + size_t(x)) * 4 + 3];
                    const int b =
                        int((uint32_t(request.buffer[(j * MYPAINT_TILE_SIZE + i) * 4 + 3]) * 255 +
                             (1u << 14)) >>
                            15);
                    if (a == 0 && b == 0)
                        continue;
                    ++covered;
                    differing += std::abs(a - b) > kCoverTolerance;
                }
            mypaint_tiled_surface_tile_request_end(tiled, &request);
        }
    mypaint_surface_unref(mypaint_fixed_tiled_surface_interface(fixed));
    if (covered == 0)
        return BenchComparison::Comparison::different("neither side painted");
    const double percent = 100.0 * double(differing) / double(covered);
    if (percent > kMostDiffering)
        return BenchComparison::Comparison::different(std::to_string(percent) +
                                                      "% of the covered pixels differ");
    return BenchComparison::Comparison::within(percent, BenchComparison::Comparison::Percent);
}

/// range(0): radius; range(1): 0 a one-pixel colour (separate renderer),
/// 1 a 64 x 64 colour image (plain renderer).
void strokeOfDabs(benchmark::State& state) {
    installBrushLibrary();
    setStrokeVariation(0, 0, 0, 0, 0);
    const float radius = float(state.range(0));
    const bool image = state.range(1) != 0;

    auto* target = new ilSmartImage(zeroPixelRGBA);
    target->ref();
    auto* ops = new PaintOps(target, 1);
    ops->ref();
    (void)ops->setBlendFunc(1, 7);
    auto* stamp = new Stamp;
    stamp->ref();
    stamp->setRadius(radius);
    stamp->setOpacity(kOpacity);
    if (image)
        stamp->setPaintSource(new ImagePaintObj(colourImage()));
    else
        stamp->setColor(kColour[0], kColour[1], kColour[2], 1.0f);

    int64_t dabs = 0;
    auto ours = [&] {
        Stroke stroke;
        StampStrokeImpl impl(&stroke, ops, stamp, new FltInterpolate2D(true), 1.0f);
        stroke.addPosition(kStart);
        stroke.addPosition(kEnd);
        (void)impl.processPoints();
        dabs = int64_t(dabPositions(impl.spacing()).size());
    };
    ours();

    StampStrokeImpl probe(nullptr, nullptr, stamp, nullptr, 1.0f);
    probe.computeSpacing(*stamp);
    const std::vector<std::pair<float, float>> positions = dabPositions(probe.spacing());
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kCanvas, kCanvas);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    auto strokeOn = [&](MyPaintSurface* on) {
        mypaint_surface_begin_atomic(on);
        for (const auto& [x, y] : positions)
            mypaint_surface_draw_dab(on, x, y, radius, kColour[0], kColour[1], kColour[2], kOpacity,
                                     0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(on, &roi);
    };
    auto theirs = [&] { strokeOn(surface); };
    const BenchComparison::Comparison cover = sameCover(
        [&](ilSmartImage* on) {
            auto* onOps = new PaintOps(on, 1);
            onOps->ref();
            (void)onOps->setBlendFunc(1, 7);
            {
                Stroke stroke;
                StampStrokeImpl impl(&stroke, onOps, stamp, new FltInterpolate2D(true), 1.0f);
                stroke.addPosition(kStart);
                stroke.addPosition(kEnd);
                (void)impl.processPoints();
            }
            onOps->unref();
        },
        strokeOn);
    if (cover.kind == BenchComparison::Comparison::Different) {
        state.SkipWithError(("outputs differ: " + cover.detail).c_str());
        mypaint_surface_unref(surface);
        stamp->unref();
        ops->unref();
        target->unref();
        return;
    }

    for (auto _ : state) {
        ours();
        benchmark::ClobberMemory();
    }
    const int64_t n = state.iterations();
    state.SetItemsProcessed(n * dabs);
    const double oursSec = BenchComparison::secondsFor(n, ours);
    const double theirsSec = BenchComparison::secondsFor(n, theirs);
    state.counters["mypaint_dabs_s"] = double(n) * double(positions.size()) / theirsSec;
    state.counters["ratio_vs_mypaint"] =
        (theirsSec / double(positions.size())) / (oursSec / double(dabs));
    state.counters["dabs"] = double(dabs);
    BenchComparison::reportComparison(state, cover);

    mypaint_surface_unref(surface);
    stamp->unref();
    ops->unref();
    target->unref();
}

} // namespace

BENCHMARK(strokeOfDabs)
    ->Name("Stroke2000/radius/colourImage")
    ->Args({25, 0})
    ->Args({25, 1})
    ->Args({150, 0})
    ->Args({150, 1})
    ->Unit(benchmark::kMillisecond);
