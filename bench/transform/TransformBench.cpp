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
// Before timing, the pixels each side covers are compared (each picture
// from the corner of what it covers; above 2% on one side only stops the
// row; measured 0.5%). Not their values: pixman's placement is on whole
// pixels and ours is not, and on random pixels the phase changes most of
// them. The row's label says so.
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

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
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

/// The canvas-sized pixels of the current layer.
std::vector<uint32_t> canvasPixelsOf(TransformCanvas& canvas) {
    std::vector<uint32_t> px(size_t(kCanvas) * size_t(kCanvas), 0u);
    ilDKMemoryImg out(px.data(), ilSize(kCanvas, kCanvas, 1, 4), DataType::UChar,
                      DimensionOrder::Interleaved);
    (void)out.copyRegionFrom(0, 0, 0, kCanvas, kCanvas, 1,
                             canvas.stack->currentLayer->colorImage.get(), 0, 0, 0, nullptr, true);
    return px;
}

/// Of the pixels either square picture covers (not 0), each taken from the
/// corner of the box of what it covers, the share (percent) that only one
/// covers; 100 when either covers nothing.
double coverDifferencePercent(const std::vector<uint32_t>& a, int aSide,
                              const std::vector<uint32_t>& b, int bSide) {
    struct Corner {
        int x = 1 << 30, y = 1 << 30;
    };
    auto cornerOf = [](const std::vector<uint32_t>& p, int n) {
        Corner c;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (p[size_t(y) * size_t(n) + size_t(x)] != 0) {
                    c.x = std::min(c.x, x);
                    c.y = std::min(c.y, y);
                }
        return c;
    };
    const Corner ca = cornerOf(a, aSide), cb = cornerOf(b, bSide);
    if (ca.x == 1 << 30 || cb.x == 1 << 30)
        return 100.0;
    const int n = std::max(aSide - std::min(ca.x, ca.y), bSide - std::min(cb.x, cb.y));
    auto covered = [](const std::vector<uint32_t>& p, int side, int x, int y) {
        return x >= 0 && y >= 0 && x < side && y < side &&
               p[size_t(y) * size_t(side) + size_t(x)] != 0;
    };
    size_t either = 0, one = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool inA = covered(a, aSide, ca.x + x, ca.y + y);
            const bool inB = covered(b, bSide, cb.x + x, cb.y + y);
            either += inA || inB;
            one += inA != inB;
        }
    return either == 0 ? 100.0 : 100.0 * double(one) / double(either);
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
    // a8r8g8b8 over the same bytes: the filter weighs every channel alike,
    // and pixman turns a8b8g8r8 on a slower path.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kLayer, kLayer,
                                                   canvas.layerPixels.data(), kLayer * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, target.data(), side * 4);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const int left = -int(kLayer * std::sin(radians)) - 1;
    BenchComparison::setPixmanPlacement(src, 1.0, double(kDegrees), left, -1);
    auto pixman = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, side, side);
    };
    // Before timing: the pixels each side covers, each picture taken from
    // the corner of what it covers. Their values are not compared: pixman
    // places the turned picture on whole pixels, the layer's transform does
    // not, and on random pixels half a pixel of phase changes most values.
    ours();
    pixman();
    const std::vector<uint32_t> layer = canvasPixelsOf(canvas);
    const double uncovered = coverDifferencePercent(layer, kCanvas, target, side);
    if (!(uncovered <= 2.0)) {
        state.SkipWithError(("outputs differ: " + std::to_string(uncovered) +
                             "% of the covered pixels are covered by one side only")
                                .c_str());
        pixman_image_unref(dst);
        pixman_image_unref(src);
        return;
    }
    for (auto _ : state) {
        ours();
        benchmark::ClobberMemory();
    }
    BenchComparison::reportBesidePixman(state, int64_t(kLayer) * kLayer, ours, pixman,
                                        target.data(), target.size() * 4);
    state.counters["compared"] = 2;
    state.counters["max_difference"] = uncovered;
    state.counters["difference_unit"] = 1;
    state.SetLabel("the covered pixels compared, not their values");
    pixman_image_unref(dst);
    pixman_image_unref(src);
}

} // namespace

BENCHMARK(turnStep)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(turnBesidePixman)->Repetitions(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
