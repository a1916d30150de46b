#pragma once

// Helpers of the benchmarks that draw beside pixman. The pixman transform
// that draws a source placed as the paint core places
// it (zoom about the origin, then a turn by degrees) into a target whose
// first pixel is (left, top) of the placed image: target positions map
// back to source positions through the inverse.

#include <pixman.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace BenchComparison {

inline void setPixmanPlacement(pixman_image_t* source, double zoom, double degrees, int left,
                               int top) {
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    pixman_f_transform_translate(&f, nullptr, left, top);
    pixman_f_transform_rotate(&f, nullptr, std::cos(-degrees * M_PI / 180.0),
                              std::sin(-degrees * M_PI / 180.0));
    pixman_f_transform_scale(&f, nullptr, 1.0 / zoom, 1.0 / zoom);
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(source, &t);
}

/// n random premultiplied pixels (colour bytes at most alpha) from a seed:
/// the source both sides of a comparison draw.
inline std::vector<uint32_t> randomPremultipliedPixels(std::size_t n, uint32_t seed) {
    std::vector<uint32_t> px(n);
    std::mt19937 rng(seed);
    for (auto& p : px) {
        const uint32_t r = rng();
        const uint32_t a = r >> 24;
        p = a << 24;
        for (int j = 0; j < 3; ++j)
            p |= ((((r >> (8 * j)) & 0xff) * a) / 255) << (8 * j);
    }
    return px;
}

} // namespace BenchComparison
