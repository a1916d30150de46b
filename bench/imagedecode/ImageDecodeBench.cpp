// Decoding a 2048 x 2048 PNG (8-bit RGBA, painted-like: soft gradients with
// grain) and a 2048 x 2048 GIF (256 colours) through the platform's bitmap
// class, from a memory block to a locked 32-bit ARGB read of every pixel,
// beside libpng and giflib decoding the same files into a plain 32-bit
// buffer. The files are made once by the same two libraries.
//
// A warm-up of both sides (printed as the first use), the pixels both
// decoded compared, then ours and the reference interleaved every
// iteration, three repetitions (bench/BesideReference.h). Counters:
// ours_ms, reference_ms and ratio = the reference's time / ours (above 1:
// we are faster).
//
// Measured (release, shared machine at load 23-28): PNG 1.0, GIF 0.83 (0.14
// and 0.09 while a lock in the kept format copied every pixel into a fresh
// buffer).

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "bench/BesideReference.h"
#include "bench/imagedecode/ReferenceDecoders.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kSide = 2048;
constexpr size_t kPixels = size_t(kSide) * kSide;

uint32_t nextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::vector<uint8_t> paintedPng() {
    std::vector<uint8_t> bgra(kPixels * 4);
    uint32_t state = 2048;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &bgra[(size_t(y) * kSide + size_t(x)) * 4];
            const int grain = int(nextRandom(state) & 7);
            p[0] = uint8_t((x / 9 + grain) & 0xff);
            p[1] = uint8_t((y / 7 + grain) & 0xff);
            p[2] = uint8_t(((x + y) / 16) & 0xff);
            p[3] = uint8_t(x < kSide / 2 ? 255 : 128 + (y & 127));
        }
    }
    return ReferenceDecoders::encodePng(bgra, kSide, kSide);
}

std::vector<uint8_t> palettedGif() {
    std::vector<uint8_t> indices(kPixels), palette(256 * 3);
    uint32_t state = 256;
    for (uint8_t& c : palette)
        c = uint8_t(nextRandom(state));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            indices[size_t(y) * kSide + size_t(x)] =
                uint8_t((x / 8 + y / 8 + int(nextRandom(state) % 3)) & 0xff);
    return ReferenceDecoders::encodeGif(indices, kSide, kSide, palette);
}

// The file in a movable global memory block, as the clipboard and the
// file readers hand it to the decoder.
struct Block {
    explicit Block(const std::vector<uint8_t>& file)
        : handle(GlobalAlloc(GMEM_MOVEABLE, file.size())) {
        std::memcpy(GlobalLock(handle), file.data(), file.size());
        GlobalUnlock(handle);
    }
    ~Block() { GlobalFree(handle); }
    HGLOBAL handle;
};

// Ours: the bitmap from the block and a locked read of all its pixels;
// with `keep`, the locked rows are copied there (top row first).
void decodeOurs(const Block& block, uint8_t* keep = nullptr) {
    std::unique_ptr<Gdiplus::Bitmap> bitmap(gdiplusBitmapFromHGlobal(block.handle));
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
        std::abort();
    Gdiplus::Rect rect(0, 0, int(bitmap->GetWidth()), int(bitmap->GetHeight()));
    Gdiplus::BitmapData locked;
    if (bitmap->LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &locked) !=
        Gdiplus::Ok)
        std::abort();
    benchmark::DoNotOptimize(locked.Scan0);
    if (keep)
        for (int y = 0; y < rect.Height; ++y)
            std::memcpy(keep + size_t(y) * size_t(rect.Width) * 4,
                        static_cast<const uint8_t*>(locked.Scan0) +
                            std::ptrdiff_t(y) * locked.Stride,
                        size_t(rect.Width) * 4);
    bitmap->UnlockBits(&locked);
}

void decodeCase(benchmark::State& state, const std::vector<uint8_t>& file,
                bool (*reference)(const std::vector<uint8_t>&, int, int, uint8_t*)) {
    if (file.empty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    const Block block(file);
    std::vector<uint8_t> plain(kPixels * 4);
    static BenchComparison::FirstUse firstUse[2];
    BenchComparison::runBesideReference(
        state, [&] { decodeOurs(block); },
        [&] {
            if (!reference(file, kSide, kSide, plain.data()))
                std::abort();
            benchmark::DoNotOptimize(plain.data());
        },
        // The pixels ours locked beside those the reference decoded.
        BenchComparison::Honesty{[&] {
                                     std::vector<uint8_t> ours(kPixels * 4);
                                     decodeOurs(block, ours.data());
                                     return BenchComparison::compareBytes(ours.data(), plain.data(),
                                                                          ours.size(), 0);
                                 },
                                 &firstUse[reference == ReferenceDecoders::decodePng ? 0 : 1]});
}

void BM_DecodePng(benchmark::State& state) {
    static const std::vector<uint8_t> file = paintedPng();
    decodeCase(state, file, ReferenceDecoders::decodePng);
}

void BM_DecodeGif(benchmark::State& state) {
    static const std::vector<uint8_t> file = palettedGif();
    decodeCase(state, file, ReferenceDecoders::decodeGif);
}

} // namespace

BENCHMARK(BM_DecodePng)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGif)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (gdiplusStartup() != Gdiplus::Ok)
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
}
