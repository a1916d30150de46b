// The seeded page patterns of the store tests. Compiled optimised like the
// code under test (see CMakeLists.txt): the tests fill and compare many
// megabytes of pages, a byte at a time.

#include "Components/PaintCore/Stores/tests/StoresTestSupport.h"

#include <cstring>
#include <memory>

namespace storetest {

namespace {

uint32_t patternsNextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

void fillPattern(void* data, int32_t bytes, uint32_t seed, Pattern pattern) {
    auto* out = static_cast<uint8_t*>(data);
    uint32_t state = seed * 2654435761u + 1u;
    switch (pattern) {
    case Pattern::Random:
        for (int32_t i = 0; i < bytes; ++i)
            out[i] = static_cast<uint8_t>(patternsNextRandom(state) >> 24);
        break;
    case Pattern::Painted:
        // Stretches of one value broken by short soft steps, like the
        // strokes of a brush across an empty canvas.
        for (int32_t i = 0; i < bytes;) {
            const uint8_t value = static_cast<uint8_t>(patternsNextRandom(state) >> 24);
            const int32_t run = 64 + static_cast<int32_t>(patternsNextRandom(state) % 400);
            for (int32_t k = 0; k < run && i < bytes; ++k, ++i)
                out[i] = static_cast<uint8_t>(value + (k < 8 ? k : 8));
        }
        break;
    case Pattern::Uniform:
        std::memset(out, static_cast<int>(seed & 0xff), static_cast<size_t>(bytes));
        break;
    }
}

bool matchesPattern(const void* data, int32_t bytes, uint32_t seed, Pattern pattern) {
    std::unique_ptr<uint8_t[]> expected(new uint8_t[static_cast<size_t>(bytes)]);
    fillPattern(expected.get(), bytes, seed, pattern);
    return std::memcmp(expected.get(), data, static_cast<size_t>(bytes)) == 0;
}

} // namespace storetest
