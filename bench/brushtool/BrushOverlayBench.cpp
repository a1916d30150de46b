// Speed of the brush tool's overlay pictures, each beside a reference doing
// the same job on the same number of pixels:
//
//   RopePerSample      one steady-stroke rope redraw per pen sample (the
//                      last line's box cleared, the white line and the
//                      dashed blue one drawn over it on the 401 x 401 draw
//                      image), 64 samples of a pen circling the brush at 60
//                      to 180 pixels, beside a plain memset clearing the
//                      whole 401 x 401 x 4 picture once per sample (what
//                      a redraw cost before the line's box was cleared
//                      alone, lines not counted)
//   OutlineRings/R     the outline at radius R (10, 100, 640): the square
//                      draw image cleared and the white and black rings
//                      drawn (squish 0.7, turned 30 degrees), beside cairo
//                      clearing an ARGB32 surface of the same size and
//                      stroking the same two smoothed ellipses
//
// One warm-up of each side, then ours and the reference interleaved every
// iteration, three repetitions.
// Counters: ratio = reference time / our time (above 1: we are faster),
// reference_ms the reference's time per iteration.

#include "Application/BrushTool/BrushOverlayArt.h"
#include "Application/Shell/Win32/TpWin32DrawImage.h"

#include "Components/PaintCore/Memory/ilImageRef.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double overlaySecondsOf(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The program's drawing functions: the window layer's draw image.
void fillOverlayBenchArt() {
    BrushOverlayArt& art = brushOverlayArt();
    art.create = [](int32_t width, int32_t height) -> ilImage* {
        return TpWin32DrawImage::create(width, height);
    };
    art.line = [](ilImage* image, float x0, float y0, float x1, float y1, const ktColor& color,
                  float width, const float* dashes, int32_t dashCount) {
        auto* draw = static_cast<TpDrawImage*>(image);
        const float points[4] = {x0, y0, x1, y1};
        draw->beginDrawing();
        draw->drawPolyline(2, points, &color, width, false, dashes, dashCount);
        draw->endDrawing();
    };
    art.ellipse = [](ilImage* image, float centreX, float centreY, float radius, float aspect,
                     float degrees, const ktColor& color, float width) {
        auto* draw = static_cast<TpDrawImage*>(image);
        draw->beginDrawing();
        draw->drawEllipse(centreX, centreY, radius, aspect, degrees, &color, nullptr, width,
                          nullptr, 0);
        draw->endDrawing();
    };
}

template <class Ours, class Reference>
void runOverlayInterleaved(benchmark::State& state, Ours ours, Reference reference) {
    ours();
    reference();
    double referenceSeconds = 0;
    double oursSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        ours();
        const double mine = overlaySecondsOf(start);
        state.SetIterationTime(mine);
        oursSeconds += mine;
        start = Clock::now();
        reference();
        referenceSeconds += overlaySecondsOf(start);
    }
    const double n = double(state.iterations());
    state.counters["reference_ms"] = referenceSeconds / n * 1e3;
    state.counters["ratio"] = referenceSeconds / oursSeconds;
}

constexpr int32_t kRopeBenchSide = 401;
constexpr int kRopeBenchSamples = 64;

void BM_RopePerSample(benchmark::State& state) {
    fillOverlayBenchArt();
    ilImageRef rope(brushOverlayArt().create(kRopeBenchSide, kRopeBenchSide));
    (void)rope->fillRectWithColor(0, 0, kRopeBenchSide, kRopeBenchSide, ktColor(0, 0, 0, 0));
    int32_t box[4] = {0, 0, 0, 0};
    std::vector<uint8_t> whole(size_t(kRopeBenchSide) * kRopeBenchSide * 4);
    auto ours = [&] {
        for (int i = 0; i < kRopeBenchSamples; ++i) {
            const float a = static_cast<float>(i) * 0.1f;
            const float d = 60.0f + static_cast<float>(i * 2);
            drawBrushRope(rope.get(), 200.5f + d * std::cos(a), 200.5f + d * std::sin(a), box);
        }
        benchmark::DoNotOptimize(rope.get());
        benchmark::ClobberMemory();
    };
    auto reference = [&] {
        for (int i = 0; i < kRopeBenchSamples; ++i) {
            std::memset(whole.data(), 0, whole.size());
            benchmark::DoNotOptimize(whole.data());
            benchmark::ClobberMemory();
        }
    };
    runOverlayInterleaved(state, ours, reference);
}
BENCHMARK(BM_RopePerSample)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMicrosecond);

constexpr float kRingsSquish = 0.7f;
constexpr float kRingsDegrees = 30.0f;

void cairoRing(cairo_t* cr, double centre, double radius, double grey) {
    cairo_save(cr);
    cairo_translate(cr, centre, centre);
    cairo_rotate(cr, -kRingsDegrees * M_PI / 180.0);
    cairo_scale(cr, 1.0, kRingsSquish);
    cairo_arc(cr, 0.0, 0.0, radius, 0.0, 2.0 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, grey, grey, grey, 1.0);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

void BM_OutlineRings(benchmark::State& state) {
    fillOverlayBenchArt();
    const float radius = static_cast<float>(state.range(0));
    int32_t side = static_cast<int32_t>(2.0f * radius + 4.5f);
    side += side % 2 == 0 ? 1 : 0;
    ilImageRef rings(brushOverlayArt().create(side, side));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    const double centre = static_cast<double>(side / 2) + 0.5;
    auto ours = [&] {
        drawBrushOutlineRings(rings.get(), radius, kRingsSquish, kRingsDegrees);
        benchmark::DoNotOptimize(rings.get());
        benchmark::ClobberMemory();
    };
    auto reference = [&] {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairoRing(cr, centre, radius - 0.5, 1.0);
        cairoRing(cr, centre, radius + 0.5, 0.0);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    };
    runOverlayInterleaved(state, ours, reference);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_OutlineRings)
    ->Arg(10)
    ->Arg(100)
    ->Arg(640)
    ->UseManualTime()
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
