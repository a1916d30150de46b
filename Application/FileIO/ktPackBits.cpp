#include "Application/FileIO/ktPackBitsPrivate.h"

#include <cstring>

namespace ktPackBits {

void encodeRow(const uint8_t* in, size_t count, std::vector<uint8_t>& out) {
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && in[i + run] == in[i])
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(1 - int(run)));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        // Literals up to the next run of three equal bytes.
        const size_t start = i;
        while (i < count && i - start < 128 &&
               !(i + 2 < count && in[i] == in[i + 1] && in[i] == in[i + 2]))
            ++i;
        if (i == start)
            ++i;
        out.push_back(uint8_t(i - start - 1));
        out.insert(out.end(), in + start, in + i);
    }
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
