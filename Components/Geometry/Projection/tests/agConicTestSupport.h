#pragma once

#include "Components/Geometry/Kernel/agKernel.h"

#include <array>
#include <random>

/// Builders of the conic tests: one-span rational quadratics from plain
/// points and weights, and arcs of known ellipses and hyperbolas placed by
/// an affine frame (centre c, unit axes e1, e2), with their exact data.

namespace agconictest {

using V3 = std::array<double, 3>;

/// A one-span quadratic on [t0, t1] through P0, P1, P2 (dim coordinates
/// each) with weights w (rational) or none (w null).
AG_SPLINE* quadSpan(int dim, const double* P0, const double* P1, const double* P2, const double* w,
                    double t0 = 0.0, double t1 = 1.0);

/// Frame of a placed conic: X(x, y) = c + a x e1 + b y e2.
struct Placed {
    int dim = 3;
    V3 c{}, e1{}, e2{}, n{};
    double a = 1, b = 1;
    V3 at(double x, double y) const;
};

/// A random frame (3-D, or in the plane when dim is 2) with a > b.
Placed randomPlaced(std::mt19937& rng, int dim);

/// The arc of the placed ellipse (x, y) = (cos s, sin s) for s in [s1, s2]
/// (s2 - s1 < pi), or of the placed hyperbola (cosh s, sinh s).
AG_SPLINE* ellipseArc(const Placed& p, double s1, double s2);
AG_SPLINE* hyperbolaArc(const Placed& p, double s1, double s2);

double dist(const double* a, const V3& b, int dim);

} // namespace agconictest
