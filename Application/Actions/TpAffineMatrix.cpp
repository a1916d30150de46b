#include "Application/Actions/TpAffineMatrix.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"

#include <cmath>

// This file is compiled without contracting a multiply and an add into one
// rounding (see CMakeLists.txt): recorded selections replay bit for bit only
// when every build rounds the products alike.

float TpAffineMatrix::get(int row, int column) const {
    const float values[6] = {a, b, tx, c, d, ty};
    if (row < 0 || row > 1 || column < 0 || column > 2)
        return 0.0f;
    return values[row * 3 + column];
}

void TpAffineMatrix::set(int row, int column, float value) {
    if (row < 0 || row > 1 || column < 0 || column > 2)
        return;
    float* const slots[6] = {&a, &b, &tx, &c, &d, &ty};
    *slots[row * 3 + column] = value;
}

void TpAffineMatrix::toArray(float out[6]) const {
    out[0] = a;
    out[1] = b;
    out[2] = tx;
    out[3] = c;
    out[4] = d;
    out[5] = ty;
}

TpAffineMatrix TpAffineMatrix::operator*(const TpAffineMatrix& o) const {
    TpAffineMatrix r;
    r.a = a * o.a + b * o.c;
    r.b = a * o.b + b * o.d;
    r.tx = a * o.tx + b * o.ty + tx;
    r.c = c * o.a + d * o.c;
    r.d = c * o.b + d * o.d;
    r.ty = c * o.tx + d * o.ty + ty;
    return r;
}

void TpAffineMatrix::apply(float& x, float& y) const {
    const float nx = a * x + b * y + tx;
    const float ny = c * x + d * y + ty;
    x = nx;
    y = ny;
}

void TpAffineMatrix::applyToVector(float& x, float& y) const {
    const float nx = a * x + b * y;
    const float ny = c * x + d * y;
    x = nx;
    y = ny;
}

TpAffineMatrix TpAffineMatrix::translation(float x, float y) {
    TpAffineMatrix m;
    m.tx = x;
    m.ty = y;
    return m;
}

TpAffineMatrix TpAffineMatrix::rotationAbout(float cx, float cy, float degrees) {
    // 1/180 as the nearest float, widened: the angles recorded by earlier
    // sessions were turned with exactly this factor.
    const double radians = double(degrees) * 3.141592653589793 * double(0.0055555556f);
    const auto cosine = float(std::cos(radians));
    const auto sine = float(std::sin(radians));
    TpAffineMatrix m;
    m.a = cosine;
    m.b = -sine;
    m.tx = cx + sine * cy - cosine * cx;
    m.c = sine;
    m.d = cosine;
    m.ty = cy - sine * cx - cosine * cy;
    return m;
}

TpAffineMatrix TpAffineMatrix::scaleAbout(float cx, float cy, float sx, float sy) {
    TpAffineMatrix m;
    m.a = sx;
    m.tx = cx - sx * cx;
    m.d = sy;
    m.ty = cy - sy * cy;
    return m;
}

void TpAffineMatrix::decompose(const TpAffineMatrix& m, float& sx, float& sy, float& degrees,
                               float& tx, float& ty) {
    float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 0.0f, x2 = 0.0f, y2 = 1.0f;
    m.apply(x0, y0);
    m.apply(x1, y1);
    m.apply(x2, y2);
    const float ux = x1 - x0, uy = y1 - y0;
    const float vx = x2 - x0, vy = y2 - y0;
    sx = std::sqrt(ux * ux + uy * uy);
    sy = std::sqrt(vx * vx + vy * vy);
    // The cosine is held inside acos's domain: the rounding of a product of
    // turns may leave it a hair above 1, which would give a NaN angle.
    float cosine = sy != 0.0f ? vy / sy : 1.0f;
    cosine = std::fmax(-1.0f, std::fmin(1.0f, cosine));
    float angle = std::acos(cosine);
    if (sx != 0.0f && vx / sx > 0.0f)
        angle = -angle;
    degrees = angle * 57.29578f;
    tx = x0;
    ty = y0;
}

CanvasTransform TpAffineMatrix::toCanvasTransform(const TpAffineMatrix& m) {
    CanvasTransform t;
    t.reset();
    float sx = 1.0f, sy = 1.0f, degrees = 0.0f, tx = 0.0f, ty = 0.0f;
    decompose(m, sx, sy, degrees, tx, ty);
    t.setScale(sx, sy);
    t.cx = t.cy = 0.0f;
    t.rotation = degrees;
    t.update();
    t.tx = tx;
    t.ty = ty;
    return t;
}
