// The per-pixel loops under the X11 tests' screen reads and picture
// comparisons. This file is compiled optimised while the rest of the test
// code is not. The address checker still turns every access here into a
// call of its own, as everywhere in the test build; what is saved is the
// call per pixel into the vector's at() or operator[] and into the picture's
// accessors, which unoptimised code does not inline, and whole-screen reads
// and comparisons were a large part of the sessions' processor time. What
// the loops compute is the same either way, and every access is still
// checked.
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include <algorithm>

namespace programX11 {

namespace {

// Sums count(x, y) over the pixels of [left, right) x [top, bottom)
// clipped to a width x height picture.
template <class Count>
int sumWithinPixelLoops(int width, int height, int left, int top, int right, int bottom,
                        Count count) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    int sum = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            sum += count(size_t(x), size_t(y));
    return sum;
}

} // namespace

void readOpaqueRgb(const uint32_t* from, size_t count, std::vector<uint32_t>* to) {
    // One block copy, then the alpha byte masked off in place.
    to->assign(from, from + count);
    uint32_t* pixels = to->data();
    for (size_t i = 0; i < count; ++i)
        pixels[i] &= 0xFFFFFFu;
}

int changedWithin(const WindowPixels& a, const WindowPixels& b, int left, int top, int right,
                  int bottom) {
    const uint32_t* pixelsA = a.pixels.data();
    const uint32_t* pixelsB = b.pixels.data();
    const size_t widthA = size_t(a.width), widthB = size_t(b.width);
    return sumWithinPixelLoops(a.width, a.height, left, top, right, bottom,
                               [&](size_t x, size_t y) {
                                   return int(pixelsA[y * widthA + x] != pixelsB[y * widthB + x]);
                               });
}

int countWithin(const WindowPixels& s, int left, int top, int right, int bottom,
                bool (*test)(uint32_t)) {
    const uint32_t* pixels = s.pixels.data();
    const size_t width = size_t(s.width);
    return sumWithinPixelLoops(
        s.width, s.height, left, top, right, bottom,
        [&](size_t x, size_t y) { return int(test(pixels[y * width + x])); });
}

} // namespace programX11
