// One rebuild of a colour group of the marker-colour library panel: the
// normal, rollover and pressed pictures of 36 swatches (108 pictures of
// 32 x 32), each a copy of its frame with the swatch's colour poured into
// the mask behind it - beside the same work done with memcpy for the frame
// copies and pixman's OVER_REVERSE of the solid colour through the mask
// (dest + colour x mask x (1 - dest alpha), the tint's formula) into each
// copy. Both sides allocate each picture, use the same premultiplied
// frames, mask and colours, and are checked to give the same bytes (within
// one step of rounding) before timing. Measured in a release build on a
// loaded 8-core machine (load average near 30): ratio about 1.3 (ours
// 0.21-0.23 ms, pixman 0.29 ms per rebuild).
// Counters: ours_ms, reference_ms and
// ratio = pixman's time / ours (above 1: we are faster).
#include "Application/ColorLibrary/TpNuvexImageIconGenerator.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include "bench/BesideReference.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kSwatch = 32;
constexpr int32_t kSwatches = 36;
constexpr size_t kWords = size_t(kSwatch) * kSwatch;

ilImageRef swatchPicture() {
    auto* made = new ilDKMemoryImg(ilSize(kSwatch, kSwatch, 1, 4), DataType::UChar,
                                   DimensionOrder::Interleaved);
    ilImageRef held(made);
    made->validate();
    std::memset(made->getBuffer(), 0, kWords * 4);
    return held;
}

uint32_t* wordsOf(ilImage* image) {
    return static_cast<uint32_t*>(dynamic_cast<ilDKMemoryImg*>(image)->getBuffer());
}

/// A frame two pixels wide in a grey (premultiplied, opaque) with a soft
/// inner pixel ring, clear inside.
ilImageRef framePicture(uint32_t grey) {
    ilImageRef picture = swatchPicture();
    uint32_t* px = wordsOf(picture.get());
    for (int32_t y = 0; y < kSwatch; ++y)
        for (int32_t x = 0; x < kSwatch; ++x) {
            const int32_t edge = std::min({x, y, kSwatch - 1 - x, kSwatch - 1 - y});
            if (edge < 2)
                px[y * kSwatch + x] = 0xFF000000u | grey * 0x010101u;
            else if (edge == 2)
                px[y * kSwatch + x] = 0x80000000u | (grey / 2) * 0x010101u;
        }
    return picture;
}

ilImageRef maskPicture() {
    ilImageRef picture = swatchPicture();
    uint32_t* px = wordsOf(picture.get());
    for (int32_t y = 2; y < kSwatch - 2; ++y)
        for (int32_t x = 2; x < kSwatch - 2; ++x)
            px[y * kSwatch + x] = 0xFFFFFFFFu;
    return picture;
}

struct Group {
    Group()
        : mask(maskPicture()), frame(framePicture(0xB4)), rollover(framePicture(0x5B)),
          pressed(framePicture(0x10)),
          generator(mask.get(), frame.get(), rollover.get(), pressed.get(), 1) {
        for (int32_t i = 0; i < kSwatches; ++i)
            colours.push_back(0xFF000000u | uint32_t((i * 37) & 255) << 16 |
                              uint32_t((i * 91) & 255) << 8 | uint32_t((i * 53) & 255));
    }

    void rebuildOurs() {
        ours.clear();
        for (uint32_t colour : colours) {
            ours.push_back(generator.normalImage(colour));
            ours.push_back(generator.rolloverImage(colour));
            ours.push_back(generator.pressedImage(colour));
        }
    }

    void rebuildWithPixman() {
        theirs.clear();
        pixman_image_t* maskImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSwatch, kSwatch,
                                                             wordsOf(mask.get()), kSwatch * 4);
        for (uint32_t colour : colours) {
            auto c = [&](int shift) { return uint16_t(((colour >> shift) & 0xFF) * 257); };
            const pixman_color_t solidColour{c(16), c(8), c(0), 0xFFFF};
            pixman_image_t* solid = pixman_image_create_solid_fill(&solidColour);
            for (ilImage* source : {frame.get(), rollover.get(), pressed.get()}) {
                theirs.emplace_back(kWords);
                uint32_t* out = theirs.back().data();
                std::memcpy(out, wordsOf(source), kWords * 4);
                pixman_image_t* dst =
                    pixman_image_create_bits(PIXMAN_a8r8g8b8, kSwatch, kSwatch, out, kSwatch * 4);
                pixman_image_composite32(PIXMAN_OP_OVER_REVERSE, solid, maskImage, dst, 0, 0, 0, 0,
                                         0, 0, kSwatch, kSwatch);
                pixman_image_unref(dst);
            }
            pixman_image_unref(solid);
        }
        pixman_image_unref(maskImage);
    }

    /// The two sides' pictures agree within one step of rounding.
    bool agree() {
        rebuildOurs();
        rebuildWithPixman();
        if (ours.size() != theirs.size())
            return false;
        for (size_t i = 0; i < ours.size(); ++i) {
            const uint32_t* a = wordsOf(ours[i].get());
            const uint32_t* b = theirs[i].data();
            for (size_t k = 0; k < kWords; ++k)
                for (int shift : {0, 8, 16, 24})
                    if (std::abs(int((a[k] >> shift) & 255) - int((b[k] >> shift) & 255)) > 1) {
                        std::fprintf(stderr, "picture %zu pixel %zu: %08x against %08x\n", i, k,
                                     a[k], b[k]);
                        return false;
                    }
        }
        return true;
    }

    ilImageRef mask;
    ilImageRef frame;
    ilImageRef rollover;
    ilImageRef pressed;
    TpNuvexImageIconGenerator generator;
    std::vector<uint32_t> colours;
    std::vector<ilImageRef> ours;
    std::vector<std::vector<uint32_t>> theirs;
};

void BM_RebuildColourGroup(benchmark::State& state) {
    // Freed pictures stay with the allocator: otherwise glibc hands the top
    // of the heap back after each side's clear and grows it again page by
    // page, which times the kernel rather than either side's work.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    Group group;
    if (!group.agree()) {
        state.SkipWithError("the two sides' pictures differ");
        return;
    }
    BenchComparison::runBesideReference(
        state,
        [&] {
            group.rebuildOurs();
            benchmark::DoNotOptimize(group.ours.data());
        },
        [&] {
            group.rebuildWithPixman();
            benchmark::DoNotOptimize(group.theirs.data());
        });
    // Compared before timing: within one step of rounding.
    BenchComparison::reportComparison(state, BenchComparison::Comparison::within(1));
    state.SetItemsProcessed(state.iterations() * kSwatches * 3);
}

} // namespace

BENCHMARK(BM_RebuildColourGroup)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
