// One update of the warp's outline on a 1920 x 1080 view: the lines' last
// box cleared, the four edges and their white companions drawn into the
// view-sized picture, its overlay box set and repainted.
//   ours        WarpOutline::update (forced) after the corners moved by a
//               pixel, on a view that repaints nothing
//   reference   pixman_fill of the same view-sized 4-byte picture
// The fill is a bound, not the same work: it writes every byte of the
// picture our update clears only in part, and draws no line, so there is
// no output to compare (reference_bound; scripts/bench prints "bound").
// Counters: ours_ms, reference_ms, ratio = reference time / ours (above 1:
// we are faster). One untimed warm-up run of each side, then each iteration
// runs ours and the reference straight after it; several repetitions.
//
// Measured (release build, shared 8-core machine, median): ours 0.235 ms,
// pixman_fill 0.184 ms, ratio 0.79. The update clears only the lines' box,
// the reference fills the whole picture; neither composites the view.

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"

#include "Application/Document/TpLSVBase.h"
#include "Application/Selection/Warp/WarpOutline.h"

#include <pixman.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kViewW = 1920;
constexpr int kViewH = 1080;

// A view that keeps the overlay list and repaints nothing.
class QuietView : public TpLSVBase {
public:
    void invalidateBox(const ImageBox&, bool) override {}
};

void outlineUpdate(benchmark::State& state) {
    QuietView view;
    WarpOutline outline;
    outline.attach(&view, kViewW, kViewH, nullptr);
    using P = WarpOutline::Point3f;
    bool shifted = false;
    auto ours = [&] {
        shifted = !shifted;
        const float d = shifted ? 1.0f : 0.0f;
        // A quad over most of the view; without a stack mapping the view
        // and the canvas coincide.
        outline.setCorners(P(200 + d, 900, 0), P(260, 150 + d, 0), P(1700, 180, 0),
                           P(1650 - d, 950, 0));
        outline.update(true);
    };
    std::vector<uint32_t> pixels(size_t(kViewW) * kViewH, 0u);
    auto reference = [&] {
        pixman_fill(pixels.data(), kViewW, 32, 0, 0, kViewW, kViewH, 0u);
        benchmark::DoNotOptimize(pixels.data());
    };
    BenchComparison::runBesideReference(state, ours, reference);
    state.counters["reference_bound"] = 1;
}

} // namespace

BENCHMARK(outlineUpdate)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMillisecond);
