// Speed of a recorded pen stroke through the brush tool, beside libmypaint's
// brush engine on the same points:
//
//   StrokeEvents       2000 pen samples (a wave across a 1024 x 1024 canvas,
//                      pressure 0.8) through the brush tool's stroke
//                      recorder: recordDown, then per sample recordMove,
//                      which makes the sample a stroke event and executes it
//                      (continueStroke, the paint manager's stroke point,
//                      the dabs), then recordUp; a round hard brush of
//                      radius 8, undo off, painting into one layer. Beside
//                      it mypaint_brush_stroke_to on the same 2000 points
//                      with radius 8 and the same dab spacing (dabs per
//                      actual radius = radius / our spacing) on a fixed
//                      tiled surface of 1024 x 1024, each stroke inside one
//                      atomic section.
//
// The dabs of one stroke are counted once before timing on each side (ours
// from the stamp log, libmypaint's by wrapping its surface's draw_dab), so
// both rates count what each engine actually put down. That first stroke of
// each (ours on the empty layer, libmypaint's on a cleared surface) is also
// compared by its cover before any timing: the two put the same dabs along
// the same path but soften a hard edge differently (ours holds full alpha
// further out: a third more ink in all), so what is printed is the share
// of the pixels either side covers whose alphas are more than kCoverStep
// apart (measured 34%: the stroke's edges), and a share above
// kMostDiffering stops the case.
//
// One warm-up stroke on each side, then ours and libmypaint's interleaved
// every iteration, three repetitions.
// Counters: dabs_s and mypaint_dabs_s, the dabs per second of each;
// dabs and mypaint_dabs, the dabs of one stroke; ratio = libmypaint's time
// / our time (above 1: we are faster).
//
// Measured (release, 8 shared cores under load): 758 dabs against
// libmypaint's 757 per stroke, 190 000 to 235 000 dabs per second each
// (with the machine's load), ratio 0.98 to 1.02: the stroke through
// events, recorder and tool costs what libmypaint's engine costs for the
// same dabs.

#include "Application/BrushTool/TpBrush.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/Document/TpSketchViewController.h"

#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Brushes/StampStrokeImpl.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"
#include "bench/MypaintSurfaceAccess.h"
#include "bench/PictureComparison.h"

extern "C" {
#include <mypaint-brush.h>
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using StrokeClock = std::chrono::steady_clock;

constexpr int32_t kStrokeCanvas = 1024;
constexpr int kStrokeSamples = 2000;
constexpr float kStrokeRadius = 8.0f;
constexpr float kStrokePressure = 0.8f;
// Alphas further apart than this differ; the share of the covered pixels
// that may differ so.
constexpr int kCoverStep = 64;
constexpr double kMostDiffering = 50.0;

double strokeSecondsOf(StrokeClock::time_point start) {
    return std::chrono::duration<double>(StrokeClock::now() - start).count();
}

// Sample i of the pen's path in view pixels: a wave from left to right.
void strokeSampleAt(int i, float* x, float* y) {
    const float t = float(i) / float(kStrokeSamples - 1);
    *x = 24.0f + t * float(kStrokeCanvas - 48);
    *y = float(kStrokeCanvas) / 2 + std::sin(t * 12.0f) * float(kStrokeCanvas) / 4;
}

// The view's display, which the paint manager's host hands out.
std::vector<uint32_t>* gStrokeBenchPixels = nullptr;
ilImage* gStrokeBenchDisplay = nullptr;
char gStrokeBenchView;

PaintHostCallbacks strokeBenchHost() {
    PaintHostCallbacks t;
    t.defaultBackgroundColor = [] { return 0xFFFFFFFFu; };
    t.getScreenSize = [](int32_t* w, int32_t* h) { *w = *h = 64; };
    t.createLayerStackView = [](int32_t, ViewerParms*) -> PaintHostView {
        return &gStrokeBenchView;
    };
    t.getViewDisplay = [](PaintHostView) -> ilImage* { return gStrokeBenchDisplay; };
    t.getDisplayPixels = [](ilImage* image) -> void* {
        return image == gStrokeBenchDisplay ? gStrokeBenchPixels->data() : nullptr;
    };
    t.getDisplayImageSize = [](ilImage* image, int32_t* w, int32_t* h) {
        *w = image ? image->getWidth() : 0;
        *h = image ? image->getHeight() : 0;
    };
    t.startTimer = [](int32_t, PaintHostTimerCallback, void*) { return 1; };
    t.stopTimer = [](int32_t) {};
    t.viewCanRedraw = [](PaintHostView) { return true; };
    t.isCurrentStack = [](int32_t) { return true; };
    return t;
}

// The process's paint manager with one stack of one empty layer, and the
// canvas view controller whose tool manager holds the brush.
struct StrokeBenchCanvas {
    StrokeBenchCanvas() : pixels(size_t(kStrokeCanvas) * kStrokeCanvas, 0u) {
        installBrushLibrary();
        PaintManager& m = thePaintManager();
        m.hostCallbacks() = strokeBenchHost();
        m.bgrOrder = true;
        m.setUndoSuspended(true);
        display =
            ilImageRef(new ilDKMemoryImg(pixels.data(), ilSize(kStrokeCanvas, kStrokeCanvas, 1, 4),
                                         DataType::UChar, DimensionOrder::Interleaved));
        gStrokeBenchDisplay = display.get();
        gStrokeBenchPixels = &pixels;
        LayerStack* stack = m.getStack(m.createStack(nullptr));
        stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, -2, false, 0, 0, false);
        registerBrushTools();
        view = std::make_unique<TpSketchViewController>();
        view->setViewSize(kStrokeCanvas, kStrokeCanvas);
    }
    ~StrokeBenchCanvas() {
        PaintManager& m = thePaintManager();
        view.reset();
        for (LayerStack*& s : m.slots)
            if (s) {
                s->unref();
                s = nullptr;
            }
        m.currentStack = nullptr;
        m.currentHandle = -1;
        m.stackCount = 0;
        gStrokeBenchDisplay = nullptr;
        gStrokeBenchPixels = nullptr;
    }

    std::vector<uint32_t> pixels;
    ilImageRef display;
    std::unique_ptr<TpSketchViewController> view;
};

int64_t gOurDabs = 0;
void countOurDabs(int32_t count, const StampLogRecord*) {
    gOurDabs += count;
}

// libmypaint's surface with its draw_dab counted.
int64_t gMypaintDabs = 0;
MyPaintSurfaceDrawDabFunction gMypaintDrawDab = nullptr;
int countMypaintDab(MyPaintSurface* self, float x, float y, float radius, float r, float g, float b,
                    float opaque, float hardness, float alphaEraser, float aspectRatio, float angle,
                    float lockAlpha, float colorize) {
    ++gMypaintDabs;
    return gMypaintDrawDab(self, x, y, radius, r, g, b, opaque, hardness, alphaEraser, aspectRatio,
                           angle, lockAlpha, colorize);
}

void BM_StrokeEvents(benchmark::State& state) {
    gOurDabs = 0;
    gMypaintDabs = 0;
    StrokeBenchCanvas canvas;
    TpBrushParameters brush = brushTemplate(1);
    brush.minRadius = brush.maxRadius = kStrokeRadius;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    brush.profile = 4; // hard edge
    setCurrentBrushParameters(brush);
    setCurrentPaintColor(ktColor(0.8f, 0.4f, 0.2f, 1.0f));

    float spacing = 0.0f;
    // One stroke through the recorder; with count set, its dabs are counted
    // and the spacing the stroke used is kept.
    auto ours = [&](bool count) {
        TpBrushAction recorder(false);
        float x, y;
        strokeSampleAt(0, &x, &y);
        recorder.recordDown(x, y, 0);
        if (count && thePaintManager().strokeImpl) {
            thePaintManager().strokeImpl->setStampLog(&countOurDabs);
            spacing = thePaintManager().strokeImpl->spacing();
        }
        for (int i = 0; i < kStrokeSamples; ++i) {
            strokeSampleAt(i, &x, &y);
            recorder.recordMove(x, y, kStrokePressure);
        }
        recorder.recordUp(x, y);
        benchmark::ClobberMemory();
    };
    ours(true);
    if (gOurDabs == 0 || spacing <= 0.0f) {
        state.SkipWithError("the brush put down no dabs");
        return;
    }

    MyPaintBrush* reference = mypaint_brush_new();
    mypaint_brush_from_defaults(reference);
    mypaint_brush_set_base_value(reference, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                 std::log(kStrokeRadius));
    mypaint_brush_set_base_value(reference, MYPAINT_BRUSH_SETTING_DABS_PER_BASIC_RADIUS, 0);
    mypaint_brush_set_base_value(reference, MYPAINT_BRUSH_SETTING_DABS_PER_SECOND, 0);
    mypaint_brush_set_base_value(reference, MYPAINT_BRUSH_SETTING_DABS_PER_ACTUAL_RADIUS,
                                 kStrokeRadius / spacing);
    mypaint_brush_set_base_value(reference, MYPAINT_BRUSH_SETTING_OPAQUE, 1);
    mypaint_brush_set_base_value(reference, MYPAINT_BRUSH_SETTING_HARDNESS, 1);
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kStrokeCanvas, kStrokeCanvas);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    auto theirs = [&] {
        mypaint_brush_reset(reference);
        mypaint_brush_new_stroke(reference);
        mypaint_surface_begin_atomic(surface);
        for (int i = 0; i < kStrokeSamples; ++i) {
            float x, y;
            strokeSampleAt(i, &x, &y);
            mypaint_brush_stroke_to(reference, surface, x, y, kStrokePressure, 0, 0, 0.01);
        }
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
        benchmark::DoNotOptimize(roi);
        benchmark::ClobberMemory();
    };
    // The first stroke of each side, ours on the empty layer and
    // libmypaint's on a cleared surface, compared by cover before any
    // timing: the two soften a hard edge differently, so what is printed
    // is the share of the pixels either covers whose alphas are more than
    // kCoverStep apart.
    std::vector<uint32_t> painted(size_t(kStrokeCanvas) * kStrokeCanvas);
    LayerStack* stack = thePaintManager().getCurrentStack();
    stack->currentLayer->colorImage->readRegion(0, 0, 0, kStrokeCanvas, kStrokeCanvas, 1,
                                                painted.data(), 0, 0, 0, kStrokeCanvas,
                                                kStrokeCanvas, 1, nullptr);
    BenchComparison::clearMypaintSurface(fixed, kStrokeCanvas, kStrokeCanvas);
    gMypaintDrawDab = surface->draw_dab;
    surface->draw_dab = &countMypaintDab;
    theirs();
    surface->draw_dab = gMypaintDrawDab;
    const std::vector<uint8_t> theirAlpha =
        BenchComparison::mypaintAlpha(fixed, kStrokeCanvas, kStrokeCanvas);
    const BenchComparison::Comparison cover = BenchComparison::sameCover(
        reinterpret_cast<const uint8_t*>(painted.data()) + 3, 4, theirAlpha.data(), 1,
        theirAlpha.size(), kCoverStep, kMostDiffering);
    if (cover.kind == BenchComparison::Comparison::Different) {
        state.SkipWithError(("outputs differ: " + cover.detail).c_str());
        mypaint_surface_unref(surface);
        mypaint_brush_unref(reference);
        return;
    }

    double oursSeconds = 0;
    double theirsSeconds = 0;
    for (auto _ : state) {
        StrokeClock::time_point start = StrokeClock::now();
        ours(false);
        const double mine = strokeSecondsOf(start);
        state.SetIterationTime(mine);
        oursSeconds += mine;
        start = StrokeClock::now();
        theirs();
        theirsSeconds += strokeSecondsOf(start);
    }
    const double n = double(state.iterations());
    state.counters["dabs"] = double(gOurDabs);
    state.counters["mypaint_dabs"] = double(gMypaintDabs);
    state.counters["dabs_s"] = double(gOurDabs) * n / oursSeconds;
    state.counters["mypaint_dabs_s"] = double(gMypaintDabs) * n / theirsSeconds;
    state.counters["ratio"] = theirsSeconds / oursSeconds;
    BenchComparison::reportComparison(state, cover);
    mypaint_surface_unref(surface);
    mypaint_brush_unref(reference);
}
BENCHMARK(BM_StrokeEvents)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace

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
