// The outline of a lasso of 16382 points (the most a lasso keeps), a
// star-shaped loop that covers most of the canvas, made into a selection
// mask.
// LassoOutlineToMask (a 4096 x 4096 canvas) and LassoLiftOn4000x3000 (the
// outline stretched over a 4000 x 3000 one), the whole lift step:
//   ours        PaintManager::selectAll then setSelectionPolygon, the two
//               steps with which a lifted selection fills its mask
//   reference   cairo: the same points as one closed path filled with the
//               even-odd rule into an A8 surface of the canvas size, which
//               is cleared first (as ours protects the whole mask first)
// LassoLiftOn4000x3000 compares the outputs first: the selection mask (255
// protected, 0 selected) against 255 minus cairo's coverage. The two
// rasterisers sample the outline differently, so pixels along it differ;
// the row fails when a pixel differs by more than a half step (128) or
// when more than 2% of the pixels differ at all, and max_difference is the
// percent of the pixels that differ.
// LassoPolygonFill, the polygon fill alone:
//   ours        the paint core's scanline fill (ShapeFillRenderer) of the
//               same points over their bounds into an 8-bit coverage mask
//   reference   the same cairo fill as above
// compared first alike: our coverage over the box against cairo's there.
// Counters: ours_ms, reference_ms, ratio = reference time / ours (above 1:
// we are faster). One untimed warm-up run of each side, then each
// iteration runs ours and the reference straight after it; 5 repetitions.
//
// Measured (release build, one core, shared 8-core machine under a load of
// about 5, medians of 5): LassoPolygonFill ours 23.2 ms, cairo 10.0 ms;
// LassoOutlineToMask ours 32.8 ms, cairo 9.2 ms (it was 0.98 s, when each
// mask update drew the selection's overlay colour over the whole canvas
// and threw it away, and the fill added every pixel of every row up).

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Brushes/ShapeFillRenderer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 4096;
constexpr int kPoints = 16382;

/// The star round the middle of a canvas of width x height: its radius
/// 1500 +- 400 at a height of 4096, stretched across the width.
std::vector<float> starOutline(int width = kSide, int height = kSide) {
    std::vector<float> points;
    points.reserve(size_t(kPoints) * 2);
    const double scaleY = double(height) / kSide, scaleX = double(width) / kSide;
    for (int i = 0; i < kPoints; ++i) {
        const double t = 2.0 * M_PI * double(i) / double(kPoints);
        // 37 rays: the outline turns often, as a hand-drawn one does.
        const double r = 1500.0 + 400.0 * std::sin(37.0 * t);
        points.push_back(float(width / 2 + scaleX * r * std::cos(t)));
        points.push_back(float(height / 2 + scaleY * r * std::sin(t)));
    }
    return points;
}

struct MaskCanvas {
    MaskCanvas(int canvasWidth, int canvasHeight)
        : width(canvasWidth), height(canvasHeight), display(size_t(64) * 64, 0u),
          outline(starOutline(canvasWidth, canvasHeight)) {
        image = new ilDKMemoryImg(display.data(), ilSize(64, 64, 1, 4), DataType::UChar,
                                  DimensionOrder::Interleaved);
        image->ref();
        active = this;
        PaintHostCallbacks table;
        table.getViewDisplay = [](PaintHostView) -> ilImage* { return active->image; };
        table.getDisplayPixels = [](ilImage*) -> void* { return active->display.data(); };
        table.getDisplayImageSize = [](ilImage* i, int32_t* w, int32_t* h) {
            *w = i ? i->getWidth() : 0;
            *h = i ? i->getHeight() : 0;
        };
        table.createLayerStackView = [](int32_t, ViewerParms*) -> PaintHostView { return active; };
        table.getScreenSize = [](int32_t* w, int32_t* h) { *w = *h = 64; };
        installBrushLibrary();
        PaintManager& m = thePaintManager();
        m.hostCallbacks() = table;
        m.bgrOrder = true;
        m.setUndoSuspended(true);
        handle = m.createStack(nullptr);
        LayerStack* stack = m.getStack(handle);
        stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, -2, false, 0, 0, false);
        m.setCurrentCanvasBox(ImageBox(0, 0, 0, width, height, 1), false);
        surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    }
    ~MaskCanvas() {
        cairo_surface_destroy(surface);
        image->unref();
    }

    /// The lift step on this canvas's stack.
    void lift() {
        PaintManager& paint = thePaintManager();
        paint.selectAll(handle);
        paint.setSelectionPolygon(outline.data(), kPoints, handle);
    }

    int width, height;
    int32_t handle = 0;
    std::vector<uint32_t> display;
    std::vector<float> outline;
    ilDKMemoryImg* image = nullptr;
    cairo_surface_t* surface = nullptr;
    static MaskCanvas* active;
};
MaskCanvas* MaskCanvas::active = nullptr;

void cairoEvenOddFill(cairo_surface_t* surface, const std::vector<float>& points);

/// Coverage of `w` x `h` pixels (a mask read back at the canvas' x0, y0,
/// inverted when `protectedIs255`) against cairo's A8 coverage there. The
/// two rasterisers sample the outline differently, so pixels along it
/// differ: different when a pixel differs by more than a half step (128) or
/// more than 2% of the pixels differ at all; else within that percent.
BenchComparison::Comparison compareCoverage(const std::vector<uint8_t>& ours, int x0, int y0, int w,
                                            int h, bool protectedIs255, cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const uint8_t* coverage = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int sw = cairo_image_surface_get_width(surface);
    const int sh = cairo_image_surface_get_height(surface);
    int64_t differing = 0;
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cx = x0 + x, cy = y0 + y;
            int theirs = cx >= 0 && cy >= 0 && cx < sw && cy < sh ? coverage[cy * stride + cx] : 0;
            if (protectedIs255)
                theirs = 255 - theirs;
            const int d = std::abs(int(ours[size_t(y) * w + x]) - theirs);
            differing += d != 0;
            worst = std::max(worst, d);
        }
    const double percent = 100.0 * double(differing) / (double(w) * h);
    if (worst > 128 || percent > 2.0)
        return BenchComparison::Comparison::different(
            "a pixel differs by " + std::to_string(worst) + ", " + std::to_string(percent) +
            "% of the pixels differ");
    return BenchComparison::Comparison::within(percent, BenchComparison::Comparison::Percent);
}

/// The lifted selection's mask against 255 minus cairo's coverage.
BenchComparison::Comparison compareLiftedMask(MaskCanvas& canvas) {
    ilImage* mask = thePaintManager().getSelectionMaskImage(canvas.handle);
    if (!mask)
        return BenchComparison::Comparison::different("no selection mask");
    const int w = canvas.width, h = canvas.height;
    std::vector<uint8_t> ours(size_t(w) * h, 0);
    if (mask->readRegion(0, 0, 0, w, h, 1, ours.data(), 0, 0, 0, w, h, 1, nullptr) != 0)
        return BenchComparison::Comparison::different("the mask cannot be read");
    return compareCoverage(ours, 0, 0, w, h, true, canvas.surface);
}

void LassoOutlineToMask(benchmark::State& state) {
    static MaskCanvas* canvas = new MaskCanvas(kSide, kSide);
    BenchComparison::Honesty honesty;
    honesty.compare = [&] { return compareLiftedMask(*canvas); };
    BenchComparison::runBesideReference(
        state, [&] { canvas->lift(); }, [&] { cairoEvenOddFill(canvas->surface, canvas->outline); },
        honesty);
}

void LassoLiftOn4000x3000(benchmark::State& state) {
    static MaskCanvas* canvas = new MaskCanvas(4000, 3000);
    static BenchComparison::FirstUse first;
    BenchComparison::Honesty honesty;
    honesty.compare = [&] { return compareLiftedMask(*canvas); };
    honesty.firstUse = &first;
    BenchComparison::runBesideReference(
        state, [&] { canvas->lift(); }, [&] { cairoEvenOddFill(canvas->surface, canvas->outline); },
        honesty);
}

void cairoEvenOddFill(cairo_surface_t* surface, const std::vector<float>& points) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_move_to(cr, points[0], points[1]);
    for (int i = 1; i < kPoints; ++i)
        cairo_line_to(cr, points[2 * size_t(i)], points[2 * size_t(i) + 1]);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

void LassoPolygonFill(benchmark::State& state) {
    const std::vector<float> points = starOutline();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
    // The outline's bounds grown by 4, as the stack's lasso fill takes them.
    float minX = kSide, minY = kSide, maxX = 0, maxY = 0;
    for (int i = 0; i < kPoints; ++i) {
        minX = std::min(minX, points[2 * size_t(i)]);
        maxX = std::max(maxX, points[2 * size_t(i)]);
        minY = std::min(minY, points[2 * size_t(i) + 1]);
        maxY = std::max(maxY, points[2 * size_t(i) + 1]);
    }
    const ImageBox box(int32_t(minX) - 4, int32_t(minY) - 4, 0, int32_t(maxX) - int32_t(minX) + 8,
                       int32_t(maxY) - int32_t(minY) + 8, 1);
    auto fill = [&] {
        auto* edges = new ShapeEdge[kPoints];
        for (int i = 0; i < kPoints; ++i) {
            const int j = (i + 1) % kPoints;
            edges[i] = {points[2 * size_t(i)], points[2 * size_t(i) + 1],
                        points[2 * size_t(j)] - points[2 * size_t(i)],
                        points[2 * size_t(j) + 1] - points[2 * size_t(i) + 1]};
        }
        return std::make_unique<ShapeFillRenderer>(edges, kPoints, box);
    };
    BenchComparison::Honesty honesty;
    // Our coverage over the box against cairo's at the same pixels.
    honesty.compare = [&] {
        const std::unique_ptr<ShapeFillRenderer> renderer = fill();
        if (!renderer->mask())
            return BenchComparison::Comparison::different("no mask");
        std::vector<uint8_t> ours(size_t(box.nx) * size_t(box.ny), 0);
        // The buffer holds the box, its first byte at the box's corner.
        if (renderer->mask()->readRegion(box.x, box.y, 0, box.nx, box.ny, 1, ours.data(), box.x,
                                         box.y, 0, box.nx, box.ny, 1, nullptr) != 0)
            return BenchComparison::Comparison::different("the mask cannot be read");
        cairoEvenOddFill(surface, points);
        return compareCoverage(ours, box.x, box.y, box.nx, box.ny, false, surface);
    };
    BenchComparison::runBesideReference(
        state, [&] { benchmark::DoNotOptimize(fill()->mask()); },
        [&] { cairoEvenOddFill(surface, points); }, honesty);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(LassoPolygonFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LassoOutlineToMask)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LassoLiftOn4000x3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_MAIN();
