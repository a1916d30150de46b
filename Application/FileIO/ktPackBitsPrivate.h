#pragma once

// PackBits (ByteRun1) rows, as PSD channels and IFF bodies hold them: a
// control byte n, then n + 1 literal bytes (n 0..127), or one byte repeated
// 1 - n times (n -127..-1); -128 does nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ktPackBits {

/// Appends the packed form of `count` bytes.
void encodeRow(const uint8_t* in, size_t count, std::vector<uint8_t>& out);
/// The most bytes the packed form of `count` bytes takes.
constexpr size_t encodedBound(size_t count) {
    return count + (count + 127) / 128;
}
/// Writes the packed form of `count` bytes to `out` (room for
/// encodedBound(count) bytes); the bytes written.
size_t encodeRow(const uint8_t* in, size_t count, uint8_t* out);

/// Unpacks runs from `in` (at most `size` bytes) until exactly `width`
/// bytes are out. The input bytes used; 0 when the input ends first or a
/// run reaches past the row.
size_t decodeRow(const uint8_t* in, size_t size, uint8_t* out, size_t width);

} // namespace ktPackBits
