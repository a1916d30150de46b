/*
 * Builds conic arcs for the tests as single-span rational quadratic splines. A frame from
 * randomPlaced carries centre, axes and half-lengths; the arc builders work out three control
 * points and a middle weight in frame coordinates, map them through Placed::at, and hand them by
 * way of placedArc to quadSpan, which packs them into a spline.
 */
#include "Components/Geometry/Projection/tests/agConicTestSupport.h"

#include <cmath>

namespace agconictest {

AG_SPLINE* quadSpan(int dim, const double* P0, const double* P1, const double* P2, const double* w,
                    double t0, double t1) {
    const int width = dim + (w != nullptr ? 1 : 0);
    // Room for three points of up to three coordinates plus a weight, so dim must not exceed 3.
    // Coordinates are stored as given, not multiplied by their weight.
    double pts[12] = {};
    const double* P[3] = {P0, P1, P2};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < dim; ++i)
            pts[j * width + i] = P[j][i];
        if (w != nullptr)
            pts[j * width + dim] = w[j];
    }
    const double knots[4] = {t0, t0, t1, t1};
    int status = 0;
    return ag_spline_from_data(2, 1, knots, width, pts, dim, w != nullptr ? 1 : 0, &status);
}

V3 Placed::at(double x, double y) const {
    V3 out{};
    for (int i = 0; i < 3; ++i)
        out[i] = c[i] + a * x * e1[i] + b * y * e2[i];
    return out;
}

Placed randomPlaced(std::mt19937& rng, int dim) {
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    Placed p;
    p.dim = dim;
    if (dim == 2) {
        const double th = 3.0 * U(rng);
        p.c = {2 * U(rng), 2 * U(rng), 0};
        p.e1 = {std::cos(th), std::sin(th), 0};
        p.e2 = {-std::sin(th), std::cos(th), 0};
    } else {
        p.c = {2 * U(rng), 2 * U(rng), 2 * U(rng)};
        V3 x{U(rng), U(rng), U(rng)}, y{U(rng), U(rng), U(rng)};
        double lx = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        for (double& v : x)
            v /= lx;
        // x already has unit length here, so subtracting d * x leaves y perpendicular to it; y is
        // normalised afterwards.
        const double d = x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
        for (int i = 0; i < 3; ++i)
            y[i] -= d * x[i];
        double ly = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]);
        for (double& v : y)
            v /= ly;
        p.e1 = x;
        p.e2 = y;
    }
    p.n = {p.e1[1] * p.e2[2] - p.e1[2] * p.e2[1], p.e1[2] * p.e2[0] - p.e1[0] * p.e2[2],
           p.e1[0] * p.e2[1] - p.e1[1] * p.e2[0]};
    // b falls in [0.5, 1.5) and a / b in [1.3, 3.3), so a > b holds with a clear margin.
    p.b = 0.5 + 0.5 * (U(rng) + 1);
    p.a = p.b * (1.3 + (U(rng) + 1));
    return p;
}

namespace {

AG_SPLINE* placedArc(const Placed& p, const V3& A, const V3& M, const V3& B, double w) {
    const double weights[3] = {1.0, w, 1.0};
    return quadSpan(p.dim, A.data(), M.data(), B.data(), weights);
}

} // namespace

AG_SPLINE* ellipseArc(const Placed& p, double s1, double s2) {
    // The end tangents meet at (cos m, sin m) / cos h. For s1 = 0 and s2 = pi/2 that is (1, 1)
    // with weight 0.7071. A half-angle h below pi/2 keeps the divisor positive.
    const double m = (s1 + s2) / 2, h = (s2 - s1) / 2;
    return placedArc(p, p.at(std::cos(s1), std::sin(s1)),
                     p.at(std::cos(m) / std::cos(h), std::sin(m) / std::cos(h)),
                     p.at(std::cos(s2), std::sin(s2)), std::cos(h));
}

AG_SPLINE* hyperbolaArc(const Placed& p, double s1, double s2) {
    // Same construction with hyperbolic functions: s1 = -1, s2 = 1 gives the middle point (0.648,
    // 0) and weight 1.543. cosh h is at least 1, so the division cannot fail.
    const double m = (s1 + s2) / 2, h = (s2 - s1) / 2;
    return placedArc(p, p.at(std::cosh(s1), std::sinh(s1)),
                     p.at(std::cosh(m) / std::cosh(h), std::sinh(m) / std::cosh(h)),
                     p.at(std::cosh(s2), std::sinh(s2)), std::cosh(h));
}

double dist(const double* a, const V3& b, int dim) {
    double s = 0;
    for (int i = 0; i < dim; ++i)
        s += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(s);
}

} // namespace agconictest
