// Replaying a recorded stroke.
//
// Replay/radius: a "Brush" action of 2000 events (a down, 1998 deltas 4 ms
// apart, an up; a wave across a 1024 x 1024 layer) performed at a playback
// speed that waits for nothing, so that every event is decoded, mapped to
// the view and back and placed by the brush tool, beside the same 2000
// points fed straight to PaintManager::beginStroke, addStrokePoint and
// endStroke with the same brush. Undo is suspended; the host draws the view
// (no display compositing). The direct stroke is fed the recording's own
// points (its first and last included, each at the 1/256 pixel the
// recording keeps) through the centres of the pixels they name, as the
// replay strokes them; before timing, one run of each on the cleared layer
// must leave the very same pixels (compared: equal). Before it was fed the
// samples between the first and the last, unrounded, half a pixel from the
// replay's (1.8% of the pixels at radius 8 more than 4 steps apart).
// Counters:
//   events_s          replayed events per second
//   direct_points_s   points per second fed straight to the paint manager
//   ratio_vs_direct   the direct time / the replay time (1: replay costs
//                     nothing beyond the painting)

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"
#include "bench/PictureComparison.h"
#include "bench/PixmanComparison.h"

#include "Application/Actions/ktActionEvent.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/BrushTool/TpBrush.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kCanvas = 1024;
constexpr int kEvents = 2000;
constexpr int kStepMs = 4;
// Bytes further apart than this differ; the share of the pixels that may.
constexpr int kStepTolerance = 4;
constexpr double kMostDiffering = 1.0;

/// The process's paint manager over a host whose one view shows a memory
/// image of the canvas, with one stack of one empty layer.
struct BenchCanvas {
    BenchCanvas() : pixels(size_t(kCanvas) * size_t(kCanvas), 0u) {
        display = new ilDKMemoryImg(pixels.data(), ilSize(kCanvas, kCanvas, 1, 4), DataType::UChar,
                                    DimensionOrder::Interleaved);
        display->ref();
        active = this;
        PaintHostCallbacks table;
        table.getViewDisplay = [](PaintHostView) -> ilImage* { return active->display; };
        table.getDisplayPixels = [](ilImage*) -> void* { return active->pixels.data(); };
        table.getDisplayImageSize = [](ilImage* image, int32_t* w, int32_t* h) {
            *w = image ? image->getWidth() : 0;
            *h = image ? image->getHeight() : 0;
        };
        table.createLayerStackView = [](int32_t, ViewerParms*) -> PaintHostView { return active; };
        table.getScreenSize = [](int32_t* w, int32_t* h) { *w = *h = 64; };
        installBrushLibrary();
        PaintManager& m = thePaintManager();
        m.hostCallbacks() = table;
        m.bgrOrder = true;
        m.setUndoSuspended(true);
        LayerStack* stack = m.getStack(m.createStack(nullptr));
        m.setAllStacksDisplayMode(true);
        stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, -2, false, 0, 0, false);
        registerBrushTools();
        view = std::make_unique<TpSketchViewController>();
    }
    ~BenchCanvas() { display->unref(); }

    std::vector<uint32_t> pixels;
    ilDKMemoryImg* display = nullptr;
    std::unique_ptr<TpSketchViewController> view;
    static BenchCanvas* active;
};
BenchCanvas* BenchCanvas::active = nullptr;

/// Sample i of the stroke: a wave from left to right, canvas pixels.
void sampleAt(int i, float* x, float* y) {
    const float t = float(i) / float(kEvents - 1);
    *x = 16.0f + t * float(kCanvas - 32);
    *y = float(kCanvas) / 2 + std::sin(t * 12.0f) * float(kCanvas) / 4;
}

TpBrushParameters benchBrush(float radius) {
    TpBrushParameters brush = brushTemplate(1);
    brush.minRadius = brush.maxRadius = radius;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    return brush;
}

/// The recorded stroke: a down with the brush, deltas, an up.
std::unique_ptr<TpBrushAction> recordedStroke(float radius) {
    setCurrentBrushParameters(benchBrush(radius));
    setCurrentPaintColor(ktColor(0.8f, 0.2f, 0.1f, 1.0f));
    ktDynArrayOf<ktActionEvent*> events;
    float x = 0, y = 0;
    sampleAt(0, &x, &y);
    events.pushBack(new TpStrokeDownEvent(x, y, 0));
    int32_t fx = int32_t(x * 256), fy = int32_t(y * 256);
    for (int i = 1; i < kEvents - 1; ++i) {
        sampleAt(i, &x, &y);
        const int32_t nx = int32_t(x * 256), ny = int32_t(y * 256);
        events.pushBack(new TpStrokeDeltaEvent(nx - fx, ny - fy, 0.7f, kStepMs));
        fx = nx;
        fy = ny;
    }
    auto* up = new TpStrokeUpEvent(x, y);
    up->setTimeStamp(double(kEvents) * kStepMs / 1000.0);
    events.pushBack(up);
    auto action = std::make_unique<TpBrushAction>(false);
    action->setEvents(events);
    return action;
}

/// range(0): brush radius.
void replay(benchmark::State& state) {
    const float radius = float(state.range(0));
    BenchCanvas canvas;
    ktActionManager::instance().setSpeed(1.0e9f);
    std::unique_ptr<TpBrushAction> action = recordedStroke(radius);
    auto ours = [&] { (void)action->perform(); };

    PaintManager& m = thePaintManager();
    // The direct stroke takes the recording's own points (the down, each
    // delta's place in the 1/256 pixels the recording keeps, the up)
    // through the centres of the pixels they name, as the replay does.
    std::vector<std::pair<float, float>> points;
    {
        float x = 0, y = 0;
        sampleAt(0, &x, &y);
        points.emplace_back(x, y);
        int32_t fx = int32_t(x * 256), fy = int32_t(y * 256);
        int32_t px = fx, py = fy;
        for (int i = 1; i < kEvents - 1; ++i) {
            sampleAt(i, &x, &y);
            const int32_t nx = int32_t(x * 256), ny = int32_t(y * 256);
            px += nx - fx;
            py += ny - fy;
            fx = nx;
            fy = ny;
            points.emplace_back(float(px) / 256.0f, float(py) / 256.0f);
        }
        points.emplace_back(x, y);
    }
    auto directStroke = [&] {
        setCurrentBrushParameters(benchBrush(radius));
        m.beginStroke();
        for (auto [x, y] : points) {
            x += 0.5f;
            y += 0.5f;
            m.stackToView(&x, &y, PaintManager::kCurrent);
            m.addStrokePoint(x, y, radius, 1, 1, 0);
        }
        m.endStroke();
    };

    // One run of each on the cleared layer before any timing: the replay
    // must leave the pixels the direct stroke leaves.
    auto layerAfter = [&](const std::function<void()>& side) {
        m.clearCurrentLayer(PaintManager::kCurrent);
        side();
        std::vector<uint32_t> pixels(size_t(kCanvas) * kCanvas);
        m.getCurrentStack()->currentLayer->colorImage->readRegion(
            0, 0, 0, kCanvas, kCanvas, 1, pixels.data(), 0, 0, 0, kCanvas, kCanvas, 1, nullptr);
        return pixels;
    };
    const std::vector<uint32_t> replayed = layerAfter(ours);
    const std::vector<uint32_t> direct = layerAfter(directStroke);
    const BenchComparison::Comparison found = BenchComparison::samePicture(
        replayed.data(), direct.data(), replayed.size(), kStepTolerance, kMostDiffering);
    if (found.kind == BenchComparison::Comparison::Different) {
        state.SkipWithError(("outputs differ: " + found.detail).c_str());
        return;
    }
    for (auto _ : state) {
        ours();
        benchmark::ClobberMemory();
    }
    const int64_t n = state.iterations();
    state.SetItemsProcessed(n * kEvents);
    const double oursSec = BenchComparison::secondsFor(n, ours);
    const double directSec = BenchComparison::secondsFor(n, directStroke);
    state.counters["events_s"] = double(n) * kEvents / oursSec;
    state.counters["direct_points_s"] = double(n) * double(points.size()) / directSec;
    state.counters["ratio_vs_direct"] = directSec / oursSec;
    BenchComparison::reportComparison(state, found);
}

} // namespace

BENCHMARK(replay)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
