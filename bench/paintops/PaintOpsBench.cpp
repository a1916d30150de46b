// Throughput of the paint operation chain against pixman doing the same job
// on the same buffers in the same run. Counters:
//   items_per_second  our pixels per second (from the timed loop)
//   pixman_Mpix_s     pixman's pixels per second on the same work
//   ratio_vs_pixman   pixman's time / our time (above 1: we are faster)
//   memcpy_Mpix_s     memcpy of the target's bytes: the bandwidth ceiling
//   ratio_vs_memcpy   memcpy's time / our time
// Before timing, one run of each side from the same pixels is compared:
// pixman rounds by 255 and we by 256 (and dither), so each byte may land a
// few steps apart; the largest difference is printed (max_difference), and
// beyond kTolerance the case stops.

#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include "bench/BesideReference.h"
#include "bench/PixmanComparison.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

void fillPremultiplied(uint32_t* p, std::size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < n; ++i) {
        const uint32_t a = rng() & 0xff;
        uint32_t v = a << 24;
        for (int j = 0; j < 3; ++j)
            v |= (a ? rng() % (a + 1) : 0) << (8 * j);
        p[i] = v;
    }
}

// A round brush stamp: full coverage in the middle, falling to 0 at the rim.
void fillStampMask(uint8_t* m, int side, int stride) {
    const double c = (side - 1) / 2.0, r = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < stride; ++x) {
            const double d = std::hypot(x - c, y - c) / r;
            m[std::size_t(y) * stride + x] = (x >= side || d >= 1) ? 0 : uint8_t(255 * (1 - d * d));
        }
}

std::unique_ptr<ilDKMemoryImg> memoryImage(int w, int h, int channels) {
    auto image = std::make_unique<ilDKMemoryImg>(ilSize(w, h, 1, channels), DataType::UChar,
                                                 DimensionOrder::Interleaved);
    image->validate();
    return image;
}

uint32_t* words(ilDKMemoryImg* image) {
    return static_cast<uint32_t*>(image->getBuffer());
}

pixman_image_t* wrap(pixman_format_code_t format, int width, int height, void* bits,
                     int strideBytes) {
    return pixman_image_create_bits(format, width, height, static_cast<uint32_t*>(bits),
                                    strideBytes);
}

constexpr int kSide = 4096;
constexpr int kTolerance = 4;

/// One run of each side from the same pixels, compared: ours read back
/// from its target, pixman's from its buffer. False (the case stops) when
/// a byte differs by more than kTolerance.
bool comparedOnce(benchmark::State& state, const std::function<void()>& ours,
                  const std::function<void()>& theirs, ilImage* target, int32_t x, int32_t y,
                  int32_t width, int32_t height, const uint32_t* theirBits, int32_t theirStride) {
    ours();
    theirs();
    std::vector<uint32_t> mine(size_t(width) * size_t(height)), their(mine.size());
    if (target->readRegion(x, y, 0, width, height, 1, mine.data(), x, y, 0, width, height, 1,
                           nullptr) != 0) {
        state.SkipWithError("our target cannot be read");
        return false;
    }
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(their.data() + size_t(r) * size_t(width),
                    theirBits + size_t(y + r) * size_t(theirStride) + size_t(x), size_t(width) * 4);
    const BenchComparison::Comparison found =
        BenchComparison::compareBytes(mine.data(), their.data(), mine.size() * 4, kTolerance);
    if (found.kind == BenchComparison::Comparison::Different) {
        state.SkipWithError(("outputs differ: " + found.detail).c_str());
        return false;
    }
    BenchComparison::reportComparison(state, found);
    return true;
}

enum class Kind { Memory, Smart };

// A 4096 x 4096 four-channel image of the kind holding the pixels: a memory
// image over its own buffer, or a copy-on-write smart image of 128 x 128
// pages written from them.
ilImageRef premultipliedImage(Kind kind, uint32_t seed) {
    const std::size_t n = std::size_t(kSide) * kSide;
    auto* memory =
        new ilDKMemoryImg(ilSize(kSide, kSide, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    memory->validate();
    fillPremultiplied(words(memory), n, seed);
    if (kind == Kind::Memory)
        return ilImageRef(memory);
    ilImageRef holder(memory);
    auto* smart = new ilSmartImage(PixelValue(DataType::UChar, 4, nullptr));
    smart->writeRegion(0, 0, 0, kSide, kSide, 1, words(memory), 0, 0, 0, kSide, kSide, 1, nullptr);
    return ilImageRef(smart);
}

// (ONE, ONE_MINUS_SRC_ALPHA) rect_copy of a whole 4096 x 4096 premultiplied
// image onto another through a PaintOps front: the page walk and the
// dispatcher's over span, beside pixman's OVER on two plain buffers.
void rectCopyOver(benchmark::State& state, Kind sourceKind, Kind targetKind) {
    ilImageRef target = premultipliedImage(targetKind, 1);
    ilImageRef source = premultipliedImage(sourceKind, 2);
    const std::size_t n = std::size_t(kSide) * kSide;
    PaintOps ops(target.get(), 1);
    ops.setBlendFunc(1, 7);
    auto ours = [&] { ops.rect_copy(0, 0, kSide, kSide, source.get(), 0, 0, nullptr, 1.0f, 1.0f); };
    std::vector<uint32_t> dstBits(n), srcBits(n);
    fillPremultiplied(dstBits.data(), n, 1);
    fillPremultiplied(srcBits.data(), n, 2);
    pixman_image_t* dst = wrap(PIXMAN_a8b8g8r8, kSide, kSide, dstBits.data(), kSide * 4);
    pixman_image_t* src = wrap(PIXMAN_a8b8g8r8, kSide, kSide, srcBits.data(), kSide * 4);
    auto theirs = [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
    };
    if (!comparedOnce(state, ours, theirs, target.get(), 0, 0, kSide, kSide, dstBits.data(),
                      kSide)) {
        pixman_image_unref(src);
        pixman_image_unref(dst);
        return;
    }
    for (auto _ : state) {
        ours();
        benchmark::ClobberMemory();
    }
    // The memcpy ceiling copies as many bytes as the target holds.
    BenchComparison::reportBesidePixman(state, int64_t(n), ours, theirs, dstBits.data(), n * 4);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// A masked (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) colour stamp of side x side
// pixels, as the separate stamp renderer paints it: rect_copy of a one-colour
// source through the stamp's coverage mask into a canvas.
void maskedStamp(benchmark::State& state) {
    const int side = int(state.range(0));
    const int canvas = 1024;
    std::unique_ptr<ilDKMemoryImg> target = memoryImage(canvas, canvas, 4);
    fillPremultiplied(words(target.get()), std::size_t(canvas) * canvas, 3);
    std::unique_ptr<ilDKMemoryImg> colour = memoryImage(side, side, 4);
    std::fill(words(colour.get()), words(colour.get()) + std::size_t(side) * side, 0xff3060c0u);
    std::unique_ptr<ilDKMemoryImg> mask = memoryImage(side, side, 1);
    fillStampMask(static_cast<uint8_t*>(mask->getBuffer()), side, side);
    stampSourceIsConstant = 1;
    PaintOps ops(target.get(), 1);
    ops.setBlendFunc(6, 7);
    ops.setCoverageMask(mask.get());
    auto ours = [&] { ops.rect_copy(13, 17, side, side, colour.get(), 0, 0, nullptr, 1.0f, 1.0f); };

    std::vector<uint32_t> dstBits(std::size_t(canvas) * canvas);
    fillPremultiplied(dstBits.data(), dstBits.size(), 3);
    const int maskStride = (side + 3) & ~3;
    std::vector<uint8_t> maskBits(std::size_t(maskStride) * side);
    fillStampMask(maskBits.data(), side, maskStride);
    pixman_image_t* dst = wrap(PIXMAN_a8b8g8r8, canvas, canvas, dstBits.data(), canvas * 4);
    pixman_image_t* msk = wrap(PIXMAN_a8, side, side, maskBits.data(), maskStride);
    const pixman_color_t pc = {0xc0c0, 0x6060, 0x3030, 0xffff};
    pixman_image_t* src = pixman_image_create_solid_fill(&pc);
    auto theirs = [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, src, msk, dst, 0, 0, 0, 0, 13, 17, side, side);
    };
    if (!comparedOnce(state, ours, theirs, target.get(), 0, 0, canvas, canvas, dstBits.data(),
                      canvas)) {
        pixman_image_unref(src);
        pixman_image_unref(msk);
        pixman_image_unref(dst);
        return;
    }
    for (auto _ : state) {
        ours();
        benchmark::ClobberMemory();
    }
    BenchComparison::reportBesidePixman(state, int64_t(side) * side, ours, theirs,
                                        words(target.get()) + 17 * canvas + 13,
                                        std::size_t(side) * side * 4);
    pixman_image_unref(src);
    pixman_image_unref(msk);
    pixman_image_unref(dst);
}

} // namespace

BENCHMARK_CAPTURE(rectCopyOver, memory_onto_memory, Kind::Memory, Kind::Memory)
    ->Name("RectCopyOver/memory_onto_memory/4096")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rectCopyOver, smart_onto_smart, Kind::Smart, Kind::Smart)
    ->Name("RectCopyOver/smart_onto_smart/4096")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rectCopyOver, smart_onto_memory, Kind::Smart, Kind::Memory)
    ->Name("RectCopyOver/smart_onto_memory/4096")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(maskedStamp)->Name("MaskedColorStamp")->Arg(16)->Arg(64)->Arg(256);

BENCHMARK_MAIN();
