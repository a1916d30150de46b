// Speed of the smart image's placed resampling on a 4096 x 4096 4-channel
// image into a caller's buffer: zoom 0.5, 0.7, 1.3 and 2 (the whole image,
// or the top left part that makes about 4096 x 4096 out) and a 30 degree
// turn (the whole image), each bilinear and bicubic, with the band threads
// on and off; and the bare polygon shader drawing the turn between two
// tiled images. Beside each, pixman composites the same pixels through the
// same transform (SRC, a8b8g8r8; bilinear, or a separable convolution of
// 4 x 4 cubic taps at every zoom, the taps our bicubic reads). Before
// timing both sides' pixels are compared: the share of the pixels with a
// byte more than 4 apart is printed (the two round differently: up to 1.1%
// at zoom 1.3), and above 2% the case stops. The bilinear cases meet
// pixman's within that; the
// bicubic ones stop: pixman's cubic weighs the taps otherwise (98% of the
// pixels differ), so those rows time two different filters no longer.
//
// A warm-up of both sides, then ours and pixman's interleaved every
// iteration, three repetitions. Counters: Mpix/s is our output throughput;
// ours_ms, reference_ms (pixman) and ratio = pixman's time / ours (above 1:
// we are faster).
//
// Measured (release, shared machine at load 30+, so noisy): zoom-only
// bilinear 0.09-0.22 (0.04-0.08 before spans along a source row read their
// row pair once and the result went straight into the caller's buffer);
// the 30 degree turn 1.4-1.8.
// Later (load 21-23): the buffer drawing reads the image's pinned pages in
// place instead of a tiled copy of the read box, and bilinear row spans
// reuse their column taps (also for rows drifting by rounding and for
// spans at the edge): zoom-only bilinear 0.20-0.29 without band threads,
// 0.26-0.40 with them (from 0.13-0.16); the time left is the per-pixel
// blend of the row pair and the row pair copies.
// Later (load 15-20): bilinear spans filter each source row once across
// their columns (the pixel library's vector stages) and keep it for the
// next spans while the columns stay the same, also when a span's start
// drifts by a rounding that cannot move any tap or weight; rows whose taps
// lie together in one page are read in place, and only the taps past the
// edge go through the edge rule. Zoom-only bilinear without band threads:
// 0.5 0.49-0.56, 0.7 0.47, 1.3 0.65, 2 0.70-0.76; with them 0.35-0.74.
// Later (load 15-23, so the thread figures say little): the band passes
// run on threads kept between passes that take the next band as they come
// free (a thread per band of every triangle was started before, its stack
// mapped and faulted in each time), and a row span whose taps cross a page
// edge reads each page's taps in place, gathering only a pair astride an
// edge (the row was copied whole before: 8-17 % of our time at zoom 0.5).
// Zoom-only bilinear without band threads 0.5 0.63-0.87, 2 0.72-0.94;
// by processor time at zoom 2 about 0.8 of pixman, the rest being the
// per-span set-up of 128-pixel tile spans and the SSE2 horizontal stage.
// Later (load 22-42, every processor busy, so noisy; medians of six
// interleaved rounds, before -> after): spans that a triangle's slanted
// edge cuts take their run of the kept columns instead of working out new
// ones on every row (they were 1 span in 8 at zoom 0.5), a pair of taps
// astride a page edge is read in place, a drifting span's row is found
// without adding up its steps, the horizontal stage has an AVX2 form and
// the next rows are asked of memory ahead. Zoom-only bilinear without band
// threads: 0.5 0.45-0.72 -> 0.51-0.72, 0.7 0.40-0.43 -> 0.40-0.57,
// 1.3 0.56-0.67 -> 0.58-0.81, 2 0.63-0.76 -> 0.61-0.96; the 30 degree turn
// 1.4-2.2 both. With the band threads (parts of one tile row handed out as
// threads come free; none for triangles under six tiles' worth of pixels)
// within the noise of the runs without them on this loaded machine, and
// BM_BufferZoomSmall (600 x 600 at zoom 0.7) starts none.
// Later (load 26-29, every processor busy; three rounds of the old and the
// new program run in turn, before -> after, without band threads): a
// drawing into a buffer walks each tile row row by row across its tiles
// and hands a row's spans to the filter together, which takes them as one
// run over one column set (each span checked to give the run's taps and
// weights from its own positions), so a source row is filtered once per
// tile row across the whole width instead of once per tile, and the
// per-span set-up is paid once per row; the vector windows of a column set
// are worked out once, not on every row. Zoom-only bilinear: 0.5
// 0.29-0.33 -> 0.31-0.36, 0.7 0.30-0.31 -> 0.34-0.36, 1.3 0.49-0.51 ->
// 0.62-0.72, 2 0.62-0.63 -> 0.89-0.93; BM_BufferZoomSmall 0.37-0.40 ->
// 0.41-0.53. The time left at zoom 0.5 and 0.7 is the horizontal stage
// (two thirds of ours at 0.5): zooming out, every output pixel needs two
// freshly filtered source rows, so the separable form saves nothing over
// pixman's single pass and its window picks cost more than pixman's pair
// loads. With the band threads our time is below the one without them in
// 11 of the 12 zoom rounds (one equal) and BM_BufferZoomSmall starts none.
// Later (load 14-17, every processor busy, so noisy; the old and the new
// program in turn, three rounds, before -> after, without band threads):
// rows read from pages ask for each piece two rows ahead as they filter it
// (asked all at once per row, the requests queued up and the hardware
// could not follow 32 page rows at once: a third of the horizontal stage
// waited on memory), a row read piece by piece is filtered only where the
// span takes its columns (a triangle's columns reach past most of its
// spans), spans at the source's edge read their inside columns in place
// instead of copying the row, a pair astride a page edge is mixed in
// place, and columns two pixels apart take their taps by an even/odd
// split instead of four lane permutes. Zoom-only bilinear: 0.5 0.31-0.32
// -> 0.46-0.50, 0.7 0.31-0.36 -> 0.44-0.47, 1.3 0.62-0.69 -> 0.84-0.87,
// 2 0.84-0.93 -> 1.05-1.16; BM_BufferZoomSmall 0.33-0.51 -> 0.48-0.58.
// Zooming out the horizontal stage alone now takes about pixman's whole
// time at 0.7: every output pixel needs 1 / zoom freshly filtered source
// pixels and a vertical mix, each with its own truncation, where pixman
// mixes once per pixel; at 0.5 pixman reads the source at about the
// machine's memory speed. With the band threads our time was below the
// one without them in 11 of the 12 zoom rounds (at 0.5 once 23.7 ms
// against 21.4 ms, on this busy machine) and in 8 of 8 rounds at 0.5 and
// 0.7 run on their own (15-19 ms against 21-25 ms at 0.5).
// Later (load 12-17, every processor busy; the old and the new program in
// turn, eight rounds at 0.5 and 0.7, three at the other zooms, without band
// threads): a row pair whose two rows are both new (every output row at
// 0.5, four in ten at 0.7) is filtered and mixed in one pass, each group
// of columns of the two rows mixed from the registers instead of being
// stored and read back by a separate vertical stage. Zoom-only bilinear:
// 0.5 0.44-0.50 -> 0.50-0.58 (one round 0.43; 21.1 -> 18.4 ms in the
// steady rounds), 0.7 0.46-0.47 -> 0.45-0.46 (35.9 -> 36.6 ms: no gain, the
// pass is taken in fewer rows there and the row walk around it costs a little
// more), 1.3 and 2 within the noise (0.85-1.0 and 1.0-1.2 both). With the
// band threads our time was below the one without them in 12 of 12 zoom
// rounds, and BM_BufferZoomSmall starts none (the two agree within 3 %).
// Profile at 0.5: the one-pass stage is about seven tenths of our time; the
// rest is the row walk, the page pieces and the drawing's set-up.
// Later (load 18-25, every processor busy, so noisy; the old and the new
// program in turn, six rounds of three, median of the per-run ratios, before
// -> after, without band threads): a filtered row that the next output row
// will not read is not kept (zooming out, the upper row of a new pair never
// is, and from a half down neither is), a row pair keeping neither row
// filters only the groups its span takes and mixes even-pair groups in
// their split order with one permute for the mix, and groups whose taps
// spread over 16 pixels read each column's tap pair with one 64-bit load
// instead of four lane permutes and two blends (this processor splits
// 256-bit permutes in two; on their own, with the rows in cache, the row
// pair at 0.7 went from 3.1 to 2.3 ns a column and the row stage from 1.24
// to 1.11). Zoom-only bilinear: 0.5 0.56-0.60 -> 0.60-0.62 (ours 19.0 ->
// 18.4 ms at best), 0.7 0.47-0.48 -> 0.49-0.50 (34.8 -> 34.3 ms), 1.3
// 0.84-0.85 -> 0.85-0.86 and 2 1.01-1.05 both (within the noise);
// BufferZoomSmall 0.63 -> 0.64. Still short of pixman zooming out: with the
// rows in cache our two stages alone take about 8.4 ms at 0.5 and 15.5 ms
// at 0.7 (pixman's whole run: 10-11 and 17), the source read alone in our
// order takes 8.9 ms (a flat copy 8.1), and the two hardly overlap: without
// asking for rows ahead 0.5 takes 26 ms instead of 18, while asking in
// larger or sparser bursts, into the second-level cache only, or for the
// output as well made it no faster or slower. Streaming stores for the
// output made 0.5 no faster and 1.3 and 2 slower. With the band threads
// against without, on this machine with every processor busy, on was faster
// in most rounds and slower in some at every zoom, with the old program as
// with the new one.
// Later (load 10-25, every processor busy; the old and the new program in
// turn, sets of 8, 12 and 16 rounds, each set's median of the per-round
// ratio new / old of pixman's ratio, without band threads): the AVX2 row
// pair walks its groups by one walk whether it keeps rows or only mixes,
// and the wide groups and the 128-bit stage share one tap-pair load: 0.5
// 0.99-1.03, 0.7 1.00-1.02, 1.3 0.99-1.00, 2 0.98-1.02 (no change beyond
// the noise; with the 128-bit stages, six rounds: 0.99-1.05).
// Later (load 15-19, every processor busy; each side timed by its thread's
// processor time instead of the clock for these rounds, which keeps the
// time the system gives other programs out of both; the old and the new
// program in turn, eight rounds, without band threads): the page walks
// inline the pixel address look-up and ask memory for each line of a piece
// once, a tap pair astride a page edge is mixed in place for both rows of
// a new pair (it took two calls and a vertical stage for a column or two),
// and a row's spans sharing their v skip working out its row again.
// Zoom-only bilinear, median before -> after (median per-round gain):
// 0.5 0.61 -> 0.64 (1.05), 0.7 0.49 -> 0.52 (1.06), 1.3 0.88 -> 0.92
// (1.04), 2 1.08 -> 1.11 (1.03), BufferZoomSmall 0.59 -> 0.61; by the
// clock, four rounds: 0.5 0.61 -> 0.65, 0.7 0.49 -> 0.52, 1.3 0.87 ->
// 0.92, 2 1.08 -> 1.09. With the band threads our time was below the one
// without them in 15 of 16 zoom rounds (once 74 ms against 34 at 0.7), and
// BufferZoomSmall starts none. Still short zooming out: at 0.5 a model of
// the same kernel over the same 128 x 128 pages with the same requests
// ahead takes 12-14 ms of processor time (its kernel alone, in cache,
// 7.8-8.0 ms) where pixman takes 10-12 and our drawing 17-18: the rest is
// the walk around the kernel (calls per page piece, the drawing's two
// triangles, the span set-up), about three tenths of our time, with the
// requests ahead stalling on the ones still in flight. With every page of
// the drawing's source pointed at its first page for a trial (the source
// then read from the cache; the pixels wrong, only the time kept; load 19,
// processor time, four rounds), the ratios were 0.5 0.74, 0.7 0.56, 1.3
// 0.92 and 2 1.17: below zoom 2 our compute, output writes and walk alone
// take longer than pixman's whole run, reads of memory included.
// Later (load 7-13, every processor busy; each side timed by its thread's
// processor time on one processor, the old and the new program in turn,
// eight rounds, medians, before -> after, without band threads): a
// rectangle's two triangles are drawn together, each row's spans of both
// handed to the filter as one run (the diagonal cut every row into two runs,
// each with its own set-up and column set), and zooming out a row or pair of
// rows asks memory a few pieces ahead of the one it filters instead of a
// whole row ahead (the lines of a pair, about the first-level cache's size at
// a half, were pushed out of it before they were read). Zoom-only bilinear:
// 0.5 0.67 -> 0.74, 0.7 0.56 -> 0.66, 1.3 1.11 -> 1.26, 2 1.44 -> 1.69,
// BufferZoomSmall 0.55 -> 0.66 (at load 10: 0.63 -> 0.72, 0.57 -> 0.66,
// 0.99 -> 1.20, 1.22 -> 1.59); by the clock, four rounds: 0.5 0.65 -> 0.73,
// 0.7 0.58 -> 0.67, 1.3 1.01 -> 1.19, 2 1.26 -> 1.55. The band threads take
// both triangles' spans of their part of a tile row too: by the clock, every
// processor allowed, eight rounds, our median time 0.5 10.5 -> 7.6 ms, 0.7
// 19.4 -> 14.8, 1.3 21.3 -> 17.6, 2 16.0 -> 13.2 (pixman's own times varied
// by a third on this machine). Tried and not kept (same measure, four to
// eight rounds): the mix as a x 256 + (b - a) w (its value fits a 16-bit
// lane, so one multiply per lane instead of two) in every stage or in the
// vertical one only, within the noise; a new row filtered and mixed with the
// kept upper row in one pass, 3 % slower at 0.7 and 9-11 % at 1.3 and 2; the
// pieces of a row pair handed to the library a few at a time, 2-7 % slower;
// asking every other line, 28 % slower at 0.5 and 0.7; asking two output
// rows ahead, 7 % slower at 0.7; asking into the second-level cache only,
// asking near zooming in and asking for the output's lines (for writing)
// with the pieces ahead, no change. Profile (processor clock samples; this
// machine has no hardware counters): at 0.5 the row pair stage is seven
// tenths of our time and its hottest instruction waits on a source load,
// the requests ahead stall on a full queue of misses, and the walk is a
// quarter; at 0.7 the stages are seven tenths and the walk three tenths,
// half of it the requests. With a 1024 x 1024 source (in the last-level
// cache; the triangles drawn together, the requests still a row ahead) the
// ratios were 0.5 0.74-0.78 and 0.7 0.62-0.69: our compute and walk, not
// the memory alone, keep us below pixman zooming out.
// Later (load 7-10, every processor busy; each side timed by its thread's
// processor time on one processor (a local variant of the timing: this
// program times by the clock), the old and the new program in turn,
// six rounds, medians, without band threads): the AVX2 even-pair groups
// load each register half with its own columns' pixels (no lane permutes
// for the weights or the result), and the mixes' byte mask is made once per
// call and kept in a register (GCC built it anew, twice, in every group).
// Zoom-only bilinear: 0.5 0.60 -> 0.62 and 0.7 0.61 -> 0.62 for the first,
// 0.5 0.78 -> 0.78 and 0.7 0.65 -> 0.65 for the second (another set, the
// machine less busy): within the noise,
// the reads of the source hide the compute. With the source in cache for a
// trial (every page pointer the first page; the pixels wrong, only the time
// kept) 0.5 1.02 -> 1.09 and 0.7 0.70 -> 0.72, and BufferZoomSmall (its
// source in cache) 0.91 -> 0.87 ms in 6 of 6 rounds. The band threads now
// count the processors the drawing thread may run on (its affinity), not
// the machine's: held to one processor by taskset, on took 19.9 ms against
// 18.3 off at 0.5 and 39.9 against 36.1 at 0.7 (seven helpers taking turns
// on that processor), and now take the same path as off. With every
// processor allowed, on was faster than off in 4 of 4 rounds at every zoom
// (0.5 7.6-14.2 ms against 19.1-24.5), and BufferZoomSmall starts none.
// Where the time goes (processor clock samples): at 0.5 our row pair stage
// alone takes about pixman's whole time and the walk adds a fourth to it;
// a fourth of the stage's samples wait on its first source load and most
// of the walk's own are the requests ahead waiting on a full miss queue, so
// 0.5 is bound by the misses in flight over 32 page streams a row pair.
// At 0.7 even with the source in cache our stages and walk take about 1.4
// times pixman's whole run (stages seven tenths: row pair 37 %, horizontal
// 24 %, vertical 10 %). Tried and not kept (same measure): each tile row
// walked in column blocks of 1, 2, 4 or 8 tiles, so that a page is read
// from top to bottom for the hardware to follow, with and without our
// requests ahead: slower at every block size (0.5 0.41-0.70, 0.7
// 0.32-0.54 against 0.63-0.69 and 0.61-0.62), the per-call set-up costing
// more than the order saves; the requests 2, 4, 10 or 16 pieces ahead
// instead of 6, and into the second-level cache only, within the noise;
// zooming out past 1 / 1.2, both rows of every pair filtered anew in one
// pass instead of keeping the lower one, 0.7 0.57 against 0.62-0.69; four
// exact forms of the mix (byte moves by shuffles, a x 256 + (b - a) w with
// two multiplies), 1.17-1.21 ns a pixel in cache against 1.15.
// Later (idle machine; the old and the new program in turn, eight rounds,
// each pinned to one processor, medians): where every group of a set of
// columns is read by tap-pair loads (zooming out between a half and one)
// the AVX2 row stage and row pair take one loop, the kept rows chosen at
// compile time; the general walk asked each group its kind and kept a
// second pass for groups read tap by tap, and GCC kept its pointers on the
// stack. A row pair of 88 columns with its rows in cache: 163 -> 120 ns.
// Zoom-only bilinear without band threads: 0.7 23.1 -> 20.5 ms (0.66 ->
// 0.75), BufferZoomSmall 0.52 -> 0.48 ms; 0.5, 1.3 and 2 take other groups
// and stayed the same (0.5 0.77-0.79). With the band threads on (the
// drawing's default; all eight processors) 0.5 2.6-3.0 and 0.7 2.6-3.0.
// Then the walks over a row's page pieces (a pair of rows, one row) write
// out their requests ahead and their pieces in one loop each, where a walk
// called back for every piece (the closures' state was read from memory on
// every call): the filter called row by row over 128 x 128 pages, eight
// paired rounds, 0.7 +4 % (faster in 8 of 8), 0.5 within the noise. Both
// changes together, ten rounds in turn on a busier machine: 0.7 0.66 ->
// 0.77, BufferZoomSmall 0.74 -> 0.82, 0.5 0.70 -> 0.68 (noise), 1.3 and 2
// the same.
// Where one thread stops: a model of the walk, outside the program, over
// the same 128 x 128 pages and the same row stages (one call a page piece
// and row pair, pieces asked of memory six pages ahead, the pairs astride a
// page edge mixed in place, none of the drawing's spans or checks) reached
// 0.93-1.0 at 0.7 and 0.88-1.04 at 0.5 of pixman; the same model over one
// flat copy of the source 1.0-1.2; our filter called row by row over those
// pages, before the walks above were written out, 0.80-0.83 at both. At 0.5
// pixman reads its flat image at about the memory's speed (the 64 MB source
// alone takes 7.5-9 ms flat or in page order, pixman's whole run 9-10), and
// its reads and writes are ours byte for byte: what is left to one thread is
// the walk (about a tenth of our time) and the drawing's spans (about a
// fifteenth), not enough for 1.0.

#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/PolygonShader.h"
#include "Components/PaintCore/Stores/ilKTTiledImage.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "bench/BesideReference.h"
#include "bench/PaintCoreBenchMain.h"
#include "bench/PixmanPlacement.h"
#include "bench/ProgramThreads.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSide = 4096;
/// The share of the pixels (percent) that may differ before a case stops.
constexpr double kMostDiffering = 2.0;

const std::vector<uint32_t>& sourcePixels() {
    static const std::vector<uint32_t> pixels =
        BenchComparison::randomPremultipliedPixels(size_t(kSide) * kSide, 5);
    return pixels;
}

ilSmartImage* sourceImage() {
    static ilSmartImage* image = [] {
        auto* s = new ilSmartImage(PixelValue(DataType::UChar, 4));
        s->ref();
        s->writeRegion(0, 0, 0, kSide, kSide, 1, const_cast<uint32_t*>(sourcePixels().data()), 0, 0,
                       0, kSide, kSide, 1, nullptr);
        return s;
    }();
    return image;
}

/// pixman's view of the source, drawing through the inverse of our
/// placement (zoom about the origin, then the turn) from the origin of the
/// transformed bounds.
struct PixmanPass {
    PixmanPass(float zoom, float angle, int32_t left, int32_t top, int32_t width, int32_t height,
               int32_t filter)
        : out(size_t(width) * height), w(width), h(height) {
        // a8r8g8b8 over the same bytes: the filters weigh every channel
        // alike, and pixman turns a8b8g8r8 on a slower path.
        src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
                                       const_cast<uint32_t*>(sourcePixels().data()), kSide * 4);
        dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, out.data(), width * 4);
        BenchComparison::setPixmanPlacement(src, zoom, angle, left, top);
        if (filter == 1) {
            pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        } else {
            int n = 0;
            // Unscaled: the kernel keeps its 4 taps a side at any zoom.
            pixman_fixed_t* params = pixman_filter_create_separable_convolution(
                &n, pixman_fixed_1, pixman_fixed_1, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE,
                PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, 4, 4);
            pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
            std::free(params);
        }
    }
    ~PixmanPass() {
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
    void run() {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
    }
    std::vector<uint32_t> out;
    int32_t w, h;
    pixman_image_t* src;
    pixman_image_t* dst;
};

/// Bytes this far apart count as differing pixels.
constexpr int kStepTolerance = 4;

/// Both sides' pixels after the first run of each: the share of the pixels
/// with a byte more than kStepTolerance apart, in percent; more than
/// mostDiffering stops the case.
BenchComparison::Comparison samePixels(const std::vector<uint32_t>& ours,
                                       const std::vector<uint32_t>& theirs, double mostDiffering) {
    if (ours.size() != theirs.size())
        return BenchComparison::Comparison::different("the sizes");
    if (ours == theirs)
        return BenchComparison::Comparison::equal();
    size_t differing = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        differing += BenchComparison::maxByteDifference(&ours[i], &theirs[i], 4) > kStepTolerance;
    const double percent = 100.0 * double(differing) / double(ours.size());
    if (percent > mostDiffering)
        return BenchComparison::Comparison::different(std::to_string(percent) +
                                                      "% of the pixels differ");
    return BenchComparison::Comparison::within(percent, BenchComparison::Comparison::Percent);
}

void report(benchmark::State& state, size_t pixels, const std::function<void()>& ours,
            const std::function<void()>& pixman,
            const std::function<BenchComparison::Comparison()>& compare) {
    BenchComparison::runBesideReference(state, ours, pixman, {compare, nullptr, false});
    if (state.iterations() > 0)
        state.counters["Mpix/s"] = double(pixels) / (state.counters["ours_ms"] / 1e3) / 1e6;
}

/// resampleRectToBuffer of the source rectangle (0, 0, extent, extent);
/// range(0) is the filter (1 bilinear, 2 bicubic), range(1) the band
/// threads.
void bufferCase(benchmark::State& state, float zoom, float angle, float extent) {
    const int32_t filter = int32_t(state.range(0));
    PolygonShader::setThreadedByDefault(state.range(1) != 0);
    ilSmartImage* image = sourceImage();
    image->setRotZoom(zoom, zoom, angle, 0.0f, 0.0f);
    image->setMinFilter(filter);
    image->setMagFilter(filter);
    int32_t left, top, width, height;
    image->getTransformedBounds(0, 0, int32_t(extent), int32_t(extent), left, top, width, height);
    std::vector<uint32_t> out(size_t(width) * height);
    PixmanPass pixman(zoom, angle, left, top, width, height, filter);
    report(
        state, out.size(),
        [&] {
            image->resampleRectToBuffer(0, 0, extent, extent, out.data(), width, height);
            benchmark::DoNotOptimize(out.data());
        },
        [&] { pixman.run(); }, [&] { return samePixels(out, pixman.out, kMostDiffering); });
    PolygonShader::setThreadedByDefault(true);
}

void BM_BufferZoomHalf(benchmark::State& state) {
    bufferCase(state, 0.5f, 0.0f, float(kSide));
}
void BM_BufferZoom07(benchmark::State& state) {
    bufferCase(state, 0.7f, 0.0f, float(kSide));
}
void BM_BufferZoom13(benchmark::State& state) {
    bufferCase(state, 1.3f, 0.0f, std::floor(float(kSide) / 1.3f));
}
void BM_BufferZoomDouble(benchmark::State& state) {
    bufferCase(state, 2.0f, 0.0f, float(kSide / 2));
}
// A small drawing (a 600 x 600 part at zoom 0.7): with the band threads
// on it must take no longer than without them.
void BM_BufferZoomSmall(benchmark::State& state) {
    bufferCase(state, 0.7f, 0.0f, 600.0f);
}
void BM_BufferTurn30(benchmark::State& state) {
    bufferCase(state, 1.0f, 30.0f, float(kSide));
}

/// The bare shader: the 30 degree turn from a tiled source into a tiled
/// target, the tiles prepared once; range(0) filter, range(1) threads.
void BM_ShaderTurn30(benchmark::State& state) {
    const int32_t filter = int32_t(state.range(0));
    const float angle = 30.0f;
    ilImageRef source(
        new ilKTTiledImage(kSide, kSide, 1, 4, const_cast<uint32_t*>(sourcePixels().data())));
    ilSmartImage* placed = sourceImage();
    placed->setRotZoom(1.0f, 1.0f, angle, 0.0f, 0.0f);
    int32_t left, top, width, height;
    placed->getTransformedBounds(0, 0, kSide, kSide, left, top, width, height);
    ilImageRef target(new ilKTTiledImage(width, height, 1, 4, PixelValue()));
    TexTriangleList triangles;
    placed->makeRectTriangles(0, 0, float(kSide), float(kSide), triangles);
    ResampleFilter* resampler = makeResampleFilter(filter, ResampleFilter::EdgeOutside);
    auto* shader = new PolygonShader;
    shader->ref();
    shader->setImages(source.get(), ImageBox(0, 0, 0, kSide, kSide, 1), target.get(),
                      ImageBox(0, 0, 0, width, height, 1));
    shader->setThreaded(state.range(1) != 0);
    PixmanPass pixman(1.0f, angle, left, top, width, height, filter);
    report(
        state, size_t(width) * height,
        [&] {
            shader->setTarget(0, 0, false, resampler);
            shader->drawTriangles(triangles);
            shader->finish();
        },
        [&] { pixman.run(); },
        [&] {
            std::vector<uint32_t> drawn(size_t(width) * height);
            target->readRegion(0, 0, 0, width, height, 1, drawn.data(), 0, 0, 0, width, height, 1,
                               nullptr);
            return samePixels(drawn, pixman.out, kMostDiffering);
        });
    shader->unref();
    resampler->unref();
}

} // namespace

#define RESAMPLING_CASES                                                                           \
    ArgNames({"filter", "threads"})                                                                \
        ->Args({1, 1})                                                                             \
        ->Args({1, 0})                                                                             \
        ->Args({2, 1})                                                                             \
        ->Args({2, 0})                                                                             \
        ->UseManualTime()                                                                          \
        ->Iterations(2)                                                                            \
        ->Repetitions(3)                                                                           \
        ->Unit(benchmark::kMillisecond)

BENCHMARK(BM_BufferZoomHalf)->RESAMPLING_CASES;
BENCHMARK(BM_BufferZoom07)->RESAMPLING_CASES;
BENCHMARK(BM_BufferZoom13)->RESAMPLING_CASES;
BENCHMARK(BM_BufferZoomDouble)->RESAMPLING_CASES;
BENCHMARK(BM_BufferZoomSmall)->RESAMPLING_CASES;
BENCHMARK(BM_BufferTurn30)->RESAMPLING_CASES;
BENCHMARK(BM_ShaderTurn30)->RESAMPLING_CASES;

int main(int argc, char** argv) {
    return runBenchmarksOnPaintCoreMemory(argc, argv);
}
