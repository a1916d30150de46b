// The per-pixel loops under the X11 tests' screen reads and picture
// comparisons. This file is compiled optimised while the rest of the test
// code is not: unoptimised, every pixel read and written went through a
// call of its own into the address checker, and whole-screen reads and
// comparisons were a large part of the sessions' processor time. What the
// loops compute is the same either way, and every access is still checked.
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include <algorithm>

namespace programX11 {

void copyOpaqueRgb(const uint32_t* from, size_t count, uint32_t* to) {
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i] & 0xFFFFFFu;
}

int changedWithin(const WindowPixels& a, const WindowPixels& b, int left, int top, int right,
                  int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, a.width);
    bottom = std::min(bottom, a.height);
    int changed = 0;
    for (int y = top; y < bottom; ++y) {
        const uint32_t* rowA = a.pixels.data() + size_t(y) * size_t(a.width);
        const uint32_t* rowB = b.pixels.data() + size_t(y) * size_t(b.width);
        for (int x = left; x < right; ++x)
            changed += rowA[x] != rowB[x];
    }
    return changed;
}

} // namespace programX11
