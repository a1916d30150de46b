#pragma once

// Comparisons of two pictures of the same size, for the benchmarks whose
// two sides draw the same thing by different means (anti-aliased lines,
// soft dabs, resampled images), so that a byte-for-byte test would say
// nothing: what is printed is the share of the pixels that differ by more
// than a stated step, and a share above the stated most stops the case
// (bench/BesideReference.h: Comparison::different).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BesideReference.h"

namespace BenchComparison {

/// Pixels of 4 bytes, each byte compared: the share (percent of all the
/// pixels) with a byte more than `step` apart. Equal when no byte differs.
inline Comparison samePicture(const uint32_t* ours, const uint32_t* theirs, size_t pixels, int step,
                              double mostPercent) {
    if (pixels == 0)
        return Comparison::different("no pixels");
    size_t differing = 0;
    bool any = false;
    for (size_t i = 0; i < pixels; ++i) {
        if (ours[i] == theirs[i])
            continue;
        any = true;
        differing += maxByteDifference(&ours[i], &theirs[i], 4) > step;
    }
    if (!any)
        return Comparison::equal();
    const double percent = 100.0 * double(differing) / double(pixels);
    if (percent > mostPercent)
        return Comparison::different(std::to_string(percent) +
                                     "% of the pixels differ by more than " + std::to_string(step));
    return Comparison::within(percent, Comparison::Percent);
}

/// The cover of two pictures: one byte a pixel each (an alpha or a mask),
/// read `oursStride` and `theirsStride` bytes apart. Of the pixels either
/// side covers (a byte above 0), the share (percent) where the two differ
/// by more than `step`; neither covering anything is a difference, as is a
/// share above mostPercent.
inline Comparison sameCover(const uint8_t* ours, size_t oursStride, const uint8_t* theirs,
                            size_t theirsStride, size_t pixels, int step, double mostPercent) {
    size_t covered = 0, differing = 0;
    bool any = false;
    for (size_t i = 0; i < pixels; ++i) {
        const int a = ours[i * oursStride], b = theirs[i * theirsStride];
        if (a == 0 && b == 0)
            continue;
        ++covered;
        any = any || a != b;
        differing += std::abs(a - b) > step;
    }
    if (covered == 0)
        return Comparison::different("neither side drew anything");
    if (!any)
        return Comparison::equal();
    const double percent = 100.0 * double(differing) / double(covered);
    if (percent > mostPercent)
        return Comparison::different(std::to_string(percent) +
                                     "% of the covered pixels differ by more than " +
                                     std::to_string(step));
    return Comparison::within(percent, Comparison::Percent);
}

/// The alpha bytes (the fourth of each pixel) of two 32-bit pictures.
inline Comparison sameAlphaCover(const uint32_t* ours, const uint32_t* theirs, size_t pixels,
                                 int step, double mostPercent) {
    return sameCover(reinterpret_cast<const uint8_t*>(ours) + 3, 4,
                     reinterpret_cast<const uint8_t*>(theirs) + 3, 4, pixels, step, mostPercent);
}

/// Where two renderers put thin anti-aliased lines: of the pixels either
/// side inks strongly (alpha at least `strong`), the share (percent) with no
/// pixel of the other side inked at all (alpha at least `weak`) within one
/// pixel. Two renderers that place a line half a pixel apart, or spread its
/// edge over the pixels otherwise, still agree; a line missing, doubled or
/// elsewhere shows. Alpha is the fourth byte of each 32-bit pixel.
inline Comparison sameLines(const uint32_t* ours, const uint32_t* theirs, int width, int height,
                            double mostPercent, uint32_t strong = 128, uint32_t weak = 24) {
    auto alpha = [width](const uint32_t* p, int x, int y) {
        return p[size_t(y) * size_t(width) + size_t(x)] >> 24;
    };
    auto inkedNear = [&](const uint32_t* p, int x, int y) {
        for (int j = std::max(y - 1, 0); j <= std::min(y + 1, height - 1); ++j)
            for (int i = std::max(x - 1, 0); i <= std::min(x + 1, width - 1); ++i)
                if (alpha(p, i, j) >= weak)
                    return true;
        return false;
    };
    size_t inked = 0, alone = 0;
    bool any = false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t a = alpha(ours, x, y), b = alpha(theirs, x, y);
            any = any || ours[size_t(y) * size_t(width) + size_t(x)] !=
                             theirs[size_t(y) * size_t(width) + size_t(x)];
            if (a >= strong) {
                ++inked;
                alone += !inkedNear(theirs, x, y);
            }
            if (b >= strong) {
                ++inked;
                alone += !inkedNear(ours, x, y);
            }
        }
    if (inked == 0)
        return Comparison::different("neither side drew anything");
    if (!any)
        return Comparison::equal();
    const double percent = 100.0 * double(alone) / double(inked);
    if (percent > mostPercent)
        return Comparison::different(std::to_string(percent) +
                                     "% of the inked pixels have no ink of the other side beside "
                                     "them");
    return Comparison::within(percent, Comparison::Percent);
}

} // namespace BenchComparison
