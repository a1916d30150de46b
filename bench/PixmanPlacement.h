#pragma once

// The pixman transform that draws a source placed as the paint core places
// it (zoom about the origin, then a turn by degrees) into a target whose
// first pixel is (left, top) of the placed image: target positions map
// back to source positions through the inverse.

#include <pixman.h>

#include <cmath>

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

} // namespace BenchComparison
