// The outline of a lasso of 16382 points (the most a lasso keeps), a
// star-shaped loop that covers most of a 4096 x 4096 canvas, made into a
// selection mask.
// LassoOutlineToMask, the whole lift step:
//   ours        PaintManager::selectAll then setSelectionPolygon, the two
//               steps with which a lifted selection fills its mask
//   reference   cairo: the same points as one closed path filled with the
//               even-odd rule into an A8 surface of the canvas size, which
//               is cleared first (as ours protects the whole mask first)
// LassoPolygonFill, the polygon fill alone:
//   ours        the paint core's scanline fill (ShapeFillRenderer) of the
//               same points over their bounds into an 8-bit coverage mask
//   reference   the same cairo fill as above
// Counters: ours_ms, reference_ms, ratio = reference time / ours (above 1:
// we are faster). One untimed warm-up run of each side, then each
// iteration runs ours and the reference straight after it; 5 repetitions.
//
// Measured (release build, shared 8-core machine under a load of about
// 30, medians of 5): LassoPolygonFill ours 78.9 ms, cairo 13.9 ms, ratio
// 0.17; LassoOutlineToMask ours 1.34 s, cairo 20.7 ms, ratio 0.014 (it was
// 2.79 s, 0.0047, with a fill that crossed every edge on every sample
// line). What the whole step spends now is mostly the stack's selection
// composite and paint mask, which expand the mask's constant pages.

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
#include <vector>

namespace {

constexpr int kSide = 4096;
constexpr int kPoints = 16382;

std::vector<float> starOutline() {
    std::vector<float> points;
    points.reserve(size_t(kPoints) * 2);
    for (int i = 0; i < kPoints; ++i) {
        const double t = 2.0 * M_PI * double(i) / double(kPoints);
        // 37 rays: the outline turns often, as a hand-drawn one does.
        const double r = 1500.0 + 400.0 * std::sin(37.0 * t);
        points.push_back(float(kSide / 2 + r * std::cos(t)));
        points.push_back(float(kSide / 2 + r * std::sin(t)));
    }
    return points;
}

struct MaskCanvas {
    MaskCanvas() : display(size_t(64) * 64, 0u), outline(starOutline()) {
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
        LayerStack* stack = m.getStack(m.createStack(nullptr));
        stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, -2, false, 0, 0, false);
        m.setCurrentCanvasBox(ImageBox(0, 0, 0, kSide, kSide, 1), false);
        surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
    }
    ~MaskCanvas() {
        cairo_surface_destroy(surface);
        image->unref();
    }

    std::vector<uint32_t> display;
    std::vector<float> outline;
    ilDKMemoryImg* image = nullptr;
    cairo_surface_t* surface = nullptr;
    static MaskCanvas* active;
};
MaskCanvas* MaskCanvas::active = nullptr;

void LassoOutlineToMask(benchmark::State& state) {
    static MaskCanvas* canvas = new MaskCanvas;
    PaintManager& paint = thePaintManager();
    const std::vector<float>& points = canvas->outline;
    BenchComparison::runBesideReference(
        state,
        [&] {
            paint.selectAll(PaintManager::kCurrent);
            paint.setSelectionPolygon(points.data(), kPoints, PaintManager::kCurrent);
        },
        [&] {
            cairo_t* cr = cairo_create(canvas->surface);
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
            cairo_surface_flush(canvas->surface);
        });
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
    BenchComparison::runBesideReference(
        state,
        [&] {
            auto* edges = new ShapeEdge[kPoints];
            for (int i = 0; i < kPoints; ++i) {
                const int j = (i + 1) % kPoints;
                edges[i] = {points[2 * size_t(i)], points[2 * size_t(i) + 1],
                            points[2 * size_t(j)] - points[2 * size_t(i)],
                            points[2 * size_t(j) + 1] - points[2 * size_t(i) + 1]};
            }
            ShapeFillRenderer renderer(edges, kPoints, box);
            benchmark::DoNotOptimize(renderer.mask());
        },
        [&] { cairoEvenOddFill(surface, points); });
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(LassoPolygonFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LassoOutlineToMask)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_MAIN();
