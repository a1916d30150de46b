#include "Components/Base/Utility/ktColor.h"

namespace {

float snap(float c) {
    if (c < 0.0001f)
        return 0.0f;
    if (c > 0.9999f)
        return 1.0f;
    return c;
}

// trunc(c x 255 + 0.5) in single precision. In range this is the plain
// conversion; beyond it (and for NaN) the byte saturates, both because the
// conversion of an out-of-range float is undefined and because a byte of
// 256 or more would run into the next channel of the packed word.
uint32_t toByte(float c) {
    const float v = c * 255.0f + 0.5f;
    if (!(v >= 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint32_t>(v);
}

} // namespace

ktColor& ktColor::setBytes(int r, int g, int b, int a) {
    red = static_cast<float>(r) / 255.0f;
    green = static_cast<float>(g) / 255.0f;
    blue = static_cast<float>(b) / 255.0f;
    alpha = static_cast<float>(a) / 255.0f;
    clamp();
    return *this;
}

void ktColor::clamp() {
    red = snap(red);
    green = snap(green);
    blue = snap(blue);
    alpha = snap(alpha);
}

uint32_t ktColor::toRGBA32() const {
    return toByte(red) | (toByte(green) << 8) | (toByte(blue) << 16) | (toByte(alpha) << 24);
}
