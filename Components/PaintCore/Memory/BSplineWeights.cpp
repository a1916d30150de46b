#include "Components/PaintCore/Memory/BSplineWeights.h"

namespace {

uint32_t gBSplineWeights[256];
bool gBSplineBuilt = false;

// The cubic B-spline, single precision, with 1/6 as a float constant:
// inner for |x| < 1, outer for 1 <= |x| < 2.
float inner(float x) {
    return ((3.0f * x - 6.0f) * x * x + 4.0f) * 0.16666667f;
}

float outer(float x) {
    return (((6.0f - x) * x - 12.0f) * x + 8.0f) * 0.16666667f;
}

uint32_t weightByte(float v) {
    return uint32_t(int32_t(v * 256.0f + 0.5f)) & 0xFF;
}

} // namespace

void buildBSplineWeights() {
    for (int i = 0; i < 256; ++i) {
        const float t = float(2 * i + 1) * 0.001953125f;
        uint32_t w0 = weightByte(outer(t + 1.0f));
        uint32_t w1 = weightByte(inner(t));
        uint32_t w2 = weightByte(inner(1.0f - t));
        const uint32_t w3 = weightByte(outer(2.0f - t));
        // Rounding can leave the sum a little off 256: one of the two middle
        // taps takes the rest (w1 when it is the smaller, else w2).
        const uint32_t rest = (256 - (w0 + w1 + w2 + w3)) & 0xFF;
        if (rest != 0) {
            if (w1 < w2)
                w1 = (w1 + rest) & 0xFF;
            else
                w2 = (w2 + rest) & 0xFF;
        }
        gBSplineWeights[i] = w0 | w1 << 8 | w2 << 16 | w3 << 24;
    }
    gBSplineBuilt = true;
}

void ensureBSplineWeights() {
    if (!gBSplineBuilt)
        buildBSplineWeights();
}

const uint32_t* bsplineWeights() {
    return gBSplineWeights;
}
