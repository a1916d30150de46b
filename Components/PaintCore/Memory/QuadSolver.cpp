/*
 * Finds where a point lies within a four-corner quad, by inverting either the bilinear or the
 * projective map from the unit square. mapScaled is the shared entry: it calls the virtual map,
 * rejects positions outside the unit square, then applies exponents and image size. The bilinear
 * solver works from the corners on each call, while the projective one relies on coefficients
 * computed beforehand.
 */
#include "Components/PaintCore/Memory/QuadSolver.h"

#include <cmath>

namespace {

struct Vec {
    float x, y;
};

Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}

float cross(Vec a, Vec b) {
    return a.x * b.y - a.y * b.x;
}

float dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}

Vec corner(const ktQuad& q, int k) {
    return {q.p[k].x, q.p[k].y};
}

// Twice the sine over the cosine of the angle between two edges: near 0
// when they are parallel; 1 when the edges are perpendicular.
float parallelMeasure(Vec a, Vec b) {
    const float d = dot(a, b);
    return d == 0.0f ? 1.0f : 2.0f * cross(a, b) / d;
}

} // namespace

QuadSolver::QuadSolver(float imageW, float imageH, double ex, double ey, const ktQuad& quad)
    : corners(quad), scaleX(imageW), scaleY(imageH), exponentX(ex), exponentY(ey) {}

QuadSolver::~QuadSolver() = default;

bool QuadSolver::mapScaled(float& x, float& y) const {
    // map works on copies, so x and y keep their values on every false return.
    float p = x, q = y;
    if (!map(p, q))
        return false;
    // Written as a negated "inside" test so that a NaN position is rejected too. With exponent 2
    // and width 200, an accepted 0.5 becomes 0.25 and then pixel 50.
    if (!(p >= 0.0f && p <= 1.0f && q >= 0.0f && q <= 1.0f))
        return false;
    if (exponentX != 1.0)
        p = float(std::pow(double(p), exponentX));
    if (exponentY != 1.0)
        q = float(std::pow(double(q), exponentY));
    x = p * scaleX;
    y = q * scaleY;
    return true;
}

CornerWarpSolver::CornerWarpSolver(float imageW, float imageH, double ex, double ey,
                                   const ktQuad& quad)
    : QuadSolver(imageW, imageH, ex, ey, quad) {}

bool CornerWarpSolver::map(float& x, float& y) const {
    const Vec c0 = corner(corners, 0), c1 = corner(corners, 1), c2 = corner(corners, 2),
              c3 = corner(corners, 3);
    // With these vectors the bilinear map reads h = p e + q f + p q g. Cross products eliminate
    // one unknown at a time and leave a quadratic for p with leading term cross(e, g) and one for
    // q with cross(f, g).
    const Vec e = c3 - c0, f = c1 - c0;
    const Vec g = {c0.x - c1.x + c2.x - c3.x, c0.y - c1.y + c2.y - c3.y};
    const Vec h = Vec{x, y} - c0;
    const float hg = cross(h, g), ef = cross(e, f);
    const float bp = hg - ef, bq = hg + ef;
    const float r1 = parallelMeasure(c2 - c1, c0 - c3);
    const float r2 = parallelMeasure(c0 - c1, c2 - c3);
    float p, q;
    // Here cross(e, g) is near 0, so the quadratic for p becomes linear and the general formula
    // would divide by almost nothing. For corners (0,0), (0,2), (4,2), (4,0) and the point (2,1),
    // ef is 8 and bp is -8, giving p = 4 / 8 and q = 4 / 8.
    if (std::fabs(r1) < 0.0001f) {
        // The edges c1-c2 and c3-c0 are parallel: p is linear along them.
        if (-bp == 0.0f || ef == 0.0f)
            return false;
        p = cross(h, f) / -bp;
        q = cross(e, h) / ef;
    } else if (std::fabs(r2) < 0.0001f) {
        const float fe = cross(f, e);
        if (fe == 0.0f || -bq == 0.0f)
            return false;
        p = cross(f, h) / fe;
        q = cross(h, e) / -bq;
    } else {
        const float fg = cross(f, g), eg = cross(e, g);
        const float disc = bq * bq + 4.0f * fg * cross(h, e);
        if (disc < 0.0f)
            return false;
        // Both quadratics have the same discriminant, so one root serves both. The signs must stay
        // opposite: p and q belong together only if p * eg + q * fg equals hg.
        const float root = std::sqrt(disc);
        p = (bp + root) / (2.0f * eg);
        q = (bq - root) / (2.0f * fg);
    }
    x = p;
    y = q;
    return true;
}

PerspectiveWarpSolver::PerspectiveWarpSolver(float imageW, float imageH, double ex, double ey,
                                             const ktQuad& quad)
    : QuadSolver(imageW, imageH, ex, ey, quad) {
    computeCoefficients();
}

// map reads only the stored m, so after a change to corners this must run again.
void PerspectiveWarpSolver::computeCoefficients() {
    const float x0 = corners.p[0].x, y0 = corners.p[0].y, x1 = corners.p[1].x, y1 = corners.p[1].y,
                x2 = corners.p[2].x, y2 = corners.p[2].y, x3 = corners.p[3].x, y3 = corners.p[3].y;
    const float sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    const float C = x0, F = y0;
    float A, B, D, E, G, H;
    // Both sums are zero exactly when the quad is a parallelogram; the map is then affine and
    // needs no projective terms.
    if (sx != 0.0f || sy != 0.0f) {
        const float den = (x3 - x2) * (y1 - y2) - (y3 - y2) * (x1 - x2);
        G = (sy * (x3 - x2) - sx * (y3 - y2)) / den;
        H = (sx * (y1 - y2) - sy * (x1 - x2)) / den;
        A = x1 - x0 + G * x1;
        B = x3 - x0 + H * x3;
        D = y1 - y0 + G * y1;
        E = y3 - y0 + H * y3;
    } else {
        G = H = 0.0f;
        A = x2 - x3;
        B = x3 - x0;
        D = y2 - y3;
        E = y3 - y0;
    }
    // The adjugate of the forward map, negated.
    m[0] = D - F * G;
    m[1] = F * H - E;
    m[2] = G * E - H * D;
    m[3] = C * G - A;
    m[4] = B - C * H;
    m[5] = H * A - G * B;
    m[6] = F * A - C * D;
    m[7] = C * E - F * B;
    m[8] = D * B - E * A;
}

bool PerspectiveWarpSolver::map(float& x, float& y) const {
    float den = m[2] * x + m[5] * y + m[8];
    if (den > -0.0001f && den < 0.0001f)
        den = den >= 0.0f ? 0.0001f : -0.0001f;
    float X = (m[0] * x + m[3] * y + m[6]) / den;
    float Y = (m[1] * x + m[4] * y + m[7]) / den;
    // The replacement value, such as 201 for a scale of 200, lies beyond 1, so mapScaled rejects
    // the point although map answers true.
    if (X < -scaleX / 2.0f || X > scaleX)
        X = scaleX + 1.0f;
    if (Y < -scaleY / 2.0f || Y > scaleY)
        Y = scaleY + 1.0f;
    x = X;
    y = Y;
    return true;
}
