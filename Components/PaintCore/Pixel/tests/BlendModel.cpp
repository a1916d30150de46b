/*
 * Gives the wanted result of a blend one pixel at a time in plain integer arithmetic, and draws
 * the random pixels that feed the tests. The word and byte models first reject unknown factor
 * codes, then try the pairs with a formula of their own, and send the rest through a general sum
 * of two weighted terms. Weights run to 256 rather than 255, so coverage 255 still leaves 1/256 of
 * the other side before truncation. Smaller whole-pixel models and the generator follow.
 */
#include "Components/PaintCore/Pixel/tests/BlendModel.h"

#include <algorithm>

namespace BlendModel {

// 32-bit target: s the source pixel word, d the target, m the coverage, D the
// dither value. nullopt: the pixel is not written.
std::optional<uint32_t> wordPixel(int src, int dst, uint32_t s, uint32_t d, uint32_t m,
                                         int D) {
    // Must come first: the general sum at the end treats a code it does not list as a zero term,
    // which would darken or clear the pixel.
    if (!knownCode(src) || !knownCode(dst))
        return std::nullopt;
    const uint32_t a = alpha(d);
    auto sat = [](uint32_t v) { return std::min(255u, v); };
    if (isPair(src, dst, 1, 7)) {
        // Coverage 0 skips the pixel even if the source has colour. The formula alone would add
        // that colour to the target.
        if (m == 0)
            return std::nullopt;
        return eachChannel(
            [&](int j) { return sat(chan(s, j) + ((chan(d, j) * (256 - m)) >> 8)); });
    }
    if (isPair(src, dst, 6, 7)) {
        if (m == 0)
            return std::nullopt;
        return eachChannel([&](int j) {
            // Each product is divided by 4 before the sum, so every term loses its remainder
            // separately. The limit 16383 becomes 255 after the shift by 6. With s = 128, d = 255,
            // m = 128 and D = 0 the sum is 12256 and the result 191.
            return std::min(16383u, chan(s, j) * m / 4 + chan(d, j) * (256 - m) / 4 + D / 4) >> 6;
        });
    }
    if (isPair(src, dst, 9, 1))
        return eachChannel(
            [&](int j) { return sat(((chan(s, j) * (256 - a)) >> 8) + chan(d, j)); });
    // A plain copy: coverage has no say, so a mask byte of 0 still copies.
    if (isPair(src, dst, 1, 0))
        return s;
    if (isPair(src, dst, 8, 0))
        return eachChannel([&](int j) { return (chan(s, j) * a) >> 8; });
    // Coverage 0 clears the pixel here rather than skipping it, and coverage 255 turns 255 into
    // 254.
    if (isPair(src, dst, 0, 6))
        return eachChannel([&](int j) { return (chan(d, j) * m) >> 8; });
    if (isPair(src, dst, 9, 0))
        return eachChannel([&](int j) { return (chan(s, j) * (256 - a)) >> 8; });
    if (isPair(src, dst, 0, 7)) {
        if (m == 0)
            return std::nullopt;
        return eachChannel([&](int j) { return (chan(d, j) * (256 - m)) >> 8; });
    }
    if (isPair(src, dst, 9, 6)) // also with m = 0: the source weighed by 1 - target alpha
        return eachChannel([&](int j) {
            return std::min(16383u, chan(s, j) * (256 - a) / 4 + chan(d, j) * m / 4) >> 6;
        });
    if (isPair(src, dst, 1, 1))
        return eachChannel([&](int j) { return sat(chan(s, j) + chan(d, j)); });
    // Serves the pairs without a formula above. Each term is truncated to 8 bits on its own before
    // the saturating sum, so merging the products first would change results.
    auto term = [&](int code, uint32_t p) -> uint32_t {
        switch (code) {
        case 1:
            return p;
        case 6:
            return (p * m) >> 8;
        case 7:
            return m != 0 ? (p * (256 - m)) >> 8 : p;
        case 8:
            return (p * a) >> 8;
        case 9:
            return (p * (256 - a)) >> 8;
        default:
            return 0;
        }
    };
    return eachChannel([&](int j) { return sat(term(src, chan(s, j)) + term(dst, chan(d, j))); });
}

// 8-bit target: s the source byte, d the target byte, m the coverage.
std::optional<uint32_t> bytePixel(int src, int dst, uint32_t s, uint32_t d, uint32_t m,
                                         int D) {
    if (!knownCode(src) || !knownCode(dst))
        return std::nullopt;
    auto sat = [](uint32_t v) { return std::min(255u, v); };
    auto narrow = [](uint32_t v) { return v >= 65536 ? 255u : v >> 8; };
    if (isPair(src, dst, 1, 7)) {
        if (m == 0)
            return std::nullopt;
        return sat(s + (((256 - m) * d) >> 8));
    }
    if (isPair(src, dst, 6, 7)) {
        if (m == 0)
            return std::nullopt;
        // The weights add up to 256, so with a dither of at most 255 the sum reaches 256 * 255 +
        // 255 = 65535, which still narrows to 255.
        return narrow((256 - m) * d + m * s + uint32_t(D));
    }
    if (isPair(src, dst, 9, 1))
        return sat((((256 - d) * s) >> 8) + d);
    if (isPair(src, dst, 1, 0))
        return s;
    if (isPair(src, dst, 8, 0))
        return (d * s) >> 8;
    if (isPair(src, dst, 0, 6))
        return (m * d) >> 8;
    if (isPair(src, dst, 9, 0))
        return ((256 - d) * s) >> 8;
    if (isPair(src, dst, 0, 7)) {
        if (m == 0)
            return std::nullopt;
        return ((256 - m) * d) >> 8;
    }
    // Without a mask m equals s and the sum is 256 * s, so the result is exactly s whatever the
    // target holds.
    if (isPair(src, dst, 9, 6))
        return narrow(m * d + (256 - d) * s);
    if (isPair(src, dst, 1, 1))
        return sat(s + d);
    auto term = [&](int code, uint32_t p) -> uint32_t {
        switch (code) {
        case 1:
            return p;
        case 6:
            return (m * p) >> 8;
        case 7:
            // Needs no special case for coverage 0: 256 * p >> 8 is p again.
            return ((256 - m) * p) >> 8;
        case 8:
            return (d * p) >> 8;
        case 9:
            return ((256 - d) * p) >> 8;
        default:
            return 0;
        }
    };
    return sat(term(src, s) + term(dst, d));
}

// Uses the source alpha as coverage and, unlike the pair (1, 7) above, does not skip alpha 0: the
// colour of such a source is still added.
uint32_t overModel(uint32_t t, uint32_t s) {
    return eachChannel([&](int j) {
        return std::min(255u, chan(s, j) + ((chan(t, j) * (256 - (s >> 24))) >> 8));
    });
}
uint32_t multiplyModel(uint32_t t, uint32_t s) {
    return eachChannel([&](int j) {
        const uint32_t tj = chan(t, j), sj = chan(s, j);
        // Two opaque pixels of 255 give 65025 + 255 + 255 = 65535, so 255. Channels larger than
        // their alpha can pass that, hence the limit.
        return std::min(255u, (tj * sj + sj * (256 - (t >> 24)) + tj * (256 - (s >> 24))) >> 8);
    });
}
uint32_t screenModel(uint32_t t, uint32_t s) {
    return eachChannel([&](int j) {
        const uint32_t tj = chan(t, j), sj = chan(s, j);
        // The limit is needed even for full channels: 255 + 255 - 254 = 256.
        return std::min(255u, tj + sj - ((sj * tj) >> 8));
    });
}
uint32_t maskedMixModel(uint32_t t, uint32_t s, uint32_t m, uint32_t bias) {
    // Only the low byte of the bias counts. With m = 0 it cannot reach the next step, so the
    // target comes back unchanged.
    return eachChannel(
        [&](int j) { return (chan(t, j) * (256 - m) + chan(s, j) * m + (bias & 0xff)) >> 8; });
}

// Half of the draws are edge values: clear, all ones, opaque black, or colour without alpha. A
// quarter are premultiplied pixels and a quarter are arbitrary words.
uint32_t Random::word() {
    switch (pick(8)) {
    case 0:
        return 0;
    case 1:
        return 0xffffffffu;
    case 2:
        return 0xff000000u;
    case 3:
        return engine_() & 0x00ffffffu; // alpha 0 with colour
    case 4:
    case 5: {
        const uint32_t a = pick(256);
        uint32_t p = a << 24;
        // Draws each colour from 0 to the alpha inclusive. The + 1 also keeps the range valid for
        // alpha 0.
        for (int j = 0; j < 3; ++j)
            p |= pick(a + 1) << (8 * j);
        return p;
    }
    default:
        return engine_();
    }
}

// Half of the draws are 0, 255 or 128, where rounding and skipped pixels matter.
uint8_t Random::byte() {
    switch (pick(6)) {
    case 0:
        return 0;
    case 1:
        return 255;
    case 2:
        return 128;
    default:
        return static_cast<uint8_t>(engine_());
    }
}

// Returns 0 to n - 1. n must be at least 1, since n - 1 would wrap around for 0.
uint32_t Random::pick(uint32_t n) {
    return std::uniform_int_distribution<uint32_t>(0, n - 1)(engine_);
}

// Elements are drawn in order from one engine, so changing a buffer size changes the data of every
// later buffer.
std::vector<uint32_t> Random::words(std::size_t n) {
    std::vector<uint32_t> v(n);
    for (auto& w : v)
        w = word();
    return v;
}

std::vector<uint8_t> Random::bytes(std::size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = byte();
    return v;
}

} // namespace BlendModel
