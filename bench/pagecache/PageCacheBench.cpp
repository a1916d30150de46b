// Paging 1000 pages of 64 KB out to the swap file and back in through the
// page cache, beside pwrite and pread of the same bytes in a file of the
// same folder; and packing plus unpacking a 64 KB page (64 times a run)
// beside memcpy of it. Pages are random bytes (stored raw), painted-like
// (runs and soft steps, packed) or one value (made constant, no file).
// A first round of both sides (the swap file and the reference file both
// grown to size; printed as the first use), after which every page read
// back is compared with the reference's bytes, then ours and the reference
// interleaved every iteration, three repetitions. Counters (bench/BesideReference.h):
// ours_ms, reference_ms and ratio = the reference's time / ours (above 1:
// we are faster).
//
// Measured (release, load 19-36 on 8 processors; taskset -c 0, three runs
// of three repetitions, medians): painted pages out and in 0.086-0.116 of
// pwrite/pread before (ours 700-965 ms against 25-107 ms). Of that time
// (perf) the packer took 27%: four byte planes split, packed and
// interleaved back a byte at a time; and every page taken back came from
// the C heap as fresh memory (page faults under memset and memmove), since
// this program, unlike ours, never started the memory manager. With the
// manager started alone: 0.115-0.144. With whole-pixel runs found four
// neighbour pairs at a time as well: 0.91-1.17 on one processor (ours
// 23-64 ms against 26-57 ms), 1.05-1.08 on all; random pages (stored raw)
// 0.51-0.77, uniform pages 2.97-3.25.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"
#include "Components/PaintCore/Stores/SmartImageCache.h"
#include "Components/PaintCore/Stores/SmartPageHandle.h"
#include "Components/PaintCore/Stores/SwapFile.h"
#include "bench/BesideReference.h"
#include "bench/PaintCoreBenchMain.h"

namespace {

constexpr int kPages = 1000;
constexpr int kPageBytes = 65536;
const char* const kPatternNames[] = {"random", "painted", "uniform"};

void fillPage(uint8_t* out, int pattern, uint32_t seed) {
    uint32_t state = seed * 2654435761u + 1u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    if (pattern == 0) {
        for (int i = 0; i < kPageBytes; ++i)
            out[i] = static_cast<uint8_t>(next() >> 24);
    } else if (pattern == 1) {
        // Premultiplied pixels of a few colours laid down in strokes.
        auto* px = reinterpret_cast<uint32_t*>(out);
        for (int i = 0; i < kPageBytes / 4;) {
            const uint32_t colour = next() | 0xff000000u;
            const int run = 40 + static_cast<int>(next() % 300);
            for (int k = 0; k < run && i < kPageBytes / 4; ++k, ++i)
                px[i] = k < 4 ? colour - k * 0x010101u : colour;
        }
    } else {
        std::memset(out, 0x7f, kPageBytes);
    }
}

void PageOutIn(benchmark::State& state) {
    // The process's first round of each pattern: the swap file and the
    // reference's file are new then.
    static BenchComparison::FirstUse firstUse[3];
    const int pattern = static_cast<int>(state.range(0));
    SmartImageCache* cache = SmartImageCache::instance();
    std::vector<SmartPageHandle> pages(kPages);
    for (int i = 0; i < kPages; ++i) {
        pages[i].initConstant(0, 4);
        (void)pages[i].realize(SmartPageHandle::RealizeWrite);
        fillPage(static_cast<uint8_t*>(pages[i].page->data), pattern, static_cast<uint32_t>(i));
    }
    char* folder = ktOS::tempDirectoryA();
    std::string path = std::string(folder ? folder : "/tmp") + "/bench-pagecache-XXXXXX";
    std::free(folder);
    const int fd = ::mkstemp(path.data());
    ::unlink(path.c_str());
    std::vector<std::vector<uint8_t>> copies(kPages, std::vector<uint8_t>(kPageBytes));
    for (int i = 0; i < kPages; ++i)
        fillPage(copies[i].data(), pattern, static_cast<uint32_t>(i));
    BenchComparison::runBesideReference(
        state,
        [&] {
            for (SmartPageHandle& h : pages)
                cache->evictPage(h.page);
            // Realized for writing: read back, and the copy on disk dropped
            // so that the next round writes again.
            for (SmartPageHandle& h : pages)
                benchmark::DoNotOptimize(h.realize(SmartPageHandle::RealizeWrite));
        },
        [&] {
            for (int i = 0; i < kPages; ++i)
                benchmark::DoNotOptimize(
                    ::pwrite(fd, copies[i].data(), kPageBytes, static_cast<off_t>(i) * kPageBytes));
            for (int i = 0; i < kPages; ++i)
                benchmark::DoNotOptimize(
                    ::pread(fd, copies[i].data(), kPageBytes, static_cast<off_t>(i) * kPageBytes));
        },
        BenchComparison::Honesty{
            [&] {
                // Every page as it came back beside the
                // reference's bytes read back.
                for (int i = 0; i < kPages; ++i)
                    if (std::memcmp(pages[i].page->data, copies[i].data(), kPageBytes) != 0)
                        return BenchComparison::Comparison::different("page " + std::to_string(i));
                return BenchComparison::Comparison::equal();
            },
            &firstUse[pattern]});
    ::close(fd);
    for (SmartPageHandle& h : pages)
        h.release(1);
    state.SetBytesProcessed(state.iterations() * kPages * kPageBytes * 2);
    state.SetLabel(kPatternNames[pattern]);
}

constexpr int kPackRuns = 64;

void PackUnpack(benchmark::State& state) {
    const int pattern = static_cast<int>(state.range(0));
    SwapFile file;
    file.configure(kPageBytes, true, true);
    std::vector<uint8_t> page(kPageBytes), out(kPageBytes), copy(kPageBytes);
    fillPage(page.data(), pattern, 7);
    BenchComparison::runBesideReference(
        state,
        [&] {
            for (int run = 0; run < kPackRuns; ++run) {
                const int32_t length = file.packPage(page.data(), kPageBytes);
                if (length < kPageBytes)
                    file.unpackPage(length, out.data());
                else
                    std::memcpy(out.data(), page.data(), kPageBytes); // stored raw
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            }
        },
        [&] {
            for (int run = 0; run < kPackRuns; ++run) {
                std::memcpy(copy.data(), page.data(), kPageBytes);
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            }
        },
        // The page packed and unpacked beside the copy of it.
        BenchComparison::Honesty{
            [&] { return BenchComparison::compareBytes(out.data(), copy.data(), kPageBytes, 0); },
            nullptr});
    state.SetBytesProcessed(state.iterations() * kPackRuns * kPageBytes);
    state.SetLabel(kPatternNames[pattern]);
}

} // namespace

BENCHMARK(PageOutIn)->DenseRange(0, 2)->UseManualTime()->Repetitions(3)->Unit(
    benchmark::kMillisecond);
BENCHMARK(PackUnpack)->DenseRange(0, 2)->UseManualTime()->Repetitions(3);

int main(int argc, char** argv) {
    return runBenchmarksOnPaintCoreMemory(argc, argv);
}
