#include "Application/FileIO/ktPackBitsPrivate.h"

#include <algorithm>
#include <cstring>

namespace ktPackBits {

namespace {

uint64_t packBitsWord(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

/// How many bytes from `in` repeat in[0], at most `limit` (at least 1):
/// eight bytes compared at a time.
size_t packBitsRunLength(const uint8_t* in, size_t limit) {
    const uint64_t pattern = 0x0101010101010101ull * in[0];
    size_t n = 1;
    for (; n + 8 <= limit; n += 8) {
        const uint64_t differs = packBitsWord(in + n) ^ pattern;
        if (differs)
            return n + size_t(__builtin_ctzll(differs) >> 3);
    }
    while (n < limit && in[n] == in[0])
        ++n;
    return n;
}

/// The first position from `start` below `end` where three equal bytes
/// begin (all three before `count`), else `end`.
size_t packBitsNextTriple(const uint8_t* in, size_t start, size_t end, size_t count) {
    constexpr uint64_t kLow = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    size_t i = start;
    // Eight positions at a time: a lane is zero where a byte equals the
    // next two; the lowest such lane is found exactly.
    for (; i + 8 <= end && i + 10 <= count; i += 8) {
        const uint64_t a = packBitsWord(in + i);
        const uint64_t v = (a ^ packBitsWord(in + i + 1)) | (a ^ packBitsWord(in + i + 2));
        const uint64_t zero = (v - kLow) & ~v & kHigh;
        if (zero)
            return i + size_t(__builtin_ctzll(zero) >> 3);
    }
    for (; i < end; ++i)
        if (i + 2 < count && in[i] == in[i + 1] && in[i] == in[i + 2])
            return i;
    return end;
}

} // namespace

size_t encodeRow(const uint8_t* in, size_t count, uint8_t* out) {
    uint8_t* const first = out;
    size_t i = 0;
    while (i < count) {
        const size_t run = packBitsRunLength(in + i, std::min<size_t>(count - i, 128));
        if (run >= 2) {
            *out++ = uint8_t(1 - int(run));
            *out++ = in[i];
            i += run;
            continue;
        }
        // Literals up to the next run of three equal bytes.
        const size_t start = i;
        i = packBitsNextTriple(in, i, std::min(count, start + 128), count);
        if (i == start)
            ++i;
        *out++ = uint8_t(i - start - 1);
        std::memcpy(out, in + start, i - start);
        out += i - start;
    }
    return size_t(out - first);
}

void encodeRow(const uint8_t* in, size_t count, std::vector<uint8_t>& out) {
    const size_t at = out.size();
    out.resize(at + encodedBound(count));
    out.resize(at + encodeRow(in, count, out.data() + at));
}

size_t decodeRow(const uint8_t* in, size_t size, uint8_t* out, size_t width) {
    size_t used = 0, done = 0;
    while (done < width) {
        if (used >= size)
            return 0;
        const int8_t n = int8_t(in[used++]);
        if (n >= 0) {
            const size_t literal = size_t(n) + 1;
            if (literal > width - done || literal > size - used)
                return 0;
            std::memcpy(out + done, in + used, literal);
            used += literal;
            done += literal;
        } else if (n != -128) {
            const size_t repeat = size_t(1 - n);
            if (repeat > width - done || used >= size)
                return 0;
            std::memset(out + done, in[used++], repeat);
            done += repeat;
        }
    }
    return used;
}

} // namespace ktPackBits
