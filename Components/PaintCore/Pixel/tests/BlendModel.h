#pragma once

// A per-channel model of the blend kernels, written straight from the case
// tables with plain integer arithmetic (no packed helpers), and seeded random
// pixel data. The kernel tests compare every kernel and every instruction-set
// variant with it.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace BlendModel {

inline uint32_t chan(uint32_t p, int j) {
    return (p >> (8 * j)) & 0xffu;
}
inline uint32_t alpha(uint32_t p) {
    return p >> 24;
}

template <class F> uint32_t eachChannel(F f) {
    uint32_t r = 0;
    for (int j = 0; j < 4; ++j)
        r |= (f(j) & 0xffu) << (8 * j);
    return r;
}

inline bool knownCode(int c) {
    return c == 0 || c == 1 || c == 6 || c == 7 || c == 8 || c == 9;
}

inline bool isPair(int src, int dst, int a, int b) {
    return src == a && dst == b;
}

inline bool isNamedPair(int src, int dst) {
    static const int named[][2] = {{1, 7}, {6, 7}, {9, 1}, {1, 0}, {8, 0},
                                   {0, 6}, {9, 0}, {0, 7}, {9, 6}, {1, 1}};
    for (const auto& n : named)
        if (n[0] == src && n[1] == dst)
            return true;
    return false;
}

// A one-value source (stride below 1) whose coverage is m: does the whole
// call change nothing?
inline bool singleSourceCallIsNoop(int src, int dst, uint32_t m) {
    if (!knownCode(src) || !knownCode(dst))
        return true;
    if (isPair(src, dst, 1, 7) || isPair(src, dst, 6, 7) || isPair(src, dst, 0, 7))
        return m == 0;
    if (isPair(src, dst, 0, 6))
        return m == 255;
    if (!isNamedPair(src, dst))
        return m == 0 && dst == 7;
    return false;
}

// 32-bit target: s the source pixel word, d the target, m the coverage, D the
// dither value. nullopt: the pixel is not written.
inline std::optional<uint32_t> wordPixel(int src, int dst, uint32_t s, uint32_t d, uint32_t m,
                                         int D) {
    if (!knownCode(src) || !knownCode(dst))
        return std::nullopt;
    const uint32_t a = alpha(d);
    auto sat = [](uint32_t v) { return std::min(255u, v); };
    if (isPair(src, dst, 1, 7)) {
        if (m == 0)
            return std::nullopt;
        return eachChannel(
            [&](int j) { return sat(chan(s, j) + ((chan(d, j) * (256 - m)) >> 8)); });
    }
    if (isPair(src, dst, 6, 7)) {
        if (m == 0)
            return std::nullopt;
        return eachChannel([&](int j) {
            return std::min(16383u, chan(s, j) * m / 4 + chan(d, j) * (256 - m) / 4 + D / 4) >> 6;
        });
    }
    if (isPair(src, dst, 9, 1))
        return eachChannel(
            [&](int j) { return sat(((chan(s, j) * (256 - a)) >> 8) + chan(d, j)); });
    if (isPair(src, dst, 1, 0))
        return s;
    if (isPair(src, dst, 8, 0))
        return eachChannel([&](int j) { return (chan(s, j) * a) >> 8; });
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
inline std::optional<uint32_t> bytePixel(int src, int dst, uint32_t s, uint32_t d, uint32_t m,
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

// Seeded data with the values that matter over-represented: 0, opaque white,
// opaque black, transparent colour, well-formed premultiplied pixels and
// anything at all.
class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}

    uint32_t word() {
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
            for (int j = 0; j < 3; ++j)
                p |= pick(a + 1) << (8 * j);
            return p;
        }
        default:
            return engine_();
        }
    }
    uint8_t byte() {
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
    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(engine_); }

    std::vector<uint32_t> words(std::size_t n) {
        std::vector<uint32_t> v(n);
        for (auto& w : v)
            w = word();
        return v;
    }
    std::vector<uint8_t> bytes(std::size_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v)
            b = byte();
        return v;
    }

private:
    std::mt19937 engine_;
};

// The widths that break vector loops: empty, shorter than a vector, one
// vector, one more, and a long odd row.
inline const int kWidths[] = {0, 1, 3, 4, 5, 15, 16, 17, 129};

} // namespace BlendModel
