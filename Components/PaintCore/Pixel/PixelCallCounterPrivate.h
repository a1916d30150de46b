#pragma once

// The count of calls a variant table has served, which tests read to prove
// that a pinned variant really ran. One counter per Tag; the anonymous
// namespace gives every variant file its own copy, compiled with its own
// flags. Private to this directory.

#include <cstdint>

namespace Pixel {
namespace {

template <class Tag> struct CallCounter {
    static inline uint64_t calls = 0;
    static void note() {
        __atomic_store_n(&calls, __atomic_load_n(&calls, __ATOMIC_RELAXED) + 1, __ATOMIC_RELAXED);
    }
    static uint64_t count() { return __atomic_load_n(&calls, __ATOMIC_RELAXED); }
};

} // namespace
} // namespace Pixel
