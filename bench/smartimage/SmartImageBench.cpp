// The smart image on a 4096 x 4096 4-channel image (64 MB):
// - a copy made like it and written once, beside the kernel's copy-on-write
//   of the same 64 MB (a private mapping of a memory file holding the
//   pixels, one pixel written, the mapping dropped): both share the pages
//   and copy only the one written (our page is 64 KB, the kernel's 4 KB);
// - a copy made like it and written once in every page (every page
//   copied), a full pixel copy into a fresh image at an unaligned offset,
//   a whole-image write and a whole-image read, each beside memcpy of the
//   64 MB between two warm buffers: every byte moves on both sides.
// The source pattern is built before any timing; each case runs after a
// warm-up of both sides and compares what a reader of the result sees on
// both sides (the copy's pixels, the image's, the read-out buffer) before
// timing. Counters (bench/BesideReference.h): ours_ms, reference_ms and
// ratio = the reference's time / ours (above 1: we are faster).

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "bench/BesideReference.h"

namespace {

constexpr int32_t kSide = 4096;
constexpr size_t kBytes = size_t(kSide) * kSide * 4;

std::vector<uint32_t>& pixels() {
    static std::vector<uint32_t> p = [] {
        std::vector<uint32_t> v(size_t(kSide) * kSide);
        uint32_t s = 12345;
        for (uint32_t& x : v) {
            s = s * 214013u + 2531011u;
            x = s | 0xff000000u;
        }
        return v;
    }();
    return p;
}

ilSmartImage* newImage() {
    auto* image = new ilSmartImage(zeroPixelRGBA);
    image->ref();
    return image;
}

ilSmartImage* sourceImage() {
    static ilSmartImage* source = [] {
        ilSmartImage* s = newImage();
        s->writeRegion(0, 0, 0, kSide, kSide, 1, pixels().data(), 0, 0, 0, kSide, kSide, 1,
                       nullptr);
        return s;
    }();
    return source;
}

std::vector<uint32_t>& copied() {
    static std::vector<uint32_t> out(size_t(kSide) * kSide, 1u);
    return out;
}

/// memcpy of the same 64 MB between warm buffers: the reference of the
/// cases that move every byte.
void copyAll() {
    std::vector<uint32_t>& out = copied();
    std::memcpy(out.data(), pixels().data(), kBytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
}

/// The pixels of `image` in the kSide square at (x, y) (the buffer placed
/// there too).
std::vector<uint32_t> pixelsOf(ilSmartImage* image, int32_t x = 0, int32_t y = 0) {
    std::vector<uint32_t> out(size_t(kSide) * kSide);
    image->readRegion(x, y, 0, kSide, kSide, 1, out.data(), x, y, 0, kSide, kSide, 1, nullptr);
    return out;
}

BenchComparison::Comparison sameAs(const std::vector<uint32_t>& ours,
                                   const std::vector<uint32_t>& reference) {
    return BenchComparison::compareBytes(ours.data(), reference.data(), kBytes, 0);
}

void besideMemcpy(benchmark::State& state, const std::function<void()>& ours,
                  const std::function<BenchComparison::Comparison()>& compare) {
    sourceImage();
    BenchComparison::runBesideReference(state, ours, copyAll, {compare, nullptr, false});
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

/// The pixels in a memory file, mapped privately: the kernel's copy-on-write.
int pixelFile() {
    static int fd = [] {
        const int f = ::memfd_create("bench-smartimage", 0);
        if (f < 0 || ::ftruncate(f, off_t(kBytes)) != 0 ||
            ::pwrite(f, pixels().data(), kBytes, 0) != ssize_t(kBytes))
            std::abort();
        return f;
    }();
    return fd;
}

constexpr int32_t kWrittenX = 1000, kWrittenY = 1000;
constexpr uint32_t kWritten = 0x12345678;

/// A private mapping of the pixels with one pixel written; the caller
/// unmaps it.
uint32_t* kernelCopyWrittenOnce() {
    void* at = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, pixelFile(), 0);
    if (at == MAP_FAILED)
        std::abort();
    auto* p = static_cast<uint32_t*>(at);
    p[size_t(kWrittenY) * kSide + kWrittenX] = kWritten;
    benchmark::ClobberMemory();
    return p;
}

ilSmartImage* copyWrittenOnce(ilSmartImage* source) {
    auto* copy = new ilSmartImage(source);
    copy->ref();
    uint32_t v = kWritten;
    copy->writeRegion(kWrittenX, kWrittenY, 0, 1, 1, 1, &v, kWrittenX, kWrittenY, 0, 1, 1, 1,
                      nullptr);
    return copy;
}

void LikeWrittenOnce(benchmark::State& state) {
    ilSmartImage* source = sourceImage();
    BenchComparison::runBesideReference(
        state, [&] { copyWrittenOnce(source)->unref(); },
        [] { ::munmap(kernelCopyWrittenOnce(), kBytes); },
        {[&] {
             ilSmartImage* copy = copyWrittenOnce(source);
             const std::vector<uint32_t> ours = pixelsOf(copy);
             copy->unref();
             uint32_t* mapped = kernelCopyWrittenOnce();
             const BenchComparison::Comparison found =
                 BenchComparison::compareBytes(ours.data(), mapped, kBytes, 0);
             ::munmap(mapped, kBytes);
             return found;
         },
         nullptr, false});
}

ilSmartImage* copyWrittenInEveryPage(ilSmartImage* source) {
    auto* copy = new ilSmartImage(source);
    copy->ref();
    uint32_t v = kWritten;
    for (int32_t y = 5; y < kSide; y += 128)
        for (int32_t x = 5; x < kSide; x += 128)
            copy->writeRegion(x, y, 0, 1, 1, 1, &v, x, y, 0, 1, 1, 1, nullptr);
    return copy;
}

void LikeWrittenInEveryPage(benchmark::State& state) {
    ilSmartImage* source = sourceImage();
    besideMemcpy(
        state, [&] { copyWrittenInEveryPage(source)->unref(); },
        [&] {
            // The reference's copy with the same pixels written.
            std::vector<uint32_t> reference = pixels();
            for (int32_t y = 5; y < kSide; y += 128)
                for (int32_t x = 5; x < kSide; x += 128)
                    reference[size_t(y) * kSide + size_t(x)] = kWritten;
            ilSmartImage* copy = copyWrittenInEveryPage(source);
            const std::vector<uint32_t> ours = pixelsOf(copy);
            copy->unref();
            return sameAs(ours, reference);
        });
}

void PixelCopyUnaligned(benchmark::State& state) {
    ilSmartImage* source = sourceImage();
    besideMemcpy(
        state,
        [&] {
            ilSmartImage* fresh = newImage();
            fresh->copyRegion(3, 5, 0, kSide, kSide, 1, source, 0, 0, 0, nullptr, true);
            fresh->unref();
        },
        [&] {
            ilSmartImage* fresh = newImage();
            fresh->copyRegion(3, 5, 0, kSide, kSide, 1, source, 0, 0, 0, nullptr, true);
            const std::vector<uint32_t> ours = pixelsOf(fresh, 3, 5);
            fresh->unref();
            return sameAs(ours, pixels());
        });
}

void WholeWrite(benchmark::State& state) {
    ilSmartImage* image = newImage();
    besideMemcpy(
        state,
        [&] {
            image->writeRegion(0, 0, 0, kSide, kSide, 1, pixels().data(), 0, 0, 0, kSide, kSide, 1,
                               nullptr);
        },
        [&] { return sameAs(pixelsOf(image), copied()); });
    image->unref();
}

void WholeRead(benchmark::State& state) {
    ilSmartImage* source = sourceImage();
    std::vector<uint32_t> out(size_t(kSide) * kSide);
    besideMemcpy(
        state,
        [&] {
            source->readRegion(0, 0, 0, kSide, kSide, 1, out.data(), 0, 0, 0, kSide, kSide, 1,
                               nullptr);
            benchmark::DoNotOptimize(out.data());
        },
        [&] { return sameAs(out, copied()); });
}

// A fixed count of runs: with ours timed alone, a case far quicker than the
// reference beside it would otherwise run for minutes.
#define SMART_IMAGE_CASE(name)                                                                     \
    BENCHMARK(name)->UseManualTime()->Iterations(20)->Repetitions(3)->Unit(benchmark::kMillisecond)
SMART_IMAGE_CASE(LikeWrittenOnce);
SMART_IMAGE_CASE(LikeWrittenInEveryPage);
SMART_IMAGE_CASE(PixelCopyUnaligned);
SMART_IMAGE_CASE(WholeWrite);
SMART_IMAGE_CASE(WholeRead);

} // namespace

BENCHMARK_MAIN();
