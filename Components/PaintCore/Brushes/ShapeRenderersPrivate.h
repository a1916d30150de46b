#pragma once

#include <ctime>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Stores/ilOXRImage.h"

/// Helpers the shape renderers and their parameters share.
namespace shaperender {

/// The performance traces report processor time as this many cycles a
/// second.
constexpr double kCyclesPerSecond = 1.7e9;
/// Debug level of the performance traces.
constexpr int kTracePerformance = 8302;

inline double seconds(std::clock_t ticks) {
    return double(ticks) / CLOCKS_PER_SEC;
}

/// The box of the image's valid data: a paged image's data bounds, else its
/// whole extent.
inline ImageBox dataBoxOf(ilImage* image) {
    image->validate();
    ImageBox box(0, 0, 0, image->sizeX, image->sizeY, image->sizeZ);
    if (ilOXRImage* paged = asOXRImage(image))
        paged->getBounds(&box);
    return box;
}

} // namespace shaperender
