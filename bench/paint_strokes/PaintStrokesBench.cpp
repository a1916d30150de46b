// Painting through the paint manager.
//
// Stroke/radius: a smoothed stroke of 2000 pen samples (a wave across a
// 2048 x 2048 layer) through PaintManager::beginStroke, addStrokePoint and
// endStroke, beside libmypaint's brush engine (mypaint_brush_stroke_to)
// drawing the same 2000 samples with the same radius and dab spacing on its
// fixed tiled surface of the same size. The view is left to the host (no
// display compositing), undo is suspended. Before timing one stroke of each
// on a clear canvas (the first use, printed) is compared by its cover: of
// the pixels either side paints, the share whose alpha differs by more
// than a half step (the engines shape the soft edge and smooth the samples
// differently; measured 18-25%, above 30% stops the row). Counters:
//   samples_s          our samples per second
//   mypaint_samples_s  libmypaint's samples per second
//   ratio_vs_mypaint   libmypaint's time / our time (above 1: we are faster)
//
// SmearStroke/mode: a stroke of 600 samples at radius 16 in a paint mode (0
// plain stamping, 2 smudge, 3 synthetic paint, 4 colourless blender) across
// a 1024 x 1024 layer of red and blue stripes, beside libmypaint drawing
// the same samples with the same radius and dab spacing on its fixed tiled
// surface holding the same stripes, its smudge setting at 0 for plain
// stamping, 0.5 for synthetic paint (half brush colour, half what it
// picks up) and 1 for the smudge and the blender. Both canvases are
// restored untimed before each run. The outputs are compared before
// timing, after an untimed first run of each (printed): each side's changed
// pixels are counted and must lie along the stroke, and how far apart the
// two counts are is printed (max_difference, percent of the larger).
// Counters:
//   ours_ms, mypaint_ms  milliseconds per stroke
//   changed, mypaint_changed  pixels the stroke changed on each side
//   ratio_vs_mypaint     libmypaint's time / our time (above 1: we are faster)
//
// UndoRecord/side: a stroke record made on a layer of side x side filled
// with noise, one dab painted into it, undone and redone, beside a memcpy
// of the layer's bytes (what a snapshot copying the layer would cost).
//   memcpy_ms          the copy's time
//   ratio_vs_memcpy    memcpy's time / the record's time

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"
#include "bench/PictureComparison.h"
#include "bench/PixmanComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <mypaint-brush.h>
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
#include <mypaint-tiled-surface.h>
}

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampStrokeImpl.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/PntUndoStroke.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

constexpr int kCanvas = 2048;
constexpr int kSamples = 2000;

/// A host whose one view shows a memory image over a buffer of its own.
struct BenchHost {
    explicit BenchHost(int side) : pixels(size_t(side) * size_t(side), 0u) {
        view = new ilDKMemoryImg(pixels.data(), ilSize(side, side, 1, 4), DataType::UChar,
                                 DimensionOrder::Interleaved);
        view->ref();
        active = this;
        table.getViewDisplay = [](PaintHostView) -> ilImage* { return active->view; };
        table.getDisplayPixels = [](ilImage*) -> void* { return active->pixels.data(); };
        table.getDisplayImageSize = [](ilImage* image, int32_t* w, int32_t* h) {
            *w = image ? image->getWidth() : 0;
            *h = image ? image->getHeight() : 0;
        };
        table.createLayerStackView = [](int32_t, ViewerParms*) -> PaintHostView { return active; };
        table.getScreenSize = [](int32_t* w, int32_t* h) { *w = *h = 64; };
    }
    ~BenchHost() { view->unref(); }

    std::vector<uint32_t> pixels;
    ilDKMemoryImg* view = nullptr;
    PaintHostCallbacks table;
    static BenchHost* active;
};
BenchHost* BenchHost::active = nullptr;

/// A paint manager over the host with one stack and one empty layer.
struct BenchCanvas {
    explicit BenchCanvas(int side) : host(side) {
        installBrushLibrary();
        manager.install();
        manager.hostCallbacks() = host.table;
        stack = manager.getStack(manager.createStack(nullptr));
        manager.setAllStacksDisplayMode(true);
        ilImageRef color(new ilSmartImage(zeroPixelRGBA));
        layer = new Layer(color.get(), nullptr, false, false, 0x1, 0, 0);
        layer->ref();
        stack->insertLayerAfter(layer, false, 0);
        stack->currentLayer = layer;
    }
    ~BenchCanvas() {
        for (LayerStack*& s : manager.slots)
            if (s) {
                s->unref();
                s = nullptr;
            }
        setPaintCoreContext(nullptr);
    }

    BenchHost host;
    PaintManager manager;
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
};

/// Sample i of the stroke: a wave from left to right.
void sampleAt(int i, float* x, float* y) {
    const float t = float(i) / float(kSamples - 1);
    *x = 24.0f + t * float(kCanvas - 48);
    *y = float(kCanvas) / 2 + std::sin(t * 12.0f) * float(kCanvas) / 4;
}

/// range(0): radius.
void strokeThroughManager(benchmark::State& state) {
    const float radius = float(state.range(0));
    BenchCanvas canvas(kCanvas);
    PaintManager& m = canvas.manager;
    m.setUndoSuspended(true);
    PaintParams params;
    params.color = ktColor(0.8f, 0.4f, 0.2f, 1);
    params.radiusMin = params.radiusMax = radius;
    params.opacityMin = params.opacityMax = 1;
    m.setPaintParams(params, true);
    StrokeSettings settings; // smoothed
    m.setStrokeSettings(settings);

    auto ours = [&] {
        m.beginStroke();
        for (int i = 0; i < kSamples; ++i) {
            float x, y;
            sampleAt(i, &x, &y);
            m.addStrokePoint(x, y, radius, 1, 1, 0);
        }
        m.endStroke();
    };

    // libmypaint with the same radius and the same dab spacing.
    StampStrokeImpl probe(nullptr, nullptr, m.getStamp(), nullptr, 1.0f);
    m.getStamp()->setRadius(radius);
    probe.computeSpacing(*m.getStamp());
    MyPaintBrush* brush = mypaint_brush_new();
    mypaint_brush_from_defaults(brush);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, std::log(radius));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_BASIC_RADIUS, 0);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_SECOND, 0);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_ACTUAL_RADIUS,
                                 radius / std::max(probe.spacing(), 0.125f));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE, 1);
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kCanvas, kCanvas);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    auto theirs = [&] {
        mypaint_brush_reset(brush);
        mypaint_brush_new_stroke(brush);
        mypaint_surface_begin_atomic(surface);
        for (int i = 0; i < kSamples; ++i) {
            float x, y;
            sampleAt(i, &x, &y);
            mypaint_brush_stroke_to(brush, surface, x, y, 1.0f, 0, 0, 0.01);
        }
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
    };

    // Before timing: one stroke of each on its clear canvas (the first use,
    // printed), and what each covers. The two engines shape and smooth the
    // stroke differently, so its soft edge differs: compared is the cover
    // (alpha) of the pixels either side paints, a pixel differing when the
    // two are more than a half step apart.
    // The fixed surface comes with memory nobody cleared: without this its
    // stroke lands on whatever was there, and the cover below reads it.
    {
        auto* clear = reinterpret_cast<MyPaintTiledSurface*>(fixed);
        for (int ty = 0; ty < kCanvas / MYPAINT_TILE_SIZE; ++ty)
            for (int tx = 0; tx < kCanvas / MYPAINT_TILE_SIZE; ++tx) {
                MyPaintTileRequest request;
                mypaint_tile_request_init(&request, 0, tx, ty, FALSE);
                mypaint_tiled_surface_tile_request_start(clear, &request);
                std::memset(request.buffer, 0, size_t(MYPAINT_TILE_SIZE) * MYPAINT_TILE_SIZE * 8);
                mypaint_tiled_surface_tile_request_end(clear, &request);
            }
    }
    const double oursFirst = BenchComparison::secondsFor(1, ours);
    const double theirsFirst = BenchComparison::secondsFor(1, theirs);
    std::vector<uint8_t> ourCover(size_t(kCanvas) * kCanvas, 0), theirCover(ourCover.size(), 0);
    {
        std::vector<uint32_t> painted(ourCover.size());
        const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
        (void)canvas.layer->colorImage->readRegion(0, 0, 0, kCanvas, kCanvas, 1, painted.data(), 0,
                                                   0, 0, kCanvas, kCanvas, 1, &four);
        for (size_t i = 0; i < painted.size(); ++i)
            ourCover[i] = uint8_t(painted[i] >> 24);
        auto* tiled = reinterpret_cast<MyPaintTiledSurface*>(fixed);
        const int tiles = kCanvas / MYPAINT_TILE_SIZE;
        for (int ty = 0; ty < tiles; ++ty)
            for (int tx = 0; tx < tiles; ++tx) {
                MyPaintTileRequest request;
                mypaint_tile_request_init(&request, 0, tx, ty, TRUE);
                mypaint_tiled_surface_tile_request_start(tiled, &request);
                for (int j = 0; j < MYPAINT_TILE_SIZE; ++j)
                    for (int i = 0; i < MYPAINT_TILE_SIZE; ++i) {
                        const uint32_t a = request.buffer[(j * MYPAINT_TILE_SIZE + i) * 4 + 3];
                        theirCover[size_t(ty * MYPAINT_TILE_SIZE + j) * kCanvas +
                                   size_t(tx * MYPAINT_TILE_SIZE + i)] =
                            uint8_t((a * 255 + (1 << 14)) >> 15);
                    }
                mypaint_tiled_surface_tile_request_end(tiled, &request);
            }
    }
    const BenchComparison::Comparison found = BenchComparison::sameCover(
        ourCover.data(), 1, theirCover.data(), 1, ourCover.size(), 128, 30.0);
    if (found.kind == BenchComparison::Comparison::Different) {
        std::fprintf(stderr, "outputs differ: %s\n", found.detail.c_str());
        state.SkipWithError(("outputs differ: " + found.detail).c_str());
        mypaint_surface_unref(surface);
        mypaint_brush_unref(brush);
        return;
    }
    for (auto _ : state) {
        ours();
        benchmark::ClobberMemory();
    }
    const int64_t n = state.iterations();
    state.SetItemsProcessed(n * kSamples);
    const double oursSec = BenchComparison::secondsFor(n, ours);
    const double theirsSec = BenchComparison::secondsFor(n, theirs);
    state.counters["samples_s"] = double(n) * kSamples / oursSec;
    state.counters["mypaint_samples_s"] = double(n) * kSamples / theirsSec;
    state.counters["ratio_vs_mypaint"] = theirsSec / oursSec;
    state.counters["first_ms"] = 1e3 * oursFirst;
    state.counters["reference_first_ms"] = 1e3 * theirsFirst;
    BenchComparison::reportComparison(state, found);
    mypaint_surface_unref(surface);
    mypaint_brush_unref(brush);
}

/// range(0): the layer's side.
void undoRecord(benchmark::State& state) {
    const int side = int(state.range(0));
    BenchCanvas canvas(64);
    Layer* layer = canvas.layer;
    // Noise in every page, so the layer's bytes are real.
    std::vector<uint32_t> tile(128 * 128);
    uint32_t seed = 12345;
    for (uint32_t& p : tile) {
        seed = seed * 1664525u + 1013904223u;
        p = seed | 0xff000000u;
    }
    for (int y = 0; y < side; y += 128)
        for (int x = 0; x < side; x += 128)
            (void)layer->colorImage->writeRegion(x, y, 0, 128, 128, 1, tile.data(), x, y, 0, 128,
                                                 128, 1, nullptr);
    const uint32_t red = 0xff0000ffu;
    auto ours = [&] {
        auto* record =
            new PntUndoStroke(&canvas.manager, 0, -2, canvas.stack, layer, layer->colorImage.get(),
                              layer->stencilImage.get(), "OxrStroke");
        record->ref();
        (void)layer->colorImage->fillRegion(side / 2, side / 2, 0, 8, 8, 1, &red, nullptr, nullptr);
        bool changed = false;
        record->undo(&changed);
        record->redo(&changed);
        record->undo(&changed); // back to the noise, the record dies with its pages
        record->unref();
    };
    const size_t bytes = size_t(side) * size_t(side) * 4;
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    auto naive = [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    };
    for (auto _ : state) {
        ours();
        benchmark::ClobberMemory();
    }
    const int64_t n = state.iterations();
    const double oursSec = BenchComparison::secondsFor(n, ours);
    const double naiveSec = BenchComparison::secondsFor(n, naive);
    state.counters["record_ms"] = oursSec * 1000 / double(n);
    state.counters["memcpy_ms"] = naiveSec * 1000 / double(n);
    state.counters["ratio_vs_memcpy"] = naiveSec / oursSec;
}

constexpr int kSmearCanvas = 1024;
constexpr int kSmearSamples = 600;
constexpr float kSmearRadius = 16;

/// Sample i of the smear stroke: a gentle wave from left to right.
void smearSampleAt(int i, float* x, float* y) {
    const float t = float(i) / float(kSmearSamples - 1);
    *x = 64.0f + t * float(kSmearCanvas - 128);
    *y = float(kSmearCanvas) / 2 + std::sin(t * 6.0f) * 64.0f;
}

bool stripeIsRed(int x) {
    return (x / 8) % 2 == 0;
}

/// range(0): the paint mode.
void smearStroke(benchmark::State& state) {
    const int mode = int(state.range(0));
    BenchCanvas canvas(kSmearCanvas);
    PaintManager& m = canvas.manager;
    m.setUndoSuspended(true);
    StrokeSettings settings;
    settings.paintMode = mode;
    m.setStrokeSettings(settings);
    PaintParams params;
    params.color = ktColor(0.1f, 0.8f, 0.2f, 1);
    params.radiusMin = params.radiusMax = kSmearRadius;
    params.opacityMin = params.opacityMax = 1;
    params.modeParam2 = mode == 4 ? 0.4f : 0.8f;
    m.setPaintParams(params, true);

    // The stripes, one row of them written into every row of the layer.
    std::vector<uint32_t> stripes(size_t(kSmearCanvas) * kSmearCanvas);
    for (int y = 0; y < kSmearCanvas; ++y)
        for (int x = 0; x < kSmearCanvas; ++x)
            stripes[size_t(y) * kSmearCanvas + x] = stripeIsRed(x) ? 0xff0000ffu : 0xffff0000u;
    const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
    auto resetOurs = [&] {
        (void)canvas.layer->colorImage->writeRegion(0, 0, 0, kSmearCanvas, kSmearCanvas, 1,
                                                    stripes.data(), 0, 0, 0, kSmearCanvas,
                                                    kSmearCanvas, 1, &four);
    };
    auto ours = [&] {
        m.beginStroke();
        for (int i = 0; i < kSmearSamples; ++i) {
            float x, y;
            smearSampleAt(i, &x, &y);
            m.addStrokePoint(x, y, kSmearRadius, 1, 1, 0);
        }
        m.endStroke();
    };

    // libmypaint: the same radius, dab spacing and stripes (premultiplied,
    // 1.0 = 1 << 15).
    StampStrokeImpl probe(nullptr, nullptr, m.getStamp(), nullptr, 1.0f);
    m.getStamp()->setRadius(kSmearRadius);
    probe.computeSpacing(*m.getStamp());
    MyPaintBrush* brush = mypaint_brush_new();
    mypaint_brush_from_defaults(brush);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                 std::log(kSmearRadius));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_BASIC_RADIUS, 0);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_SECOND, 0);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_ACTUAL_RADIUS,
                                 kSmearRadius / std::max(probe.spacing(), 0.125f));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE, 1);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_H, 0.36f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_S, 0.875f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, 0.8f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_SMUDGE,
                                 mode == 0   ? 0.0f
                                 : mode == 3 ? 0.5f
                                             : 1.0f);
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kSmearCanvas, kSmearCanvas);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    auto* tiled = reinterpret_cast<MyPaintTiledSurface*>(fixed);
    const int tiles = kSmearCanvas / MYPAINT_TILE_SIZE;
    // Visits every pixel of the surface with (x, y, rgba of 4 u16).
    auto eachTheirPixel = [&](bool write, auto&& visit) {
        for (int ty = 0; ty < tiles; ++ty)
            for (int tx = 0; tx < tiles; ++tx) {
                MyPaintTileRequest request;
                mypaint_tile_request_init(&request, 0, tx, ty, write ? FALSE : TRUE);
                mypaint_tiled_surface_tile_request_start(tiled, &request);
                for (int j = 0; j < MYPAINT_TILE_SIZE; ++j)
                    for (int i = 0; i < MYPAINT_TILE_SIZE; ++i)
                        visit(tx * MYPAINT_TILE_SIZE + i, ty * MYPAINT_TILE_SIZE + j,
                              request.buffer + (j * MYPAINT_TILE_SIZE + i) * 4);
                mypaint_tiled_surface_tile_request_end(tiled, &request);
            }
    };
    auto resetTheirs = [&] {
        eachTheirPixel(true, [](int x, int, uint16_t* p) {
            p[0] = stripeIsRed(x) ? 1 << 15 : 0;
            p[1] = 0;
            p[2] = stripeIsRed(x) ? 0 : 1 << 15;
            p[3] = 1 << 15;
        });
    };
    auto theirs = [&] {
        mypaint_brush_reset(brush);
        mypaint_brush_new_stroke(brush);
        mypaint_surface_begin_atomic(surface);
        for (int i = 0; i < kSmearSamples; ++i) {
            float x, y;
            smearSampleAt(i, &x, &y);
            mypaint_brush_stroke_to(brush, surface, x, y, 1.0f, 0, 0, 0.01);
        }
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
    };

    // One untimed run of each side (the first use) and their outputs: each
    // side changed pixels, all of them near the stroke (its wave stays
    // within 64 + 2 radii of the middle). The two paint differently, so
    // what is compared is how many pixels each changed there.
    resetOurs();
    const double oursFirst = BenchComparison::secondsFor(1, ours);
    resetTheirs();
    const double theirsFirst = BenchComparison::secondsFor(1, theirs);
    std::vector<uint32_t> after(stripes.size());
    (void)canvas.layer->colorImage->readRegion(0, 0, 0, kSmearCanvas, kSmearCanvas, 1, after.data(),
                                               0, 0, 0, kSmearCanvas, kSmearCanvas, 1, &four);
    const int reach = 64 + 2 * int(kSmearRadius) + 4;
    auto away = [&](int y) { return std::abs(y - kSmearCanvas / 2) > reach; };
    int64_t changed = 0, changedAway = 0;
    for (int y = 0; y < kSmearCanvas; ++y)
        for (int x = 0; x < kSmearCanvas; ++x) {
            const size_t i = size_t(y) * kSmearCanvas + x;
            if (after[i] != stripes[i]) {
                ++changed;
                changedAway += away(y);
            }
        }
    int64_t theirChanged = 0;
    eachTheirPixel(false, [&](int x, int y, uint16_t* p) {
        const bool red = stripeIsRed(x);
        const bool same = p[0] == (red ? 1 << 15 : 0) && p[1] == 0 && p[2] == (red ? 0 : 1 << 15) &&
                          p[3] == 1 << 15;
        theirChanged += !same && !away(y);
    });
    if (changed == 0 || changedAway != 0 || theirChanged == 0) {
        state.SkipWithError("outputs differ: a stroke changed no pixel, or pixels away from it");
        mypaint_surface_unref(surface);
        mypaint_brush_unref(brush);
        return;
    }
    // The share of the pixels one side changed beyond the other's count.
    const double apart =
        100.0 * double(std::abs(changed - theirChanged)) / double(std::max(changed, theirChanged));
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetOurs();
        state.ResumeTiming();
        oursTotal += BenchComparison::secondsFor(1, ours);
        state.PauseTiming();
        resetTheirs();
        theirsTotal += BenchComparison::secondsFor(1, theirs);
        state.ResumeTiming();
    }

    const double n = double(state.iterations());
    state.counters["ours_ms"] = 1e3 * oursTotal / n;
    state.counters["mypaint_ms"] = 1e3 * theirsTotal / n;
    state.counters["changed"] = double(changed);
    state.counters["mypaint_changed"] = double(theirChanged);
    state.counters["ratio_vs_mypaint"] = theirsTotal / oursTotal;
    state.counters["first_ms"] = 1e3 * oursFirst;
    state.counters["reference_first_ms"] = 1e3 * theirsFirst;
    BenchComparison::reportComparison(
        state, BenchComparison::Comparison::within(apart, BenchComparison::Comparison::Percent));
    mypaint_surface_unref(surface);
    mypaint_brush_unref(brush);
}

} // namespace

BENCHMARK(smearStroke)
    ->Name("SmearStroke/mode")
    ->Arg(0)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(strokeThroughManager)
    ->Name("Stroke/radius")
    ->Arg(2)
    ->Arg(8)
    ->Arg(32)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(undoRecord)->Name("UndoRecord/side")->Arg(2048)->Arg(8192)->Unit(benchmark::kMicrosecond);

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
