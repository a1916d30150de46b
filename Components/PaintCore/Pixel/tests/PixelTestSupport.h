#pragma once

// Helpers shared by the pixel tests: the variants to run, a pin that is
// undone at scope exit, and seeded pixel generators.

#include "Components/PaintCore/Pixel/PixelDispatch.h"
#include "Components/PaintCore/Pixel/PixelKernelTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace PixelTest {

inline const std::vector<Pixel::Isa>& allIsas() {
    static const std::vector<Pixel::Isa> isas = {Pixel::Isa::Scalar, Pixel::Isa::Sse2,
                                                 Pixel::Isa::Sse41, Pixel::Isa::Avx2};
    return isas;
}

/// Pins a variant for the scope; the start-up choice comes back afterwards.
class PinnedIsa {
public:
    explicit PinnedIsa(Pixel::Isa isa) : ok_(Pixel::pinIsa(isa)) {}
    ~PinnedIsa() { Pixel::unpinIsa(); }
    PinnedIsa(const PinnedIsa&) = delete;
    PinnedIsa& operator=(const PinnedIsa&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

/// Runs fn once with each variant the processor has pinned, traced by name.
template <class Fn> void forEachIsa(Fn&& fn) {
    for (Pixel::Isa isa : allIsas()) {
        if (!Pixel::cpuSupportsIsa(isa)) {
            continue;
        }
        PinnedIsa pin(isa);
        SCOPED_TRACE(Pixel::isaName(isa));
        fn();
    }
}

/// Runs fn once with each variant of the blend kernels' table the processor
/// has, pinned by name through pinPixelKernels and traced by name; the
/// start-up choice comes back afterwards. With stopAtFailure, the variants
/// after the first one that failed are not run.
template <class Fn> void forEachKernelVariant(Fn&& fn, bool stopAtFailure = false) {
    for (int i = 0; i < Pixel::pixelKernelVariantCount(); ++i) {
        const char* name = Pixel::pixelKernelVariantName(i);
        if (!Pixel::pixelKernelVariantSupported(name)) {
            continue;
        }
        ASSERT_TRUE(Pixel::pinPixelKernels(name));
        SCOPED_TRACE(name);
        fn();
        if (stopAtFailure && testing::Test::HasFailure()) {
            break;
        }
    }
    Pixel::unpinPixelKernels();
}

/// Span widths that break vector loops, and the start offsets (in pixels)
/// that make the spans unaligned.
inline const std::vector<int>& spanWidths() {
    static const std::vector<int> widths = {0, 1, 3, 4, 5, 15, 16, 17, 129};
    return widths;
}
constexpr int kMaxOffset = 7;

/// Packed pixels drawn from the cases that matter: zero, opaque, well-formed
/// premultiplied, alpha 0 with colour, colour above alpha, and extremes.
inline uint32_t randomPixel(std::mt19937& rng) {
    std::uniform_int_distribution<uint32_t> any(0, 0xffffffffu);
    std::uniform_int_distribution<int> kind(0, 9);
    const uint32_t r = any(rng);
    switch (kind(rng)) {
    case 0:
        return 0;
    case 1:
        return r | 0xff000000u; // opaque, any colour
    case 2:
        return r & 0x00ffffffu; // alpha 0 with colour
    case 3:
        return r; // anything, colour may exceed alpha
    case 4: {
        const uint32_t g = r & 0xff;
        return 0xff000000u | g * 0x010101u; // opaque grey
    }
    case 5:
        return r & 0xff000000u; // no colour
    default: {
        const uint32_t a = r >> 24;
        uint32_t p = a << 24;
        for (int j = 0; j < 3; ++j) {
            p |= ((((r >> (8 * j)) & 0xff) * a) / 255) << (8 * j);
        }
        return p; // well-formed premultiplied
    }
    }
}

inline std::vector<uint32_t> randomPixels(std::mt19937& rng, size_t n) {
    std::vector<uint32_t> v(n);
    for (auto& p : v) {
        p = randomPixel(rng);
    }
    return v;
}

inline std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

} // namespace PixelTest
