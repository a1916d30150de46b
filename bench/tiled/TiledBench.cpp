// Speed of the tiled store's region operations on a 4096 x 4096 image of
// 4-byte pixels (1,024 tiles), each beside the plain memory operation that
// moves the same bytes in the same run; and of the exchange of a tiled
// image with a smart image of the same size, square by square, beside
// memcpy of its bytes.
//
// A fill of a rect is set beside a plain loop doing what the fill has to
// do: memset of the covered part of every tile the rect covers in part,
// and for every tile it covers whole its 64 KB block of pixels freed and
// one value stored in a small record of its own (a solid tile). Storing
// the values alone, as the loop once did, left out the pixels a fill
// lets go (1,024 tiles' in the whole-tile row).
//
// A warm-up of both sides, the outputs compared (the bytes ours leaves
// against the bytes the reference leaves: the copy, or the plain fill with
// its solid tiles laid out), then ours and the reference interleaved every
// iteration, three repetitions. Counters: MB/s is our throughput (of the
// rect's bytes); ours_ms, reference_ms and ratio = the reference's time /
// ours (above 1: we are faster).

#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilKTTiledImage.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "Components/PaintCore/Stores/ktTiledImageImage.h"
#include "Components/PaintCore/Stores/ktTiledImageRegionOps.h"
#include "bench/BesideReference.h"
#include "bench/PaintCoreBenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace ktTiledImage;

constexpr int32_t kSide = 4096;
constexpr size_t kBytes = size_t(kSide) * kSide * 4;
const Rect kAll{0, 0, kSide, kSide};
/// A rect that meets the tile grid nowhere: every border tile is covered in
/// part.
const Rect kUnaligned{37, 53, 4000, 4000};

/// Runs setup (untimed) before each side, ours and the reference
/// interleaved, and reports the bytes of the work.
void compare(benchmark::State& state, size_t bytes, const std::function<void()>& setup,
             const std::function<void()>& ours, const std::function<void()>& reference,
             const std::function<BenchComparison::Comparison()>& check) {
    BenchComparison::runBesideReference(state, ours, reference, {check, nullptr, false}, setup);
    const double iterations = double(state.iterations());
    if (iterations > 0)
        state.counters["MB/s"] = double(bytes) / (state.counters["ours_ms"] / 1e3) / 1e6;
    state.SetBytesProcessed(int64_t(double(bytes) * iterations));
}

constexpr int32_t kTileSide = 128;

/// A 4096 x 4096 image whose tiles are all filled, the pixels written into
/// it, and a buffer of the same size for the reference to write.
struct Filled {
    std::vector<uint8_t> source = std::vector<uint8_t>(kBytes);
    std::vector<uint8_t> target = std::vector<uint8_t>(kBytes);
    TypedImage<ktImage::Byte4> image;

    Filled() {
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t(i * 7 + (i >> 12));
        image.setSize(kSide, kSide);
        prepareTiles(image, kAll, Tile::Filled, false);
        writeTiles(image, source.data(), kAll);
    }
    /// The bytes ours left (kept by the side's first run) against the
    /// reference's copy.
    BenchComparison::Comparison sameAsCopy(const std::vector<uint8_t>& ours) const {
        return BenchComparison::compareBytes(ours.data(), target.data(), kBytes, 0);
    }
    /// The reference of the region transfers: the same bytes in one copy.
    void copyBytes() {
        std::memcpy(target.data(), source.data(), kBytes);
        benchmark::DoNotOptimize(target.data());
    }
};

void BM_WriteRegion(benchmark::State& state) {
    Filled f;
    std::vector<uint8_t> back(kBytes);
    compare(
        state, kBytes, nullptr, [&] { writeTiles(f.image, f.source.data(), kAll); },
        [&] { f.copyBytes(); },
        [&] {
            readTiles(f.image, back.data(), kAll);
            return f.sameAsCopy(back);
        });
}

void BM_ReadRegion(benchmark::State& state) {
    Filled f;
    std::vector<uint8_t> read(kBytes);
    compare(
        state, kBytes, nullptr,
        [&] {
            readTiles(f.image, read.data(), kAll);
            benchmark::DoNotOptimize(read.data());
        },
        [&] { f.copyBytes(); }, [&] { return f.sameAsCopy(read); });
}

/// The fill: a pixel of four equal bytes, so that the plain loop can set it
/// byte by byte.
constexpr uint8_t kFillByte = 0x66;
constexpr uint32_t kFillValue = 0x66666666u;

constexpr size_t kTileBytes = size_t(kTileSide) * kTileSide * 4;
constexpr size_t kTileCount = size_t(kSide / kTileSide) * (kSide / kTileSide);

/// The plain store's tiles beside the target buffer: each tile's own block
/// of pixels (64 KB), or, once a fill covered it whole, a small record of
/// its one value in place of the block. A tiled store's fill does the same
/// for a tile it covers whole: it lets the tile's pixels go and keeps a
/// solid tile. Refilled, untimed, before each round.
struct PlainTiles {
    std::vector<void*> blocks = std::vector<void*>(kTileCount, nullptr);
    std::vector<uint32_t*> solids = std::vector<uint32_t*>(kTileCount, nullptr);
    PlainTiles() { refill(); }
    ~PlainTiles() {
        for (size_t i = 0; i < kTileCount; ++i) {
            std::free(blocks[i]);
            delete solids[i];
        }
    }
    PlainTiles(const PlainTiles&) = delete;
    PlainTiles& operator=(const PlainTiles&) = delete;
    /// Every tile holds pixels again, as the tiled image's tiles are made
    /// filled again.
    void refill() {
        for (size_t i = 0; i < kTileCount; ++i) {
            delete solids[i];
            solids[i] = nullptr;
            if (!blocks[i])
                blocks[i] = std::malloc(kTileBytes);
        }
    }
    /// The solid value of a tile, 0 while it holds pixels.
    uint32_t solid(size_t i) const { return solids[i] ? *solids[i] : 0u; }
};

/// The plain loop a fill of rect amounts to: the covered part of each tile
/// covered in part set byte by byte into target (a 4096 x 4096 buffer); for
/// each tile covered whole, its block of pixels freed and its value stored
/// in a record of its own.
void plainFill(uint8_t* target, PlainTiles& tiles, const Rect& rect) {
    const size_t stride = size_t(kSide) * 4;
    const int32_t right = rect.x + rect.width, bottom = rect.y + rect.height;
    // The whole tiles inside the rect, in tile units.
    const int32_t tx0 = (rect.x + kTileSide - 1) / kTileSide, tx1 = right / kTileSide;
    const int32_t ty0 = (rect.y + kTileSide - 1) / kTileSide, ty1 = bottom / kTileSide;
    const int32_t wholeLeft = tx0 * kTileSide, wholeRight = std::max(tx1 * kTileSide, wholeLeft);
    for (int32_t y = rect.y; y < bottom; ++y) {
        uint8_t* row = target + size_t(y) * stride;
        const int32_t ty = y / kTileSide;
        if (ty < ty0 || ty >= ty1 || wholeLeft >= wholeRight) {
            std::memset(row + size_t(rect.x) * 4, kFillByte, size_t(rect.width) * 4);
            continue;
        }
        if (rect.x < wholeLeft)
            std::memset(row + size_t(rect.x) * 4, kFillByte, size_t(wholeLeft - rect.x) * 4);
        if (wholeRight < right)
            std::memset(row + size_t(wholeRight) * 4, kFillByte, size_t(right - wholeRight) * 4);
    }
    for (int32_t ty = ty0; ty < ty1; ++ty)
        for (int32_t tx = tx0; tx < tx1; ++tx) {
            const size_t i = size_t(ty) * (kSide / kTileSide) + size_t(tx);
            std::free(tiles.blocks[i]);
            tiles.blocks[i] = nullptr;
            if (!tiles.solids[i])
                tiles.solids[i] = new uint32_t(kFillValue);
            else
                *tiles.solids[i] = kFillValue;
        }
    benchmark::DoNotOptimize(target);
    benchmark::DoNotOptimize(tiles.solids.data());
    benchmark::ClobberMemory();
}

/// Filling a rect of filled tiles: prepared for a fill (tiles wholly inside
/// become solid), then filled. The tiles are made filled again, untimed,
/// before each round.
void fill(benchmark::State& state, const Rect& rect) {
    Filled f;
    const uint32_t value = kFillValue;
    const size_t bytes = size_t(rect.width) * rect.height * 4;
    PlainTiles tiles;
    // The rect as the first fill left it, and as the plain loop's bytes and
    // solid tiles give it.
    std::vector<uint8_t> filled, plain(bytes);
    compare(
        state, bytes,
        [&] {
            prepareTiles(f.image, kAll, Tile::Filled, true);
            tiles.refill();
        },
        [&] {
            prepareTiles(f.image, rect, Tile::Solid, true);
            fillTiles(f.image, &value, rect);
            if (filled.empty()) {
                filled.resize(bytes);
                readTiles(f.image, filled.data(), rect);
            }
        },
        [&] { plainFill(f.target.data(), tiles, rect); },
        [&] {
            const int32_t perRow = kSide / kTileSide;
            for (int32_t y = 0; y < rect.height; ++y)
                for (int32_t x = 0; x < rect.width; ++x) {
                    const int32_t cx = rect.x + x, cy = rect.y + y;
                    const uint32_t solid = tiles.solid(size_t(cy / kTileSide) * size_t(perRow) +
                                                       size_t(cx / kTileSide));
                    uint32_t v = 0;
                    std::memcpy(&v, f.target.data() + (size_t(cy) * kSide + size_t(cx)) * 4, 4);
                    const uint32_t pixel = solid ? solid : v;
                    std::memcpy(plain.data() + (size_t(y) * size_t(rect.width) + size_t(x)) * 4,
                                &pixel, 4);
                }
            return BenchComparison::compareBytes(filled.data(), plain.data(), bytes, 0);
        });
}

void BM_FillWholeTiles(benchmark::State& state) {
    fill(state, kAll);
}

void BM_FillUnalignedRect(benchmark::State& state) {
    fill(state, kUnaligned);
}

/// A smart image holding the pixels of a Filled, every page in memory.
ilImageRef smartOf(Filled& f) {
    ilImageRef smart(new ilSmartImage(PixelValue(DataType::UChar, 4)));
    smart->writeRegion(0, 0, 0, kSide, kSide, 1, f.source.data(), 0, 0, 0, kSide, kSide, 1,
                       nullptr);
    return smart;
}

const ImageBox kWholeBox(0, 0, 0, kSide, kSide, 1);

void BM_CopyFromSmartImage(benchmark::State& state) {
    Filled f;
    ilImageRef smart = smartOf(f);
    ilImageRef tiled;
    // What the first copy gave, read back at once: each side's setup makes
    // the image afresh.
    std::vector<uint8_t> back;
    compare(
        state, kBytes,
        [&] { tiled = ilImageRef(new ilKTTiledImage(kSide, kSide, 1, 4, PixelValue())); },
        [&] {
            static_cast<ilKTTiledImage*>(tiled.get())
                ->copyFromSmartImage(static_cast<ilSmartImage*>(smart.get()), kWholeBox);
            if (back.empty()) {
                back.resize(kBytes);
                tiled->readRegion(0, 0, 0, kSide, kSide, 1, back.data(), 0, 0, 0, kSide, kSide, 1,
                                  nullptr);
            }
        },
        [&] { f.copyBytes(); }, [&] { return f.sameAsCopy(back); });
}

void BM_CopyToSmartImage(benchmark::State& state) {
    Filled f;
    ilImageRef tiled(new ilKTTiledImage(kSide, kSide, 1, 4, f.source.data()));
    ilImageRef smart;
    // What the first copy gave, read back at once: each side's setup makes
    // the image afresh.
    std::vector<uint8_t> back;
    compare(
        state, kBytes,
        [&] { smart = ilImageRef(new ilSmartImage(PixelValue(DataType::UChar, 4))); },
        [&] {
            static_cast<ilKTTiledImage*>(tiled.get())
                ->copyToSmartImage(static_cast<ilSmartImage*>(smart.get()), kWholeBox);
            if (back.empty()) {
                back.resize(kBytes);
                smart->readRegion(0, 0, 0, kSide, kSide, 1, back.data(), 0, 0, 0, kSide, kSide, 1,
                                  nullptr);
            }
        },
        [&] { f.copyBytes(); }, [&] { return f.sameAsCopy(back); });
}

} // namespace

BENCHMARK(BM_CopyFromSmartImage)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyToSmartImage)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRegion)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRegion)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMillisecond);
// Each round's untimed refill of 64 MB takes milliseconds beside a fill of
// tens of microseconds: a fixed count of rounds keeps the row to seconds.
BENCHMARK(BM_FillWholeTiles)
    ->UseManualTime()
    ->Iterations(300)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillUnalignedRect)
    ->UseManualTime()
    ->Iterations(300)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runBenchmarksOnPaintCoreMemory(argc, argv);
}
