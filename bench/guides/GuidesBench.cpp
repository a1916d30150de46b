// The guides' drawing, per frame, at 1920 x 1080 and 3840 x 2160.
//
// Paint/temporary, Paint/kept: the standard dotted guide line (a white
// continuous pass, then a black pass of separate dots, size 1.4) across the
// window at 45 degrees, painted by the paint core through a stack made for
// the drawing (the line renderer) or kept between drawings (the ruler's
// image, with its two end dots). The reference is cairo drawing the same
// passes over the same points into an image of the same size: a round-
// capped line of width 2.8 and then the same line dashed with cairo_set_dash
// into dots 6.5 x 2.8 apart (plus the end dots for the kept form).
//
// Strip/turn: the ruler picture (the slice tiled to the window's diagonal,
// 199 high) turned by 30 degrees with the image library's filtered
// resampling, beside pixman's bilinear pixman_image_composite32 of the same
// pixels by the same turn into a target of the turned bounds.
//
// ratio = reference time / ours (above 1: we are faster). Each side has an
// untimed warm-up run, then every iteration runs ours and the reference
// straight after it; several repetitions.

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"
#include "bench/PixmanPlacement.h"

#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Guides/GuideFrame.h"
#include "Application/Guides/TpGuidePainter.h"
#include "Application/Guides/TpPaintCoreRulerRenderer.h"
#include "Application/Shell/TpDrawImageText.h"
#include "Application/Shell/TpPaintHostCallbacks.h"

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr float kSize = 1.4f;

/// The process's paint manager with the application's host table (guide
/// stacks show in their target images) and a document stack of its own,
/// and a canvas view controller of the window size.
struct GuideBench {
    GuideBench(int w, int h) : width(w), height(h) {
        installBrushLibrary();
        installPaintHostCallbacks();
        paintHostHooks().createLayerStackView = &TpLayerStackView::create;
        PaintManager& m = thePaintManager();
        m.hostCallbacks() = applicationPaintHostCallbacks();
        m.bgrOrder = true;
        m.setUndoSuspended(true);
        document = m.createStack(nullptr);
        PaintManager::AddLayerRecord layer;
        layer.recordUndo = false;
        (void)m.addLayer(layer);
        controller = std::make_unique<TpSketchViewController>();
        controller->setViewSize(w, h);
    }
    ~GuideBench() {
        controller.reset();
        PaintManager& m = thePaintManager();
        m.deleteStack(document);
    }
    int width, height;
    int32_t document = -1;
    std::unique_ptr<TpSketchViewController> controller;
};

// The 45-degree line through the middle of the window, clipped to it (y
// down), as both sides draw it.
std::vector<float> diagonal(int w, int h) {
    return TpPaintCoreRulerRenderer::clipLine(float(w) / 2, float(h) / 2, 1.0f, w, h);
}

// cairo's passes over the same points (y down; cairo counts y down too).
void cairoGuideLine(cairo_t* cr, const std::vector<float>& line, bool endDots) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 2.0 * kSize);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.4);
    cairo_move_to(cr, line[0], line[1]);
    cairo_line_to(cr, line[2], line[3]);
    cairo_stroke(cr);
    const double dots[2] = {0.0, 6.5 * 2.0 * kSize};
    cairo_set_dash(cr, dots, 2, 0.0);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    cairo_move_to(cr, line[0], line[1]);
    cairo_line_to(cr, line[2], line[3]);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    if (endDots)
        for (int i = 0; i < 2; ++i) {
            const double x = line[0] + (line[2] - line[0]) * (0.25 + 0.5 * i);
            const double y = line[1] + (line[3] - line[1]) * (0.25 + 0.5 * i);
            cairo_set_source_rgba(cr, 1, 1, 1, 1);
            cairo_arc(cr, x, y, 4.0, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_arc(cr, x, y, 3.0, 0, 2 * M_PI);
            cairo_fill(cr);
        }
}

void paintTemporary(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    GuideBench bench(w, h);
    TpPaintCoreRulerRenderer renderer;
    renderer.setLine(float(w) / 2, float(h) / 2, 1.0f);
    const std::vector<float> line = diagonal(w, h);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    BenchComparison::runBesideReference(
        state, [&] { (void)renderer.render(); },
        [&] {
            cairoGuideLine(cr, line, false);
            cairo_surface_flush(surface);
        });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void paintKept(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    GuideBench bench(w, h);
    const std::vector<float> line = diagonal(w, h);
    const GuideFrame frame(h);
    std::vector<float> up = line;
    for (size_t i = 1; i < up.size(); i += 2)
        up[i] = frame.flipY(up[i]);
    std::vector<GuidePass> passes(6);
    const ktColor white(1, 1, 1, 1), black(0, 0, 0, 1);
    passes[0] = {white, 1.5f, kSize, 0.4f, up, false};
    passes[1] = {black, 6.5f, kSize, 0.4f, up, false};
    for (int i = 0; i < 2; ++i) {
        const float x = up[0] + (up[2] - up[0]) * (0.25f + 0.5f * float(i));
        const float y = up[1] + (up[3] - up[1]) * (0.25f + 0.5f * float(i));
        passes[size_t(2 + 2 * i)] = {white, 6.5f, 4.0f, 1.0f, {x, y, x + 0.1f, y + 0.1f}, false};
        passes[size_t(3 + 2 * i)] = {black, 6.5f, 3.0f, 1.0f, {x, y, x + 0.1f, y + 0.1f}, false};
    }
    TpGuidePainter painter;
    ilImageRef image;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    BenchComparison::runBesideReference(
        state, [&] { (void)painter.paint(image, w, h, passes); },
        [&] {
            cairoGuideLine(cr, line, true);
            cairo_surface_flush(surface);
        });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void stripTurn(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const int length = int(std::sqrt(double(w) * w + double(h) * h) + 0.5);
    const int sw = (length / 20 + 1) * 20, sh = 199;
    std::vector<uint32_t> pixels = BenchComparison::randomPremultipliedPixels(size_t(sw) * sh, 11u);
    ilDKMemoryImg strip(pixels.data(), ilSize(sw, sh, 1, 4), DataType::UChar,
                        DimensionOrder::Interleaved);
    strip.ref();
    constexpr double kDegrees = 30.0;
    const double radians = kDegrees * M_PI / 180.0;
    ilImageRef turned;
    auto ours = [&] {
        float ox = 0, oy = 0;
        turned = ilImageRef(transformImage(&strip, 1.0f, 1.0f, float(radians), float(sw) / 2,
                                           float(sh) / 2, ox, oy));
    };
    ours();
    const int tw = turned ? turned->getWidth() : 1, th = turned ? turned->getHeight() : 1;
    std::vector<uint32_t> target(size_t(tw) * size_t(th), 0u);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8b8g8r8, sw, sh, pixels.data(), sw * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, tw, th, target.data(), tw * 4);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const int left = -int(double(sh) * std::sin(radians)) - 1;
    BenchComparison::setPixmanPlacement(src, 1.0, kDegrees, left, -1);
    BenchComparison::runBesideReference(state, ours, [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, tw, th);
    });
    pixman_image_unref(dst);
    pixman_image_unref(src);
}

} // namespace

BENCHMARK(paintTemporary)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paintKept)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(stripTurn)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
