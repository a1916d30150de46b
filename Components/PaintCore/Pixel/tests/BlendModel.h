#pragma once

// A per-channel model of the blend kernels, written straight from the case
// tables with plain integer arithmetic (no packed helpers), the per-channel
// rules of the span routines, and seeded random pixel data. The kernel and
// span tests compare every routine and every instruction-set variant with
// it. The models and the generator are defined in BlendModel.cpp, which is
// compiled optimised like the code under test: run unoptimised for every
// pixel of the case tables, they took most of the tests' time.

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
std::optional<uint32_t> wordPixel(int src, int dst, uint32_t s, uint32_t d, uint32_t m, int D);

// 8-bit target: s the source byte, d the target byte, m the coverage.
std::optional<uint32_t> bytePixel(int src, int dst, uint32_t s, uint32_t d, uint32_t m, int D);

// The per-channel rules of the span routines (BlendSpans.h): t the target
// pixel, s the source, m the mask byte of the masked mix.
uint32_t overModel(uint32_t t, uint32_t s);
uint32_t multiplyModel(uint32_t t, uint32_t s);
uint32_t screenModel(uint32_t t, uint32_t s);
uint32_t maskedMixModel(uint32_t t, uint32_t s, uint32_t m, uint32_t bias);

// Seeded data with the values that matter over-represented: 0, opaque white,
// opaque black, transparent colour, well-formed premultiplied pixels and
// anything at all.
class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}

    uint32_t word();
    uint8_t byte();
    uint32_t pick(uint32_t n);
    std::vector<uint32_t> words(std::size_t n);
    std::vector<uint8_t> bytes(std::size_t n);

private:
    // std::mt19937's parameters over 32-bit words: the same sequence, in a
    // type of its own, so that the draws run the optimised code of
    // BlendModel.cpp rather than an unoptimised copy of std::mt19937's that
    // a test source made and the linker kept.
    using Engine = std::mersenne_twister_engine<uint32_t, 32, 624, 397, 31, 0x9908b0dfu, 11,
                                                0xffffffffu, 7, 0x9d2c5680u, 15, 0xefc60000u,
                                                18, 1812433253u>;
    Engine engine_;
};

// The widths that break vector loops: empty, shorter than a vector, one
// vector, one more, and a long odd row.
inline const int kWidths[] = {0, 1, 3, 4, 5, 15, 16, 17, 129};

} // namespace BlendModel
