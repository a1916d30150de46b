#pragma once

#include <cstdint>

// Rules shared by the paint manager's strokes and its hover preview dab.
namespace managerpriv {

/// A stamp is never thinner than one pixel: an aspect below 1 / radius
/// becomes 1 / radius.
inline float thickEnough(float aspect, float radius) {
    if (aspect < 1 && aspect < 1 / radius)
        return 1 / radius;
    return aspect;
}

/// Shape modes 3 and 4 paint into the current layer's stencil.
inline bool paintsIntoStencil(int32_t shapeMode) {
    return shapeMode == 3 || shapeMode == 4;
}

} // namespace managerpriv
