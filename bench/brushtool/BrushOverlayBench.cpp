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
// iteration, three repetitions. The memset of RopePerSample only bounds the
// redraw (it writes the picture's bytes and draws nothing): printed as a
// bound. OutlineRings compares, after the warm-up and before any timing,
// where the two sides' rings lie: both anti-alias a one-pixel ring their
// own way and the draw image puts a pixel's centre where cairo puts its
// corner, so each strongly inked pixel of either side must have ink of the
// other beside it (BenchComparison::sameLines; measured: every one has).
// Counters: ratio = reference time / our time (above 1: we are faster),
// reference_ms the reference's time per iteration.

#include "Application/BrushTool/BrushOverlayArt.h"
#include "Application/Shell/Win32/TpWin32DrawImage.h"

#include "Components/PaintCore/Memory/ilImageRef.h"
#include "bench/BesideReference.h"
#include "bench/PictureComparison.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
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

// After the warm-up of each side, compare (when given) checks what both
// left before anything is timed; a difference stops the case.
template <class Ours, class Reference>
void runOverlayInterleaved(benchmark::State& state, Ours ours, Reference reference,
                           const std::function<BenchComparison::Comparison()>& compare = {}) {
    ours();
    reference();
    BenchComparison::Comparison found;
    if (compare) {
        found = compare();
        if (found.kind == BenchComparison::Comparison::Different) {
            state.SkipWithError(("outputs differ: " + found.detail).c_str());
            return;
        }
    }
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
    BenchComparison::reportComparison(state, found);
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
    // The memset writes the picture's bytes and nothing else: a bound on
    // the redraw, with no output of its own to compare.
    state.counters["reference_bound"] = 1;
}
BENCHMARK(BM_RopePerSample)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMicrosecond);

constexpr float kRingsSquish = 0.7f;
constexpr float kRingsDegrees = 30.0f;
// The share of the strongly inked pixels that may lack ink of the other
// side beside them.
constexpr double kRingsMostDiffering = 2.0;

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
    // Both anti-alias the rings their own way, and the draw image takes a
    // pixel's centre where cairo takes its corner: what is compared is
    // where the rings lie (BenchComparison::sameLines).
    const auto compare = [&] {
        std::vector<uint32_t> mine(size_t(side) * size_t(side));
        rings->readRegion(0, 0, 0, side, side, 1, mine.data(), 0, 0, 0, side, side, 1, nullptr);
        std::vector<uint32_t> theirs(mine.size());
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // The draw image's rows run from the bottom up, cairo's from the top.
        for (int32_t y = 0; y < side; ++y)
            std::memcpy(theirs.data() + size_t(side - 1 - y) * size_t(side),
                        data + size_t(y) * size_t(stride), size_t(side) * 4);
        return BenchComparison::sameLines(mine.data(), theirs.data(), side, side,
                                          kRingsMostDiffering);
    };
    runOverlayInterleaved(state, ours, reference, compare);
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
