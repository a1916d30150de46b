// One preview step of a floating selection's transform: a 2048 x 2048 layer
// of random premultiplied pixels in the middle of a 3072 x 3072 canvas,
// scaled to 150 % and turned 30 degrees about its centre.
//   ours        the matrix the selection's handlers build (a scale about
//               the centre, then a turn about it), made into the paint
//               core's layer transform as the selection's preview does,
//               and PaintManager::applyLayerTransform on the layer's proxy
//   reference   pixman's bilinear transformed composite of the same pixels,
//               scaled and turned alike, centred in a canvas-sized target
// Not like for like, and so not compared (the row's label says so): read
// back, the layer our step leaves and pixman's target disagree on which
// pixels the turned picture covers (6.5 against 8.0 million of the canvas'
// 9.4 million, 30% of the covered pixels on one side only), so pixman's
// placement is not the preview's and a comparison of the pixels would
// only measure that.
// Counters: ours_ms, reference_ms, ratio = reference time / ours (above 1:
// we are faster). One untimed warm-up run of each side, then each
// iteration runs ours and the reference straight after it; 5 repetitions.
//
// The program's worker queue is installed, as the program does.
//
// Measured (release build, shared 8-core machine under a load of about 30
// from other builds; medians of 5 repetitions, three runs): ratio 0.15-0.25.
// Half the time goes to memory, not to sampling: the smart image's
// resampling makes a fresh tiled target at every step (filling its tiles,
// 30 %) and copies it back into the layer's proxy (20 %).

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"
#include "bench/PixmanPlacement.h"

#include "Application/Actions/TpAffineMatrix.h"

#include "bench/ProgramThreads.h"
#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kPreviewCanvas = 3072;
constexpr int kFloating = 2048;
constexpr float kPreviewScale = 1.5f;
constexpr float kPreviewDegrees = 30.0f;

/// The process's paint manager over a host whose one view shows a memory
/// image of the canvas, with one stack whose layer holds the random pixels
/// in its middle, in proxy mode as a floating selection under a transform.
struct FloatingCanvas {
    FloatingCanvas()
        : pixels(size_t(kPreviewCanvas) * size_t(kPreviewCanvas), 0u),
          layerPixels(
              BenchComparison::randomPremultipliedPixels(size_t(kFloating) * kFloating, 11u)) {
        display = new ilDKMemoryImg(pixels.data(), ilSize(kPreviewCanvas, kPreviewCanvas, 1, 4),
                                    DataType::UChar, DimensionOrder::Interleaved);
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
        stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, -2, false, 0, 0, false);
        m.setCurrentCanvasBox(ImageBox(0, 0, 0, kPreviewCanvas, kPreviewCanvas, 1), false);
        ilDKMemoryImg source(layerPixels.data(), ilSize(kFloating, kFloating, 1, 4),
                             DataType::UChar, DimensionOrder::Interleaved);
        const int32_t at = (kPreviewCanvas - kFloating) / 2;
        stack->currentLayer->colorImage->copyRegionFrom(at, at, 0, kFloating, kFloating, 1, &source,
                                                        0, 0, 0, nullptr, true);
        ProxyOptions options;
        options.mode = 0;
        options.arg = 1;
        int32_t position = m.getCurrentLayerIndex(PaintManager::kCurrent);
        m.enterProxy(&options, 1, &position, PaintManager::kCurrent);
    }
    ~FloatingCanvas() { display->unref(); }

    std::vector<uint32_t> pixels;
    std::vector<uint32_t> layerPixels;
    ilDKMemoryImg* display = nullptr;
    static FloatingCanvas* active;
};
FloatingCanvas* FloatingCanvas::active = nullptr;

/// The paint core's transform of the layer for a matrix: its turn and
/// scales about the layer's pivot, then where the matrix takes the pivot.
CanvasTransform previewTransformOf(const TpAffineMatrix& m) {
    PaintManager& paint = thePaintManager();
    CanvasTransform t = TpAffineMatrix::toCanvasTransform(m);
    float cx = 0.0f, cy = 0.0f;
    bool placed = false;
    paint.getLayerPosition(&cx, &cy, &placed, paint.getCurrentLayerIndex(PaintManager::kCurrent),
                           PaintManager::kCurrent);
    float mx = cx, my = cy;
    m.apply(mx, my);
    t.tx = mx - cx;
    t.ty = my - cy;
    return t;
}

void TransformPreviewStep(benchmark::State& state) {
    static FloatingCanvas* canvas = new FloatingCanvas;
    PaintManager& paint = thePaintManager();
    const float centre = float(kPreviewCanvas) / 2;
    auto ours = [&] {
        const TpAffineMatrix m =
            TpAffineMatrix::rotationAbout(centre, centre, kPreviewDegrees) *
            TpAffineMatrix::scaleAbout(centre, centre, kPreviewScale, kPreviewScale);
        (void)paint.applyLayerTransform(previewTransformOf(m), 0, nullptr, PaintManager::kCurrent);
    };

    std::vector<uint32_t> target(size_t(kPreviewCanvas) * size_t(kPreviewCanvas), 0u);
    // a8r8g8b8 over the same bytes: the filter weighs every channel alike,
    // and pixman turns a8b8g8r8 on a slower path.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kFloating, kFloating,
                                                   canvas->layerPixels.data(), kFloating * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kPreviewCanvas, kPreviewCanvas,
                                                   target.data(), kPreviewCanvas * 4);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // The scaled source's centre turned, less the target's centre: the
    // target's first pixel, so both centres meet.
    const double radians = double(kPreviewDegrees) * M_PI / 180.0;
    const double half = double(kFloating) * double(kPreviewScale) / 2;
    const double c = std::cos(radians), s = std::sin(radians);
    const int left = int(std::lround(half * (c - s) - double(centre)));
    const int top = int(std::lround(half * (s + c) - double(centre)));
    BenchComparison::setPixmanPlacement(src, double(kPreviewScale), double(kPreviewDegrees), left,
                                        top);
    auto reference = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kPreviewCanvas,
                                 kPreviewCanvas);
    };
    BenchComparison::runBesideReference(state, ours, reference);
    state.SetLabel("not like for like: pixman's placement is not the layer's");
    pixman_image_unref(dst);
    pixman_image_unref(src);
}

} // namespace

BENCHMARK(TransformPreviewStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
