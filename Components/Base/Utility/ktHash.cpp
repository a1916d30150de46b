#include "Components/Base/Utility/ktHash.h"

#include "Components/Base/Utility/ktCast128Tables.h"

#include <cstddef>

using ktHashTables::S1;
using ktHashTables::S2;
using ktHashTables::S3;
using ktHashTables::S4;

namespace {

enum Op : uint8_t { Add, Sub, Xor };

// The data is cut into chunks of 15 bytes (the last one shorter). Bytes are
// numbered r from the end of their chunk (r = 0 for the last byte); groups
// r = 14..12, 11..8, 7..4 and 3..0 each fold their bytes into an accumulator
// that starts at 0 and is xored into the hash after r = 12, 8, 4 and 0.
struct Step {
    const uint32_t* table;
    Op op;
    bool groupStart;
};

constexpr Step kSteps[15] = {
    // r = 0 .. 14
    {S3, Add, false}, {S2, Sub, false}, {S1, Xor, false}, {S4, Add, true},  {S2, Sub, false},
    {S1, Xor, false}, {S4, Add, false}, {S3, Add, true},  {S1, Xor, false}, {S4, Add, false},
    {S3, Sub, false}, {S2, Add, true},  {S4, Add, false}, {S3, Xor, false}, {S2, Add, true},
};

inline uint32_t combine(uint32_t a, Op op, uint32_t w) {
    switch (op) {
    case Add:
        return a + w;
    case Sub:
        return a - w;
    case Xor:
        return a ^ w;
    }
    return a;
}

} // namespace

uint32_t hashBytes(const void* data, uint32_t length) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t h = 0;
    while (length > 0) {
        const uint32_t chunk = length >= 15 ? 15 : length;
        uint32_t a = 0;
        for (uint32_t r = chunk; r-- > 0; ++p) {
            const Step& s = kSteps[r];
            if (s.groupStart || r == chunk - 1)
                a = 0;
            a = combine(a, s.op, s.table[*p]);
            if (r % 4 == 0)
                h ^= a;
        }
        length -= chunk;
    }
    return h;
}

uint32_t hashWide(const char16_t* text, uint32_t count) {
    // Units are hashed as their bytes in memory, which on this little-endian
    // machine is low byte first.
    return hashBytes(text, count * 2);
}

uint32_t hashRange(const void* first, const void* last) {
    const auto* a = static_cast<const unsigned char*>(first);
    const auto* b = static_cast<const unsigned char*>(last);
    return hashBytes(a, b > a ? static_cast<uint32_t>(b - a) : 0);
}

uint32_t hashCString(const char* text) {
    if (!text)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    uint32_t h = 0;
    while (*p) {
        uint32_t v = S1[*p++];
        if (*p) {
            v += S2[*p++];
            if (*p) {
                v -= S3[*p++];
                if (*p)
                    v ^= S4[*p++];
            }
        }
        h ^= v;
    }
    return h;
}
