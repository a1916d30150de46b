#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>

/// Buffer growth shared by the two string classes.
namespace ktString::detail {

/// Capacity for a buffer that must hold n characters: grows by half so that
/// repeated appends stay linear, and never passes the class's maximum. A
/// request above the maximum throws std::length_error rather than letting
/// the 32-bit length wrap.
inline uint32_t grownCapacity(uint32_t current, uint32_t n, uint32_t maxLength) {
    if (n > maxLength)
        throw std::length_error("ktString: text longer than the maximum length");
    uint64_t want = std::max<uint64_t>(n, uint64_t(current) + current / 2);
    want = std::max<uint64_t>(want, 15);
    return static_cast<uint32_t>(std::min<uint64_t>(want, maxLength));
}

/// a + b, or std::length_error when the sum passes the maximum.
inline uint32_t checkedSum(uint32_t a, uint32_t b, uint32_t maxLength) {
    uint64_t sum = uint64_t(a) + b;
    if (sum > maxLength)
        throw std::length_error("ktString: text longer than the maximum length");
    return static_cast<uint32_t>(sum);
}

} // namespace ktString::detail
