#include "Components/PaintCore/Pixel/PixelArithmetic.h"

#include <cmath>

namespace Pixel {

thread_local PixelDitherState pixelDither;

void resetPixelDitherState() {
    pixelDither = PixelDitherState{};
}

void startStrokeDither() {
    resetPixelDitherState();
    pixelDither.ditherCounter = 1;
}

// The build keeps floating-point contraction off, so each float operation
// below rounds on its own, as the rates are defined. The power is taken in
// double and rounded to single precision once.
int paintMode23Rate(float p) {
    const float u = p * 0.64f + 0.01f;
    const float v =
        static_cast<float>(std::pow(static_cast<double>(u), static_cast<double>(0.03f)));
    const float w = 1.0f - v;
    return static_cast<int>(w * 4096.0f);
}

int paintMode4Rate(float p) {
    float w = 1.0f - p;
    if (w <= 0.05f)
        w = 0.05f;
    return static_cast<int>(w * 4096.0f);
}

} // namespace Pixel
