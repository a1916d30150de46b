// Flood fills of a 4096 x 4096 layer of seeded noise: three quarters of the
// pixels one colour, the rest that colour moved by up to 10 in each channel,
// so that both tolerances fill most of the layer; and of a uniform layer of
// that colour (the whole layer filled). At tolerance 0 and 0.1:
//   ours        SketchFloodFillOperation fill + applyFill (the soft edge, or
//               the basic fill it falls back to on a ragged mask)
//   reference   ImageMagick's FloodfillPaintImage with the matching fuzz
//   plain       our own exact span fill on the same image, printed for
//               what the soft edge costs (not a reference)
// Before any timing both sides fill once more and their pixels are
// compared (compareFills). Counters: ours_ms and reference_ms per fill,
// ratio (ImageMagick's time / ours: above 1 we are faster), first_ms and
// reference_first_ms (each side's first fill in this process, before
// anything is warm: what a painter's first fill meets), plain_ms,
// ours_mpix_s (layer pixels per second, millions), ours_cpu_mpix_s (the
// same over our thread's processor time). Each fill writes into a fresh
// copy of the layer (copy-on-write for ours, a new image for ImageMagick),
// made outside the timing.
// Earlier figures, as ratios against the plain fill (release, three repetitions of two interleaved
// rounds, on a shared machine at load 20-24 where our thread got about a fifth of a processor):
// uniform 385-516 Mpx/s of processor time, 53-98 Mpx/s wall, 14-19 times the plain fill
// (before: 1.3-1.6); noisy at tolerance 0.1 2.2-2.6 times the plain fill (before 0.93-1.21); noisy
// at tolerance 0 0.46-0.81 (before 0.41-0.53: the basic fill's ramps and blur, which the plain fill
// has not, are about half of ours there). Later the ramps and blur run in the flat box mask (no
// ramp image, blend or convolution-image copies): noisy at tolerance 0 0.64 (load 21, with pages
// going to and from the swap file during the run: not a clean figure). The program allocates
// through the paint core's memory manager, whose big blocks are kept and reused; this benchmark now
// does too (before, every fill's work buffers were fresh C-heap memory, and on this virtual machine
// the first touch of fresh memory costs about 40 us per 4 KB page). With
// it, fewer work buffers alive at once and a blur over prefix sums (load
// 17-28): uniform 330-480 Mpx/s wall, 17-27 times the plain fill; noisy at
// tolerance 0.1 3.3-4.1; noisy at tolerance 0 0.77-1.09 (load 17-37).
// ImageMagick's images now stay in memory: the system policy capped its
// memory at 256 MiB, below an image and the fill's working copy, so its
// fills ran through a disk-backed pixel cache (each run also left about
// 900 MB of cache files in /tmp); a policy of our own is read first
// (magick/policy.xml) and each fill keeps only its own image alive.
// Later the basic fill's ramps walk the mask's bits in place (stretches of
// one position raised from bit masks), its blur runs in place through three
// rows, the cut to the pixels within tolerance and a fringe pixel's mix are
// vector loops. Before and after interleaved, three rounds (load 30-42):
// noisy at tolerance 0 0.74-0.88 -> 1.48-1.80 of the plain fill (our
// processor rate 13-14 -> 24-28 Mpx/s); noisy at tolerance 0.1 3.4-3.6 ->
// 3.3-3.7; uniform 21-23 -> 20-22 times the plain fill, 355-525 -> 420-495
// Mpx/s wall.
// The first fill of a process (release, taskset -c 0, load 20-36, three
// runs, tolerance 0.1 on the noisy layer): 2.07-2.68 s against 0.35-0.91 s
// warm. No pool start or lazy table shows in it: the first fill grows the
// resident memory by 123 MB (first_new_mb; search 54 MB: the distances,
// the work mask and the flat box mask, a byte a pixel each, and the mask
// image's pages; apply 68 MB: the target's new pages, which differ pixel
// by pixel under the soft edge), a warm fill by 0 (new_mb), since the
// memory manager keeps its blocks. Fresh memory is what costs: on this
// virtual machine a first touch takes 15-25 us a 4 KB page even when the
// kernel gives 2 MB pages (a 128 MB block asked for huge pages and got
// them: 2.0 s to touch, 3.2 s without them; 32-61 ms to write once
// touched), so 123 MB is about 1.5-2 s. What holds the first fill back is
// the search's three canvas-sized byte buffers; a fill that kept its
// mask as bits and its distances a band at a time would touch about a
// third of it. Set KT_FLOOD_FILL_STAGES to print each fill's time and
// growth, the search's and the apply's apart.
// Later the search keeps what it reached as bits and makes its flat mask
// once when it ends, the mask image only when asked for, and its seeds wait
// in blocks that stay put (a growing array touched twice their memory). The
// first fill at tolerance 0.1 (run alone: --benchmark_filter
// 'tolerance:1/uniform:0') grows the process by 105 MB instead of 123
// (search 36 MB instead of 54, apply 68 MB), at tolerance 0 (basic fill) the
// search by 46 MB instead of 76. Release, taskset -c 0, load 22-31, three
// runs each, first_cpu_ms and ours_cpu_ms (processor time of our thread,
// the kernel's first touch included): first 444-675 ms against 380-686
// before, warm 197-219 against 229-308; wall first_ms 1.7-4.5 s against
// 1.2-2.7 s, warm 0.71-1.10 s against 0.45-1.45 s, all within the noise of
// a machine shared with other builds. A cache of sixteen bands of distances
// was tried: the search's order came back to the bands it let go (52 bands
// worked out for 33), and the warm fill took 40% more processor time.

// Later the program makes a fill's work memory ready in the background
// once a picture opens (SketchFloodFillOperation::prepareWorkMemory: the
// search's buffers made in a fill's order and sizes, written once and
// given back, which the memory manager then lends the next fill again);
// the benchmark runs it when its layer is made (prepare_ms) and prints
// beside the first fill the same fill once more (first_next_ms,
// first_next_new_mb). The first fill of the process (tolerance 0 on the
// noisy layer, the basic fill) grows the process by 66.5 MB instead of
// 110.6 (search 2.2 MB instead of 46; the 64 MB left are the target's new
// pages, which a painter's next fill needs too, as the undo keeps the old
// ones; the benchmark's next fill reuses the pages of the one before).
// Processor time, taskset -c 13, load 12 to 21, two runs each: first 928
// and 1035 ms against the next 734 and 1016 (prepared 116 and 28 ms
// before); without the preparation (KT_FLOOD_FILL_UNPREPARED) 857 and 1063
// against 752 and 1021: on this machine at this time the first touch of
// fresh memory cost about 3 us a page, so the 44 MB the search no longer
// touches for the first time are some 35 ms, inside the run-to-run noise.
// Later the next fill writes into pages of its own while the first one's
// result is held, as the layer and its undo record hold both in the
// program (the warm fills still let each target go); the soft-edged row
// runs first, so that the process's first fill prints its figures (the
// basic fill's row stops at the comparison: KT_FLOOD_FILL_STAGES prints
// each fill's time there); and the preparation's buffers have the search
// box's sizes, a column and a row past the canvas, where they were a
// little smaller and the fill's reached bits and a band of distances came
// from fresh memory (the first search's growth 2.2 MB, now 0.1-0.3). Core
// 13, load 8-11, processor time, four runs each: tolerance 0.1 first
// 123-135 ms, next 129-164, warm 122-134; fresh memory 68.5, 68.1 and 0
// MB (the search 0.2 MB of the first; prepare_new_mb, 67-69 MB, is what
// the preparation holds ahead: the search buffers of either kind of fill,
// of which a first fill takes 36-46 MB anyway; 17-19 ms on its own). The
// basic fill (tolerance 0, that row alone) first 534-649 ms, next
// 572-707, 64.5 and 64.1 MB. Unprepared: tolerance 0.1 first 162-164 ms
// against next 152-216 and warm 133-138, the search's 36 MB in 8730
// faults; tolerance 0 first 600-746 against 578-654. On the uniform
// layer (that row alone, load 14-21) the first is 5-10 ms slower than the
// next (32-51 ms against 24-35): its apply makes 4 MB of page memory
// resident (two 2 MB pages, the first pages of the memory manager's page
// blocks, for the tiles it writes a pixel at a time: this layer's pages
// are each one value and hold none), and its search meets cold caches and
// code, with 2-3 page faults.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>
#include <ctime>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Manager/FloodFillOperation.h"
#include "Components/PaintCore/Manager/SketchFloodFillOperation.h"
#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/SmartImageCache.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "MagickFill.h"
#include "bench/BesideReference.h"
#include "bench/PaintCoreBenchMain.h"

namespace {

constexpr int32_t kSide = 4096;
constexpr size_t kPixels = size_t(kSide) * kSide;
constexpr uint32_t kBase = 0xFF806040u;

std::vector<uint32_t> noise() {
    std::vector<uint32_t> pixels(kPixels);
    std::mt19937 random(4096);
    std::uniform_int_distribution<int> shift(-10, 10);
    for (uint32_t& p : pixels) {
        p = kBase;
        if (random() % 4 == 0) {
            for (int c = 0; c < 24; c += 8) {
                const int v = int((kBase >> c) & 0xFF) + shift(random);
                p = (p & ~(0xFFu << c)) | (uint32_t(v) << c);
            }
        }
    }
    return pixels;
}

double since(std::chrono::steady_clock::time_point t0);
double residentMB();

struct Scene {
    explicit Scene(bool uniform)
        : pixels(uniform ? std::vector<uint32_t>(kPixels, kBase) : noise()) {
        SmartImageCache::instance()->setMaxSize(SmartImageCache::kMaxCacheBytes);
        layer = ilImageRef(new ilSmartImage(zeroPixelRGBA));
        layer->writeRegion(0, 0, 0, kSide, kSide, 1, pixels.data(), 0, 0, 0, kSide, kSide, 1,
                           nullptr);
        magick = makeMagickFillScene(pixels.data(), kSide, kSide);
        // The picture is open: the program makes a fill's work memory ready
        // in the background now, seconds before a painter's first fill.
        // Here it runs to its end before the first fill (set
        // KT_FLOOD_FILL_UNPREPARED to leave it out).
        if (!std::getenv("KT_FLOOD_FILL_UNPREPARED")) {
            const auto t0 = std::chrono::steady_clock::now();
            const double resident0 = residentMB();
            SketchFloodFillOperation::prepareWorkMemory(ImageBox(0, 0, 0, kSide, kSide, 1));
            prepareSeconds = since(t0);
            preparedMB = residentMB() - resident0;
            if (std::getenv("KT_FLOOD_FILL_STAGES"))
                std::fprintf(stderr, "prepared %.1f ms: +%.1f MB held ahead\n",
                             1e3 * prepareSeconds, preparedMB);
        }
    }

    static Scene& get(bool uniform) {
        static Scene* noisy = nullptr;
        static Scene* flat = nullptr;
        Scene*& scene = uniform ? flat : noisy;
        if (!scene)
            scene = new Scene(uniform);
        return *scene;
    }

    std::vector<uint32_t> pixels;
    ilImageRef layer;
    MagickFillScene* magick = nullptr;
    double prepareSeconds = 0, preparedMB = 0;
};

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

/// The calling thread's processor time in seconds: on a shared machine the
/// wall time of a fill also counts the time other work held the processor.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

/// Resident memory of the process in MB: what a fill grows it by is memory
/// the system had to back for the first time, which on this virtual machine
/// costs about 15-25 us a 4 KB page whatever the page size asked for.
double residentMB() {
    long size = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/// What one of our fills cost: wall and processor time of our thread, the
/// memory it made resident for the first time (the search's part and the
/// apply's) and the page faults our thread took.
struct FillCost {
    double wall = 0, cpu = 0;
    double newMB = 0, searchMB = 0, applyMB = 0;
    long faults = 0;

    FillCost& operator+=(const FillCost& o) {
        wall += o.wall;
        cpu += o.cpu;
        newMB += o.newMB;
        searchMB += o.searchMB;
        applyMB += o.applyMB;
        faults += o.faults;
        return *this;
    }
};

/// Page faults our thread has taken, minor (the first touch of fresh
/// memory) and major.
long threadFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

/// A fill's target: a copy-on-write copy of the layer, as the layer's own
/// image is once the undo record has kept the picture before the fill.
/// Made outside the timing.
ilImageRef newTarget(Scene& s) {
    return ilImageRef(new ilSmartImage(s.layer.get()));
}

FillCost oursInto(Scene& s, float tolerance, ilImage* target) {
    const ImageBox canvas(0, 0, 0, kSide, kSide, 1);
    FillCost cost;
    const long faults0 = threadFaults();
    const double c0 = threadSeconds();
    const auto t0 = Clock::now();
    const double resident0 = residentMB();
    SketchFloodFillOperation fill(canvas, canvas, 0, 0, false, false, false);
    fill.fill(kSide / 2, kSide / 2, tolerance, s.layer.get());
    const double resident1 = residentMB();
    const long faults1 = threadFaults();
    const double searchCpu = threadSeconds() - c0;
    fill.applyFill(ktColor(1, 0, 0, 1), target);
    cost.wall = since(t0);
    cost.cpu = threadSeconds() - c0;
    cost.faults = threadFaults() - faults0;
    const double resident2 = residentMB();
    cost.searchMB = resident1 - resident0;
    cost.applyMB = resident2 - resident1;
    cost.newMB = resident2 - resident0;
    if (std::getenv("KT_FLOOD_FILL_STAGES"))
        std::fprintf(stderr,
                     "fill %.1f ms (processor %.1f ms): search %.1f ms +%.1f MB %ld faults, "
                     "apply %.1f ms +%.1f MB %ld faults\n",
                     1e3 * cost.wall, 1e3 * cost.cpu, 1e3 * searchCpu, cost.searchMB,
                     faults1 - faults0, 1e3 * (cost.cpu - searchCpu), cost.applyMB,
                     cost.faults - (faults1 - faults0));
    return cost;
}

/// One fill into a fresh copy of the layer that goes away after it, so
/// that the next fill reuses its pages: the warm fill.
FillCost oursOnce(Scene& s, float tolerance) {
    ilImageRef target = newTarget(s);
    return oursInto(s, tolerance, target.get());
}

double plainOnce(Scene& s, float tolerance) {
    ilImageRef target(new ilSmartImage(s.layer.get()));
    const auto t0 = Clock::now();
    FloodFillOperation fill(s.layer.get(), target.get(), 0, 0, tolerance,
                            ktColor(1, 0, 0, 1).toRGBA32());
    fill.fill(kSide / 2, kSide / 2, 0, 0, kSide - 1, kSide - 1, false);
    return since(t0);
}

/// A fill's target as a user sees it after the fill.
std::vector<uint32_t> pixelsOf(ilImage* target) {
    std::vector<uint32_t> out(kPixels);
    target->readRegion(0, 0, 0, kSide, kSide, 1, out.data(), 0, 0, 0, kSide, kSide, 1, nullptr);
    return out;
}

/// Both fills' pixels side by side: a pixel counts as filled when its red
/// is past halfway from the layer's to the fill's. Our fill softens its
/// edge over a pixel or two where ImageMagick's is hard, so the pixels
/// whose verdicts differ are counted (in percent of the layer) and at most
/// kEdgePercent may.
constexpr double kEdgePercent = 2.0;

BenchComparison::Comparison compareFills(Scene& s, float tolerance,
                                         const std::vector<uint32_t>& ours) {
    std::vector<uint32_t> theirs(kPixels);
    magickFillPixels(s.magick, kSide / 2, kSide / 2, tolerance, theirs.data());
    const uint32_t half = ((kBase & 0xFF) + 0xFF) / 2;
    size_t differing = 0;
    for (size_t i = 0; i < kPixels; ++i)
        differing += ((ours[i] & 0xFF) > half) != ((theirs[i] & 0xFF) > half);
    const double percent = 100.0 * double(differing) / double(kPixels);
    if (percent > kEdgePercent)
        return BenchComparison::Comparison::different(std::to_string(percent) +
                                                      "% of the pixels filled on one side only");
    if (differing == 0)
        return BenchComparison::Comparison::equal();
    return BenchComparison::Comparison::within(percent, BenchComparison::Comparison::Percent);
}

/// The first fill of the process and the one after it, recorded once.
struct FirstFills {
    bool done = false;
    FillCost first, next;
    double magick = 0, prepared = 0, preparedMB = 0;
};

void Fill(benchmark::State& state) {
    static FirstFills firsts;
    Scene& s = Scene::get(state.range(1) != 0);
    const float tolerance = float(state.range(0)) / 10.0f;
    std::vector<uint32_t> ours;
    FillCost rowFirst;
    if (!firsts.done) {
        // A painter's first fill after opening the picture, then a second
        // of the same kind. In the program the layer keeps the first
        // fill's result and the undo record the picture before it, so the
        // second fill writes into pages of its own, memory the process has
        // to find as the first did; here the first target stays alive
        // while the second fill runs. (The warm fills below let each
        // target go, and the next reuses its pages.)
        ilImageRef firstTarget = newTarget(s), nextTarget = newTarget(s);
        firsts.first = oursInto(s, tolerance, firstTarget.get());
        firsts.next = oursInto(s, tolerance, nextTarget.get());
        firsts.magick = timeMagickFill(s.magick, kSide / 2, kSide / 2, tolerance);
        firsts.prepared = s.prepareSeconds;
        firsts.preparedMB = s.preparedMB;
        firsts.done = true;
        ours = pixelsOf(firstTarget.get());
        if (pixelsOf(nextTarget.get()) != ours) {
            state.SkipWithError("outputs differ: the second fill's pixels are not the first's");
            return;
        }
        rowFirst = firsts.first;
    } else {
        ilImageRef target = newTarget(s);
        rowFirst = oursInto(s, tolerance, target.get());
        (void)timeMagickFill(s.magick, kSide / 2, kSide / 2, tolerance);
        ours = pixelsOf(target.get());
    }
    (void)plainOnce(s, tolerance);
    const BenchComparison::Comparison compared = compareFills(s, tolerance, ours);
    ours = {};
    if (compared.kind == BenchComparison::Comparison::Different) {
        state.SkipWithError(("outputs differ: " + compared.detail).c_str());
        return;
    }
    FillCost warm;
    double plain = 0, magick = 0;
    for (auto _ : state) {
        warm += oursOnce(s, tolerance);
        magick += timeMagickFill(s.magick, kSide / 2, kSide / 2, tolerance);
        plain += plainOnce(s, tolerance);
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = 1e3 * warm.wall / n;
    state.counters["reference_ms"] = 1e3 * magick / n;
    state.counters["ratio"] = magick / warm.wall;
    state.counters["first_ms"] = 1e3 * firsts.first.wall;
    state.counters["reference_first_ms"] = 1e3 * firsts.magick;
    state.counters["plain_ms"] = 1e3 * plain / n;
    // The process's first fill, and the same fill next while the first
    // one's result is held (both into fresh pages, as in the program), with
    // the memory each made resident for the first time (the search's part
    // of it apart) and the page faults each took; the preparation that
    // ran when the picture opened.
    state.counters["first_new_mb"] = firsts.first.newMB;
    state.counters["first_search_new_mb"] = firsts.first.searchMB;
    state.counters["first_faults"] = double(firsts.first.faults);
    state.counters["first_next_ms"] = 1e3 * firsts.next.wall;
    state.counters["first_next_cpu_ms"] = 1e3 * firsts.next.cpu;
    state.counters["first_next_new_mb"] = firsts.next.newMB;
    state.counters["first_next_search_new_mb"] = firsts.next.searchMB;
    state.counters["first_next_faults"] = double(firsts.next.faults);
    state.counters["prepare_ms"] = 1e3 * firsts.prepared;
    state.counters["prepare_new_mb"] = firsts.preparedMB;
    // Processor time of our thread (the kernel's share included, where
    // fresh memory's first touch is paid): on a loaded machine the wall
    // time also counts the time others held the processor.
    state.counters["first_cpu_ms"] = 1e3 * firsts.first.cpu;
    state.counters["ours_cpu_ms"] = 1e3 * warm.cpu / n;
    // This row's first fill (the process's first in the first row) and
    // the warm fills' fresh memory and faults, each a fill.
    state.counters["new_mb"] = rowFirst.newMB;
    state.counters["warm_new_mb"] = warm.newMB / n;
    state.counters["warm_faults"] = double(warm.faults) / n;
    state.counters["ours_mpix_s"] = double(kPixels) * n / warm.wall / 1e6;
    state.counters["ours_cpu_mpix_s"] = double(kPixels) * n / warm.cpu / 1e6;
    BenchComparison::reportComparison(state, compared);
}

} // namespace

BENCHMARK(Fill)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({0, 1})
    ->ArgNames({"tolerance", "uniform"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

int main(int argc, char** argv) {
    const int status = runBenchmarksOnPaintCoreMemory(argc, argv);
    endMagickFill();
    return status;
}
