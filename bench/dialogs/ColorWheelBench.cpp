// Building the colour editor's hue disc picture (ktColorWheel's
// renderWheelPixels: every pixel the average of 4 x 4 samples, one atan2
// and one HSV conversion per sample inside the disc) beside a plain loop
// that writes the same square of words with one atan2 per pixel and the
// ring's hue test. Both write n x n 32-bit words into the same buffer;
// sizes 180 and 360 pixels. ratio = reference time / our time: the disc
// does 16 samples per pixel where the reference does one, so a ratio
// near 1/16 means the sampling costs no more than its count of atan2s.
// The picture is made once per size and face colour for the process, so
// this bounds the first editor window's opening only.
// BM_ColorWheelDiscKept: what every later window pays for its disc (the
// kept picture copied into the window's buffer) beside the same plain loop
// making the picture afresh, as a window that keeps nothing would.
// Neither row is like for like, so nothing is compared and each row's
// label says so: the plain loop writes one atan2's hue a pixel where the
// disc averages 16 HSV colours (it is the least such a picture costs, not
// the same picture), and beside the kept disc it stands for a window that
// keeps nothing. The kept row times each side in a loop of its own (the
// copy takes microseconds, the loop milliseconds).
// Measured (release build, shared 8-core machine under a load of about
// 36, 180 px, median of 5): BM_ColorWheelDiscKept ours 4.9 us, reference
// 0.75 ms, ratio 152. BM_ColorWheelDisc (the first window's build) was
// not measured again: it is unchanged.
#include "Application/Editors/Win32/ktColorWheel.h"

#include "bench/BesideReference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void plainAtanLoop(uint32_t* out, int n) {
    const int h = n / 2;
    for (int j = -h; j < h; ++j) {
        uint32_t* row = out + size_t(h - 1 - j) * size_t(n);
        for (int k = -h; k < h; ++k) {
            const float a = std::atan2(float(j), float(k)) * 57.2957795f;
            const bool ring = k * k + j * j >= h * h / 4 && k * k + j * j < h * h;
            row[k + h] = ring ? 0xFF000000u | uint32_t(a < 0 ? a + 360.0f : a) : 0xFFF0F0F0u;
        }
    }
}

void BM_ColorWheelDisc(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<uint32_t> pixels(size_t(n) * size_t(n));
    BenchComparison::runBesideReference(
        state,
        [&] {
            ktColorWheel::renderWheelPixels(pixels.data(), n, 0xF0F0F0);
            benchmark::DoNotOptimize(pixels.data());
        },
        [&] {
            plainAtanLoop(pixels.data(), n);
            benchmark::DoNotOptimize(pixels.data());
        });
    state.SetLabel("a floor loop, not the same picture");
}

void BM_ColorWheelDiscKept(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<uint32_t> pixels(size_t(n) * size_t(n));
    (void)ktColorWheel::wheelPicture(n, 0xF0F0F0);
    // The kept copy takes microseconds beside the loop's milliseconds: each
    // side in a loop of its own, so the loop is not run as often as the copy.
    BenchComparison::Honesty honesty;
    honesty.timeApart = true;
    BenchComparison::runBesideReference(
        state,
        [&] {
            const std::vector<uint32_t>& kept = ktColorWheel::wheelPicture(n, 0xF0F0F0);
            std::memcpy(pixels.data(), kept.data(), kept.size() * sizeof(uint32_t));
            benchmark::DoNotOptimize(pixels.data());
        },
        [&] {
            plainAtanLoop(pixels.data(), n);
            benchmark::DoNotOptimize(pixels.data());
        },
        honesty);
    state.SetLabel("a floor loop, not the same picture");
}

} // namespace

BENCHMARK(BM_ColorWheelDiscKept)
    ->Arg(180)
    ->Arg(360)
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorWheelDisc)
    ->Arg(180)
    ->Arg(360)
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
