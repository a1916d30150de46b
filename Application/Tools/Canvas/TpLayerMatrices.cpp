/*
 * Builds and combines 2 x 3 matrices that map x to a*x + b*y + tx and y to c*x + d*y + ty, and
 * takes one apart again into offset, scales and turn.
 */
#include "Application/Tools/Canvas/TpLayerMatrices.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"

#include <cmath>

namespace TpLayerMatrices {

// The offset keeps the centre in place: 90 degrees about (10, 0) gives tx = 10 and ty = -10, so
// (20, 0) goes to (10, 10).
TpAffineMatrix rotationAbout(float cx, float cy, float degrees) {
    // pi / 180 as the float the turn is computed with.
    const float radians = degrees * float(M_PI) * 0.0055555557f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    TpAffineMatrix m;
    m.a = c;
    m.b = -s;
    m.tx = cx + s * cy - c * cx;
    m.c = s;
    m.d = c;
    m.ty = cy - (s * cx + c * cy);
    return m;
}

// Scaling by 2 about cx = 10 gives tx = -10: x = 10 stays and x = 15 goes to 20.
TpAffineMatrix scalingAbout(float cx, float cy, float sx, float sy) {
    TpAffineMatrix m;
    m.a = sx;
    m.tx = cx - sx * cx;
    m.d = sy;
    m.ty = cy - sy * cy;
    return m;
}

TpAffineMatrix product(const TpAffineMatrix& a, const TpAffineMatrix& b) {
    TpAffineMatrix m;
    m.a = a.a * b.a + a.b * b.c;
    m.b = a.a * b.b + a.b * b.d;
    m.tx = a.a * b.tx + a.b * b.ty + a.tx;
    m.c = a.c * b.a + a.d * b.c;
    m.d = a.c * b.b + a.d * b.d;
    m.ty = a.c * b.tx + a.d * b.ty + a.ty;
    return m;
}

CanvasTransform decompose(const TpAffineMatrix& m) {
    CanvasTransform t;
    t.reset();
    t.tx = m.tx;
    t.ty = m.ty;
    t.sx = std::sqrt(m.a * m.a + m.c * m.c);
    t.sy = std::sqrt(m.b * m.b + m.d * m.d);
    if (t.sy != 0.0f) {
        // acos is kept in range against the rounding of the product.
        const float cosine = std::fmax(-1.0f, std::fmin(1.0f, m.d / t.sy));
        t.rotation = std::acos(cosine) * 57.29578f;
        // The arc cosine only yields 0 to 180 degrees, so the sign comes from b, which holds minus
        // the sine: a turn of -90 has b = 1 and d = 0.
        if (t.sx != 0.0f && m.b / t.sx > 0.0f)
            t.rotation = -t.rotation;
    }
    t.cx = t.cy = 0.0f;
    t.update();
    return t;
}

} // namespace TpLayerMatrices
