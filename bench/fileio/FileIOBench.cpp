// Speed of saving and opening a layered document of 4000 x 3000 pixels with
// ten sparse layers (a painted 400 x 300 patch each):
// - as the native layered TIFF, beside libtiff writing (and reading back,
//   strip by strip) only the ten patches: the same pixels as file rows
//   already converted, the same tags, Deflate with the predictor and the
//   same strips. Our file holds the canvas-sized composite as well, so this
//   asks that the work follow the painted pixels, not the canvas;
// - a mostly flat document (a white canvas-sized layer with one painted
//   patch, a canvas-sized layer holding two small corner patches, three
//   empty layers) as the native layered TIFF, beside libtiff writing the
//   very same images (composite and layers, the same tags, strips and
//   file rows, already converted) strip by strip: the same bytes on both
//   sides, so the ratio shows what is saved on flat stretches (before
//   timing, the composite of both files as libtiff reads it and each layer
//   as our reader gives it back are compared with the reference's);
// - the same mostly flat document as PSD, beside zlib compressing the same
//   predicted channel planes of the layers and PackBits packing the rows of
//   the composite's planes (planes made beforehand, outside the timing);
// - the ten patches as PSD, beside zlib compressing the same predicted
//   channel planes (save), and inflating them and undoing the row
//   differences (open): the least a writer and a reader of the layers do.
//
// Counters: ours_ms is ours, reference_ms the reference's, ratio the reference's
// time over ours (above 1: we are faster).
//
// Every save compares both sides' outputs before timing: the layered TIFF
// saves read back through libtiff (the composite) and our reader (the
// layers) against the reference's directories; the PSD saves read our file
// back against the same document written with raw channels, and inflate
// each of the reference's planes. Our saves make the file durable (fsync)
// before it takes the old one's place; the reference does the same with
// what it wrote (libtiff's file, or the deflated planes written out).
// Every open compares what both sides opened before timing: the layers a
// stack was opened with, gathered back from it as a save gathers them (the
// large picture's read over the canvas a band at a time), against the
// images libtiff decoded, the planes inflated or the runs unpacked by the
// reference.
//
// Like with like: the layers are deflated by libdeflate at level 7 with
// the horizontal predictor on both sides (our strips are the very bytes
// libtiff writes, checked at the first save); the composite, which the
// reference does not write, has its painted pieces deflated by zlib at
// level 3 and its long zero runs copied as blocks made once.
//
// What holds the layered TIFF save of the patches back now (one processor,
// release, perf on processor 12 over 40 saves from the stack on the
// saving thread, 97 ms a save, ours alone): zlib's Deflate of the
// composite's painted pieces 39% of our processor time, libdeflate's
// Deflate of the layers 38% (the reference's whole work), the predictor
// 4%, the scan for zero runs 1.2%, the stack's rows 3%, the kernel 10.5%
// (the file's writes and fsync, fresh pages of the gathered layers, and
// about half of it the stack's set-up before the first save). Removed
// this time: the Adler-32 of a strip deflated with its runs apart counts
// the runs' zeros instead of reading them (callgrind: 12 M of a save's
// 660 M instructions -> 3 M), and the rows read from a source come half a
// megabyte at a time, not in 8 MB batches that went out to memory and
// back (the predictor 5.5% -> 4%; through the stack on one thread, three
// rounds in turn at load 7-8: 113-115 against 118-119 ms).
// Timed in turns with the build before on processor 12 of the shared
// machine (load 11-14), both builds gave 0.41-0.51: the whole change is
// below the noise there. A fused predictor that found the runs as it
// wrote the rows was tried and dropped: it took more instructions than
// the predictor and the scan apart (3.9 G against 3.7 G over 40 saves),
// as the strip it scans is still in the cache. The composite's
// 4.6 MB of painted bytes lie in 2550 row pieces between the runs. In a
// plain loop on the same processor, zlib takes 36-49 ms for them at level
// 3, a full flush after each piece (33-43 ms at level 1 for 3% more
// bytes, 31-36 ms with fixed codes for 15% more); joined without the runs
// between, 28-34 ms, so the flush of each piece is a quarter to a third;
// libdeflate at level 1 would take about 15 ms joined, but it cannot end
// a piece on a byte boundary, and each piece deflated alone took it 26 ms
// (its tables made for each). So with the program's libraries the composite costs at
// least about 30 ms beside the layers' 40-50 ms, and the row stays near
// 0.5: the goal of 0.67 needs a Deflate that both flushes and runs at
// libdeflate's fastest speed, or a file without the canvas-wide composite.
//
// Before that (one processor,
// release, ours alone profiled over saves from the stack on the
// saving thread): the composite's canvas-wide strips are deflated with
// their long zero runs apart (the runs as blocks made once for each
// length, the bytes between them by zlib, a piece each), so the 36 MB of
// zeros no longer pass through a matcher. On a free processor (load
// 12-14, the build before run in turn): the save of the document 0.32-0.33
// -> 0.49-0.50, through the stack on the saving thread 0.26-0.28 ->
// 0.44-0.46, ours 213-229 ms -> 126-135 ms (ours 1158 KB, the composite 7%
// larger). What is left: zlib's
// Deflate of the composite's painted pieces, 37% of our processor time,
// as much as libdeflate's Deflate of the layers (34%, the reference's own
// work); zlib is slower per byte than libdeflate and each piece (a row's
// 1600-2800 painted bytes) is a block of its own, about 8 us of block
// making each; the predictor 5%, the rows read from the stack 4%, fresh
// pages cleared 8%. libdeflate has no flush, so its pieces cannot be
// joined into one stream without our own Deflate bit writer.
//
// Before that, what held the save back, on one processor
// (release, load 24-27, ours alone profiled over 40 saves from the stack
// on the saving thread, 200 ms a save): libdeflate 72% of our time, the
// kernel 14% (mostly fresh pages cleared), the predictor 5%, reading the
// composite's rows from the stack under 3%. The reference deflates the
// 4.8 MB of the patches (45-66 ms at level 7 in a plain loop); we deflate
// those same bytes for the layers and, in the composite's canvas-wide
// strips through the patches, as many painted bytes again with 36 MB of
// zeros around them (the strips of zeros alone are encoded once and
// copied): 80-100 ms in the same loop. The strips through the patches
// hold no two alike, so nothing there can be copied. The painted bytes of
// the composite alone cost about what the reference's whole deflate does,
// so within full-width strips at level 7 the ratio cannot pass about 0.6
// even if the zeros were free. Lower levels gain little on those strips
// (level 3 65.7 against 80.5 ms at level 7, best of seven, for a
// composite 7% larger). Measured the other way (a plain loop): the composite in
// 64 x 64 tiles, the tiles of zeros copied, takes 79 ms at level 7 and
// 34 ms at level 3 (647 KB against the strips' 616 KB): only both together
// would bring the save near 0.67, and that changes the composite's layout.
//
// Both sides' Deflate is libdeflate at level 7: libtiff compresses a whole
// strip with it, and our writer now calls it straight with the same bytes.
// Measured (release, load 8-19 on 8 processors, so every processor was
// taken; before and after in turns, three rounds): the layered TIFF save
// through the stack on the saving thread alone (argument 0/1) 0.18-0.21
// (0.17-0.22 before), ours 454-550 ms against 486-690 ms before. Of such a
// save's samples 87% are libdeflate's own: the composite's canvas-wide
// strips are mostly transparent, and libdeflate's matcher spends about
// 8 ns on every byte of a run of zeros (64 KB of zeros, one strip, take
// about 0.5 ms), so on one thread the ratio stays near 0.2 whatever else
// is cut (the rows, the predictor and the checks for flat strips are under
// 3%). With threads (0/0) ours took 215-480 ms against 230-565 ms before;
// its ratio printed (0.27-0.66) was not to be trusted at that load: the
// reference, run right after our threads, slowed from about 100 ms to
// 130-215 ms (120-150 ms since it waits 200 ms first; at load 21-22 then,
// ours 418-449 ms on threads, 469-537 ms on one). The whole save is about 0.5 s of processor time,
// so a ratio of 0.67 (ours within 150 ms of a 100 ms reference) needs about four free processors;
// it could not be seen here. Figures above were taken with the pause before the reference only;
// both sides pause now.
//
// What holds the layered TIFF save of the patches back (one processor,
// load 19-30, 0.39-0.44): libdeflate working through the runs of zeros of
// the canvas-wide composite strips (2.4 ns a byte at every level), where
// the reference deflates only the patches. An encoder of zero runs of our
// own took the composite's strips in 21-25 ms where libdeflate took 76-85
// ms (0.56-0.74 at load 13-19), but it was a second Deflate encoder beside
// the libraries the program calls for that, so the save stays with
// libdeflate. The composite's painted bytes (about 20 ms), the predictor
// over the 48 MB of composite rows (about 10 ms) and the scans for flat
// strips (about 5 ms) are the rest of what we do beyond the reference.
//
// The PSD saves: layer channels went from zlib's compress2 (a fresh
// compressor, its window and tables allocated and freed for every channel)
// to libdeflate at level 6 with a compressor each thread keeps: streams of
// about the same size (on a mostly transparent 4000 x 3000 plane 27.5 KB
// against zlib's 27.4 KB), in about half the time. The patches' PSD save
// went from 0.56-0.81 to 1.0-1.3 on one processor; the mostly flat
// document's from 0.49-0.53 to 0.65-0.69 before its reference wrote its
// file, 1.47-1.73 after (the disk under eight builds makes that step
// large). What is left of ours beyond deflating: splitting the layers into
// four channel planes, the first writes into 4 x 48 MB of fresh memory for
// a canvas-sized layer (about 40% of our time there).
//
// Before that, what held the layered TIFF save back (one processor, load 20-36):
// libdeflate spends 2.4 ns of processor time on every byte of a run of
// zeros at any level from 1 to 9 (a 64 KB strip of zeros 150 us; 3.3 ns a
// byte with a tenth of it painted), and the composite's canvas-wide strips
// through the patches are mostly such runs. zlib's run-length strategy
// takes 0.7 ns a byte there, but on predicted painted rows its output was
// nine times libdeflate's (1163 against 131 bytes a strip), so the files
// would grow; the save was left as it is.
//
// Measured (release, load 10-26, so noisy; both sides hand out images in
// new memory): the ten patches' layered TIFF open (layers alone, as the
// program opens) 0.52-1.15 (0.0094 when the whole document with its
// composite was read), PSD open 0.65-1.25 (0.011 before); layered TIFF save
// of the document 0.27-0.36, through the stack as the program saves 0.17-0.23
// with the composite read as rows (0.06-0.10 with the canvas-sized copy,
// argument 1): the canvas-wide composite strips the file must hold are the
// rest; open into a stack 0.11-0.20; PSD save 0.39-0.56.
//
// Measured (release, load 40-42 on 8 processors, so every processor was
// taken; before and after in turns in the same minutes): the PSD save of
// the ten patches with its layers encoded on the saving thread alone
// 0.68-0.70 (0.54-0.61 before: the composite's run-length rows are now
// packed a word at a time and its planes split in one pass); with the
// layers and the TIFF strips on threads (argument 0) the wall time did not
// drop at that load, and the reference, run right after our threads, ran
// up to twice as slow, so those ratios (TIFF through the stack 0.27-0.58,
// PSD 0.48-0.85) say nothing yet: they need free processors to judge.
// TIFF through the stack on the saving thread alone 0.23-0.28, as before.
//
// Measured (release, load 15-19, so noisy): the PSD save of the mostly
// flat document 0.55-0.62 after its channel planes are split and their
// row differences taken in vector code (0.48-0.56 just before); what is
// left beyond zlib's own work is mostly first writes into the plane
// buffers. A layer channel of one value is now encoded once per size and
// value; this document has no such channel (its flat layers are empty).
//
// The stack's pages come from the paint-core memory manager, as in the
// program; the open into a stack runs 20 rounds, since a replace holds the
// old and the new layers' pages at once and the manager's units are warm
// only after a few rounds. Measured (release, load 32-36, so noisy; before
// and after interleaved, three rounds each): layered TIFF open 0.33-0.51
// before, 1.24-1.69 after Deflate strips were inflated whole by libdeflate
// and the predictor and the pixel conversion done four pixels at a time;
// open into a stack 0.26-0.32 before, 0.45-0.65 after, with constant pages
// written in part no longer filled wholly first; PSD open 0.74-0.81 before,
// 1.06-1.12 after. What the stack open has left beyond the reference is
// memory traffic: the layer decoded into an image of its own, then copied
// into the pages, whose parts around the patch are filled.
//
// Measured (release, load 12-22 on 8 processors; both arguments of each
// open into a stack in the same run, four runs): layered TIFF open into a
// stack 0.78-0.85 with the strips written straight into the pages the
// stack takes, a page row at a time (argument 0, as the program opens),
// 0.73-0.78 through an image of each layer (argument 1, as before). Of our
// time then (perf): inflating 44%, the rows into the pages 24% (the copy
// out of the page-row band and the fill of the pages' parts around a
// patch, about half each), the pixel conversion 11%, the directories 5%;
// putting the layers into the stack, under 2%. PSD open into a stack
// 0.44-0.62 before and 1.03-1.08 after straight colour was premultiplied
// four pixels at a time (it took 60% of the open; writing into pages
// alone changed nothing there, 34.1 against 34.5 ms); PSD open of the
// layers alone 1.21-1.23 after. With the channel planes interleaved
// sixteen pixels at a time as well (load 28-30, three runs): PSD open into
// a stack 1.29-1.38 with pages, 1.09-1.23 through images; PSD open of the
// layers alone 1.55-1.58; layered TIFF open into a stack 0.83-0.87 with
// pages, 0.76-0.82 through images.

// The large picture (ten layers covering the whole 4000 x 3000 canvas,
// 516 MB of pixels with the composite, run-length coded): its open into a
// stack measured (release, load 12-15, two runs of two) 2.1-2.8 s against
// 0.27-0.48 s for the reference's plain unpacking of the same runs into
// interleaved layers (ratio 0.12-0.21), the same with the page cache held
// to 256 MB; no page-cache warning was printed. The whole program, started
// on that file under Xvfb, spent 5.4 s of processor time from start-up to
// the picture shown.

#include "Application/FileIO/ktFilePixels.h"
#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktPsdFormat.h"
#include "Application/FileIO/ktPackBitsPrivate.h"
#include "Application/FileIO/ktPsdFormatPrivate.h"
#include "Application/FileIO/ktStackDocument.h"
#include "Application/FileIO/ktTiffSupportPrivate.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"
#include "bench/BesideReference.h"
#include "bench/PaintCoreBenchMain.h"
#include "bench/ProgramThreads.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000, kLayers = 10;
constexpr int32_t kPatchWidth = 400, kPatchHeight = 300;

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& fn) {
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void compare(benchmark::State& state, const std::function<void()>& ours,
             const std::function<void()>& reference,
             const std::function<BenchComparison::Comparison()>& check = {}) {
    // One untimed round of each side first: page cache, allocator and
    // codec tables warm on both. Then what both wrote is compared, where
    // the benchmark knows how.
    // That first round is what a user meets on the first save or open of a
    // session: printed beside the warm rounds.
    const double oursFirst = secondsOf(ours);
    const double referenceFirst = secondsOf(reference);
    BenchComparison::Comparison found;
    if (check) {
        found = check();
        if (found.kind == BenchComparison::Comparison::Different) {
            state.SkipWithError(("outputs differ: " + found.detail).c_str());
            return;
        }
    }
    double oursTotal = 0, referenceTotal = 0;
    // A pause before each side: on a loaded machine the processes one
    // side's threads kept waiting run first once they stop, and would slow
    // the side timed right after; both sides wait alike.
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); };
    for (auto _ : state) {
        pause();
        const double t = secondsOf(ours);
        state.SetIterationTime(t);
        oursTotal += t;
        pause();
        referenceTotal += secondsOf(reference);
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursTotal / n * 1e3;
    state.counters["reference_ms"] = referenceTotal / n * 1e3;
    state.counters["ratio"] = referenceTotal / oursTotal;
    state.counters["first_ms"] = oursFirst * 1e3;
    state.counters["reference_first_ms"] = referenceFirst * 1e3;
    BenchComparison::reportComparison(state, found);
}

std::string scratch(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/bench-fileio-" + std::to_string(::getpid()) +
           "-" + name;
}

ktString::IString u8(const std::string& path) {
    return ktString::IString(path.c_str(), ktString::UTF8);
}

const ktLayeredDocument& document() {
    static const ktLayeredDocument d = [] {
        ktLayeredDocument out;
        out.width = kWidth;
        out.height = kHeight;
        ktString::CString error;
        for (int32_t i = 0; i < kLayers; ++i) {
            ktDocumentLayer layer;
            layer.name = ("Patch " + std::to_string(i)).c_str();
            ktDocumentImage& image = layer.image;
            image.allocate(kPatchWidth, kPatchHeight, 4, error);
            image.x = 300 * i;
            image.y = 250 * i;
            for (int32_t y = 0; y < kPatchHeight; ++y)
                for (int32_t x = 0; x < kPatchWidth; ++x) {
                    uint8_t* p = image.row(y) + size_t(x) * 4;
                    const uint8_t a = uint8_t(128 + ((x + y + i) & 127));
                    p[0] = uint8_t((x * 3 + i * 20) % (a + 1));
                    p[1] = uint8_t((y * 2) % (a + 1));
                    p[2] = uint8_t(((x ^ y) + i) % (a + 1));
                    p[3] = a;
                }
            out.layers.push_back(std::move(layer));
        }
        out.currentLayer = 0;
        out.composite = out.flatten();
        return out;
    }();
    return d;
}

uint64_t fileBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

/// Forces the file's data out to the disk, as our saves do before they
/// put the file in place.
void syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

/// Writes `blocks` one after another into the file at `path` and makes it
/// durable: the reference's side of a save whose encoded bytes are
/// otherwise left in memory.
void writeDurably(const std::string& path, const std::vector<std::vector<uint8_t>>& blocks) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    for (const std::vector<uint8_t>& b : blocks)
        std::fwrite(b.data(), 1, b.size(), f);
    std::fflush(f);
    (void)::fsync(::fileno(f));
    std::fclose(f);
}

/// The file rows of each patch (the layer images the layered TIFF keeps),
/// already converted: what libtiff is handed on the reference side.
const std::vector<ktDocumentImage>& patchImages() {
    static const std::vector<ktDocumentImage> images = [] {
        std::vector<ktDocumentImage> out;
        for (const ktDocumentLayer& layer : document().layers) {
            ktDocumentImage image = layer.image;
            image.pixels = ktFilePixels::toFileRows(image, ktFilePixels::Alpha::Associated);
            out.push_back(std::move(image));
        }
        return out;
    }();
    return images;
}

/// libtiff writing `images` (file rows) one directory each, with the tags,
/// compression, predictor and strips the layered TIFF uses.
void writeImagesWithLibtiff(const std::string& path, const std::vector<ktDocumentImage>& images) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    for (const ktDocumentImage& image : images) {
        const uint32_t rowBytes = uint32_t(image.rowBytes());
        const uint32_t rowsPerStrip =
            std::clamp<uint32_t>(65536 / rowBytes, 1, uint32_t(image.height));
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        std::vector<uint8_t> strip(size_t(rowsPerStrip) * rowBytes);
        uint32_t index = 0;
        for (uint32_t top = 0; top < uint32_t(image.height); top += rowsPerStrip, ++index) {
            const uint32_t rows = std::min(rowsPerStrip, uint32_t(image.height) - top);
            std::memcpy(strip.data(), image.pixels.data() + size_t(top) * rowBytes,
                        size_t(rows) * rowBytes);
            TIFFWriteEncodedStrip(t, index, strip.data(), tmsize_t(rows) * rowBytes);
        }
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    // Our save makes its file durable before it counts as saved: so does
    // the reference.
    syncFile(path);
}

struct DecodedTiffImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rows;
};

/// libtiff reading every directory of the file strip by strip into a new
/// buffer per directory (decoded file rows, predictor undone): like any
/// reader, it hands out images in memory of their own.
std::vector<DecodedTiffImage> decodeWithLibtiff(const std::string& path) {
    std::vector<DecodedTiffImage> images;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t)
        return images;
    do {
        DecodedTiffImage& image = images.emplace_back();
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &image.width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &image.height);
        const tmsize_t stripSize = TIFFStripSize(t);
        image.rows.resize(size_t(image.width) * image.height * 4);
        tmsize_t at = 0;
        for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
            const tmsize_t got = TIFFReadEncodedStrip(
                t, s, image.rows.data() + at,
                std::min<tmsize_t>(stripSize, tmsize_t(image.rows.size()) - at));
            at += got > 0 ? got : 0;
        }
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return images;
}

void readImagesWithLibtiff(const std::string& path) {
    const std::vector<DecodedTiffImage> images = decodeWithLibtiff(path);
    benchmark::DoNotOptimize(images.data());
}

/// The two files hold the same images: the composite (the first directory
/// of each) as libtiff reads it, and each layer as our reader gives it back
/// (converted to file rows) against the reference's later directories.
BenchComparison::Comparison sameTiffImages(const std::string& ours, const std::string& reference) {
    const std::vector<DecodedTiffImage> a = decodeWithLibtiff(ours);
    const std::vector<DecodedTiffImage> b = decodeWithLibtiff(reference);
    ktLayeredDocument back;
    ktString::CString error;
    if (a.empty() || b.empty() || !ktLayeredTiff::readLayers(u8(ours), back, nullptr, error))
        return BenchComparison::Comparison::different("a file does not read back");
    if (a[0].width != b[0].width || a[0].height != b[0].height || a[0].rows != b[0].rows)
        return BenchComparison::Comparison::different("the composite");
    if (back.layers.size() + 1 != b.size())
        return BenchComparison::Comparison::different(
            std::to_string(back.layers.size()) + " layers against " + std::to_string(b.size() - 1));
    for (size_t i = 0; i < back.layers.size(); ++i) {
        ktDocumentImage image = back.layers[i].image;
        if (image.isEmpty()) {
            image.width = image.height = 1;
            image.pixels.assign(4, 0);
        }
        const std::vector<uint8_t> rows =
            ktFilePixels::toFileRows(image, ktFilePixels::Alpha::Associated);
        const DecodedTiffImage& r = b[i + 1];
        if (uint32_t(image.width) != r.width || uint32_t(image.height) != r.height ||
            rows != r.rows)
            return BenchComparison::Comparison::different("layer " + std::to_string(i));
    }
    return BenchComparison::Comparison::equal();
}

/// Our file of the ten patches against the reference's: the composite as
/// libtiff reads it equals the document's (as file rows), and each layer
/// as our reader gives it back equals the reference's directory as libtiff
/// reads it.
BenchComparison::Comparison samePatchFiles(const std::string& ours, const std::string& reference) {
    const std::vector<DecodedTiffImage> a = decodeWithLibtiff(ours);
    const std::vector<DecodedTiffImage> b = decodeWithLibtiff(reference);
    ktLayeredDocument back;
    ktString::CString error;
    if (a.empty() || b.size() != size_t(kLayers) ||
        !ktLayeredTiff::readLayers(u8(ours), back, nullptr, error))
        return BenchComparison::Comparison::different("a file does not read back");
    const std::vector<uint8_t> composite =
        ktFilePixels::toFileRows(document().composite, ktFilePixels::Alpha::Associated);
    if (a[0].width != uint32_t(kWidth) || a[0].height != uint32_t(kHeight) ||
        a[0].rows != composite)
        return BenchComparison::Comparison::different("the composite");
    if (back.layers.size() != b.size())
        return BenchComparison::Comparison::different("the layer count");
    for (size_t i = 0; i < b.size(); ++i) {
        const ktDocumentImage& image = back.layers[i].image;
        if (uint32_t(image.width) != b[i].width || uint32_t(image.height) != b[i].height ||
            ktFilePixels::toFileRows(image, ktFilePixels::Alpha::Associated) != b[i].rows)
            return BenchComparison::Comparison::different("layer " + std::to_string(i));
    }
    return BenchComparison::Comparison::equal();
}

void BM_LayeredTiffSave(benchmark::State& state) {
    const ktLayeredDocument& d = document();
    patchImages();
    const std::string ours = scratch("layered.tif"), plain = scratch("patches.tif");
    compare(
        state,
        [&] {
            ktString::CString error;
            if (!ktLayeredTiff::write(d, u8(ours), nullptr, error))
                state.SkipWithError(error.asChar());
        },
        [&] { writeImagesWithLibtiff(plain, patchImages()); },
        [&] { return samePatchFiles(ours, plain); });
    // The sizes: ours and the reference's (the patches alone).
    state.counters["ours_kb"] = double(fileBytes(ours)) / 1024;
    state.counters["reference_kb"] = double(fileBytes(plain)) / 1024;
    std::remove(ours.c_str());
    std::remove(plain.c_str());
}

/// The mostly flat document: white canvas-sized layer with a painted patch,
/// a canvas-sized layer with two corner patches over transparency, three
/// empty layers, and its composite.
const ktLayeredDocument& flatDocument() {
    static const ktLayeredDocument d = [] {
        ktLayeredDocument out;
        out.width = kWidth;
        out.height = kHeight;
        ktString::CString error;
        const auto paint = [](ktDocumentImage& image, int32_t x0, int32_t y0, int32_t w, int32_t h,
                              int32_t seed) {
            for (int32_t y = y0; y < y0 + h; ++y)
                for (int32_t x = x0; x < x0 + w; ++x) {
                    uint8_t* p = image.row(y) + size_t(x) * 4;
                    const uint8_t a = uint8_t(128 + ((x + y + seed) & 127));
                    p[0] = uint8_t((x * 3 + seed * 20) % (a + 1));
                    p[1] = uint8_t((y * 2) % (a + 1));
                    p[2] = uint8_t(((x ^ y) + seed) % (a + 1));
                    p[3] = a;
                }
        };
        ktDocumentLayer paper;
        paper.name = "White";
        paper.image.allocate(kWidth, kHeight, 4, error);
        std::memset(paper.image.pixels.data(), 255, paper.image.pixels.size());
        paint(paper.image, 1700, 1300, kPatchWidth, kPatchHeight, 1);
        out.layers.push_back(std::move(paper));
        ktDocumentLayer corners;
        corners.name = "Corners";
        corners.image.allocate(kWidth, kHeight, 4, error);
        paint(corners.image, 0, 0, 200, 200, 2);
        paint(corners.image, kWidth - 200, kHeight - 200, 200, 200, 3);
        out.layers.push_back(std::move(corners));
        for (int32_t i = 0; i < 3; ++i) {
            ktDocumentLayer empty;
            empty.name = ("Empty " + std::to_string(i)).c_str();
            out.layers.push_back(std::move(empty));
        }
        out.currentLayer = 1;
        out.composite = out.flatten();
        return out;
    }();
    return d;
}

/// The file rows of every image the layered TIFF holds for `d` (the
/// composite, then each layer; one transparent pixel for an empty layer).
const std::vector<ktDocumentImage>& flatImages() {
    static const std::vector<ktDocumentImage> images = [] {
        const ktLayeredDocument& d = flatDocument();
        std::vector<ktDocumentImage> out{d.composite};
        for (const ktDocumentLayer& layer : d.layers) {
            ktDocumentImage image = layer.image;
            if (image.isEmpty()) {
                image.width = image.height = 1;
                image.pixels.assign(4, 0);
            }
            out.push_back(std::move(image));
        }
        for (ktDocumentImage& image : out)
            image.pixels = ktFilePixels::toFileRows(image, ktFilePixels::Alpha::Associated);
        return out;
    }();
    return images;
}

void BM_LayeredTiffSaveMostlyFlat(benchmark::State& state) {
    const ktLayeredDocument& d = flatDocument();
    flatImages();
    const std::string ours = scratch("flat.tif"), plain = scratch("flat-plain.tif");
    compare(
        state,
        [&] {
            ktString::CString error;
            if (!ktLayeredTiff::write(d, u8(ours), nullptr, error))
                state.SkipWithError(error.asChar());
        },
        [&] { writeImagesWithLibtiff(plain, flatImages()); },
        [&] { return sameTiffImages(ours, plain); });
    std::remove(ours.c_str());
    std::remove(plain.c_str());
}

/// The bytes PSD compresses for the mostly flat document: each layer's
/// alpha, red, green and blue planes (straight colour) as row differences,
/// and the composite's red, green, blue and alpha planes.
struct FlatPsdPlanes {
    std::vector<std::vector<uint8_t>> predicted;
    std::vector<std::vector<uint8_t>> composite;
    int32_t compositeWidth = 0;
};

const FlatPsdPlanes& flatPsdPlanes() {
    static const FlatPsdPlanes planes = [] {
        FlatPsdPlanes out;
        const ktLayeredDocument& d = flatDocument();
        const auto planesOf = [](const ktDocumentImage& image, std::initializer_list<int> order) {
            const std::vector<uint8_t> rows =
                ktFilePixels::toFileRows(image, ktFilePixels::Alpha::Straight);
            std::vector<std::vector<uint8_t>> result;
            for (int c : order) {
                std::vector<uint8_t> plane(rows.size() / 4);
                for (size_t i = 0; i < plane.size(); ++i)
                    plane[i] = rows[i * 4 + size_t(c)];
                result.push_back(std::move(plane));
            }
            return result;
        };
        for (const ktDocumentLayer& layer : d.layers) {
            if (layer.image.isEmpty())
                continue;
            for (std::vector<uint8_t>& plane : planesOf(layer.image, {3, 0, 1, 2})) {
                const int32_t w = layer.image.width;
                for (size_t r = 0; r < plane.size() / size_t(w); ++r)
                    for (int32_t i = w - 1; i > 0; --i)
                        plane[r * w + i] = uint8_t(plane[r * w + i] - plane[r * w + i - 1]);
                out.predicted.push_back(std::move(plane));
            }
        }
        out.composite = planesOf(d.composite, {0, 1, 2, 3});
        out.compositeWidth = d.composite.width;
        return out;
    }();
    return planes;
}

/// The reference's blocks: each predicted layer plane deflated by zlib,
/// then the composite's planes packed row by row.
std::vector<std::vector<uint8_t>> compressFlatPsdPlanes() {
    const FlatPsdPlanes& planes = flatPsdPlanes();
    std::vector<std::vector<uint8_t>> out;
    for (const std::vector<uint8_t>& plane : planes.predicted) {
        uLongf size = compressBound(uLong(plane.size()));
        std::vector<uint8_t> packed(size);
        compress2(packed.data(), &size, plane.data(), uLong(plane.size()), 6);
        packed.resize(size);
        out.push_back(std::move(packed));
    }
    std::vector<uint8_t> rows;
    const size_t w = size_t(planes.compositeWidth);
    for (const std::vector<uint8_t>& plane : planes.composite)
        for (size_t at = 0; at < plane.size(); at += w)
            ktPackBits::encodeRow(plane.data() + at, w, rows);
    out.push_back(std::move(rows));
    return out;
}

/// Both sides' PSD output checked before timing: our file read back gives
/// the layers and composite that the same document written with raw
/// (uncompressed) channels gives, and each of the reference's deflated
/// planes inflates to the plane it was given.
BenchComparison::Comparison samePsdOutputs(const ktLayeredDocument& d, const std::string& ours,
                                           const std::vector<std::vector<uint8_t>>& packed,
                                           const std::vector<std::vector<uint8_t>>& planes) {
    ktLayeredDocument back, raw;
    std::vector<uint8_t> rawBytes;
    ktString::CString error;
    if (!ktPsd::read(u8(ours), back, nullptr, error) ||
        !ktPsd::writeToMemory(d, rawBytes, error, ktPsd::ChannelCompression::Raw) ||
        !ktPsd::readFromMemory(rawBytes.data(), rawBytes.size(), raw, error))
        return BenchComparison::Comparison::different("a file does not read back");
    const auto same = [](const ktDocumentImage& a, const ktDocumentImage& b) {
        return a.width == b.width && a.height == b.height && a.x == b.x && a.y == b.y &&
               a.pixels == b.pixels;
    };
    if (back.layers.size() != raw.layers.size())
        return BenchComparison::Comparison::different("the layer count");
    for (size_t i = 0; i < back.layers.size(); ++i)
        if (!same(back.layers[i].image, raw.layers[i].image))
            return BenchComparison::Comparison::different("layer " + std::to_string(i));
    if (!same(back.composite, raw.composite))
        return BenchComparison::Comparison::different("the composite");
    for (size_t k = 0; k < planes.size() && k < packed.size(); ++k) {
        std::vector<uint8_t> plane(planes[k].size() + 1);
        uLongf size = uLongf(plane.size());
        if (uncompress(plane.data(), &size, packed[k].data(), uLong(packed[k].size())) != Z_OK ||
            size != planes[k].size() ||
            !std::equal(planes[k].begin(), planes[k].end(), plane.begin()))
            return BenchComparison::Comparison::different("reference plane " + std::to_string(k));
    }
    return BenchComparison::Comparison::equal();
}

void BM_PsdSaveMostlyFlat(benchmark::State& state) {
    const ktLayeredDocument& d = flatDocument();
    flatPsdPlanes();
    const std::string ours = scratch("flat.psd"), reference = scratch("flat-planes");
    compare(
        state,
        [&] {
            ktString::CString error;
            if (!ktPsd::write(d, u8(ours), nullptr, error))
                state.SkipWithError(error.asChar());
        },
        [&] { writeDurably(reference, compressFlatPsdPlanes()); },
        [&] {
            return samePsdOutputs(d, ours, compressFlatPsdPlanes(), flatPsdPlanes().predicted);
        });
    std::remove(ours.c_str());
    std::remove(reference.c_str());
}

/// A layer stack (no view: its canvas is the document's) holding the ten
/// patches, as the program holds a document it saves.
LayerStack& patchStack() {
    static LayerStack* stack = [] {
        auto* s = new LayerStack(0, nullptr);
        s->ref();
        ktString::CString error;
        if (!ktStackDocument::replaceLayers(*s, document(), error))
            std::fprintf(stderr, "the stack cannot be made: %s\n", error.asChar());
        return s;
    }();
    return *stack;
}

/// The program's save: the document gathered from the stack (the composite
/// as rows read from the stack's picture, argument 0; as a canvas-sized
/// copy, argument 1, the way saves went before) and written.
void BM_LayeredTiffSaveFromStack(benchmark::State& state) {
    LayerStack& stack = patchStack();
    patchImages();
    const auto form = state.range(0) == 0 ? ktStackDocument::CompositeForm::Rows
                                          : ktStackDocument::CompositeForm::Pixels;
    // Argument 2: the threads the strips are encoded on (0 as the program
    // does, 1 the saving thread alone).
    ktTiffSupport::setStripThreads(int32_t(state.range(1)));
    const std::string ours = scratch("stack.tif"), plain = scratch("patches.tif");
    compare(
        state,
        [&] {
            ktString::CString error;
            ktLayeredDocument d;
            const ktStackDocument::Canvas canvas =
                ktStackDocument::canvasOf(stack, kWidth, kHeight);
            if (!ktStackDocument::fromStack(stack, canvas, nullptr, d, error, form) ||
                !ktLayeredTiff::write(d, u8(ours), nullptr, error))
                state.SkipWithError(error.asChar());
        },
        [&] { writeImagesWithLibtiff(plain, patchImages()); },
        [&] { return samePatchFiles(ours, plain); });
    ktTiffSupport::setStripThreads(0);
    // The sizes: ours (composite and layers) and the reference's.
    state.counters["ours_kb"] = double(fileBytes(ours)) / 1024;
    state.counters["reference_kb"] = double(fileBytes(plain)) / 1024;
    std::remove(ours.c_str());
    std::remove(plain.c_str());
}

/// The program's open as far as the layers: the file read for its layers
/// and the layers put into a stack (the picture the open hands back is made
/// from the stack afterwards, one canvas-sized image by its interface).
/// Argument 0: the layers' strips written straight into the pages the stack
/// takes, as the program opens; 1: each layer read into an image of its own
/// first and copied into the stack's pages, as opens went before.
/// The layers a stack holds, as a save gathers them (shrink-wrapped to
/// their pixels, at their offsets), without the canvas-sized composite.
bool stackLayers(LayerStack& stack, ktLayeredDocument& out) {
    ktString::CString error;
    return ktStackDocument::fromStack(stack, ktStackDocument::canvasOf(stack, kWidth, kHeight),
                                      nullptr, out, error, ktStackDocument::CompositeForm::Rows);
}

/// Where a gathered layer's pixels lie on the canvas: the layer's offset
/// plus its image's place.
int32_t canvasX(const ktDocumentLayer& layer) {
    return int32_t(layer.offsetX) + layer.image.x;
}
int32_t canvasY(const ktDocumentLayer& layer) {
    return int32_t(layer.offsetY) + layer.image.y;
}

/// The patches the stack was opened with against the reference's reading
/// of its file: each layer of the stack, as file rows, equals the image
/// libtiff decoded from the reference's directory, at the patch's place.
BenchComparison::Comparison sameStackPatches(LayerStack& stack, const std::string& reference) {
    ktLayeredDocument opened;
    const std::vector<DecodedTiffImage> decoded = decodeWithLibtiff(reference);
    if (!stackLayers(stack, opened) || decoded.size() != size_t(kLayers))
        return BenchComparison::Comparison::different("a side does not read back");
    if (opened.layers.size() != decoded.size())
        return BenchComparison::Comparison::different("the layer count");
    for (size_t i = 0; i < decoded.size(); ++i) {
        const ktDocumentImage& image = opened.layers[i].image;
        const ktDocumentImage& placed = document().layers[i].image;
        if (canvasX(opened.layers[i]) != placed.x || canvasY(opened.layers[i]) != placed.y ||
            uint32_t(image.width) != decoded[i].width ||
            uint32_t(image.height) != decoded[i].height ||
            ktFilePixels::toFileRows(image, ktFilePixels::Alpha::Associated) != decoded[i].rows)
            return BenchComparison::Comparison::different("layer " + std::to_string(i));
    }
    return BenchComparison::Comparison::equal();
}

void BM_LayeredTiffOpenIntoStack(benchmark::State& state) {
    const std::string ours = scratch("layered.tif"), plain = scratch("patches.tif");
    ktString::CString error;
    ktLayeredTiff::write(document(), u8(ours), nullptr, error);
    writeImagesWithLibtiff(plain, patchImages());
    LayerStack* stack = new LayerStack(0, nullptr);
    stack->ref();
    const auto read =
        state.range(0) == 0 ? &ktLayeredTiff::readLayerPages : &ktLayeredTiff::readLayers;
    compare(
        state,
        [&] {
            ktLayeredDocument back;
            if (!read(u8(ours), back, nullptr, error) ||
                !ktStackDocument::replaceLayers(*stack, back, error))
                state.SkipWithError(error.asChar());
        },
        [&] { readImagesWithLibtiff(plain); },
        // What both sides opened: the stack's layers and libtiff's images.
        [&] { return sameStackPatches(*stack, plain); });
    stack->unref();
    std::remove(ours.c_str());
    std::remove(plain.c_str());
}

void BM_LayeredTiffOpen(benchmark::State& state) {
    const std::string ours = scratch("layered.tif"), plain = scratch("patches.tif");
    ktString::CString error;
    ktLayeredTiff::write(document(), u8(ours), nullptr, error);
    writeImagesWithLibtiff(plain, patchImages());
    compare(
        state,
        [&] {
            ktLayeredDocument back;
            if (!ktLayeredTiff::readLayers(u8(ours), back, nullptr, error))
                state.SkipWithError(error.asChar());
            benchmark::DoNotOptimize(back.layers.data());
        },
        [&] { readImagesWithLibtiff(plain); },
        // What both sides read: the same layers.
        [&] { return samePatchFiles(ours, plain); });
    std::remove(ours.c_str());
    std::remove(plain.c_str());
}

/// The channel planes PSD keeps for the layers: alpha, red, green, blue,
/// each as row differences (straight colour).
const std::vector<std::vector<uint8_t>>& channelPlanes() {
    static const std::vector<std::vector<uint8_t>> planes = [] {
        std::vector<std::vector<uint8_t>> out;
        for (const ktDocumentLayer& layer : document().layers) {
            const std::vector<uint8_t> rows =
                ktFilePixels::toFileRows(layer.image, ktFilePixels::Alpha::Straight);
            const int32_t w = layer.image.width;
            for (int c : {3, 0, 1, 2}) {
                std::vector<uint8_t> plane(rows.size() / 4);
                for (size_t i = 0; i < plane.size(); ++i)
                    plane[i] = rows[i * 4 + size_t(c)];
                // Row differences, as the Zip-with-prediction channels hold them.
                for (size_t r = 0; r < plane.size() / size_t(w); ++r)
                    for (int32_t i = w - 1; i > 0; --i)
                        plane[r * w + i] = uint8_t(plane[r * w + i] - plane[r * w + i - 1]);
                out.push_back(std::move(plane));
            }
        }
        return out;
    }();
    return planes;
}

std::vector<std::vector<uint8_t>> compressPlanes() {
    std::vector<std::vector<uint8_t>> out;
    for (const std::vector<uint8_t>& plane : channelPlanes()) {
        uLongf size = compressBound(uLong(plane.size()));
        std::vector<uint8_t> packed(size);
        compress2(packed.data(), &size, plane.data(), uLong(plane.size()), 6);
        packed.resize(size);
        out.push_back(std::move(packed));
    }
    return out;
}

void BM_PsdSave(benchmark::State& state) {
    const ktLayeredDocument& d = document();
    channelPlanes();
    // The argument: the threads the layers are encoded on (0 as the
    // program does, 1 the saving thread alone).
    ktPsd::setChannelThreads(int32_t(state.range(0)));
    const std::string ours = scratch("doc.psd"), reference = scratch("planes");
    compare(
        state,
        [&] {
            ktString::CString error;
            if (!ktPsd::write(d, u8(ours), nullptr, error))
                state.SkipWithError(error.asChar());
        },
        [&] { writeDurably(reference, compressPlanes()); },
        [&] { return samePsdOutputs(d, ours, compressPlanes(), channelPlanes()); });
    ktPsd::setChannelThreads(0);
    std::remove(ours.c_str());
    std::remove(reference.c_str());
}

/// The least a PSD reader does: inflate each layer channel and undo its
/// row differences.
std::vector<std::vector<uint8_t>> inflatePlanes(const std::vector<std::vector<uint8_t>>& packed) {
    std::vector<std::vector<uint8_t>> planes;
    for (const std::vector<uint8_t>& p : packed) {
        std::vector<uint8_t>& plane = planes.emplace_back(size_t(kPatchWidth) * kPatchHeight);
        uLongf size = uLongf(plane.size());
        uncompress(plane.data(), &size, p.data(), uLong(p.size()));
        for (int32_t r = 0; r < kPatchHeight; ++r) {
            uint8_t* row = plane.data() + size_t(r) * kPatchWidth;
            for (int32_t i = 1; i < kPatchWidth; ++i)
                row[i] = uint8_t(row[i] + row[i - 1]);
        }
    }
    return planes;
}

void BM_PsdOpen(benchmark::State& state) {
    const std::string ours = scratch("doc.psd");
    ktString::CString error;
    ktPsd::write(document(), u8(ours), nullptr, error);
    const std::vector<std::vector<uint8_t>> packed = compressPlanes();
    compare(
        state,
        [&] {
            ktLayeredDocument back;
            if (!ktPsd::readLayers(u8(ours), back, nullptr, error))
                state.SkipWithError(error.asChar());
            benchmark::DoNotOptimize(back.layers.data());
        },
        [&] { benchmark::DoNotOptimize(inflatePlanes(packed)); },
        [&] { return samePsdOutputs(document(), ours, packed, channelPlanes()); });
    std::remove(ours.c_str());
}

/// Each layer of the stack, at the patch's place, split into alpha, red,
/// green and blue planes of straight colour, equals the reference's four
/// inflated planes of that layer.
BenchComparison::Comparison sameStackPlanes(LayerStack& stack,
                                            const std::vector<std::vector<uint8_t>>& planes) {
    ktLayeredDocument opened;
    if (!stackLayers(stack, opened))
        return BenchComparison::Comparison::different("the stack does not give its layers");
    if (opened.layers.size() * 4 != planes.size())
        return BenchComparison::Comparison::different("the layer count");
    for (size_t i = 0; i < opened.layers.size(); ++i) {
        const ktDocumentImage& image = opened.layers[i].image;
        const ktDocumentImage& placed = document().layers[i].image;
        if (canvasX(opened.layers[i]) != placed.x || canvasY(opened.layers[i]) != placed.y ||
            image.width != kPatchWidth || image.height != kPatchHeight)
            return BenchComparison::Comparison::different("the place of layer " +
                                                          std::to_string(i));
        const std::vector<uint8_t> rows =
            ktFilePixels::toFileRows(image, ktFilePixels::Alpha::Straight);
        const int order[] = {3, 0, 1, 2};
        for (size_t k = 0; k < 4; ++k) {
            const std::vector<uint8_t>& plane = planes[i * 4 + k];
            if (plane.size() * 4 != rows.size())
                return BenchComparison::Comparison::different("the size of layer " +
                                                              std::to_string(i));
            for (size_t p = 0; p < plane.size(); ++p)
                if (plane[p] != rows[p * 4 + size_t(order[k])])
                    return BenchComparison::Comparison::different("layer " + std::to_string(i) +
                                                                  " channel " + std::to_string(k));
        }
    }
    return BenchComparison::Comparison::equal();
}

/// The program's PSD open as far as the layers: the file read for its
/// layers and the layers put into a stack, beside the least a reader does
/// (each layer channel inflated and its row differences undone). Argument
/// 0: the layers' rows written straight into the pages the stack takes, as
/// the program opens; 1: each layer read into an image of its own first.
void BM_PsdOpenIntoStack(benchmark::State& state) {
    const std::string ours = scratch("stack.psd");
    ktString::CString error;
    ktPsd::write(document(), u8(ours), nullptr, error);
    const std::vector<std::vector<uint8_t>> packed = compressPlanes();
    LayerStack* stack = new LayerStack(0, nullptr);
    stack->ref();
    const auto read = state.range(0) == 0 ? &ktPsd::readLayerPages : &ktPsd::readLayers;
    std::vector<std::vector<uint8_t>> planes;
    compare(
        state,
        [&] {
            ktLayeredDocument back;
            if (!read(u8(ours), back, nullptr, error) ||
                !ktStackDocument::replaceLayers(*stack, back, error))
                state.SkipWithError(error.asChar());
        },
        [&] {
            planes = inflatePlanes(packed);
            benchmark::DoNotOptimize(planes.data());
        },
        // What both sides opened: the stack's layers and the planes.
        [&] { return sameStackPlanes(*stack, planes); });
    stack->unref();
    std::remove(ours.c_str());
}

/// A painter's large picture: ten layers each covering the whole 4000 x
/// 3000 canvas (516 MB of pixels with the composite), smooth colour with
/// fine detail and varying cover, run-length coded as most PSD writers
/// store it.
const ktLayeredDocument& fullDocument() {
    static const ktLayeredDocument d = [] {
        ktLayeredDocument out;
        out.width = kWidth;
        out.height = kHeight;
        ktString::CString error;
        for (int32_t i = 0; i < kLayers; ++i) {
            ktDocumentLayer layer;
            layer.name = ("Layer " + std::to_string(i)).c_str();
            ktDocumentImage& image = layer.image;
            image.allocate(kWidth, kHeight, 4, error);
            for (int32_t y = 0; y < kHeight; ++y) {
                uint8_t* row = image.row(y);
                for (int32_t x = 0; x < kWidth; ++x) {
                    uint8_t* q = row + size_t(x) * 4;
                    const uint8_t a = i == 0 ? 255 : uint8_t(((x / 64 + y / 48 + i) & 3) * 85);
                    q[0] = uint8_t((x / 16 + i * 20) % (a + 1));
                    q[1] = uint8_t((y / 12 + ((x * 7 + y) & 3)) % (a + 1));
                    q[2] = uint8_t(((x + y) / 24 + i) % (a + 1));
                    q[3] = a;
                }
            }
            out.layers.push_back(std::move(layer));
        }
        out.currentLayer = 0;
        out.composite = out.flatten();
        return out;
    }();
    return d;
}

/// Each layer channel of the large picture as its file holds it: rows of
/// PackBits runs, with the rows' byte counts.
struct PackedChannel {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> rowLengths;
};

std::vector<PackedChannel> packFullChannels() {
    std::vector<PackedChannel> channels;
    std::vector<uint8_t> plane(static_cast<size_t>(kWidth));
    for (const ktDocumentLayer& layer : fullDocument().layers)
        for (int32_t c = 0; c < 4; ++c) {
            PackedChannel& out = channels.emplace_back();
            for (int32_t y = 0; y < kHeight; ++y) {
                const uint8_t* row = layer.image.row(y);
                for (int32_t x = 0; x < kWidth; ++x)
                    plane[size_t(x)] = row[size_t(x) * 4 + size_t(c)];
                const size_t before = out.bytes.size();
                ktPackBits::encodeRow(plane.data(), plane.size(), out.bytes);
                out.rowLengths.push_back(uint32_t(out.bytes.size() - before));
            }
        }
    return channels;
}

/// The least a reader of that file does, on the same runs: each channel's
/// rows unpacked by a plain loop into the layer's interleaved pixels.
void unpackFullChannels(const std::vector<PackedChannel>& channels,
                        std::vector<std::vector<uint8_t>>& layers) {
    layers.resize(size_t(kLayers));
    for (std::vector<uint8_t>& l : layers)
        l.resize(size_t(kWidth) * kHeight * 4);
    std::vector<uint8_t> row(static_cast<size_t>(kWidth));
    for (size_t k = 0; k < channels.size(); ++k) {
        const PackedChannel& ch = channels[k];
        uint8_t* pixels = layers[k / 4].data();
        const size_t c = k % 4;
        const uint8_t* in = ch.bytes.data();
        for (int32_t y = 0; y < kHeight; ++y) {
            const uint8_t* end = in + ch.rowLengths[size_t(y)];
            size_t n = 0;
            while (in < end && n < row.size()) {
                const int8_t h = int8_t(*in++);
                if (h >= 0) {
                    const size_t count = std::min(size_t(h) + 1, row.size() - n);
                    std::memcpy(row.data() + n, in, count);
                    in += size_t(h) + 1;
                    n += count;
                } else if (h != -128) {
                    const size_t count = std::min(size_t(1 - h), row.size() - n);
                    std::memset(row.data() + n, *in++, count);
                    n += count;
                }
            }
            in = end;
            uint8_t* out = pixels + size_t(y) * kWidth * 4 + c;
            for (int32_t x = 0; x < kWidth; ++x)
                out[size_t(x) * 4] = row[size_t(x)];
        }
    }
}

/// Each layer of the stack read over the whole canvas, a band of rows at
/// a time (the stack and the reference's layers take most of the memory
/// the paint core may have), equals the reference's canvas-sized layer of
/// the same index.
BenchComparison::Comparison sameStackCanvasLayers(LayerStack& stack,
                                                  const std::vector<std::vector<uint8_t>>& layers) {
    const ktStackDocument::Canvas canvas = ktStackDocument::canvasOf(stack, kWidth, kHeight);
    if (canvas.width != kWidth || canvas.height != kHeight)
        return BenchComparison::Comparison::different("the canvas");
    constexpr int32_t kBand = 64;
    const size_t rowBytes = size_t(kWidth) * 4;
    std::vector<uint8_t> band(rowBytes * kBand);
    size_t i = 0;
    for (Layer* l = stack.bottomLayer; l; l = l->above, ++i) {
        int32_t ox = 0, oy = 0;
        ilImage* image = stack.getLayerImage(&ox, &oy, l->handle);
        if (i >= layers.size() || !image)
            return BenchComparison::Comparison::different("the layer count");
        for (int32_t top = 0; top < kHeight; top += kBand) {
            const int32_t rows = std::min(kBand, kHeight - top);
            const int32_t x = canvas.x - ox, y = canvas.y - oy + top;
            if (image->readRegion(x, y, 0, kWidth, rows, 1, band.data(), x, y, 0, kWidth, rows, 1,
                                  nullptr) != 0)
                return BenchComparison::Comparison::different("layer " + std::to_string(i) +
                                                              " cannot be read");
            if (std::memcmp(band.data(), layers[i].data() + size_t(top) * rowBytes,
                            size_t(rows) * rowBytes) != 0)
                return BenchComparison::Comparison::different("layer " + std::to_string(i));
        }
    }
    if (i != layers.size())
        return BenchComparison::Comparison::different("the layer count");
    return BenchComparison::Comparison::equal();
}

/// The program's open of the large picture: the file read for its layers
/// straight into pages and the layers put into a stack, beside the plain
/// unpacking of the same runs into interleaved layers.
void BM_PsdOpenLargePicture(benchmark::State& state) {
    const std::string ours = scratch("large.psd");
    ktString::CString error;
    if (!ktPsd::write(fullDocument(), u8(ours), nullptr, error,
                      ktPsd::ChannelCompression::RunLength)) {
        state.SkipWithError(error.asChar());
        return;
    }
    const std::vector<PackedChannel> packed = packFullChannels();
    std::vector<std::vector<uint8_t>> unpacked;
    LayerStack* stack = new LayerStack(0, nullptr);
    stack->ref();
    compare(
        state,
        [&] {
            ktLayeredDocument back;
            if (!ktPsd::readLayerPages(u8(ours), back, nullptr, error) ||
                !ktStackDocument::replaceLayers(*stack, back, error))
                state.SkipWithError(error.asChar());
        },
        [&] {
            unpackFullChannels(packed, unpacked);
            benchmark::DoNotOptimize(unpacked.data());
        },
        // What both sides opened: each layer of the stack, put on the
        // canvas, against the reference's unpacked layer.
        [&] { return sameStackCanvasLayers(*stack, unpacked); });
    stack->unref();
    std::remove(ours.c_str());
}

} // namespace

BENCHMARK(BM_LayeredTiffSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayeredTiffSaveMostlyFlat)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK(BM_PsdSaveMostlyFlat)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK(BM_LayeredTiffOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayeredTiffSaveFromStack)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0});
BENCHMARK(BM_LayeredTiffOpenIntoStack)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Arg(0)
    ->Arg(1);
BENCHMARK(BM_PsdSave)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(0)
    ->Arg(1);
BENCHMARK(BM_PsdOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PsdOpenLargePicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PsdOpenIntoStack)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Arg(0)
    ->Arg(1);

int main(int argc, char** argv) {
    return runBenchmarksOnPaintCoreMemory(argc, argv);
}
