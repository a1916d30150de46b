// One drag step of a turn of a 512 x 512 layer of random premultiplied
// pixels, 30 degrees and back, in proxy mode.
//
// Turn/step: our side is the tool's own step (TpTransformLayerTool::penDrag
// in the turn gesture: the pen's angle, the turn matrix about the pivot, its
// parts and the proxy's preview); the reference is
// PaintManager::applyLayerTransform alone with the same transform on the
// same proxy. ratio = reference time / ours (1: the tool adds nothing to
// the resampling). Before timing, the layer the tool's step leaves (turned
// by 30 degrees) is compared with the one the reference leaves: the same
// pixels (compared: equal), and not the unturned layer.
//
// Turn/pixman: the same proxy transform beside pixman's bilinear
// transformed composite of the same pixels turned by the same angle into a
// target of the turned layer's size. ratio_vs_pixman = pixman's time / ours.
//
// Each side has an untimed warm-up run, several repetitions, and the
// reference runs straight after ours in every iteration.

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"
#include "bench/PixmanComparison.h"
#include "bench/PixmanPlacement.h"

#include "Application/Document/TpSketchViewController.h"
#include "Application/Actions/TpAffineMatrix.h"
#include "Application/Tools/Canvas/TpTransformLayerTool.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kCanvas = 1024;
constexpr int kLayer = 512;
constexpr float kDegrees = 30.0f;

/// The process's paint manager over a host whose one view shows a memory
/// image of the canvas, with one stack whose layer holds the random pixels
/// in its middle.
struct TransformCanvas {
    TransformCanvas()
        : pixels(size_t(kCanvas) * size_t(kCanvas), 0u),
          layerPixels(BenchComparison::randomPremultipliedPixels(size_t(kLayer) * kLayer, 7u)) {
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
        stack = m.getStack(m.createStack(nullptr));
        m.setAllStacksDisplayMode(true);
        stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, -2, false, 0, 0, false);
        ilDKMemoryImg source(layerPixels.data(), ilSize(kLayer, kLayer, 1, 4), DataType::UChar,
                             DimensionOrder::Interleaved);
        const int32_t at = (kCanvas - kLayer) / 2;
        stack->currentLayer->colorImage->copyRegionFrom(at, at, 0, kLayer, kLayer, 1, &source, 0, 0,
                                                        0, nullptr, true);
        view = std::make_unique<TpSketchViewController>();
    }
    ~TransformCanvas() { display->unref(); }

    std::vector<uint32_t> pixels;
    std::vector<uint32_t> layerPixels;
    ilDKMemoryImg* display = nullptr;
    LayerStack* stack = nullptr;
    std::unique_ptr<TpSketchViewController> view;
    static TransformCanvas* active;
};
TransformCanvas* TransformCanvas::active = nullptr;

/// The pen at `degrees` about the layer's centre, 300 canvas pixels out, in
/// view pixels.
void penAround(float degrees, float* x, float* y) {
    const float radians = degrees * float(M_PI) / 180.0f;
    *x = float(kCanvas) / 2 + 300.0f * std::sin(radians);
    *y = float(kCanvas) / 2 + 300.0f * std::cos(radians);
    currentStackToView(*x, *y);
}

/// A turn under way on the tool: the pen went down on the turning ring at
/// 90 degrees; the proxy holds the layer.
struct TurnUnderWay {
    TurnUnderWay() : tool(nullptr) {
        tool.beginGesture(nullptr);
        tool.puck()->setRegion(2);
        float x = 0, y = 0;
        penAround(90.0f, &x, &y);
        tool.penDown(x, y);
    }
    ~TurnUnderWay() { tool.endGesture(); }
    TpTransformLayerTool tool;
};

void turnStep(benchmark::State& state) {
    TransformCanvas canvas;
    TurnUnderWay turn;
    float ax = 0, ay = 0, bx = 0, by = 0;
    penAround(90.0f - kDegrees, &ax, &ay);
    penAround(90.0f, &bx, &by);
    bool there = false;
    // The canvas-sized pixels of the current layer.
    auto layerNow = [&] {
        std::vector<uint32_t> px(size_t(kCanvas) * size_t(kCanvas), 0u);
        ilDKMemoryImg out(px.data(), ilSize(kCanvas, kCanvas, 1, 4), DataType::UChar,
                          DimensionOrder::Interleaved);
        (void)out.copyRegionFrom(0, 0, 0, kCanvas, kCanvas, 1,
                                 canvas.stack->currentLayer->colorImage.get(), 0, 0, 0, nullptr,
                                 true);
        return px;
    };
    const std::vector<uint32_t> unturned = layerNow();
    std::vector<uint32_t> byTool;
    auto ours = [&] {
        there = !there;
        turn.tool.penDrag(there ? ax : bx, there ? ay : by);
        // The first step turns the layer by 30 degrees: what the reference
        // makes next.
        if (byTool.empty())
            byTool = layerNow();
    };
    PaintManager& m = thePaintManager();
    const CanvasTransform turned = TpAffineMatrix::toCanvasTransform(
        TpAffineMatrix::rotationAbout(float(kCanvas) / 2, float(kCanvas) / 2, kDegrees));
    auto reference = [&] {
        (void)m.applyLayerTransform(turned, 0, nullptr, PaintManager::kCurrent);
    };
    BenchComparison::Honesty honesty;
    honesty.compare = [&] {
        const std::vector<uint32_t> byReference = layerNow();
        if (byReference == unturned)
            return BenchComparison::Comparison::different("the reference left the layer unturned");
        return BenchComparison::compareBytes(byTool.data(), byReference.data(), byTool.size() * 4,
                                             0);
    };
    BenchComparison::runBesideReference(state, ours, reference, honesty);
}

void turnBesidePixman(benchmark::State& state) {
    TransformCanvas canvas;
    TurnUnderWay turn;
    PaintManager& m = thePaintManager();
    const CanvasTransform turned = TpAffineMatrix::toCanvasTransform(
        TpAffineMatrix::rotationAbout(float(kCanvas) / 2, float(kCanvas) / 2, kDegrees));
    auto ours = [&] { (void)m.applyLayerTransform(turned, 0, nullptr, PaintManager::kCurrent); };

    // The turned layer's box: 512 * (cos 30 + sin 30) pixels a side.
    const double radians = double(kDegrees) * M_PI / 180.0;
    const int side = int(std::ceil(kLayer * (std::cos(radians) + std::sin(radians)))) + 2;
    std::vector<uint32_t> target(size_t(side) * size_t(side), 0u);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8b8g8r8, kLayer, kLayer,
                                                   canvas.layerPixels.data(), kLayer * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, side, side, target.data(), side * 4);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const int left = -int(kLayer * std::sin(radians)) - 1;
    BenchComparison::setPixmanPlacement(src, 1.0, double(kDegrees), left, -1);
    auto pixman = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, side, side);
    };
    for (auto _ : state) {
        ours();
        benchmark::ClobberMemory();
    }
    BenchComparison::reportBesidePixman(state, int64_t(kLayer) * kLayer, ours, pixman,
                                        target.data(), target.size() * 4);
    pixman_image_unref(dst);
    pixman_image_unref(src);
}

} // namespace

BENCHMARK(turnStep)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(turnBesidePixman)->Repetitions(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
