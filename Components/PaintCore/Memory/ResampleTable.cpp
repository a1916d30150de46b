/*
 * Builds and reads a lookup from output coordinates to source coordinates along one image axis.
 * The scale is set first, since build derives both the output range and the entries from it, and a
 * changed scale discards the old entries. ensure then builds when needed, and at reads with the
 * coordinate clamped to the range.
 */
#include "Components/PaintCore/Memory/ResampleTable.h"

#include "Components/Base/Utility/ktMemory.h"

#include <cmath>
#include <cstdint>

ResampleTable::~ResampleTable() {
    reset();
}

void ResampleTable::reset() {
    if (data)
        ktFree(data);
    data = nullptr;
    dstStart = dstEnd = 0;
    srcFrom = srcTo = 0;
}

void ResampleTable::setScale(float s) {
    if (s != scale) {
        reset();
        scale = s;
    }
}

namespace {

// Halves away from zero, the product first held as a float.
int32_t roundAway(float v) {
    const double r = std::round(double(v));
    if (!(r > -2147483648.0))
        return INT32_MIN;
    return r >= 2147483647.0 ? INT32_MAX : int32_t(r);
}

} // namespace

bool ResampleTable::build(uint32_t from, uint32_t to, int32_t low, int32_t size) {
    reset();
    if (to <= from)
        return true;
    srcFrom = from;
    const float start = scale * float(from);
    const float end = scale * float(to);
    dstStart = roundAway(start);
    dstEnd = roundAway(end);
    // Both ends are included, and the 64-bit difference cannot overflow.
    const int64_t n = int64_t(dstEnd) - dstStart + 1;
    if (n <= 0 || n > (int64_t(1) << 28)) {
        dstStart = dstEnd = 0;
        srcFrom = 0;
        // A reversed range counts as an empty success, while more than 2^28 entries is a failure.
        return n <= 0;
    }
    data = static_cast<int32_t*>(ktMalloc(size_t(n) * sizeof(int32_t)));
    if (!data) {
        dstStart = dstEnd = 0;
        srcFrom = 0;
        return false;
    }
    // Stopping at size - 2 leaves a right-hand neighbour for blending.
    int32_t hi = size - 2;
    if ((scale > 1.0f && minFilter == 0) || (scale < 1.0f && magFilter == 0))
        hi = size - 1;
    const double step = 1.0 / double(scale);
    double u = double(dstStart) / double(scale);
    for (int64_t i = 0; i < n; ++i, u += step) {
        // At scale 0.5, output 3 maps to 6 - 0.5 = 5.5, stored as 1408.
        double c = u - 0.5;
        if (c < double(low))
            c = double(low);
        if (c > double(hi))
            c = double(hi);
        data[i] = int32_t(c * 256.0 + 0.5);
    }
    return true;
}

bool ResampleTable::ensure(uint32_t from, uint32_t to, int32_t low, int32_t size) {
    if (from < srcFrom || srcTo < to || !data)
        return build(from, to, low, size);
    return true;
}

int32_t ResampleTable::at(int32_t d) const {
    if (!data)
        return 0;
    if (d < dstStart)
        d = dstStart;
    if (d > dstEnd)
        d = dstEnd;
    return data[d - dstStart];
}
